#include "views/handles/handlenames.h"

#include <cstdio>

#include "base/text.h"

namespace {

// The prefix begins the name, and the name goes on with a backslash or ends there.
bool Beginsname(std::string_view name, std::string_view prefix) {
  return !prefix.empty() && Startswithnocase(name, prefix) && (name.size() == prefix.size() || name[prefix.size()] == '\\');
}

std::string Cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

constexpr size_t kNamelimit = HANDLEITEM_NAMELEN - 1;

}  // namespace

std::string Translatekeyname(std::string_view native, std::span<const Registryroot> roots) {
  for (const Registryroot& root : roots) {
    if (root.prefixlength <= 0 || !root.name) continue;
    const std::string_view prefix(root.prefix, std::min<size_t>(static_cast<size_t>(root.prefixlength), kNamelimit));
    if (!Beginsname(native, prefix)) continue;
    return Cut(std::string(root.name) + std::string(native.substr(prefix.size())), kNamelimit);
  }
  return {};
}

std::string Translatedrivename(std::string_view native, const Devicenames& devices) {
  // A name in the object manager's folder of drive letters is a Win32 path already.
  constexpr std::string_view kDosdevices = "\\??\\";
  const std::string_view dospath = native.starts_with(kDosdevices) ? native.substr(kDosdevices.size()) : "";
  if (dospath.size() >= 2 && dospath[1] == ':')
    return Cut(std::string(dospath), kNamelimit);
  for (size_t drive = 0; drive < devices.drives.size(); ++drive) {
    const std::string& device = devices.drives[drive];
    if (device.size() <= 1 || !Beginsname(native, device)) continue;
    std::string name{static_cast<char>('a' + drive), ':'};
    name += Cut(std::string(native.substr(device.size())), kNamelimit - 2);
    return name;
  }
  return {};
}

std::string Translateportname(std::string_view native, const Devicenames& devices) {
  for (size_t port = 0; port < devices.ports.size(); ++port) {
    if (devices.ports[port].empty() || !Equalnocase(devices.ports[port], native)) continue;
    char name[8];
    std::snprintf(name, sizeof name, "COM%u:", static_cast<unsigned>(port));
    return name;
  }
  return {};
}

void Learnrootprefix(Registryroot& root, std::string_view probename) {
  if (!root.probe) return;
  std::string_view name = probename;
  if (name.ends_with('\\')) name.remove_suffix(1);
  const std::string_view probe = root.probe;
  if (name.size() <= probe.size() || !Endswithnocase(name, probe)) return;
  std::string_view prefix = name.substr(0, name.size() - probe.size());
  if (prefix.ends_with('\\')) prefix.remove_suffix(1);
  root.prefixlength = static_cast<int32_t>(Copytext(root.prefix, prefix));
}

const char* Accesstypeof(std::string_view objecttype) {
  if (objecttype == "File (dir)") return "ACCESS_MASK_DIR";
  if (objecttype == "File (pipe)") return "ACCESS_MASK_PIPE";
  if (objecttype.starts_with("File")) return "ACCESS_MASK_FILE";
  if (objecttype == "Key") return "ACCESS_MASK_KEY";
  if (objecttype == "Token") return "ACCESS_MASK_TOKEN";
  return "ACCESS_MASK_SIMPLE";
}

bool Isunimportanthandle(const Handleitem& item) {
  const std::string_view type = Fieldtext(item.objecttype);
  const std::string_view name = Fieldtext(item.nativename);
  return name.empty() || Equalnocase(type, "WindowStation") || Equalnocase(type, "Desktop") ||
         Equalnocase(type, "Directory") || (Equalnocase(type, "Mutant") && name == "\\NlsCacheMutant");
}

int Comparehandles(const Itemheader* firstheader, const Itemheader* secondheader, int criterion) {
  const auto& first = *reinterpret_cast<const Handleitem*>(firstheader);
  const auto& second = *reinterpret_cast<const Handleitem*>(secondheader);
  int result = 0;
  if (criterion == 1) result = Comparenocase(Fieldtext(first.objecttype), Fieldtext(second.objecttype));
  if (criterion == 2) result = first.refcount > second.refcount ? -1 : first.refcount < second.refcount ? 1 : 0;
  if (result != 0) return result;
  return first.handle < second.handle ? -1 : first.handle > second.handle ? 1 : 0;
}
