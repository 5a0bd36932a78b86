// The services made for plug-ins: window classes, private settings, user-data records, the program's values, and
// the entry points of older plug-ins that open dialogs at the default place.
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "engine/opening/opening.h"
#include "engine/plugins/plugins.h"
#include "engine/runtrace/record.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/settings/profile.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "framework/schemes/schemes.h"
#include "framework/schemes/schemesgdi.h"
#include "karveth/assemble.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/expression.h"
#include "karveth/opening.h"
#include "karveth/plugin.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "karveth/watches.h"
#include "views/watches/watches.h"

namespace {

constexpr int kPluginwindowbytes = 32;
constexpr int kDefaultplace = -1;  // x and y of a dialog opened where the program places it

int gPluginclasscount;  // advances at every registration, successful or not, so that no name comes twice

// The loaded plug-in of an instance, or the one being initialised (not yet counted); NULL for any other instance.
const Pluginslot* Pluginof(HINSTANCE instance) {
  if (!instance) return nullptr;
  const int last = gPlugincount < PLUGIN_MAXCOUNT ? gPlugincount : PLUGIN_MAXCOUNT - 1;
  for (int i = 0; i <= last; i++)
    if (gPlugins[i].instance == instance) return &gPlugins[i];
  return nullptr;
}

Text Sectionof(const Pluginslot& slot) { return Formatted("Plugin %s", slot.shortname); }

uint32_t Addressof(const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }

}  // namespace

int Registerpluginclass(char* classname, const char* iconname, HINSTANCE instance, WNDPROC procedure) {
  if (!classname || !procedure) return -1;
  std::snprintf(classname, PLUGIN_CLASSNAMELEN, "KX_PLUGIN_%04i", gPluginclasscount++);
  WNDCLASSA windowclass{};
  windowclass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  windowclass.lpfnWndProc = procedure;
  windowclass.cbWndExtra = kPluginwindowbytes;
  windowclass.hInstance = gInstance;
  windowclass.hIcon = iconname && *iconname ? LoadIconA(instance, iconname) : LoadIconA(gInstance, "ICO_PLUGIN");
  windowclass.lpszClassName = classname;
  if (RegisterClassA(&windowclass)) return 0;
  classname[0] = '\0';
  return -1;
}

void Unregisterpluginclass(const char* classname) {
  if (classname && *classname) UnregisterClassA(classname, gInstance);
}

int Pluginwriteinttoini(HINSTANCE instance, const char* key, int value) {
  const Pluginslot* slot = Pluginof(instance);
  if (!slot || !key) return 0;
  return Writeprofiletext(Sectionof(*slot).c_str(), key, Formatted("%i", value).c_str()) ? 1 : 0;
}

int Pluginwritestringtoini(HINSTANCE instance, const char* key, const char* text) {
  const Pluginslot* slot = Pluginof(instance);
  if (!slot || !key) return 0;
  return Writeprofiletext(Sectionof(*slot).c_str(), key, text ? text : "") ? 1 : 0;
}

int Pluginreadintfromini(HINSTANCE instance, const char* key, int fallback) {
  const Pluginslot* slot = Pluginof(instance);
  if (!slot || !key) return fallback;
  return Readprofileint(Sectionof(*slot).c_str(), key, fallback);
}

int Pluginreadstringfromini(HINSTANCE instance, const char* key, char* text, const char* fallback) {
  if (!instance || !key || !text) {
    if (text) text[0] = '\0';
    return 0;
  }
  const std::span<char> buffer(text, PLUGIN_INITEXTLEN);
  const char* const defaulttext = fallback ? fallback : "";
  const Pluginslot* slot = Pluginof(instance);
  if (!slot) return Copytext(buffer, defaulttext);
  return Readprofiletext(Sectionof(*slot).c_str(), key, defaulttext, buffer);
}

int Pluginsaverecord(uint32_t tag, uint32_t size, const void* data) {
  if (!gUddfile || (!data && size != 0) || size > PLUGIN_MAXRECORD) return 0;
  const uint32_t header[2] = {tag, size};
  if (std::fwrite(header, 1, sizeof header, gUddfile) != sizeof header) return 0;
  if (size != 0 && std::fwrite(data, 1, size, gUddfile) != size) return 0;
  return 1;
}

uint32_t Plugingetvalue(int code) {
  switch (code) {
    case VAL_HINST: return Addressof(gInstance);
    case VAL_HWMAIN: return Addressof(gMainwindow);
    case VAL_HWCLIENT: return Addressof(gMdiclient);
    case VAL_NCOLORS: return PALETTE_COLOURS;
    case VAL_RGB: return Addressof(gPalette);
    case VAL_BRUSHES: return Addressof(gBrushes);
    case VAL_PENS: return Addressof(gPens);
    case VAL_NFONTS: return FONTS;
    case VAL_FONTS: return Addressof(gFonts);
    case VAL_FONTNAMES: return Addressof(gFontnames);
    case VAL_FONTWIDTHS: return Addressof(gCharwidth);
    case VAL_FONTHEIGHTS: return Addressof(gLineheight);
    case VAL_NFIXFONTS: return USERFONTS;
    case VAL_DEFFONT: return static_cast<uint32_t>(gDefaultfont);
    case VAL_NSCHEMES: return COLOURSCHEMES;
    case VAL_SCHEMES: return Addressof(gSchemes);
    case VAL_DEFSCHEME: return static_cast<uint32_t>(gDefaultcolours);
    case VAL_HORIZONTALSCROLL: return static_cast<uint32_t>(gHorizontalscroll);
    case VAL_RESTOREWINDOWPOS: return static_cast<uint32_t>(gRestorepositions);
    case VAL_HPROCESS: return Addressof(gProcesshandle);
    case VAL_PROCESSID: return gProcessid;
    case VAL_HMAINTHREAD: return Addressof(gMainthreadhandle);
    case VAL_MAINTHREADID: return gMainthreadid;
    case VAL_MAINBASE: return gMainbase;
    case VAL_EXEFILENAME: return Addressof(gExename);
    case VAL_EXEFULLPATH: return Addressof(gExepath);
    case VAL_EXEWORKDIR: return Addressof(gExedir);
    case VAL_SYSTEMDIR: return Addressof(gSystemdirectory);
    case VAL_DECODEANYIP: return static_cast<uint32_t>(gDecodeanyip);
    case VAL_PASCALSTRINGS: return static_cast<uint32_t>(gPascalstrings);
    case VAL_ONLYASCII: return static_cast<uint32_t>(gAsciionlyprintable);
    case VAL_DIACRITICALS: return static_cast<uint32_t>(gAllowdiacritics);
    case VAL_GLOBALSEARCH: return static_cast<uint32_t>(gGlobalsearch);
    case VAL_ALIGNEDSEARCH: return static_cast<uint32_t>(gAlignedsearch);
    case VAL_IGNORECASE: return static_cast<uint32_t>(gIgnorecase);
    case VAL_SEARCHMARGIN: return static_cast<uint32_t>(gErrormargin);
    case VAL_KEEPSELSIZE: return static_cast<uint32_t>(gKeepsize);
    case VAL_MMXDISPLAY: return static_cast<uint32_t>(gMmxmode);
    case VAL_WINDOWFONT: return static_cast<uint32_t>(gDialogfontmode);
    case VAL_TABSTOPS: return static_cast<uint32_t>(gTabstops);
    case VAL_MODULES: return Addressof(&gModulewindow);
    case VAL_MEMORY: return Addressof(&gMemorywindow);
    case VAL_THREADS: return Addressof(&gThreadwindow);
    case VAL_BREAKPOINTS: return Addressof(&gBreakpointwindow);
    case VAL_REFERENCES: return Addressof(&gReferencewindow);
    case VAL_SOURCELIST: return Addressof(&gSourcefilewindow);
    case VAL_WATCHES: return Addressof(&gWatchwindow);
    case VAL_CPUFEATURES: return gCpufeatures;
    case VAL_TRACEFILE: return Addressof(gRuntracefile);
    case VAL_ALIGNDIALOGS: return static_cast<uint32_t>(gAligndialogs);
    case VAL_CPUDASM:
    case VAL_CPUDDUMP:
    case VAL_CPUDSTACK: return Addressof(Getcpupane(code));
    case VAL_APIHELP: return Addressof(gApihelpfile);
    case VAL_HARDBP: return static_cast<uint32_t>(gHardbpsupported);
    case VAL_PATCHES: return Addressof(&gPatchwindow);
    case VAL_HINTS: return Addressof(&gAnalysishints);
    default: return 0;
  }
}

int Getlong(const char* title, uint32_t* value, int size, int firstchar, int mode) {
  return Getlongxy(title, value, size, firstchar, mode, kDefaultplace, kDefaultplace);
}

int Getline(const char* title, uint32_t* line) { return Getlinexy(title, line, kDefaultplace, kDefaultplace); }

int Getfloat10(const char* title, Float80* value, uint8_t* tag, int firstchar, int mode) {
  return Getfloat10xy(title, value, tag, firstchar, mode, kDefaultplace, kDefaultplace);
}

int Getfloat(const char* title, void* value, int size, int firstchar, int mode) {
  return Getfloatxy(title, value, size, firstchar, mode, kDefaultplace, kDefaultplace);
}

int Getmmx(const char* title, uint8_t* value, int mode) {
  return Getmmxxy(title, value, mode, kDefaultplace, kDefaultplace);
}

int Get3dnow(const char* title, uint8_t* value, int mode) {
  return Get3dnowxy(title, value, mode, kDefaultplace, kDefaultplace);
}

int Getasmfindmodel(Asmmodel* models, int firstchar, int searchall) {
  return Getasmfindmodelxy(models, firstchar, searchall, kDefaultplace, kDefaultplace);
}

int Gettext(const char* title, char* text, int firstchar, int nametype, int font) {
  return Gettextxy(title, text, firstchar, nametype, font, kDefaultplace, kDefaultplace);
}

int Gethexstring(const char* title, Binarystring* string, int mode, int font, int firstchar) {
  return Gethexstringxy(title, string, mode, font, firstchar, kDefaultplace, kDefaultplace);
}

int Expression(Exprresult* result, const char* text, uint32_t a, uint32_t b, const uint8_t* copy, uint32_t copybase,
               uint32_t copysize, uint32_t threadid) {
  return Evaluateexpression(result, text, a, b, copy, copybase, copysize, threadid, 0);
}
