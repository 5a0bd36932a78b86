// Taking file paths apart and putting them together, as text. Both slashes separate folders.
#pragma once

#include "base/text.h"

using Path = Fixedtext<PATHLEN>;

// The examples are for "C:\tools\karveth.exe".
std::string_view Folderof(std::string_view path);     // "C:\tools\"
std::string_view Filenameof(std::string_view path);   // "karveth.exe"
std::string_view Stemof(std::string_view path);       // "karveth"
std::string_view Extensionof(std::string_view path);  // ".exe"

// `folder` and `name` with one separator between them. Empty when the result would not fit, since a path that is cut
// names another file.
Path Joinpath(std::string_view folder, std::string_view name);

// `path` with `extension` (".bak") in place of its own. Empty when the result would not fit.
Path Withextension(std::string_view path, std::string_view extension);
