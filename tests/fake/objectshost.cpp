#include "tests/fake/objectshost.h"

#include "analysis/objects/host.h"
#include "analysis/objects/objects.h"
#include "analysis/objects/scanstate.h"

Fakeobjectshost gFakeobjectshost;

void Checkscaninterrupt() {
  if (gFakeobjectshost.interruptafter >= 0 && gFakeobjectshost.polls++ >= gFakeobjectshost.interruptafter)
    gScaninterrupt = true;
}

void Announcescannednames() { ++gFakeobjectshost.announcements; }
