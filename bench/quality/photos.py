"""The harness's photos: real photographs shipped by Debian packages, read only when an allowed package owns them."""

import os
import re
import subprocess

import cv2
import numpy as np

OPENCV = "/usr/share/doc/opencv-doc/examples/data"
SKIMAGE = "/usr/lib/python3/dist-packages/skimage/data"
JIGZO = "/usr/share/games/jigzo/puzzles/00_default"

# Each was looked at: photographs only, no drawings, renders, charts, text or microscopy. ukui-wallpapers' pictures
# are all rendered art, so none of them is here.
PHOTOS = {
    # jigzo-data: each puzzle file carries its photo
    "bike": f"{JIGZO}/bike-3x4.pzl",
    "kookaburra": f"{JIGZO}/bird-2x3.pzl",
    "blackberry": f"{JIGZO}/blackberry-3x3.pzl",
    "castle": f"{JIGZO}/castle-6x3.pzl",
    "clouds": f"{JIGZO}/clouds-4x4.pzl",
    "gorilla": f"{JIGZO}/gorilla2-3x3.pzl",
    "heli": f"{JIGZO}/heli-4x3.pzl",
    "horse": f"{JIGZO}/horse-4x3.pzl",
    "penguin": f"{JIGZO}/penguin-3x2.pzl",
    "slide": f"{JIGZO}/tobogan-4x3.pzl",
    "train": f"{JIGZO}/train-2x2.pzl",
    "windmill": f"{JIGZO}/windmill-4x4.pzl",
    # opencv-doc
    "aero1": f"{OPENCV}/aero1.jpg",
    "aero3": f"{OPENCV}/aero3.jpg",
    "aloe": f"{OPENCV}/aloeL.jpg",
    "baboon": f"{OPENCV}/baboon.jpg",
    "board": f"{OPENCV}/board.jpg",
    "building": f"{OPENCV}/building.jpg",
    "butterfly": f"{OPENCV}/butterfly.jpg",
    "dog": f"{OPENCV}/chicky_512.png",
    "notebook": f"{OPENCV}/ela_original.jpg",
    "fruits": f"{OPENCV}/fruits.jpg",
    "home": f"{OPENCV}/home.jpg",
    "leuven": f"{OPENCV}/leuvenA.jpg",
    "messi": f"{OPENCV}/messi5.jpg",
    "whale": f"{OPENCV}/rubberwhale1.png",
    "squirrel": f"{OPENCV}/squirrel_cls.jpg",
    # python3-skimage
    "astronaut": f"{SKIMAGE}/astronaut.png",
    "camera": f"{SKIMAGE}/camera.png",
    "chelsea": f"{SKIMAGE}/chelsea.png",
    "coffee": f"{SKIMAGE}/coffee.png",
    "grass": f"{SKIMAGE}/grass.png",
    "gravel": f"{SKIMAGE}/gravel.png",
    "motorcycle": f"{SKIMAGE}/motorcycle_left.png",
}
# Only the files named above are read, and only when one of these packages owns them.
ALLOWED_PACKAGES = {"jigzo-data", "opencv-doc", "python3-skimage"}


def owners(paths):
    """path -> the package that owns it, in one look-up (dpkg takes a while to start)."""
    found = subprocess.run(["dpkg", "-S", *paths], capture_output=True, text=True).stdout
    owned = {}
    for line in found.splitlines():
        packages, _, path = line.partition(": ")
        if path and not line.startswith("diversion "):
            owned[path] = packages.split(",")[0].split(":")[0].strip()
    return owned


def read_puzzle(path):
    """A jigzo puzzle is a text header, then named parts one after another (name line, byte count line, bytes); the
    photo sits in the full-size JPEG part at the rectangle of the header's 'image' line."""
    with open(path, "rb") as f:
        data = f.read()
    rect = re.search(rb"\nimage (\d+) (\d+) (\d+) (\d+)[^\n]*\n", data)
    if rect is None:
        return None
    x, y, w, h = map(int, rect.groups()[:4])
    position = rect.end()
    while position < len(data):
        name_end = data.find(b"\n", position)
        size_end = data.find(b"\n", name_end + 1)
        if name_end < 0 or size_end < 0:
            return None
        name, size = data[position:name_end], int(data[name_end + 1:size_end])
        position = size_end + 1 + size
        if name.endswith(b".jpg") and not name.endswith(b"-t.jpg"):
            image = cv2.imdecode(np.frombuffer(data[size_end + 1:position], np.uint8), cv2.IMREAD_COLOR)
            return None if image is None else image[y:y + h, x:x + w].copy()
    return None


def load(path, longest):
    image = read_puzzle(path) if path.endswith(".pzl") else cv2.imread(path, cv2.IMREAD_COLOR)
    if image is None:
        return None
    scale = longest / max(image.shape[:2])
    if scale < 1:
        image = cv2.resize(image, None, fx=scale, fy=scale, interpolation=cv2.INTER_AREA)
    return image


def available(names=None):
    """name -> path of the photos that exist and belong to an allowed package."""
    wanted = {name: path for name, path in PHOTOS.items()
              if (names is None or name in names) and os.path.exists(path)}
    owned = owners(sorted(set(wanted.values()))) if wanted else {}
    return {name: path for name, path in wanted.items() if owned.get(path) in ALLOWED_PACKAGES}
