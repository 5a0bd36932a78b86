// Stand-ins for the Windows types that the shared records mention, so that code which never calls Windows also builds
// on other systems. There are no functions here, and plug-ins never see this file.
#pragma once

#include <stdint.h>

typedef void* HANDLE;
typedef struct HWND__* HWND;
typedef struct HMENU__* HMENU;
typedef struct HDC__* HDC;
typedef struct HINSTANCE__* HINSTANCE;

typedef unsigned int UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct _DEBUG_EVENT DEBUG_EVENT;
typedef struct _CONTEXT {
  uint8_t opaque[716];
} CONTEXT;

enum { WM_USER = 0x400 };
