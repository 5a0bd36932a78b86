// Stand-in declaration of what start-up establishes, until its header is in place. Remove when it lands.
#pragma once

#include "karveth/platform.h"

extern char gIniname[PATHLEN];  // the settings file
