// Browsefilename: the program's one way to the system's open and save dialogs, with extra controls by mode.
#include <windows.h>
#include <commdlg.h>

#include <string>
#include <cstring>
#include <vector>

#include "base/path.h"
#include "base/text.h"
#include "engine/opening/filters.h"
#include "engine/opening/history.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "karveth/opening.h"
#include "resources/dialogs/opening.h"

namespace {

constexpr DWORD kPlainflags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_LONGNAMES |
                              OFN_NOTESTFILECREATE;
constexpr DWORD kMultipleflags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST;
constexpr int kGroupresults[] = {1, 2, 4, 8};

struct Browsestate {
  int mode;
  int result;
};

// The dialog's hook knows its state only through the record that it was given.
Browsestate* gBrowsing;

const char* Templatename(int mode) {
  switch (mode) {
    case BROWSE_ARGUMENTS: return "DIA_OFNHOOK_ARG";
    case BROWSE_APPEND: return "DIA_OFNHOOK_APPEND";
    case BROWSE_OBJECTGROUPS: return "DIA_OFNHOOK_OBJ";
    case BROWSE_GRAPHICS: return "DIA_OFNHOOK_GRAPHICS";
    case BROWSE_APPENDWRITE: return "DIA_OFNHOOK_APPWRITE";
    case BROWSE_APPENDTAB: return "DIA_OFNHOOK_APPTAB";
    case BROWSE_APPENDWRITETAB: return "DIA_OFNHOOK_APPWRITETAB";
    default: return nullptr;
  }
}

bool Hasappend(int mode) {
  return mode == BROWSE_APPEND || mode == BROWSE_APPENDWRITE || mode == BROWSE_APPENDTAB || mode == BROWSE_APPENDWRITETAB;
}
bool Haswrite(int mode) { return mode == BROWSE_APPENDWRITE || mode == BROWSE_APPENDWRITETAB; }
bool Hastabulate(int mode) { return mode == BROWSE_APPENDTAB || mode == BROWSE_APPENDWRITETAB; }

void Showcheck(HWND dialog, int id, int value) { CheckDlgButton(dialog, id, value ? BST_CHECKED : BST_UNCHECKED); }
int Readcheck(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Initialise(HWND dialog, const Browsestate& state) {
  switch (state.mode) {
    case BROWSE_ARGUMENTS: {
      HWND box = GetDlgItem(dialog, IDC_OFN_ARGUMENTS);
      SendMessageA(box, CB_SETEXTENDEDUI, TRUE, 0);
      SendMessageA(box, CB_LIMITTEXT, ARGUMENTSLEN - 1, 0);
      for (int i = 0; i < HISTORY_ARGUMENTS; ++i) {
        const std::string text = Readargumenthistory(i);
        if (!text.empty()) SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      }
      return;
    }
    case BROWSE_GRAPHICS:
      CheckRadioButton(dialog, IDC_OFN_GRAPHSPACES, IDC_OFN_GRAPHDOS,
                       gFilegraphmode == 1 ? IDC_OFN_GRAPHSPACES
                       : gFilegraphmode == 2 ? IDC_OFN_GRAPHASCII
                                             : IDC_OFN_GRAPHDOS);
      return;
    default:
      if (Hasappend(state.mode)) Showcheck(dialog, IDC_OFN_APPEND, gAppendlog);
      if (Haswrite(state.mode)) Showcheck(dialog, IDC_OFN_WRITE, gFlushlog);
      if (Hastabulate(state.mode)) Showcheck(dialog, IDC_OFN_TABULATE, gTabulatelog);
  }
}

void Accept(HWND dialog, const Browsestate& state) {
  if (state.mode == BROWSE_ARGUMENTS) {
    char text[ARGUMENTSLEN] = "";
    GetDlgItemTextA(dialog, IDC_OFN_ARGUMENTS, text, ARGUMENTSLEN);
    Copytext(gArguments, text);
    Rememberarguments(text);
    return;
  }
  if (Hasappend(state.mode)) gAppendlog = Readcheck(dialog, IDC_OFN_APPEND);
  if (Haswrite(state.mode)) gFlushlog = Readcheck(dialog, IDC_OFN_WRITE);
  if (Hastabulate(state.mode)) gTabulatelog = Readcheck(dialog, IDC_OFN_TABULATE);
}

UINT_PTR CALLBACK Browsehook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  Browsestate* state = gBrowsing;
  if (!state) return 0;
  switch (message) {
    case WM_INITDIALOG: Initialise(dialog, *state); return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (state->mode == BROWSE_OBJECTGROUPS && id >= IDC_OFN_GROUP1 && id <= IDC_OFN_GROUP4) {
        state->result = kGroupresults[id - IDC_OFN_GROUP1];
        PostMessageA(GetParent(dialog), WM_COMMAND, IDOK, 0);
      } else if (state->mode == BROWSE_GRAPHICS && id >= IDC_OFN_GRAPHSPACES && id <= IDC_OFN_GRAPHDOS) {
        state->result = id - IDC_OFN_GRAPHSPACES + 1;
      }
      return 0;
    }
    case WM_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(lparam)->code == CDN_FILEOK) Accept(dialog, *state);
      return 0;
    default: return 0;
  }
}

}  // namespace

int Browsefilename(const char* title, char* name, const char* extensions, int mode) {
  if (!name) return 0;
  const int kind = mode & BROWSE_KINDMASK;
  const bool multiple = kind == BROWSE_OBJECTGROUPS || kind == BROWSE_MULTIPLE;
  const std::string original = name;
  const std::string directory(Folderof(original));
  const std::string filters = Buildfilters(original, Textorempty(extensions));
  const std::string defaultextension = extensions && extensions[0] ? std::string(extensions + 1) : std::string();
  std::vector<char> buffer(multiple ? size_t(BROWSE_MULTIBUFFER) : size_t(PATHLEN), '\0');
  Copytext(buffer, Filenameof(original));

  Browsestate state{kind, multiple ? 1 : kind == BROWSE_GRAPHICS ? gFilegraphmode : 0};
  OPENFILENAMEA dialog{};
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = gMainwindow;
  dialog.hInstance = gInstance;
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = static_cast<DWORD>(buffer.size());
  dialog.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
  dialog.lpstrTitle = title;
  dialog.lpstrDefExt = defaultextension.empty() ? nullptr : defaultextension.c_str();
  dialog.lpfnHook = Browsehook;
  dialog.lpTemplateName = Templatename(kind);
  dialog.Flags = kPlainflags;
  if (kind == BROWSE_MULTIPLE) dialog.Flags |= OFN_EXPLORER;
  else if (kind != BROWSE_PLAIN) dialog.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
  if (multiple) dialog.Flags |= kMultipleflags;

  const bool save = mode & BROWSE_SAVE;
  const auto show = [&] { return save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog); };
  gBrowsing = &state;
  BOOL chosen = show();
  if (!chosen && kind != BROWSE_PLAIN && CommDlgExtendedError() != 0) {
    // The system refused the template: the plain dialog still lets the user choose.
    dialog.Flags = kPlainflags | (multiple ? kMultipleflags | OFN_EXPLORER : 0);
    dialog.lpfnHook = nullptr;
    dialog.lpTemplateName = nullptr;
    chosen = show();
  }
  gBrowsing = nullptr;

  if (multiple) {
    if (!chosen) return 0;
    std::copy(buffer.begin(), buffer.end(), name);
    const size_t first = std::strlen(buffer.data());
    if (first < dialog.nFileOffset) state.result |= BROWSE_SEVERALFILES;
    return state.result;
  }
  std::string chosenpath = chosen ? std::string(buffer.data()) : std::string(Filenameof(original));
  if (Folderof(chosenpath).empty()) chosenpath = directory + chosenpath;
  Copytext({name, PATHLEN}, chosenpath);
  if (!chosen) return 0;
  if (kind == BROWSE_GRAPHICS) {
    gFilegraphmode = state.result;
    return state.result;
  }
  return chosen;
}
