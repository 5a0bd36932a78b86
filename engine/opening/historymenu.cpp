// The history items at the end of the File menu.
#include <string>

#include "base/text.h"
#include "engine/opening/history.h"
#include "engine/opening/opening.h"
#include "engine/settings/options.h"
#include "karveth/opening.h"

void Updatehistorymenu(HMENU menu) {
  if (!menu) return;
  DeleteMenu(menu, HISTORY_SEPARATORID, MF_BYCOMMAND);
  for (int i = 0; i < HISTORY_ENTRIES; ++i) DeleteMenu(menu, HISTORY_FIRSTID + i, MF_BYCOMMAND);
  std::string texts[HISTORY_ENTRIES];
  bool any = false;
  for (int i = 0; i < HISTORY_ENTRIES; ++i) {
    const Historyentry entry = Readhistoryentry(i);
    if (entry.path.empty()) continue;
    texts[i] = Historymenutext(entry, gAppendarguments);
    any = true;
  }
  if (!any) return;
  AppendMenuA(menu, MF_SEPARATOR, HISTORY_SEPARATORID, nullptr);
  int number = 1;
  for (int i = 0; i < HISTORY_ENTRIES; ++i) {
    if (texts[i].empty()) continue;
    std::string item = "&" + std::to_string(number) + " " + texts[i];
    if (number == 1) item += "\tCtrl+F2";
    AppendMenuA(menu, MF_STRING, HISTORY_FIRSTID + i, item.c_str());
    ++number;
  }
}
