// A debuggee in the test's own memory. It supplies Readmemory, Writememory, Readcommand, Havecopyofmemory,
// Findmemory, Listmemory, Findmodule and Findthread at link time, so that the codec, the analyser and the searches
// run natively over bytes, modules and threads that a test lays down.
//
// Memory is kept in whole pages, as a real process has it: laying bytes at an address makes the pages that hold
// them readable, zero-filled around the bytes. Every page laid down also belongs to a memory block that Findmemory
// returns, one block for each call unless the test adds blocks of its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/session.h"
#include "karveth/threads.h"

// Forgets all memory, blocks, modules and threads, the lent copy and the counters. A module's string blocks go with
// it, as the module list frees them.
void Fakereset();

// Lays `bytes` at `address` (the pages around them are created zeroed), and a block over those pages unless one
// holds the address already. Returns that block.
Memoryblock* Fakememory(uint32_t address, Byteview bytes);
// Makes `size` zeroed bytes at `address` readable.
Memoryblock* Fakememory(uint32_t address, uint32_t size);
// Makes the pages of a range unreadable again.
void Fakeunmap(uint32_t address, uint32_t size);
// Adds a block of the memory map as given; the pages it covers need not exist.
Memoryblock* Fakeblock(const Memoryblock& block);

// Adds a module record as given, with at least base, size and a short name.
Module* Fakemodule(const Module& module);
// A module record with only these, for a test to complete before it adds it. A short name is cut to
// MODULE_SHORTNAMELEN characters, and has no terminator when it is that long.
Module Modulerecord(uint32_t base, uint32_t size, std::string_view shortname);
// Maps a PE image as the loader would, at `base` (0: its preferred base): headers and each section at its virtual
// address. Adds the module as the module reader makes it (short name from the path), with `names` also its entry,
// exports and imports in the name table, which must exist then. NULL when the image is not a readable 32-bit PE image
// or would take more than 16 MB.
Module* Fakeimage(Byteview image, uint32_t base = 0, std::string_view path = "C:\\test\\image.exe", bool names = false);

// Adds a thread with these registers (their thread id becomes `threadid`). The first thread, or one added with
// `main`, is the main thread (gMainthreadid).
Thread* Fakethread(uint32_t threadid, const Registers& registers = {}, bool main = false);

// How many Readmemory and Writememory calls reached the debuggee (not served from the lent copy).
int Fakereadcount();
int Fakewritecount();
