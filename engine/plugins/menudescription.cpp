#include "engine/plugins/menudescription.h"

#include "base/text.h"
#include "karveth/plugin.h"

namespace {

constexpr int kError = -1;

struct Parser {
  const Menuops& ops;
  std::string_view text;
  size_t position = 0;
  uint32_t baseid;
  Submenulist submenus;

  bool atend() const { return position >= text.size(); }
  char peek() const { return atend() ? '\0' : text[position]; }

  void skipfiller() {
    while (!atend() && (Isblank(peek()) || peek() == ',')) position++;
  }

  // An item's text runs to the end or to ',', '{', '|' or '}'.
  Text itemtext() {
    const size_t start = position;
    while (!atend() && peek() != ',' && peek() != '{' && peek() != '|' && peek() != '}') position++;
    return Trimright(text.substr(start, position - start));
  }

  // Reads items into `menu` up to its '}' or the end of the text.
  int parse(HMENU menu, bool separatorpending) {
    int added = 0;
    bool itemsinceseparator = false;
    auto beforeitem = [&] {
      if (separatorpending) ops.appendseparator(ops.context, menu);
      separatorpending = false;
      itemsinceseparator = true;
      added++;
    };
    for (;;) {
      skipfiller();
      if (atend()) return added;
      const char c = peek();
      if (c == '|' || c == '#') {
        position++;
        if (c == '#' || itemsinceseparator) separatorpending = true;
        itemsinceseparator = false;
        continue;
      }
      if (c == '}') {
        position++;
        return added;
      }

      int number = -1;
      if (Isdigit(c)) {
        number = 0;
        while (Isdigit(peek())) {
          number = number * 10 + (peek() - '0');
          if (number >= PLUGIN_ITEMSPERSLOT) return kError;
          position++;
        }
        skipfiller();
      }
      const Text label = itemtext();

      if (peek() == '{') {
        position++;
        if (*submenus.count >= PLUGIN_MAXSUBMENUS) return kError;
        HMENU submenu = ops.createsubmenu(ops.context);
        if (!submenu) return kError;
        const int inner = parse(submenu, false);
        if (inner == 0) {
          ops.destroymenu(ops.context, submenu);
          continue;
        }
        // A submenu keeps what was read before an error inside it.
        beforeitem();
        ops.appendsubmenu(ops.context, menu, submenu, label.c_str());
        submenus.menus[(*submenus.count)++] = submenu;
        if (inner < 0) return kError;
        continue;
      }
      if (number < 0) return kError;
      beforeitem();
      ops.appenditem(ops.context, menu, baseid + uint32_t(number), label.c_str());
    }
  }
};

}  // namespace

int Parsemenudescription(const Menuops& ops, HMENU menu, std::string_view description, uint32_t baseid,
                         Submenulist submenus, bool separatorfirst) {
  Parser parser{ops, description, 0, baseid, submenus};
  return parser.parse(menu, separatorfirst);
}
