// Calling exports of a DLL that is debugged inside the loader program.
//
// A DLL cannot run by itself, so it runs inside the loader "loaddll.exe": the loader loads it, publishes a control
// block at a fixed address of its own image and waits. The Call DLL export dialog writes a call request into that
// block and lets the loader run; the loader makes the call, stores the registers back and stops at its pause address.
#pragma once

#include <cstdint>

#include "karveth/platform.h"

KARVETH_BEGIN

// Where the loader keeps its banner and, right behind it, its control block.
#define LOADER_BANNERADDRESS 0x420000u
#define LOADER_BANNERSIZE 32
#define LOADER_BLOCKADDRESS 0x420020u
#define LOADER_MAXARGUMENTS 10
// The exit code of a loader that gave up; the block's error text says why.
#define LOADER_ERROREXIT 0x1001u

// The loader's control block. The loader fills the first part; the debugger writes a request into the second.
typedef struct Loaderblock {
  uint32_t errortext;     // 0, or the address of the reason why the loader gave up
  uint32_t instance;      // the loader's instance handle, offered to arguments as "<HINST>"
  uint32_t window;        // the loader's main window, offered as "<HWND>"
  uint32_t dllbase;       // module handle of the DLL under test
  uint32_t readyaddress;  // the loader's waiting loop: stopped here, the DLL is loaded and initialised
  uint32_t callsite;      // the call sequence
  uint32_t workarea;      // a data area of the loader
  uint32_t pauseaddress;  // the INT3 after each call; 0 while the loader is not ready
  uint32_t reserved1[4];
  uint32_t function;                        // address to call, non-zero while a call is pending
  uint32_t registers[6];                    // EAX, ECX, EDX, EBX, ESI, EDI before and after the call
  uint32_t argcount;                        // 0..10
  uint32_t arguments[LOADER_MAXARGUMENTS];  // pushed from the first slot on: it holds the last argument
  uint32_t bytesremoved;                    // argument bytes that the callee removed from the stack
  uint32_t reserved2;
} Loaderblock;
KARVETH_ASSERT_SIZE(Loaderblock, 128);

KARVETH_END

// What the engine's event handlers need of the loader's control block.
struct Loaderfacts {
  bool readable;
  uint32_t dllentry;  // the ready address: the DLL's entry has returned when the loader gets there
  uint32_t pauseaddress;
  uint32_t readyaddress;
  uint32_t dllbase;
  uint32_t errortext;  // address of the error text in the loader, 0 none
};

KARVETH_BEGIN

// The banner that opens the loader's data, byte for byte.
extern const char gLoaderbanner[LOADER_BANNERSIZE];

// The modeless Call DLL export dialog, 0 when closed.
extern HWND gCalldlldialog;

// Reads the loader's control block into `block` when the debuggee is the loader (its banner matches); 1 on success,
// 0 otherwise.
int Readloaderblockdata(Loaderblock* block);
// Opens the dialog while a DLL is debugged, preselecting the export at `address` (0 none); when it is open already,
// selects that export and shows it in the CPU window.
void Opencalldlldialog(uint32_t address);
// At the loader's pause address: shows the results of the call. The state of "Pause after call" (1 = stop, 0 = go on
// silently), 1 when the control block cannot be read, 0 when no DLL is debugged.
int Updatecalldllresult(void);
// Destroys the dialog and frees the backups of the argument dumps.
void Closecalldlldialog(void);

Loaderfacts Readloaderblock();

KARVETH_END
