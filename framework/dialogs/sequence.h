// Reading a typed sequence of commands into search models: one command a line, each assembled into up to
// SEQUENCE_ALTERNATIVES encodings, with "ANY n" lines that let 0 to n commands pass (in a sequence search only).
#pragma once

#include <string>
#include <string_view>

#include "karveth/assemble.h"
#include "karveth/dialogs.h"

struct Sequenceerror {
  std::string message;  // empty when the text was read
  int line = 0;         // offset in the text of the line at fault
  int column = 0;       // in that line
};
enum Sequencekind {
  SEQUENCE_SEARCH,  // ANY lines allowed; "Sequence is limited to %i commands"
  SEQUENCE_TRACE,   // run-trace pause commands: every line is a command
};
// Clears the models and fills them from the text.
Sequenceerror Parsesequence(std::string_view text, Sequencemodel (*models)[SEQUENCE_ALTERNATIVES], Sequencekind kind);
// Assembles one command into search models: the first `limit` distinct encodings. The count kept; on none, the
// message and column of the first attempt.
int Assemblealternatives(const std::string& command, Sequencemodel* models, int limit, bool search,
                         std::string& message, int& column);
