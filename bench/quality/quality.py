#!/usr/bin/python3
"""Quality harness for the fill methods: cuts holes of known truth into photos shipped by Debian packages, fills
them with both Voska methods and with OpenCV's and G'MIC's inpainting, and prints PSNR, SSIM, texture ratio and
seconds per method, with a contact sheet of the fills.

Run with Debian's /usr/bin/python3 (it sees python3-opencv and python3-skimage)."""

import argparse
import glob
import hashlib
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

import cv2
import numpy as np
from skimage.metrics import structural_similarity

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# Photos of at least a megapixel, and smaller sample photos, named one by one: photos kept for an independent
# check are never read, and a file is used only when one of the packages below owns it.
LARGE_PHOTOS = [  # ukui-wallpapers
    "/usr/share/backgrounds/calla.png",
    "/usr/share/backgrounds/city.png",
    "/usr/share/backgrounds/desert.png",
    "/usr/share/backgrounds/goldfish.png",
    "/usr/share/backgrounds/rhythm.jpg",
    "/usr/share/backgrounds/string.jpg",
    "/usr/share/backgrounds/the-mouse.jpg",
    "/usr/share/backgrounds/2004default.jpg",
]
SMALL_PHOTOS = [  # opencv-doc and python3-skimage
    "/usr/share/doc/opencv-doc/examples/data/lena.jpg",
    "/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
    "/usr/share/doc/opencv-doc/examples/data/baboon.jpg",
    "/usr/share/doc/opencv-doc/examples/data/fruits.jpg",
    "/usr/share/doc/opencv-doc/examples/data/building.jpg",
    "/usr/share/doc/opencv-doc/examples/data/home.jpg",
    "/usr/share/doc/opencv-doc/examples/data/orange.jpg",
    "/usr/lib/python3/dist-packages/skimage/data/astronaut.png",
    "/usr/lib/python3/dist-packages/skimage/data/chelsea.png",
    "/usr/lib/python3/dist-packages/skimage/data/coffee.png",
    "/usr/lib/python3/dist-packages/skimage/data/motorcycle_left.png",
]
ALLOWED_PACKAGES = {"ukui-wallpapers", "opencv-doc", "python3-skimage"}

HOLE_KINDS = ["rectangle", "blob", "wire", "edge"]
MIN_TRUTH_TEXTURE = 3.0  # mean Sobel magnitude of the luminance over the hole


def owned_by_allowed_package(path):
    owner = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True).stdout.split(":", 1)[0]
    return owner in ALLOWED_PACKAGES


def find_photos(large, small):
    photos = []
    for patterns, count in ((LARGE_PHOTOS, large), (SMALL_PHOTOS, small)):
        found = []
        for pattern in patterns:
            found += sorted(p for p in glob.glob(pattern) if owned_by_allowed_package(p))
        photos += found[:count]
    return photos


def load_photo(path, longest):
    image = cv2.imread(path, cv2.IMREAD_COLOR)
    if image is None:
        return None
    scale = longest / max(image.shape[:2])
    if scale < 1:
        image = cv2.resize(image, None, fx=scale, fy=scale, interpolation=cv2.INTER_AREA)
    return image


def make_hole(shape, kind, rng):
    """A hole mask (uint8, 255 = hole) covering 0.1-5 % of the image."""
    h, w = shape[:2]
    mask = np.zeros((h, w), np.uint8)
    area = h * w * rng.uniform(0.004, 0.04)
    if kind == "rectangle":
        aspect = rng.uniform(0.5, 2.0)
        rw, rh = int(math.sqrt(area * aspect)), int(math.sqrt(area / aspect))
        x, y = rng.integers(20, w - rw - 20), rng.integers(20, h - rh - 20)
        mask[y:y + rh, x:x + rw] = 255
    elif kind == "blob":
        r = math.sqrt(area / math.pi)
        cx, cy = rng.integers(int(r) + 20, w - int(r) - 20), rng.integers(int(r) + 20, h - int(r) - 20)
        angles = np.linspace(0, 2 * math.pi, 24, endpoint=False)
        radii = r * rng.uniform(0.6, 1.3, len(angles))
        points = np.stack([cx + radii * np.cos(angles), cy + radii * np.sin(angles)], 1).astype(np.int32)
        cv2.fillPoly(mask, [points], 255)
    elif kind == "wire":
        thickness = int(rng.integers(4, 9))
        x0, y0 = rng.integers(10, w // 3), rng.integers(10, h - 10)
        x1, y1 = rng.integers(2 * w // 3, w - 10), rng.integers(10, h - 10)
        xm, ym = (x0 + x1) // 2, (y0 + y1) // 2 + int(rng.integers(-h // 8, h // 8))
        cv2.polylines(mask, [np.array([[x0, y0], [xm, ym], [x1, y1]], np.int32)], False, 255, thickness)
    else:  # touching the image's edge
        rw, rh = int(math.sqrt(area * 1.5)), int(math.sqrt(area / 1.5))
        side = rng.integers(0, 4)
        x = 0 if side == 0 else w - rw if side == 1 else rng.integers(0, w - rw)
        y = 0 if side == 2 else h - rh if side == 3 else rng.integers(0, h - rh)
        mask[y:y + rh, x:x + rw] = 255
    return mask


def luminance(image):
    return cv2.cvtColor(image, cv2.COLOR_BGR2GRAY).astype(np.float64)


def gradient_magnitude(image):
    lum = luminance(image)
    return np.hypot(cv2.Sobel(lum, cv2.CV_64F, 1, 0), cv2.Sobel(lum, cv2.CV_64F, 0, 1))


def scores(fill, truth, mask):
    hole = mask > 0
    diff = fill.astype(np.float64)[hole] - truth.astype(np.float64)[hole]
    mse = float(np.mean(diff ** 2))
    psnr = 99.0 if mse == 0 else 10 * math.log10(255.0 ** 2 / mse)
    ys, xs = np.nonzero(hole)
    y0, y1 = max(0, ys.min() - 8), min(mask.shape[0], ys.max() + 9)
    x0, x1 = max(0, xs.min() - 8), min(mask.shape[1], xs.max() + 9)
    _, ssim_map = structural_similarity(truth[y0:y1, x0:x1], fill[y0:y1, x0:x1], data_range=255, channel_axis=2,
                                        full=True)
    ssim = float(ssim_map.mean(axis=2)[hole[y0:y1, x0:x1]].mean())

    truth_texture = gradient_magnitude(truth)[hole].mean()
    texture = gradient_magnitude(fill)[hole].mean() / truth_texture if truth_texture > 0 else 1.0
    return psnr, ssim, texture


def voska(method, fill_tool, whole_source):
    def run(image, mask, work):
        source = os.path.join(work, "in.png")
        hole = os.path.join(work, "mask.png")
        out = os.path.join(work, "out.png")
        cv2.imwrite(source, image)
        cv2.imwrite(hole, mask)
        command = [fill_tool, source, out, "--mask", hole, "--seed", "1", "--method", method, "--quiet"]
        if whole_source:
            command += ["--source", f"0,0,{image.shape[1]},{image.shape[0]}"]
        subprocess.run(command, check=True)
        return cv2.imread(out, cv2.IMREAD_COLOR)
    return run


def opencv(flag):
    def run(image, mask, _work):
        return cv2.inpaint(image, mask, 5, flag)
    return run


def xphoto(flag):
    def run(image, mask, _work):
        out = np.zeros_like(image)
        # xphoto's mask marks the known pixels.
        cv2.xphoto.inpaint(image, 255 - mask, out, flag)
        return out
    return run


def gmic(command):
    def run(image, mask, work):
        source = os.path.join(work, "in.png")
        hole = os.path.join(work, "mask.png")
        out = os.path.join(work, "out.png")
        cv2.imwrite(source, image)
        cv2.imwrite(hole, mask)
        subprocess.run(["gmic", "-v", "-1", source, hole, *command.split(), "-keep[0]", "-o", out],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return cv2.imread(out, cv2.IMREAD_COLOR)
    return run


def cached(name, run, cache):
    """Peers do not change between runs: their fills and seconds are kept on disk, keyed by the holed image."""
    def lookup(image, mask, work):
        key = hashlib.sha1(name.encode() + image.tobytes() + mask.tobytes() + str(image.shape).encode()).hexdigest()
        png = os.path.join(cache, f"{name}-{key}.png")
        timing = png + ".seconds"
        if os.path.exists(png) and os.path.exists(timing):
            with open(timing) as f:
                return cv2.imread(png, cv2.IMREAD_COLOR), float(f.read())
        start = time.perf_counter()
        fill = run(image, mask, work)
        seconds = time.perf_counter() - start
        os.makedirs(cache, exist_ok=True)
        cv2.imwrite(png, fill)
        with open(timing, "w") as f:
            f.write(f"{seconds}\n")
        return fill, seconds
    return lookup


def timed(run):
    def measure(image, mask, work):
        start = time.perf_counter()
        fill = run(image, mask, work)
        return fill, time.perf_counter() - start
    return measure


def methods(fill_tool, only, whole_source, cache):
    table = {
        "voska-standard": voska("standard", fill_tool, whole_source),
        "voska-fine": voska("fine", fill_tool, whole_source),
        "cv-telea": opencv(cv2.INPAINT_TELEA),
        "cv-ns": opencv(cv2.INPAINT_NS),
        "xphoto-fsr-fast": xphoto(cv2.xphoto.INPAINT_FSR_FAST),
        "xphoto-shiftmap": xphoto(cv2.xphoto.INPAINT_SHIFTMAP),
        "gmic-patch": gmic("-inpaint[0] [1]"),
        "gmic-pde": gmic("-inpaint_pde[0] [1]"),
    }
    if only:
        table = {name: run for name, run in table.items() if name in only}
    return {name: timed(run) if name.startswith("voska") or cache is None else cached(name, run, cache)
            for name, run in table.items()}


def textured_hole(image, kind, rng, tries=50):
    """A hole over some texture: a flat truth scores any flat fill perfectly and swamps the means. The most textured
    of the tries when none is."""
    gradient = gradient_magnitude(image)
    best, best_texture = None, -1.0
    for _ in range(tries):
        mask = make_hole(image.shape, kind, rng)
        texture = gradient[mask > 0].mean()
        if texture >= MIN_TRUTH_TEXTURE:
            return mask
        if texture > best_texture:
            best, best_texture = mask, texture
    return best


def build_cases(photos, longest, per_photo, seed):
    rng = np.random.default_rng(seed)
    cases = []
    for number, path in enumerate(photos):
        image = load_photo(path, longest)
        if image is None:
            continue
        half = "tune" if number % 2 == 0 else "held-out"
        for _ in range(per_photo):
            # Shifted every other pair of photos, so that both halves get every kind of hole.
            kind = HOLE_KINDS[(len(cases) + number // 2) % len(HOLE_KINDS)]
            name = f"{os.path.splitext(os.path.basename(path))[0]}-{kind}"
            cases.append((name, image, textured_hole(image, kind, rng), half))
    return cases


def crop(image, mask, size=160):
    ys, xs = np.nonzero(mask)
    cy, cx = (ys.min() + ys.max()) // 2, (xs.min() + xs.max()) // 2
    half = max(ys.max() - ys.min(), xs.max() - xs.min()) // 2 + 16
    y0, x0 = max(0, cy - half), max(0, cx - half)
    part = image[y0:cy + half, x0:cx + half]
    return cv2.resize(part, (size, size), interpolation=cv2.INTER_AREA)


def contact_sheet(path, cases, fills, names):
    rows = []
    for (name, truth, mask, _half) in cases:
        holed = truth.copy()
        holed[mask > 0] = (255, 0, 255)
        tiles = [crop(holed, mask), crop(truth, mask)] + [crop(fills[(name, m)], mask) for m in names]
        rows.append(np.hstack(tiles))
    header = np.full((24, rows[0].shape[1], 3), 255, np.uint8)
    for i, label in enumerate(["hole", "truth"] + names):
        cv2.putText(header, label[:18], (4 + 160 * i, 17), cv2.FONT_HERSHEY_SIMPLEX, 0.42, (0, 0, 0), 1)
    cv2.imwrite(path, np.vstack([header] + rows))


def print_table(title, rows, names):
    print(f"\n{title}")
    print(f"{'method':<18}{'PSNR':>8}{'SSIM':>8}{'texture':>9}{'seconds':>9}{'cases':>7}")
    for m in names:
        values = np.array([rows[m][c] for c in sorted(rows[m])])
        if len(values):
            print(f"{m:<18}{values[:, 0].mean():8.2f}{values[:, 1].mean():8.3f}{values[:, 2].mean():9.2f}"
                  f"{values[:, 3].mean():9.2f}{len(values):7d}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--fill", default=os.path.join(ROOT, "build/release/src/cli/voska-fill"))
    parser.add_argument("--large", type=int, default=8, help="photos of a megapixel or more")
    parser.add_argument("--small", type=int, default=8, help="smaller sample photos")
    parser.add_argument("--holes", type=int, default=1, help="holes per photo")
    parser.add_argument("--size", type=int, default=1400, help="longest side the photos are scaled down to")
    parser.add_argument("--methods", nargs="*", help="only these methods")
    parser.add_argument("--half", choices=["tune", "held-out", "all"], default="all")
    parser.add_argument("--whole-source", action="store_true", help="Voska takes its pixels from the whole image")
    parser.add_argument("--per-case", action="store_true")
    parser.add_argument("--sheet", default=os.path.join(ROOT, "build/quality-sheet.png"))
    parser.add_argument("--cache", default=os.path.join(ROOT, "build/quality-cache"),
                        help="folder of the peers' fills from earlier runs")
    parser.add_argument("--no-cache", action="store_true", help="run the peers again")
    args = parser.parse_args()

    if not os.path.exists(args.fill):
        sys.exit(f"{args.fill} is missing: build voska-fill first")
    if shutil.which("gmic") is None:
        sys.exit("gmic is missing: apt-get install gmic")
    cases = build_cases(find_photos(args.large, args.small), args.size, args.holes, seed=15)
    if args.half != "all":
        cases = [c for c in cases if c[3] == args.half]
    table = methods(args.fill, args.methods, args.whole_source, None if args.no_cache else args.cache)
    names = list(table)
    rows = {m: {} for m in names}
    fills = {}
    with tempfile.TemporaryDirectory() as work:
        for name, truth, mask, half in cases:
            holed = truth.copy()
            holed[mask > 0] = 255
            for m, run in table.items():
                try:
                    fill, seconds = run(holed, mask, work)
                except (subprocess.CalledProcessError, cv2.error) as error:
                    print(f"{name}: {m} failed ({error})", flush=True)
                    fill, seconds = None, 0.0
                fills[(name, m)] = fill if fill is not None else holed
                if fill is not None:
                    rows[m][name] = scores(fill, truth, mask) + (seconds,)
            if args.per_case:
                print(f"{name} ({half}, {int((mask > 0).sum())} px):",
                      "  ".join(f"{m} {rows[m][name][0]:.2f}/{rows[m][name][1]:.3f}/{rows[m][name][2]:.2f}"
                                f"/{rows[m][name][3]:.1f}s" for m in names if name in rows[m]), flush=True)
    for title, halves in (("all cases", ("tune", "held-out")), ("tuning half", ("tune",)),
                          ("held-out half", ("held-out",))):
        chosen = {c[0] for c in cases if c[3] in halves}
        if not chosen:
            continue
        print_table(f"{title} ({len(chosen)} cases)", {m: {c: v for c, v in rows[m].items() if c in chosen}
                                                       for m in names}, names)
    if "voska-fine" in rows and "voska-standard" in rows:
        better = sum(rows["voska-fine"][c][0] > rows["voska-standard"][c][0] for c in rows["voska-fine"]
                     if c in rows["voska-standard"])
        print(f"\nfine beats standard on PSNR in {better} of {len(cases)} cases")
    contact_sheet(args.sheet, cases, fills, names)
    print(f"contact sheet: {args.sheet}")


if __name__ == "__main__":
    main()
