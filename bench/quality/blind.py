"""Blind ranking sheets: each case's input with its hole, then the methods' fills numbered 1..N in an order of the
case's own, so that judges rank what they see and not a name. The sheets and a rankings template go to DIR/sheets,
the folder judges are given; the key from numbers to methods goes to DIR/key.json, which they are not shown."""

import json
import os
import random
import sys

import cv2
import numpy as np

import report

# The methods the fine method has to beat by eye: the standard method and the three peers people would pick.
METHODS = ["voska-fine", "voska-standard", "fsr-best", "gmic-pde", "gmic-patch"]
SHEETS = "sheets"
KEY = "key.json"
RANKINGS = "rankings.txt"
TILE = 320
COLUMNS = 3
STRIP = 30  # the label's strip above a tile: no text covers a pixel that is judged
HOLE = (255, 0, 255)
FRAME = (0, 255, 255)


def order(case_name, methods, seed):
    """The methods in the case's shuffled order: the same for a seed whatever other cases or runs there are."""
    shuffled = list(methods)
    random.Random(f"{seed}:{case_name}").shuffle(shuffled)
    return shuffled


def close_square(mask):
    """The hole with room around it to judge its seams, scaled by at most 2 either way: a hole longer than that (a
    wire across the photo) is shown at the photo's own scale around one of its pixels near its middle, as a thin
    fill shrunk would hide its faults."""
    cy, cx, half = report.square_around(mask, 24)
    if half <= TILE:
        return cy, cx, max(half, TILE // 4)
    ys, xs = np.nonzero(mask)
    nearest = np.argmin((ys - cy) ** 2 + (xs - cx) ** 2)
    return ys[nearest], xs[nearest], TILE // 2


def whole_photo(holed, square):
    """The whole photo for context, the close-up's square framed on it, fitted into a tile."""
    view = holed.copy()
    cy, cx, half = square
    cv2.rectangle(view, (int(cx - half), int(cy - half)), (int(cx + half), int(cy + half)), FRAME, 3)
    scale = TILE / max(view.shape[:2])
    view = cv2.resize(view, None, fx=scale, fy=scale, interpolation=cv2.INTER_AREA)
    return cv2.copyMakeBorder(view, 0, TILE - view.shape[0], 0, TILE - view.shape[1], cv2.BORDER_CONSTANT)


def strip(text, width, height=STRIP):
    band = np.zeros((height, width, 3), np.uint8)
    cv2.putText(band, text, (6, height - 9), cv2.FONT_HERSHEY_SIMPLEX, 0.6, (255, 255, 255), 1, cv2.LINE_AA)
    return band


def sheet(case, shown):
    """The case's name, a row with its input close up and whole, then the fills in rows of COLUMNS."""
    holed = case.truth.copy()
    holed[case.mask > 0] = HOLE
    square = close_square(case.mask)
    tiles = [np.vstack([strip("input, hole in magenta", TILE), report.cut(holed, square, TILE)]),
             np.vstack([strip("whole photo", TILE), whole_photo(holed, square)])]
    tiles += [np.zeros_like(tiles[0])] * (COLUMNS - len(tiles))
    for number, fill in enumerate(shown, 1):
        tiles.append(np.vstack([strip(str(number), TILE), report.cut(fill, square, TILE)]))
    tiles += [np.zeros_like(tiles[0])] * (-len(tiles) % COLUMNS)
    rows = [np.hstack(tiles[i:i + COLUMNS]) for i in range(0, len(tiles), COLUMNS)]
    title = strip(f"{case.name}: rank the numbered fills, the least noticeable removal first", COLUMNS * TILE, 40)
    return np.vstack([title] + rows)


def make_key(cases, fills_by_case, names, seed):
    """Case -> kind, half and number -> method. A method without a fill (FSR best past its hole limit) is left off
    that case's sheet."""
    key = {"seed": seed, "methods": list(names), "cases": {}}
    for case in cases:
        methods = order(case.name, [m for m in names if (case.name, m) in fills_by_case], seed)
        if methods:
            key["cases"][case.name] = {"kind": case.kind, "half": case.half,
                                       "fills": {str(n): m for n, m in enumerate(methods, 1)}}
    return key


def write(folder, cases, fills_by_case, names, seed):
    """A sheet per case, the rankings template and the key. Returns the key's path. A folder with another key is
    left alone: rankings made on its sheets would be read with the wrong key."""
    key = make_key(cases, fills_by_case, names, seed)
    path = os.path.join(folder, KEY)
    if os.path.exists(path):
        with open(path) as f:
            if json.load(f) != key:
                sys.exit(f"{path} is the key of other sheets: choose another folder for these")
    sheets = os.path.join(folder, SHEETS)
    os.makedirs(sheets, exist_ok=True)
    template = ["# Rank the numbered fills of each sheet: first the one whose removal a viewer would least notice.",
                "# One line per case: its name, then all its fills' numbers, best first, e.g.  bike-paving 3 1 5 2 4"]
    for case in cases:
        entry = key["cases"].get(case.name)
        if entry:
            methods = list(entry["fills"].values())  # in the order of their numbers
            cv2.imwrite(os.path.join(sheets, f"{case.name}.png"),
                        sheet(case, [fills_by_case[(case.name, m)] for m in methods]))
            template.append(f"{case.name:<28}# {len(methods)} fills")
    with open(os.path.join(sheets, RANKINGS), "w") as f:
        f.write("\n".join(template) + "\n")
    with open(path, "w") as f:
        json.dump(key, f, indent=1)
        f.write("\n")
    return path
