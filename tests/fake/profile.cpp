#include "tests/fake/profile.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/text.h"
#include "engine/settings/profile.h"

namespace {

struct Section {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;
};

std::vector<Section> gSections;

Section* Findsection(std::string_view name) {
  for (Section& section : gSections)
    if (Equalnocase(section.name, name)) return &section;
  return nullptr;
}

const std::string* Findvalue(const char* section, const char* key) {
  const Section* found = Findsection(section);
  if (!found) return nullptr;
  for (const auto& [name, value] : found->keys)
    if (Equalnocase(name, key)) return &value;
  return nullptr;
}

}  // namespace

void Setprofiletext(std::string_view text) {
  gSections.clear();
  Section* current = nullptr;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = Trim(text.substr(0, end));
    if (line.ends_with('\r')) line = Trim(line.substr(0, line.size() - 1));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.size() >= 2 && line.front() == '[' && line.find(']') != line.npos) {
      gSections.push_back({std::string(line.substr(1, line.find(']') - 1)), {}});
      current = &gSections.back();
    } else if (const size_t equals = line.find('='); current && equals != line.npos) {
      current->keys.emplace_back(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
  }
}

std::string Profiletext() {
  std::string text;
  for (const Section& section : gSections) {
    text += "[" + section.name + "]\r\n";
    for (const auto& [key, value] : section.keys) text += key + "=" + value + "\r\n";
  }
  return text;
}

int Readprofileint(const char* section, const char* key, int fallback) {
  const std::string* value = Findvalue(section, key);
  if (!value || value->empty()) return fallback;
  return static_cast<int>(std::strtol(value->c_str(), nullptr, 10));
}

int Readprofiletext(const char* section, const char* key, const char* fallback, std::span<char> buffer) {
  const std::string* value = Findvalue(section, key);
  if (!value) return Copytext(buffer, Textorempty(fallback));
  // The platform's reader strips one pair of double quotes that encloses the whole value.
  std::string_view text = *value;
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return Copytext(buffer, text);
}

bool Writeprofiletext(const char* section, const char* key, const char* text) {
  Section* found = Findsection(section);
  if (!key) {
    if (found) gSections.erase(gSections.begin() + (found - gSections.data()));
    return true;
  }
  if (!found) {
    if (!text) return true;
    gSections.push_back({section, {}});
    found = &gSections.back();
  }
  auto& keys = found->keys;
  const auto entry =
      std::find_if(keys.begin(), keys.end(), [&](const auto& pair) { return Equalnocase(pair.first, key); });
  if (!text) {
    if (entry != keys.end()) keys.erase(entry);
  } else if (entry != keys.end()) {
    entry->second = text;
  } else {
    keys.emplace_back(key, text);
  }
  return true;
}
