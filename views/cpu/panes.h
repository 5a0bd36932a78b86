// What the CPU window's frame and its panes share: the window procedures and the few operations that several panes
// do alike (focus, leaving the back step, run-trace and history stepping, the registers of the shown thread).
#pragma once

#include "karveth/dump.h"
#include "karveth/platform.h"
#include "karveth/threads.h"

LRESULT CALLBACK Cpuframeproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK Cpuasmproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK Cpudumpproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK Cpustackproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK Cpuregproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK Cpuinfoproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The disassembler pane's popup menu: builds, tracks and carries out the chosen command. Returns 0.
LRESULT Trackasmmenu(HWND window);

int Drawregisterline(char* text, char* mask, int* flags, void* item, int column);
int Drawinfoline(char* text, char* mask, int* flags, void* item, int column);

// Gives a pane the focus through the frame, which moves the border.
void Focuscpupane(HWND pane);
// The messages that the disassembler, dump and stack panes handle alike: painting, the cursor, the focus on a click,
// and what the table does for them. True when `message` is one of them, its reply then in `reply`.
bool Commonpanemessage(Dumpdescriptor& pane, HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& reply);
// The table's scrolling, clicking and following messages, which the dump and stack panes leave to the dump window.
bool Isdumpnavigation(UINT message);
// Esc in any pane: back to the live registers, the panes keeping their addresses.
void Leavebackstep();
// The keys that every pane treats alike: Esc (without Ctrl) leaves the back step, Tab and Shift+Tab move the focus
// to the next and the previous pane. True when `key` was one of them.
bool Commonpanekey(HWND pane, WPARAM key, int shift, int ctrl);
// '-' (back) and '+' (ahead) in the disassembler, stack and information panes: through the run trace while it holds
// at least two records, else (only where the caller allows) through the navigation history.
bool Stepruntrace(int direction);
void Stepcpuhistory(int direction);
// Whether "Previous" and "Next" have somewhere to go.
bool Cancpuhistoryback();
bool Cancpuhistoryforward();

// The shown thread, and its current registers while they are valid; NULL otherwise.
Thread* Cputhread();
Registers* Cpuregisters();
// Invalidates a window when it exists.
void Invalidate(HWND window);
// Whether an address lies in a module's code section.
bool Isincodesection(uint32_t address);
