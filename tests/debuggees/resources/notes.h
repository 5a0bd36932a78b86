/* Resource ids of the notes program. */
#define IDM_MAIN 1
#define IDD_SETTINGS 101
#define IDC_NAME 1001
#define IDS_TITLE 0x120
#define IDS_GREETING 0x123
#define IDS_FAREWELL 0x135
