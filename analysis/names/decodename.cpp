// Analyser comments name places in their module as "<+hex>", an offset from the module base, so that they stay
// right wherever the module is loaded; reading them turns each reference into the label or address it stands for.

#include <algorithm>
#include <optional>
#include <string_view>

#include "analysis/names/store.h"
#include "base/text.h"
#include "karveth/modules.h"

namespace {

constexpr size_t kCutlength = 245;  // output characters at which the text is cut with "..."
constexpr std::string_view kCutmark = "...";

struct Reference {
  uint32_t offset;
  size_t length;  // characters from '<' to '>'
};

// The "<+hex>" reference at the start of `text`, if it is one.
std::optional<Reference> Readreference(std::string_view text) {
  if (!text.starts_with("<+")) return std::nullopt;
  uint32_t offset = 0;
  size_t at = 2;
  for (; at < text.size() && Hexvalue(text[at]) >= 0; ++at) offset = offset << 4 | Hexvalue(text[at]);
  if (at == 2 || at >= text.size() || text[at] != '>') return std::nullopt;
  return Reference{offset, at + 1};
}

}  // namespace

int Decodename(uint32_t address, int type, char* name) {
  if (!Isvalidname(address, type) || !name) return 0;
  const int32_t position = Findnameposition(address, type);
  if (!Isnameat(position, address, type)) return 0;
  const std::string_view text = Textat(gNames.entries[position].textoffset);

  const Module* module = nullptr;
  bool modulesought = false;
  size_t length = 0;
  const auto add = [&](std::string_view part) {
    std::copy(part.begin(), part.end(), name + length);
    length += part.size();
  };
  for (size_t at = 0; at < text.size();) {
    if (length >= kCutlength) {
      // A label added just before the cut may have filled the buffer beyond it; the mark still fits.
      length = std::min(length, TEXTLEN - 1 - kCutmark.size());
      add(kCutmark);
      break;
    }
    const auto reference = text[at] == '<' ? Readreference(text.substr(at)) : std::nullopt;
    if (reference && !modulesought) {
      module = Findmodule(address);
      modulesought = true;
    }
    if (!reference || !module) {
      name[length++] = text[at++];
      continue;
    }
    const uint32_t target = module->base + reference->offset;
    char label[TEXTLEN];
    const int labeltype = Findlabel(target, label);
    const std::string_view labeltext(label);
    if (labeltype != 0 && length + labeltext.size() < TEXTLEN) {
      add(labeltext);
    } else {
      add(Formatted("%08X", target).view());
    }
    at += reference->length;
  }
  name[length] = '\0';
  return static_cast<int>(length);
}
