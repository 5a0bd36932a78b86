// The filters of the open and save dialogs, built from a '|'-separated list of extension entries (".exe;*.dll").
#pragma once

#include <string>
#include <string_view>

// The filter text for the dialog: pairs of description and pattern, each ending in NUL, the whole ending in a second
// NUL. The path's own extension leads when the list lacks it, ".*" comes last, and duplicates are dropped.
std::string Buildfilters(std::string_view path, std::string_view extensions);
// The description of one entry ("Executable file (*.exe)"), or the generic "*.xyz file (*.xyz)".
std::string Describeextension(std::string_view entry);
