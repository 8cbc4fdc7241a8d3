"""Scores of a fill against the truth, the printed tables, and the contact sheets."""

import math
import os
from collections import namedtuple

import cv2
import numpy as np
from skimage.metrics import structural_similarity

from cases import GROUPS, KINDS, groups

WORSE_BY = 1.5  # dB: fine doing this much worse than standard on a case is a loss worth naming


def luminance(image):
    return cv2.cvtColor(image, cv2.COLOR_BGR2GRAY).astype(np.float64)


def gradient_magnitude(image):
    lum = luminance(image)
    return np.hypot(cv2.Sobel(lum, cv2.CV_64F, 1, 0), cv2.Sobel(lum, cv2.CV_64F, 0, 1))


# Blurred this much, a fill in the wrong phase of a texture costs little and one with the wrong colours or structure
# in a place costs as much as before: it tells where things are without rewarding blur.
LOW_PASS_SIGMA = 4.0

Score = namedtuple("Score", "psnr lowpass ssim texture seconds")
COLUMNS = (("psnr", "PSNR", "{:.2f}"), ("lowpass", "low-pass", "{:.2f}"), ("ssim", "SSIM", "{:.3f}"),
           ("texture", "texture", "{:.2f}"))


def psnr(fill, truth, hole):
    diff = fill.astype(np.float64)[hole] - truth.astype(np.float64)[hole]
    mse = float(np.mean(diff ** 2))
    return 99.0 if mse == 0 else 10 * math.log10(255.0 ** 2 / mse)


def low_pass(image):
    """The whole image blurred, so that the hole's pixels near its border mix in the same surroundings for the
    fill and for the truth."""
    return cv2.GaussianBlur(image.astype(np.float64), (0, 0), LOW_PASS_SIGMA)


def scores(fill, truth, mask, seconds):
    """PSNR over the hole's pixels, the same after both images are blurred, SSIM's map averaged over the hole, and
    the fill's mean gradient in the hole over the truth's (below 1: smoother than the photo)."""
    hole = mask > 0
    ys, xs = np.nonzero(hole)
    y0, y1 = max(0, ys.min() - 8), min(mask.shape[0], ys.max() + 9)
    x0, x1 = max(0, xs.min() - 8), min(mask.shape[1], xs.max() + 9)
    _, ssim_map = structural_similarity(truth[y0:y1, x0:x1], fill[y0:y1, x0:x1], data_range=255, channel_axis=2,
                                        full=True)
    ssim = float(ssim_map.mean(axis=2)[hole[y0:y1, x0:x1]].mean())
    truth_texture = gradient_magnitude(truth)[hole].mean()
    texture = gradient_magnitude(fill)[hole].mean() / truth_texture if truth_texture > 0 else 1.0
    return Score(psnr(fill, truth, hole), psnr(low_pass(fill), low_pass(truth), hole), ssim, texture, seconds)


def shown(m, left_out):
    return m + "*" if left_out.get(m) else m


def method_table(title, rows, names, chosen, left_out):
    print(f"\n{title}")
    print(f"{'method':<17}" + "".join(f"{heading:>10}" for _, heading, _ in COLUMNS) + f"{'seconds':>10}{'cases':>7}")
    for m in names:
        values = [rows[m][c] for c in sorted(chosen) if c in rows[m]]
        if values:
            print(f"{shown(m, left_out):<17}"
                  + "".join(f"{form.format(np.mean([getattr(v, field) for v in values])):>10}"
                            for field, _, form in COLUMNS + (("seconds", "", "{:.2f}"),))
                  + f"{len(values):7d}")


def left_out_note(rows, names, cases, limits, left_out):
    """What a method with a limit leaves out, and how the others do on the cases it keeps, for a fair comparison."""
    for m, skipped in left_out.items():
        if not skipped:
            continue
        kept = [c.name for c in cases if c.name in rows[m]]
        counts = {k: sum(c.kind == k for c in skipped) for k in KINDS}
        kinds = ", ".join(f"{counts[k]} {k}" for k in KINDS if counts[k])
        print(f"\n* {m} fills only holes up to {limits[m]} px, for time: it leaves out {len(skipped)} cases ({kinds})")
        same = [n for n in names if n != m and all(c in rows[n] for c in kept)]
        if kept and same:
            print(f"  on its {len(kept)} cases, PSNR/low-pass/SSIM: "
                  + ", ".join(f"{n} {np.mean([rows[n][c].psnr for c in kept]):.2f}/"
                              f"{np.mean([rows[n][c].lowpass for c in kept]):.2f}/"
                              f"{np.mean([rows[n][c].ssim for c in kept]):.3f}" for n in [m] + same))


def kind_tables(rows, names, cases, left_out):
    for title, halves in groups({c.half for c in cases}):
        chosen = [c for c in cases if c.half in halves]
        kinds = [k for k in KINDS if any(c.kind == k for c in chosen)]
        for field, heading, form in COLUMNS:
            print(f"\nper kind, {heading}, {title}")
            print(f"{'method':<17}" + "".join(f"{k:>11}" for k in kinds))
            print(f"{'(cases)':<17}" + "".join(f"{sum(c.kind == k for c in chosen):>11d}" for k in kinds))
            for m in names:
                if left_out.get(m):
                    print(f"{'(' + shown(m, left_out) + ')':<17}"
                          + "".join(f"{sum(c.kind == k and c.name in rows[m] for c in chosen):>11d}" for k in kinds))
            for m in names:
                cells = []
                for k in kinds:
                    values = [getattr(rows[m][c.name], field) for c in chosen if c.kind == k and c.name in rows[m]]
                    cells.append(f"{form.format(np.mean(values)) if values else '-':>11}")
                print(f"{shown(m, left_out):<17}" + "".join(cells))


def fine_against_standard(rows, cases):
    fine, standard = rows.get("voska-fine", {}), rows.get("voska-standard", {})
    if not fine or not standard:
        return
    print("\nvoska-fine against voska-standard (PSNR)")
    for title, halves in GROUPS:
        both = [c.name for c in cases if c.half in halves and c.name in fine and c.name in standard]
        if not both:
            continue
        worse = [(n, fine[n].psnr - standard[n].psnr) for n in both if fine[n].psnr < standard[n].psnr - WORSE_BY]
        better = sum(fine[n].psnr > standard[n].psnr for n in both)
        gain = np.mean([fine[n].psnr - standard[n].psnr for n in both])
        low_gain = np.mean([fine[n].lowpass - standard[n].lowpass for n in both])
        print(f"  {title}: fine beats standard in {better} of {len(both)} cases ({100 * better / len(both):.0f} %), "
              f"mean difference {gain:+.2f} dB (low-pass {low_gain:+.2f}); "
              f"more than {WORSE_BY} dB below in {len(worse)}"
              + (": " + ", ".join(f"{n} ({d:+.1f})" for n, d in sorted(worse, key=lambda w: w[1])) if worse else ""))


def best_peers(rows, names, cases):
    peers = [m for m in names if not m.startswith("voska")]
    if not peers:
        return
    common = [c for c in cases if all(c.name in rows[m] for m in peers)]
    print(f"\nbest peer, on the {len(common)} cases every peer filled")
    for title, halves in GROUPS:
        chosen = [c.name for c in common if c.half in halves]
        if not chosen:
            continue
        best = []
        for field, heading, form in COLUMNS[:3]:
            means = {m: np.mean([getattr(rows[m][c], field) for c in chosen]) for m in peers}
            winner = max(means, key=means.get)
            best.append(f"on {heading} {winner} ({form.format(means[winner])})")
        print(f"  {title}: " + ", ".join(best))


def square_around(mask, margin):
    """(centre y, centre x, half side) of the square on the hole's bounding box that holds it with `margin`."""
    ys, xs = np.nonzero(mask)
    half = max(ys.max() - ys.min(), xs.max() - xs.min()) // 2 + margin
    return (ys.min() + ys.max()) // 2, (xs.min() + xs.max()) // 2, half


def cut(image, square, size):
    """The square of the image, grey past the photo's edges, scaled to size x size."""
    cy, cx, half = square
    pad = cv2.copyMakeBorder(image, half, half, half, half, cv2.BORDER_CONSTANT, value=(40, 40, 40))
    return cv2.resize(pad[cy:cy + 2 * half, cx:cx + 2 * half], (size, size), interpolation=cv2.INTER_AREA)


def crop(image, mask, size):
    return cut(image, square_around(mask, 16), size)


def label(tile, text, y=12):
    cv2.putText(tile, text, (3, y), cv2.FONT_HERSHEY_SIMPLEX, 0.36, (0, 0, 0), 3, cv2.LINE_AA)
    cv2.putText(tile, text, (3, y), cv2.FONT_HERSHEY_SIMPLEX, 0.36, (255, 255, 255), 1, cv2.LINE_AA)


def split_image_path(base):
    """The path's stem and its picture extension; PNG when it names none, as OpenCV cannot guess a format."""
    stem, ext = os.path.splitext(base)
    return (stem, ext) if ext else (base, ".png")


def contact_sheets(base, cases, fills, rows, names, per_page=16, size=180):
    """Pages of rows: the hole, the truth, then each method's fill with its PSNR, cropped around the hole. Returns
    the files written."""
    stem, ext = split_image_path(base)
    written = []
    for page, start in enumerate(range(0, len(cases), per_page), 1):
        lines = []
        for case in cases[start:start + per_page]:
            holed = case.truth.copy()
            holed[case.mask > 0] = (255, 0, 255)
            tiles = [crop(holed, case.mask, size), crop(case.truth, case.mask, size)]
            label(tiles[0], case.name)
            label(tiles[0], f"{case.kind}, {case.half}", 26)
            label(tiles[1], "truth")
            for m in names:
                fill = fills.get((case.name, m))
                tile = crop(fill if fill is not None else holed, case.mask, size)
                label(tile, m)
                label(tile, f"{rows[m][case.name].psnr:.2f} dB" if case.name in rows[m] else "no fill", 26)
                tiles.append(tile)
            lines.append(np.hstack(tiles))
        path = f"{stem}-{page:02d}{ext}" if len(cases) > per_page else stem + ext
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        cv2.imwrite(path, np.vstack(lines))
        written.append(path)
    return written


def holes_sheets(base, cases, per_page=12, size=300):
    """The holes drawn over their photos, whole and close up, to check where each one is."""
    stem, ext = split_image_path(base)
    written, tiles = [], []
    for case in cases:
        view = case.truth.copy()
        outline, _ = cv2.findContours(case.mask, cv2.RETR_EXTERNAL, cv2.CHAIN_APPROX_NONE)
        cv2.drawContours(view, outline, -1, (255, 0, 255), 1)
        scale = size / max(view.shape[:2])
        whole = cv2.resize(view, None, fx=scale, fy=scale, interpolation=cv2.INTER_AREA)
        whole = cv2.copyMakeBorder(whole, 0, size - whole.shape[0], 0, size - whole.shape[1], cv2.BORDER_CONSTANT)
        tile = np.hstack([whole, crop(view, case.mask, size)])
        label(tile, f"{case.name} ({case.kind}, {case.half}, {100 * (case.mask > 0).mean():.2f} %)", size - 6)
        tiles.append(tile)
    for page, start in enumerate(range(0, len(tiles), per_page), 1):
        group = tiles[start:start + per_page]
        if len(group) % 2:
            group.append(np.zeros_like(group[0]))
        grid = np.vstack([np.hstack(group[i:i + 2]) for i in range(0, len(group), 2)])
        path = f"{stem}-{page:02d}{ext}"
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        cv2.imwrite(path, grid)
        written.append(path)
    return written
