// The CPU window's frame: it owns the five panes, lays them out between four splitters, frames the focused pane in
// the text colour, keeps the title and saves its layout and the panes' appearance in the settings file.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "engine/session/runstate.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "framework/frame/mdi.h"
#include "framework/schemes/profile.h"
#include "framework/schemes/schemes.h"
#include "framework/schemes/schemesgdi.h"
#include "framework/table/appearance.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/opening.h"
#include "karveth/patches.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/runtrace.h"
#include "karveth/session.h"
#include "karveth/threads.h"
#include "views/cpu/cpu.h"
#include "views/cpu/layout.h"
#include "views/cpu/panes.h"
#include "views/cpu/state.h"
#include "views/dump/dumptype.h"
#include "views/dump/lineformat.h"

namespace {

constexpr const char* kFrameclass = "ACPU";
constexpr const char* kAsmclass = "ACPUASM";
constexpr const char* kDumpclass = "ACPUDUMP";
constexpr const char* kStackclass = "ACPUSTACK";
constexpr const char* kInfoclass = "ACPUINFO";
constexpr const char* kRegclass = "ACPUREG";

enum : uint32_t {
  // Every pane: topmost item, in a frame, owner-drawn rows, "Font (all)" and "Colors (all)", appearance menus.
  PANEMODE = TABLEMODE_TOPMOST | TABLEMODE_INFRAME | TABLEMODE_NODATA | TABLEMODE_ALLITEMS | TABLEMODE_APPEARANCE,
  ASMMODE = PANEMODE | TABLEMODE_HIGHLIGHTMENU | TABLEMODE_COPYMENU,
  DUMPMODE = PANEMODE | TABLEMODE_HIGHLIGHTMENU,
  STACKMODE = PANEMODE,
  LISTMODE = PANEMODE | TABLEMODE_NOHSCROLL,
  CPUDUMP_MENU = DUMPMENU_BACKUP | DUMPMENU_COPY | DUMPMENU_BINARY | DUMPMENU_SEARCH | DUMPMENU_HISTORY,
};

constexpr int kFontcount = 11;
constexpr int kSchemecount = 8;
constexpr int kHighlightcount = 5;

constexpr int kFramebytes = 8;

char gInfotitle[] = "Information";
char gRegtitle[] = "Registers (FPU)$";

void Setuppanename(Tablewindow& table, const char* name) { Copytext(table.rows.name, name); }

void Setupdumppane(Dumpdescriptor& pane, const char* name, uint32_t type, uint32_t mode, int bar) {
  Setuppanename(pane.table, name);
  pane.table.mode = mode;
  pane.table.font = pane.table.bar.font = gDefaultfont;
  pane.table.colours = static_cast<int16_t>(gDefaultcolours);
  pane.table.highlighting = static_cast<int16_t>(gDefaulthighlighting);
  pane.table.barshown = bar;
  pane.table.hscroll = static_cast<int16_t>(gHorizontalscroll ? 1 : 0);
  pane.table.rows.items = &pane;
  pane.table.rows.selectedrow = -1;
  pane.table.drawcallback = Drawdumpline;
  Setdumptype(&pane, type);
}

void Setuplistpane(Tablewindow& table, const char* name, char* title, uint8_t columnmode, int bar,
                   Drawcallback* draw) {
  Setuppanename(table, name);
  table.mode = LISTMODE;
  table.font = table.bar.font = gDefaultfont;
  table.colours = static_cast<int16_t>(gDefaultcolours);
  table.barshown = bar;
  table.hscroll = -1;
  table.rows.selectedrow = -1;
  table.bar.columns = 1;
  table.bar.defaultwidth[0] = TABLE_TOEND;
  table.bar.title[0] = title;
  table.bar.mode[0] = columnmode;
  table.drawcallback = draw;
  Defaultbar(&table.bar);
}

void Setuppanes() {
  Setupdumppane(gCpu.disasm, "CPU disasm", DUMP_DISASM, ASMMODE, 0);
  Setupdumppane(gCpu.dump, "CPU dump", DUMP_HEXASCII8, DUMPMODE, 1);
  gCpu.dump.menu = CPUDUMP_MENU;
  gCpu.dump.inactive = 1;
  gCpu.stack.showframes = gShowstackframes;
  Setupdumppane(gCpu.stack, "CPU stack", DUMP_ADDRESS, STACKMODE, 0);
  gCpu.stack.table.highlighting = 0;
  gCpu.stack.menu = DUMPMENU_STACKPANE;
  gCpu.stack.table.bar.mode[0] |= COLUMNMODE_HEADERMSG;
  gCpu.stack.inactive = 1;
  Setuplistpane(gCpu.info, "CPU info", gInfotitle, COLUMNMODE_FLAT, 0, Drawinfoline);
  gCpu.info.rows.items = &gCpu.info;
  Setuplistpane(gCpu.regs.table, "CPU registers", gRegtitle, COLUMNMODE_HEADERMSG | COLUMNMODE_NOMARGIN, 1,
                Drawregisterline);
  gCpu.regs.table.rows.items = &gCpu.regs.table;
  gCpu.regs.view = 0;
  Setregisterview(REGVIEW_FPU);
}

// ---- Settings -------------------------------------------------------------------------------------------------------

int Fontor(int font) { return font >= 0 && font < kFontcount ? font : gDefaultfont; }
int Schemeor(int scheme) { return scheme >= 0 && scheme < kSchemecount ? scheme : gDefaultcolours; }
int Highlightor(int index) { return index >= 0 && index < kHighlightcount ? index : gDefaulthighlighting; }

void Setpanefont(Tablewindow& table, int font) { table.font = table.bar.font = font; }

// Parses "a,b,c..." as %i values; returns how many parsed.
int Readnumbers(const char* section, const char* key, int* values, int count) {
  const auto text = Readprofile(section, key);
  const char* at = text.c_str();
  int parsed = 0;
  while (parsed < count) {
    int length = 0;
    if (std::sscanf(at, "%i%n", &values[parsed], &length) != 1) break;
    ++parsed;
    at += length;
    if (*at != ',') break;
    ++at;
  }
  return parsed;
}

void Readcolumns(Dumpdescriptor& pane, const char* key) {
  if (gRestorecolumnwidths) Applycolumns(pane.table.bar, Readprofile("Columns", key).view());
}

void Readappearance() {
  gCpu.scheme = gDefaultcolours;
  if (!gRestorepositions) return;
  int v[6] = {};
  if (Readnumbers("Appearance", "CPU scheme", v, 1) == 1) gCpu.scheme = Schemeor(v[0]);
  if (Readnumbers("Appearance", "CPU Disassembler", v, 5) >= 4) {
    Tablewindow& t = gCpu.disasm.table;
    Setpanefont(t, Fontor(v[0]));
    t.colours = static_cast<int16_t>(Schemeor(v[1]));
    t.barshown = v[2] != 0;
    t.hscroll = static_cast<int16_t>(v[3] != 0);
    t.highlighting = static_cast<int16_t>(Highlightor(v[4]));
    Defaultbar(&t.bar);
  }
  if (Readnumbers("Appearance", "CPU Dump", v, 6) >= 5) {
    Tablewindow& t = gCpu.dump.table;
    Setpanefont(t, Fontor(v[0]));
    t.colours = static_cast<int16_t>(Schemeor(v[1]));
    t.barshown = v[2] != 0;
    t.hscroll = static_cast<int16_t>(v[3] != 0);
    const auto type = static_cast<uint32_t>(v[4]);
    Setdumptype(&gCpu.dump, Dumptypefitsline(type) ? type : uint32_t{DUMP_HEXASCII8});
    t.highlighting = static_cast<int16_t>(Highlightor(v[5]));
    Defaultbar(&t.bar);
  }
  if (Readnumbers("Appearance", "CPU Stack", v, 4) == 4) {
    Tablewindow& t = gCpu.stack.table;
    Setpanefont(t, Fontor(v[0]));
    t.colours = static_cast<int16_t>(Schemeor(v[1]));
    t.barshown = v[2] != 0;
    t.hscroll = static_cast<int16_t>(v[3] != 0);
    Defaultbar(&t.bar);
  }
  if (Readnumbers("Appearance", "CPU Info", v, 4) == 4) {
    Setpanefont(gCpu.info, Fontor(v[0]));
    gCpu.info.colours = static_cast<int16_t>(Schemeor(v[1]));
    Defaultbar(&gCpu.info.bar);
  }
  if (Readnumbers("Appearance", "CPU Registers", v, 4) == 4) {
    Tablewindow& t = gCpu.regs.table;
    Setpanefont(t, Fontor(v[0]));
    t.colours = static_cast<int16_t>(Schemeor(v[1]));
    t.barshown = v[2] != 0;
    Defaultbar(&t.bar);
  }
  Readcolumns(gCpu.disasm, "CPU Disassembler");
  Readcolumns(gCpu.dump, "CPU Dump");
  Readcolumns(gCpu.stack, "CPU Stack");
}

struct Framesize {
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = 0, height = 0;
  bool maximised = false;
};

Panesizes Defaultsizes() {
  const int font = Validfont(gDefaultfont);
  return {gCharwidth[font], gLineheight[font], GetSystemMetrics(SM_CXVSCROLL)};
}

Framesize Readplacementsettings() {
  Framesize frame;
  int place[5] = {}, splits[8] = {};
  const bool saved = gRestorepositions && Readnumbers("Placement", "CPU", place, 5) == 5 &&
                     Readnumbers("Placement", "CPU subwindows", splits, 8) == 8;
  if (saved) {
    Cpulayout& l = gCpu.layout;
    for (int z = 0; z < 2; ++z) {
      l.upperlower[z] = splits[4 * z];
      l.asmregs[z] = splits[4 * z + 1];
      l.asminfo[z] = splits[4 * z + 2];
      l.dumpstack[z] = splits[4 * z + 3];
    }
    frame = {place[0], place[1], place[2], place[3], place[4] == SW_SHOWMAXIMIZED};
    if (!gScrollmdi) {
      RECT client{};
      GetClientRect(gMdiclient, &client);
      frame.x = std::max(0, std::min<int>(frame.x, client.right - GetSystemMetrics(SM_CXSIZE) -
                                                       GetSystemMetrics(SM_CXFRAME)));
      frame.y = std::max(0, std::min<int>(frame.y, client.bottom - GetSystemMetrics(SM_CYSIZE) -
                                                       GetSystemMetrics(SM_CYFRAME)));
    }
    return frame;
  }
  const Panesizes sizes = Defaultsizes();
  Defaultcpulayout(gCpu.layout, sizes);
  frame.width = 2 * GetSystemMetrics(SM_CXFRAME) + Defaultcpuwidth(gCpu.layout, sizes);
  frame.height = 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYSIZE) + Defaultcpuheight(gCpu.layout, sizes);
  return frame;
}

void Writenumbers(const char* section, const char* key, const char* format, ...) KARVETH_PRINTF(3, 4);
void Writenumbers(const char* section, const char* key, const char* format, ...) {
  char text[TEXTLEN];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  Writeprofile(section, key, text);
}

void Savesettings(HWND frame) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(frame, &placement);
  const RECT& r = placement.rcNormalPosition;
  Writenumbers("Placement", "CPU", "%i,%i,%i,%i,%i", static_cast<int>(r.left), static_cast<int>(r.top),
               static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top),
               static_cast<int>(placement.showCmd));
  const Cpulayout& l = gCpu.layout;
  Writenumbers("Placement", "CPU subwindows", "%i,%i,%i,%i,%i,%i,%i,%i", l.upperlower[0], l.asmregs[0], l.asminfo[0],
               l.dumpstack[0], l.upperlower[1], l.asmregs[1], l.asminfo[1], l.dumpstack[1]);
  Writenumbers("Appearance", "CPU scheme", "%i", gCpu.scheme);
  const Tablewindow& a = gCpu.disasm.table;
  Writenumbers("Appearance", "CPU Disassembler", "%i,%i,%i,%i,%i", a.font, a.colours, a.barshown, a.hscroll,
               a.highlighting);
  const Tablewindow& d = gCpu.dump.table;
  Writenumbers("Appearance", "CPU Dump", "%i,%i,%i,%i,%i,%i", d.font, d.colours, d.barshown, d.hscroll,
               static_cast<int>(gCpu.dump.dumptype & ~DUMPTYPE_BACKUP), d.highlighting);
  const Tablewindow& s = gCpu.stack.table;
  Writenumbers("Appearance", "CPU Stack", "%i,%i,%i,%i", s.font, s.colours, s.barshown, s.hscroll);
  Writenumbers("Appearance", "CPU Info", "%i,%i,%i,%i", gCpu.info.font, gCpu.info.colours, gCpu.info.barshown,
               gCpu.info.hscroll);
  const Tablewindow& g = gCpu.regs.table;
  Writenumbers("Appearance", "CPU Registers", "%i,%i,%i,%i", g.font, g.colours, g.barshown, g.hscroll);
  const Columnbar& bar = gCpu.disasm.table.bar;
  Writenumbers("Columns", "CPU Disassembler", "%i,%i,%i,%i", bar.width[0], bar.width[1], bar.width[2], bar.width[3]);
  Writeprofile("Columns", "CPU Dump", Formatcolumns(gCpu.dump.table.bar).c_str());
  Writeprofile("Columns", "CPU Stack", Formatcolumns(gCpu.stack.table.bar).c_str());
}

// ---- Creation -------------------------------------------------------------------------------------------------------

bool Registerclasses() {
  struct Paneclass {
    const char* name;
    WNDPROC procedure;
  };
  constexpr Paneclass kPanes[] = {{kAsmclass, Cpuasmproc},     {kDumpclass, Cpudumpproc}, {kStackclass, Cpustackproc},
                                  {kRegclass, Cpuregproc},     {kInfoclass, Cpuinfoproc}};
  for (const Paneclass& pane : kPanes) {
    if (Registerkxclass(pane.name, nullptr, pane.procedure) != 0) return false;
  }
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA existing;
  if (GetClassInfoA(instance, kFrameclass, &existing)) return true;
  WNDCLASSA frameclass{};
  frameclass.lpfnWndProc = Cpuframeproc;
  frameclass.cbWndExtra = kFramebytes;
  frameclass.hInstance = instance;
  frameclass.hIcon = LoadIconA(instance, "ICO_CPU");
  frameclass.lpszClassName = kFrameclass;
  return RegisterClassA(&frameclass) != 0;
}

HWND Createpane(const char* classname, Tablewindow& table, void* record, bool scrollbars) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  if (scrollbars) style |= WS_VSCROLL | WS_HSCROLL;
  HWND pane = CreateWindowExA(0, classname, "", style, 0, 0, 0, 0, gCpu.frame, nullptr, GetModuleHandleA(nullptr),
                              nullptr);
  if (!pane) return nullptr;
  SetWindowLongPtrA(pane, 0, reinterpret_cast<LONG_PTR>(record));
  table.window = pane;
  if (scrollbars && table.hscroll != 1) ShowScrollBar(pane, SB_HORZ, FALSE);
  return pane;
}

bool Createpanes() {
  return Createpane(kAsmclass, gCpu.disasm.table, &gCpu.disasm, true) &&
         Createpane(kDumpclass, gCpu.dump.table, &gCpu.dump, true) &&
         Createpane(kStackclass, gCpu.stack.table, &gCpu.stack, true) &&
         Createpane(kInfoclass, gCpu.info, &gCpu.info, false) &&
         Createpane(kRegclass, gCpu.regs.table, &gCpu.regs.table, false);
}

void Destroypanes() {
  for (Tablewindow* table : {&gCpu.disasm.table, &gCpu.dump.table, &gCpu.stack.table, &gCpu.info, &gCpu.regs.table}) {
    if (table->window) DestroyWindow(table->window);
    table->window = nullptr;
  }
}

bool Ismaximised() { return gCpu.frame && IsZoomed(gCpu.frame); }

int Infolineheight() { return gLineheight[Validfont(gCpu.info.font)]; }

void Layout(HWND frame) {
  RECT client{};
  GetClientRect(frame, &client);
  const auto panes = Fitcpulayout(gCpu.layout, client.right, client.bottom, Ismaximised(), Infolineheight());
  const HWND windows[PANE_COUNT] = {gCpu.disasm.table.window, gCpu.info.window, gCpu.regs.table.window,
                                    gCpu.dump.table.window, gCpu.stack.table.window};
  for (int i = 0; i < PANE_COUNT; ++i) {
    if (windows[i]) MoveWindow(windows[i], panes[i].x, panes[i].y, panes[i].width, panes[i].height, FALSE);
  }
  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

Dumpdescriptor* Dumppaneof(HWND window) {
  for (Dumpdescriptor* pane : {&gCpu.disasm, &gCpu.dump, &gCpu.stack}) {
    if (window && pane->table.window == window) return pane;
  }
  return nullptr;
}

LRESULT Changefocus(HWND pane) {
  if (!pane || pane == gCpu.focused) return 0;
  const HWND old = gCpu.focused;
  if (Dumpdescriptor* dump = Dumppaneof(old)) {
    dump->inactive = 1;
    Invalidate(old);
  }
  gCpu.focused = pane;
  SetFocus(pane);
  if (Dumpdescriptor* dump = Dumppaneof(pane)) dump->inactive = 0;
  Invalidate(pane);
  if (old == gCpu.disasm.table.window || pane == gCpu.disasm.table.window) Invalidate(gCpu.info.window);
  Invalidate(gCpu.frame);
  return 0;
}

void Paintframe(HWND frame) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(frame, &paint);
  RECT client{};
  GetClientRect(frame, &client);
  const Colourscheme& scheme = Schemeof(gCpu.scheme);
  HBRUSH grey = gBrushes[scheme.colour[SLOT_GREY]];
  HBRUSH text = gBrushes[scheme.colour[SLOT_TEXT]];
  if (gCpu.focused) {
    RECT border{};
    GetWindowRect(gCpu.focused, &border);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&border), 2);
    InflateRect(&border, 2, 2);
    FillRect(dc, &border, text);
    ExcludeClipRect(dc, border.left, border.top, border.right, border.bottom);
  }
  FillRect(dc, &client, grey);
  EndPaint(frame, &paint);
}

int Hittest(HWND frame, int x, int y) {
  RECT client{};
  GetClientRect(frame, &client);
  return Hitcpusplitter(gCpu.layout, client.right, client.bottom, Ismaximised(), x, y, &gCpu.dragoffset);
}

LRESULT Setcursor(HWND frame, HWND window, LPARAM lparam) {
  if (window != frame || LOWORD(lparam) != HTCLIENT) return DefMDIChildProcA(frame, WM_SETCURSOR, (WPARAM)window, lparam);
  int hit;
  if (GetCapture() == frame) {
    hit = gCpu.drag;
  } else {
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(frame, &point);
    hit = Hittest(frame, point.x, point.y);
  }
  if (hit < 0) return DefMDIChildProcA(frame, WM_SETCURSOR, (WPARAM)window, lparam);
  const char* cursor = IDC_ARROW;
  if (hit == SPLITDRAG_UPPERLOWER || hit == SPLITDRAG_ASMINFO) cursor = IDC_SIZENS;
  if (hit == SPLITDRAG_ASMREGS || hit == SPLITDRAG_DUMPSTACK) cursor = IDC_SIZEWE;
  SetCursor(LoadCursorA(nullptr, cursor));
  return 1;
}

void Bringtopmostup(HWND frame) {
  for (HWND child = GetWindow(gMdiclient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child != frame && (GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
      SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
}

}  // namespace

HWND Createcpuwindow(int activate) {
  if (!gCpu.frame) {
    if (!gMainwindow || !gMdiclient || !Registerclasses()) return nullptr;
    if (gCpu.disasm.dumptype == 0) Setuppanes();
    Readappearance();
    const Framesize size = Readplacementsettings();
    gCpu.layout.halfwidth[0] = gCpu.layout.halfwidth[1] = 0;
    gCpu.layout.halfheight[0] = gCpu.layout.halfheight[1] = 0;
    gCpu.drag = SPLITDRAG_NONE;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU |
                  WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    if (size.maximised) style |= WS_MAXIMIZE;
    gCpu.frame = Createmdichild(kFrameclass, "CPU", style, size.x, size.y, size.width ? size.width : CW_USEDEFAULT,
                                size.height ? size.height : CW_USEDEFAULT);
    if (!gCpu.frame || !Createpanes()) {
      Destroypanes();
      if (gCpu.frame) Destroymdichild(gCpu.frame);
      gCpu.frame = nullptr;
      Error("Unable to create CPU window or one of its parts");
      return nullptr;
    }
    gCpu.focused = nullptr;
    SendMessageA(gCpu.frame, TWM_CPULAYOUT, 0, 0);
    SendMessageA(gCpu.frame, TWM_CPUFOCUS, 0, reinterpret_cast<LPARAM>(gCpu.disasm.table.window));
    Invalidate(gCpu.frame);
  }
  const bool interactive = gRunmode == RUNMODE_NONE || gRunmode == RUNMODE_TILLRETURN ||
                           gRunmode == RUNMODE_TILLRETURNDONE || gRunmode == RUNMODE_TRACEINTO ||
                           gRunmode == RUNMODE_TRACEOVER;
  if (interactive) {
    if (activate) SendMessageA(gMdiclient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(gCpu.frame), 0);
    if (!IsZoomed(gCpu.frame)) SendMessageA(gMdiclient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(gCpu.frame), 0);
    if (activate) SetFocus(gCpu.frame);
  }
  return gCpu.frame;
}

void Redrawcpu(int now) {
  if (!gCpu.frame) return;
  InvalidateRect(gCpu.frame, nullptr, FALSE);
  for (HWND pane : {gCpu.disasm.table.window, gCpu.dump.table.window, gCpu.stack.table.window, gCpu.info.window,
                    gCpu.regs.table.window}) {
    Invalidate(pane);
  }
  if (now) RedrawWindow(gCpu.frame, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void Redrawdisassembler(void) { Invalidate(gCpu.disasm.table.window); }

void Setcpuappearance(int command) {
  Tablewindow* tables[] = {&gCpu.disasm.table, &gCpu.dump.table, &gCpu.stack.table, &gCpu.info, &gCpu.regs.table};
  if (command >= TABLEMENU_FONTALL && command < int{TABLEMENU_FONTALL} + kFontcount) {
    for (Tablewindow* table : tables) {
      Setpanefont(*table, command - TABLEMENU_FONTALL);
      table->shift = 0;
      Defaultbar(&table->bar);
    }
  } else if (command >= TABLEMENU_COLOURSALL && command < int{TABLEMENU_COLOURSALL} + kSchemecount) {
    gCpu.scheme = command - TABLEMENU_COLOURSALL;
    for (Tablewindow* table : tables) table->colours = static_cast<int16_t>(gCpu.scheme);
  }
  Redrawcpu(0);
}

void Updatecputitle(void) {
  if (!gCpu.frame) return;
  Text title;
  Textbuilder text(title.span());
  text.add("CPU - ");
  bool cut = false;
  if (Inbackstep()) {
    const int count = gCpu.disasm.runtraceback;
    text.addf("Run trace %i. step%s back", count, count == 1 ? "" : "s");
  } else {
    char name[THREADNAME_SIZE];
    if (Decodethreadname(name, gCpu.disasm.threadid, THREADNAME_LONG | THREADNAME_EMPTYUNKNOWN) > 0) {
      text.add(name);
    } else {
      text.truncate(3);
      cut = true;
    }
  }
  if (const Module* module = gCpu.disasm.size ? Findmodule(gCpu.disasm.base) : nullptr) {
    text.addf("%smodule %.*s", cut ? " - " : ", ", static_cast<int>(strnlen(module->shortname, MODULE_SHORTNAMELEN)),
                module->shortname);
  }
  char current[TEXTLEN] = {};
  GetWindowTextA(gCpu.frame, current, sizeof current);
  if (std::strcmp(current, title.c_str()) != 0) SetWindowTextA(gCpu.frame, title.c_str());
}

void Updatecpubackup(Memoryblock* block) {
  if (!block) return;
  // The stack pane shares its block's copy too: it compares with it at every paint.
  for (Dumpdescriptor* pane : {&gCpu.disasm, &gCpu.dump, &gCpu.stack}) {
    const bool overlaps = pane->size != 0 && pane->base < block->base + block->size && block->base < pane->base + pane->size;
    if (!overlaps) continue;
    const bool same = pane->base == block->base && pane->size == block->size;
    pane->backup = same ? static_cast<uint8_t*>(block->backup) : nullptr;
    if (!pane->backup) Setdumpbackupview(pane, 0);
    Invalidate(pane->table.window);
  }
}

void Focuscpupane(HWND pane) {
  if (gCpu.frame && pane) SendMessageA(gCpu.frame, TWM_CPUFOCUS, 0, reinterpret_cast<LPARAM>(pane));
}

bool Commonpanekey(HWND pane, WPARAM key, int shift, int ctrl) {
  if (key == VK_ESCAPE && !ctrl) {
    Leavebackstep();
    return true;
  }
  if (key != VK_TAB) return false;
  const HWND order[] = {gCpu.disasm.table.window, gCpu.regs.table.window, gCpu.stack.table.window,
                        gCpu.dump.table.window, gCpu.info.window};
  const size_t count = std::size(order);
  const size_t at = static_cast<size_t>(std::find(order, order + count, pane) - order);
  if (at < count) Focuscpupane(order[(at + (shift ? count - 1 : 1)) % count]);
  return true;
}

bool Commonpanemessage(Dumpdescriptor& pane, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                       LRESULT& reply) {
  switch (message) {
    case WM_DESTROY:
      pane.table.window = nullptr;
      reply = DefWindowProcA(window, message, wparam, lparam);
      return true;
    case WM_PAINT:
      Painttable(window, &pane.table, Drawdumpline);
      reply = 0;
      return true;
    case WM_SETCURSOR:
      reply = LOWORD(lparam) == HTCLIENT ? 1 : DefWindowProcA(window, message, wparam, lparam);
      return true;
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      Focuscpupane(window);
      reply = DefWindowProcA(window, message, wparam, lparam);
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      Focuscpupane(window);
      reply = Tablefunction(&pane.table, window, message, wparam, lparam);
      return true;
    case WM_WINDOWPOSCHANGED:
    case WM_TIMER:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case TWM_SCROLLBARS: reply = Tablefunction(&pane.table, window, message, wparam, lparam); return true;
    default: return false;
  }
}

bool Isdumpnavigation(UINT message) {
  switch (message) {
    case TWM_SCROLL:
    case TWM_THUMB:
    case TWM_ALTSCROLL:
    case TWM_CLICK:
    case TWM_SHIFTCLICK:
    case TWM_MOVE:
    case TWM_HEADER:
    case TWM_FOLLOW: return true;
    default: return false;
  }
}

LRESULT CALLBACK Cpuframeproc(HWND frame, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case TWM_CPULAYOUT: Layout(frame); return 0;
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED && !IsIconic(gMainwindow)) Layout(frame);
      break;
    case TWM_CPUFOCUS: return Changefocus(reinterpret_cast<HWND>(lparam));
    case WM_SETFOCUS: SetFocus(gCpu.focused ? gCpu.focused : gCpu.disasm.table.window); return 0;
    case WM_PAINT: Paintframe(frame); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR: return Setcursor(frame, reinterpret_cast<HWND>(wparam), lparam);
    case WM_LBUTTONDOWN: {
      const int hit = Hittest(frame, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
      if (hit > 0) {
        gCpu.drag = hit;
        SetCapture(frame);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (GetCapture() == frame && gCpu.drag > 0) {
        RECT client{};
        GetClientRect(frame, &client);
        Dragcpusplitter(gCpu.layout, gCpu.drag, gCpu.dragoffset, client.right, client.bottom, Ismaximised(),
                        Infolineheight(), static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
        Layout(frame);
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == frame) ReleaseCapture();
      gCpu.drag = SPLITDRAG_ENDED;
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize.x = 24 * gCharwidth[0] + 12;
      info->ptMinTrackSize.y = GetSystemMetrics(SM_CYSIZE) + 8 * gLineheight[0] + 12;
      break;
    }
    case WM_WINDOWPOSCHANGED: Bringtopmostup(frame); break;
    case TWM_REDRAW:
      if ((wparam & 1) && gCpu.stack.showframes != gShowstackframes) {
        gCpu.stack.showframes = gShowstackframes;
        Setdumptype(&gCpu.stack, gCpu.stack.dumptype);
      }
      Redrawcpu(0);
      return 0;
    case TWM_MEMCHANGED: Redrawcpu(0); return 0;
    case TWM_CPUCHANGED:
      for (HWND pane : {gCpu.disasm.table.window, gCpu.info.window, gCpu.stack.table.window, gCpu.regs.table.window}) {
        Invalidate(pane);
      }
      return 0;
    case TWM_CLOSING: gRestorewindows |= RESTORE_CPU; return 0;
    case WM_DESTROY:
      Savesettings(frame);
      gCpu.frame = nullptr;
      gCpu.focused = nullptr;
      break;
    default: break;
  }
  return DefMDIChildProcA(frame, message, wparam, lparam);
}
