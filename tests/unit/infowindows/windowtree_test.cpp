// The Windows list's tree, its change test and its sort orders.
#include "views/windows/windowtree.h"

#include <string>
#include <vector>

#include "base/text.h"
#include "tests/unit/check.h"

namespace {

constexpr uint32_t kDesktop = 0x10010;

Windowitem Window(uint32_t handle, uint32_t parent, const char* title = "", const char* classname = "BUTTON") {
  Windowitem item{};
  item.handle = handle;
  item.size = 1;
  item.parent = parent;
  Copytext(item.title, title);
  Copytext(item.classname, classname);
  return item;
}

const Windowitem& Byhandle(const std::vector<Windowitem>& items, uint32_t handle) {
  for (const Windowitem& item : items)
    if (item.handle == handle) return item;
  FAIL("no such window");
  return items.front();
}

}  // namespace

TEST_CASE("a dialog's controls hang under it in handle order, with branch glyphs for each level") {
  // A dialog 0x100 with controls 0x110, 0x120 and a nested child dialog 0x130 holding 0x140 and 0x150; a second
  // top-level window 0x200 under the desktop; 0x300 whose parent is not listed; an owned pop-up 0x400 of 0x200.
  std::vector<Windowitem> items = {
      Window(0x100, 0), Window(0x110, 0x100), Window(0x120, 0x100), Window(0x130, 0x100), Window(0x140, 0x130),
      Window(0x150, 0x130), Window(0x200, kDesktop), Window(0x300, 0x999), Window(0x400, 0x200),
  };
  Linkwindowtree(items, kDesktop);
  struct Expected {
    uint32_t handle;
    int order;
    int depth;
    std::string branch;
  };
  const Expected expected[] = {
      {0x100, 0, 0, ""},   {0x110, 1, 1, "K"},  {0x120, 2, 1, "K"}, {0x130, 3, 1, "E"}, {0x140, 4, 2, "NK"},
      {0x150, 5, 2, "NE"}, {0x200, 6, 0, ""},   {0x400, 7, 1, "E"},  {0x300, 0, 0, ""},
  };
  for (const Expected& want : expected) {
    CAPTURE(want.handle);
    const Windowitem& item = Byhandle(items, want.handle);
    CHECK(item.order == want.order);
    CHECK(item.depth == want.depth);
    CHECK(std::string(item.branch) == want.branch);
  }
  // An outer level with a later sibling shows a line through the inner level.
  items.push_back(Window(0x160, 0x100));
  Linkwindowtree(items, kDesktop);
  CHECK(std::string(Byhandle(items, 0x140).branch) == "IK");
  CHECK(std::string(Byhandle(items, 0x160).branch) == "E");
}

TEST_CASE("windows whose parents form a loop stay out of the tree and end the walk") {
  std::vector<Windowitem> items = {Window(0x100, 0x110), Window(0x110, 0x100), Window(0x120, 0x120),
                                   Window(0x130, 0)};
  Linkwindowtree(items, kDesktop);
  CHECK(Byhandle(items, 0x130).order == 0);
  CHECK(Byhandle(items, 0x100).depth == 0);
  CHECK(Byhandle(items, 0x120).firstchild == -1);
}

TEST_CASE("a change is a new parent, thread, style, id, class or known procedure, not a new title") {
  const Windowitem before = [] {
    Windowitem item = Window(0x100, 0x10, "Old", "Button");
    item.winproc = 0x401000;
    return item;
  }();
  struct Case {
    const char* what;
    void (*change)(Windowitem&);
    bool changed;
  };
  const Case cases[] = {
      {"title", [](Windowitem& w) { Copytext(w.title, "New"); }, false},
      {"class procedure", [](Windowitem& w) { w.classproc = 5; }, false},
      {"class name case", [](Windowitem& w) { Copytext(w.classname, "BUTTON"); }, false},
      {"procedure now unknown", [](Windowitem& w) { w.winproc = 0; }, false},
      {"procedure", [](Windowitem& w) { w.winproc = 0x402000; }, true},
      {"parent", [](Windowitem& w) { w.parent = 0x20; }, true},
      {"thread", [](Windowitem& w) { w.threadid = 7; }, true},
      {"style", [](Windowitem& w) { w.style = 1; }, true},
      {"extended style", [](Windowitem& w) { w.exstyle = 1; }, true},
      {"id", [](Windowitem& w) { w.id = 3; }, true},
      {"class", [](Windowitem& w) { Copytext(w.classname, "Edit"); }, true},
  };
  for (const Case& test : cases) {
    CAPTURE(test.what);
    Windowitem after = before;
    test.change(after);
    CHECK(Windowchanged(before, after) == test.changed);
  }
}

TEST_CASE("sorting by title or class puts the named windows first, without case, ties by handle") {
  const Windowitem untitled = Window(0x100, 0, "", "");
  const Windowitem lower = Window(0x200, 0, "alpha", "edit");
  const Windowitem upper = Window(0x300, 0, "Beta", "Button");
  const auto compare = [](const Windowitem& a, const Windowitem& b, int criterion) {
    return Comparewindows(reinterpret_cast<const Itemheader*>(&a), reinterpret_cast<const Itemheader*>(&b), criterion);
  };
  CHECK(compare(lower, untitled, 1) < 0);
  CHECK(compare(lower, upper, 1) < 0);
  CHECK(compare(untitled, upper, 9) > 0);
  CHECK(compare(upper, lower, 9) < 0);
  CHECK(compare(lower, upper, 0) < 0);
  CHECK(compare(Window(0x300, 0), Window(0x200, 0), 4) > 0);  // equal ids: by handle
}
