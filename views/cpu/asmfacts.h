// What the disassembler pane's popup menu and its commands know of the selection: the module, the command and its
// analysis, the thread, the switch and the jumps that lead there. Gathered once per menu, read by the menu and by
// the command carried out from it. No window is touched here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "codec/walk/mapbytes.h"
#include "karveth/analysis.h"
#include "karveth/disasm.h"
#include "karveth/dump.h"
#include "karveth/modules.h"
#include "karveth/threads.h"
#include "views/cpu/infolines.h"

enum : uint32_t {
  ASMMENU_CASELIMIT = 11,    // switches with up to this many cases list them all
  ASMMENU_CASESSHOWN = 10,   // larger ones list this many and "More cases..."
  ASMMENU_SOURCESSHOWN = 10,  // jumps and calls listed one by one
  ASMMENU_MAXITEMS = 128,    // room of the case and source id ranges
};

struct Asmfacts {
  bool block = false;       // the pane shows a block
  bool selection = false;   // a non-empty selection
  bool valid = false;       // block, non-empty selection inside it, not the backup view
  bool backupview = false;  // B: the pane shows the backup
  bool hasbackup = false;
  Module* module = nullptr;  // M: the module of the selection (needs a block and a selection)
  uint32_t readlength = 0;   // bytes read at the selection start, 0 when the read failed
  uint32_t length = 0;       // length of the command there
  Disasmresult command{};    // cleared (no constants, destination or operands) when it decoded with an error
  bool hasanalysis = false;  // A
  uint8_t analysis = 0;
  Thread* thread = nullptr;  // T, with threadvalid when its registers are valid
  bool threadvalid = false;
  bool elsewhere = false;    // T is valid and its EIP is not the selection start
  bool switchfound = false;  // S
  uint32_t switchaddress = 0;
  Switchdata switchdata{};
  Jumpsources sources;       // jumps and calls to the selection start
  // O1 and O2: the addresses of the command's first two memory operands, each with whether it is an implicit stack
  // access (PUSH, POP, CALL, RET).
  struct Memoryoperand {
    uint32_t address = 0;
    bool stack = false;
  };
  Memoryoperand operands[2];
  int memoryoperands = 0;
  int hardwareslot = -1;  // the hardware slot that holds an execution breakpoint at the selection start
};

// Gathers the facts of a disassembler pane; `threadid` gives T, `runtraceback` the step whose registers the command
// is decoded with.
Asmfacts Gatherasmfacts(const Dumpdescriptor& pane);

// Whether an operand type of the disassembler's operand information is a memory operand.
bool Ismemoryoperand(int type);
// The offset of the switch that an analyser comment names: after "Call switch", "Index table", "Switch table",
// "Case" or "Default", the hexadecimal number after the last '<' (and an optional '+'). Reading after the last '<'
// keeps a character case such as "Case 3C ('<') of switch <+101A>" on its switch.
std::optional<uint32_t> Switchoffset(std::string_view comment);
// How many cases the "Go to" submenu lists one by one.
uint32_t Listedcases(uint32_t casecount);
// The address that a case value's name starts with (up to 8 hexadecimal digits), relative to the module.
uint32_t Caseoffset(std::string_view casename);

// The reference range: the module's code section when the module exists and references are searched by module,
// else the shown block.
struct Addressrange {
  uint32_t start = 0;
  uint32_t size = 0;
};
Addressrange Referencerange(const Dumpdescriptor& pane, const Module* module, int searchmode);
// " to constant " and the value, negative values from -0x3FFF to -1 with a minus sign. `text` has TEXTLEN characters.
int Formatconstanttarget(uint32_t value, char* text);
// The name under which help is looked up: the final 'A' or 'W' of a longer name goes when the character before it
// is a lower-case letter (`fromkey`) or is not an upper-case letter (from the menu).
std::string_view Helpname(std::string_view name, bool fromkey);
