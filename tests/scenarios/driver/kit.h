// The kit: the folder that holds scenarios.exe, with the product in dist\, the debuggees in debuggees\, the other
// Windows test programs in programs\ and the scenarios' own files in fixtures\. What a run keeps goes to KARVETH_KEEP
// (by default the kit's kept\ folder).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace scenario {

std::string Kitpath(std::string_view name);

// Finds NAME in the kit: at its top, then under dist\, debuggees\, programs\ and fixtures\.
std::optional<std::string> Findinkit(std::string_view name);

// Where a run keeps what a person looks at afterwards: "failed" for failed scenarios, "shots" for screenshots.
std::string Keptfolder(std::string_view kind);

// Copies a file over whatever is at TO (MinGW's std::filesystem::copy_file refuses to overwrite).
bool Copyfile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace scenario
