/*
 * Photographs the whole virtual desktop into a 24-bit bitmap file, going from the screen to a
 * memory bitmap, then to a pixel buffer, then to disk. It returns true only when every row was
 * read and the file was written and closed without error.
 */
#include "driver/screen.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace scenario {

bool Savescreen(const std::string& path) {
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  // The origin can be negative, as with a monitor left of the primary one. CAPTUREBLT includes
  // layered windows.
  BitBlt(memory, 0, 0, width, height, screen, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
         SRCCOPY | CAPTUREBLT);
  // GetDIBits requires that the bitmap not be selected into a device context.
  SelectObject(memory, previous);

  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;  // rows from the bottom, as a bitmap file keeps them
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  // Rows are padded to four bytes: a width of 1366 needs 4098 and takes 4100.
  const DWORD stride = (DWORD(width) * 3 + 3) & ~3u;
  std::vector<unsigned char> pixels(size_t(stride) * height);
  const int rows =
      GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (rows != height) return false;

  BITMAPFILEHEADER header = {};
  header.bfType = 0x4D42;  // "BM"
  header.bfOffBits = sizeof header + sizeof info;
  header.bfSize = DWORD(header.bfOffBits + pixels.size());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(&header, sizeof header, 1, file) == 1 &&
                       std::fwrite(&info, sizeof info, 1, file) == 1 &&
                       std::fwrite(pixels.data(), pixels.size(), 1, file) == 1;
  // Closing comes first, so it happens even after a failed write.
  return std::fclose(file) == 0 && written;
}

}  // namespace scenario
