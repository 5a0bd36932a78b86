// Times what a paint of the CPU window's disassembler and dump panes costs in the line formatter: every cell of a
// screenful of rows, formatted by Drawdumpline as the table window asks for them, over the code section of a DLL
// (the first argument, or KARVETH_TESTDLL) laid down and analysed in the fake debuggee. The screens walk through the
// whole section, so that the figure is an average over real code rather than one lucky place.
#include <Zydis/Zydis.h>

#include <cstdio>
#include <vector>

#include "analysis/names/nametable.h"
#include "base/file.h"
#include "bench/measure.h"
#include "engine/session/session.h"
#include "karveth/analyser.h"
#include "karveth/analysis.h"
#include "karveth/dump.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "karveth/table.h"
#include "tests/fake/debuggee.h"
#include "views/dump/lineformat.h"
#include "views/dump/paintstate.h"

namespace {

constexpr int kRows = 64;            // a maximised pane at 1280x900 in the default font
constexpr double kFrame = 1.0 / 60;  // seconds of one frame at 60 Hz
constexpr uint32_t kThread = 1;
constexpr int kScreens = 200;  // screens a measurement paints, walking down the code

struct Pane {
  Dumpdescriptor d{};
  Pane(const Module& module, uint32_t type) {
    d.table.mode = TABLEMODE_NODATA;
    d.table.rows.items = &d;
    d.table.rows.selectedrow = -1;
    d.base = module.codebase;
    d.size = module.codesize;
    d.firstaddr = d.selstart = d.selend = d.base;
    d.threadid = kThread;
    Setdumptype(&d, type);
  }
};

// Formats every cell of one screenful from `firstaddr`, as Painttable asks for them; returns where the next screen
// starts and adds the characters formatted to `sink`.
uint32_t Paintscreen(Dumpdescriptor& d, uint32_t firstaddr, uint64_t& sink) {
  char text[TABLE_TEXTSIZE];
  char mask[TABLE_MAXCHARS];
  int flags = 0;
  d.firstaddr = d.selstart = firstaddr;
  d.selend = firstaddr + 1;
  d.table.rows.count = kRows;
  for (int row = 0; row < kRows; ++row) {
    d.table.firstrow = row;
    for (int column = 0; column < d.table.bar.columns; ++column)
      sink += static_cast<uint64_t>(Drawdumpline(text, mask, &flags, &d.table, column));
  }
  d.table.firstrow = 0;
  return gPaint.next;
}

// Seconds per screenful, walking down the block and starting again at its top when the walk reaches the end.
double Screenseconds(Dumpdescriptor& d, uint64_t& sink) {
  const double total = Bestseconds(
      [&] {
        uint32_t address = d.base;
        for (int screen = 0; screen < kScreens; ++screen) {
          address = Paintscreen(d, address, sink);
          if (address - d.base >= d.size - 0x400) address = d.base;
        }
      },
      5);
  return total / kScreens;
}

// The same rows' commands decoded and formatted by an independent disassembler: one screenful, per screenful.
double Referenceseconds(const Module& module, const std::vector<uint8_t>& code, uint64_t& sink) {
  ZydisDecoder decoder;
  ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
  ZydisFormatter formatter;
  ZydisFormatterInit(&formatter, ZYDIS_FORMATTER_STYLE_INTEL);
  const uint32_t size = static_cast<uint32_t>(code.size());
  const double total = Bestseconds(
      [&] {
        ZydisDecodedInstruction instruction;
        ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
        char line[256] = "";
        uint32_t offset = 0;
        for (int screen = 0; screen < kScreens; ++screen) {
          for (int row = 0; row < kRows; ++row) {
            const ZyanStatus status =
                ZydisDecoderDecodeFull(&decoder, code.data() + offset, size - offset, &instruction, operands);
            if (ZYAN_SUCCESS(status))
              ZydisFormatterFormatInstruction(&formatter, &instruction, operands, instruction.operand_count_visible,
                                              line, sizeof line, module.codebase + offset, nullptr);
            offset += ZYAN_SUCCESS(status) ? instruction.length : 1;
            sink += static_cast<uint8_t>(line[0]);
          }
          if (offset >= size - 0x400) offset = 0;
        }
      },
      5);
  return total / kScreens;
}

// Debuggee reads that one paint of a screenful makes.
int Readsperpaint(Dumpdescriptor& d, uint64_t& sink) {
  const int before = Fakereadcount();
  Paintscreen(d, d.base + d.size / 2, sink);
  return Fakereadcount() - before;
}

void Createanalysistables() {
  Createsorteddata(&gProcedures, "Procedure data", sizeof(Proceduredata), 1024, nullptr, nullptr);
  Createsorteddata(&gSwitches, "Switch data", sizeof(Switchdata), 1024, nullptr, nullptr);
  Createsorteddata(&gAnalysishints, "Analysis hints", sizeof(Analysishint), 256, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = Benchdll(argc, argv, "paintbench");
  if (!path) return 2;
  const Bytebuffer image = Readwholefile(path);
  Createnametable();
  Createanalysistables();
  Module* module = Fakeimage(image.span(), 0, path, true);
  if (!module || module->codesize < 0x10000) {
    std::fprintf(stderr, "paintbench: %s is no 32-bit image with 64 KB of code\n", path);
    return 1;
  }
  // A paused thread, so that the disassembler comments with register values as it does at a stop.
  Registers registers{};
  registers.eip = module->codebase;
  registers.general[4] = 0x0012FF00;
  registers.eflags = 0x202;
  Fakethread(kThread, registers, true)->registersvalid = 1;
  if (Analysecode(module) != 0 || !module->analysismap) {
    std::fprintf(stderr, "paintbench: the analysis of %s failed\n", path);
    return 1;
  }
  std::vector<uint8_t> code(module->codesize);
  Readmemory(code.data(), module->codebase, module->codesize, MEMMODE_USER);

  uint64_t sink = 0;
  Pane disasm(*module, DUMP_DISASM);
  Pane dump(*module, DUMP_HEXASCII8);
  const double disasmtime = Screenseconds(disasm.d, sink);
  const double dumptime = Screenseconds(dump.d, sink);
  const double reference = Referenceseconds(*module, code, sink);
  std::fprintf(stderr, "a screenful is %i rows; code section of %u bytes, analysed into %i procedures\n", kRows,
               module->codesize, gProcedures.count);
  std::fprintf(stderr,
               "disassembler: %.1f us a screenful, %i debuggee reads a paint; %.1f times the time of an "
               "independent decoder and formatter over the same commands\n",
               disasmtime * 1e6, Readsperpaint(disasm.d, sink), disasmtime / reference);
  std::fprintf(stderr, "dump: %.1f us a screenful, %i debuggee reads a paint\n", dumptime * 1e6,
               Readsperpaint(dump.d, sink));
  if (sink == 42) std::puts("");
  Reportratio("paint-disasm", kFrame / disasmtime);
  Reportratio("paint-dump", kFrame / dumptime);
  Fakereset();
  return 0;
}
