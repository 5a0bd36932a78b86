// The block checksum of the user-data files and of module code: CRC-32/MPEG-2 (polynomial 0x04C11DB7, initial value
// 0xFFFFFFFF, neither input nor output reflected, no final inversion).
#pragma once

#include <cstdint>

// The CRC of `length` bytes; 0xFFFFFFFF for none.
uint32_t Blockcrc(const void* data, uint32_t length);
