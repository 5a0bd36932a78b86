// The controls and actions of the scheme editors, the "Fonts", "Colours" and "Code highlighting" pages of the
// "Appearance" dialog. Every change takes effect at once: the caller repaints every window afterwards.
#pragma once

#include <string>

#include "framework/schemes/editing.h"
#include "karveth/platform.h"

// Tells every window that the options changed and repaints them now, so that a change shows while the dialog is open.
void Repaintwindows();

// The window class of the colour grids; its one extra window word holds the Gridkind.
extern const char kColourgridclass[];
// Registers the colour grid's class once.
void Registercolourgrid();
// The grid's size in pixels for a wanted size, made a whole number of cells.
void Fitcolourgrid(int kind, int& width, int& height);

// The description of the font being edited, read back from its handle.
std::string Editedfontdescription();
// Whether operand highlighting is on in the highlighting scheme being edited.
bool Operandsedited();
// The current height adjustment of the font being edited, -5 .. 5.
int Editedheightadjust();

// The action of a scheme editor's control of the given row type (a button, the height list with its selection, or
// "Highlight operands:" with its checked state). True when the page must be rebuilt.
bool Editscheme(HWND owner, int type, int value);
