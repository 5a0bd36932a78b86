#include "engine/opening/executable.h"

#include "base/bytereader.h"
#include "engine/modules/pefile.h"

namespace {

constexpr uint16_t kMachinei386 = 0x14C;
constexpr uint16_t kExecutableimage = 0x0002;
constexpr uint16_t kDllimage = 0x2000;
constexpr uint16_t kOptionalheadersize = 224;
constexpr uint16_t kConsolesubsystem = 3;
constexpr uint32_t kDosheadersize = 64;
constexpr uint32_t kNewheaderoffset = 60;
constexpr uint32_t kFileheadersize = 24;  // the signature and the file header
constexpr uint32_t kSectionalignmentoffset = 32;
constexpr uint32_t kSubsystemoffset = 68;
constexpr uint32_t kPagesize = 0x1000;

}  // namespace

Exefacts Judgeexecutable(const Filereader& read, bool ntplatform) {
  uint8_t dos[kDosheadersize];
  if (!read(0, dos)) return {};
  Bytereader dosheader(Byteview(dos, sizeof dos));
  const uint16_t dossignature = dosheader.u16();
  dosheader.seek(kNewheaderoffset);
  const uint32_t newheader = dosheader.u32();

  // A file that is not an executable (a text file) points nowhere.
  uint8_t file[kFileheadersize];
  if (!read(newheader, file)) return {Exeverdict::NOTPE, false};
  Bytereader fileheader(Byteview(file, sizeof file));
  const uint32_t pesignature = fileheader.u32();
  const uint16_t machine = fileheader.u16();
  fileheader.seek(20);
  const uint16_t optionalsize = fileheader.u16();
  const uint16_t characteristics = fileheader.u16();

  Exefacts facts;
  bool suspicious = false;
  if (optionalsize == kOptionalheadersize) {
    uint8_t optional[kOptionalheadersize];
    if (!read(newheader + kFileheadersize, optional)) return {};
    Bytereader header(Byteview(optional, sizeof optional));
    header.seek(kSectionalignmentoffset);
    const uint32_t alignment = header.u32();
    header.seek(kSubsystemoffset);
    facts.console = header.u16() == kConsolesubsystem;
    suspicious = !ntplatform && alignment < kPagesize;
  }
  if (dossignature != kDossignature || pesignature != kPesignature || machine != kMachinei386 ||
      !(characteristics & kExecutableimage))
    facts.verdict = Exeverdict::NOTPE;
  else if (suspicious)
    facts.verdict = Exeverdict::SUSPICIOUS;
  else
    facts.verdict = characteristics & kDllimage ? Exeverdict::DLL : Exeverdict::PROGRAM;
  return facts;
}

std::string Buildcommandline(std::string_view path, std::string_view arguments, bool dll, std::string_view programdir) {
  if (dll) return "\"" + std::string(programdir) + "\\LOADDLL.EXE\" " + std::string(path);
  std::string line = "\"" + std::string(path) + "\"";
  if (!arguments.empty()) line += " " + std::string(arguments);
  return line;
}
