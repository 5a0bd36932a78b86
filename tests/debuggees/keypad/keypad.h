// Ids of the keypad's menu and dialog.
#pragma once

#define IDM_KEYPAD 100
#define IDM_POPUP 101
#define IDD_RENAME 200
#define IDC_NAME 201
#define IDC_UPPERCASE 202

#define CMD_RENAME 1001
#define CMD_SAVE 1002
#define CMD_EXIT 1003
#define CMD_CLEAR 1004
#define CMD_COPY 1005
