#include <string>
#include <vector>

#include "engine/plugins/menudescription.h"
#include "karveth/plugin.h"
#include "tests/unit/check.h"

namespace {

// Menus as text: every menu is a list of "id:text", "-" and "[text:menu number]".
struct Fakemenus {
  std::vector<std::vector<std::string>> menus{1};
  int destroyed = 0;

  static Fakemenus& of(void* context) { return *static_cast<Fakemenus*>(context); }
  static size_t index(HMENU menu) { return reinterpret_cast<uintptr_t>(menu) - 1; }
  static HMENU handle(size_t index) { return reinterpret_cast<HMENU>(index + 1); }

  Menuops ops() {
    return {this,
            [](void* context) {
              of(context).menus.emplace_back();
              return handle(of(context).menus.size() - 1);
            },
            [](void* context, HMENU) { of(context).destroyed++; },
            [](void* context, HMENU menu, uint32_t id, const char* text) {
              of(context).menus[index(menu)].push_back(std::to_string(id - PLUGIN_MENUBASE) + ":" + text);
            },
            [](void* context, HMENU menu) { of(context).menus[index(menu)].push_back("-"); },
            [](void* context, HMENU menu, HMENU submenu, const char* text) {
              of(context).menus[index(menu)].push_back("[" + std::string(text) + ":" +
                                                       std::to_string(index(submenu)) + "]");
            }};
  }
};

struct Parsed {
  int result;
  std::vector<std::vector<std::string>> menus;
  int submenus;
  int destroyed;
};

Parsed Parse(std::string_view description, bool separatorfirst = false) {
  Fakemenus fake;
  HMENU recorded[PLUGIN_MAXSUBMENUS];
  int32_t count = 0;
  const int result = Parsemenudescription(fake.ops(), Fakemenus::handle(0), description, PLUGIN_MENUBASE,
                                          {recorded, &count}, separatorfirst);
  return {result, fake.menus, count, fake.destroyed};
}

using Lines = std::vector<std::string>;

}  // namespace

TEST_CASE("plug-in menus: items, separators and errors") {
  struct Case {
    std::string_view description;
    int result;
    Lines menu;
  };
  const Case cases[] = {
      {"0 Open, 1 Close | 2 About", 3, {"0:Open", "1:Close", "-", "2:About"}},
      {"|0 First", 1, {"0:First"}},
      {"#0 First", 1, {"-", "0:First"}},
      {"0 a||1 b", 2, {"0:a", "-", "1:b"}},
      {"0 a, 64 too far, 1 b", -1, {"0:a"}},
      {"0 a, no number", -1, {"0:a"}},
      {"", 0, {}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.description);
    const Parsed parsed = Parse(c.description);
    CHECK(parsed.result == c.result);
    CHECK(parsed.menus[0] == c.menu);
  }
  // A popup menu of the first plug-in begins with a separator.
  CHECK(Parse("0 Popup item", true).menus[0] == Lines{"-", "0:Popup item"});
}

TEST_CASE("plug-in menus: submenus") {
  const Parsed empty = Parse("Tools{}");
  CHECK(empty.result == 0);
  CHECK(empty.menus[0].empty());
  CHECK(empty.destroyed == 1);
  CHECK(empty.submenus == 0);

  const Parsed one = Parse("Tools{3 Dump}, 4 Last");
  CHECK(one.result == 2);
  CHECK(one.menus[0] == Lines{"[Tools:1]", "4:Last"});
  CHECK(one.menus[1] == Lines{"3:Dump"});
  CHECK(one.submenus == 1);

  const Parsed broken = Parse("Tools{3 Dump, 99 x}, 4 Never");
  CHECK(broken.result == -1);
  CHECK(broken.menus[0] == Lines{"[Tools:1]"});
  CHECK(broken.menus[1] == Lines{"3:Dump"});

  std::string many;
  for (int i = 0; i < PLUGIN_MAXSUBMENUS + 1; i++) many += "S{1 x}";
  const Parsed toomany = Parse(many);
  CHECK(toomany.result == -1);
  CHECK(toomany.submenus == PLUGIN_MAXSUBMENUS);
}
