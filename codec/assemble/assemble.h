// The parts of the assembler that the line reader shares with the data-line encoder.
#pragma once

#include "karveth/assemble.h"

// Encodes a data line whose directive (item size `itemsize`) was just read; returns as Assemble does.
int Assembledata(const char* text, int itemsize, Asmmodel* model, int attempt, char* message);

// Copies the comment at the scanner's position (a ';' and what follows) without leading blanks, cut to fit TEXTLEN.
void Copycomment(char* message);

// Writes the message and returns minus the scanner's column in `text`.
int Asmfailure(const char* text, char* message, const char* error);
