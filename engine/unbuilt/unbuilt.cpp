// Services that are declared for the plug-in interface and the other subsystems but not built yet. Each one reports
// failure as its declaration says, so that callers take their error path. A service leaves this file when it is built;
// the file goes when it is empty.
#include "engine/unbuilt/unbuilt.h"

int gRunstatus;
int gRunmode;
HANDLE gProcesshandle;
uint32_t gProcessid;
uint32_t gMainthreadid;
char gExename[PATHLEN];

void Setstatus(int status) { gRunstatus = status; }
void Animate(int runmode) { gRunmode = runmode; }
int Go(uint32_t, uint32_t, int, int, int) { return -1; }
int Suspendprocess(int) { return -1; }

int Resetsession(void) { return 0; }
int Closeprocess(int) { return 0; }

int OpenEXEfile(const char*, int) { return -1; }
int Browsefilename(const char*, char*, const char*, int) { return 0; }
int Gethistoryentry(int, char* path, char*) {
  path[0] = '\0';
  return -1;
}
void Updatehistorymenu(HMENU) {}
int Attachdialog(void) { return -1; }
int Attachtoactiveprocess(uint32_t) { return -1; }

int Listmodules(void) { return -1; }
int Listmemory(void) { return -1; }
HWND Createmodulewindow(void) { return nullptr; }
HWND Creatememorywindow(void) { return nullptr; }
HWND Createheapwindow(void) { return nullptr; }
HWND Createthreadwindow(void) { return nullptr; }
HWND Createbreakpointwindow(void) { return nullptr; }
HWND Createpatchwindow(void) { return nullptr; }
HWND Creatertracewindow(void) { return nullptr; }
HWND Createwinwindow(void) { return nullptr; }
HWND Createhandlewindow(void) { return nullptr; }
HWND Createsehwindow(void) { return nullptr; }
HWND Createwatchwindow(void) { return nullptr; }
HWND Createreferencewindow(const char*) { return nullptr; }
HWND Createsourcelistwindow(void) { return nullptr; }
HWND Createtextfilewindow(const char*) { return nullptr; }
HWND Createcallstackwindow(uint32_t) { return nullptr; }
HWND Createcalltreewindow(void*) { return nullptr; }
HWND Createdumpwindow(const char*, uint32_t, uint32_t, uint32_t, uint32_t, void*) { return nullptr; }
int Showsourcefile(const char*, int, int) { return -1; }
void Updatewindowlist(void) {}
void Updatehandlelist(void) {}

void Setcpu(uint32_t, uint32_t, uint32_t, uint32_t, int) {}
uint32_t Getcputhreadid(void) { return 0; }

int Startruntrace(struct Registers*) { return -1; }
void Deleteruntrace(void) {}
int Runtracesteps(void) { return 0; }

int Optionsdialog(int) { return -1; }
int Edittracecondition(int) { return -1; }
int Hardbreakpoints(int) { return -1; }
int Opencalldlldialog(int) { return -1; }
int Editarguments(void) { return -1; }
int Selectimplibs(int) { return -1; }
int Browsefolder(HWND, const char*, char*) { return -1; }
int Configurejit(void) { return -1; }
int Configureexplorer(void) { return -1; }
void Showaboutbox(void) {}
int Editinspectorsettings(char*, int*, int*, uint32_t) { return -1; }
HWND Createinspectorwindow(int, const char*, int, int, uint32_t) { return nullptr; }
int Getexpressionxy(const char*, uint32_t*, int, int, uint32_t, int, int, int) { return -1; }
