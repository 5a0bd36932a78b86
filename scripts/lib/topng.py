"""Writes a screenshot as PNG: an X window dump (XWD, as Xvfb keeps its screen) or a Windows bitmap (BMP, as the
scenario driver saves the screen). Usage: topng.py INPUT OUTPUT.png"""
import struct
import sys
import zlib


def fromxwd(data):
    fields = struct.unpack(">25I", data[:100])
    headersize, width, height, byteorder, bitsperpixel, bytesperline, ncolors = (
        fields[0], fields[4], fields[5], fields[7], fields[11], fields[12], fields[19])
    if bitsperpixel != 32:
        sys.exit(f"topng: {bitsperpixel}-bit XWD is not supported")
    pixels = data[headersize + 12 * ncolors:][:bytesperline * height]
    red, blue = (2, 0) if byteorder == 0 else (1, 3)
    rows = [pixels[y * bytesperline:y * bytesperline + width * 4] for y in range(height)]
    return width, height, [rgb(row, 4, red, 1 if byteorder == 0 else 2, blue) for row in rows]


def frombmp(data):
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bitsperpixel = struct.unpack_from("<iiHH", data, 18)
    if bitsperpixel not in (24, 32):
        sys.exit(f"topng: {bitsperpixel}-bit BMP is not supported")
    step = bitsperpixel // 8
    stride = (width * step + 3) & ~3
    rows = [rgb(data[offset + y * stride:offset + y * stride + width * step], step, 2, 1, 0) for y in range(abs(height))]
    return width, abs(height), rows[::-1] if height > 0 else rows


def rgb(row, step, red, green, blue):
    out = bytearray(len(row) // step * 3)
    out[0::3], out[1::3], out[2::3] = row[red::step], row[green::step], row[blue::step]
    return bytes(out)


def writepng(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def main():
    source, target = sys.argv[1:3]
    data = open(source, "rb").read()
    writepng(target, *(frombmp(data) if data[:2] == b"BM" else fromxwd(data)))


main()
