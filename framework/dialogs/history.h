// Input histories of the dialogs' combo boxes. A history holds up to NAMEHISTORY_LINES texts of one name type in the
// name table, at the pseudo-addresses 1 (the newest) to NAMEHISTORY_LINES.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The non-empty texts of the history, newest first.
std::vector<std::string> Loadhistory(int nametype);
// Moves the text to the top of the list, dropping an entry equal to it regardless of case and the entries beyond
// the history's length. An empty text leaves the list as it is.
void Pushhistory(std::vector<std::string>& list, std::string_view text);
// Writes the list back as the history, deleting the names of the places beyond its end.
void Savehistory(int nametype, const std::vector<std::string>& list);
// Loadhistory, Pushhistory and Savehistory in one: what a dialog does with its text after a good OK.
void Addtohistory(int nametype, std::string_view text);
