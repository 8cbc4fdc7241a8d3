"""Hole shapes in photo-relative units: positions are fractions of the width and height, lengths fractions of the
shorter side, so a case keeps its place whatever size the photo is scaled to. Widths of wires are in pixels."""

import hashlib
import math

import cv2
import numpy as np

HALO = 2  # a real selection carries a halo past the object's outline


class Canvas:
    def __init__(self, shape):
        self.h, self.w = shape[:2]
        self.unit = min(self.h, self.w)
        self.mask = np.zeros((self.h, self.w), np.uint8)

    def point(self, x, y):
        return x * self.w, y * self.h

    def fill(self, points):
        cv2.fillPoly(self.mask, [np.round(np.asarray(points, np.float64)).astype(np.int32)], 255)

    def outline(self, x, y, scale, local, angle=0.0):
        """Points given around (0, 0) in units of `scale` (y down), turned by `angle` degrees, placed at (x, y)."""
        cx, cy = self.point(x, y)
        turn = math.radians(angle)
        c, s = math.cos(turn), math.sin(turn)
        size = scale * self.unit
        return [(cx + size * (px * c - py * s), cy + size * (px * s + py * c)) for px, py in local]


def ellipse_points(cx, cy, a, b, steps=48):
    return [(cx + a * math.cos(t), cy + b * math.sin(t)) for t in np.linspace(0, 2 * math.pi, steps, endpoint=False)]


def ellipse(canvas, x, y, a, b, angle=0.0):
    canvas.fill(canvas.outline(x, y, 1.0, ellipse_points(0, 0, a, b), angle))


def rect(canvas, x, y, width, height, angle=0.0):
    hw, hh = width / 2, height / 2
    canvas.fill(canvas.outline(x, y, 1.0, [(-hw, -hh), (hw, -hh), (hw, hh), (-hw, hh)], angle))


# A standing person, feet at (0, 0), one unit tall.
PERSON = [(-0.03, -0.865), (-0.12, -0.835), (-0.155, -0.79), (-0.17, -0.45), (-0.125, -0.44), (-0.115, -0.68),
          (-0.105, -0.5), (-0.095, 0.0), (-0.02, 0.0), (0.0, -0.44), (0.02, 0.0), (0.095, 0.0), (0.105, -0.5),
          (0.115, -0.68), (0.125, -0.44), (0.17, -0.45), (0.155, -0.79), (0.12, -0.835), (0.03, -0.865)]


def person(canvas, x, y, height, lean=0.0):
    canvas.fill(canvas.outline(x, y, height, PERSON, lean))
    canvas.fill(canvas.outline(x, y, height, ellipse_points(0, -0.935, 0.058, 0.07), lean))


def pole(canvas, x, y, height, width, angle=0.0):
    canvas.fill(canvas.outline(x, y, 1.0, [(-width / 2, 0), (width / 2, 0), (width / 2, -height),
                                            (-width / 2, -height)], angle))


def sign(canvas, x, y, height, panel_width, panel_height, disc=False):
    """A sign on a post, the post's foot at (x, y)."""
    post = panel_width * 0.12
    pole(canvas, x, y, height, post)
    top = -height - panel_height / 2 + post
    if disc:
        canvas.fill(canvas.outline(x, y, 1.0, ellipse_points(0, top, panel_width / 2, panel_height / 2)))
    else:
        rect(canvas, *_shift(canvas, x, y, 0, top), panel_width, panel_height)


def _shift(canvas, x, y, dx, dy):
    return x + dx * canvas.unit / canvas.w, y + dy * canvas.unit / canvas.h


# A bird in flight seen from below or the side: wings in a flat M, span one unit.
FLYING_BIRD = [(-0.5, -0.17), (-0.32, -0.1), (-0.12, -0.01), (0.0, 0.02), (0.12, -0.01), (0.32, -0.1), (0.5, -0.17),
               (0.33, -0.05), (0.14, 0.06), (0.05, 0.1), (0.0, 0.16), (-0.05, 0.1), (-0.14, 0.06), (-0.33, -0.05)]


def bird(canvas, x, y, span, angle=0.0):
    canvas.fill(canvas.outline(x, y, span, FLYING_BIRD, angle))
    canvas.fill(canvas.outline(x, y, span, ellipse_points(0, 0.05, 0.05, 0.09), angle))


def perched_bird(canvas, x, y, height, facing=1):
    """A bird sitting, its feet at (x, y), one unit tall, facing right (1) or left (-1)."""
    parts = [
        ellipse_points(0.0, -0.42, 0.3, 0.21),  # body, turned below
        ellipse_points(0.2, -0.74, 0.13, 0.13),  # head
        [(0.3, -0.8), (0.48, -0.72), (0.3, -0.67)],  # beak
        [(-0.16, -0.3), (-0.5, -0.02), (-0.42, 0.04), (-0.08, -0.2)],  # tail
        [(-0.05, -0.25), (-0.03, 0.0), (0.06, 0.0), (0.06, -0.25)],  # legs
    ]
    for number, points in enumerate(parts):
        if number == 0:
            points = [(px * 0.866 + (py + 0.42) * 0.5, -0.42 - px * 0.5 + (py + 0.42) * 0.866) for px, py in points]
        canvas.fill(canvas.outline(x, y, height, [(facing * px, py) for px, py in points]))


def boat(canvas, x, y, length, mast):
    """A sailing boat with its sail down: hull and cabin over the waterline at y, a mast with its boom."""
    hull = [(-0.5, -0.16), (0.5, -0.2), (0.38, 0.02), (-0.4, 0.02)]
    cabin = [(-0.22, -0.16), (-0.2, -0.26), (0.12, -0.27), (0.18, -0.18)]
    canvas.fill(canvas.outline(x, y, length, hull))
    canvas.fill(canvas.outline(x, y, length, cabin))
    top = -0.2 - mast / length
    canvas.fill(canvas.outline(x, y, length, [(-0.02, -0.2), (0.02, -0.2), (0.012, top), (-0.008, top)]))
    canvas.fill(canvas.outline(x, y, length, [(-0.35, -0.33), (0.0, -0.3), (0.0, -0.34), (-0.35, -0.36)]))


def _rng(name):
    return np.random.default_rng(int(hashlib.sha1(name.encode()).hexdigest()[:8], 16))


def blob(canvas, x, y, area, name):
    """An irregular round hole of `area` (a fraction of the photo's area), its outline fixed by the case's name."""
    rng = _rng(name)
    radius = math.sqrt(area * canvas.w * canvas.h / math.pi)
    noise = rng.uniform(0.55, 1.45, 32)
    # Neighbouring radii averaged around the circle: lumps, not spikes.
    radii = np.convolve(np.concatenate([noise[-2:], noise, noise[:2]]), np.ones(5) / 5, "valid")
    radii *= radius / math.sqrt(np.mean(radii ** 2))
    cx, cy = canvas.point(x, y)
    angles = np.linspace(0, 2 * math.pi, len(radii), endpoint=False) + rng.uniform(0, math.pi)
    canvas.fill(list(zip(cx + radii * np.cos(angles), cy + radii * np.sin(angles))))


def wire(canvas, points, width):
    """A wire through the given points, bent smoothly between them (Catmull-Rom), `width` pixels wide."""
    p = np.array([canvas.point(px, py) for px, py in points], np.float64)
    p = np.vstack([2 * p[0] - p[1], p, 2 * p[-1] - p[-2]])
    curve = []
    for i in range(1, len(p) - 2):
        for t in np.linspace(0, 1, 24, endpoint=False):
            a, b, c, d = p[i - 1], p[i], p[i + 1], p[i + 2]
            curve.append(0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t * t
                                + (3 * b - a - 3 * c + d) * t * t * t))
    curve.append(p[-2])
    cv2.polylines(canvas.mask, [np.round(np.array(curve)).astype(np.int32)], False, 255, int(width))


def polygon(canvas, points):
    canvas.fill([canvas.point(px, py) for px, py in points])


SHAPES = {"ellipse": ellipse, "rect": rect, "person": person, "pole": pole, "sign": sign, "bird": bird,
          "perched": perched_bird, "boat": boat, "wire": wire, "polygon": polygon}


def draw(shape, name, parts):
    """The hole of one case: its shapes drawn, then grown by the halo. Each part is (shape name, arguments...)."""
    canvas = Canvas(shape)
    for part in parts:
        kind, arguments = part[0], part[1:]
        if kind == "blob":
            blob(canvas, *arguments, name)
        else:
            SHAPES[kind](canvas, *arguments)
    kernel = cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (2 * HALO + 1, 2 * HALO + 1))
    return cv2.dilate(canvas.mask, kernel)
