#include "engine/startup/settingsstandin.h"

#include <cstdio>

#include "base/text.h"
#include "engine/startup/startup.h"
#include "framework/frame/frame.h"
#include "framework/log/log.h"

int gRestorewindowpositions;
int gScrollmdi;
int gHorizontalscroll;
int gDefaultfont;
int gDefaultcolours;
int gWarnnotadmin;
int gLogbuffersizeindex;
char gViewfile[PATHLEN];
char gViewtextfile[PATHLEN];
char gApihelpfile[PATHLEN];
char gSymbolicdatapath[PATHLEN];
char gUddpath[PATHLEN];
char gPluginpath[PATHLEN];

namespace {

struct Option {
  const char* key;
  int* value;
  int fallback;
};

int gRestorewindowsvalue;

constexpr Option kOptions[] = {
    {"Show toolbar", &gShowtoolbar, 1},
    {"Status in toolbar", &gStatusintoolbar, 0},
    {"Restore windows", &gRestorewindowsvalue, 0},
    {"Scroll MDI", &gScrollmdi, 0},
    {"Horizontal scroll", &gHorizontalscroll, 0},
    {"Topmost window", &gTopmostwindow, 0},
    {"Index of default font", &gDefaultfont, 1},
    {"Index of default colours", &gDefaultcolours, 0},
    {"Log buffer size index", &gLogbuffersizeindex, 0},
    {"Restore window positions", &gRestorewindowpositions, 1},
    {"Append data to existing log file", &gAppendlog, 0},
    {"Warn if not administrator", &gWarnnotadmin, 0},
};

struct Historypath {
  const char* key;
  char* path;
  bool programdir;  // the default is the program's folder, else empty
  const char* fallback;
};

const Historypath kHistory[] = {
    {"View file", gViewfile, false, ""},
    {"View text file", gViewtextfile, false, ""},
    {"Log file", gLogfilename, false, "log.txt"},
    {"API help file", gApihelpfile, false, ""},
    {"Symbolic data path", gSymbolicdatapath, true, ""},
    {"UDD path", gUddpath, true, ""},
    {"Plugin path", gPluginpath, true, ""},
};

int Clampindex(int value, int last, int fallback) { return value >= 0 && value <= last ? value : fallback; }

}  // namespace

int Readsetting(const char* key, int fallback) {
  return static_cast<int>(GetPrivateProfileIntA("Settings", key, fallback, gIniname));
}

int Writesetting(const char* key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%i", value);
  return WritePrivateProfileStringA("Settings", key, text, gIniname);
}

void Readhistory() {
  for (const Historypath& entry : kHistory)
    GetPrivateProfileStringA("History", entry.key, entry.programdir ? gProgramdir : entry.fallback, entry.path,
                             PATHLEN, gIniname);
}

void Writehistory() {
  for (const Historypath& entry : kHistory) WritePrivateProfileStringA("History", entry.key, entry.path, gIniname);
}

void Readsettings() {
  for (const Option& option : kOptions) *option.value = Readsetting(option.key, option.fallback);
  gDefaultfont = Clampindex(gDefaultfont, 7, 0);
  gDefaultcolours = Clampindex(gDefaultcolours, 7, 0);
  gLogbuffersizeindex = Clampindex(gLogbuffersizeindex, 7, 0);
  gRestorewindows = static_cast<uint32_t>(gRestorewindowsvalue);
}

void Writesettings() {
  gRestorewindowsvalue = static_cast<int>(gRestorewindows);
  for (const Option& option : kOptions) Writesetting(option.key, *option.value);
}
