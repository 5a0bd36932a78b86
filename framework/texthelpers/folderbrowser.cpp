#include "framework/texthelpers/folderbrowser.h"

#include <shlobj.h>

#include "engine/startup/startup.h"

namespace {

using Browseforfolder = LPITEMIDLIST(WINAPI*)(LPBROWSEINFOA);
using Getpathfromidlist = BOOL(WINAPI*)(LPCITEMIDLIST, LPSTR);

constexpr UINT kBrowseflags = BIF_STATUSTEXT | BIF_EDITBOX | BIF_VALIDATE;

template <typename Function>
Function Bindshell(const char* name) {
  if (!gShell32) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(gShell32, name)));
}

// Preselects the folder that the caller passed once the dialog stands.
int CALLBACK Preselect(HWND dialog, UINT message, LPARAM, LPARAM path) {
  if (message == BFFM_INITIALIZED) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, path);
  return 0;
}

}  // namespace

int Browsefolder(HWND owner, const char* title, char* path) {
  const auto browse = Bindshell<Browseforfolder>("SHBrowseForFolderA");
  const auto getpath = Bindshell<Getpathfromidlist>("SHGetPathFromIDListA");
  if (!browse || !getpath || !path) return -1;
  char display[MAX_PATH] = "";
  BROWSEINFOA info = {};
  info.hwndOwner = owner ? owner : gMainwindow;
  info.pidlRoot = nullptr;  // the desktop
  info.pszDisplayName = display;
  info.lpszTitle = title;
  info.ulFlags = kBrowseflags;
  info.lpfn = Preselect;
  info.lParam = reinterpret_cast<LPARAM>(path);
  LPITEMIDLIST chosen = browse(&info);
  if (!chosen) return -1;
  char folder[MAX_PATH] = "";
  const bool found = getpath(chosen, folder) != 0;
  CoTaskMemFree(chosen);
  if (!found) return -1;
  lstrcpynA(path, folder, PATHLEN);
  return 0;
}
