// The standard context menu of a table window: copying, sorting and appearance.
#include <algorithm>
#include <vector>

#include "base/flags.h"
#include "framework/schemes/schemes.h"
#include "framework/table/appearance.h"
#include "framework/table/layout.h"
#include "framework/table/options.h"
#include "framework/table/ownmenu.h"
#include "framework/table/tablewindow.h"

namespace {

// Modes that put anything into the menu.
constexpr uint32_t kMenumodes = TABLEMODE_COPYMENU | TABLEMODE_SORTMENU | TABLEMODE_APPEARANCE |
                                TABLEMODE_WIDECOLUMNS | TABLEMODE_ALLITEMS | TABLEMODE_HIGHLIGHTMENU |
                                TABLEMODE_TOPMOST;
// Modes whose items are set apart from the owner's by a separator.
constexpr uint32_t kSeparatedmodes = TABLEMODE_COPYMENU | TABLEMODE_SORTMENU | TABLEMODE_APPEARANCE |
                                     TABLEMODE_ALLITEMS | TABLEMODE_HIGHLIGHTMENU | TABLEMODE_TOPMOST;

Text Shorttitle(const Columnbar& bar, int column) {
  const std::string_view title = Textorempty(bar.title[column]);
  return Text(Trimright(title.substr(0, title.find('$'))));
}

bool Hasvalidselection(const Tablewindow& table) {
  return table.rows.count > 0 && table.rows.selectedrow >= 0 && table.rows.selectedrow < table.rows.count;
}

// The window that "Always on top" keeps above the others: the table's, or the frame that holds it.
HWND Topmosttarget(const Tablewindow& table, HWND window) {
  return Hasflag(table.mode, TABLEMODE_INFRAME) ? GetParent(window) : window;
}

// The submenus made here, destroyed after tracking.
class Menubuilder {
 public:
  explicit Menubuilder(HMENU menu) : menu_(menu) {}
  ~Menubuilder() {
    for (HMENU submenu : submenus_) DestroyMenu(submenu);
  }

  HMENU submenu() {
    submenus_.push_back(CreatePopupMenu());
    return submenus_.back();
  }
  void attach(HMENU into, HMENU submenu, const char* title) {
    AppendMenuA(into, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu), title);
  }
  // Takes the submenus out of the owner's menu again, so that destroying them leaves it sound.
  void detach(int ownitems) {
    for (int i = GetMenuItemCount(menu_) - 1; i >= ownitems; --i) RemoveMenu(menu_, i, MF_BYPOSITION);
  }

 private:
  HMENU menu_;
  std::vector<HMENU> submenus_;
};

void Additem(HMENU menu, UINT id, const char* text, bool checked = false) {
  AppendMenuA(menu, MF_STRING | (checked ? MF_CHECKED : 0), id, text);
}

void Addcopyitems(const Tablewindow& table, HMENU menu, Menubuilder& builder) {
  if (!Hasflag(table.mode, TABLEMODE_COPYMENU) || !Hasvalidselection(table)) return;
  if (Columncount(table.bar) <= 1) {
    Additem(menu, TABLEMENU_COPYCOLUMN, "Copy to clipboard");
    return;
  }
  const HMENU copy = builder.submenu();
  Additem(copy, TABLEMENU_COPYLINE, "Whole line");
  if (!Hasflag(table.mode, TABLEMODE_NODATA)) Additem(copy, TABLEMENU_COPYTABLE, "Whole table");
  AppendMenuA(copy, MF_SEPARATOR, 0, nullptr);
  for (int column = 0; column < Columncount(table.bar); ++column) {
    const Text title = Shorttitle(table.bar, column);
    if (!title.empty()) Additem(copy, TABLEMENU_COPYCOLUMN + column, title.c_str());
  }
  builder.attach(menu, copy, "Copy to clipboard");
}

void Addsortitems(const Tablewindow& table, HMENU menu, Menubuilder& builder) {
  if (!Hasflag(table.mode, TABLEMODE_SORTMENU) || table.rows.count <= 0) return;
  const HMENU sort = builder.submenu();
  for (int column = 0; column < Columncount(table.bar); ++column) {
    const Text title = Shorttitle(table.bar, column);
    if (Hasany(table.bar.mode[column], COLUMNMODE_GREY | COLUMNMODE_FLAT | COLUMNMODE_HEADERMSG)) continue;
    if (title.empty()) continue;
    Additem(sort, TABLEMENU_SORTBY + column, title.c_str(), column == table.rows.criterion);
  }
  builder.attach(menu, sort, "Sort by");
}

void Addchoices(HMENU menu, Menubuilder& builder, const char* title, UINT firstid, int count, int current,
                const char* (*nameof)(int)) {
  const HMENU choices = builder.submenu();
  for (int i = 0; i < count; ++i) Additem(choices, firstid + i, nameof(i), i == current);
  builder.attach(menu, choices, title);
}

const char* Fontname(int index) { return gFontnames[index]; }
const char* Schemename(int index) { return gSchemes[index].name ? gSchemes[index].name : ""; }
const char* Syntaxname(int index) { return gSyntax[index].name ? gSyntax[index].name : ""; }

void Addappearanceitems(const Tablewindow& table, HWND window, HMENU menu, Menubuilder& builder) {
  const uint32_t mode = table.mode;
  if (!Hasany(mode, TABLEMODE_APPEARANCE | TABLEMODE_ALLITEMS | TABLEMODE_HIGHLIGHTMENU)) return;
  const HMENU appearance = builder.submenu();
  if (Hasflag(mode, TABLEMODE_TOPMOST)) {
    Additem(appearance, TABLEMENU_TOPMOST, "Always on top", gTopmostchild && gTopmostchild == Topmosttarget(table, window));
  }
  if (table.barshown != -1) {
    Additem(appearance, table.barshown == 1 ? TABLEMENU_HIDEBAR : TABLEMENU_SHOWBAR,
            table.barshown == 1 ? "Hide bar" : "Show bar");
  }
  if (table.hscroll != -1 && !Hasflag(mode, TABLEMODE_NOHSCROLL)) {
    Additem(appearance, table.hscroll ? TABLEMENU_HIDEHSCROLL : TABLEMENU_SHOWHSCROLL,
            table.hscroll ? "Hide horizontal scroll" : "Show horizontal scroll");
  }
  if (Columncount(table.bar) > 1) Additem(appearance, TABLEMENU_DEFAULTCOLUMNS, "Default columns");
  if (Hasflag(mode, TABLEMODE_WIDECOLUMNS)) Additem(appearance, TABLEMENU_WIDECOLUMNS, "Wide columns");
  const bool all = Hasflag(mode, TABLEMODE_ALLITEMS);
  if (Hasflag(mode, TABLEMODE_APPEARANCE)) {
    Addchoices(appearance, builder, all ? "Font (this)" : "Font", TABLEMENU_FONT, USERFONTS, table.font, Fontname);
    Addchoices(appearance, builder, all ? "Colors (this)" : "Colors", TABLEMENU_COLOURS, COLOURSCHEMES,
               table.colours, Schemename);
  }
  if (all) {
    Addchoices(appearance, builder, "Font (all)", TABLEMENU_FONTALL, USERFONTS, -1, Fontname);
    Addchoices(appearance, builder, "Colors (all)", TABLEMENU_COLOURSALL, COLOURSCHEMES, -1, Schemename);
  }
  if (Hasflag(mode, TABLEMODE_HIGHLIGHTMENU)) {
    Addchoices(appearance, builder, "Highlighting", TABLEMENU_HIGHLIGHTING, SYNTAXSCHEMES, table.highlighting,
               Syntaxname);
  }
  builder.attach(menu, appearance, "Appearance");
}

UINT Track(HMENU menu, HWND window) {
  POINT point{};
  if (gKeyboardmenu) {
    RECT client{};
    GetClientRect(window, &client);
    point = {client.right / 3, client.bottom / 3};
    ClientToScreen(window, &point);
  } else {
    GetCursorPos(&point);
  }
  return static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, window, nullptr));
}

bool Inrange(UINT id, UINT first, int count) { return id >= first && id < first + count; }

void Toggletopmost(const Tablewindow& table, HWND window) {
  const HWND target = Topmosttarget(table, window);
  if (gTopmostchild == target) {
    gTopmostchild = nullptr;
    return;
  }
  gTopmostchild = target;
  SetWindowPos(target, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

// Acts on an Appearance id. False for an id that is not the framework's.
bool Appearancecommand(Tablewindow& table, HWND window, UINT id) {
  if (id == TABLEMENU_SHOWBAR || id == TABLEMENU_HIDEBAR) {
    table.barshown = id == TABLEMENU_SHOWBAR;
  } else if (id == TABLEMENU_SHOWHSCROLL || id == TABLEMENU_HIDEHSCROLL) {
    table.hscroll = id == TABLEMENU_SHOWHSCROLL;
    ShowScrollBar(window, SB_HORZ, table.hscroll);
  } else if (id == TABLEMENU_DEFAULTCOLUMNS) {
    table.shift = 0;
    Defaultbar(&table.bar);
  } else if (id == TABLEMENU_WIDECOLUMNS) {
    Widenbar(table.bar);
    table.shift = 0;
  } else if (Inrange(id, TABLEMENU_FONT, FONTS)) {
    Settablefont(table, id - TABLEMENU_FONT);
  } else if (Inrange(id, TABLEMENU_COLOURS, COLOURSCHEMES)) {
    table.colours = static_cast<int16_t>(id - TABLEMENU_COLOURS);
  } else if (Inrange(id, TABLEMENU_HIGHLIGHTING, SYNTAXSCHEMES)) {
    table.highlighting = static_cast<int16_t>(id - TABLEMENU_HIGHLIGHTING);
  } else if (id == TABLEMENU_TOPMOST) {
    Toggletopmost(table, window);
  } else if (!(id >= TABLEMENU_COPYLINE && id < TABLEMENU_FONTALL)) {
    return false;  // the other ids below "Font (all)" are the framework's own and need nothing more
  }
  Repainttable(table, window);
  if (Hasflag(table.mode, TABLEMODE_CLASSKEY)) Savetableappearance(table, window);
  return true;
}

}  // namespace

LRESULT Tablemenu(Tablewindow& table, HWND window, HMENU ownermenu) {
  if (!ownermenu && !Hasany(table.mode, kMenumodes)) return 0;
  const HMENU menu = ownermenu ? ownermenu : CreatePopupMenu();
  const int ownitems = ownermenu ? GetMenuItemCount(ownermenu) : 0;
  UINT id = 0;
  {
    Menubuilder builder(menu);
    if (ownitems > 0 && Hasany(table.mode, kSeparatedmodes)) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    Addcopyitems(table, menu, builder);
    Addsortitems(table, menu, builder);
    Addappearanceitems(table, window, menu, builder);
    if (GetMenuItemCount(menu) > 0) id = Track(menu, window);
    if (ownermenu) builder.detach(ownitems);
  }
  if (!ownermenu) DestroyMenu(menu);
  if (id == 0) return 0;

  if (Hasflag(table.mode, TABLEMODE_COPYMENU)) {
    if (id == TABLEMENU_COPYLINE || id == TABLEMENU_COPYTABLE || Inrange(id, TABLEMENU_COPYCOLUMN, TABLE_MAXCOLUMNS)) {
      const int column = id == TABLEMENU_COPYLINE    ? COPY_WHOLELINE
                         : id == TABLEMENU_COPYTABLE ? COPY_WHOLETABLE
                                                     : static_cast<int>(id - TABLEMENU_COPYCOLUMN);
      Copytabletoclipboard(window, &table, column);
      return 0;
    }
  }
  if (Hasflag(table.mode, TABLEMODE_SORTMENU) && Inrange(id, TABLEMENU_SORTBY, TABLE_MAXCOLUMNS)) {
    if (Sortsorteddata(&table.rows, id - TABLEMENU_SORTBY)) {
      Selectandscroll(&table, table.rows.selectedrow, SCROLLTO_MIDDLE);
    }
    Repainttable(table, window);
    return 0;
  }
  if (Hasflag(table.mode, TABLEMODE_APPEARANCE) && Appearancecommand(table, window, id)) return 0;
  return id;
}

UINT Trackownmenu(Tablewindow& table, HWND window, HMENU menu) {
  const auto command = static_cast<UINT>(Tablefunction(&table, window, TWM_MENU, 0, reinterpret_cast<LPARAM>(menu)));
  DestroyMenu(menu);
  return command;
}
