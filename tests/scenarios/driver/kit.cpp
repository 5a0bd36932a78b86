#include "driver/kit.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>

namespace scenario {
namespace {

std::string Kitfolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path().string();
}

}  // namespace

std::string Kitpath(std::string_view name) { return (std::filesystem::path(Kitfolder()) / name).string(); }

std::optional<std::string> Findinkit(std::string_view name) {
  for (const char* place : {"", "dist", "debuggees", "programs", "fixtures"}) {
    const std::filesystem::path path = std::filesystem::path(Kitfolder()) / place / name;
    if (std::filesystem::exists(path)) return path.string();
  }
  return std::nullopt;
}

bool Copyfile(const std::filesystem::path& from, const std::filesystem::path& to) {
  return CopyFileA(from.string().c_str(), to.string().c_str(), FALSE);
}

std::string Keptfolder(std::string_view kind) {
  const char* keep = std::getenv("KARVETH_KEEP");
  std::filesystem::path folder = keep && *keep ? std::filesystem::path(keep) : std::filesystem::path(Kitpath("kept"));
  folder /= kind;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder.string();
}

}  // namespace scenario
