/* Control ids of the program's modal dialogs. Shared by the resource script and the code. */
#pragma once

#define IDC_LONG_HEX 3101
#define IDC_LONG_SIGNED 3102
#define IDC_LONG_UNSIGNED 3103
#define IDC_LONG_CHAR3 3104
#define IDC_LONG_CHAR2 3105
#define IDC_LONG_CHAR1 3106
#define IDC_LONG_CHAR0 3107
#define IDC_LONG_ENTIREBLOCK 3108
#define IDC_LONG_ALIGNED 3109

#define IDC_TEXT_COMBO 3001

#define IDC_EXPR_COMBO 5101
#define IDC_EXPR_ERROR 5102

#define IDC_HEX_ASCII 3301
#define IDC_HEX_UNICODE 3302
#define IDC_HEX_HEX 3303
#define IDC_HEX_KEEPSIZE 3305
#define IDC_HEX_OFFSET 3306
#define IDC_HEX_ENTIREBLOCK 3307
#define IDC_HEX_CASESENSITIVE 3308
#define IDC_HEX_OLDER 3309
#define IDC_HEX_NEWER 3310
