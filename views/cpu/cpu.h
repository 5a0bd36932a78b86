// The services of karveth/cpu.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/cpu.h"

KARVETH_BEGIN

// Shows data in the dump pane; the range is selected when it lies in the shown block.
void Setcpudump(uint32_t address, uint32_t size, int mode);

// Invalidates the frame and its panes; with `now` they repaint at once. Nothing while the window is closed.
void Redrawcpu(int now);

// Called whenever a block's backup copy is created, loaded or freed, and when a block with one leaves the memory
// table: every pane over the block takes the new copy (or none, and then shows actual memory again).
void Updatecpubackup(Memoryblock* block);
// Empties each pane whose block is no longer in the memory map. Called after the memory map is rebuilt.
void Validatecpupanes(void);
// Sets the frame's title from the thread, the back step and the module shown.
void Updatecputitle(void);
// Applies a "Font (all)" or "Colors (all)" command (TABLEMENU_FONTALL + font, TABLEMENU_COLOURSALL + scheme) to all
// five panes.
void Setcpuappearance(int command);
// Opens the window, or brings it up when open (unless a run mode animates). NULL on failure.
HWND Createcpuwindow(int activate);

// Records the disassembler's place at the history position (nothing for an empty selection or for the place just
// recorded); the places ahead are dropped.
void Pushcpuhistory(void);
// Empties the history.
void Clearcpuhistory(void);
// Sets or clears the stack lock: while set, a stop in the same thread leaves the stack pane where it is.
void Lockcpustack(int lock);
// Nonzero while the stack is locked.
int Cpustacklocked(void);

// Switches the registers pane to a Registerview.
void Setregisterview(int view);
// Copies one register field's value (code of the field table) to the clipboard. 0, or -1.
int Copyregisterfield(int code);
// Copies every line of the registers pane to the clipboard. 0, or -1.
int Copyallregisters(void);

KARVETH_END
