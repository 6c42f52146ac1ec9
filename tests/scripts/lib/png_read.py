"""Reads the PNG files the capture tool writes: 8-bit RGB or RGBA, not
interlaced, with any of the five row filters. Only what the script tests
need; zlib does the inflating."""

import struct
import zlib


class Png:
    """An RGB picture: width, height and pixels (3 bytes a pixel, top row
    first)."""

    def __init__(self, path):
        data = open(path, "rb").read()
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("%s: not a PNG file" % path)
        at, idat, header = 8, [], None
        while at < len(data):
            length, kind = struct.unpack(">I4s", data[at:at + 8])
            body = data[at + 8:at + 8 + length]
            at += 12 + length
            if kind == b"IHDR":
                header = struct.unpack(">IIBBBBB", body)
            elif kind == b"IDAT":
                idat.append(body)
            elif kind == b"IEND":
                break
        width, height, depth, colour, _, _, interlace = header
        if depth != 8 or colour not in (2, 6) or interlace:
            raise ValueError("%s: only 8-bit RGB or RGBA, not interlaced" % path)
        step = 3 if colour == 2 else 4
        raw = zlib.decompress(b"".join(idat))
        stride = width * step
        rows, previous = [], bytearray(stride)
        for y in range(height):
            kind = raw[y * (stride + 1)]
            line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
            if kind == 1:
                for i in range(step, stride):
                    line[i] = (line[i] + line[i - step]) & 0xFF
            elif kind == 2:
                line = bytearray((a + b) & 0xFF for a, b in zip(line, previous))
            elif kind == 3:
                for i in range(stride):
                    left = line[i - step] if i >= step else 0
                    line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
            elif kind == 4:
                for i in range(stride):
                    a = line[i - step] if i >= step else 0
                    b = previous[i]
                    c = previous[i - step] if i >= step else 0
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                    line[i] = (line[i] + pred) & 0xFF
            rows.append(bytes(line))
            previous = line
        pixels = b"".join(rows)
        if step == 4:
            pixels = b"".join(pixels[i:i + 3] for i in range(0, len(pixels), 4))
        self.width, self.height, self.pixels = width, height, pixels
