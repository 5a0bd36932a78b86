// Control ids of the open-dialog extensions and of the process dialog. Shared by the resource script and the code.
#pragma once

#define IDC_OFN_PLACEHOLDER 1119  /* the open dialog's own placeholder for its controls */
#define IDC_OFN_ARGUMENTS 4201
#define IDC_OFN_APPEND 4202
#define IDC_OFN_WRITE 4203
#define IDC_OFN_TABULATE 4204
#define IDC_OFN_GROUP1 4211
#define IDC_OFN_GROUP2 4212
#define IDC_OFN_GROUP3 4213
#define IDC_OFN_GROUP4 4214
#define IDC_OFN_GRAPHSPACES 4221
#define IDC_OFN_GRAPHASCII 4222
#define IDC_OFN_GRAPHDOS 4223
#define IDC_PROCESS_TABLE 3501
