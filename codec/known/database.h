// The known-function database inside the codec: compiling description texts into the two tables, and their packed
// form ("known.bin" and the resource made from it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/buffer.h"
#include "base/bytereader.h"
#include "base/bytes.h"
#include "karveth/known.h"

// One line source of the description language. Lines come without their line end.
class Descriptionlines {
 public:
  virtual ~Descriptionlines() = default;
  // The next line, or nothing at the end (or when reading failed).
  virtual std::optional<std::string_view> next() = 0;
};

// Compiles lines into the current tables, logging the first error with its line; what was stored before stays.
// Afterwards the indexes are sorted, duplicated and ambiguous functions dropped and gKnownloaded set. Returns false
// when an error was logged.
bool Compiledescriptions(Descriptionlines& lines);
// The same over a text whose lines end at line feeds.
bool Compiledescriptiontext(std::string_view text);
// The same over a file, read as lines of at most 255 characters; false also when it cannot be opened.
bool Compiledescriptionfile(const char* path);

// Appends one packed block of `size` bytes at `data` to `out`: its packed size, then the packed bytes. False, with
// nothing appended, when packing yields nothing (also for no bytes at all).
bool Writecompressedblock(const void* data, uint32_t size, std::string& out);
// Reads the packed block at the reader and unpacks it into `size` bytes at `destination`; with no destination it is
// only passed over. False when the block is cut short or does not unpack to exactly `size` bytes.
bool Readcompressedblock(void* destination, uint32_t size, Bytereader& reader);

// The tables in the layout of "known.bin"; nothing when a block cannot be packed.
std::optional<Bytebuffer> Packknowntables();
// Writes "known.bin" whole, or logs why not and leaves no file behind.
bool Writeknownfile(const char* path);
// Empties the database and loads it from the bytes of "known.bin"; false (and an empty database) when they are
// damaged.
bool Loadknownbytes(Byteview bytes);

// The argument items of a function entry's kind byte, and the pieces of an entry at an index offset.
struct Knownentry {
  std::string_view name;
  std::string_view module;
  uint8_t kind = 0;
  std::string_view arguments;
};
Knownentry Readknownentry(uint32_t offset);

// Counts the changes of the type table, so that lookups that cache it know when to start again.
extern uint32_t gKnowntypesversion;

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
extern Knowntable gKnownfunctions;
extern Knowntable gKnowntypes;
extern int32_t gKnownloaded;  // 1 while the database is usable

// Frees both tables. Returns 0.
int Discardknowndata(void);
KARVETH_END
