// Classification of the bytes that no followed code reached: relocated dwords, tables of code addresses, fillers,
// texts, guessed code (which becomes a seed) and plain data.
#pragma once

#include "analysis/analyser/run.h"

// Decides the byte at the gap position and moves the position past what it marked, or pushes it as a seed.
void Classifygap(Analysisrun& run);

// How code-like the bytes at the offset are: 0 (surely code) to 6 (not code). Walks at most 48 commands.
int Codescore(const Analysisrun& run, uint32_t offset);
