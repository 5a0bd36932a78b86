// Rendering call arguments by their described types.
#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>

#include "analysis/callpairs/callpairs.h"
#include "base/bytes.h"
#include "base/text.h"
#include "codec/codenames/codenames.h"
#include "codec/known/database.h"
#include "codec/known/known.h"
#include "codec/known/platform.h"
#include "engine/settings/options.h"
#include "karveth/analysis.h"
#include "karveth/disasm.h"
#include "karveth/dump.h"
#include "karveth/known.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/platform.h"
#include "karveth/resources.h"

namespace {

constexpr uint32_t kInvalidhandle = 0xFFFFFFFF;
constexpr size_t kPiecelimit = 252;
constexpr size_t kNamelimit = 255;

// The text being built in a caller's buffer of TEXTLEN.
class Argumenttext {
 public:
  explicit Argumenttext(char* text) : builder_({text, TEXTLEN}) {}
  Textbuilder& builder() { return builder_; }
  size_t size() const { return static_cast<size_t>(builder_.length()); }
  // Appends a piece only when the whole then holds at most 252 characters.
  bool piece(std::string_view text) {
    if (size() + text.size() > kPiecelimit) return false;
    builder_.add(text);
    return true;
  }
  void purge(std::string_view characters) {
    std::string_view view = builder_.view();
    while (!view.empty() && characters.find(view.back()) != std::string_view::npos) view.remove_suffix(1);
    builder_.truncate(view.size());
  }

 private:
  Textbuilder builder_;
};

std::string_view Textat(const char* text, const char* limit) {
  return {text, strnlen(text, static_cast<size_t>(limit - text))};
}

void Appendcharacter(Argumenttext& out, uint32_t value, bool wide) {
  char piece[TEXTLEN];
  Textbuilder text(piece);
  if (wide) {
    text.addf("%04X ", value & 0xFFFF);
    if ((value & 0xFF00) == 0) text.advance(Decodecharacter(text.tail().data(), value & 0xFF));
  } else {
    text.addf("%02X ", value & 0xFF);
    text.advance(Decodecharacter(text.tail().data(), value & 0xFF));
  }
  out.piece(Trimright(text.view()));
}

void Appendstring(Argumenttext& out, uint32_t address, bool wide) {
  char piece[TEXTLEN];
  const int room = static_cast<int>(std::min<size_t>(253 - std::min<size_t>(out.size(), 253), TEXTLEN));
  if (room < 5) return;
  const int length = wide ? Decodeunicode(address, piece, room) : Decodeascii(address, piece, room, DECODEASCII_ALWAYS);
  out.builder().add(std::string_view(piece, static_cast<size_t>(length)));
}

std::string_view Shorten(std::string_view text, char* buffer) {
  if (text.size() <= 32) return text;
  Formattext({buffer, TEXTLEN}, "%.29s...", std::string(text).c_str());
  return buffer;
}

void Appendwindow(Argumenttext& out, uint32_t handle) {
  if (handle == 0) return void(out.piece("NULL"));
  if (handle == kInvalidhandle) return void(out.piece("INVALID_HANDLE"));
  out.builder().addf("%08X", handle);
  Windowfacts facts{};
  if (!Askwindow(handle, facts)) return;
  char text[TEXTLEN], shorttext[TEXTLEN], shortclass[TEXTLEN];
  Textbuilder details(text);
  if (facts.text[0]) details.addf("'%s',", std::string(Shorten(facts.text, shorttext)).c_str());
  if (facts.classname[0]) details.addf("class='%s',", std::string(Shorten(facts.classname, shortclass)).c_str());
  if (facts.procedure) details.addf("wndproc=%08X,", facts.procedure);
  if (facts.parent) details.addf("parent=%08X", facts.parent);
  std::string_view shown = details.view();
  if (shown.ends_with(',')) shown.remove_suffix(1);
  if (!shown.empty()) out.builder().addf(" (%.*s)", static_cast<int>(shown.size()), shown.data());
}

void Appendhandle(Argumenttext& out, uint32_t handle) {
  static constexpr const char* kKinds[] = {" (window)", " (pen)", " (brush)", " (DC)", " (metafile DC)",
                                           " (palette)", " (font)", " (bitmap)", " (region)", " (metafile)",
                                           " (memory DC)", " (ExtPen)", " (EnhMetafile DC)", " (EnhMetafile)"};
  if (handle == 0) return void(out.piece("NULL"));
  if (handle == kInvalidhandle) return void(out.piece("INVALID_HANDLE"));
  out.builder().addf("%08X", handle);
  // A window is no drawing object: the object query answers 0 for it.
  Windowfacts facts{};
  const int kind = Askobjecttype(handle);
  if (kind > 0 && kind < 14) out.builder().add(kKinds[kind]);
  else if (kind == 0 && Askwindow(handle, facts)) out.builder().add(kKinds[0]);
}

void Appendmodulehandle(Argumenttext& out, uint32_t handle) {
  if (handle == 0) return void(out.piece("NULL"));
  if (handle == kInvalidhandle) return void(out.piece("INVALID_HANDLE"));
  out.builder().addf("%08X", handle);
  const Module* module = Findmodule(handle);
  if (module && module->base == handle) {
    const std::string_view name = Fieldtext(module->shortname);
    out.builder().addf(" (%.*s)", static_cast<int>(name.size()), name.data());
  }
}

void Appendmessage(Argumenttext& out, uint32_t calladdress, uint32_t address, bool wide);

void Renderletter(Argumenttext& out, char letter, uint32_t v, uint32_t calladdress) {
  Textbuilder& text = out.builder();
  switch (letter) {
    case 'A':
    case 'M':
    case 'S': Appendstring(out, v, false); break;
    case 'B': text.add(v ? "TRUE" : "FALSE"); break;
    case 'C': Appendcharacter(out, v, false); break;
    case 'F': {
      char number[TEXTLEN];
      Printfloat4(number, std::bit_cast<float>(v));
      text.add(number);
      break;
    }
    case 'H': text.addf("%X", v); break;
    case 'I':
      if (v < 10) text.addf("%X", v);
      else text.addf("%X (%i.)", v, static_cast<int32_t>(v));
      break;
    case 'L': Appendhandle(out, v); break;
    case 'N':
    case 'O':
    case 'T': Appendstring(out, v, true); break;
    case 'P':
      if (v == 0) text.add("NULL");
      else text.advance(std::max(0, Decodeaddress(v, 0, ADDRMODE_OFFSET, text.tail().data(),
                                                  static_cast<int>(text.tail().size()), nullptr)));
      break;
    case 'R': {
      char string[TEXTLEN];
      Module* module = Findmodule(calladdress);
      if (module && Getresourcestring(module, v, string) > 0) {
        const int room = std::max(0, 246 - static_cast<int>(out.size()));
        text.addf("STRING \"%.*s\"", room, string);
      } else if (v < 10) {
        text.addf("%X", v);
      } else {
        text.addf("%X (%i.)", v, static_cast<int32_t>(v));
      }
      break;
    }
    case 'U':
      if (v < 10) text.addf("%X", v);
      else text.addf("%X (%u.)", v, v);
      break;
    case 'W': Appendcharacter(out, v, true); break;
    case 'a': {
      char string[TEXTLEN];
      const int room = static_cast<int>(std::min<size_t>(TEXTLEN - 1 - out.size(), TEXTLEN));
      if (room >= 5) text.add(std::string_view(string, Decodeascii(v, string, room, DECODEASCII_TEXTORADDRESS)));
      break;
    }
    case 'e':
      if (const char* name = Findcodename(CODESLOT_ERRORS, v)) text.addf("%.*s", 250, name);
      else text.addf("%X (%i.)", v, static_cast<int32_t>(v));
      break;
    case 'm':
    case 'n': Appendmessage(out, calladdress, v, letter == 'n'); break;
    case 'o': Appendmodulehandle(out, v); break;
    case 'r': {
      if (v == 0) return void(text.add("NULL"));
      int32_t rectangle[4];
      if (Readmemory(rectangle, v, sizeof rectangle, MEMMODE_USER | MEMMODE_SILENT) != sizeof rectangle)
        return void(text.addf("%08X ???", v));
      text.addf("%08X {%i.,%i.,%i.,%i.}", v, rectangle[0], rectangle[1], rectangle[2], rectangle[3]);
      break;
    }
    case 'u': {
      text.addf("%08X ", v);
      char string[TEXTLEN];
      const int room = static_cast<int>(std::min<size_t>(TEXTLEN - 1 - out.size(), TEXTLEN));
      if (room >= 5) text.add(std::string_view(string, Decodeascii(v, string, room, DECODEASCII_ONLYSTRING)));
      break;
    }
    case 'w': Appendwindow(out, v); break;
    default: break;
  }
}

// The walk of a type's keys over one value: the part of the value that the keys look at (`c`), and whether one of
// the alternatives has been written. Each key's step returns false where the walk ends.
struct Keywalk {
  Argumenttext& out;
  const char* at;
  const char* limit;
  uint32_t v;
  uint32_t c = v;
  bool done = false;
  bool lastifmatched = false;

  std::optional<uint32_t> u32() {
    if (limit - at < 4) return std::nullopt;
    const uint32_t value = Load<uint32_t>(at);
    at += 4;
    return value;
  }
  std::string_view text() {
    const std::string_view value = Textat(at, limit);
    at += value.size() + (at + value.size() < limit ? 1 : 0);
    return value;
  }
  // Writes the first alternative that applies; later ones are passed over.
  bool choose(std::string_view piece) {
    if (done) return true;
    done = true;
    return out.piece(piece);
  }

  bool mask() {
    const auto mask = u32();
    if (!mask) return false;
    c = v & *mask;
    done = false;
    return true;
  }
  // The bits of the mask shifted down, sign-extended from the highest of them with `signedfield`.
  bool field(bool signedfield) {
    const auto mask = u32();
    if (!mask) return false;
    c = *mask == 0 ? 0u : (v & *mask) >> std::countr_zero(*mask);
    if (signedfield && *mask) {
      const uint32_t top = (*mask >> std::countr_zero(*mask));
      const uint32_t highest = uint32_t{1} << (std::bit_width(top) - 1);
      if (c & highest) c |= ~(highest | (highest - 1));
    }
    done = false;
    return true;
  }
  bool matchif() {
    const auto number = u32();
    if (!number) return false;
    const std::string_view name = text();
    lastifmatched = c == *number && !done;
    return !lastifmatched || choose(name);
  }
  void trystring(bool unicode) {
    constexpr uint32_t kHighword = 16;
    const uint32_t high = c >> kHighword;
    if (high == 0 || high == 0xFFFF || done) return;
    done = true;
    Appendstring(out, c, unicode);
  }
  void elsecharacter(bool wide) {
    if (done) return;
    done = true;
    Appendcharacter(out, c, wide);
  }
  void tryordinal() {
    constexpr uint32_t kOrdinals = 0x10000;
    if (c >= kOrdinals || done) return;
    done = true;
    out.piece(Formatted("#%i", c).view());
  }
  bool bit(bool whenset) {
    const auto bits = u32();
    if (!bits) return false;
    const std::string_view name = text();
    const bool set = (c & *bits) != 0;
    return set != whenset || done || out.piece(name);
  }
  bool bithex() {
    const auto bits = u32();
    if (!bits) return false;
    if ((c & *bits) != 0 && !done) out.piece(Formatted("%X", c & *bits).view());
    return true;
  }
  // SET lists its description after an IF that matched; SETDUMMY lists an empty one.
  void set(bool described, const char** list, int& listed) {
    const char* description = described ? at : "";
    if (described) text();
    if (list && lastifmatched && listed < CALLDECODE_MAXMESSAGEITEMS) {
      list[listed++] = description;
      list[listed] = nullptr;
    }
  }
};

Text Hexadecimal(uint32_t value) { return Formatted("%X", value); }
Text Signeddecimal(uint32_t value) { return Formatted("%i.", static_cast<int32_t>(value)); }

// Walks a type's keys over the value; SET descriptions go to `list` when one is given.
void Interpretkeys(Argumenttext& out, const char* keys, const char* limit, uint32_t v, const char** list, int& listed) {
  Keywalk walk{out, keys, limit, v};
  bool going = true;
  while (going && walk.at < limit) {
    const uint8_t key = static_cast<uint8_t>(*walk.at++);
    switch (key) {
      case KNOWNKEY_END: return;
      case KNOWNKEY_TEXT: going = out.piece(walk.text()); break;
      case KNOWNKEY_MASK: going = walk.mask(); break;
      case KNOWNKEY_FIELD:
      case KNOWNKEY_SIGFIELD: going = walk.field(key == KNOWNKEY_SIGFIELD); break;
      case KNOWNKEY_HEX: out.piece(Hexadecimal(walk.c).view()); break;
      case KNOWNKEY_INT: out.piece(Signeddecimal(walk.c).view()); break;
      case KNOWNKEY_UINT: out.piece(Formatted("%u.", walk.c).view()); break;
      case KNOWNKEY_IF: going = walk.matchif(); break;
      case KNOWNKEY_TRYASCII:
      case KNOWNKEY_TRYUNICODE: walk.trystring(key == KNOWNKEY_TRYUNICODE); break;
      case KNOWNKEY_ELSE: going = walk.choose(walk.text()); break;
      case KNOWNKEY_ELSEHEX: walk.choose(Hexadecimal(walk.c).view()); break;
      case KNOWNKEY_ELSEINT: walk.choose(Signeddecimal(walk.c).view()); break;
      case KNOWNKEY_ELSECHAR:
      case KNOWNKEY_ELSEWCHAR: walk.elsecharacter(key == KNOWNKEY_ELSEWCHAR); break;
      case KNOWNKEY_BIT:
      case KNOWNKEY_BITZ: going = walk.bit(key == KNOWNKEY_BIT); break;
      case KNOWNKEY_BITHEX: going = walk.bithex(); break;
      case KNOWNKEY_PURGE: out.purge(",|:"); break;
      case KNOWNKEY_OTHERWISE: going = !walk.done; break;
      case KNOWNKEY_TRYORDINAL: walk.tryordinal(); break;
      case KNOWNKEY_SET:
      case KNOWNKEY_SETDUMMY: walk.set(key == KNOWNKEY_SET, list, listed); break;
      case KNOWNKEY_CHAR: Appendcharacter(out, walk.c, false); break;
      default: break;
    }
  }
}

// Renders a value by one item into `out`, collecting SET descriptions into `list`.
void Renderitem(Argumenttext& out, uint32_t calladdress, std::string_view type, char letter, uint32_t v,
                const char** list, int& listed) {
  if (letter) return Renderletter(out, letter, v, calladdress);
  const std::string name(type.substr(0, KNOWN_MAXTYPENAME));
  const Knowntype* found = Findknowntype(name.c_str());
  if (!found) return;
  const char* limit = gKnowntypes.text + gKnowntypes.textlength;
  const char* keys = found + strnlen(found, static_cast<size_t>(limit - found)) + 1;
  Interpretkeys(out, keys, limit, v, list, listed);
}

void Appendmessage(Argumenttext& out, uint32_t calladdress, uint32_t address, bool wide) {
  if (address == 0) return void(out.piece("NULL"));
  struct {
    uint32_t window, message, wparam, lparam, time, x, y;
  } record;
  static_assert(sizeof record == 28);
  if (Readmemory(&record, address, sizeof record, MEMMODE_USER | MEMMODE_SILENT) != sizeof record)
    return void(out.piece("???"));
  char scratch[TEXTLEN];
  const char* items[CALLDECODE_MAXMESSAGEITEMS + 1] = {nullptr};
  Decodeknownargument(calladdress, wide ? "WM_W:" : "WM_X:", record.message, 1, scratch, nullptr, items);
  if (out.size() < 240) out.builder().addf("%.*s", static_cast<int>(240 - out.size()), scratch);
  if (record.window && out.size() < 242) {
    out.builder().addf(" hw = %X", record.window);
    Windowfacts facts{};
    if (out.size() < 192 && Askwindow(record.window, facts)) {
      auto cut = [](const char* text) { return std::strlen(text) > 30 ? std::string(text, 27) + "..." : std::string(text); };
      if (facts.text[0]) out.builder().addf(" (\"%s\")", cut(facts.text).c_str());
      else if (facts.classname[0]) out.builder().addf(" (class=\"%s\")", cut(facts.classname).c_str());
    }
  }
  static const char* const kPlain[] = {"wParam@H=wParam", "lParam@H=lParam", nullptr};
  const char* const* descriptions = items[0] ? items : kPlain;
  for (int k = 0; descriptions[k]; ++k) {
    const std::string_view description = descriptions[k];
    uint32_t value = 0;
    if (description.starts_with("wParam@")) value = record.wparam;
    else if (description.starts_with("lParam@")) value = record.lparam;
    else continue;
    char part[TEXTLEN];
    const std::string item(description.substr(7));
    Decodeknownargument(calladdress, item.c_str(), value, 1, part, nullptr, nullptr);
    if (out.size() < 240) out.builder().addf(" %.*s", static_cast<int>(240 - out.size()), part);
  }
}

// Where "{[+1000]}" lets register tracing find a value: the address that the suffix names, or nothing.
std::optional<uint32_t> Suffixvalue(std::string_view suffix, uint32_t calladdress) {
  bool indirect = false;
  if (suffix.starts_with("[")) {
    indirect = true;
    suffix.remove_prefix(1);
  }
  uint32_t base = 0;
  if (suffix.starts_with("+")) {
    const Module* module = Findmodule(calladdress);
    if (!module) return std::nullopt;
    base = module->base;
    suffix.remove_prefix(1);
  }
  uint32_t number = 0;
  size_t digits = 0;
  while (digits < suffix.size() && Hexvalue(suffix[digits]) >= 0) number = number * 16 + Hexvalue(suffix[digits++]);
  const uint32_t value = base + number;
  if (!indirect) return value;
  uint32_t read = 0;
  if (Readmemory(&read, value, 4, MEMMODE_USER | MEMMODE_SILENT) != 4) return std::nullopt;
  return read;
}

}  // namespace

int Decodeknownargument(uint32_t calladdress, const char* item, uint32_t value, int valueknown, char* text, char* mask,
                        const char** messageitems) {
  if (messageitems) messageitems[0] = nullptr;
  if (!gKnownloaded || !item || !item[0] || !text) return 0;
  text[0] = '\0';
  // The caller's item stays as it is: fixed texts and descriptions inside the database are passed here.
  std::string_view description = item;
  bool derived = false;
  const size_t open = description.find('{');
  if (description.ends_with('}') && open != std::string_view::npos) {
    const std::string_view suffix = description.substr(open + 1, description.size() - open - 2);
    description = description.substr(0, open);
    if (gTraceregisters && !valueknown) {
      if (const std::optional<uint32_t> traced = Suffixvalue(suffix, calladdress)) {
        value = *traced;
        valueknown = 1;
        derived = true;
      }
    }
  }
  const size_t separator = description.find_first_of(":=");
  const std::string_view type = description.substr(0, separator);
  const std::string_view name =
      separator == std::string_view::npos ? std::string_view() : description.substr(separator + 1).substr(0, kNamelimit);
  const char letter = separator == 1 && description[1] == '=' ? description[0] : '\0';
  Argumenttext out(text);
  if (!name.empty() || derived) {
    out.builder().addf("%.*s %s ", static_cast<int>(name.size()), name.data(), derived ? "=>" : "=");
  }
  const size_t prefix = out.size();
  int listed = 0;
  if (valueknown) Renderitem(out, calladdress, type, letter, value, messageitems, listed);
  out.purge(" ,|:=");
  const int length = static_cast<int>(out.size());
  if (mask) {
    std::memset(mask, 0, TEXTLEN - 1);
    std::memset(mask, KNOWNMASK_NAME, std::min<size_t>(prefix, static_cast<size_t>(length)));
  }
  return length;
}

Calldecode* Initcalldecode(Calldecode* decode) {
  if (!decode) return nullptr;
  decode->name[0] = '\0';
  decode->calladdress = 0;
  decode->arguments = nullptr;
  decode->byjump = 0;
  decode->format[0] = '\0';
  decode->wordsread = 0;
  decode->messageitems[0] = nullptr;
  decode->message = 0;
  decode->badformat = 0;
  decode->continues = 0;
  return decode;
}

namespace {

// The items of an argument list, one by one.
std::string_view Itemat(std::string_view list, int index) {
  for (int k = 0; k < index; ++k) {
    const size_t comma = list.find(',');
    if (comma == std::string_view::npos) return {};
    list.remove_prefix(comma + 1);
  }
  return list.substr(0, list.find(','));
}

int Itemcount(std::string_view list) {
  return list.empty() ? 0 : static_cast<int>(std::count(list.begin(), list.end(), ',')) + 1;
}

void Readformat(Calldecode& decode, uint32_t address, bool wide) {
  const Memoryblock* block = Findmemory(address);
  if (!block) return;
  const uint64_t end = uint64_t{block->base} + block->size;
  if (wide) {
    uint16_t characters[255] = {};
    const uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(sizeof characters, end - address)) & ~1u;
    if (Readmemory(characters, address, size, MEMMODE_USER | MEMMODE_SILENT) != size) return;
    const int count = static_cast<int>(std::find(characters, characters + size / 2, 0) - characters);
    Widetoansi(characters, count, decode.format, TEXTLEN);
  } else {
    const uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(255, end - address));
    if (Readmemory(decode.format, address, size, MEMMODE_USER | MEMMODE_SILENT) != size) {
      decode.format[0] = '\0';
      return;
    }
    decode.format[size] = '\0';
  }
}

}  // namespace

int Preparecalldecode(Calldecode* decode, uint32_t calladdress, uint32_t callee, uint32_t stackaddress, int tryaddress) {
  Calldecode scratch;
  if (!decode) decode = &scratch;
  Initcalldecode(decode);
  decode->calladdress = calladdress;
  const char* description = nullptr;
  uint8_t bytes[16] = {};
  const Memoryblock* block = Findmemory(calladdress);
  uint32_t count = 0;
  if (block) {
    count = static_cast<uint32_t>(std::min<uint64_t>(sizeof bytes, uint64_t{block->base} + block->size - calladdress));
    if (Readmemory(bytes, calladdress, count, MEMMODE_USER | MEMMODE_SILENT) != count) count = 0;
  }
  Disasmresult result;
  const uint32_t length = count ? Disasm(bytes, count, calladdress, nullptr, &result, DISASMMODE_COMMENTS, 0) : 0;
  const int kind = length ? result.commandtype & 0xF0 : 0;
  if (kind == CMDCLASS_CALL || kind == CMDCLASS_JMP) {
    if (callee == 0) {
      const int pair = Findcallsfrom(calladdress);
      if (pair < gCallpaircount && gCallpairs[pair].caller == calladdress && gCallpairs[pair].callee != 0 &&
          gCallpairs[pair].callee != 0xFFFFFFFF)
        callee = gCallpairs[pair].callee;
    }
    if (callee) description = Findknownfunction(callee, FINDKNOWN_CODE, 0, decode->name);
    if (!description && result.destination) description = Findknownfunction(result.destination, FINDKNOWN_CODE, 0, decode->name);
    if (!description && result.infovalid[0]) description = Findknownfunction(result.infoaddress[0], FINDKNOWN_SLOT, 0, decode->name);
    if (!description && gGuessarguments) description = Findstdfunction(calladdress, bytes, nullptr, count, decode->name, callee);
    decode->byjump = kind == CMDCLASS_JMP;
  }
  if (!description && tryaddress) {
    description = Findknownfunction(calladdress, FINDKNOWN_CODE, 0, decode->name);
    decode->byjump = 1;
  }
  if (!description) return 1;
  decode->arguments = description + 1;
  if (stackaddress) {
    if (const Memoryblock* stack = Findmemory(stackaddress)) {
      const uint64_t words = (uint64_t{stack->base} + stack->size - stackaddress) / 4;
      decode->wordsread = static_cast<int32_t>(std::min<uint64_t>(words, CALLDECODE_MAXWORDS));
      if (Readmemory(decode->words, stackaddress, decode->wordsread * 4, MEMMODE_USER | MEMMODE_SILENT) !=
          static_cast<uint32_t>(decode->wordsread * 4))
        decode->wordsread = 0;
    }
  }
  if (decode->wordsread <= 0) return 0;
  const std::string_view list = decode->arguments;
  const int items = Itemcount(list);
  int listed = 0;
  for (int k = 0; k < items; ++k) {
    const int word = k + decode->byjump;
    if (word >= decode->wordsread) break;
    const std::string_view item = Itemat(list, k);
    if (item.starts_with("WM_X:") || item.starts_with("WM_W:")) {
      decode->message = decode->words[word];
      char scratchtext[TEXTLEN];
      const char* found[CALLDECODE_MAXMESSAGEITEMS + 1] = {nullptr};
      Decodeknownargument(calladdress, item.starts_with("WM_X:") ? "WM_X:" : "WM_W:", decode->message, 1, scratchtext,
                          nullptr, found);
      for (int f = 0; found[f] && listed < CALLDECODE_MAXMESSAGEITEMS; ++f) decode->messageitems[listed++] = found[f];
      decode->messageitems[listed] = nullptr;
    } else if (item.starts_with("m=") || item.starts_with("n=")) {
      uint32_t record[7];
      if (Readmemory(record, decode->words[word], sizeof record, MEMMODE_USER | MEMMODE_SILENT) == sizeof record)
        decode->message = record[1];
    }
  }
  for (int k = 0; k < items; ++k) {
    const std::string_view item = Itemat(list, k);
    if (item.size() < 2 || item[1] != '=' || std::string_view("MOST").find(item[0]) == std::string_view::npos) continue;
    const int word = k + decode->byjump;
    if (word < decode->wordsread) {
      Readformat(*decode, decode->words[word], item[0] == 'O' || item[0] == 'T');
      decode->formatunicode = item[0] == 'O' || item[0] == 'T';
      decode->formatscan = item[0] == 'S' || item[0] == 'T';
    }
    break;
  }
  return 0;
}

namespace {

struct Conversion {
  std::string item;    // empty: none
  bool twowords = false;
  bool bad = false;
};

// The conversion of the format that covers argument slot `slot`, counted from `first`.
Conversion Formatconversion(const Calldecode& decode, int first, int slot) {
  const std::string_view format = decode.format;
  int position = first;
  for (size_t at = 0; at < format.size(); ++at) {
    if (format[at] != '%') continue;
    const size_t start = at++;
    if (at < format.size() && format[at] == '%') continue;
    while (at < format.size() && std::string_view("-+ #0").find(format[at]) != std::string_view::npos) ++at;
    auto star = [&]() -> bool {
      if (at < format.size() && format[at] == '*') {
        ++at;
        return true;
      }
      while (at < format.size() && Isdigit(format[at])) ++at;
      return false;
    };
    if (star()) {
      if (position == slot) return {"I=<*>"};
      ++position;
    }
    if (at < format.size() && format[at] == '.') {
      ++at;
      if (star()) {
        if (position == slot) return {"I=<*>"};
        ++position;
      }
    }
    char size = 0;
    if (at < format.size() && std::string_view("LNhl").find(format[at]) != std::string_view::npos) size = format[at++];
    if (at >= format.size()) return {"", false, true};
    const char c = format[at];
    const bool h = size == 'h', l = size == 'l';
    const bool unicode = decode.formatunicode != 0;
    char letter = 0;
    bool twowords = false;
    switch (c) {
      case 'C': letter = (!unicode && !h) || l ? 'W' : 'C'; break;
      case 'S': letter = (!unicode && !h) || l ? 'N' : 'A'; break;
      case 'c': letter = (unicode && !h) || l ? 'W' : 'C'; break;
      case 's': letter = (unicode && !h) || l ? 'N' : 'A'; break;
      case 'd':
      case 'i': letter = 'I'; break;
      case 'u': letter = 'U'; break;
      case 'o':
      case 'x':
      case 'X': letter = 'H'; break;
      case 'p': letter = 'P'; break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        if (size == 'l' || size == 'L') return {"", false, true};
        letter = 'F';
        // A printing function receives a double: two stack words. A scanning one receives a pointer.
        twowords = !decode.formatscan;
        if (decode.formatscan) letter = 'P';
        break;
      default: return {"", false, true};
    }
    const std::string_view spelled = format.substr(start, at + 1 - start);
    std::string name(spelled.substr(0, 127));
    if (spelled.size() > 127) name = std::string(spelled.substr(0, 124)) + "...";
    Conversion conversion{std::string(1, letter) + "=<" + name + ">", twowords};
    if (position == slot) return conversion;
    if (twowords && position + 1 == slot) return {"D=<" + name + ">"};
    position += twowords ? 2 : 1;
  }
  return {};
}

}  // namespace

int Decodecallargument(Calldecode* decode, int index, char* text, char* mask, int describeonly) {
  if (!decode || index < 0 || index > 31 || !text || !decode->arguments) return 0;
  text[0] = '\0';
  if (mask) std::memset(mask, 0, TEXTLEN - 1);
  decode->badformat = 0;
  decode->continues = 0;
  const int k = index - decode->byjump;
  if (k == -1) {
    Textbuilder out({text, TEXTLEN});
    out.addf("CALL to %.245s", decode->name);
    if (mask) std::memset(mask + 8, KNOWNMASK_CALLTO, out.length() - 8);
    if (!describeonly && out.room() > 24 && index < decode->wordsread) {
      if (const uint32_t call = Isretaddr(decode->words[index], nullptr)) {
        out.add(" from ");
        out.advance(std::max(0, Decodeaddress(call, 0, ADDRMODE_THUNKS, out.tail().data(), static_cast<int>(out.tail().size()), nullptr)));
      }
    }
    return out.length();
  }
  const std::string_view list = decode->arguments;
  const int items = Itemcount(list);
  std::string item(Itemat(list, k));
  if (k >= items || item == "...") {
    const int ellipsis = list.ends_with("...") ? items - 1 : items;
    const Conversion conversion = Formatconversion(*decode, ellipsis, k);
    if (conversion.bad) decode->badformat = 1;
    item = conversion.item;
    if (conversion.twowords && !describeonly) {
      if (index + 1 >= decode->wordsread) return 0;
      decode->continues = 1;
      const double number = std::bit_cast<double>(uint64_t{decode->words[index]} | uint64_t{decode->words[index + 1]} << 32);
      const std::string_view name = std::string_view(item).substr(2);
      Textbuilder out({text, TEXTLEN});
      out.addf("%.*s = ", static_cast<int>(name.size()), name.data());
      if (mask) std::memset(mask, KNOWNMASK_NAME, out.length());
      out.advance(Printfloat8(out.tail().data(), number));
      return out.length();
    }
    if (conversion.twowords) decode->continues = 1;
  }
  if (item.empty() || index >= decode->wordsread) return 0;
  if (decode->messageitems[0]) {
    const size_t separator = item.find_first_of(":=");
    const std::string_view name = separator == std::string::npos ? std::string_view() : std::string_view(item).substr(separator + 1);
    for (int m = 0; decode->messageitems[m]; ++m) {
      const std::string_view candidate = decode->messageitems[m];
      if (!name.empty() && candidate.size() > name.size() && candidate.starts_with(name) && candidate[name.size()] == '@') {
        item = std::string(candidate.substr(name.size() + 1));
        break;
      }
    }
  }
  if (describeonly) return Copytext({text, TEXTLEN}, item);
  return Decodeknownargument(decode->calladdress, item.c_str(), decode->words[index], 1, text, mask, nullptr);
}
