// Where the CPU window's five panes go: the four splitters, how they follow a change of the frame's size, how the
// mouse finds and drags them. Pixel arithmetic only; the frame applies the results.
#pragma once

#include <array>

#include "views/cpu/state.h"

struct Panerect {
  int x, y, width, height;
};

// Pane order of a layout's rectangles.
enum Paneindex { PANE_DISASM, PANE_INFO, PANE_REGISTERS, PANE_DUMP, PANE_STACK, PANE_COUNT };

struct Panesizes {
  int charwidth;         // of the default font
  int lineheight;        // of the default font
  int scrollbarwidth;    // SM_CXVSCROLL
};

// The splitters of a first start, before anything was saved.
void Defaultcpulayout(Cpulayout& layout, const Panesizes& sizes);
// The frame's outer size for the default layout, before its frame and caption are added.
int Defaultcpuwidth(const Cpulayout& layout, const Panesizes& sizes);
int Defaultcpuheight(const Cpulayout& layout, const Panesizes& sizes);

// Fits the splitters of state `maximised` to a client of w x h and returns the panes' rectangles. `infoline` is the
// line height of the information pane's font.
std::array<Panerect, PANE_COUNT> Fitcpulayout(Cpulayout& layout, int w, int h, bool maximised, int infoline);

// The splitter under a client point: a Splitdrag 1..4, 0 none, -1 outside the client. Stores the drag offset.
int Hitcpusplitter(const Cpulayout& layout, int w, int h, bool maximised, int x, int y, int* offset);
// Moves the dragged splitter to follow the mouse.
void Dragcpusplitter(Cpulayout& layout, int drag, int offset, int w, int h, bool maximised, int infoline, int x,
                     int y);
