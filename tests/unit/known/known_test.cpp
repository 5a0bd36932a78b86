// The known-function database: the description language and its errors, lookups, argument rendering over a small
// stack, and the shipped descriptions.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis/names/nametable.h"
#include "base/bytes.h"
#include "codec/codenames/codenames.h"
#include "codec/known/database.h"
#include "codec/known/known.h"
#include "engine/session/session.h"
#include "karveth/analysis.h"
#include "karveth/known.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/ui.h"
#include "tests/unit/check.h"
#include "tests/unit/scratchfolder.h"

namespace {

std::string Lastlog() { return gFakeui.log.empty() ? "" : gFakeui.log.back().text; }

bool Logged(std::string_view text) {
  for (const Fakelogline& line : gFakeui.log) {
    if (line.text == text) return true;
  }
  return false;
}

void Compilefresh(std::string_view text) {
  Discardknowndata();
  Resetfakeui();
  Compiledescriptiontext(text);
}

std::string Arguments(const char* name, int mode = FINDKNOWN_NAME) {
  char buffer[TEXTLEN];
  std::strcpy(buffer, name);
  const char* found = Findknownfunction(0, mode, 0, buffer);
  return found ? std::string(found + 1) : "(none)";
}

std::string Render(const char* item, uint32_t value) {
  char text[TEXTLEN];
  Decodeknownargument(0, item, value, 1, text, nullptr, nullptr);
  return text;
}

std::string Sourcefolder() { return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path(); }

// Every shipped description file, compiled as the build packs them.
void Compileshipped() {
  Discardknowndata();
  Resetfakeui();
  for (const auto& entry : std::filesystem::directory_iterator(Sourcefolder() + "/resources/known")) {
    if (entry.path().extension() == ".arg") REQUIRE(Compiledescriptionfile(entry.path().c_str()));
  }
}

constexpr std::string_view kSample =
    "TYPE GENERIC_X\n"
    "  BIT 80000000 \"GENERIC_READ|\"\n"
    "  BIT 40000000 \"GENERIC_WRITE|\"\n"
    "  BITZ FFFFFFFF \"0\"\n"
    "  BITHEX 0FFFFFFF\n"
    "END\n"
    "TYPE SLEEP_TIMEOUT\n  IF FFFFFFFF INFINITE\n  OTHERWISE\n  INT\n  TEXT \" ms\"\nEND\n"
    "TYPE WMCOORD\n  TEXT \"X = \"\n  SIGFIELD FFFF\n  INT\n  TEXT \" Y = \"\n  SIGFIELD FFFF0000\n  INT\nEND\n"
    "TYPE WM_X\n  IF 0 WM_NULL\n  SETDUMMY\n  IF 3 WM_MOVE\n  SET lParam \"\" WMCOORD\n"
    "  IF C WM_SETTEXT\n  SET lParam Text ASCII\n  ELSEHEX\nEND\n"
    "TYPE MENUSELECT\n  FIELD FFFF0000\n  BIT 8 \"MF_CHECKED|\"\nEND\n"
    "TYPE MF_X\n  BIT 8 \"MF_CHECKED|\"\nEND\n"
    "STDFUNC KERNEL32.GetVersion\nEND\n"
    "STDFUNC Sleep\n  Milliseconds SLEEP_TIMEOUT\nEND\n"
    "FUNCTION +strlen\n  s ASCII\nEND\n"
    "FUNCTION wsprintfA\n  s PTR\n  Format FORMAT\n  ...\nEND\n"
    "STDFUNC SendMessageA\n  hWnd HWND\n  Message WM_X\n  wParam HEX\n  lParam HEX\nEND\n"
    "STDFUNC Quoted\n  \"END\" INT\nEND\n"
    "STRUCT COFFheader\n  WORD Machine COFF_MACHINE\n  WORD \" NumberOfSections\" INT\n  BYTE:8 Name DUMMY\nEND\n";

}  // namespace

TEST_CASE("known: the description language stores entries as the lookups read them") {
  Compilefresh(kSample);
  CHECK(gKnownloaded == 1);
  CHECK(gFakeui.log.empty());
  CHECK(Arguments("Sleep") == "SLEEP_TIMEOUT:Milliseconds");
  CHECK(Arguments("Quoted") == "I=END");
  CHECK(Arguments("_strlen") == "A=s");
  CHECK(Arguments("strlen") == "A=s");
  CHECK(Arguments("wsprintfA") == "P=s,M=Format,...");
  CHECK(Arguments("COFFheader", FINDKNOWN_STRUCT) == "B2@COFF_MACHINE:Machine,B2@I= NumberOfSections,A8@D=Name");
  CHECK(Arguments("COFFheader") == "(none)");
  const Knowntype* type = Findknowntype("generic_x");
  REQUIRE(type);
  CHECK(std::string(type) == "GENERIC_X");
}

TEST_CASE("known: the first error is logged with its line and what came before stays") {
  struct Case {
    std::string_view text;
    std::string_view log;
  };
  const Case cases[] = {
      {"STDFUNC A\nEND\nSTDFUNC B\n  ...\nEND\n", "  Line 4: Ellipsys is allowed only in FUNCTION in '  ...'"},
      {"FUNCTION A\n  x INT\n", "  Line 2: END expected in '  x INT'"},
      {"TYPE T\n  TEXT x\n  SET lParam p PTR\nEND\n", "  Line 3: SETx is allowed only immediately after IF in '  SET lParam p PTR'"},
      {"TYPE T\n  SETDUMMY\nEND\n", "  Line 2: SETDUMMY is allowed only immediately after IF in '  SETDUMMY'"},
      {"TYPE T\n  MASK 1G\nEND\n", "  Line 2: Valid hex number expected in '  MASK 1G'"},
      {"TYPE T\n  FROB\nEND\n", "  Line 2: Unknown keyword in '  FROB'"},
      {"STRUCT S\n  QWORD x INT\nEND\n", "  Line 2: Unknown type of structure element in '  QWORD x INT'"},
      {"FUNCTION +M.f\nEND\n", "  Line 1: Can't apply optional underscore to module name in 'FUNCTION +M.f'"},
      {"STDFUNC A\n  x\nEND\n", "  Line 2: Name or type of argument missed in '  x'"},
      {"STDFUNC A\n  x INT y\nEND\n", "  Line 2: Extra characters on line in '  x INT y'"},
      {"hello\n", "  Line 1: FUNCTION or TYPE expected in 'hello'"},
  };
  for (const Case& test : cases) {
    CAPTURE(test.text);
    Compilefresh("STDFUNC Before\nEND\n");
    Resetfakeui();
    Compiledescriptiontext(test.text);
    CHECK(Lastlog() == test.log);
    CHECK(Arguments("Before") == "");
    CHECK(Arguments("B") == "(none)");
  }
  // Several SETs after one IF are fine.
  Compilefresh("TYPE T\n  IF 1 ONE\n  SET wParam a INT\n  SET lParam b INT\nEND\n");
  CHECK(gFakeui.log.empty());
}

TEST_CASE("known: duplicated, ambiguous and redefined entries") {
  Compilefresh(
      "STDFUNC Twice\n  a INT\nEND\nSTDFUNC Twice\n  b INT\nEND\n"
      "STDFUNC Clash\n  a INT\nEND\nSTDFUNC Clash\n  a HEX\nEND\n"
      "STDFUNC M.Own\n  a INT\nEND\nSTDFUNC Own\n  a HEX\nEND\n"
      "TYPE T\n  TEXT first\nEND\nTYPE t\n  TEXT second\nEND\n");
  CHECK(Logged("  Duplicated function: 'Twice'"));
  CHECK(Logged("  Ambiguous function:  'Clash'"));
  CHECK(Logged("  Redefined type: 'T'"));
  CHECK(Arguments("Twice") == "I=a");  // the first definition is kept
  CHECK(Arguments("Clash") == "(none)");
  CHECK(Arguments("Own") == "H=a");  // a module's entry stays apart
  CHECK(Render("T:", 0) == "second");
  CHECK(gKnownfunctions.count == 3);
}

TEST_CASE("known: the packed tables load back as they were") {
  Compilefresh(kSample);
  const std::optional<Bytebuffer> packed = Packknowntables();
  REQUIRE(packed);
  const std::string before(gKnownfunctions.text, gKnownfunctions.textlength);
  REQUIRE(Loadknownbytes(packed->span()));
  CHECK(std::string(gKnownfunctions.text, gKnownfunctions.textlength) == before);
  CHECK(Arguments("Sleep") == "SLEEP_TIMEOUT:Milliseconds");
  Bytebuffer damaged(packed->size() - 3);
  std::memcpy(damaged.data(), packed->data(), damaged.size());
  CHECK(!Loadknownbytes(damaged.span()));
  CHECK(gKnownloaded == 0);
}

TEST_CASE("known: constants come from the type keys") {
  Compilefresh(kSample);
  uint32_t value = 0;
  CHECK(Findknownconstant("GENERIC_READ", &value) == 0);
  CHECK(value == 0x80000000);
  CHECK(Findknownconstant("wm_settext", &value) == 0);
  CHECK(value == 0xC);
  CHECK(Findknownconstant("MF_CHECKED", &value) == 1);
  CHECK(Findknownconstant("NOSUCHNAME", &value) == -1);
  Compiledescriptiontext("TYPE EXTRA\n  IF 7 LATECOMER\nEND\n");
  CHECK(Findknownconstant("LATECOMER", &value) == 0);
  CHECK(value == 7);
}

TEST_CASE("known: values render by letter and by type keys") {
  Compilefresh(kSample);
  Fakereset();
  const uint8_t hello[] = {'a', 'b', 'c', 0};
  Fakememory(0x500000, hello);
  const struct {
    const char* item;
    uint32_t value;
    std::string_view text;
  } cases[] = {
      {"GENERIC_X:Access", 0xC0000000, "Access = GENERIC_READ|GENERIC_WRITE"},
      {"GENERIC_X:Access", 0, "Access = 0"},
      {"GENERIC_X:Access", 0x80000001, "Access = GENERIC_READ|1"},
      {"SLEEP_TIMEOUT:", 0x3E8, "1000. ms"},
      {"SLEEP_TIMEOUT:", 0xFFFFFFFF, "INFINITE"},
      {"WMCOORD:", 0xFFFF0005, "X = 5. Y = -1."},
      {"I=Count", 0xFFFFFFFF, "Count = FFFFFFFF (-1.)"},
      {"U=Size", 9, "Size = 9"},
      {"B=Flag", 2, "Flag = TRUE"},
      {"L=hFile", 0, "hFile = NULL"},
      {"L=hFile", 0xFFFFFFFF, "hFile = INVALID_HANDLE"},
      {"L=hFile", 6, "hFile = 00000006"},
      {"w=hOwner", 0, "hOwner = NULL"},
      {"A=Text", 0x500000, "Text = \"abc\""},
      {"WM_X:Message", 0xC, "Message = WM_SETTEXT"},
  };
  for (const auto& test : cases) {
    CAPTURE(test.item);
    CHECK(Render(test.item, test.value) == test.text);
  }
  // The caller's item is only read, also when it is a fixed text.
  static const char kFixed[] = "WM_X:";
  char mask[TEXTLEN];
  char text[TEXTLEN];
  const char* list[CALLDECODE_MAXMESSAGEITEMS + 1];
  CHECK(Decodeknownargument(0, kFixed, 3, 1, text, mask, list) == 7);
  CHECK(std::string(text) == "WM_MOVE");
  CHECK(std::string(list[0]) == "lParam@WMCOORD:");
  CHECK(list[1] == nullptr);
  Decodeknownargument(0, "A=Text", 0x500000, 1, text, mask, nullptr);
  CHECK(mask[0] == KNOWNMASK_NAME);
  CHECK(mask[6] == KNOWNMASK_NAME);
  CHECK(mask[7] == 0);
}

TEST_CASE("known: a number that would pass 252 characters is left out, and the keys go on") {
  const std::string head(200, 'x'), tail(50, 'y');
  Compilefresh("TYPE LONG_X\n  TEXT \"" + head + "\"\n  TEXT \"" + tail + "\"\n  HEX\n  TEXT \".\"\nEND\n");
  CHECK(Render("LONG_X:", 0x12345678) == head + tail + ".");
  CHECK(Render("LONG_X:", 0x1) == head + tail + "1.");
}

TEST_CASE("known: a call's stack words are decoded by the callee's description") {
  Compilefresh(kSample);
  Fakereset();
  Resetfakeui();
  REQUIRE(Createnametable() == 0);
  // CALL 00402000 at 00401000; the callee is labelled with a known name.
  const uint8_t call[] = {0xE8, 0xFB, 0x0F, 0x00, 0x00};
  Fakememory(0x401000, call);
  Fakememory(0x402000, Bytesof(uint8_t{0xC3}));
  REQUIRE(Insertname(0x402000, NAMETYPE_LABEL, "wsprintfA") == 0);
  const uint8_t format[] = "%s %d %f %d";
  const uint8_t word[] = "word";
  Fakememory(0x500000, format);
  Fakememory(0x500100, word);
  const double half = 0.5;
  uint32_t halfwords[2];
  std::memcpy(halfwords, &half, sizeof half);
  const uint32_t stack[] = {0x600000, 0x500000, 0x500100, 0x2A, halfwords[0], halfwords[1], 7};
  Memoryblock* block = Fakememory(0x12FF00, Byteview(reinterpret_cast<const uint8_t*>(stack), sizeof stack));
  REQUIRE(block);
  Calldecode decode;
  REQUIRE(Preparecalldecode(&decode, 0x401000, 0, 0x12FF00, 0) == 0);
  CHECK(std::string(decode.name) == "wsprintfA");
  CHECK(std::string(decode.format) == "%s %d %f %d");
  char text[TEXTLEN];
  const std::string_view expected[] = {"s = 00600000", "Format = \"%s %d %f %d\"", "<%s> = \"word\"", "<%d> = 2A (42.)",
                                       "<%f> = 0.5000000000000000", "<%f>", "<%d> = 7"};
  for (int index = 0; index < 7; ++index) {
    CAPTURE(index);
    Decodecallargument(&decode, index, text, nullptr, 0);
    CHECK(std::string(text) == expected[index]);
  }
  Decodecallargument(&decode, 2, text, nullptr, 1);
  CHECK(std::string(text) == "A=<%s>");
  Deletenamerange(0, 0xFFFFFFFF, 0xFF);
}

TEST_CASE("known: a message argument chooses how the later ones are shown") {
  Compilefresh(kSample);
  Fakereset();
  REQUIRE(Createnametable() == 0);
  const uint8_t call[] = {0xE8, 0xFB, 0x0F, 0x00, 0x00};
  Fakememory(0x401000, call);
  Fakememory(0x402000, Bytesof(uint8_t{0xC3}));
  REQUIRE(Insertname(0x402000, NAMETYPE_LABEL, "SendMessageA") == 0);
  const uint8_t title[] = "Title";
  Fakememory(0x500000, title);
  const uint32_t stack[] = {0, 0xC, 0, 0x500000};
  Fakememory(0x12FF00, Byteview(reinterpret_cast<const uint8_t*>(stack), sizeof stack));
  Calldecode decode;
  REQUIRE(Preparecalldecode(&decode, 0x401000, 0, 0x12FF00, 0) == 0);
  CHECK(decode.message == 0xC);
  char text[TEXTLEN];
  Decodecallargument(&decode, 3, text, nullptr, 0);
  CHECK(std::string(text) == "Text = \"Title\"");
  Deletenamerange(0, 0xFFFFFFFF, 0xFF);
}

TEST_CASE("code names: .dat faults and lookups") {
  const struct {
    std::string_view text;
    std::string_view log;
  } faults[] = {
      {"0x12 \"A\"\n", "  Line 1: Expecting name in double quotes in '0x12 \"A\"'"},
      {"G1 \"A\"\n", "  Line 1: Record must begin with hex number in 'G1 \"A\"'"},
      {"12 \"\"\n", "  Line 1: Empty name is not allowed in '12 \"\"'"},
      {"12 \"A\" more\n", "  Line 1: Extra characters on line in '12 \"A\" more'"},
      {"; note\n12 \"A\n", "  Line 2: Name must be enclosed in double quotes in '12 \"A'"},
  };
  for (const auto& fault : faults) {
    CAPTURE(fault.text);
    Resetfakeui();
    CHECK(!Compilecodenametext(fault.text));
    CHECK(Lastlog() == fault.log);
  }
  const std::optional<Bytebuffer> packed = Compilecodenametext("2 \"ERROR_FILE_NOT_FOUND\" ; a note\n0 \"ERROR_SUCCESS\"\n");
  REQUIRE(packed);
  REQUIRE(Loadcodenamebytes(CODESLOT_ERRORS, packed->span()));
  CHECK(std::string(Findcodename(CODESLOT_ERRORS, 2)) == "ERROR_FILE_NOT_FOUND");
  CHECK(Findcodename(CODESLOT_ERRORS, 3) == nullptr);
  CHECK(Findcodename(4, 0) == nullptr);
  Discardcodenames();
  // The shipped tables compile whole and hold the names the debug-event handler and the disassembler show.
  const struct {
    const char* file;
    int slot;
    int atleast;
    uint32_t code;
    std::string_view name;
  } shipped[] = {
      {"exceptns.dat", CODESLOT_EXCEPTIONS, 548, 0x40010005, "DBG_CONTROL_C"},
      {"vxd.dat", CODESLOT_VXD, 1, 0x10000, "Get_VMM_Version"},
      {"errcode.dat", CODESLOT_ERRORS, 2106, 2, "ERROR_FILE_NOT_FOUND"},
  };
  for (const auto& table : shipped) {
    CAPTURE(table.file);
    std::ifstream stream(Sourcefolder() + "/resources/codenames/" + table.file, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    Resetfakeui();
    const std::optional<Bytebuffer> bytes = Compilecodenametext(text.str());
    REQUIRE(bytes);
    REQUIRE(Loadcodenamebytes(table.slot, bytes->span()));
    CHECK(gCodenames[table.slot].count >= table.atleast);
    REQUIRE(Findcodename(table.slot, table.code));
    CHECK(std::string(Findcodename(table.slot, table.code)) == table.name);
  }
  Discardcodenames();
}

TEST_CASE("known: the shipped descriptions hold what other parts rely on") {
  Compileshipped();
  for (const Fakelogline& line : gFakeui.log) CHECK_MESSAGE(line.highlight != 1, line.text);
  CHECK(gKnownfunctions.count >= 2400);
  CHECK(gKnowntypes.count >= 276);
  int stdfunc = 0, withtypes = 0;
  for (int32_t at = 0; at < gKnownfunctions.count; ++at) {
    const Knownentry entry = Readknownentry(gKnownfunctions.index[at]);
    stdfunc += entry.kind == KNOWN_STDFUNC;
    withtypes += entry.arguments.find(':') != std::string_view::npos || entry.arguments.find("A=") != std::string_view::npos;
  }
  CHECK(stdfunc >= 1900);
  CHECK(withtypes >= 1000);
  const struct {
    const char* name;
    std::string_view arguments;
  } rows[] = {
      {"CreateFileA", "A=FileName,GENERIC_X:Access,FILE_SHARE_X:ShareMode,P=pSecurity,CREATEFILE_X:Mode,"
                      "FILE_ATTRIBUTE_X:Attributes,L=hTemplateFile"},
      {"GetProcAddress", "o=hModule,PROC_A:ProcNameOrOrdinal"},
      {"MessageBoxA", "w=hOwner,A=Text,A=Title,MB_X:Style"},
      {"SendMessageA", "HWBROADCAST:hWnd,WM_X:Message,H=wParam,H=lParam"},
      {"LoadStringA", "L=hInst,R=RsrcID,P=Buffer,I=Count"},
      {"wsprintfA", "P=s,M=Format,..."},
      {"strlen", "A=s"},
      {"StdFunc2", "u=Arg1,u=Arg2"},
  };
  for (const auto& row : rows) {
    CAPTURE(row.name);
    CHECK(Arguments(row.name) == row.arguments);
  }
  CHECK(Arguments("COFFheader", FINDKNOWN_STRUCT) ==
        "B2@COFF_MACHINE:Machine,B2@I= NumberOfSections,D4@H= TimeDateStamp,D4@H= PointerToSymbolTable,"
        "D4@I= NumberOfSymbols,B2@I= SizeOfOptionalHeader,B2@COFF_CHARACT: Characteristics");
  for (const char* name : {"DOSheader", "COFFoptstdheader", "COFFspecificheader", "COFFdirectory", "COFFsection"})
    CHECK(Arguments(name, FINDKNOWN_STRUCT) != "(none)");
  for (const char* name : {"WinProc", "WinMain", "DllEntryPoint", "Format", "Sformat", "StdFunc0", "StdFunc16"})
    CHECK(Arguments(name) != "(none)");
  std::ifstream typenames(Sourcefolder() + "/tests/unit/known/typenames.txt");
  std::string type;
  int named = 0;
  while (typenames >> type) {
    CAPTURE(type);
    CHECK(Findknowntype(type.c_str()) != nullptr);
    ++named;
  }
  CHECK(named == 276);
  uint32_t value = 0;
  CHECK(Findknownconstant("ALIGN_4", &value) == 0);
  CHECK(value == 0x300000);
  CHECK(Findknownconstant("WM_SETTEXT", &value) == 0);
  CHECK(value == 0xC);
  CHECK(Findknownconstant("MF_CHECKED", &value) == 1);
  CHECK(Findknownconstant("GENERIC_READ", &value) == 0);
  CHECK(value == 0x80000000);
  CHECK(Render("MB_X:Style", 0x24) == "Style = MB_YESNO|MB_ICONQUESTION|MB_APPLMODAL");
  CHECK(Render("COLORREF:", 0x112233) == "RGB(51.,34.,17.)");
  CHECK(Render("COLORREF:", 0xFF) == "<LIGHTRED>");
  CHECK(Render("PROC_A:", 0xC) == "#12");
  const char* list[CALLDECODE_MAXMESSAGEITEMS + 1];
  char text[TEXTLEN];
  Decodeknownargument(0, "WM_W:", 0xC, 1, text, nullptr, list);
  CHECK(std::string(text) == "WM_SETTEXT");
  REQUIRE(list[0]);
  CHECK(std::string(list[0]) == "lParam@N=Text");
  Decodeknownargument(0, "WM_X:", 5, 1, text, nullptr, list);
  CHECK(std::string(list[0]) == "wParam@SIZE_X:Type");
  CHECK(std::string(list[1]) == "lParam@WMCOORD:");
  CHECK(Render("VK_X:", 0x0D) == "VK_RETURN");
  CHECK(Render("FILE_ATTRIBUTE_X:", 0x80) == "FILE_ATTRIBUTE_NORMAL");
  CHECK(Render("HKEY_X:hKey", 0x80000002) == "hKey = HKEY_LOCAL_MACHINE");
  CHECK(Extractmessagenames() > 200);
  CHECK(std::string(Findcodename(CODESLOT_MESSAGES, 0xC)) == "WM_SETTEXT");
  Discardcodenames();
}

TEST_CASE("known: functions are found through import slots, thunks and assumed types") {
  Compilefresh(
      "STDFUNC GetVersion\nEND\nSTDFUNC KERNEL32.GetTickCount\nEND\n"
      "STDFUNC WinProc\n  hWnd HWND\n  Message WM_X\n  wParam HEX\n  lParam HEX\nEND\n"
      "FUNCTION StdFunc2\n  Arg1 UNKNOWN\n  Arg2 UNKNOWN\nEND\nFUNCTION StdFunc3\n  Arg1 UNKNOWN\n  Arg2 UNKNOWN\n"
      "  Arg3 UNKNOWN\nEND\n");
  Fakereset();
  REQUIRE(Createnametable() == 0);
  Fakemodule(Modulerecord(0x400000, 0x10000, "TEST"));
  // Import slots at 00405000 and 00405004; a thunk JMP [00405000] at 00401000, and a thunk of that thunk.
  const uint32_t slots[] = {0x7C800000, 0x7C800010};
  Fakememory(0x405000, Byteview(reinterpret_cast<const uint8_t*>(slots), sizeof slots));
  const uint8_t thunk[] = {0xFF, 0x25, 0x00, 0x50, 0x40, 0x00, 0xFF, 0x25, 0x04, 0x50, 0x40, 0x00};
  Fakememory(0x401000, thunk);
  REQUIRE(Insertname(0x405000, NAMETYPE_IMPORT, "KERNEL32.GetVersion") == 0);
  REQUIRE(Insertname(0x405004, NAMETYPE_IMPORT, "KERNEL32.GetTickCount") == 0);
  char name[TEXTLEN];
  CHECK(Findknownfunction(0x405000, FINDKNOWN_SLOT, 0, name) != nullptr);
  CHECK(std::string(name) == "GetVersion");
  CHECK(Findknownfunction(0x401006, FINDKNOWN_CODE, 0, name) != nullptr);
  CHECK(std::string(name) == "KERNEL32.GetTickCount");
  CHECK(Findknownfunction(0x401000, FINDKNOWN_CODE, 11, name) == nullptr);  // beyond the depth limit
  // A window procedure marked by its breakpoint.
  Fakememory(0x402000, Bytesof(uint8_t{0xC3}));
  REQUIRE(Insertname(0x402000, NAMETYPE_BPEXPLANATION, "<WinProc>") == 0);
  const char* winproc = Findknownfunction(0x402000, FINDKNOWN_CODE, 0, name);
  REQUIRE(winproc);
  CHECK(std::string(winproc + 1) == "w=hWnd,WM_X:Message,H=wParam,H=lParam");
  CHECK(std::string(name) == "Assumed WinProc");

  // The argument count of an unknown callee: from RETN 8, and from ADD ESP after the call.
  REQUIRE(Createsorteddata(&gProcedures, "Procedure data", sizeof(Proceduredata), 16, nullptr, nullptr) == 0);
  Proceduredata returns8{0x403000, 0x10, PROC_RETNKNOWN, 0, 0, 8, 0, 0};
  Proceduredata unknownreturn{0x403100, 0x10, PROC_RETNUNKNOWN, 0, 4, 0, 0, 0};
  REQUIRE(Addsorteddata(&gProcedures, &returns8));
  REQUIRE(Addsorteddata(&gProcedures, &unknownreturn));
  const uint8_t calls[] = {0xE8, 0xFB, 0x1F, 0x00, 0x00,        // CALL 00403000
                           0xE8, 0xF6, 0x20, 0x00, 0x00,        // CALL 00403100
                           0x83, 0xC4, 0x0C,                    // ADD ESP,0C
                           0xE8, 0xEE, 0x20, 0x00, 0x00,        // CALL 00403100
                           0x83, 0xC4, 0x06};                   // ADD ESP,6
  Fakememory(0x401000, calls);
  const char* guessed = Findstdfunction(0x401000, calls, nullptr, sizeof calls, nullptr, 0);
  REQUIRE(guessed);
  CHECK(std::string(guessed + 1) == "u=Arg1,u=Arg2");
  guessed = Findstdfunction(0x401005, calls + 5, nullptr, sizeof calls - 5, nullptr, 0);
  REQUIRE(guessed);
  CHECK(std::string(guessed + 1) == "u=Arg1,u=Arg2,u=Arg3");
  CHECK(Findstdfunction(0x40100D, calls + 13, nullptr, sizeof calls - 13, nullptr, 0) == nullptr);
  // With analysis bytes, the ADD must start a command there, whatever procedure and confirmation bits it carries.
  constexpr uint8_t kInside = ANA_PROCBODY | ANA_CONFIRMED;
  const uint8_t command[] = {ANA_COMMAND | kInside, ANA_CODECONT, ANA_CODECONT, ANA_CODECONT, ANA_CODECONT,
                             ANA_COMMAND | kInside, ANA_CODECONT, ANA_CODECONT};
  guessed = Findstdfunction(0x401005, calls + 5, command, sizeof command, nullptr, 0);
  REQUIRE(guessed);
  CHECK(std::string(guessed + 1) == "u=Arg1,u=Arg2,u=Arg3");
  const uint8_t data[] = {ANA_COMMAND, ANA_CODECONT, ANA_CODECONT, ANA_CODECONT, ANA_CODECONT,
                          ANA_BYTE,    ANA_BYTE,     ANA_BYTE};
  CHECK(Findstdfunction(0x401005, calls + 5, data, sizeof data, nullptr, 0) == nullptr);
  Destroysorteddata(&gProcedures);
  Deletenamerange(0, 0xFFFFFFFF, 0xFF);
}

TEST_CASE("known: string pointers become short comments") {
  Fakereset();
  const uint8_t text[] = {'a', 'b', 'c', 0};
  const uint8_t binary[] = {0x01, 0x02, 0x03, 0x04, 0x05};
  const uint16_t wide[] = {'H', 'i', '\t', 0};
  Fakememory(0x500000, text);
  Fakememory(0x501000, binary);
  Fakememory(0x502000, Byteview(reinterpret_cast<const uint8_t*>(wide), sizeof wide));
  char buffer[TEXTLEN];
  CHECK(Decodeascii(0x500000, buffer, TEXTLEN, DECODEASCII_TEXTORADDRESS) > 0);
  CHECK(std::string(buffer) == "\"abc\"");
  CHECK(Decodeascii(0x500000, buffer, TEXTLEN, DECODEASCII_ONLYSTRING) > 0);
  CHECK(std::string(buffer) == "ASCII \"abc\"");
  Decodeascii(0x501000, buffer, TEXTLEN, DECODEASCII_TEXTORADDRESS);
  CHECK(std::string(buffer) == "00501000");
  CHECK(Decodeascii(0x501000, buffer, TEXTLEN, DECODEASCII_ONLYSTRING) == 0);
  Decodeascii(0x7000000, buffer, TEXTLEN, DECODEASCII_ALWAYS);
  CHECK(std::string(buffer) == "07000000 ???");
  Decodeascii(0, buffer, TEXTLEN, DECODEASCII_ALWAYS);
  CHECK(std::string(buffer) == "NULL");
  CHECK(Decodeascii(0x500000, buffer, 4, DECODEASCII_ALWAYS) == 0);
  Decodeunicode(0x502000, buffer, TEXTLEN);
  CHECK(std::string(buffer) == "\"Hi.\"");
}

TEST_CASE("known: a table that cannot be packed leaves no known.bin behind") {
  const Scratchfolder folder;
  const std::string path = folder / "known.bin";
  Compilefresh("STDFUNC Lonely\nEND\n");  // no types: the type blocks pack to nothing
  CHECK(!Writeknownfile(path.c_str()));
  CHECK(Lastlog() == "  Unable to pack function descriptions");
  CHECK(!std::filesystem::exists(path));
  Compiledescriptiontext("TYPE T\n  TEXT x\nEND\n");
  CHECK(Writeknownfile(path.c_str()));
  CHECK(std::filesystem::exists(path));
}

TEST_CASE("known: an address suffix lets register tracing find the value; long names are cut") {
  Compilefresh(kSample);
  Fakereset();
  Fakemodule(Modulerecord(0x400000, 0x10000, "TEST"));
  const uint32_t stored = 0x3E8;
  Fakememory(0x401000, Bytesof(stored));
  char text[TEXTLEN];
  static const char kTraced[] = "SLEEP_TIMEOUT:Milliseconds{[+1000]}";
  Decodeknownargument(0x400100, kTraced, 0, 0, text, nullptr, nullptr);
  CHECK(std::string(text) == "Milliseconds => 1000. ms");
  CHECK(std::string(kTraced) == "SLEEP_TIMEOUT:Milliseconds{[+1000]}");
  Decodeknownargument(0x900000, kTraced, 0, 0, text, nullptr, nullptr);  // outside modules: not known
  CHECK(std::string(text) == "Milliseconds");
  const std::string longitem = "H=" + std::string(300, 'n');
  CHECK(Decodeknownargument(0, longitem.c_str(), 1, 1, text, nullptr, nullptr) <= 255);
  CHECK(std::string(text).size() <= 255);
}
