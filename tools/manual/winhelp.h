// Writes a document as a Windows help file, the format that WinHelp and the system's help viewer open.
//
// The file is of the 3.1 kind, uncompressed: a small file system whose directory is a B+ tree, holding |SYSTEM (the
// title, the contents topic and the main window's caption), |FONT, |TOPIC (the topics as a chain of records in
// blocks of 4 KB, each topic with the macro that shows the browse buttons) and |CONTEXT (topic ids to topic
// offsets, for links and for opening a topic by its id).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/manual/document.h"

// The help file, or nothing with `error` saying why (two topic ids that hash alike).
std::optional<std::vector<uint8_t>> Writehelpfile(const Document& document, std::string& error);

// The hash by which the help file knows a topic id: letters without case, digits, '.' and '_' count.
int32_t Contexthash(std::string_view id);

// Text in the help file's character set, Windows-1252, from UTF-8; what it cannot hold becomes '?'.
std::string Windowstext(std::string_view utf8);
