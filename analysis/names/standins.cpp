// STAND-IN until the settings table lands; see standins.h.
#include "analysis/names/standins.h"

int gDemangle = 0;
