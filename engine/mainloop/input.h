// How the main loop treats the wheel and the Alt letters before any window sees them.
#pragma once

// Lines that one wheel message scrolls: positive up, negative down; two lines a notch, three times that with Ctrl,
// at most 16 either way.
int Wheellines(int delta, bool ctrl);

// Whether an Alt+letter opens a menu of the menu bar; other Alt letters are dropped.
bool Ismenuaccessletter(char letter);
