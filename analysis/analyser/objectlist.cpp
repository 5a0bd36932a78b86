#include "analysis/analyser/objectlist.h"

#include <string_view>

#include "analysis/objects/host.h"
#include "analysis/objects/objects.h"
#include "analysis/objects/scanstate.h"
#include "base/file.h"
#include "base/path.h"
#include "karveth/memory.h"
#include "karveth/names.h"

namespace {

constexpr char kListextension[] = ".uds";
constexpr char kObjectextension[] = ".obj";
constexpr int kLinelength = 259;  // longer lines are read as several
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kLineends = "\r\n";

// The file that a line of the list names, completed from the module's path; empty when it would not fit.
Path Listedfile(std::string_view modulepath, std::string_view line) {
  Path path = Folderof(line).empty() ? Joinpath(Folderof(modulepath), line) : Path(line);
  if (line.size() >= PATHLEN) return {};
  if (!path.empty() && Extensionof(path.view()).empty()) path = Withextension(path.view(), kObjectextension);
  return path;
}

// The line without its line end and leading blanks; empty when nothing else is on it.
std::string_view Trimmedline(std::string_view line) {
  const size_t end = line.find_last_not_of(kLineends);
  line = end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
  const size_t start = line.find_first_not_of(kBlanks);
  return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

}  // namespace

void Scanlistedobjects(Module& module, std::span<const uint8_t> code) {
  const std::string_view modulepath(module.path, strnlen(module.path, PATHLEN));
  const Path listpath = Withextension(modulepath, kListextension);
  if (listpath.empty()) return;
  File list(listpath.c_str(), "r");
  if (!list) return;
  Deletenamerange(module.base, module.base + module.size, NAMETYPE_LIBRARY);
  Deletenamerange(module.base, module.base + module.size, NAMETYPE_LIBCOMMENT);
  Havecopyofmemory(code.data(), module.codebase, static_cast<uint32_t>(code.size()));
  gScaninterrupt = false;
  char line[kLinelength + 1];
  while (std::fgets(line, sizeof line, list.get())) {
    const std::string_view listed = Trimmedline(line);
    if (listed.empty()) continue;
    const Path path = Listedfile(modulepath, listed);
    if (path.empty()) continue;
    char message[TEXTLEN] = "";
    Scanobjectfile(path.c_str(), &module, message);
  }
  Havecopyofmemory(nullptr, 0, 0);
  Announcescannednames();
}
