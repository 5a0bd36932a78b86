// Idioms that plain code following would get wrong: a call that jumps over text in the code, tables of jump and
// call destinations with their byte index tables, and the installation of a structured exception handler.
#pragma once

#include "analysis/analyser/run.h"

struct Disasmresult;

// A call over inline text (with "Decode tricks"): the text is marked and the destination followed as a jump. True
// when the call was one; the caller then treats it as a jump.
bool Followinlinetext(Analysisrun& run, uint32_t call, const Disasmresult& commented);
// A call through a table of code addresses at the offset.
void Followcalltable(Analysisrun& run, uint32_t call, uint32_t table);
// A jump through a switch table at the offset, forwards, or backwards when too few entries lie ahead.
void Followswitchtable(Analysisrun& run, uint32_t jump, uint32_t table);
// PUSH handler; PUSH FS:[0]; MOV FS:[0],ESP ending at the offset: the handler is code.
void Findhandlerinstallation(Analysisrun& run, uint32_t offset);
