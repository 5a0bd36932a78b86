// The native stand-in for what the analyser asks of the user interface: a test decides the answers.
#pragma once

struct Fakeanalyserhost {
  int interruptafter = -1;    // checks for a key before Space counts as pressed; -1 never
  bool analysecompressed = true;  // the answer to the compressed-code question
  int checks = 0;
  int questions = 0;
  int repaints = 0;
};

extern Fakeanalyserhost gFakeanalyserhost;

// Makes the analyser's tables of procedures, switches and hints empty, as a new session has them. False when one
// cannot be made.
bool Freshanalysistables();
// Destroys those tables.
void Destroyanalysistables();
