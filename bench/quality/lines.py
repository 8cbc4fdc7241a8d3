"""The guide line a user who sees the structure would draw: the straight line through the hole along which the true
picture changes least while it changes across it, from one side of the hole to the other and 20 pixels beyond.
Searched around the main orientation of the true hole's edges."""

import cv2
import numpy as np

BEYOND = 20
ACROSS = 8                              # pixels either side of the line that the fit looks at
TURNS = np.radians(np.arange(-20, 21, 2))
SHIFTS = np.arange(-8, 9)


def guide_line(truth, mask):
    """--line's value for a case, or None when the true hole holds no edge to follow."""
    picture = truth.astype(np.float32)
    grey = cv2.GaussianBlur(cv2.cvtColor(truth, cv2.COLOR_BGR2GRAY).astype(np.float32), (0, 0), 1.5)
    gx = cv2.Sobel(grey, cv2.CV_32F, 1, 0)
    gy = cv2.Sobel(grey, cv2.CV_32F, 0, 1)
    inside = mask > 0
    ys, xs = np.nonzero(inside)
    ax, ay = gx[inside], gy[inside]
    weight = ax * ax + ay * ay
    if weight.sum() <= 0:
        return None
    # The structure tensor's main axis is across the edges; the line runs along them.
    main = 0.5 * np.arctan2(2 * (ax * ay).sum(), (ax * ax).sum() - (ay * ay).sum()) + np.pi / 2
    cx, cy = (xs * weight).sum() / weight.sum(), (ys * weight).sum() / weight.sum()

    def ends(angle, shift):
        dx, dy = np.cos(angle), np.sin(angle)
        ox, oy = cx - shift * dy, cy + shift * dx
        along = (xs - ox) * dx + (ys - oy) * dy
        return ox, oy, dx, dy, along.min() - BEYOND, along.max() + BEYOND

    def score(angle, shift):
        ox, oy, dx, dy, first, last = ends(angle, shift)
        s = np.arange(first, last + 1, dtype=np.float32)[:, None]
        d = np.arange(-ACROSS, ACROSS + 1, dtype=np.float32)[None, :]
        grid_x = (ox + s * dx - d * dy).astype(np.float32)
        grid_y = (oy + s * dy + d * dx).astype(np.float32)
        samples = cv2.remap(picture, grid_x, grid_y, cv2.INTER_LINEAR, borderMode=cv2.BORDER_REFLECT)
        along = samples.var(axis=0).mean()
        across = samples.mean(axis=0).var(axis=0).mean()
        return along / (across + 1.0)

    angle, shift = min(((main + t, o) for t in TURNS for o in SHIFTS), key=lambda c: score(*c))
    ox, oy, dx, dy, first, last = ends(angle, shift)
    height, width = mask.shape
    points = [(np.clip(ox + t * dx, 0, width - 1), np.clip(oy + t * dy, 0, height - 1)) for t in (first, last)]
    return ",".join(str(int(round(v))) for point in points for v in point)
