// Reading a module's PE file: the headers, sections, code and data range, entry point, exports, imports, fixups and
// directories that the Module record keeps. The file arrives as bytes; the export and import tables are read from the
// debuggee's memory as the loader left them. Nothing here shows or stores anything: what is to be logged and named
// comes back in the result.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/text.h"
#include "karveth/modules.h"

// The signatures that begin a PE file's DOS header ("MZ") and its PE header ("PE\0\0").
inline constexpr uint16_t kDossignature = 0x5A4D;
inline constexpr uint32_t kPesignature = 0x00004550;

// Results of Readpefile, as Readmodulefile returns them.
enum Pereadstate {
  PEREAD_OK = 0,
  PEREAD_UNREADABLE = 1,  // the file is shorter than its headers say
  PEREAD_BADFORMAT = 2,
  PEREAD_NOMEMORY = 3,
};

enum class Penamekind { exported, imported };

struct Pename {
  uint32_t address;
  Penamekind kind;
  Text text;
};

// A remark on a strange but usable file, for the log in grey.
struct Penotice {
  uint32_t address;
  Text text;
};

struct Peoptions {
  bool mainmodule = false;
  bool keepordinal = false;          // name ordinal imports "#12_Name" rather than "Name"
  bool sfxtrace = false;             // an entry outside the code is traced as a self-extractor, without a warning
  bool sfxincludeextractor = false;  // the self-extractor's section counts as code
};

// What the reader asks of the rest of the program. Any of them may be empty.
struct Pelookups {
  // The file name (name and extension) of the DLL that import library `library` (1, 2, ...) describes; empty past the
  // last one.
  std::function<Text(uint32_t library)> implibdll;
  // The name that import library `library` gives ordinal `ordinal`, empty when none.
  std::function<Text(uint32_t library, uint32_t ordinal)> implibordinal;
  // The exported name at an address, empty when none.
  std::function<Text(uint32_t address)> exportname;
  // The module of the table whose short name equals the DLL name (8 characters, case-insensitive), or NULL.
  std::function<const Module*(std::string_view dllname)> modulebyname;
};

struct Peresult {
  int state = PEREAD_OK;
  std::vector<Penotice> notices;
  std::vector<Pename> names;  // "<ModuleEntryPoint>" and every export and import
  uint32_t exitthread = 0;    // in KERNEL32: the exports ExitThread and ExitProcess
  uint32_t exitprocess = 0;
  uint32_t fixupaddress = 0;          // a fixup in the code and its value in the file, to tell whether the module
  uint32_t fixupvalue = 0;            // was relocated; 0 and 0 when there is none
  uint32_t debugdirectoryoffset = 0;  // file offset of the debug directory, 0 none
  bool sfx = false;                   // the entry lies outside the code and is traced as a self-extractor
  bool entryalert = false;            // the entry lies outside the code: the user is to be warned
};

// Fills the PE facts of `module` (base and short name set) from its file. Sections and fixups are allocated for the
// module, which frees them with Freebuffer; on failure neither is left allocated. Returns the state.
int Readpefile(Module& module, Byteview file, const Peoptions& options, const Pelookups& lookups, Peresult& result);

// Frees the sections and fixups of a module and clears the pointers.
void Freepefacts(Module& module);
