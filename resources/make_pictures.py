#!/usr/bin/env python3
"""Draws the wizard's icons and banner picture and writes them as ICO and GIF files beside this script."""

# Only the standard library is used so that any machine with Python 3 can
# regenerate the pictures byte for byte; the ICO and GIF encoders are here too.

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# Subsamples per pixel along each axis: 8 x 8 gives smooth edges without
# making the pure-Python rasteriser slow.
SS = 8


# --------------------------------------------------------------------------
# Colours and a tiny supersampling rasteriser
# --------------------------------------------------------------------------

def rgb(hex_text):
    hex_text = hex_text.lstrip("#")
    return tuple(int(hex_text[i:i + 2], 16) for i in (0, 2, 4))


class Canvas:
    """An RGBA picture drawn at SS times its size and averaged down at the end."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.hw = width * SS
        self.hh = height * SS
        # None marks an untouched (transparent) subsample.
        self.cells = [None] * (self.hw * self.hh)

    def fill(self, inside, colour, box=None):
        """Paints every subsample whose centre satisfies inside(x, y), in pixel units."""
        self.fill_where(inside, lambda x, y: colour, box)

    def fill_where(self, inside, colour_at, box=None):
        """Paints every subsample whose centre satisfies inside(x, y) in colour_at(x, y)."""
        if box is None:
            box = (0, 0, self.width, self.height)
        x0, y0, x1, y1 = box
        hx0 = max(0, int(math.floor(x0 * SS)))
        hy0 = max(0, int(math.floor(y0 * SS)))
        hx1 = min(self.hw, int(math.ceil(x1 * SS)))
        hy1 = min(self.hh, int(math.ceil(y1 * SS)))
        for hy in range(hy0, hy1):
            y = (hy + 0.5) / SS
            row = hy * self.hw
            for hx in range(hx0, hx1):
                x = (hx + 0.5) / SS
                if inside(x, y):
                    self.cells[row + hx] = colour_at(x, y)

    def pixels(self):
        """Returns rows of (r, g, b, coverage) with colour un-premultiplied."""
        out = []
        n = SS * SS
        for py in range(self.height):
            line = []
            for px in range(self.width):
                r = g = b = 0
                k = 0
                for sy in range(SS):
                    row = (py * SS + sy) * self.hw + px * SS
                    for sx in range(SS):
                        c = self.cells[row + sx]
                        if c is not None:
                            r += c[0]
                            g += c[1]
                            b += c[2]
                            k += 1
                if k:
                    line.append((r / k, g / k, b / k, k / n))
                else:
                    line.append((0.0, 0.0, 0.0, 0.0))
            out.append(line)
        return out


def polygon(points):
    """Even-odd point-in-polygon test plus its bounding box."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    box = (min(xs), min(ys), max(xs), max(ys))
    n = len(points)

    def inside(x, y):
        hit = False
        j = n - 1
        for i in range(n):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y):
                cross = xi + (y - yi) * (xj - xi) / (yj - yi)
                if x < cross:
                    hit = not hit
            j = i
        return hit

    return inside, box


def segment(a, b, width):
    """A stroke of the given width from a to b with round ends."""
    (ax, ay), (bx, by) = a, b
    half = width / 2.0
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy or 1e-9
    box = (min(ax, bx) - half, min(ay, by) - half, max(ax, bx) + half, max(ay, by) + half)

    def inside(x, y):
        t = ((x - ax) * dx + (y - ay) * dy) / length2
        t = 0.0 if t < 0 else 1.0 if t > 1 else t
        ex = ax + t * dx - x
        ey = ay + t * dy - y
        return ex * ex + ey * ey <= half * half

    return inside, box


def disc(cx, cy, r):
    box = (cx - r, cy - r, cx + r, cy + r)
    return (lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r), box


def rect(x0, y0, x1, y1):
    return (lambda x, y: x0 <= x < x1 and y0 <= y < y1), (x0, y0, x1, y1)


def ribbon(points, widths):
    """A stroke along a polyline whose width changes from point to point."""
    left, right = [], []
    n = len(points)
    for i in range(n):
        a = points[max(0, i - 1)]
        b = points[min(n - 1, i + 1)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dy) or 1e-9
        nx, ny = -dy / length, dx / length
        h = widths[i] / 2.0
        left.append((points[i][0] + nx * h, points[i][1] + ny * h))
        right.append((points[i][0] - nx * h, points[i][1] - ny * h))
    return polygon(left + right[::-1])


def outline(canvas, points, colour, width):
    """Strokes the closed polygon through points."""
    for i in range(len(points)):
        inside, box = segment(points[i], points[(i + 1) % len(points)], width)
        canvas.fill(inside, colour, box)


# --------------------------------------------------------------------------
# Palette reduction
# --------------------------------------------------------------------------

def _dist2(a, b):
    # Green weighs most and blue least, roughly as the eye sees differences.
    dr = a[0] - b[0]
    dg = a[1] - b[1]
    db = a[2] - b[2]
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db


def make_palette(colours, size, fixed):
    """Chooses `size` colours: the fixed ones first (the drawing's own flat
    colours, kept exact), then the ones k-means finds for the blended edges."""
    palette = [tuple(float(v) for v in c) for c in fixed]
    counts = {}
    for c in colours:
        key = (round(c[0]), round(c[1]), round(c[2]))
        counts[key] = counts.get(key, 0) + 1
    unique = list(counts)
    if len(unique) + len(palette) <= size:
        for c in unique:
            if all(_dist2(c, p) > 0 for p in palette):
                palette.append(tuple(float(v) for v in c))
        while len(palette) < size:
            palette.append((0.0, 0.0, 0.0))
        return [tuple(int(round(v)) for v in p) for p in palette]
    # Seed the free slots with the colours worst served so far, weighted by
    # how often they occur, so small but visible features get their own entry.
    while len(palette) < size:
        best, best_score = None, -1
        for c in unique:
            d = min(_dist2(c, p) for p in palette)
            score = d * math.sqrt(counts[c])
            if score > best_score:
                best, best_score = c, score
        palette.append(tuple(float(v) for v in best))
    nfixed = len(fixed)
    for _ in range(12):
        sums = [[0.0, 0.0, 0.0, 0] for _ in palette]
        for c in unique:
            i = min(range(len(palette)), key=lambda k: _dist2(c, palette[k]))
            w = counts[c]
            s = sums[i]
            s[0] += c[0] * w
            s[1] += c[1] * w
            s[2] += c[2] * w
            s[3] += w
        moved = False
        for i in range(nfixed, len(palette)):
            s = sums[i]
            if s[3]:
                new = (s[0] / s[3], s[1] / s[3], s[2] / s[3])
                if _dist2(new, palette[i]) > 0.25:
                    moved = True
                palette[i] = new
        if not moved:
            break
    return [tuple(int(round(v)) for v in p) for p in palette]


def nearest(palette, c):
    return min(range(len(palette)), key=lambda k: _dist2(c, palette[k]))


def quantise_icon(pixels, bpp, fixed):
    """Maps an RGBA picture to palette indices and a transparency mask.

    Index 0 is kept black because Windows draws masked pixels of a bitmap as
    screen AND mask XOR colour, and only black leaves the screen untouched."""
    size = 1 << bpp
    solid = [p[:3] for row in pixels for p in row if p[3] >= 0.5]
    palette = make_palette(solid, size, [(0, 0, 0)] + list(fixed))
    indices, mask = [], []
    for row in pixels:
        irow, mrow = [], []
        for p in row:
            if p[3] >= 0.5:
                irow.append(nearest(palette, p[:3]))
                mrow.append(0)
            else:
                irow.append(0)
                mrow.append(1)
        indices.append(irow)
        mask.append(mrow)
    return palette, indices, mask


# --------------------------------------------------------------------------
# ICO encoder
# --------------------------------------------------------------------------

def _pack_row(row, bpp):
    """Packs one row of indices, most significant bits first, as DIBs and PNGs both want."""
    line = bytearray()
    acc = 0
    nbits = 0
    for v in row:
        acc = (acc << bpp) | v
        nbits += bpp
        if nbits == 8:
            line.append(acc)
            acc = 0
            nbits = 0
    if nbits:
        line.append(acc << (8 - nbits))
    return line


def _pack_rows(rows, bpp):
    """Packs rows of indices bottom-up, each row padded to 4 bytes as DIBs want."""
    out = bytearray()
    for row in reversed(rows):
        line = _pack_row(row, bpp)
        while len(line) % 4:
            line.append(0)
        out += line
    return bytes(out)


def icon_image(palette, indices, mask, bpp):
    height = len(indices)
    width = len(indices[0])
    xor = _pack_rows(indices, bpp)
    andmask = _pack_rows(mask, 1)
    header = struct.pack(
        "<IiiHHIIiiII",
        40, width, height * 2,  # the height counts the XOR and AND bitmaps together
        1, bpp, 0, len(xor) + len(andmask), 0, 0, 1 << bpp, 0)
    colours = bytearray()
    for (r, g, b) in palette:
        colours += bytes((b, g, r, 0))
    return width, height, header + bytes(colours) + xor + andmask


def _png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def _png_filter(kind, line, prev):
    """One PNG row filter (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth) over bytes, one byte per step."""
    out = bytearray()
    for i, x in enumerate(line):
        a = line[i - 1] if i else 0
        b = prev[i]
        c = prev[i - 1] if i else 0
        if kind == 0:
            guess = 0
        elif kind == 1:
            guess = a
        elif kind == 2:
            guess = b
        elif kind == 3:
            guess = (a + b) // 2
        else:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            guess = a if pa <= pb and pa <= pc else b if pb <= pc else c
        out.append((x - guess) & 0xFF)
    return out


def _png_idat(rows, adaptive):
    """The filtered rows: filter None throughout, or per row the filter whose bytes sum smallest."""
    raw = bytearray()
    prev = bytearray(len(rows[0]))
    for line in rows:
        kinds = range(5) if adaptive else (0,)
        kind = min(kinds, key=lambda k: sum(min(v, 256 - v) for v in _png_filter(k, line, prev)))
        raw.append(kind)
        raw += _png_filter(kind, line, prev)
        prev = line
    return bytes(raw)


def icon_png(palette, indices, mask):
    """An icon image as a palette PNG, which Windows Vista and later read in
    icons: masked pixels take a palette entry of their own, transparent black,
    and only the colours used are kept. Of a few orders of the palette, row
    filters and deflate settings, the smallest file is kept; each one decodes to
    the same pixels."""
    height = len(indices)
    width = len(indices[0])
    seen = [v for irow, mrow in zip(indices, mask) for v, m in zip(irow, mrow) if not m]
    counts = {}
    for v in seen:
        counts[v] = counts.get(v, 0) + 1
    orders = [sorted(counts), list(dict.fromkeys(seen)), sorted(counts, key=lambda v: (-counts[v], v))]
    best = None
    for used in orders:
        slot = {v: k + 1 for k, v in enumerate(used)}  # slot 0 is the transparent entry
        plte = bytes((0, 0, 0)) + b"".join(bytes(palette[v]) for v in used)
        depth = next(d for d in (1, 2, 4, 8) if len(used) + 1 <= 1 << d)
        rows = [_pack_row([0 if m else slot[v] for v, m in zip(irow, mrow)], depth)
                for irow, mrow in zip(indices, mask)]
        for adaptive in (False, True):
            raw = _png_idat(rows, adaptive)
            for mem_level in (8, 9):
                for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED):
                    packer = zlib.compressobj(9, zlib.DEFLATED, 15, mem_level, strategy)
                    idat = packer.compress(raw) + packer.flush()
                    png = (b"\x89PNG\r\n\x1a\n"
                           + _png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, 3, 0, 0, 0))
                           + _png_chunk(b"PLTE", plte)
                           + _png_chunk(b"tRNS", b"\x00")
                           + _png_chunk(b"IDAT", idat)
                           + _png_chunk(b"IEND", b""))
                    if best is None or len(png) < len(best):
                        best = png
    return width, height, best


def write_ico(path, images, bpp, png=True):
    """images: list of (palette, indices, mask), all of one colour depth;
    stored as PNG images, or as bitmaps with png false."""
    encoded = [icon_png(p, i, m) if png else icon_image(p, i, m, bpp) for (p, i, m) in images]
    out = bytearray(struct.pack("<HHH", 0, 1, len(encoded)))
    offset = 6 + 16 * len(encoded)
    for width, height, data in encoded:
        colour_count = (1 << bpp) if bpp < 8 else 0
        out += struct.pack("<BBBBHHII", width % 256, height % 256, colour_count, 0,
                           1, bpp, len(data), offset)
        offset += len(data)
    for _, _, data in encoded:
        out += data
    with open(path, "wb") as f:
        f.write(out)


# --------------------------------------------------------------------------
# GIF encoder (GIF89a, one frame, LZW)
# --------------------------------------------------------------------------

def lzw_encode(indices, min_code_size):
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    acc = 0
    nbits = 0

    def emit(code, size):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def reset():
        return {(i,): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, size = reset()
    emit(clear, size)
    current = ()
    for v in indices:
        candidate = current + (v,)
        if candidate in table:
            current = candidate
            continue
        emit(table[current], size)
        if next_code < 4096:
            table[candidate] = next_code
            # The decoder widens one code later than the encoder adds the
            # entry, so widen once the new code no longer fits.
            if next_code == (1 << size) and size < 12:
                size += 1
            next_code += 1
        else:
            emit(clear, size)
            table, next_code, size = reset()
        current = (v,)
    if current:
        emit(table[current], size)
    emit(end, size)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def lzw_decode(data, min_code_size):
    """Reference decoder, used only to prove the encoder's output reads back."""
    clear = 1 << min_code_size
    end = clear + 1
    pos = 0
    acc = 0
    nbits = 0
    out = []
    size = min_code_size + 1
    table = None
    prev = None
    while True:
        while nbits < size:
            if pos >= len(data):
                raise ValueError("LZW data ended without an end code")
            acc |= data[pos] << nbits
            pos += 1
            nbits += 8
        code = acc & ((1 << size) - 1)
        acc >>= size
        nbits -= size
        if code == clear:
            table = [[i] for i in range(clear)] + [None, None]
            size = min_code_size + 1
            prev = None
            continue
        if code == end:
            return out
        if code < len(table):
            entry = table[code]
        elif code == len(table) and prev is not None:
            entry = prev + prev[:1]
        else:
            raise ValueError("bad LZW code %d" % code)
        out.extend(entry)
        if prev is not None and len(table) < 4096:
            table.append(prev + entry[:1])
            if len(table) == (1 << size) and size < 12:
                size += 1
        prev = entry


def write_gif(path, width, height, palette, indices, transparent):
    bits = max(2, (len(palette) - 1).bit_length())
    table_size = 1 << bits
    colours = list(palette) + [(0, 0, 0)] * (table_size - len(palette))
    flat = [v for row in indices for v in row]
    data = lzw_encode(flat, bits)
    if lzw_decode(data, bits) != flat:
        raise SystemExit("GIF encoder self-check failed for " + path)
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0x80 | ((bits - 1) << 4) | (bits - 1), transparent, 0)
    for c in colours:
        out += bytes(c)
    # Graphic Control Extension: transparent-colour flag set, no delay.
    out += bytes((0x21, 0xF9, 4, 0x01, 0, 0, transparent, 0))
    out += b"," + struct.pack("<HHHHB", 0, 0, width, height, 0)
    out.append(bits)
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    out += b";"
    with open(path, "wb") as f:
        f.write(out)


# --------------------------------------------------------------------------
# The logo: a round emblem with a gold ring and a track running to the horizon
# --------------------------------------------------------------------------

NAVY = rgb("#14213d")
GOLD = rgb("#e0a526")
GOLD_LIGHT = rgb("#f6d36b")
GOLD_DARK = rgb("#a8741a")
SKY = rgb("#3d7fd0")
SKY_LIGHT = rgb("#8fc3f0")
GROUND = rgb("#3a8a36")
GROUND_DARK = rgb("#2a6528")
RAIL = rgb("#eef1f4")
SLEEPER = rgb("#b98345")

LOGO_FIXED = [NAVY, GOLD, GOLD_LIGHT, GOLD_DARK, SKY, GROUND, RAIL, SLEEPER]


def draw_logo(size):
    c = Canvas(size, size)
    u = size / 32.0          # everything below is laid out on a 32-unit grid
    cx = cy = size / 2.0

    # Dark rim, gold ring, then the scene inside. At 16 x 16 the rim and the
    # gap inside the ring are set in whole pixels, or they would blur away.
    if size >= 24:
        rim, ring_outer, ring_inner, inner_r = 15.3 * u, 14.2 * u, 11.7 * u, 10.8 * u
    else:
        rim = size / 2.0 - 0.05
        ring_outer = rim - 0.85
        ring_inner = ring_outer - 1.2
        inner_r = ring_inner - 0.55
    ins, box = disc(cx, cy, rim)
    c.fill(ins, NAVY, box)

    def ring_colour(x, y):
        # Light from the upper left: a highlight there, shade at the lower right.
        t = ((x - cx) + (y - cy)) / (size * 0.5)
        if t < -0.55:
            return GOLD_LIGHT
        if t > 0.6:
            return GOLD_DARK
        return GOLD

    c.fill_where(lambda x, y: ring_inner ** 2 < (x - cx) ** 2 + (y - cy) ** 2 <= ring_outer ** 2,
                 ring_colour, box)
    ins, box = disc(cx, cy, ring_inner)
    c.fill(ins, NAVY, box)

    # The small size lifts the horizon to leave the track more rows.
    horizon = cy + 0.5 * u if size >= 24 else cy - 0.6
    in_face = lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= inner_r ** 2
    c.fill_where(in_face,
                 lambda x, y: SKY_LIGHT if y > horizon - 3.2 * u else SKY,
                 (cx - inner_r, cy - inner_r, cx + inner_r, horizon))
    c.fill_where(lambda x, y: y >= horizon and in_face(x, y),
                 lambda x, y: GROUND if y < horizon + 4.5 * u else GROUND_DARK,
                 (cx - inner_r, horizon, cx + inner_r, cy + inner_r))

    # The track, drawn as a real ground plane seen from above: a rail line
    # curving gently away to the right, its sleepers evenly spaced in depth so
    # perspective alone bunches them towards the horizon.
    eye = 11.5 * u if size >= 24 else 6.0   # camera height times focal length, in pixels

    def project(x_world, z):
        return (cx + u * x_world / z, horizon + eye / z)

    def centre(z):
        # Too few pixels at 16 x 16 to show a bend; there the track runs straight.
        return 0.22 * (z * z - 1.0) if size >= 24 else 0.0

    # At 16 x 16 the rails are splayed wider and stop short of the horizon so
    # they stay two lines instead of merging into a blot.
    gauge = 6.0 if size >= 24 else 7.0
    far = 9.0 if size >= 24 else 3.4
    clip = lambda f: (lambda x, y: f(x, y) and in_face(x, y))

    if size >= 24:
        # Distant sleepers thinner than half a pixel only muddy the grass.
        last = 3.6 if size >= 40 else 2.3
        z = 0.9
        while z < last:
            depth = 0.16
            xs = centre(z)
            corners = [project(xs - gauge * 1.35, z), project(xs + gauge * 1.35, z),
                       project(centre(z + depth) + gauge * 1.35, z + depth),
                       project(centre(z + depth) - gauge * 1.35, z + depth)]
            ins, box = polygon(corners)
            c.fill(clip(ins), SLEEPER, box)
            z += 0.45
    else:
        # Sleepers a whole pixel row each, or they smear into the grass.
        for row in (12, 10):
            z = eye / (row + 0.5 - horizon)
            half = u * gauge * 1.3 / z
            ins, box = rect(round(cx - half), row, round(cx + half), row + 1)
            c.fill(clip(ins), SLEEPER, box)

    for side in (-1.0, 1.0):
        # Sample evenly on screen (1 / z), where the curve changes fastest.
        samples = [1.0 / (1.0 / 0.85 - (1.0 / 0.85 - 1.0 / far) * i / 40.0) for i in range(41)]
        points = [project(centre(z) + side * gauge, z) for z in samples]
        widths = [max(0.5, 2.0 * u / z) if size >= 24 else 1.0 for z in samples]
        ins, box = ribbon(points, widths)
        c.fill(clip(ins), RAIL, box)
    return c.pixels()


# --------------------------------------------------------------------------
# Flags
# --------------------------------------------------------------------------

ES_RED = rgb("#c60b1e")
ES_YELLOW = rgb("#ffc400")
ES_EMBLEM_RED = rgb("#8e0a14")
ES_EMBLEM_GOLD = rgb("#a87508")
ES_SILVER = rgb("#dcdcdc")
UK_BLUE = rgb("#012169")
UK_RED = rgb("#c8102e")
WHITE = (255, 255, 255)


def flag_area(size):
    """The flag's rectangle inside the square icon."""
    if size >= 32:
        return 1, 6, 31, 26     # 30 x 20, the flag's own 3 : 2
    return 0, 2, 16, 14         # 16 x 12, so the bands fall on whole rows


def shade_edges(pixels, area, factor=0.7):
    """Darkens the flag's outermost pixels in their own colour, which sets
    the flag off from a white window without the weight of a grey frame."""
    x0, y0, x1, y1 = area
    for y in range(y0, y1):
        for x in range(x0, x1):
            if x in (x0, x1 - 1) or y in (y0, y1 - 1):
                r, g, b, a = pixels[y][x]
                pixels[y][x] = (r * factor, g * factor, b * factor, a)
    return pixels


def edge_colours(colours, factor=0.7):
    return [tuple(int(round(v * factor)) for v in c) for c in colours]


def draw_flag_es(size):
    c = Canvas(size, size)
    area = flag_area(size)
    fx0, fy0, fx1, fy1 = area
    h = fy1 - fy0
    ins, box = rect(fx0, fy0, fx1, fy1)
    c.fill(ins, ES_RED, box)
    ins, box = rect(fx0, fy0 + h / 4.0, fx1, fy1 - h / 4.0)
    c.fill(ins, ES_YELLOW, box)
    if size >= 32:
        # A simplified coat of arms towards the hoist, set in whole pixels:
        # a quartered shield under a crown, between two crowned pillars.
        ex = fx0 + 10
        top = fy0 + 5           # first yellow row

        def px(x, y, colour, w=1, hh=1):
            ins, box = rect(x, y, x + w, y + hh)
            c.fill(ins, colour, box)

        for dx in (-3, -1, 0, 2):
            px(ex + dx, top, ES_EMBLEM_GOLD)
        px(ex - 3, top + 1, ES_EMBLEM_GOLD, 6)
        px(ex - 3, top + 2, ES_EMBLEM_RED, 3, 3)
        px(ex, top + 2, ES_SILVER, 3, 3)
        px(ex - 3, top + 5, ES_SILVER, 3, 3)
        px(ex, top + 5, ES_EMBLEM_RED, 3, 3)
        # The rounded foot of the shield, each half keeping its quarter's colour.
        px(ex - 2, top + 8, ES_SILVER, 2)
        px(ex, top + 8, ES_EMBLEM_RED, 2)
        for col in (ex - 5, ex + 4):
            px(col, top + 1, ES_EMBLEM_GOLD)
            px(col, top + 2, ES_SILVER, 1, 7)
            px(col, top + 9, ES_EMBLEM_GOLD)
    return shade_edges(c.pixels(), area)


def draw_flag_uk(size):
    c = Canvas(size, size)
    area = flag_area(size)
    fx0, fy0, fx1, fy1 = area
    w = fx1 - fx0
    h = fy1 - fy0
    ins, box = rect(fx0, fy0, fx1, fy1)
    c.fill(ins, UK_BLUE, box)
    inside_flag = lambda x, y: fx0 <= x < fx1 and fy0 <= y < fy1
    cx = fx0 + w / 2.0
    cy = fy0 + h / 2.0

    if size >= 32:
        # Widths follow the flag's own proportions, in thirtieths of its height.
        unit = h / 30.0
        white_half, red_band = 3.0 * unit, 2.0 * unit
        white_cross, red_cross = 5.0 * unit, 3.0 * unit
    else:
        # At 16 x 16 the cross is rounded to whole pixels, one white row either
        # side of two red ones, and the saltires are widened to stay visible.
        white_half, red_band = 1.0, 0.7
        white_cross, red_cross = 2.0, 1.0

    norm = math.hypot(w, h)

    def through_top_left(x, y):
        # Signed distance from the diagonal from the top left corner, positive below it.
        return (w * (y - fy0) - h * (x - fx0)) / norm

    def through_bottom_left(x, y):
        # Signed distance from the diagonal from the bottom left corner, positive below it.
        return (h * (x - fx0) + w * (y - fy0) - w * h) / norm

    def white_saltire(x, y):
        return (abs(through_top_left(x, y)) <= white_half
                or abs(through_bottom_left(x, y)) <= white_half)

    def red_saltire(x, y):
        left = x < cx
        top = y < cy
        d = through_top_left(x, y) if top == left else through_bottom_left(x, y)
        # Counterchanged: on the hoist side the broad white lies above the red,
        # on the fly side below it, so the red arms turn like a pinwheel.
        if left:
            return 0.0 <= d <= red_band
        return -red_band <= d <= 0.0

    def cross(half):
        return lambda x, y: abs(x - cx) <= half or abs(y - cy) <= half

    white_x = cross(white_cross)
    red_x = cross(red_cross)
    c.fill(lambda x, y: inside_flag(x, y) and white_saltire(x, y), WHITE, box)
    c.fill(lambda x, y: inside_flag(x, y) and red_saltire(x, y), UK_RED, box)
    c.fill(lambda x, y: inside_flag(x, y) and white_x(x, y), WHITE, box)
    c.fill(lambda x, y: inside_flag(x, y) and red_x(x, y), UK_RED, box)
    return shade_edges(c.pixels(), area)


# --------------------------------------------------------------------------
# The house for the banner
# --------------------------------------------------------------------------

HOUSE_LINE = rgb("#3a0d0a")
HOUSE_FRONT = rgb("#d8362a")
HOUSE_SIDE = rgb("#a3231b")
HOUSE_ROOF = rgb("#7c1712")
HOUSE_ROOF_EDGE = rgb("#5a100c")
HOUSE_GLASS = rgb("#cfe6f5")
HOUSE_DOOR = rgb("#6b1a12")
HOUSE_KNOB = rgb("#f2c14e")


def draw_house():
    c = Canvas(67, 50)
    # The gable end faces us; the long side recedes to a vanishing point far
    # to the right on the horizon, so its far edge is shorter and higher.
    vp = (183.0, 20.0)

    def back(p, t=0.2):
        return (p[0] + (vp[0] - p[0]) * t, p[1] + (vp[1] - p[1]) * t)

    # Corners sit on pixel centres so the one-pixel outlines come out sharp.
    fl, fr = 5.5, 31.5            # front wall, left and right
    base, eave = 45.5, 26.5
    apex = ((fl + fr) / 2.0, 10.5)
    br_base = back((fr, base))
    br_eave = back((fr, eave))

    # Side wall.
    side = [(fr, base), br_base, br_eave, (fr, eave)]
    ins, box = polygon(side)
    c.fill(ins, HOUSE_SIDE, box)
    # Front wall (gable).
    front = [(fl, base), (fr, base), (fr, eave), apex, (fl, eave)]
    ins, box = polygon(front)
    c.fill(ins, HOUSE_FRONT, box)

    # Roof plane over the side wall, with a little overhang at the front.
    over = 2.2
    roof_front_eave = (fr + over * 0.9, eave + over * 0.75)
    roof_apex = (apex[0], apex[1] - 1.6)
    roof_back_eave = back(roof_front_eave, 0.215)
    roof_back_apex = back(roof_apex, 0.215)
    roof = [roof_apex, roof_back_apex, roof_back_eave, roof_front_eave]

    ins, box = polygon(roof)
    c.fill(ins, HOUSE_ROOF, box)
    # Tile rows: faint lines parallel to the eave.
    for t in (0.25, 0.5, 0.75):
        a = (roof_apex[0] + (roof_front_eave[0] - roof_apex[0]) * t,
             roof_apex[1] + (roof_front_eave[1] - roof_apex[1]) * t)
        b = (roof_back_apex[0] + (roof_back_eave[0] - roof_back_apex[0]) * t,
             roof_back_apex[1] + (roof_back_eave[1] - roof_back_apex[1]) * t)
        ins, box = segment(a, b, 0.7)
        c.fill(ins, HOUSE_ROOF_EDGE, box)

    # Chimney standing on the roof: its front face is parallel to the gable,
    # so its foot follows the gable's slope; its side face recedes like the wall.
    slope = (roof_front_eave[1] - roof_apex[1]) / (roof_front_eave[0] - roof_apex[0])
    chx0, chx1, ch_top = 40.5, 44.5, 5.5
    foot0 = 15.0
    foot1 = foot0 + (chx1 - chx0) * slope
    ch_front = [(chx0, ch_top), (chx1, ch_top), (chx1, foot1), (chx0, foot0)]
    top_back = back((chx1, ch_top), 0.014)
    foot_back = back((chx1, foot1), 0.014)
    ch_side = [(chx1, ch_top), top_back, foot_back, (chx1, foot1)]
    ins, box = polygon(ch_side)
    c.fill(ins, HOUSE_SIDE, box)
    ins, box = polygon(ch_front)
    c.fill(ins, HOUSE_FRONT, box)
    outline(c, ch_side, HOUSE_LINE, 1.0)
    outline(c, ch_front, HOUSE_LINE, 1.0)
    # A darker cap, as chimneys have.
    ins, box = rect(chx0 - 0.5, ch_top - 0.5, top_back[0] + 0.5, ch_top + 1.0)
    c.fill(ins, HOUSE_LINE, box)

    # Bargeboards along the gable: a thick dark band that makes the roof read
    # as coming forward over the front wall.
    roof_front_left = (fl - over * 0.9, eave + over * 0.75)
    for a, b in ((roof_front_left, roof_apex), (roof_apex, roof_front_eave)):
        ins, box = segment(a, b, 2.4)
        c.fill(ins, HOUSE_ROOF_EDGE, box)
    outline(c, roof, HOUSE_LINE, 1.0)
    ins, box = segment(roof_front_left, roof_apex, 1.0)
    c.fill(ins, HOUSE_LINE, box)

    # Door in the front wall.
    dx0, dy0, dx1 = 12.5, 32.5, 19.5
    ins, box = rect(dx0, dy0, dx1, base)
    c.fill(ins, HOUSE_DOOR, box)
    outline(c, [(dx0, base), (dx0, dy0), (dx1, dy0), (dx1, base)], HOUSE_LINE, 1.0)
    ins, box = rect(17.0, 39.0, 18.0, 40.0)
    c.fill(ins, HOUSE_KNOB, box)

    # Round window in the gable.
    ins, box = disc(apex[0], 20.5, 2.6)
    c.fill(ins, HOUSE_LINE, box)
    ins, box = disc(apex[0], 20.5, 1.7)
    c.fill(ins, HOUSE_GLASS, box)

    # Two windows in the side wall, drawn on the wall's own perspective.
    def on_side(u, v):
        # u runs from the front corner (0) to the back corner (1), v from the
        # eave (0) to the ground (1).
        top = (fr + (br_eave[0] - fr) * u, eave + (br_eave[1] - eave) * u)
        bot = (fr + (br_base[0] - fr) * u, base + (br_base[1] - base) * u)
        return (top[0] + (bot[0] - top[0]) * v, top[1] + (bot[1] - top[1]) * v)

    for (u0, u1) in ((0.16, 0.42), (0.58, 0.82)):
        win = [on_side(u0, 0.22), on_side(u1, 0.22), on_side(u1, 0.62), on_side(u0, 0.62)]
        ins, box = polygon(win)
        c.fill(ins, HOUSE_GLASS, box)
        um = (u0 + u1) / 2.0
        ins, box = segment(on_side(um, 0.22), on_side(um, 0.62), 0.8)
        c.fill(ins, HOUSE_LINE, box)
        ins, box = segment(on_side(u0, 0.42), on_side(u1, 0.42), 0.8)
        c.fill(ins, HOUSE_LINE, box)
        outline(c, win, HOUSE_LINE, 1.0)

    # Window beside the door in the front wall.
    wx0, wy0, wx1, wy1 = 22.5, 30.5, 28.5, 38.5
    ins, box = rect(wx0, wy0, wx1, wy1)
    c.fill(ins, HOUSE_GLASS, box)
    ins, box = segment(((wx0 + wx1) / 2, wy0), ((wx0 + wx1) / 2, wy1), 0.8)
    c.fill(ins, HOUSE_LINE, box)
    ins, box = segment((wx0, (wy0 + wy1) / 2), (wx1, (wy0 + wy1) / 2), 0.8)
    c.fill(ins, HOUSE_LINE, box)
    outline(c, [(wx0, wy0), (wx1, wy0), (wx1, wy1), (wx0, wy1)], HOUSE_LINE, 1.0)

    # Outlines of the walls last, so every edge is the same dark line.
    outline(c, side, HOUSE_LINE, 1.0)
    ins, box = segment((fl, base), (fl, eave), 1.0)
    c.fill(ins, HOUSE_LINE, box)
    ins, box = segment((fl, base), (fr, base), 1.0)
    c.fill(ins, HOUSE_LINE, box)
    # The front corner, where the two walls meet.
    ins, box = segment((fr, base), (fr, eave), 1.0)
    c.fill(ins, HOUSE_LINE, box)
    return c.pixels()


def house_indices(pixels):
    """Blends the soft edges onto white, the banner's colour, since a GIF has
    only on/off transparency; nearly empty pixels become transparent."""
    white = 255.0
    solid = []
    flat = []
    for row in pixels:
        frow = []
        for (r, g, b, a) in row:
            if a < 0.12:
                frow.append(None)
            else:
                c = (r * a + white * (1 - a), g * a + white * (1 - a), b * a + white * (1 - a))
                frow.append(c)
                solid.append(c)
        flat.append(frow)
    fixed = [HOUSE_LINE, HOUSE_FRONT, HOUSE_SIDE, HOUSE_ROOF, HOUSE_ROOF_EDGE,
             HOUSE_GLASS, HOUSE_DOOR, HOUSE_KNOB]
    # Index 0 is the transparent one; it is white so that a viewer that
    # ignores transparency still shows the house as it looks on the banner.
    palette = make_palette(solid, 255, fixed)
    palette = [(255, 255, 255)] + palette
    indices = []
    for frow in flat:
        indices.append([0 if c is None else 1 + nearest(palette[1:], c) for c in frow])
    return palette, indices


# --------------------------------------------------------------------------

def main():
    logo32 = draw_logo(32)
    # A bitmap: the title bar draws its one image scaled to 16 pixels, and a PNG (alpha) image
    # scales to other pixels than a masked bitmap does.
    write_ico(os.path.join(HERE, "logo.ico"), [quantise_icon(logo32, 4, LOGO_FIXED)], 4, png=False)

    write_ico(os.path.join(HERE, "logo_fin.ico"),
              [quantise_icon(draw_logo(s), 8, LOGO_FIXED) for s in (16, 32, 48)], 8)

    es_fixed = [ES_RED, ES_YELLOW, ES_EMBLEM_RED, ES_EMBLEM_GOLD, ES_SILVER]
    es_fixed += edge_colours([ES_RED, ES_YELLOW])
    write_ico(os.path.join(HERE, "flag_es.ico"),
              [quantise_icon(draw_flag_es(s), 4, es_fixed) for s in (32, 16)], 4)

    uk_fixed = [UK_BLUE, UK_RED, WHITE]
    uk_fixed += edge_colours(uk_fixed)
    write_ico(os.path.join(HERE, "flag_uk.ico"),
              [quantise_icon(draw_flag_uk(s), 4, uk_fixed) for s in (32, 16)], 4)

    palette, indices = house_indices(draw_house())
    write_gif(os.path.join(HERE, "house.gif"), 67, 50, palette, indices, 0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
