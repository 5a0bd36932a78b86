#include "engine/calldll/request.h"

#include <algorithm>

#include "base/text.h"

namespace {

std::string_view Sortkey(std::string_view name) {
  for (char skipped : {'<', '&', '@'}) {
    if (!name.empty() && name.front() == skipped) name.remove_prefix(1);
  }
  while (!name.empty() && (name.front() == '?' || name.front() == '_')) name.remove_prefix(1);
  return name;
}

}  // namespace

int Compareexportnames(std::string_view left, std::string_view right) {
  return Comparenocase(Sortkey(left), Sortkey(right));
}

std::optional<uint32_t> Exportlineaddress(std::string_view line) {
  if (line.size() < 8) return std::nullopt;
  uint32_t address = 0;
  for (char c : line.substr(0, 8)) {
    if (!Isdigit(c) && !(c >= 'A' && c <= 'F')) return std::nullopt;
    address = address << 4 | static_cast<uint32_t>(Hexvalue(c));
  }
  return address;
}

void Setcallargument(Loaderblock& block, int count, int k, uint32_t value) {
  if (count < 1 || count > LOADER_MAXARGUMENTS || k < 1 || k > count) return;
  block.arguments[count - k] = value;
}

std::string Callresulttext(const Loaderblock& block) {
  const uint32_t expected = 4 * std::min<uint32_t>(block.argcount, LOADER_MAXARGUMENTS);
  if (block.bytesremoved != 0 && block.bytesremoved != expected)
    return Formatted("Done\nRequires %i. parameters!", static_cast<int>(block.bytesremoved / 4)).c_str();
  return "Done";
}
