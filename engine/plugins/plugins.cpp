#include "engine/plugins/plugins.h"

#include <algorithm>
#include <cstring>

#include "base/path.h"
#include "engine/plugins/menudescription.h"
#include "engine/session/session.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "karveth/log.h"
#include "karveth/modules.h"
#include "karveth/session.h"

Pluginslot gPlugins[PLUGIN_MAXCOUNT];
int gPlugincount;
FILE* gUddfile;

namespace {

constexpr int kPluginsmenuposition = 3;

HMENU gPluginsmenu;

template <typename Function>
Function* Lookup(HINSTANCE instance, const char* name) {
  // Through void (*)(): a cast between function types that says the types are known to differ.
  return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(instance, name)));
}

const Menuops kWindowsmenus{
    nullptr,
    [](void*) { return CreatePopupMenu(); },
    [](void*, HMENU menu) { DestroyMenu(menu); },
    [](void*, HMENU menu, uint32_t id, const char* text) { AppendMenuA(menu, MF_STRING, id, text); },
    [](void*, HMENU menu) { AppendMenuA(menu, MF_SEPARATOR, 0, nullptr); },
    [](void*, HMENU menu, HMENU submenu, const char* text) {
      AppendMenuA(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu), text);
    },
};

uint32_t Baseid(int slot) { return PLUGIN_MENUBASE + PLUGIN_ITEMSPERSLOT * uint32_t(slot); }

bool Isskipped(std::string_view filename) {
  const std::string_view stem = Stemof(filename);
  return Equalnocase(stem, "psapi") || Equalnocase(stem, "dbghelp");
}

void Takecallbacks(Pluginslot& slot) {
  HINSTANCE dll = slot.instance;
  slot.mainloop = Lookup<Pluginmainloopcallback>(dll, "_KRVT_Pluginmainloop");
  slot.menu = Lookup<Pluginmenucallback>(dll, "_KRVT_Pluginmenu");
  slot.action = Lookup<Pluginactioncallback>(dll, "_KRVT_Pluginaction");
  slot.shortcut = Lookup<Pluginshortcutcallback>(dll, "_KRVT_Pluginshortcut");
  slot.saveudd = Lookup<Pluginsaveuddcallback>(dll, "_KRVT_Pluginsaveudd");
  slot.uddrecord = Lookup<Pluginuddrecordcallback>(dll, "_KRVT_Pluginuddrecord");
  slot.reset = Lookup<Pluginresetcallback>(dll, "_KRVT_Pluginreset");
  slot.paused = Lookup<Pausedcallback>(dll, "_KRVT_Paused");
  slot.pausedex = Lookup<Pausedexcallback>(dll, "_KRVT_Pausedex");
  slot.command = Lookup<Plugincmdcallback>(dll, "_KRVT_Plugincmd");
}

// The plug-in's entry in the Plugins menu: a submenu from its description, or a plain item.
void Addmainentry(int index) {
  Pluginslot& slot = gPlugins[index];
  char description[PLUGIN_MENULEN] = "";
  HMENU submenu = nullptr;
  if (slot.menu && slot.menu(ORIGIN_MAIN, description, nullptr) && description[0]) {
    submenu = CreatePopupMenu();
    if (submenu)
      Parsemenudescription(kWindowsmenus, submenu, description, Baseid(index),
                           {slot.mainsubmenus, &slot.mainsubmenucount}, false);
  }
  const Text title = index < 10 ? Formatted("&%i %s", (index + 1) % 10, slot.shortname) : Text(slot.shortname);
  if (submenu) {
    // The entry's own submenu belongs to the Plugins menu and goes with it.
    AppendMenuA(gPluginsmenu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu), title.c_str());
  } else {
    AppendMenuA(gPluginsmenu, MF_STRING, Baseid(index), title.c_str());
  }
}

// Loads one DLL; true when it became a plug-in.
bool Loadplugin(const Path& folder, const char* filename) {
  const Path path = Joinpath(folder.view(), filename);
  HINSTANCE dll = LoadLibraryA(path.c_str());
  if (!dll) return false;
  auto* plugindata = Lookup<Plugindatacallback>(dll, "_KRVT_Plugindata");
  auto* plugininit = Lookup<Plugininitcallback>(dll, "_KRVT_Plugininit");
  if (!plugindata || !plugininit) {
    FreeLibrary(dll);
    return false;
  }
  const std::string_view stem = Stemof(filename);
  char name[TEXTLEN] = "";
  const int version = plugindata(name);
  name[PLUGIN_NAMELEN - 1] = '\0';
  if (version < PLUGIN_OLDESTVERSION || version > PLUGIN_VERSION || name[0] == '\0') {
    Addtolist(0, LOGHILITE_NORMAL, "Plugin '%.*s' has invalid version (%i.%02i)", int(stem.size()), stem.data(),
              version / 100, version % 100);
    FreeLibrary(dll);
    return false;
  }
  Pluginslot& slot = gPlugins[gPlugincount];
  slot = Pluginslot{};
  slot.instance = dll;
  Copytext(slot.filename, filename);
  Copytext(slot.shortname, name);
  Takecallbacks(slot);
  uint32_t features = 0;
  if (const int code = plugininit(PLUGIN_VERSION, gMainwindow, &features)) {
    Addtolist(0, LOGHILITE_NORMAL, "Plugin '%.*s' failed to initialize (code %i)", int(stem.size()), stem.data(),
              code);
    FreeLibrary(dll);
    slot = Pluginslot{};
    return false;
  }
  Addmainentry(gPlugincount);
  gPlugincount++;
  return true;
}

void Destroysubmenus(HMENU* menus, int32_t& count) {
  for (int i = 0; i < count; i++) DestroyMenu(menus[i]);
  count = 0;
}

int Bit(int value) { return value ? 1 : 0; }

int Ismainmodule(const Module* module) { return module && module->base == gMainbase ? 1 : 0; }

}  // namespace

int Loadplugins() {
  gPlugincount = 0;
  std::fill(std::begin(gPlugins), std::end(gPlugins), Pluginslot{});
  const Path folder(gPluginpath[0] ? gPluginpath : gProgramdir);
  const Path pattern = Joinpath(folder.view(), "*.dll");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  gPluginsmenu = CreatePopupMenu();
  if (!gPluginsmenu) {
    FindClose(search);
    return 0;
  }
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (Isskipped(found.cFileName)) continue;
    Loadplugin(folder, found.cFileName);
  } while (gPlugincount < PLUGIN_MAXCOUNT && FindNextFileA(search, &found));
  FindClose(search);

  if (gPlugincount > 0 && gMainwindow) {
    InsertMenuA(GetMenu(gMainwindow), kPluginsmenuposition, MF_BYPOSITION | MF_POPUP | MF_STRING,
                reinterpret_cast<UINT_PTR>(gPluginsmenu), "&Plugins");
    DrawMenuBar(gMainwindow);
  } else {
    DestroyMenu(gPluginsmenu);
    gPluginsmenu = nullptr;
  }
  return gPlugincount;
}

void Destroyplugins() {
  for (int i = 0; i < gPlugincount; i++) {
    Pluginslot& slot = gPlugins[i];
    if (auto* destroy = Lookup<Plugindestroycallback>(slot.instance, "_KRVT_Plugindestroy")) destroy();
    Destroysubmenus(slot.popupsubmenus, slot.popupsubmenucount);
    Destroysubmenus(slot.mainsubmenus, slot.mainsubmenucount);
    FreeLibrary(slot.instance);
    slot = Pluginslot{};
  }
  gPlugincount = 0;
}

void Callpluginmainloop(DEBUG_EVENT* event) {
  for (int i = 0; i < gPlugincount; i++)
    if (gPlugins[i].mainloop) gPlugins[i].mainloop(event);
}

int Callpluginpaused(int reason, int extra, struct Registers* registers, DEBUG_EVENT* event) {
  int shown = 0;
  for (int i = 0; i < gPlugincount; i++) {
    const Pluginslot& slot = gPlugins[i];
    if (slot.pausedex) shown |= slot.pausedex(reason, extra, registers, event);
    else if (slot.paused) shown |= slot.paused(reason & PAUSEREASON_KINDMASK, registers);
  }
  return shown;
}

int Callplugincommand(int reserved, struct Registers* registers, char* line) {
  for (int i = 0; i < gPlugincount; i++)
    if (gPlugins[i].command && gPlugins[i].command(reserved, registers, line)) return 1;
  return 0;
}

void Callpluginreset() {
  for (int i = 0; i < gPlugincount; i++)
    if (gPlugins[i].reset) gPlugins[i].reset();
}

int Callpluginclose() {
  for (int i = 0; i < gPlugincount; i++)
    if (auto* close = Lookup<Pluginclosecallback>(gPlugins[i].instance, "_KRVT_Pluginclose"))
      if (close()) return 1;
  return 0;
}

int Callpluginshortcut(int origin, int ctrl, int alt, int shift, int key, void* item) {
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) return 0;
  for (int i = 0; i < gPlugincount; i++)
    if (gPlugins[i].shortcut && gPlugins[i].shortcut(origin, Bit(ctrl), Bit(alt), Bit(shift), key, item)) return 1;
  return 0;
}

void Callpluginsaveudd(FILE* file, struct Module* module) {
  gUddfile = file;
  for (int i = 0; i < gPlugincount; i++)
    if (gPlugins[i].saveudd) gPlugins[i].saveudd(module, Ismainmodule(module));
  gUddfile = nullptr;
}

int Callpluginuddrecord(struct Module* module, uint32_t tag, uint32_t size, void* data) {
  for (int i = 0; i < gPlugincount; i++)
    if (gPlugins[i].uddrecord && gPlugins[i].uddrecord(module, Ismainmodule(module), tag, size, data)) return 1;
  return 0;
}

void Addpluginmenuitems(HMENU menu, int origin, void* item) {
  for (int i = 0; i < gPlugincount; i++) {
    Pluginslot& slot = gPlugins[i];
    if (!slot.menu) continue;
    char description[PLUGIN_MENULEN] = "";
    if (!slot.menu(origin, description, item) || !description[0]) continue;
    Parsemenudescription(kWindowsmenus, menu, description, Baseid(i), {slot.popupsubmenus, &slot.popupsubmenucount},
                         i == 0);
  }
}

void Destroypluginpopupmenus() {
  for (int i = 0; i < gPlugincount; i++) Destroysubmenus(gPlugins[i].popupsubmenus, gPlugins[i].popupsubmenucount);
}

int Pluginmenucommand(int origin, UINT id, void* item) {
  if (id < PLUGIN_MENUBASE) return 0;
  const uint32_t slot = (id - PLUGIN_MENUBASE) / PLUGIN_ITEMSPERSLOT;
  if (slot >= uint32_t(gPlugincount) || !gPlugins[slot].action) return 0;
  gPlugins[slot].action(origin, int((id - PLUGIN_MENUBASE) % PLUGIN_ITEMSPERSLOT), item);
  return 1;
}
