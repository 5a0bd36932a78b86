// What table windows and schemes use of start-up, the status line and the Call DLL export dialog.
#pragma once

#include "engine/startup/startup.h"
#include "karveth/messages.h"
#include "karveth/platform.h"

// STAND-IN until the Call DLL export dialog lands: the modeless dialog, 0 when closed. Broadcasts reach it too.
extern HWND gCalldlldialog;
