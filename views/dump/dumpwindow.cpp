#include "karveth/dump.h"
