// The native stand-in for the scan window: a test says after how many polls Space counts as pressed.
#pragma once

struct Fakeobjectshost {
  int interruptafter = -1;  // polls before Space counts as pressed; -1 never
  int polls = 0;
  int announcements = 0;
};

extern Fakeobjectshost gFakeobjectshost;
