// Declared services of the dialogs of the main menu, not built yet. Each reports failure as its declaration says, so that callers take
// their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "engine/unbuilt/unbuilt.h"

int Optionsdialog(int) { return -1; }
int Edittracecondition(int) { return -1; }
int Opencalldlldialog(int) { return -1; }
int Editinspectorsettings(char*, int*, int*, uint32_t) { return -1; }


int Assembleselectionxy(Dumpdescriptor*, int, int, int) { return 0; }
uint32_t Selectswitchcasexy(uint32_t, uint32_t, int, int, int) { return 0; }
uint32_t Selectjumpsourcexy(uint32_t, int, int, int) { return 0; }
