#!/usr/bin/env python3
"""Writes the reader fixtures of tests/data/kra, tests/data/ora and tests/data/apng, and their
manifests, from the formats' descriptions alone (standard library only).

Run from anywhere: python3 tests/data/write_fixtures.py. The expected composites in the manifests
are worked out here with the usual blend formulas, not by the program that reads the files.
"""
import os
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------- PNG and APNG


def _chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def _rows(pixels, w, h):
    """Unfiltered rows (filter byte 0) of RGBA tuples, row-major."""
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw.extend(pixels[y * w + x])
    return zlib.compress(bytes(raw))


def _ihdr(w, h):
    return _chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))


def png(pixels, w, h):
    return (b"\x89PNG\r\n\x1a\n" + _ihdr(w, h) + _chunk(b"IDAT", _rows(pixels, w, h)) +
            _chunk(b"IEND", b""))


def apng(w, h, frames, plays=0):
    """frames: (pixels, fw, fh, x, y, delay_num, delay_den, dispose, blend); the first is the
    default image and covers the canvas. Gives the bytes and the offset where each chunk starts."""
    out = bytearray(b"\x89PNG\r\n\x1a\n")
    starts = []

    def put(kind, data):
        starts.append((kind, len(out)))
        out.extend(_chunk(kind, data))

    put(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    put(b"acTL", struct.pack(">II", len(frames), plays))
    seq = 0
    for i, (pixels, fw, fh, x, y, num, den, dispose, blend) in enumerate(frames):
        put(b"fcTL", struct.pack(">IIIIIHHBB", seq, fw, fh, x, y, num, den, dispose, blend))
        seq += 1
        data = _rows(pixels, fw, fh)
        if i == 0:
            put(b"IDAT", data)
        else:
            put(b"fdAT", struct.pack(">I", seq) + data)
            seq += 1
    put(b"IEND", b"")
    return bytes(out), starts


def solid(w, h, rgba):
    return [tuple(rgba)] * (w * h)


# ---------------------------------------------------------------- Krita documents

TILE = 64


def _lzf_literals(raw):
    out = bytearray()
    for i in range(0, len(raw), 32):
        run = raw[i:i + 32]
        out.append(len(run) - 1)
        out.extend(run)
    return bytes(out)


def pixel_file(samples_of, channels, depth, tiles=((0, 0),)):
    """A tiled pixel file. samples_of(x, y) gives the pixel's samples in file order (B, G, R, A or
    grey, alpha ...) as integers of `depth` bits, or None outside the painted area. Each byte of a
    sample has its own plane, 16-bit samples little-endian (low byte first)."""
    size = channels * depth // 8
    out = bytearray(b"VERSION 2\nTILEWIDTH 64\nTILEHEIGHT 64\nPIXELSIZE %d\nDATA %d\n" % (size, len(tiles)))
    n = TILE * TILE
    for (left, top) in tiles:
        planes = bytearray(n * size)
        for ty in range(TILE):
            for tx in range(TILE):
                s = samples_of(left + tx, top + ty)
                if s is None:
                    continue
                i = ty * TILE + tx
                for c, v in enumerate(s):
                    if depth == 8:
                        planes[c * n + i] = v
                    else:
                        planes[(2 * c) * n + i] = v & 0xFF
                        planes[(2 * c + 1) * n + i] = v >> 8
        data = b"\x01" + _lzf_literals(bytes(planes))
        out.extend(b"%d,%d,LZF,%d\n" % (left, top, len(data)))
        out.extend(data)
    return bytes(out)


def kra(path, name, w, h, layers_xml, entries, colour_space="RGBA", res=72):
    maindoc = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        "<!DOCTYPE DOC PUBLIC '-//KDE//DTD krita 2.0//EN' 'http://www.calligra.org/DTD/krita-2.0.dtd'>\n"
        '<DOC xmlns="http://www.calligra.org/DTD/krita" syntaxVersion="2.0" editor="Krita">\n'
        ' <IMAGE name="%s" width="%d" height="%d" x-res="%s" y-res="%s" colorspacename="%s" '
        'mime="application/x-kra" description="">\n  <layers>\n%s  </layers>\n'
        '  <animation>\n   <framerate type="value" value="24"/>\n'
        '   <range type="timerange" from="0" to="100"/>\n  </animation>\n'
        " </IMAGE>\n</DOC>\n" % (name, w, h, res, res, colour_space, layers_xml))
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/x-krita", compress_type=zipfile.ZIP_STORED)
        z.writestr("maindoc.xml", maindoc, compress_type=zipfile.ZIP_DEFLATED)
        for entry, data in entries:
            z.writestr(name + "/layers/" + entry, data, compress_type=zipfile.ZIP_DEFLATED)


def layer(name, filename, space="", op="normal", node="paintlayer", extra=""):
    space_attr = ' colorspacename="%s"' % space if space else ""
    return ('   <layer name="%s" nodetype="%s" filename="%s"%s compositeop="%s" opacity="255" '
            'visible="1" locked="0" collapsed="0" x="0" y="0"%s/>\n' % (name, node, filename, space_attr, op, extra))


def box(x0, x1, y0, y1, value):
    return lambda x, y: value if x0 <= x <= x1 and y0 <= y <= y1 else None


# ---------------------------------------------------------------- blend formulas (0..1 channels)


def soft_light(b, s):
    if s <= 0.5:
        return b - (1 - 2 * s) * b * (1 - b)
    d = ((16 * b - 12) * b + 4) * b if b <= 0.25 else b ** 0.5
    return b + (2 * s - 1) * (d - b)


def color_burn(b, s):
    if b >= 1:
        return 1.0
    if s <= 0:
        return 0.0
    return 1 - min(1.0, (1 - b) / s)


SEPARABLE = {
    "soft_light": soft_light,
    "add": lambda b, s: min(1.0, b + s),
    "subtract": lambda b, s: max(0.0, b - s),
    "exclusion": lambda b, s: b + s - 2 * b * s,
    "linear_burn": lambda b, s: max(0.0, b + s - 1),
    "color_burn": color_burn,
    "normal": lambda b, s: s,
}


def _lum(c):
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]


def _set_lum(c, l):
    d = l - _lum(c)
    c = [v + d for v in c]
    l, lo, hi = _lum(c), min(c), max(c)
    if lo < 0:
        c = [l + (v - l) * l / (l - lo) for v in c]
    if hi > 1:
        c = [l + (v - l) * (1 - l) / (hi - l) for v in c]
    return c


def mix(mode, backdrop, source):
    """Opaque source over opaque backdrop, 8-bit RGB in and out."""
    b = [v / 255 for v in backdrop]
    s = [v / 255 for v in source]
    if mode == "color":
        out = _set_lum(s, _lum(b))
    elif mode == "luminosity":
        out = _set_lum(b, _lum(s))
    else:
        out = [SEPARABLE[mode](b[i], s[i]) for i in range(3)]
    return tuple(int(round(v * 255)) for v in out)


def hexc(rgb):
    return "#%02X%02X%02X" % tuple(rgb[:3])


def over_grey(g, a, back):
    return int(round(g * a / 255 + back * (1 - a / 255)))


# ---------------------------------------------------------------- manifests


def manifest(folder, title, intro, files):
    """files: (name, writer, content, details, points, notes); points: (point, frame, (x, y), expected)."""
    lines = ["# %s" % title, "", intro, "", "## Files", "", "| file | bytes | writer | content |",
             "|---|---|---|---|"]
    for name, writer, content, _, _, _ in files:
        size = os.path.getsize(os.path.join(folder, name))
        anchor = name.replace(".", "")
        lines.append("| [%s](#%s) | %d | %s | %s |" % (name, anchor, size, writer, content))
    lines += ["", "## Details", ""]
    for name, _, _, details, points, notes in files:
        lines += ["### %s" % name, "", details, ""]
        lines += ["| point | frame | (x, y) | expected composite |", "|---|---|---|---|"]
        for point, frame, (x, y), expected in points:
            lines.append("| %s | %d | %d, %d | %s |" % (point, frame, x, y, expected))
        lines.append("")
        lines += notes + [""]
    with open(os.path.join(folder, "MANIFEST.md"), "w") as f:
        f.write("\n".join(lines))


WRITER = "tests/data/write_fixtures.py"


def write_kra():
    folder = os.path.join(HERE, "kra")
    os.makedirs(folder, exist_ok=True)
    files = []

    # Grey with alpha, 8 bits: two byte planes, grey then alpha.
    back, fg, fa = 0x40, 0xC0, 128
    kra(os.path.join(folder, "grey-8bit.kra"), "grey-8bit", 8, 8,
        layer("White dot", "layer3", "GRAYA") + layer("Grey a128", "layer2", "GRAYA") +
        layer("Background", "layer1", "GRAYA"),
        [("layer1", pixel_file(lambda x, y: (back, 255), 2, 8)),
         ("layer2", pixel_file(box(0, 3, 0, 3, (fg, fa)), 2, 8)),
         ("layer3", pixel_file(box(7, 7, 7, 7, (255, 255)), 2, 8))],
        colour_space="GRAYA")
    g = over_grey(fg, fa, back)
    files.append((
        "grey-8bit.kra", WRITER, "GRAYA document: dark grey background, light grey a128 square, white dot",
        "8 x 8, colour space \"GRAYA\" on the image and every layer; PIXELSIZE 2 (planes: grey, alpha). "
        "Layers (top first): \"White dot\" (7, 7) white; \"Grey a128\" grey #C0 alpha 128 at x 0-3 × y 0-3; "
        "\"Background\" grey #40 over the whole 64 x 64 tile.",
        [("light grey a128 over dark", 0, (1, 1), hexc((g, g, g))),
         ("dark background", 0, (5, 2), "#404040"),
         ("white dot", 0, (7, 7), "#FFFFFF")], []))

    # Grey with alpha, 16 bits, beside a Lab layer that cannot be read.
    kra(os.path.join(folder, "grey-16bit.kra"), "grey-16bit", 8, 8,
        layer("Lab patch", "layer3", "LABA") + layer("Fine grey", "layer2", "GRAYAU16") +
        layer("Background", "layer1", "GRAYAU16"),
        [("layer1", pixel_file(lambda x, y: (64 * 257, 65535), 2, 16)),
         ("layer2", pixel_file(lambda x, y: (50000, 65535) if (x, y) == (2, 2) else
                               (65535, 32768) if (x, y) == (3, 2) else None, 2, 16)),
         ("layer3", pixel_file(box(4, 7, 4, 7, (40000, 30000, 20000, 65535)), 4, 16))],
        colour_space="GRAYAU16")
    half = over_grey(255, 128, 64)
    files.append((
        "grey-16bit.kra", WRITER, "GRAYAU16 document with fine grey values and one Lab layer",
        "8 x 8, colour space \"GRAYAU16\"; PIXELSIZE 4 (planes: low and high byte of grey, then of alpha). "
        "Layers (top first): \"Lab patch\" colour space \"LABA\" (PIXELSIZE 8) opaque at x 4-7 × y 4-7, which "
        "opens empty; \"Fine grey\" (2, 2) grey 50000 alpha 65535 and (3, 2) grey 65535 alpha 32768; "
        "\"Background\" grey 64 × 257 opaque. Samples are rounded to 8 bits as (v + 128) / 257.",
        [("fine grey 50000", 0, (2, 2), "#C3C3C3"),
         ("white a128 over grey 64", 0, (3, 2), hexc((half, half, half))),
         ("background", 0, (0, 0), "#404040"),
         ("under the Lab layer", 0, (5, 5), "#404040")],
        ["- console mentions: `LABA`"]))

    # Shape layers whose drawings give their size in points: 24 pixels are 24 × 72 / res points.
    white = lambda x, y: (255, 255, 255, 255)
    for res in (300, 100):
        side = 24 * 72 / res
        u = side / 24  # points a pixel
        svg = ('<?xml version="1.0" standalone="no"?>\n'
               '<svg xmlns="http://www.w3.org/2000/svg" width="%gpt" height="%gpt" viewBox="0 0 %g %g">\n'
               '<rect x="0" y="0" width="%g" height="%g" fill="#0000ff"/>\n'
               '<rect x="%g" y="%g" width="%g" height="%g" fill="#00ff00"/>\n</svg>\n'
               % (side, side, side, side, 6 * u, 6 * u, 12 * u, 12 * u, 12 * u, 12 * u))
        name = "shape-%dppi" % res
        kra(os.path.join(folder, name + ".kra"), name, 24, 24,
            layer("Shapes", "layer2", node="shapelayer") + layer("Background", "layer1", "RGBA"),
            [("layer1", pixel_file(white, 4, 8)), ("layer2.shapelayer/content.svg", svg.encode())], res=res)
        files.append((
            name + ".kra", WRITER, "%d ppi document with a vector layer sized in points" % res,
            "24 x 24 at x-res = y-res = %d. \"Shapes\" is a shape layer whose content.svg is %gpt square "
            "(%g × %d / 72 = 24 pixels) with viewBox 0 0 %g %g: a blue square over pixels 0-5 and a green one "
            "over pixels 12-23. \"Background\" white." % (res, side, side, res, side, side),
            [("blue square", 0, (5, 5), "#0000FF"),
             ("gap", 0, (9, 9), "#FFFFFF"),
             ("green square", 0, (13, 13), "#00FF00"),
             ("green square far corner", 0, (23, 23), "#00FF00")], []))

    # Composite operations by ids the first table lacked, and one the project has no mode for.
    back = (0x60, 0x80, 0xA0)
    strips = [("Linear dodge", "linear_dodge", "add", (0x20, 0x40, 0x60)),
              ("Colour", "color", "color", (0xC0, 0x40, 0x20)),
              ("Luminize", "luminize", "luminosity", (0xFF, 0x80, 0x00)),
              ("Vivid light", "vivid_light", "normal", (0x30, 0xC0, 0x90))]
    layers_xml, entries, points = "", [("layer1", pixel_file(lambda x, y: back[::-1] + (255,), 4, 8))], []
    for i, (name, op, mode, colour) in reversed(list(enumerate(strips))):
        layers_xml += layer(name, "layer%d" % (i + 2), "RGBA", op)
        entries.append(("layer%d" % (i + 2), pixel_file(box(6 * i, 6 * i + 5, 0, 3, colour[::-1] + (255,)), 4, 8)))
    for i, (name, op, mode, colour) in enumerate(strips):
        points.append(("%s %s" % (op, hexc(colour)), 0, (6 * i + 2, 1), hexc(mix(mode, back, colour))))
    layers_xml += layer("Background", "layer1", "RGBA")
    kra(os.path.join(folder, "blend-ids.kra"), "blend-ids", 24, 4, layers_xml, entries)
    files.append((
        "blend-ids.kra", WRITER, "Layers with the composite ids linear_dodge, color, luminize, vivid_light",
        "24 x 4 RGBA. Over a #6080A0 background, 6-pixel strips (left to right): \"linear_dodge\" #204060 "
        "(addition), \"color\" #C04020, \"luminize\" #FF8000 (luminosity), \"vivid_light\" #30C090 (no such "
        "mode here: normal, with a console line). Non-separable modes use luma 0.3, 0.59, 0.11.",
        points, ["- console mentions: `vivid_light`"]))

    manifest(folder, "Krita (KRA) fixtures: written here",
             "Krita documents written by `%s` from the format as described (ZIP, maindoc.xml, tiled pixel "
             "files with LZF literal runs, one byte plane per byte of a sample). Expected composites are worked "
             "out by that script with the W3C blend formulas, ±1 per channel." % WRITER, files)


def write_ora():
    folder = os.path.join(HERE, "ora")
    os.makedirs(folder, exist_ok=True)
    back = (0x60, 0x80, 0xA0)
    strips = [("Soft light", "krita:soft_light", "soft_light", (0xC0, 0x40, 0x20)),
              ("Linear dodge", "krita:linear_dodge", "add", (0x20, 0x40, 0x60)),
              ("Subtract", "krita:subtract", "subtract", (0x10, 0x30, 0x50)),
              ("Exclusion", "krita:exclusion", "exclusion", (0xFF, 0x80, 0x00)),
              ("Linear burn", "krita:linear_burn", "linear_burn", (0xE0, 0xC0, 0xA0)),
              ("Colour burn", "svg:color-burn", "color_burn", (0xC0, 0xC0, 0xC0)),
              ("Plus", "svg:plus", "add", (0x40, 0x20, 0x00)),
              ("Vivid light", "krita:vivid_light", "normal", (0x30, 0xC0, 0x90))]
    w, h = 4 * len(strips), 4
    stack = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<image w="%d" h="%d" version="0.0.1" xres="72" yres="72">' % (w, h),
             ' <stack name="root" isolation="isolate" composite-op="svg:src-over" opacity="1" visibility="visible">']
    entries = []
    for i in reversed(range(len(strips))):
        name, op, _, colour = strips[i]
        stack.append('  <layer name="%s" src="data/layer%d.png" composite-op="%s" opacity="1" '
                     'visibility="visible" x="%d" y="0"/>' % (name, i + 1, op, 4 * i))
        entries.append(("data/layer%d.png" % (i + 1), png(solid(4, h, colour + (255,)), 4, h)))
    stack.append('  <layer name="Background" src="data/layer0.png" composite-op="svg:src-over" opacity="1" '
                 'visibility="visible" x="0" y="0"/>')
    stack += [" </stack>", "</image>", ""]
    entries.append(("data/layer0.png", png(solid(w, h, back + (255,)), w, h)))
    with zipfile.ZipFile(os.path.join(folder, "krita-ops.ora"), "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "image/openraster", compress_type=zipfile.ZIP_STORED)
        z.writestr("stack.xml", "\n".join(stack), compress_type=zipfile.ZIP_DEFLATED)
        for entry, data in entries:
            z.writestr(entry, data, compress_type=zipfile.ZIP_DEFLATED)
    points = [("%s %s" % (op, hexc(colour)), 0, (4 * i + 1, 1), hexc(mix(mode, back, colour)))
              for i, (_, op, mode, colour) in enumerate(strips)]
    manifest(folder, "OpenRaster (ORA) fixtures: written here",
             "OpenRaster files written by `%s` (ZIP with `mimetype` first and stored, stack.xml, layer PNGs). "
             "Expected composites are worked out by that script with the W3C blend formulas, ±1 per channel."
             % WRITER,
             [("krita-ops.ora", WRITER, "Krita's own composite-op names and two standard ones",
               "%d x %d. Over a #6080A0 background, 4-pixel strips (left to right) with composite-op %s. "
               "\"krita:vivid_light\" has no mode here and stays source-over, with a console line."
               % (w, h, ", ".join('"%s"' % s[1] for s in strips)),
               points, ["- console mentions: `krita:vivid_light`"])])


def write_apng():
    folder = os.path.join(HERE, "apng")
    os.makedirs(folder, exist_ok=True)
    files = []

    colours = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)]
    data, starts = apng(8, 8, [(solid(8, 8, c), 8, 8, 0, 0, 1, 4, 0, 0) for c in colours])
    fdat = [at for kind, at in starts if kind == b"fdAT"]
    cut = data[:fdat[1] + 20]  # inside the third frame's data
    with open(os.path.join(folder, "cut-in-frame-3.apng"), "wb") as f:
        f.write(cut)
    files.append((
        "cut-in-frame-3.apng", WRITER, "4 announced frames, the file cut inside the third one's data",
        "8 x 8 RGBA, acTL 4 frames; frames red, green, blue, white, each the whole canvas, 1/4 s, dispose none, "
        "blend source. The file ends 20 bytes into the third frame's fdAT chunk (%d of %d bytes kept): the first "
        "two frames open." % (len(cut), len(data)),
        [("red frame", 0, (1, 1), "#FF0000"), ("green frame", 1, (6, 6), "#00FF00")],
        ["- frames: 2", "- console mentions: `2 of its 4 frames are lost`"]))

    frames = [(solid(8, 8, (255, 0, 0, 255)), 8, 8, 0, 0, 1, 2, 0, 0),
              (solid(4, 4, (0, 255, 0, 128)), 4, 4, 2, 2, 1, 2, 0, 1),
              (solid(8, 8, (0, 0, 255, 255)), 8, 8, 0, 0, 1, 2, 0, 0)]
    data, starts = apng(8, 8, frames)
    last = [at for kind, at in starts if kind == b"fdAT"][-1]
    damaged = bytearray(data)
    damaged[last + 14] ^= 0x55  # a data byte of the last frame: its checksum no longer matches
    with open(os.path.join(folder, "bad-checksum-frame-3.apng"), "wb") as f:
        f.write(bytes(damaged))
    g = over_grey(255, 128, 0)
    r = over_grey(0, 128, 255)
    files.append((
        "bad-checksum-frame-3.apng", WRITER, "3 frames, the last one's data damaged",
        "8 x 8 RGBA, acTL 3 frames, 1/2 s each: red over the canvas; green a128 at (2, 2) 4 x 4 blended over; "
        "blue over the canvas, whose fdAT has one byte changed, so its CRC fails. The first two frames open.",
        [("red frame", 0, (3, 3), "#FF0000"), ("green a128 over red", 1, (3, 3), hexc((r, g, 0))),
         ("red outside the green", 1, (0, 0), "#FF0000")],
        ["- frames: 2", "- console mentions: `PNG checksum mismatch`"]))

    manifest(folder, "Animated PNG (APNG) fixtures: written here",
             "Damaged animated PNG files written by `%s` (chunks, zlib, unfiltered rows), composed by the APNG "
             "rules (canvas starts transparent black). \"frames\" is how many frames open." % WRITER, files)


if __name__ == "__main__":
    write_kra()
    write_ora()
    write_apng()
