// A module MAIN with 4 KB of code at 00401000 (bytes 0x40 + offset, one-byte commands) behind the breakpoint tests,
// with a fresh breakpoint table, name table, fake interface and hit trace; the maps it leaves are freed at the end.
#pragma once

#include <cstdlib>

#include "analysis/names/nametable.h"
#include "engine/breakpoints/hittrace.h"
#include "engine/breakpoints/int3.h"
#include "engine/session/session.h"
#include "karveth/analysis.h"
#include "karveth/breakpoints.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "tests/fake/breakpoints.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/ui.h"

inline constexpr uint32_t kBase = 0x400000;
inline constexpr uint32_t kCode = 0x401000;
inline constexpr uint32_t kCodesize = 0x1000;

struct Program {
  uint8_t code[kCodesize];
  uint8_t analysis[kCodesize] = {};
  Module* module = nullptr;

  Program() {
    Fakereset();
    Resetfakeui();
    Resetfakeboxes();
    Createnametable();
    Createsorteddata(&gBreakpoints, "Table of breakpoints", sizeof(Breakpoint), 64, nullptr, Destroybreakpoint);
    Clearpendingbreakpoints();
    for (uint32_t i = 0; i < kCodesize; ++i) code[i] = static_cast<uint8_t>(0x40 + i % 0x40);
    Module record = Modulerecord(kBase, 0x10000, "MAIN");
    record.codebase = kCode;
    record.codesize = kCodesize;
    record.analysismap = analysis;
    module = Fakemodule(record);
    Fakememory(kCode, Byteview(code, kCodesize));
    gRunstatus = RUNSTATUS_PAUSED;
  }
  ~Program() {
    Destroysorteddata(&gBreakpoints);
    std::free(module->hittracemap);
    std::free(module->savedbytes);
    Destroynametable();
    gRunstatus = RUNSTATUS_READY;
  }

  // Every byte a confirmed command of a procedure.
  void markcommands() {
    for (uint8_t& byte : analysis) byte = uint8_t{ANA_COMMAND} | uint8_t{ANA_PROCBODY} | uint8_t{ANA_CONFIRMED};
  }
  uint8_t byteat(uint32_t address) const {
    uint8_t byte = 0;
    Readmemory(&byte, address, 1, MEMMODE_RAW);
    return byte;
  }
  uint8_t original(uint32_t address) const { return code[address - kCode]; }
};
