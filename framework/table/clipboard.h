// The clipboard as every window of Karveth puts text on it and reads it back.
#pragma once

#include <windows.h>

// Opens the clipboard for OWNER. Another program (a clipboard viewer, or one that reads what was copied) may hold it
// for a moment, so the open is tried again for up to half a second before it fails.
bool Openclipboard(HWND owner);

// Puts UNICODE (CF_UNICODETEXT) and, when it is not null, ANSI (CF_TEXT) on the clipboard in place of what it held.
// The clipboard owns both blocks once this succeeds; when it fails they are freed. Whether it succeeded.
bool Putclipboardtext(HWND owner, HGLOBAL unicode, HANDLE ansi);
