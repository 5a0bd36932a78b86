#include "framework/dialogs/placement.h"

Dialogplace Dialogposition(const Placementinput& in) {
  Dialogplace place{};
  if (in.charwidth > in.pointx + 1) {
    place.x = in.charwidth;
  } else {
    place.x = in.pointx + 1;
    if (place.x + in.width + in.charwidth > in.screenwidth) place.x = in.screenwidth - in.width - in.charwidth;
  }
  place.y = in.pointy - in.height - 1;  // the dialog ends one pixel above the point
  if (place.y < 0) {
    place.y = in.pointy + 3 * in.lineheight;
  } else if (place.y + in.height + in.lineheight > in.screenheight) {
    place.y = in.screenheight - in.height - in.lineheight;
  }
  return place;
}

bool Placesdialog(int aligndialogs, int pointx, int pointy) {
  return aligndialogs == 1 && !(pointx < 0 && pointy < 0);
}
