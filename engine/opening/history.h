// The settings-file side of the executable history ([History] and [Arguments] "Executable[%i]") and of the argument
// history of the open dialog ([Arguments] "Argument[%i]"). The profile reader strips one pair of enclosing double
// quotes, so a value that begins with one is stored inside another pair.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "karveth/opening.h"

struct Historyentry {
  std::string path;
  std::string arguments;
};

// The history entry `index` (0 newest .. HISTORY_ENTRIES - 1).
Historyentry Readhistoryentry(int index);
// The argument strings typed in the arguments box, newest first, empty ones included.
std::string Readargumenthistory(int index);
// Puts `arguments` at the top of the argument history and drops its older copies. An empty text changes nothing.
void Rememberarguments(std::string_view arguments);
// The text of the File menu's history item for an entry: its path, and with "Append arguments" as much of its
// arguments as fits in 259 characters.
std::string Historymenutext(const Historyentry& entry, bool appendarguments);
// A value as written: quoted once more when it begins with a double quote.
std::string Quotedforprofile(std::string_view value);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// Makes the path the newest entry of the executable history, with its arguments.
void Addrecentexecutable(const char* path, const char* arguments);
// Reads history entry `id` - HISTORY_FIRSTID into `path` (PATHLEN) and, when given, its arguments (4096). Any other
// id gives an empty path. 0, or -1 for an empty entry.
int Gethistoryentry(int id, char* path, char* arguments);
KARVETH_END
