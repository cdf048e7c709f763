#!/usr/bin/env python3
"""Compares a panel picture drawn by `caplumina --render-png` on one system
with the same scene drawn on another (the Linux reference), allowing for what
differs between systems (the fonts and their hinting) and failing on what is
the program's fault: another size, a missing or misplaced text, a wrong
backdrop.

    compare-render.py REFERENCE.png CANDIDATE.png

Both are 8-bit RGB or RGBA PNG files (no interlacing), read with the standard
library alone. Prints the measures and exits 1 when the pictures differ."""

import struct
import sys
import zlib

# A pixel counts as text ink when this bright (the text is white with an outline).
INK = 200
# The band without text at the top of the strip, as a share of the height.
TOP_BAND = 0.25


def read_png(path):
    """(width, height, rows of (r, g, b, a) tuples)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlacing")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 0xFF
        previous = line
        rows.append([tuple(line[x * channels:x * channels + 3]) + ((line[x * channels + 3],)
                     if channels == 4 else (255,)) for x in range(width)])
    return width, height, rows


def measures(width, height, rows):
    """The top band's mean colour, and the ink's amount and centre below it."""
    top = int(height * TOP_BAND)
    sums = [0, 0, 0, 0]
    for row in rows[:top]:
        for px in row:
            for c in range(4):
                sums[c] += px[c]
    mean = [s / max(1, top * width) for s in sums]
    ink, sx, sy = 0, 0, 0
    for y, row in enumerate(rows[top:], top):
        for x, px in enumerate(row):
            if px[3] > 128 and min(px[:3]) >= INK:
                ink += 1
                sx += x
                sy += y
    centre = (sx / ink / width, sy / ink / height) if ink else None
    return {"backdrop": mean, "ink": ink / (width * height), "centre": centre}


def differences(reference, candidate):
    """What makes `candidate` another picture than `reference` (both read_png's)."""
    (rw, rh, rrows), (cw, ch, crows) = reference, candidate
    if (rw, rh) != (cw, ch):
        return [f"size {cw}x{ch}, not {rw}x{rh}"]
    r, c = measures(rw, rh, rrows), measures(cw, ch, crows)
    faults = []
    off = max(abs(a - b) for a, b in zip(r["backdrop"], c["backdrop"]))
    if off > 16:
        faults.append(f"backdrop differs by {off:.1f} of 255")
    if r["ink"] == 0:
        faults.append("the reference shows no text")
    elif not 0.4 <= c["ink"] / r["ink"] <= 2.5:
        faults.append(f"text ink {c['ink']:.4f} against {r['ink']:.4f}")
    if r["centre"] and c["centre"]:
        dx, dy = (abs(a - b) for a, b in zip(r["centre"], c["centre"]))
        if dx > 0.08 or dy > 0.12:
            faults.append(f"text centred at {c['centre'][0]:.2f},{c['centre'][1]:.2f}, "
                          f"not {r['centre'][0]:.2f},{r['centre'][1]:.2f}")
    elif r["centre"]:
        faults.append("no text")
    return faults


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    reference, candidate = read_png(sys.argv[1]), read_png(sys.argv[2])
    print("reference:", measures(*reference))
    print("candidate:", measures(*candidate))
    faults = differences(reference, candidate)
    for fault in faults:
        print(fault)
    if faults:
        print("the pictures differ", file=sys.stderr)
        return 1
    print("the pictures match")
    return 0


if __name__ == "__main__":
    sys.exit(main())
