// The shipped descriptions that a harness needs in the known-function database, compiled once and again whenever
// something else emptied the database.
#pragma once

#include <filesystem>
#include <initializer_list>

#include "codec/known/database.h"
#include "codec/known/known.h"
#include "karveth/known.h"

inline void Needshippeddescriptions(std::initializer_list<const char*> files, const char* probe) {
  char name[TEXTLEN];
  Copytext(name, probe);
  if (gKnownloaded && Findknownfunction(0, FINDKNOWN_STRUCT, 0, name)) return;
  Discardknowndata();
  const std::filesystem::path folder =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "resources" / "known";
  for (const char* file : files) Compiledescriptionfile((folder / file).c_str());
}
