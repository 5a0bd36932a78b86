#pragma once

#define IDD_FIXTURE 100
#define IDD_INNER 101
#define IDC_FAULT 1001
#define IDC_ADD 1002
#define IDC_TEXT 1003
#define IDC_LIST 1004
#define IDC_INNER 1005
#define IDC_OPTION 1006
#define IDC_ADDED 1010
