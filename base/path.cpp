#include "base/path.h"

namespace {

#ifdef _WIN32
constexpr std::string_view kSeparator = "\\";
#else
constexpr std::string_view kSeparator = "/";
#endif

Path Concatenate(std::string_view first, std::string_view second, std::string_view third = {}) {
  Path path;
  if (first.size() + second.size() + third.size() < PATHLEN) Textbuilder(path.span()).add(first).add(second).add(third);
  return path;
}

}  // namespace

std::string_view Folderof(std::string_view path) { return path.substr(0, path.find_last_of("\\/:") + 1); }

std::string_view Filenameof(std::string_view path) { return path.substr(Folderof(path).size()); }

std::string_view Stemof(std::string_view path) {
  const std::string_view name = Filenameof(path);
  return name.substr(0, name.rfind('.'));
}

std::string_view Extensionof(std::string_view path) { return Filenameof(path).substr(Stemof(path).size()); }

Path Joinpath(std::string_view folder, std::string_view name) {
  const bool separated = folder.empty() || folder.ends_with('\\') || folder.ends_with('/');
  return Concatenate(folder, separated ? "" : kSeparator, name);
}

Path Withextension(std::string_view path, std::string_view extension) {
  return Concatenate(path.substr(0, path.size() - Extensionof(path).size()), extension);
}
