"""The methods that fill a hole: both of Voska's, and the peers run as black boxes (OpenCV's and G'MIC's inpainting).
Every fill runs in a process of its own, so that a few run side by side and one that takes too long can be stopped.
Run as a script, this file is the worker that makes one OpenCV fill:
    fills.py METHOD IMAGE MASK OUT   (prints the seconds the fill itself took)"""

import hashlib
import os
import shlex
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor, as_completed

import cv2
import numpy as np

VOSKA = ["voska-standard", "voska-fine"]

# Name -> how it is run. The radius of Telea and Navier-Stokes is the one the harness always used; G'MIC's
# patch-based inpaint takes the parameters of the example in its manual (without a patch size it only averages).
OPENCV_PEERS = {
    "cv-telea": ("inpaint", cv2.INPAINT_TELEA),
    "cv-ns": ("inpaint", cv2.INPAINT_NS),
    "fsr-fast": ("xphoto", cv2.xphoto.INPAINT_FSR_FAST),
    "fsr-best": ("xphoto", cv2.xphoto.INPAINT_FSR_BEST),
    "shiftmap": ("xphoto", cv2.xphoto.INPAINT_SHIFTMAP),
}
GMIC_PEERS = {
    "gmic-patch": "-inpaint[0] [1],5,15,0.5,1,9,0",
    "gmic-matchpatch": "-inpaint_matchpatch[0] [1]",
    "gmic-pde": "-inpaint_pde[0] [1]",
}
METHODS = VOSKA + list(OPENCV_PEERS) + list(GMIC_PEERS)
# FSR best takes some 3 ms for each pixel of the hole here (28 minutes for all the cases on a shared machine, and a
# crop around the hole saves nothing), so it fills only holes up to this many pixels. A count of pixels, not a
# clock, so that every run leaves out the same cases.
HOLE_LIMITS = {"fsr-best": 8000}
# Peers get one core each, as fills run side by side; Voska keeps its own choice of threads.
ONE_THREAD = dict(os.environ, OMP_NUM_THREADS="1")


def opencv_fill(name, image, mask):
    how, flag = OPENCV_PEERS[name]
    if how == "inpaint":
        return cv2.inpaint(image, mask, 5, flag)
    out = np.zeros_like(image)
    cv2.xphoto.inpaint(image, 255 - mask, out, flag)  # xphoto's mask marks the known pixels
    return out


class Method:
    def __init__(self, name, fill_tool=None, fill_args=(), whole_source=False):
        self.name = name
        self.fill_tool, self.fill_args, self.whole_source = fill_tool, list(fill_args), whole_source

    @property
    def is_peer(self):
        return self.name not in VOSKA

    def recipe(self):
        """What makes the peer's fill, so that a cached fill made another way is not taken for it."""
        return f"{self.name} {GMIC_PEERS.get(self.name, OPENCV_PEERS.get(self.name))} {cv2.__version__}"

    def command(self, source, hole, out, shape):
        if self.name in VOSKA:
            command = [self.fill_tool, source, out, "--mask", hole, "--seed", "1",
                       "--method", self.name.split("-", 1)[1], "--quiet"]
            if self.whole_source:
                command += ["--source", f"0,0,{shape[1]},{shape[0]}"]
            return command + self.fill_args
        if self.name in GMIC_PEERS:
            return ["gmic", "-v", "-1", source, hole, *GMIC_PEERS[self.name].split(), "-keep[0]", "-o", out]
        return [sys.executable, os.path.abspath(__file__), self.name, source, hole, out]


class Cache:
    """Peers do not change between runs: their fills and seconds are kept on disk, keyed by the holed image, the
    hole and how the peer was run."""

    def __init__(self, folder, read=True):
        self.folder, self.read = folder, read

    def path(self, method, image, mask):
        key = hashlib.sha1(method.recipe().encode() + image.tobytes() + mask.tobytes()
                           + str(image.shape).encode()).hexdigest()
        return os.path.join(self.folder, f"{method.name}-{key}.png")

    def get(self, method, image, mask):
        png = self.path(method, image, mask)
        if not self.read or not (os.path.exists(png) and os.path.exists(png + ".seconds")):
            return None
        with open(png + ".seconds") as f:
            return cv2.imread(png, cv2.IMREAD_COLOR), float(f.read())

    def put(self, method, image, mask, fill, seconds):
        png = self.path(method, image, mask)
        os.makedirs(self.folder, exist_ok=True)
        cv2.imwrite(png, fill)
        with open(png + ".seconds", "w") as f:
            f.write(f"{seconds}\n")


def split_arguments(text):
    return shlex.split(text) if text else []


def run_one(method, image, mask, timeout):
    """(fill, seconds) or (None, reason)."""
    with tempfile.TemporaryDirectory(prefix="voska-quality-") as work:
        source, hole, out = (os.path.join(work, name) for name in ("in.png", "mask.png", "out.png"))
        cv2.imwrite(source, image)
        cv2.imwrite(hole, mask)
        command = method.command(source, hole, out, image.shape)
        start = time.perf_counter()
        try:
            done = subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                                  env=ONE_THREAD if method.is_peer else None)
        except subprocess.TimeoutExpired:
            return None, f"stopped after {timeout:g} s"
        except OSError as error:
            return None, str(error)
        seconds = time.perf_counter() - start
        if done.returncode != 0:
            return None, f"exit {done.returncode}: {done.stderr.strip()[-300:]}"
        fill = cv2.imread(out, cv2.IMREAD_COLOR)
        if fill is None or fill.shape != image.shape:
            return None, "no usable output"
        if method.name in OPENCV_PEERS:
            seconds = float(done.stdout.split()[-1])  # the fill alone, not the start of Python
        return fill, seconds


def run_all(jobs, cache, workers, timeout, progress=None):
    """jobs: (key, method, holed image, mask). Returns key -> (fill or None, seconds or reason). Peers' fills come
    from the cache when it has them; what runs, runs `workers` at a time."""
    results, pending = {}, []
    for key, method, image, mask in jobs:
        hit = cache.get(method, image, mask) if method.is_peer else None
        if hit is not None:
            results[key] = hit
        else:
            pending.append((key, method, image, mask))

    def work(job):
        key, method, image, mask = job
        fill, seconds = run_one(method, image, mask, timeout)
        if fill is not None and method.is_peer:
            cache.put(method, image, mask, fill, seconds)
        return key, method, fill, seconds

    with ThreadPoolExecutor(max_workers=max(1, workers)) as pool:
        for number, future in enumerate(as_completed([pool.submit(work, job) for job in pending]), 1):
            key, method, fill, seconds = future.result()
            results[key] = (fill, seconds)
            if progress:
                progress(number, len(pending), key, method, fill, seconds)
    return results


def main():
    name, source, hole, out = sys.argv[1:5]
    cv2.setNumThreads(1)  # one core per fill: the harness runs fills side by side
    image = cv2.imread(source, cv2.IMREAD_COLOR)
    mask = cv2.imread(hole, cv2.IMREAD_GRAYSCALE)
    start = time.perf_counter()
    fill = opencv_fill(name, image, mask)
    seconds = time.perf_counter() - start
    cv2.imwrite(out, fill)
    print(seconds)


if __name__ == "__main__":
    main()
