#include <cstring>
#include <vector>

#include "engine/opening/executable.h"
#include "engine/opening/filters.h"
#include "engine/opening/history.h"
#include "engine/settings/profile.h"
#include "engine/startup/startup.h"
#include "karveth/opening.h"
#include "tests/fake/profile.h"
#include "tests/unit/check.h"

namespace {

// Splits a filter text into its NUL-separated strings.
std::vector<std::string> Strings(const std::string& filters) {
  std::vector<std::string> parts;
  for (size_t at = 0; at < filters.size() && filters[at];) {
    const size_t end = filters.find('\0', at);
    parts.push_back(filters.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

void Writehistory(std::initializer_list<std::string> paths) {
  int i = 0;
  for (const std::string& path : paths) {
    const std::string key = "Executable[" + std::to_string(i) + "]";
    Writeprofiletext("History", key.c_str(), path.c_str());
    Writeprofiletext("Arguments", key.c_str(), ("args" + std::to_string(i)).c_str());
    ++i;
  }
}

std::vector<std::string> Historypaths() {
  std::vector<std::string> paths;
  for (int i = 0; i < HISTORY_ENTRIES; ++i) paths.push_back(Readhistoryentry(i).path);
  return paths;
}

// A file image with a DOS header, a PE header at 0x80 and a full optional header.
std::vector<uint8_t> Peimage(uint16_t machine, uint16_t characteristics, uint16_t subsystem, uint32_t alignment) {
  std::vector<uint8_t> image(0x80 + 24 + 224);
  auto put16 = [&](size_t at, uint16_t value) { std::memcpy(&image[at], &value, 2); };
  auto put32 = [&](size_t at, uint32_t value) { std::memcpy(&image[at], &value, 4); };
  put16(0, 0x5A4D);
  put32(60, 0x80);
  put32(0x80, 0x4550);
  put16(0x84, machine);
  put16(0x80 + 20, 224);
  put16(0x80 + 22, characteristics);
  put32(0x80 + 24 + 32, alignment);
  put16(0x80 + 24 + 68, subsystem);
  return image;
}

Exefacts Judge(const std::vector<uint8_t>& image, bool nt = true) {
  return Judgeexecutable(
      [&](uint32_t offset, std::span<uint8_t> buffer) {
        if (uint64_t(offset) + buffer.size() > image.size()) return false;
        std::memcpy(buffer.data(), image.data() + offset, buffer.size());
        return true;
      },
      nt);
}

}  // namespace

TEST_CASE("the filters put the path's own extension first and any file last") {
  CHECK(Strings(Buildfilters("C:\\logs\\run.log", ".txt")) ==
        std::vector<std::string>{"*.log file (*.log)", "*.log", "Text file (*.txt)", "*.txt", "Any file (*.*)",
                                 "*.*"});
  // An extension that the list holds, in any case, is not repeated; alternatives inside an entry count.
  CHECK(Strings(Buildfilters("a.DLL", ".exe;*.dll|.exe")) ==
        std::vector<std::string>{"Executable file or DLL (*.exe,*.dll)", "*.exe;*.dll", "Executable file (*.exe)",
                                 "*.exe", "Any file (*.*)", "*.*"});
  // Entries without a dot or with nothing after it are skipped, duplicates too, and the text ends in two NULs.
  const std::string filters = Buildfilters("", "exe|.|.TXT|.txt");
  CHECK(Strings(filters) == std::vector<std::string>{"Text file (*.txt)", "*.TXT", "Any file (*.*)", "*.*"});
  CHECK(filters.ends_with(std::string("\0\0", 2)));
}

TEST_CASE("no more than sixteen filters are offered") {
  std::string list;
  for (int i = 0; i < 30; ++i) list += ".x" + std::to_string(i) + "|";
  CHECK(Strings(Buildfilters("", list)).size() == 32);
}

TEST_CASE("starting an executable moves it to the top of the history and keeps the others' order") {
  Setprofiletext("");
  Writehistory({"a.exe", "b.exe", "c.exe", "d.exe", "e.exe", "f.exe"});
  Addrecentexecutable("D.EXE", "new");
  CHECK(Historypaths() == std::vector<std::string>{"D.EXE", "a.exe", "b.exe", "c.exe", "e.exe", "f.exe"});
  CHECK(Readhistoryentry(0).arguments == "new");
  CHECK(Readhistoryentry(3).arguments == "args2");
  // A new one pushes the oldest out.
  Addrecentexecutable("g.exe", nullptr);
  CHECK(Historypaths() == std::vector<std::string>{"g.exe", "D.EXE", "a.exe", "b.exe", "c.exe", "e.exe"});
  CHECK(Readhistoryentry(0).arguments.empty());
  Addrecentexecutable("", "x");
  CHECK(Historypaths()[0] == "g.exe");

  char path[PATHLEN], arguments[ARGUMENTSLEN];
  CHECK(Gethistoryentry(HISTORY_FIRSTID + 1, path, arguments) == 0);
  CHECK(std::string(path) == "D.EXE");
  CHECK(Gethistoryentry(HISTORY_FIRSTID + 6, path, nullptr) == -1);
  CHECK(path[0] == '\0');
}

TEST_CASE("an argument string that begins with a quote survives the settings file") {
  Setprofiletext("");
  const std::string quoted = "\"C:\\My Files\\in.txt\" -v " + std::string(4000, 'x');
  Addrecentexecutable("t.exe", quoted.c_str());
  Setprofiletext(Profiletext());
  CHECK((Readhistoryentry(0).arguments == quoted));

  Rememberarguments(quoted);
  Setprofiletext(Profiletext());
  CHECK((Readargumenthistory(0) == quoted));
}

TEST_CASE("the argument history keeps each text once, newest first") {
  Setprofiletext("");
  for (const char* text : {"one", "two", "three", "two"}) Rememberarguments(text);
  CHECK(Readargumenthistory(0) == "two");
  CHECK(Readargumenthistory(1) == "three");
  CHECK(Readargumenthistory(2) == "one");
  CHECK(Readargumenthistory(3).empty());
  Rememberarguments("");
  CHECK(Readargumenthistory(0) == "two");
  for (int i = 0; i < 30; ++i) Rememberarguments(std::to_string(i));
  CHECK(Readargumenthistory(HISTORY_ARGUMENTS - 1) == "6");
  CHECK(Readargumenthistory(HISTORY_ARGUMENTS).empty());
}

TEST_CASE("a history item shows as much of its arguments as fits") {
  CHECK(Historymenutext({"C:\\t.exe", "-a"}, true) == "C:\\t.exe -a");
  CHECK(Historymenutext({"C:\\t.exe", "-a"}, false) == "C:\\t.exe");
  CHECK(Historymenutext({std::string(252, 'p'), "-a"}, true).size() == 252);
  CHECK(Historymenutext({std::string(250, 'p'), std::string(100, 'a')}, true).size() == PATHLEN - 1);
}

TEST_CASE("the header of a file decides how it is started") {
  CHECK(Judge(Peimage(0x14C, 0x0102, 2, 0x1000)).verdict == Exeverdict::PROGRAM);
  CHECK(Judge(Peimage(0x14C, 0x0102, 3, 0x1000)).console);
  CHECK(Judge(Peimage(0x14C, 0x2102, 2, 0x1000)).verdict == Exeverdict::DLL);
  CHECK(Judge(Peimage(0x8664, 0x0022, 3, 0x1000)).verdict == Exeverdict::NOTPE);
  CHECK(Judge(Peimage(0x14C, 0x0100, 2, 0x1000)).verdict == Exeverdict::NOTPE);
  CHECK(Judge(Peimage(0x14C, 0x0102, 2, 0x200), false).verdict == Exeverdict::SUSPICIOUS);
  CHECK(Judge(Peimage(0x14C, 0x0102, 2, 0x200), true).verdict == Exeverdict::PROGRAM);
  std::vector<uint8_t> text(300, 'a');
  CHECK(Judge(text).verdict == Exeverdict::NOTPE);
  CHECK(Judge(std::vector<uint8_t>(10)).verdict == Exeverdict::UNREADABLE);
  auto farheader = Peimage(0x14C, 0x0102, 2, 0x1000);
  farheader[62] = 0x10;  // the PE header lies beyond the end of the file
  CHECK(Judge(farheader).verdict == Exeverdict::NOTPE);
}

TEST_CASE("the command line quotes the program and passes a DLL to the loader") {
  CHECK(Buildcommandline("C:\\a b\\t.exe", "", false, "C:\\K") == "\"C:\\a b\\t.exe\"");
  CHECK(Buildcommandline("C:\\t.exe", "1 2", false, "C:\\K") == "\"C:\\t.exe\" 1 2");
  CHECK(Buildcommandline("C:\\x\\d.dll", "ignored", true, "C:\\K") == "\"C:\\K\\LOADDLL.EXE\" C:\\x\\d.dll");
}
