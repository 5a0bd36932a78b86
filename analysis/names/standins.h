// STAND-IN until the settings table lands: the option "Demangle symbolic names". Remove this file and its source
// when the settings header declares the option.
#pragma once

extern int gDemangle;  // nonzero: exports, imports, library and debug names are stored in their readable form
