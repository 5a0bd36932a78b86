// What the analyser asks of the user interface while it runs. The program answers through its windows; the native
// tests supply their own answers.
#pragma once

#include <string_view>

// Removes the pending key presses of the main window; true when one of them was Space or Esc.
bool Analysisinterruptkey();
// Asks whether to go on with a code section that looks compressed; true for Yes.
bool Askanalysecompressed(std::string_view shortname);
// Repaints the CPU window, if it is open, with what the analysis has found so far.
void Repaintanalysedcode();
// Shows the hour-glass cursor while it lives, and the cursor it replaced afterwards.
class Busycursor {
 public:
  Busycursor();
  ~Busycursor();
  Busycursor(const Busycursor&) = delete;
  Busycursor& operator=(const Busycursor&) = delete;

 private:
  void* previous_ = nullptr;
};
