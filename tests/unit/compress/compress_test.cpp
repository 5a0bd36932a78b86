#include "karveth/compress.h"

#include <string>
#include <vector>

#include "tests/unit/check.h"
#include "tests/unit/randombytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pack(const Bytes& data) {
  Bytes packed(COMPRESS_BOUND(data.size()));
  packed.resize(Compress(data.data(), data.size(), packed.data(), packed.size()));
  return packed;
}

Bytes Unpack(const Bytes& packed, size_t room) {
  Bytes data(room);
  data.resize(Decompress(packed.data(), packed.size(), data.data(), data.size()));
  return data;
}

// Packed data made by hand: the header, then codes of the given widths, most significant bit first.
Bytes Handpacked(uint32_t originalsize, std::initializer_list<std::pair<uint32_t, int>> codes) {
  Bytes packed = {0x0A, 0x43, 0x70, 0x64, uint8_t(originalsize), uint8_t(originalsize >> 8), 0, 0};
  uint64_t accumulator = 0;
  int bits = 0;
  for (const auto& [code, width] : codes) {
    accumulator = accumulator << width | code;
    for (bits += width; bits >= 8; bits -= 8) packed.push_back(uint8_t(accumulator >> (bits - 8)));
  }
  if (bits) packed.push_back(uint8_t(accumulator << (8 - bits)));
  return packed;
}

// A sequence over 64 symbols in which no two neighbours repeat as a pair, so that every byte is a code of its own.
Bytes Pairsneverrepeat() {
  Bytes sequence;
  std::vector<int> word(3, 0);
  const auto extend = [&](auto& self, int t, int p) -> void {
    if (t > 2) {
      if (2 % p == 0)
        for (int i = 1; i <= p; ++i) sequence.push_back(uint8_t(word[size_t(i)]));
      return;
    }
    word[size_t(t)] = word[size_t(t - p)];
    self(self, t + 1, p);
    for (int symbol = word[size_t(t - p)] + 1; symbol < 64; ++symbol) {
      word[size_t(t)] = symbol;
      self(self, t + 1, t);
    }
  };
  extend(extend, 1, 1);
  return sequence;
}

}  // namespace

TEST_CASE("compress: data comes back as it went in") {
  const Bytes noise = Randombytes(100000, 1);
  std::string text;
  while (text.size() < 60000) text += "MOV EAX,DWORD PTR [EBP+8]\r\nCALL KERNEL32.GetProcAddress\r\n";
  const Bytes prose(text.begin(), text.end());
  const Bytes runs(5000, 'a');  // codes that name the entry being made

  for (const Bytes* data : std::initializer_list<const Bytes*>{&noise, &prose, &runs}) {
    const Bytes packed = Pack(*data);
    REQUIRE(!packed.empty());
    CHECK(Getoriginaldatasize(packed.data(), packed.size()) == data->size());
    CHECK(Unpack(packed, data->size()) == *data);
  }
  CHECK(Pack(prose).size() < prose.size() / 10);
  CHECK(Pack(noise).size() <= COMPRESS_BOUND(noise.size()));

  const Bytes single = {0x41};
  CHECK(Pack(single) == Bytes{0x0A, 0x43, 0x70, 0x64, 1, 0, 0, 0, 0x20, 0x80});
}

TEST_CASE("compress: codes widen from 9 to 12 bits and start again at 9 after the last entry") {
  Bytes data = Pairsneverrepeat();
  REQUIRE(data.size() == 4096);
  data.resize(4000);
  // 256 codes of 9 bits, 512 of 10, 1024 of 11, 2048 of 12, then 160 of 9 after the restart.
  const size_t bits = 256 * 9 + 512 * 10 + 1024 * 11 + 2048 * 12 + 160 * 9;
  const Bytes packed = Pack(data);
  CHECK(packed.size() == COMPRESS_HEADERSIZE + (bits + 7) / 8);
  CHECK(Unpack(packed, data.size()) == data);
}

TEST_CASE("compress: nothing is cut or read beyond its buffer") {
  uint8_t room[64];
  CHECK(Compress(room, 0, room, sizeof room) == 0);
  CHECK(Compress(nullptr, 1, room, sizeof room) == 0);
  CHECK(Compress(room, 1, room, COMPRESS_HEADERSIZE) == 0);

  // Random bytes grow: a destination of the source size and some more does not hold them.
  const Bytes noise = Randombytes(20000, 2);
  Bytes packed(noise.size() + 4096);
  CHECK(Compress(noise.data(), noise.size(), packed.data(), packed.size()) == 0);
  packed.resize(COMPRESS_BOUND(noise.size()));
  const unsigned long needed = Compress(noise.data(), noise.size(), packed.data(), COMPRESS_BOUND(noise.size()));
  CHECK(needed > noise.size() + 4096);
  CHECK(Compress(noise.data(), noise.size(), packed.data(), needed) == needed);
  CHECK(Compress(noise.data(), noise.size(), packed.data(), needed - 1) == 0);

  const Bytes good = Pack({'a', 'b', 'a', 'b', 'a'});
  Bytes data(5);
  CHECK(Decompress(good.data(), good.size(), data.data(), 4) == 0);  // smaller than the original size
  CHECK(Getoriginaldatasize(good.data(), COMPRESS_HEADERSIZE) == 0);
  CHECK(Decompress(good.data(), COMPRESS_HEADERSIZE, data.data(), data.size()) == 0);
  Bytes othermagic = good;
  othermagic[0] ^= 1;
  CHECK(Decompress(othermagic.data(), othermagic.size(), data.data(), data.size()) == 0);
  CHECK(Getoriginaldatasize(othermagic.data(), othermagic.size()) == 0);

  const struct {
    const char* name;
    Bytes packed;
    size_t produced;
  } streams[] = {
      {"well formed", Handpacked(3, {{'a', 9}, {'b', 9}, {256, 9}}), 4},
      {"a code beyond the next entry", Handpacked(3, {{'a', 9}, {'b', 9}, {258, 9}}), 0},
      {"a first code that is no single byte", Handpacked(1, {{256, 9}}), 0},
      {"a stream that ends inside its first code", {0x0A, 0x43, 0x70, 0x64, 1, 0, 0, 0, 0x20}, 0},
  };
  for (const auto& stream : streams) {
    CAPTURE(stream.name);
    Bytes out(8);
    CHECK(Decompress(stream.packed.data(), stream.packed.size(), out.data(), out.size()) == stream.produced);
  }
}

TEST_CASE("compress: the first code after a restart must be a single byte") {
  Bytes data = Pairsneverrepeat();
  data.resize(3841);  // the last byte is the first code after the restart
  Bytes packed = Pack(data);
  REQUIRE(Unpack(packed, data.size()) == data);
  // The final 9-bit code begins 6 bits into the last byte but one: make its top bit, and so the code, 256 or more.
  const size_t bits = 256 * 9 + 512 * 10 + 1024 * 11 + 2048 * 12;
  REQUIRE(packed.size() == COMPRESS_HEADERSIZE + (bits + 9 + 7) / 8);
  packed[COMPRESS_HEADERSIZE + bits / 8] |= uint8_t(0x80 >> (bits % 8));
  Bytes out(data.size());
  CHECK(Decompress(packed.data(), packed.size(), out.data(), out.size()) == 0);
}
