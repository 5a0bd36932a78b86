// The program's own data packer, a small LZW coder of fixed format shared by the resources, the ".bin" files and the
// user-data files.
//
// Packed data is the magic COMPRESS_MAGIC (u32), the original size (u32), then the codes: 9 to 12 bits wide, most
// significant bit first, with the last byte padded with zero bits. There is no clear or stop code; the dictionary
// starts again after its last entry.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

enum {
  COMPRESS_MAGIC = 0x6470430A,  // the bytes 0A 43 70 64
  COMPRESS_HEADERSIZE = 8,
};

// The unit stored in files and resources: the packed size, then that many bytes of packed data.
typedef struct Compressedblock {
  uint32_t packedsize;
  // uint8_t packed[packedsize] follows
} Compressedblock;
KARVETH_ASSERT_SIZE(Compressedblock, 4);

// Room that always holds the packed form of `size` bytes: codes never exceed 12 bits a byte.
#define COMPRESS_BOUND(size) ((size) / 2 * 3 + 16)

// Packs `sourcesize` bytes into `destination`. Returns the bytes written, header included, or 0 when a pointer is
// NULL, the source is empty, the destination holds 8 bytes or less, no memory can be had, or the packed data does not
// fit: a stream is never cut. COMPRESS_BOUND(sourcesize) is always enough.
KARVETH_API unsigned long Compress(const void* source, unsigned long sourcesize, void* destination,
                                   unsigned long destinationsize);

// Unpacks into `destination`, which must hold the original size. Returns the bytes produced, or 0 when a pointer is
// NULL, the packed size is 8 or less, the destination is empty or too small, the magic differs, or the codes are
// damaged (a code beyond the dictionary, a first code that is no single byte, a stream that ends inside a first
// code). Nothing beyond `packedsize` is read.
KARVETH_API unsigned long Decompress(const void* packed, unsigned long packedsize, void* destination,
                                     unsigned long destinationsize);

// The original size recorded in packed data, or 0 unless the pointer is not NULL, the size exceeds 8 and the magic
// matches.
KARVETH_API unsigned long Getoriginaldatasize(const void* packed, unsigned long packedsize);

KARVETH_END
