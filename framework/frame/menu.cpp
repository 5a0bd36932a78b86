#include "framework/frame/menu.h"

namespace {

using enum Command;
using enum Greyif;

constexpr Menuentry Popup(const char* text) { return {Menukind::popup, 0, text, none, never}; }
constexpr Menuentry Item(uint32_t id, const char* text, Command command, Greyif grey = never) {
  return {Menukind::item, id, text, command, grey};
}
constexpr Menuentry kSeparator{Menukind::separator, 0, nullptr, none, never};
constexpr Menuentry kEnd{Menukind::end, 0, nullptr, none, never};

// The Plugins menu, when plug-ins are loaded, goes in at position 3, after Debug.
constexpr Menuentry kMainmenu[] = {
    Popup("&File"),
    Item(MENU_OPEN, "&Open\tF3", open),
    Item(2002, "&Attach", attach),
    kSeparator,
    Item(MENU_EXIT, "&Exit\tAlt+X", exit),
    kEnd,

    Popup("&View"),
    Item(2101, "&Log\tAlt+L", log),
    Item(2102, "&Executable modules\tAlt+E", modules),
    Item(2103, "&Memory\tAlt+M", memory),
    Item(2104, "&Heap", heap, noheapwalk),
    Item(2105, "&Threads", threads),
    Item(2106, "&Windows", windows),
    Item(2107, "&Handles", handles, nohandlelisting),
    Item(2108, "&CPU\tAlt+C", cpu),
    Item(2109, "SEH chain", seh),
    Item(2110, "Patches\tCtrl+P", patches),
    Item(2111, "Call stac&k\tAlt+K", callstack),
    Item(2112, "&Breakpoints\tAlt+B", breakpoints),
    Item(2113, "W&atches", watches),
    Item(2114, "&References", references),
    Item(2115, "Ru&n trace", runtrace),
    kSeparator,
    Item(2116, "&Source", source),
    Item(2117, "So&urce files", sourcefiles),
    kSeparator,
    Item(2118, "&File", viewfile),
    Item(2119, "Te&xt file", viewtextfile),
    kEnd,

    Popup("&Debug"),
    Item(2201, "&Run\tF9", run, notpaused),
    Item(2202, "&Pause\tF12", pause, notrunning),
    Item(2203, "Re&start\tCtrl+F2", restart, nodebuggeepath),
    Item(2204, "&Close\tAlt+F2", closeprocess, ready),
    kSeparator,
    Item(2205, "Step &into\tF7", stepinto, notpaused),
    Item(2206, "Step &over\tF8", stepover, notpaused),
    Item(2207, "Animate into\tCtrl+F7", animateinto, notpaused),
    Item(2208, "Animate over\tCtrl+F8", animateover, notpaused),
    Item(2209, "Execute till return\tCtrl+F9", tillreturn, notpaused),
    Item(2210, "Execute till &user code\tAlt+F9", tilluser, notpaused),
    kSeparator,
    Item(2211, "Open or clear run trace", openruntrace, readyorterminated),
    Item(2212, "Trace into\tCtrl+F11", traceinto, notpaused),
    Item(2213, "Trace over\tCtrl+F12", traceover, notpaused),
    Item(2214, "Set condition\tCtrl+T", tracecondition, noprocess),
    Item(2215, "Close run trace", closeruntrace, noruntrace),
    kSeparator,
    Item(2216, "&Hardware breakpoints", hardbreakpoints, nohardbreakpoints),
    Item(2217, "Inspect", inspect),
    Item(2218, "Call DLL export", calldll, nocalldll),
    kSeparator,
    Item(2219, "&Arguments", arguments, nofilename),
    Item(2220, "Select import &libraries", implibs),
    Item(2221, "Select path for symbols", symbolpath),
    kEnd,

    Popup("Op&tions"),
    Item(2301, "&Appearance", appearance),
    Item(2302, "Debugging &options\tAlt+O", options),
    kSeparator,
    Item(2303, "&Just-in-time debugging", jit),
    Item(2304, "Add to &Explorer", explorer),
    kEnd,

    Popup("&Window"),
    Item(MENU_TOPMOST, "Always on &top\tAlt+F5", topmost),
    kSeparator,
    Item(2402, "&Cascade", cascade),
    Item(2403, "Tile &horizontal", tilehorizontal),
    Item(2404, "Tile &vertical", tilevertical),
    Item(2405, "Arrange &icons", arrangeicons),
    kEnd,

    Popup("&Help"),
    Item(2502, "&Contents", helpcontents),
    Item(2503, "Select A&PI help file", selectapihelp),
    Item(2504, "Open API &help file", openapihelp, noapihelp),
    kSeparator,
    Item(2501, "&About", about),
    kEnd,
};

// Run status values of the run control.
constexpr int kReady = 0, kPaused = 1, kRunning = 3, kTerminated = 4;

}  // namespace

std::span<const Menuentry> Mainmenutable() { return kMainmenu; }

const Menuentry* Findmenuitem(uint32_t id) {
  for (const Menuentry& entry : kMainmenu)
    if (entry.kind == Menukind::item && entry.id == id) return &entry;
  return nullptr;
}

bool Isgrey(Greyif condition, const Menustate& state) {
  switch (condition) {
    case never: return false;
    case nohandlelisting: return !state.handlelisting;
    case noheapwalk: return !state.heapwalk;
    case notpaused: return state.runstatus != kPaused;
    case notrunning: return state.runstatus != kRunning;
    case nodebuggeepath: return !state.debuggeepath;
    case ready: return state.runstatus == kReady;
    case readyorterminated: return state.runstatus == kReady || state.runstatus == kTerminated;
    case noprocess: return !state.process;
    case noruntrace: return !state.runtrace;
    case nofilename: return !state.filename;
    case nohardbreakpoints: return !state.filename || !state.hardbreakpoints;
    case nocalldll: return !state.calldll;
    case noapihelp: return !state.apihelp;
  }
  return false;
}
