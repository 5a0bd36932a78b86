#include "engine/opening/filters.h"

#include <algorithm>
#include <vector>

#include "base/path.h"
#include "base/text.h"

namespace {

struct Knownextension {
  std::string_view entry;
  std::string_view description;
};

constexpr Knownextension kKnownextensions[] = {
    {".*", "Any file (*.*)"},
    {".exe;*.dll", "Executable file or DLL (*.exe,*.dll)"},
    {".exe", "Executable file (*.exe)"},
    {".dll", "Dynamic-link library (*.dll)"},
    {".obj;*.lib", "Object file or library (*.obj,*.lib)"},
    {".obj", "Object file (*.obj)"},
    {".lib", "Import or object library (*.lib)"},
    {".c;*.cpp;*.h;*.hpp;*.asm;*.pas", "Source (*.c,*.cpp,*.h,*.hpp,*.asm,*.pas)"},
    {".c;*.cpp", "C/C++ source (*.c,*.cpp)"},
    {".c", "C source (*.c)"},
    {".cpp", "C++ source (*.cpp)"},
    {".h;*.hpp", "Header file (*.h,*.hpp)"},
    {".h", "C Header file (*.h)"},
    {".hpp", "C++ Header file (*.hpp)"},
    {".asm", "Assembler source (*.asm)"},
    {".pas", "Delphi/Pascal source (*.pas)"},
    {".txt", "Text file (*.txt)"},
    {".bak", "Backup file (*.bak)"},
    {".arg", "Argument descriptions (*.arg)"},
    {".hlp", "Help file (*.hlp)"},
};

constexpr size_t kMaxfilters = 16;
constexpr size_t kMaxfiltertext = 1536;
constexpr size_t kMaxentry = 255;

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = Tolower(c);
  return lowered;
}

// Whether the list holds the extension as a whole entry or as one of an entry's alternatives.
bool Listholds(std::string_view list, std::string_view extension) {
  for (size_t at = list.find('.'); at != list.npos; at = list.find('.', at + 1)) {
    if (list.size() - at < extension.size() || !Equalnocase(list.substr(at, extension.size()), extension)) continue;
    const size_t end = at + extension.size();
    if (end == list.size() || list[end] == ';' || list[end] == '|') return true;
  }
  return false;
}

}  // namespace

std::string Describeextension(std::string_view entry) {
  const std::string lowered = Lowered(entry);
  for (const Knownextension& known : kKnownextensions)
    if (known.entry == lowered) return std::string(known.description);
  return "*" + std::string(entry) + " file (*" + std::string(entry) + ")";
}

std::string Buildfilters(std::string_view path, std::string_view extensions) {
  std::vector<std::string> entries;
  const std::string_view own = Extensionof(path);
  if (!own.empty() && !Listholds(extensions, own)) entries.emplace_back(own);
  for (size_t start = 0; start <= extensions.size();) {
    const size_t bar = std::min(extensions.find('|', start), extensions.size());
    entries.emplace_back(extensions.substr(start, std::min(bar - start, kMaxentry)));
    start = bar + 1;
  }
  entries.emplace_back(".*");

  std::string filters;
  std::vector<std::string> seen;
  for (const std::string& entry : entries) {
    if (entry.size() < 2 || entry[0] != '.') continue;
    const std::string lowered = Lowered(entry);
    if (std::find(seen.begin(), seen.end(), lowered) != seen.end()) continue;
    if (seen.size() == kMaxfilters || filters.size() >= kMaxfiltertext) break;
    seen.push_back(lowered);
    filters += Describeextension(entry);
    filters += '\0';
    filters += '*' + entry;
    filters += '\0';
  }
  filters += '\0';
  return filters;
}
