"""The guide line a user who sees the structure would draw: along the strongest orientation of the true picture in
the hole, through the middle of its edges, from one side of the hole to the other and 20 pixels beyond."""

import cv2
import numpy as np

BEYOND = 20


def guide_line(truth, mask):
    """--line's value for a case, or None when the true hole holds no edge to follow."""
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
    across = 0.5 * np.arctan2(2 * (ax * ay).sum(), (ax * ax).sum() - (ay * ay).sum())
    dx, dy = -np.sin(across), np.cos(across)
    cx, cy = (xs * weight).sum() / weight.sum(), (ys * weight).sum() / weight.sum()
    along = (xs - cx) * dx + (ys - cy) * dy
    reach = max(-along.min(), along.max()) + BEYOND
    height, width = mask.shape
    ends = [(np.clip(cx + s * reach * dx, 0, width - 1), np.clip(cy + s * reach * dy, 0, height - 1)) for s in (-1, 1)]
    return ",".join(str(int(round(v))) for end in ends for v in end)
