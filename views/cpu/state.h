// The CPU window's state: one static record that lives as long as the program, so that closing and reopening the
// window keeps the panes' addresses, fonts and display types. Only the frame and its five child windows come and go.
#pragma once

#include <cstdint>

#include "karveth/cpu.h"
#include "karveth/disasm.h"
#include "karveth/dump.h"
#include "karveth/table.h"
#include "karveth/threads.h"
#include "views/cpu/history.h"

// The four splitters, each a pair: element 0 for the normal frame, 1 for the maximised frame. Client pixels.
struct Cpulayout {
  int32_t upperlower[2];  // y of the line between the upper panes and the dump and stack panes
  int32_t asmregs[2];     // x of the line between disassembler/information and registers
  int32_t asminfo[2];     // y of the line between disassembler and information
  int32_t dumpstack[2];   // x of the line between dump and stack
  int32_t halfwidth[2];   // half the client width at the last layout, 0 never laid out
  int32_t halfheight[2];
};

// The registers pane: its table and what it shows.
struct Registerpane {
  Tablewindow table;
  int32_t view = REGVIEW_FPU;  // Registerview
  int32_t selected = 0;        // field code, 0 none
  int32_t topline = 0;         // first layout line shown
  Registers shown{};           // copied from their source at the start of every paint and before every command
  Registers previous{};
  int32_t valid = 0;           // the shown registers came from somewhere
  int32_t pressed = 0;         // the left button went down on the lines and the pane holds the capture
  int32_t dragging = 0;        // the pressed mouse pans the layout
  int32_t originx = 0;
  int32_t originy = 0;
};

// The run-trace step shown instead of the live thread.
struct Backstep {
  int32_t shown = 0;  // a back step is shown (the count is disasm.runtraceback)
  Registers step{};
  Registers previous{};
};

enum Splitdrag : int32_t {
  SPLITDRAG_NONE = 0,
  SPLITDRAG_UPPERLOWER = 1,
  SPLITDRAG_ASMREGS = 2,
  SPLITDRAG_ASMINFO = 3,
  SPLITDRAG_DUMPSTACK = 4,
  SPLITDRAG_ENDED = -1,
};

struct Cpuwindow {
  HWND frame = nullptr;
  HWND focused = nullptr;
  Dumpdescriptor disasm{};
  Dumpdescriptor dump{};
  Dumpdescriptor stack{};
  Tablewindow info{};
  Disasmresult inforesult{};
  Cpuhistory history;
  Backstep backstep;
  Registerpane regs;
  Cpulayout layout{};
  int32_t drag = SPLITDRAG_NONE;  // Splitdrag
  int32_t dragoffset = 0;
  int32_t scheme = 0;      // colour scheme of the borders ("CPU scheme")
  int32_t stacklocked = 0;
};

extern Cpuwindow gCpu;

// 1 while the panes show a run-trace step instead of the live thread.
inline bool Inbackstep() { return gCpu.backstep.shown != 0; }
