// The disassembler with a debuggee behind it: names, strings and stubs in comments, registers of mode 5, and the
// walkers and judges of commands.
#include <cstring>
#include <vector>

#include "analysis/names/nametable.h"
#include "base/scope.h"
#include "codec/disasm/disasm.h"
#include "codec/disasm/options.h"
#include "framework/schemes/schemes.h"
#include "karveth/disasm.h"
#include "karveth/names.h"
#include "karveth/schemes.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

namespace {

constexpr uint32_t kBase = 0x400000;
constexpr uint32_t kCode = 0x401000;
constexpr uint32_t kData = 0x403000;
constexpr uint32_t kThread = 0x100;

// A main module MAIN with code at 00401000, data at 00403000 and an import slot for ExitProcess at 00402000.
struct Program {
  uint8_t analysis[0x1000] = {};
  Program() {
    Fakereset();
    Createnametable();
    Module module = Modulerecord(kBase, 0x10000, "MAIN");
    module.codebase = kCode;
    module.codesize = 0x1000;
    module.analysismap = analysis;
    Fakemodule(module);
    Fakememory(kCode, 0x1000);
    Fakememory(0x402000, 0x1000);
    Fakememory(kData, 0x1000);
    Insertname(0x402000, NAMETYPE_IMPORT, "KERNEL32.ExitProcess");
  }
  ~Program() {
    Destroynametable();
    Fakereset();
  }
  void lay(uint32_t address, std::vector<uint8_t> bytes) { Fakememory(address, bytes); }
};

Disasmresult Decodeat(std::vector<uint8_t> bytes, uint32_t address, int mode = DISASMMODE_COMMENTS,
                      uint32_t thread = 0) {
  Disasmresult result;
  Disasm(bytes.data(), static_cast<uint32_t>(bytes.size()), address, nullptr, &result, mode, thread);
  return result;
}

}  // namespace

TEST_CASE("disasm: calls and constants are named in comment mode") {
  Program program;
  program.lay(0x401100, {0xFF, 0x25, 0x00, 0x20, 0x40, 0x00});  // JMP [<&KERNEL32.ExitProcess>]
  program.lay(kData, {'H', 'e', 'l', 'l', 'o', 0});
  program.lay(0x403100, {'W', 0, 'i', 0, 'd', 0, 'e', 0, 0, 0});
  Insertname(0x401200, NAMETYPE_LABEL, "Start");

  CHECK(std::string(Decodeat({0xE8, 0xFB, 0x00, 0x00, 0x00}, kCode).text) == "CALL <JMP.&KERNEL32.ExitProcess>");
  CHECK(std::string(Decodeat({0xE8, 0xFB, 0x01, 0x00, 0x00}, kCode).text) == "CALL <MAIN.Start>");
  const Disasmresult push = Decodeat({0x68, 0x00, 0x30, 0x40, 0x00}, kCode);
  CHECK(std::string(push.text) == "PUSH MAIN.00403000");
  CHECK(std::string(push.comment) == "ASCII \"Hello\"");
  CHECK(std::string(Decodeat({0x68, 0x00, 0x31, 0x40, 0x00}, kCode).comment) == "UNICODE \"Wide\"");
  CHECK(std::string(Decodeat({0xFF, 0x15, 0x00, 0x20, 0x40, 0x00}, kCode).text) ==
        "CALL DWORD PTR DS:[<&KERNEL32.ExitProcess>]");
  CHECK(std::string(Decodeat({0x68, 0x00, 0x30, 0x40, 0x00}, kCode, DISASMMODE_TEXT).text) == "PUSH 403000");

  char symbol[TEXTLEN], comment[TEXTLEN];
  CHECK(Decodeaddress(0, kCode, 0x2D, symbol, TEXTLEN, comment) == 0);
  CHECK(Decodeaddress(0x401234, kCode, 0x4C, symbol, TEXTLEN, comment) == 13);
  CHECK(std::string(symbol) == "MAIN.00401234");
  CHECK(Decodeaddress(0x402000, kCode, 0, symbol, TEXTLEN, nullptr) > 0);
  CHECK(std::string(symbol) == "<&KERNEL32.ExitProcess>");
  CHECK(Decodeaddress(0x401100, kCode, 0x4C, symbol, TEXTLEN, comment) > 0);
  CHECK(Decodeaddress(0x401100, kCode, 0x40, symbol, 8, comment) == 7);
  CHECK(std::string(symbol) == "<JMP...");
  // Buffers too short for three dots get as many as fit, and nothing is written before them.
  char tiny[4] = {'x', 'x', 'x', 'x'};
  CHECK(Decodeaddress(0x401100, kCode, 0x40, tiny + 1, 2, nullptr) == 1);
  CHECK(tiny[0] == 'x');
  CHECK(tiny[1] == '.');
}

TEST_CASE("disasm: label plus offset inside an analysed procedure") {
  Program program;
  program.analysis[0x200] = 0x20 | 0x1D;
  for (int i = 0x201; i < 0x300; i++) program.analysis[i] = 0x40 | 0x13;
  Insertname(0x401200, NAMETYPE_LABEL, "Start");
  char text[TEXTLEN];
  CHECK(Decoderelativeoffset(0x40121A, 0, text, TEXTLEN) > 0);
  CHECK(std::string(text) == "MAIN.Start+1A");
  CHECK(Decoderelativeoffset(0x4012A1, RELATIVE_NOMODULE, text, TEXTLEN) > 0);
  CHECK(std::string(text) == "Start+0A1");
  CHECK(Decoderelativeoffset(0x401200, RELATIVE_NOTFIRST, text, TEXTLEN) == 0);
  CHECK(Decoderelativeoffset(0x401100, 0, text, TEXTLEN) == 0);
  // A long label is cut so that module, offset and terminator still fit.
  Insertname(0x401200, NAMETYPE_LABEL, std::string(200, 'L').c_str());
  char small[32];
  std::memset(small, '#', sizeof small);
  const int length = Decoderelativeoffset(0x40121A, 0, small, 24);
  CHECK(length == static_cast<int>(std::strlen(small)));
  CHECK(std::string(small) == "MAIN.LLLLLLLL+1A");
  CHECK(small[24] == '#');
}

TEST_CASE("disasm: registers of the thread decide jumps and fill the information") {
  Program program;
  Registers registers{};
  registers.eip = kCode;
  registers.eflags = 0x40;  // ZF
  registers.general[0] = kData;
  Fakethread(kThread, registers);
  program.lay(kData, {0x78, 0x56, 0x34, 0x12});

  // The first slot names the destination, the next says whether the jump is taken.
  Disasmresult jump = Decodeat({0x74, 0x05}, kCode, DISASMMODE_REGISTERS, kThread);
  CHECK(jump.condition == 1);
  CHECK(std::string(jump.operandinfo[0]) == "00401007=MAIN.00401007");
  CHECK(std::string(jump.operandinfo[1]) == "Jump is taken");
  jump = Decodeat({0x75, 0x05}, kCode, DISASMMODE_REGISTERS, kThread);
  CHECK(std::string(jump.operandinfo[1]) == "Jump is NOT taken");
  jump = Decodeat({0x74, 0x05}, kCode + 2, DISASMMODE_REGISTERS, kThread);
  CHECK(jump.condition == -1);  // not at EIP: decoded as in comment mode

  const Disasmresult load = Decodeat({0x8B, 0x00}, kCode, DISASMMODE_REGISTERS, kThread);
  CHECK(std::string(load.operandinfo[0]) == "EAX=00403000 (MAIN.00403000)");
  CHECK(std::string(load.operandinfo[1]) == "DS:[00403000]=12345678");
  CHECK(load.infovalue[1] == 0x12345678);
  CHECK(load.infoaddress[1] == kData);
}

TEST_CASE("disasm: dangerous commands on the 9x family") {
  Scopedvalue ninex(gPlatform, PLATFORM_WIN9X);
  const Disasmresult neg = Decodeat({0xF7, 0xDC}, kCode, DISASMMODE_TEXT);
  CHECK(std::string(neg.operandinfo[0]) == "ATTENTION, Win95/98 may crash when NEG ESP is executed!");
  CHECK(neg.warnings == DISASMWARNING_DANGEROUS);
  const Disasmresult lock = Decodeat({0xF0, 0x0F, 0xC7, 0xC8}, kCode, DISASMMODE_TEXT);
  CHECK((lock.warnings & DISASMWARNING_MAYCRASH) != 0);
  Scopedvalue nt(gPlatform, PLATFORM_NT);
  CHECK(Decodeat({0xF7, 0xDC}, kCode, DISASMMODE_TEXT).warnings == 0);
  Scopedvalue vxd(gDecodevxd, 1);
  CHECK(std::string(Decodeat({0xCD, 0x20, 0x01, 0x00, 0x01, 0x00}, kCode, DISASMMODE_TEXT).text) == "VxDCall 10001");
}

TEST_CASE("disasm: the analyser's emulator runs for each command in mode 2") {
  static int called[EMU_COUNT];
  std::memset(called, 0, sizeof called);
  Setemulator(EMU_MOV, [](Disasmresult*) { called[EMU_MOV]++; });
  Disasmresult result{};
  result.known.states[0] = KNOWN_CONSTANT;
  const uint8_t mov[] = {0x8B, 0xC1};
  Disasm(mov, sizeof mov, kCode, nullptr, &result, DISASMMODE_ANALYSE, 0);
  CHECK(called[EMU_MOV] == 1);
  CHECK(result.known.states[0] == KNOWN_CONSTANT);
  const uint8_t leave[] = {0xC9};
  Disasm(leave, sizeof leave, kCode, nullptr, &result, DISASMMODE_ANALYSE, 0);
  CHECK(result.known.states[0] == KNOWN_UNKNOWN);  // a row without handler forgets everything
  Setemulator(EMU_MOV, nullptr);
}

TEST_CASE("disasm: walking by commands backwards and forwards") {
  Program program;
  std::vector<uint8_t> code(0x1000, 0x90);
  for (int i = 0; i < 0xF0; i += 5) std::memcpy(&code[0x800 + i], "\xB8\x01\x00\x00\x00", 5);
  CHECK(Disassembleback(code.data(), kCode, 0x1000, kCode + 0x8F0, 3, 0) == kCode + 0x8F0 - 15);
  CHECK(Disassembleback(code.data(), kCode, 0x1000, kCode + 0x700, 200, 0) == kCode + 0x700 - 127);
  CHECK(Disassembleback(code.data(), kCode, 0x1000, kCode, 5, 0) == kCode);
  CHECK(Disassembleforward(code.data(), kCode, 0x1000, kCode + 0x800, 4, 0) == kCode + 0x814);
  CHECK(Disassembleforward(code.data(), kCode, 0x1000, kCode + 0xFFE, 10, 0) == kCode + 0x1000);
  // Going down and up again returns to the same command.
  const uint32_t down = Disassembleforward(code.data(), kCode, 0x1000, kCode + 0x7FE, 6, 0);
  CHECK(down == kCode + 0x814);
  CHECK(Disassembleback(code.data(), kCode, 0x1000, down, 4, 0) == kCode + 0x800);
  // An analysed ASCII item of 12 bytes is one step.
  program.analysis[0x10] = 11;
  for (int i = 0x11; i < 0x1C; i++) program.analysis[i] = 3;
  program.analysis[0x1C] = 0x1D;
  for (int i = 0; i < 0x10; i++) program.analysis[i] = 0x1D;
  for (int i = 0x1D; i < 0x1000; i++) program.analysis[i] = 0x1D;
  CHECK(Disassembleforward(code.data(), kCode, 0x1000, kCode + 0x10, 1, 1) == kCode + 0x1C);
  CHECK(Disassembleback(code.data(), kCode, 0x1000, kCode + 0x1C, 1, 1) == kCode + 0x10);
  // An unknown type makes the map untrusted; the disassembly still takes the analysed item whole.
  program.analysis[0x0F] = 0x55;
  CHECK(Disassembleback(code.data(), kCode, 0x1000, kCode + 0x1C, 5, 1) == kCode + 0x0C);
  CHECK(Disassembleback(code.data(), kCode, 0x1000, kCode + 0x1C, 20, 1) == kCode);
}

TEST_CASE("disasm: commands that are risky to execute") {
  Program program;
  Registers registers{};
  registers.eip = kCode;
  registers.general[0] = 0x7000000;  // EAX: nothing there
  registers.general[4] = kData;      // ESP
  Fakethread(kThread, registers);
  program.lay(kData, {0x00, 0x01, 0x00, 0x00});
  char reason[TEXTLEN];
  const uint8_t load[] = {0x8B, 0x00};
  CHECK(Issuspicious(load, 2, kCode, kThread, &registers, reason) == 1);
  CHECK(std::string(reason) == "Access to non-existing memory");
  // A null pointer is the commonest bad access; its address is known although it is 0.
  Registers null = registers;
  null.general[0] = 0;
  constexpr uint32_t kNullthread = kThread + 4;
  Fakethread(kNullthread, null);
  CHECK(Issuspicious(load, 2, kCode, kNullthread, &null, reason) == 1);
  CHECK(std::string(reason) == "Access to non-existing memory");
  const uint8_t lea[] = {0x8D, 0x00};  // LEA computes the address and touches nothing
  CHECK(Issuspicious(lea, 2, kCode, kNullthread, &null, reason) == 0);
  const uint8_t popf[] = {0x9D};
  CHECK(Issuspicious(popf, 1, kCode, kThread, &registers, reason) == 1);
  CHECK(std::string(reason) == "Single-step trap will be set");
  const uint8_t hlt[] = {0xF4};
  CHECK(Issuspicious(hlt, 1, kCode, kThread, &registers, reason) == 1);
  CHECK(std::string(reason) == "Privileged command");
  {
    Scopedvalue accepted(gAcceptprivileged, 1);
    CHECK(Issuspicious(hlt, 1, kCode, kThread, &registers, reason) == 1);
    CHECK(std::string(reason).empty());
  }
  const uint8_t unaligned[] = {0x83, 0xC4, 0x02};
  CHECK(Issuspicious(unaligned, 3, kCode, kThread, &registers, reason) == 1);
  const uint8_t plain[] = {0x8B, 0xC1};
  CHECK(Issuspicious(plain, 2, kCode, kThread, &registers, reason) == 0);
  CHECK(Issuspicious(plain, 0, kCode, kThread, &registers, reason) == -1);
}

TEST_CASE("disasm: a chain of jump stubs is followed ten steps at most") {
  Program program;
  for (int i = 0; i < 12; i++) program.lay(kCode + 0x10 * i, {0xE9, 0x0B, 0x00, 0x00, 0x00});
  CHECK(Followcall(kCode) == kCode + 0xA0);
  CHECK(Followcall(kCode + 0xB0) == kCode + 0xC0);
  CHECK(Followcall(0) == 0);
}

TEST_CASE("disasm: any bytes and any memory give a result in the registers mode") {
  Program program;
  uint32_t state = 99;
  auto next = [&] { return state = state * 1103515245 + 12345, static_cast<uint8_t>(state >> 16); };
  std::vector<uint8_t> memory(0x1000);
  for (uint8_t& byte : memory) byte = next();
  program.lay(kData, memory);
  Registers registers{};
  registers.eip = kCode;
  for (uint32_t& reg : registers.general) reg = kData + 0x800;
  registers.fputags[0] = 3;
  Fakethread(kThread, registers);
  Insertname(kData + 0x10, NAMETYPE_LABEL, std::string(250, 'N').c_str());
  for (int round = 0; round < 20000; round++) {
    const uint32_t size = 1 + round % 16;
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) byte = next();
    if (round % 2) bytes[0] = static_cast<uint8_t>(0x80 + round % 0x40);
    Disasmresult result;
    const uint32_t length = Disasm(bytes.data(), size, kCode, nullptr, &result, DISASMMODE_REGISTERS, kThread);
    REQUIRE(length >= 1);
    REQUIRE(length <= size);
    REQUIRE(std::strlen(result.text) < TEXTLEN);
    REQUIRE(std::strlen(result.comment) < TEXTLEN);
  }
}

TEST_CASE("disasm: highlighting colours the mnemonic by class and each operand by kind") {
  Syntaxscheme& scheme = gSyntax[1];
  const Syntaxscheme saved = scheme;
  for (int i = 0; i < SYNTAXWORDS; i++) {
    scheme.commands[i] = 0x10 + i;
    scheme.operands[i] = 0x20 + i;
  }
  const int scheme1 = 1 << DISASMMODE_SCHEMESHIFT;
  const Disasmresult mov = Decodeat({0x89, 0x4D, 0xF8}, kCode, DISASMMODE_TEXT | scheme1);
  REQUIRE(std::string(mov.text) == "MOV DWORD PTR SS:[EBP-8],ECX");
  CHECK(mov.colours[0] == (0x80 | (0x10 + SYNTAX_PLAIN)));
  CHECK(mov.colours[3] == 0);
  CHECK(mov.colours[4] == (0x80 | (0x20 + OPERAND_STACK)));
  CHECK(mov.colours[24] == 0);  // the comma
  CHECK(mov.colours[25] == (0x80 | (0x20 + OPERAND_GENERAL)));
  CHECK(Decodeat({0xE8, 0, 0, 0, 0}, kCode, DISASMMODE_TEXT | scheme1).colours[0] == (0x80 | (0x10 + SYNTAX_CALL)));
  // A scheme that does not highlight operands gives the whole line the command's colour.
  scheme.operands[OPERANDS_HIGHLIGHT] = 0;
  const Disasmresult plain = Decodeat({0x8B, 0xC1}, kCode, DISASMMODE_TEXT | scheme1);
  CHECK(plain.colours[8] == (0x80 | (0x10 + SYNTAX_PLAIN)));
  CHECK(Decodeat({0x8B, 0xC1}, kCode, DISASMMODE_TEXT).colours[0] == 0);
  scheme = saved;
}

TEST_CASE("disasm: returns and string commands show what they reach at the thread's registers") {
  Program program;
  Registers registers{};
  registers.eip = kCode;
  registers.general[4] = kData;         // ESP
  registers.general[6] = kData + 0x10;  // ESI
  registers.general[7] = kData + 0x20;  // EDI
  Fakethread(kThread, registers);
  program.lay(kData, {0x34, 0x12, 0x40, 0x00});
  const Disasmresult ret = Decodeat({0xC3}, kCode, DISASMMODE_REGISTERS, kThread);
  CHECK(std::string(ret.operandinfo[0]) == "Return to 00401234 (MAIN.00401234)");
  CHECK(ret.destination == 0x401234);
  const Disasmresult movs = Decodeat({0xF3, 0xA5}, kCode, DISASMMODE_REGISTERS, kThread);
  CHECK(std::string(movs.operandinfo[0]) == "ES:[EDI]=[00403020]=00000000");
  CHECK(std::string(movs.operandinfo[1]) == "DS:[ESI]=[00403010]=00000000");
  CHECK(movs.infoaddress[1] == kData + 0x10);
}

TEST_CASE("disasm: dword items and stub comments name their values") {
  Program program;
  const uint8_t dword[] = {4, 3, 3, 3};
  const auto item = [&](std::vector<uint8_t> bytes) {
    Disasmresult result;
    Disasm(bytes.data(), 4, kData, dword, &result, DISASMMODE_COMMENTS, 0);
    return result;
  };
  CHECK(std::string(item({0x00, 0x10, 0x40, 0x00}).text) == "DD MAIN.00401000");
  const Disasmresult minus = item({0xFF, 0xFF, 0xFF, 0xFF});
  CHECK(std::string(minus.text) == "DD FFFFFFFF");
  CHECK(std::string(minus.operandinfo[0]) == "FFFFFFFF=(decimal -1.)");
  // A stub whose slot holds a labelled address is named "JMP to" in the comment of the stub's address.
  program.lay(0x401100, {0xFF, 0x25, 0x10, 0x20, 0x40, 0x00});
  program.lay(0x402010, {0x00, 0x12, 0x40, 0x00});
  Insertname(0x401200, NAMETYPE_LABEL, "Start");
  char symbol[TEXTLEN], comment[TEXTLEN];
  Decodeaddress(0x401100, kCode, 0x4C, symbol, TEXTLEN, comment);
  CHECK(std::string(comment) == "JMP to <MAIN.Start>");
}
