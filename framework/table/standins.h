// What table windows and schemes use of start-up, the status line and the Call DLL export dialog.
#pragma once

#include "engine/startup/startup.h"
#include "karveth/messages.h"
#include "karveth/platform.h"

// The Call DLL export dialog (gCalldlldialog): broadcasts reach it too.
#include "engine/calldll/calldll.h"
