// Control ids of the dialogs that keep the object files and import libraries for the scans.
#pragma once

#define IDC_OBJ_TABLE 3901
#define IDC_OBJ_SCAN1 3902
#define IDC_OBJ_SCAN2 3903
#define IDC_OBJ_SCAN3 3904
#define IDC_OBJ_SCAN4 3905
#define IDC_OBJ_ADD 3906
#define IDC_OBJ_DELETE 3907
#define IDC_IMP_TABLE 4001
#define IDC_IMP_PROCESS 4002
#define IDC_IMP_ADD 4003
#define IDC_IMP_DELETE 4004
