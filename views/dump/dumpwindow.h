// The window procedure of the stand-alone dump windows, to which the CPU window's dump panes hand what they do not
// handle themselves. Every window that uses it keeps its Dumpdescriptor in its first window word.
#pragma once

#include <cstdint>

#include "karveth/dump.h"

// The last address entered in a memory dump's Go to dialog; the main module's user data keeps it.
extern uint32_t gDumpgotoaddress;

// The dump record of a window, NULL before it is stored.
Dumpdescriptor* Dumpofwindow(HWND window);
LRESULT CALLBACK Dumpwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// What a dump does with painting, keys, the mouse and the table's messages, for any window that shows one (the dump
// window, the CPU panes, the Call DLL dialog's argument dumps). True when it handled `message`, its reply in `reply`.
bool Dumpmessage(Dumpdescriptor& dump, HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& reply);

// Opens the edit dialog on the selected bytes (with a first typed character, or 0) and writes what was entered.
void Editdumpselection(Dumpdescriptor* dump, int firstchar);
// Appends a display-type item to a menu, checked when it is the dump's type. Returns MF_CHECKED or 0.
UINT Appenddumptypeitem(const Dumpdescriptor* dump, HMENU menu, UINT id, const char* text);

// The screen point where dialogs about the selection open: below it, in the disassembly's comment column or in
// column 2 of the other kinds.
POINT Dumpdialogpoint(Dumpdescriptor& dump);
// Builds, tracks and carries out the popup menu. Returns a "Font (all)" or "Colors (all)" id for the caller, or 0.
LRESULT Trackdumpmenu(Dumpdescriptor& dump, HWND window, HMENU ownermenu);
// Go to: asks for an address (an expression in a CPU pane, an offset in a file dump) and shows it. 1 when the
// address was taken, also after an error was reported from the key; 0 after a cancel.
int Gotodumpaddress(Dumpdescriptor& dump, HWND window, bool fromkey);
// Minus and Plus: the previous or next place of the dump history.
void Stepdumphistory(Dumpdescriptor& dump, HWND window, bool forward);
// Ctrl+R: the References window of the commands that refer to the selection, searched in the module's code (or,
// without a module or in the other reference search mode, the CPU disassembler's block).
void Findselectionreferences(Dumpdescriptor& dump);
// Ctrl+N: the names window of the module at the selection start, when there is one.
void Showmodulenames(const Dumpdescriptor& dump);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// Moves firstaddr so that the address is visible and returns the address it aligned to; 0 when the address is
// outside the block.
uint32_t Scrolldumptoaddress(Dumpdescriptor* dump, uint32_t address, int flags);

// The screen point below the selection in a column, where dialogs about the selection open. 0, or -1 without a
// descriptor, outputs or window.
int Getdumpselectionxy(Dumpdescriptor* dump, int column, int* x, int* y);
KARVETH_END
