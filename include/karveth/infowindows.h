// The windows that show the debuggee's system objects: its windows as a tree, the kernel handles it holds, and the
// chain of exception handler registrations of the thread that the CPU window shows. Each lists the rows of its
// session table (gWindows, gHandles, gSehchain) and is rebuilt from the debuggee when it opens and when the debuggee
// stops.
#pragma once

#include "karveth/platform.h"
#include "karveth/sorteddata.h"

KARVETH_BEGIN

// ---- Windows ---------------------------------------------------------------------------------------------------------

enum {
  WINDOWITEM_TEXTLEN = 256,    // title and class name with their terminators
  WINDOWITEM_BRANCHLEN = 32,   // branch text with its terminator
  WINDOWITEM_MAXBRANCH = 30,   // levels that the branch text shows
};

// A row of the Windows window. The type holds ITEM_CONFIRMED when the window was found by the current listing and
// ITEM_NEW when it appeared or changed since the previous one.
typedef struct Windowitem {
  uint32_t handle;     // the key
  uint32_t size;       // 1
  uint32_t type;
  uint32_t parent;     // GetParent: the parent, or the owner of an owned pop-up; 0 none
  uint32_t winproc;    // 0 when unknown
  uint32_t threadid;   // the thread whose top-level enumeration found the window (or its top-level ancestor)
  uint32_t exstyle;
  uint32_t style;
  uint32_t id;         // control id
  uint32_t classproc;  // the class's window procedure
  int32_t firstchild;  // index in the table, -1 none
  int32_t depth;       // 0 for top-level windows
  int32_t nextsibling; // index in the table, -1 none
  int32_t order;       // position in pre-order of the tree
  char title[WINDOWITEM_TEXTLEN];
  char classname[WINDOWITEM_TEXTLEN];
  // One glyph code a level below the top: 'I' an ancestor with a later sibling, 'N' one without; the window's own
  // level 'K' with a later sibling, 'E' the last.
  char branch[WINDOWITEM_BRANCHLEN];
} Windowitem;
KARVETH_ASSERT_SIZE(Windowitem, 600);

// Opens the Windows window, or repaints and activates the open one. NULL when its class cannot be registered.
KARVETH_API HWND Createwinwindow(void);

// ---- Handles ---------------------------------------------------------------------------------------------------------

enum {
  HANDLEITEM_TAGGED = 0x10000,  // tagged by the user; kept from listing to listing
  HANDLEITEM_TYPELEN = 32,
  HANDLEITEM_NAMELEN = 256,
};

// A row of the Handles window. The type holds ITEM_CONFIRMED, ITEM_NEW (new since the previous listing) and
// HANDLEITEM_TAGGED. The previous values are those of the previous listing, or the current ones at a first sighting.
typedef struct Handleitem {
  uint32_t handle;  // the key
  uint32_t size;    // 1
  uint32_t type;
  char objecttype[HANDLEITEM_TYPELEN];  // the kernel's type name, refined for files ("File (dir)"...)
  uint32_t access;                      // granted access mask
  int32_t refcount;                     // pointer count, less the debugger's own duplicate
  int32_t oldrefcount;
  uint32_t detail;   // file size in bytes, or a semaphore's current count
  uint32_t detail2;  // a semaphore's maximum count
  uint32_t olddetail;
  uint32_t olddetail2;
  char nativename[HANDLEITEM_NAMELEN];
  char name[HANDLEITEM_NAMELEN];  // translated into Win32 terms; empty without a translation
} Handleitem;
KARVETH_ASSERT_SIZE(Handleitem, 584);

// Opens the Handles window, or repaints and activates the open one. NULL when its class cannot be registered.
KARVETH_API HWND Createhandlewindow(void);

// ---- SEH chain -------------------------------------------------------------------------------------------------------

enum {
  SEH_CHAINEND = 0xFFFFFFFF,  // the next-record address of the last registration
  SEH_MAXRECORDS = 511,       // records listed at most; also ends a chain that loops
};

// A row of the SEH chain window: one registration record {next, handler} on the thread's stack.
typedef struct Sehitem {
  uint32_t position;  // the key: 1 for the innermost registration
  uint32_t size;      // 1
  uint32_t type;      // 0
  uint32_t record;    // address of the registration record
  uint32_t handler;
} Sehitem;
KARVETH_ASSERT_SIZE(Sehitem, 20);

// Opens the SEH chain window, or repaints and activates the open one. NULL when its class cannot be registered.
KARVETH_API HWND Createsehwindow(void);

KARVETH_END
