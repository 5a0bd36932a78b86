// Turns a picture drawn as text into a Windows bitmap or icon.
//
//   picture bmp PICTURE OUTPUT    a 24-bit bitmap; blank pixels take the toolbar's light grey
//   picture ico PICTURE OUTPUT    an icon of 16 x 16 and 32 x 32 pixels; blank pixels are transparent
//   picture cur PICTURE OUTPUT    a cursor of 32 x 32 pixels; blank pixels are transparent
//
// A picture is a text file of 16 lines of 16 characters (32 of 32 for a cursor), one character a pixel, after any
// number of comment lines that begin with '#'. A cursor's hot spot is given by a comment "# hotspot X,Y". The
// characters name the 16 colours of the standard palette:
//
//   .  blank               k  black       g  dark grey    l  light grey   w  white
//   r  dark red            R  red         y  dark yellow  Y  yellow
//   e  dark green          E  green       c  dark cyan    C  cyan
//   b  dark blue           B  blue        m  dark magenta M  magenta
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 16;

struct Colour {
  uint8_t red, green, blue;
  bool blank;
};

std::optional<Colour> Colourof(char c) {
  switch (c) {
    case '.': return Colour{192, 192, 192, true};
    case 'k': return Colour{0, 0, 0, false};
    case 'g': return Colour{128, 128, 128, false};
    case 'l': return Colour{192, 192, 192, false};
    case 'w': return Colour{255, 255, 255, false};
    case 'r': return Colour{128, 0, 0, false};
    case 'R': return Colour{255, 0, 0, false};
    case 'y': return Colour{128, 128, 0, false};
    case 'Y': return Colour{255, 255, 0, false};
    case 'e': return Colour{0, 128, 0, false};
    case 'E': return Colour{0, 255, 0, false};
    case 'c': return Colour{0, 128, 128, false};
    case 'C': return Colour{0, 255, 255, false};
    case 'b': return Colour{0, 0, 128, false};
    case 'B': return Colour{0, 0, 255, false};
    case 'm': return Colour{128, 0, 128, false};
    case 'M': return Colour{255, 0, 255, false};
  }
  return std::nullopt;
}

struct Picture {
  int size = kSize;  // pixels of a side
  std::vector<Colour> pixels;  // size x size, top row first
  int hotx = 0;
  int hoty = 0;
};

bool Fail(const std::string& path, int line, const std::string& reason) {
  std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, reason.c_str());
  return false;
}

bool Readpicture(const std::string& path, Picture& picture) {
  std::ifstream file(path);
  if (!file) return Fail(path, 0, "cannot be read");
  const size_t side = size_t(picture.size);
  const std::string sidetext = std::to_string(side);
  std::string text;
  int number = 0;
  auto& pixels = picture.pixels;
  while (std::getline(file, text)) {
    number++;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() && pixels.empty()) continue;
    if (text[0] == '#' && pixels.empty()) {
      std::sscanf(text.c_str(), "# hotspot %d,%d", &picture.hotx, &picture.hoty);
      continue;
    }
    if (pixels.size() == side * side) {
      if (!text.empty()) return Fail(path, number, "more than " + sidetext + " lines");
      continue;
    }
    if (text.size() != side) return Fail(path, number, "a line must hold " + sidetext + " pixels");
    for (char c : text) {
      const std::optional<Colour> colour = Colourof(c);
      if (!colour) return Fail(path, number, std::string("no colour is named '") + c + "'");
      pixels.push_back(*colour);
    }
  }
  if (pixels.size() != side * side) return Fail(path, number, "fewer than " + sidetext + " lines");
  return true;
}

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// The pixel at (x, y) of the picture scaled to `size`.
const Colour& Pixel(const Picture& picture, int size, int x, int y) {
  const int scale = size / picture.size;
  return picture.pixels[(y / scale) * picture.size + x / scale];
}

// A BITMAPINFOHEADER.
void Putinfoheader(std::vector<uint8_t>& out, int width, int height, int bits, uint32_t imagesize) {
  Put32(out, 40);
  Put32(out, uint32_t(width));
  Put32(out, uint32_t(height));
  Put16(out, 1);
  Put16(out, uint16_t(bits));
  Put32(out, 0);
  Put32(out, imagesize);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
}

std::vector<uint8_t> Bitmapfile(const Picture& picture) {
  const uint32_t rowbytes = (kSize * 3 + 3) & ~3u, imagesize = rowbytes * kSize;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, 14 + 40 + imagesize);
  Put32(out, 0);
  Put32(out, 14 + 40);
  Putinfoheader(out, kSize, kSize, 24, imagesize);
  for (int y = kSize - 1; y >= 0; y--) {
    for (int x = 0; x < kSize; x++) {
      const Colour& c = Pixel(picture, kSize, x, y);
      out.insert(out.end(), {c.blue, c.green, c.red});
    }
    out.resize(out.size() + rowbytes - kSize * 3, 0);
  }
  return out;
}

// One image of an icon: 32-bit colour with alpha, then the transparency mask.
std::vector<uint8_t> Iconimage(const Picture& picture, int size) {
  const uint32_t maskrow = ((size + 31) / 32) * 4;
  std::vector<uint8_t> out;
  Putinfoheader(out, size, size * 2, 32, uint32_t(size * size * 4 + maskrow * size));
  for (int y = size - 1; y >= 0; y--)
    for (int x = 0; x < size; x++) {
      const Colour& c = Pixel(picture, size, x, y);
      if (c.blank) out.insert(out.end(), {0, 0, 0, 0});
      else out.insert(out.end(), {c.blue, c.green, c.red, 255});
    }
  for (int y = size - 1; y >= 0; y--) {
    std::vector<uint8_t> row(maskrow, 0);
    for (int x = 0; x < size; x++)
      if (Pixel(picture, size, x, y).blank) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<uint8_t> Iconfile(const Picture& picture) {
  const std::vector<uint8_t> images[] = {Iconimage(picture, 16), Iconimage(picture, 32)};
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 2);
  uint32_t offset = 6 + 16 * 2;
  for (int i = 0; i < 2; i++) {
    const int size = i == 0 ? 16 : 32;
    out.push_back(uint8_t(size));
    out.push_back(uint8_t(size));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, uint32_t(images[i].size()));
    Put32(out, offset);
    offset += uint32_t(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

// A cursor file of one 32 x 32 image; the entry holds the hot spot where an icon's holds planes and bits.
std::vector<uint8_t> Cursorfile(const Picture& picture) {
  const std::vector<uint8_t> image = Iconimage(picture, picture.size);
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 2);
  Put16(out, 1);
  out.push_back(uint8_t(picture.size));
  out.push_back(uint8_t(picture.size));
  out.push_back(0);
  out.push_back(0);
  Put16(out, uint32_t(picture.hotx));
  Put16(out, uint32_t(picture.hoty));
  Put32(out, uint32_t(image.size()));
  Put32(out, 6 + 16);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace

int main(int count, char** arguments) {
  const std::string kind = count == 4 ? arguments[1] : "";
  if (kind != "bmp" && kind != "ico" && kind != "cur") {
    std::fprintf(stderr, "usage: picture bmp|ico|cur PICTURE OUTPUT\n");
    return 2;
  }
  Picture picture;
  if (kind == "cur") picture.size = 2 * kSize;
  if (!Readpicture(arguments[2], picture)) return 1;
  const std::vector<uint8_t> bytes = kind == "bmp"   ? Bitmapfile(picture)
                                     : kind == "ico" ? Iconfile(picture)
                                                     : Cursorfile(picture);
  std::FILE* out = std::fopen(arguments[3], "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "%s: cannot be written\n", arguments[3]);
    return 1;
  }
  return 0;
}
