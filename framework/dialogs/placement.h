// Where a dialog opens next to the screen point of its opener: just above the point, or three lines below it when
// there is no room above, and always inside the screen horizontally.
#pragma once

struct Dialogplace {
  int x;
  int y;
};
struct Placementinput {
  int pointx, pointy;          // the opener's screen point
  int width, height;           // of the dialog's window
  int charwidth, lineheight;   // of the font the placement follows
  int screenwidth, screenheight;
};
Dialogplace Dialogposition(const Placementinput& in);
// Whether a dialog is moved at all: alignment on and not both coordinates negative.
bool Placesdialog(int aligndialogs, int pointx, int pointy);
