// Control ids of the hardware breakpoints dialog, row j of each column at its base + j. Shared by the resource script
// and the code.
#pragma once

#define IDC_HARD_BASE 4501
#define IDC_HARD_SIZE 4505
#define IDC_HARD_STOPON 4509
#define IDC_HARD_FOLLOW 4513
#define IDC_HARD_DELETE 4517
