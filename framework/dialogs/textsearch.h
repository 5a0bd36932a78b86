// What the text searches in source files and in references remember between searches. The source-search values
// are also kept with the main module's user data.
#pragma once

extern int gSrcsearchignorecase;   // 1: letters match regardless of case
extern int gSrcsearchentirescope;  // 1: all source files, not only the shown one
extern int gSrcsearchwholewords;
extern int gSrcsearchinselection;
extern int gReftextignorecase;
extern int gReftextentirescope;
