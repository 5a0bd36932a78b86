#include "views/dump/dumptype.h"

#include <algorithm>
#include <span>

#include "base/flags.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "views/cpu/cpu.h"

const Dumptypeentry kDumptypes[22] = {
    {DUMP_HEXASCII16, "Hex", "Hex/ASCII (16 bytes)"},
    {DUMP_HEXASCII8, "Hex", "Hex/ASCII (8 bytes)"},
    {DUMP_HEXUNICODE16, "Hex", "Hex/UNICODE (16 bytes)"},
    {DUMP_HEXUNICODE8, "Hex", "Hex/UNICODE (8 bytes)"},
    {DUMP_ASCII64, "Text", "ASCII (64 chars)"},
    {DUMP_ASCII32, "Text", "ASCII (32 chars)"},
    {DUMP_UNICODE64, "Text", "UNICODE (64 chars)"},
    {DUMP_UNICODE32, "Text", "UNICODE (32 chars)"},
    {DUMP_SHORTSIGNED, "Short", "Signed decimal"},
    {DUMP_SHORTUNSIGNED, "Short", "Unsigned decimal"},
    {DUMP_SHORTHEX, "Short", "Hex"},
    {DUMP_LONGSIGNED, "Long", "Signed decimal"},
    {DUMP_LONGUNSIGNED, "Long", "Unsigned decimal"},
    {DUMP_LONGHEX, "Long", "Hex"},
    {DUMP_ADDRESS, "Long", "Address"},
    {DUMP_ADDRASCII, "Long", "Address with ASCII dump"},
    {DUMP_ADDRUNICODE, "Long", "Address with UNICODE dump"},
    {DUMP_FLOAT4, "Float", "32-bit float"},
    {DUMP_FLOAT8, "Float", "64-bit double"},
    {DUMP_FLOAT10, "Float", "80-bit long double"},
    {DUMP_DISASM, nullptr, "Disassemble"},
    {DUMP_PEHEADER, "Special", "PE header"},
};

namespace {

struct Typestep {
  uint32_t from;
  uint32_t to;
};

// Title clicks of column 1 walk these rings of related types.
constexpr Typestep kTypesteps[] = {
    {DUMP_HEXASCII16, DUMP_HEXASCII8},     {DUMP_HEXASCII8, DUMP_HEXASCII16}, {DUMP_HEXUNICODE16, DUMP_HEXUNICODE8},
    {DUMP_HEXUNICODE8, DUMP_HEXUNICODE16}, {DUMP_ASCII64, DUMP_UNICODE64},    {DUMP_UNICODE64, DUMP_ASCII64},
    {DUMP_ASCII32, DUMP_UNICODE32},        {DUMP_UNICODE32, DUMP_ASCII32},    {DUMP_SHORTSIGNED, DUMP_SHORTUNSIGNED},
    {DUMP_SHORTUNSIGNED, DUMP_SHORTHEX},   {DUMP_SHORTHEX, DUMP_SHORTSIGNED}, {DUMP_LONGSIGNED, DUMP_LONGUNSIGNED},
    {DUMP_LONGUNSIGNED, DUMP_LONGHEX},     {DUMP_LONGHEX, DUMP_LONGSIGNED},   {DUMP_FLOAT4, DUMP_FLOAT8},
    {DUMP_FLOAT8, DUMP_FLOAT10},           {DUMP_FLOAT10, DUMP_FLOAT4},
};

constexpr int kAddresswidth = 9;
constexpr int kFramedvaluewidth = 10;
constexpr int kCommentwidth = TABLE_TOEND;

// Characters of one integer or float item, the number's field included.
int Itemwidth(uint32_t kind, uint32_t size) {
  if (kind == DUMPTYPE_FLOAT) return size == 4 ? 15 : size == 8 ? 25 : 31;
  return size == 2 ? 7 : 12;
}

const char* Integertitle(uint32_t size) { return size == 2 ? "16-bit short" : "32-bit long"; }
const char* Floattitle(uint32_t size) {
  return size == 4 ? "32-bit float" : size == 8 ? "64-bit double" : "80-bit long double";
}

void Setcolumn(Columnbar& bar, int column, const char* title, int width, uint8_t mode) {
  bar.title[column] = const_cast<char*>(title);
  bar.defaultwidth[column] = width;
  bar.mode[column] = mode;
}

}  // namespace

uint32_t Dumplinestep(uint32_t type) { return std::max<uint32_t>(Dumpitemcount(type) * Dumpitemsize(type), 1); }

bool Dumptypefitsline(uint32_t type) {
  const uint32_t kind = Dumpkind(type);
  const uint32_t n = Dumpitemcount(type);
  const uint32_t s = Dumpitemsize(type);
  uint32_t longest = 0;
  switch (kind) {
    case DUMPTYPE_HEXASCII:
    case DUMPTYPE_HEXUNICODE: longest = 3 * n; break;
    case DUMPTYPE_ASCII: longest = n; break;
    case DUMPTYPE_UNICODE: longest = n * s / 2; break;
    case DUMPTYPE_SIGNED:
    case DUMPTYPE_UNSIGNED:
    case DUMPTYPE_HEX:
    case DUMPTYPE_FLOAT: longest = static_cast<uint32_t>(Itemwidth(kind, s)) * n; break;
    default: break;  // the other kinds have a fixed layout
  }
  return longest <= TABLE_MAXCHARS;
}

uint32_t Nextdumptype(uint32_t type) {
  const uint32_t code = Dumpdisplaycode(type);
  for (const Typestep& step : kTypesteps) {
    if (step.from == code) return step.to;
  }
  return 0;
}

extern "C" void Setdumptype(Dumpdescriptor* dump, uint32_t type) {
  if (!dump) return;
  Columnbar& bar = dump->table.bar;
  for (int column = 1; column <= 3; ++column) bar.mode[column] = COLUMNMODE_FLAT;
  bar.defaultwidth[0] = kAddresswidth;
  const uint32_t kind = Dumpkind(type);
  const int n = static_cast<int>(Dumpitemcount(type));
  const uint32_t s = Dumpitemsize(type);
  const int valuewidth = dump->showframes ? kFramedvaluewidth : kAddresswidth;
  const uint8_t notify = COLUMNMODE_HEADERMSG;
  const uint8_t packed = COLUMNMODE_HEADERMSG | COLUMNMODE_NOMARGIN;
  uint32_t stored = type;
  int columns = 1;
  switch (kind) {
    case DUMPTYPE_HEXASCII:
    case DUMPTYPE_HEXUNICODE:
      Setcolumn(bar, 1, "Hex dump", 3 * n, packed);
      if (kind == DUMPTYPE_HEXASCII)
        Setcolumn(bar, 2, "ASCII", n + 1, notify);
      else
        Setcolumn(bar, 2, "UNICODE", n / 2 + 1, notify);
      columns = 3;
      break;
    case DUMPTYPE_ASCII:
    case DUMPTYPE_UNICODE:
      Setcolumn(bar, 1, kind == DUMPTYPE_ASCII ? "ASCII dump" : "UNICODE dump", n + 1, notify);
      columns = 2;
      break;
    case DUMPTYPE_SIGNED:
    case DUMPTYPE_UNSIGNED:
    case DUMPTYPE_HEX:
    case DUMPTYPE_FLOAT:
      dump->itemwidth = Itemwidth(kind, s);
      Setcolumn(bar, 1, kind == DUMPTYPE_FLOAT ? Floattitle(s) : Integertitle(s), dump->itemwidth * n + 1, packed);
      columns = 2;
      break;
    case DUMPTYPE_ADDRESS:
      stored = DUMP_ADDRESS;
      Setcolumn(bar, 1, "Value", valuewidth, COLUMNMODE_FLAT);
      Setcolumn(bar, 2, "Comment", kCommentwidth, COLUMNMODE_FLAT);
      columns = 3;
      break;
    case DUMPTYPE_DISASM:
      stored = DUMP_DISASM;
      if (dump->dumptype != DUMP_DISASM) dump->commentmode = DUMPCOMMENT_COMMENTS;
      Setcolumn(bar, 1, "Hex dump", 17, COLUMNMODE_FLAT);
      Setcolumn(bar, 2, "Disassembly", 40, COLUMNMODE_FLAT);
      Setcolumn(bar, 3, "Comment", kCommentwidth,
                Hasflag(dump->table.mode, TABLEMODE_INFRAME) ? notify : uint8_t{COLUMNMODE_FLAT});
      columns = 4;
      break;
    case DUMPTYPE_ADDRASCII:
    case DUMPTYPE_ADDRUNICODE:
      stored = kind == DUMPTYPE_ADDRASCII ? DUMP_ADDRASCII : DUMP_ADDRUNICODE;
      Setcolumn(bar, 1, "Value", valuewidth, COLUMNMODE_FLAT);
      if (kind == DUMPTYPE_ADDRASCII)
        Setcolumn(bar, 2, "ASCII", 5, notify);
      else
        Setcolumn(bar, 2, "UNICODE", 3, notify);
      Setcolumn(bar, 3, "Comment", kCommentwidth, COLUMNMODE_FLAT);
      columns = 4;
      break;
    case DUMPTYPE_SPECIAL:
      stored = DUMP_PEHEADER;
      Setcolumn(bar, 1, "Hex dump", 13, COLUMNMODE_FLAT);
      Setcolumn(bar, 2, "Data", 20, COLUMNMODE_FLAT);
      Setcolumn(bar, 3, "Comment", kCommentwidth, COLUMNMODE_FLAT);
      columns = 4;
      break;
    default: break;
  }
  bar.columns = columns;
  dump->dumptype = stored;
  Setdumpbackupview(dump, 0);
  Defaultbar(&bar);
}

extern "C" void Setdumpbackupview(Dumpdescriptor* dump, int showbackup) {
  if (!dump) return;
  Columnbar& bar = dump->table.bar;
  if (Hasflag(dump->menu, DUMPMENU_STACKPANE)) {
    bar.title[0] = const_cast<char*>(dump->size != 0 && Cpustacklocked() ? "Locked" : "Address");
    return;
  }
  if (!dump->backup) showbackup = 0;
  bar.mode[0] = dump->backup ? COLUMNMODE_HEADERMSG : COLUMNMODE_FLAT;
  if (showbackup) {
    bar.title[0] = const_cast<char*>("Backup");
    dump->dumptype |= DUMPTYPE_BACKUP;
  } else {
    bar.title[0] = const_cast<char*>(dump->filecopy ? "Offset" : "Address");
    dump->dumptype &= ~uint32_t{DUMPTYPE_BACKUP};
  }
}
