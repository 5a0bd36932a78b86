#include "engine/settings/settings.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "base/text.h"
#include "engine/settings/exceptionranges.h"
#include "engine/settings/profile.h"

#define KARVETH_DEFINEOPTION(variable, key, value, ...) int variable = value;
KARVETH_OPTIONS(KARVETH_DEFINEOPTION, KARVETH_DEFINEOPTION)
#undef KARVETH_DEFINEOPTION

char gViewfile[PATHLEN];
char gViewtextfile[PATHLEN];
char gObjectfile[PATHLEN];
char gImportlibrary[PATHLEN];
char gLogfilename[PATHLEN] = "log.txt";
char gRuntracefilename[PATHLEN] = "rtrace.txt";
char gApihelpfile[PATHLEN];
char gTextsavefile[PATHLEN];
char gSymbolicdatapath[PATHLEN];
char gUddpath[PATHLEN];
char gPluginpath[PATHLEN];

namespace {

constexpr char kSettings[] = "Settings";
constexpr char kHistory[] = "History";
constexpr char kExceptions[] = "Exceptions";
constexpr int kRangetextlength = 516;

struct Historypath {
  const char* key;
  char* variable;
  const char* defaultvalue;  // NULL: the program's directory
};

constexpr Historypath kHistorypaths[] = {
    {"View file", gViewfile, ""},
    {"View text file", gViewtextfile, ""},
    {"Object file", gObjectfile, ""},
    {"Import library", gImportlibrary, ""},
    {"Log file", gLogfilename, "log.txt"},
    {"Run trace file", gRuntracefilename, "rtrace.txt"},
    {"API help file", gApihelpfile, ""},
    {"Text save file", gTextsavefile, ""},
    {"Symbolic data path", gSymbolicdatapath, nullptr},
    {"UDD path", gUddpath, nullptr},
    {"Plugin path", gPluginpath, nullptr},
};

int Defaultof(const Option& option, const Optionsystem& system) {
  if (option.variable == &gDecodevxd) return system.windows9x ? 1 : 0;
  return option.defaultvalue;
}

int Clamped(const Option& option, int value) {
  if (value >= option.lowest && value <= option.highest) return value;
  // The dialog font falls back to the default font, which is read before it.
  return option.variable == &gDialogfont ? gDefaultfont : option.outside;
}

// One number of an exception range as "%X" reads it: blanks, an optional 0x, then hexadecimal digits.
std::optional<uint32_t> Takehex(std::string_view& text) {
  text = Trimleft(text);
  if (text.size() > 2 && text[0] == '0' && Toupper(text[1]) == 'X' && Hexvalue(text[2]) >= 0) text.remove_prefix(2);
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc()) return std::nullopt;
  text.remove_prefix(size_t(end - text.data()));
  return value;
}

// "first,last" with first not above last and last not 0.
std::optional<Exceptionrange> Parseexceptionrange(std::string_view text) {
  const auto first = Takehex(text);
  if (!first || text.empty() || text[0] != ',') return std::nullopt;
  text.remove_prefix(1);
  const auto last = Takehex(text);
  if (!last || *first > *last || *last == 0) return std::nullopt;
  return Exceptionrange{*first, *last};
}

void Readexceptionranges() {
  gExceptionrangecount = 0;
  for (int index = 0; index < MAXEXCEPTIONRANGES; ++index) {
    char key[32];
    char text[kRangetextlength];
    Formattext(key, "Custom[%i]", index);
    Readprofiletext(kExceptions, key, "", text);
    if (const auto range = Parseexceptionrange(text)) gExceptionranges[gExceptionrangecount++] = *range;
  }
  gExceptionrangecount = Mergeexceptionranges(std::span(gExceptionranges, size_t(gExceptionrangecount)));
}

void Writeexceptionranges() {
  Writeprofiletext(kExceptions, nullptr, nullptr);
  for (int index = 0; index < gExceptionrangecount; ++index) {
    char key[32];
    char text[32];
    Formattext(key, "Custom[%i]", index);
    Formattext(text, "%08X,%08X", gExceptionranges[index].first, gExceptionranges[index].last);
    Writeprofiletext(kExceptions, key, text);
  }
}

}  // namespace

int Readsetting(const char* key, int fallback) { return Readprofileint(kSettings, key, fallback); }

int Writesetting(const char* key, int value) {
  char text[16];
  Formattext(text, "%i", value);
  return Writeprofiletext(kSettings, key, text) ? 1 : 0;
}

void Resetoptions(const Optionsystem& system) {
  for (const Option& option : kOptions) *option.variable = Defaultof(option, system);
}

void Readoptions(const Optionsystem& system) {
  for (const Option& option : kOptions) {
    if (option.variable == &gDecodesse && !system.hassse)
      *option.variable = 0;
    else
      *option.variable = Clamped(option, Readsetting(option.key, Defaultof(option, system)));
  }
}

void Writeoptions() {
  for (const Option& option : kOptions) Writesetting(option.key, *option.variable);
}

void Loadsettings(const Optionsystem& system, const char* programdir) {
  Readoptions(system);
  for (const Historypath& path : kHistorypaths)
    Readprofiletext(kHistory, path.key, path.defaultvalue ? path.defaultvalue : programdir,
                    std::span(path.variable, PATHLEN));
  Readexceptionranges();
}

void Savesettings() {
  Writeoptions();
  for (const Historypath& path : kHistorypaths) Writeprofiletext(kHistory, path.key, path.variable);
  Writeexceptionranges();
}
