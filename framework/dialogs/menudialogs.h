// Dialogs that the main menu opens.
#pragma once

#include <cstdint>

// "Just-in-time debugging": registers the program as the system's just-in-time debugger or restores the previous
// one. Returns -1; the dialog has only "Done".
int Configurejit(void);
// "Add to Windows Explorer": adds or removes the Explorer's "Open with" command. Returns 0.
int Configureexplorer(void);
void Showaboutbox(void);
// The debuggee's arguments: 0 after OK with gArguments replaced, -1 after Cancel.
int Editarguments(void);
// "Inspector settings": the expression, the ranges of %A and %B and the thread whose registers are used (0: the
// CPU window's). 0 after OK with all four written back, -1 after Cancel or for a NULL pointer.
int Editinspectorsettings(char* expression, int* rows, int* columns, uint32_t* threadid);
