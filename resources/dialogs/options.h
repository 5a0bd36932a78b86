/* Control ids of the options dialogs, the exception range dialog and the selection list. Shared by the resource
   script and the code. The options pages' own controls are made at run time (framework/options/options.h). */
#pragma once

#define IDC_OPTIONS_UNDO 3803

#define IDC_CUSTEX_FIRST 5001
#define IDC_CUSTEX_LAST 5002
#define IDC_CUSTEX_ERROR 5003

#define IDC_SELLIST_LIST 5701
#define IDC_SELLIST_FOLLOW 5702
