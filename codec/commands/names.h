// The names of registers, segments, sizes and conditions, in upper case; callers lower them on request.
#pragma once

#include <cstdint>
#include <string_view>

// Three rows of nine: 8-, 16- and 32-bit registers by number; the ninth stands for any register in search models.
extern const std::string_view gRegnames[3][9];
extern const std::string_view gSegnames[8];
// By size in bytes, 0 to 16.
extern const std::string_view gSizenames[17];
// Eight names and the ninth for any register of the kind.
extern const std::string_view gFpunames[9];
extern const std::string_view gMmxnames[9];
extern const std::string_view gSsenames[9];
extern const std::string_view gCrnames[9];
extern const std::string_view gDrnames[9];
// Condition suffixes by condition code 0 to 15.
extern const std::string_view gCondnames[16];
// The 32-bit register that holds each 8-bit register.
extern const uint8_t gReg8to32[8];
// AL..BL are the low bytes of EAX..EBX; the 8-bit registers from this number on (AH..BH) are their second bytes.
inline constexpr int kLowbyteregisters = 4;

enum Segment : uint8_t {
  SEG_ES,
  SEG_CS,
  SEG_SS,
  SEG_DS,
  SEG_FS,
  SEG_GS,
  SEG_UNDEFINED6,
  SEG_UNDEFINED7,
  SEG_NONE = 0xFF
};
enum Register32 : uint8_t { REG_EAX, REG_ECX, REG_EDX, REG_EBX, REG_ESP, REG_EBP, REG_ESI, REG_EDI };

// A 16-bit address form: its registers as text, the registers it adds, and its default segment.
struct Modrm16form {
  std::string_view text;
  int8_t first;
  int8_t second;
  Segment segment;
};
extern const Modrm16form gModrm16[8];
// The default segment of each 32-bit base register (r/m 4 means that a SIB byte follows).
extern const Segment gModrm32segment[8];
