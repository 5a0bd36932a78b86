#include "tests/fake/symbols.h"

#include "analysis/debuginfo/debuginfo.h"
#include "analysis/sources/cache.h"
#include "base/text.h"
#include "codec/known/database.h"
#include "codec/known/known.h"
#include "karveth/debuginfo.h"
#include "karveth/known.h"
#include "karveth/sources.h"

#define KARVETH_WEAK __attribute__((weak))

Fakesymbols gFakesymbols;

void Resetfakesymbols() { gFakesymbols = {}; }

bool Symlinesbyaddress() { return gSymprocess && gFakesymbols.byaddress; }
bool Symlinesbyname() { return gSymprocess && gFakesymbols.byname; }

bool Symlinefromaddress(uint32_t address, Symbolline& found) {
  ++gFakesymbols.addresscalls;
  for (const Symbolline& line : gFakesymbols.lines) {
    if (address >= line.address && address - line.address <= line.displacement) {
      found = line;
      found.displacement = address - line.address;
      return true;
    }
  }
  return false;
}

bool Symlinefromname(uint32_t, std::string_view module, std::string_view file, uint32_t number, Symbolline& found) {
  gFakesymbols.modulename = module;
  for (const Symbolline& line : gFakesymbols.lines) {
    if (Equalnocase(Filenameof(line.file), file) && line.line >= number) {
      found = line;
      return true;
    }
  }
  return false;
}

void Forgetsymbollines(uint32_t, uint32_t) {}

// The native build has no system canonicaliser.
bool Canonicalizepath(Path&) { return false; }

// No symbol handler natively: every module goes without.
int Readdbghelpinfo(Module*, uint32_t, const char*) { return -1; }

KARVETH_WEAK void Clearsourcecache() {}

KARVETH_WEAK void Loadfunctiondescriptions(const char* name, const char* text) {
  if (!name && text) {
    gFakesymbols.descriptions.emplace_back(text);
    Compiledescriptiontext(text);
  }
}
