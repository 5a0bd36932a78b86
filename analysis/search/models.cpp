#include "analysis/search/models.h"

#include <cstring>

bool Validmodel(const Asmmodel& model) {
  if (model.length < 1 || model.length > ASM_CODESIZE) return false;
  if (model.jumpsize == 0) return true;
  if (model.jumpsize != 1 && model.jumpsize != 4) return false;
  return model.jumpposition >= 0 && model.jumpposition + model.jumpsize <= model.length;
}

bool Matchmodel(const Asmmodel& model, const uint8_t* data, uint32_t left, uint32_t address) {
  if (!Validmodel(model) || left < static_cast<uint32_t>(model.length)) return false;
  const uint8_t* code = model.code;
  uint8_t patched[ASM_CODESIZE];
  if (model.jumpsize != 0) {
    const uint32_t displacement = model.jumpoffset - address;
    if (model.jumpsize == 1) {
      const auto shortform = static_cast<int32_t>(displacement);
      if ((shortform < -128 || shortform > 127) && model.mask[model.jumpposition] != 0) return false;
    }
    std::memcpy(patched, model.code, ASM_CODESIZE);
    for (int i = 0; i < model.jumpsize; i++) patched[model.jumpposition + i] = static_cast<uint8_t>(displacement >> (8 * i));
    code = patched;
  }
  for (int i = 0; i < model.length; i++)
    if (((data[i] ^ code[i]) & model.mask[i]) != 0) return false;
  return true;
}

int Registerinfields(const uint8_t* fields, const uint8_t* data, int length) {
  int found = -1;
  for (int i = 0; i < length; i++) {
    unsigned bits = fields[i];
    while (bits != 0) {
      int shift = 0;
      while (((bits >> shift) & 1) == 0) shift++;
      const int value = (data[i] >> shift) & 7;
      bits &= ~(7u << shift);
      if (found >= 0 && found != value) return -2;
      found = value;
    }
  }
  return found;
}
