#include "views/cpu/infolines.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>
#include <string_view>

#include "analysis/debuginfo/debuginfo.h"
#include "analysis/records/jumpreferences.h"
#include "analysis/sources/sources.h"
#include "base/path.h"
#include "base/text.h"
#include "karveth/debuginfo.h"
#include "karveth/memory.h"
#include "karveth/platform.h"

namespace {
enum : int {
  SOURCES_TEXTLIMIT = 248,  // characters of the jump-source line before "..."
  ADDRMODE_SOURCENAME = ADDRMODE_NOMODULE | ADDRMODE_SAMEMODULE | ADDRMODE_NONUMBER,
};
}  // namespace

int Infooperandcount(const Disasmresult& result) {
  int count = 0;
  while (count < DISASM_INFOSLOTS && result.operandinfo[count][0] != '\0') ++count;
  return count;
}

int Infooperandslot(const Disasmresult& result, int line) {
  const int count = Infooperandcount(result);
  return line >= 0 && line < count ? count - 1 - line : -1;
}

int Infojumpline(const Disasmresult& result) {
  const int count = Infooperandcount(result);
  return count < INFO_SOURCELINE ? count : -1;
}

Jumpsources Findjumpsources(uint32_t destination) {
  Jumpsources sources;
  Module* module = Findmodule(destination);
  if (!module || module->codesize == 0 || !module->jumpreferences || destination < module->codebase) return sources;
  const uint32_t offset = destination - module->codebase;
  const int first = Findjumpreference(module, offset);
  if (first < 0) return sources;
  int end = first;
  while (end < module->jumpreferencecount && module->jumpreferences[end].destination == offset) {
    if (module->jumpreferences[end].type == JREF_CALL) ++sources.calls;
    else ++sources.jumps;
    ++end;
  }
  sources.module = module;
  sources.references = {module->jumpreferences + first, static_cast<size_t>(end - first)};
  return sources;
}

int Formatsourcename(const Jumpsources& sources, uint32_t source, char* text, int length) {
  int written = Decodeaddress(source, sources.module ? sources.module->base : 0, ADDRMODE_SOURCENAME, text, length,
                              nullptr);
  if (written <= 0) written = Decoderelativeoffset(source, RELATIVE_NOMODULE, text, length);
  if (written <= 0) written = std::snprintf(text, static_cast<size_t>(length), "%08X", source);
  return written;
}

int Formatsourceitem(const Jumpsources& sources, size_t index, const char* unreadable, char* text) {
  constexpr size_t kMnemoniclimit = 64;
  const uint32_t source = sources.Source(index);
  std::string item;
  if (sources.references[index].type == JREF_CALL) {
    item = "CALL";
  } else if (sources.references[index].type == JREF_SWITCH) {
    item = "JMP [ ]";
  } else {
    uint8_t bytes[MEMORY_COMMANDSIZE];
    const uint32_t count = Readcommand(source, bytes);
    if (count == 0) {
      item = unreadable;
    } else {
      Disasmresult command;
      Disasm(bytes, count, source, nullptr, &command, DISASMMODE_TEXT, 0);
      const std::string_view mnemonic(command.text);
      item = mnemonic.substr(0, std::min(mnemonic.find(' '), kMnemoniclimit));
    }
  }
  item += " from ";
  char name[TEXTLEN];
  Formatsourcename(sources, source, name, TEXTLEN);
  item += name;
  return Copytext({text, TEXTLEN}, item);
}

int Formatjumpsources(const Jumpsources& sources, char* text) {
  text[0] = '\0';
  if (sources.references.empty()) return 0;
  const char* heading = sources.calls && sources.jumps ? "Local calls/jumps from"
                        : sources.calls == 1        ? "Local call from"
                        : sources.calls > 1         ? "Local calls from"
                        : sources.jumps == 1        ? "Jump from"
                                                    : "Jumps from";
  std::string line(heading);
  size_t listed = 0;
  for (; listed < sources.references.size() && line.size() < SOURCES_TEXTLIMIT; ++listed) {
    char name[TEXTLEN];
    const int length = Formatsourcename(sources, sources.Source(listed), name, SOURCES_TEXTLIMIT);
    if (line.size() + 1 + static_cast<size_t>(length) + 1 >= SOURCES_TEXTLIMIT) break;
    line.append(" ").append(name, static_cast<size_t>(length)).append(",");
  }
  if (listed < sources.references.size()) line.append("...");
  else line.pop_back();
  return Copytext({text, TEXTLEN}, line);
}

int Formatsourceline(uint32_t address, char* text) {
  constexpr int kSourcetextlimit = 253;  // the line with the source text, at most
  text[0] = '\0';
  const Sourceline* record = Getlinefromaddress(address);
  if (!record) return std::max(0, Decoderelativeoffset(address, 0, text, TEXTLEN));
  char path[PATHLEN];
  Getsourcepath(record->namekey, path);
  const std::string_view stem = Stemof(path), extension = Extensionof(path);
  int length = std::snprintf(text, TEXTLEN, "%.*s%.*s:%u. ", static_cast<int>(std::min<size_t>(stem.size(), 48)),
                             stem.data(), static_cast<int>(std::min<size_t>(extension.size(), 16)), extension.data(),
                             record->line + 1);
  length = std::clamp(length, 0, TEXTLEN - 1);
  char source[TEXTLEN];
  const int sourcelength = Getsourceline(record->namekey, record->line, source);
  if (sourcelength > 0 && length < kSourcetextlimit) {
    const int room = kSourcetextlimit - length;
    length += std::snprintf(text + length, static_cast<size_t>(TEXTLEN - length), " %.*s",
                            std::min(sourcelength, room), source);
    length = std::min(length, TEXTLEN - 1);
  }
  return length;
}
