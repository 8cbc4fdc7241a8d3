"""The cases: holes placed by hand on each photo, shaped like what people remove, and their fixed split into a
tuning half and a held-out half.

Each entry is case -> (kind, parts); a part is a shape of shapes.py with its arguments: positions are fractions of
the photo's width and height, lengths fractions of its shorter side, wire widths pixels. Every structure case was
checked on an overlay (--holes-sheet) to cut across its line: the line enters the hole on one side and leaves it on
the other."""

import hashlib

KINDS = ["silhouette", "wire", "blob", "edge", "texture", "structure"]
HALVES = ("tune", "held-out")
GROUPS = (("tuning half", ("tune",)), ("held-out half", ("held-out",)), ("all cases", HALVES))

CASES = {
    "bike": {
        "paving": ("texture", [("ellipse", 0.80, 0.80, 0.09, 0.07)]),
        "tyre": ("structure", [("ellipse", 0.10, 0.76, 0.08, 0.04)]),
    },
    "kookaburra": {
        "wing": ("blob", [("blob", 0.35, 0.55, 0.02)]),
        "branch": ("structure", [("ellipse", 0.82, 0.45, 0.04, 0.09)]),
        "foliage": ("texture", [("ellipse", 0.08, 0.42, 0.06, 0.06)]),
        "cable": ("wire", [("wire", [(0.0, 0.12), (0.5, 0.2), (1.0, 0.14)], 5)]),
    },
    "blackberry": {
        "stem": ("structure", [("ellipse", 0.41, 0.72, 0.07, 0.035, -26)]),
        "branch": ("structure", [("ellipse", 0.88, 0.69, 0.035, 0.07, -20)]),
        "background": ("blob", [("blob", 0.75, 0.25, 0.015)]),
        "bird": ("silhouette", [("perched", 0.62, 0.55, 0.2, -1)]),
    },
    "castle": {
        "phone-line": ("wire", [("wire", [(0.0, 0.45), (0.5, 0.52), (1.0, 0.4)], 5)]),
        "wall": ("structure", [("ellipse", 0.66, 0.6, 0.03, 0.08)]),
        "tower": ("structure", [("ellipse", 0.6, 0.45, 0.07, 0.035)]),
        "bird": ("silhouette", [("bird", 0.36, 0.2, 0.16, -8)]),
        "trees": ("edge", [("blob", 0.45, 1.0, 0.02)]),
    },
    "clouds": {
        "wire": ("wire", [("wire", [(0.0, 0.55), (0.5, 0.6), (1.0, 0.45)], 6)]),
        "sky": ("edge", [("blob", 0.35, 0.0, 0.02)]),
        "bird": ("silhouette", [("bird", 0.85, 0.15, 0.14, 10)]),
    },
    "gorilla": {
        "body": ("blob", [("blob", 0.55, 0.45, 0.027)]),
        "grass": ("texture", [("ellipse", 0.12, 0.85, 0.08, 0.06)]),
        "back": ("structure", [("ellipse", 0.25, 0.19, 0.035, 0.07)]),
        "corner": ("edge", [("blob", 1.0, 0.8, 0.02)]),
    },
    "heli": {
        "breakwater": ("structure", [("ellipse", 0.15, 0.7, 0.04, 0.11)]),
        "boat": ("silhouette", [("boat", 0.82, 0.845, 0.24, 0.3)]),
        "power-line": ("wire", [("wire", [(0.0, 0.08), (0.5, 0.16), (1.0, 0.12)], 4)]),
    },
    "horse": {
        "bridle": ("blob", [("blob", 0.45, 0.6, 0.027)]),
        "rope": ("structure", [("ellipse", 0.12, 0.6, 0.035, 0.08, 10)]),
        "sand": ("texture", [("ellipse", 0.85, 0.75, 0.08, 0.06)]),
        "mane": ("edge", [("blob", 0.6, 0.0, 0.02)]),
    },
    "penguin": {
        "eye": ("blob", [("blob", 0.55, 0.3, 0.005)]),
        "chest": ("texture", [("ellipse", 0.45, 0.78, 0.08, 0.06)]),
        "collar": ("structure", [("ellipse", 0.55, 0.53, 0.035, 0.08)]),
        "flipper": ("edge", [("blob", 1.0, 0.78, 0.02)]),
    },
    "slide": {
        "leg": ("structure", [("ellipse", 0.43, 0.7, 0.06, 0.035)]),
        "bar": ("structure", [("ellipse", 0.35, 0.84, 0.03, 0.07)]),
        "foliage": ("texture", [("ellipse", 0.85, 0.55, 0.07, 0.06)]),
        "wire": ("wire", [("wire", [(0.0, 0.3), (0.5, 0.38), (1.0, 0.32)], 7)]),
    },
    "train": {
        "rail": ("structure", [("ellipse", 0.75, 0.88, 0.035, 0.07)]),
        "person": ("silhouette", [("person", 0.85, 0.95, 0.45)]),
        "hedge": ("texture", [("ellipse", 0.8, 0.08, 0.07, 0.05)]),
        "platform": ("edge", [("blob", 0.0, 0.5, 0.015)]),
    },
    "windmill": {
        "wire": ("wire", [("wire", [(0.0, 0.8), (0.5, 0.86), (1.0, 0.78)], 5)]),
        "strut": ("structure", [("ellipse", 0.385, 0.495, 0.07, 0.03, -35)]),
        "right-strut": ("structure", [("ellipse", 0.93, 0.49, 0.07, 0.03, 30)]),
        "sky": ("blob", [("blob", 0.15, 0.62, 0.02)]),
        "bird": ("silhouette", [("bird", 0.15, 0.33, 0.15, 5)]),
    },
    "aero1": {
        "district": ("blob", [("blob", 0.6, 0.62, 0.02)]),
        "power-line": ("wire", [("wire", [(0.0, 0.7), (0.5, 0.55), (1.0, 0.6)], 6)]),
        "lake": ("edge", [("blob", 0.3, 1.0, 0.025)]),
    },
    "aero3": {
        "wire": ("wire", [("wire", [(0.0, 0.4), (0.5, 0.5), (1.0, 0.42)], 6)]),
        "shore": ("structure", [("ellipse", 0.35, 0.18, 0.03, 0.07)]),
        "road": ("structure", [("ellipse", 0.42, 0.8, 0.08, 0.035)]),
        "forest": ("texture", [("ellipse", 0.12, 0.85, 0.08, 0.06)]),
    },
    "aloe": {
        "leaf": ("structure", [("ellipse", 0.2, 0.49, 0.035, 0.08)]),
        "fabric": ("texture", [("ellipse", 0.15, 0.2, 0.07, 0.06)]),
        "pot": ("structure", [("ellipse", 0.81, 0.85, 0.07, 0.035)]),
        "person": ("silhouette", [("person", 0.12, 0.98, 0.5)]),
        "top": ("edge", [("blob", 0.3, 0.0, 0.015)]),
    },
    "baboon": {
        "fur": ("texture", [("ellipse", 0.1, 0.5, 0.06, 0.08)]),
        "ridge": ("structure", [("ellipse", 0.42, 0.45, 0.07, 0.035)]),
        "wire": ("wire", [("wire", [(0.0, 0.3), (0.5, 0.4), (1.0, 0.35)], 5)]),
    },
    "board": {
        "vias": ("texture", [("ellipse", 0.92, 0.2, 0.045, 0.05)]),
        "pins": ("structure", [("ellipse", 0.75, 0.06, 0.07, 0.035)]),
        "side": ("edge", [("blob", 0.0, 0.3, 0.02)]),
    },
    "building": {
        "wire": ("wire", [("wire", [(0.0, 0.25), (0.45, 0.4), (1.0, 0.3)], 6)]),
        "floor": ("structure", [("ellipse", 0.55, 0.45, 0.035, 0.07)]),
        "corner": ("structure", [("ellipse", 0.18, 0.35, 0.07, 0.035)]),
        "lawn": ("edge", [("blob", 0.4, 1.0, 0.015)]),
        "person": ("silhouette", [("person", 0.72, 0.95, 0.35)]),
        "sign": ("silhouette", [("sign", 0.35, 0.93, 0.22, 0.09, 0.06)]),
    },
    "butterfly": {
        "vein": ("structure", [("ellipse", 0.9, 0.85, 0.07, 0.035)]),
        "leaf": ("texture", [("ellipse", 0.2, 0.85, 0.07, 0.05)]),
        "wing": ("edge", [("blob", 0.6, 1.0, 0.02)]),
    },
    "dog": {
        "fur": ("texture", [("ellipse", 0.3, 0.85, 0.07, 0.06)]),
        "blanket": ("edge", [("blob", 1.0, 0.2, 0.02)]),
        "face": ("blob", [("blob", 0.5, 0.55, 0.01)]),
    },
    "notebook": {
        "band": ("structure", [("ellipse", 0.72, 0.45, 0.11, 0.04)]),
        "page": ("structure", [("ellipse", 0.3, 0.74, 0.035, 0.07)]),
        "table": ("edge", [("blob", 0.2, 1.0, 0.015)]),
    },
    "fruits": {
        "orange": ("texture", [("ellipse", 0.4, 0.6, 0.06, 0.05)]),
        "lemon": ("structure", [("ellipse", 0.7, 0.685, 0.07, 0.035, 45)]),
        "kiwi": ("edge", [("blob", 0.0, 0.8, 0.015)]),
    },
    "home": {
        "roof": ("structure", [("ellipse", 0.35, 0.78, 0.035, 0.07)]),
        "bird": ("silhouette", [("bird", 0.15, 0.2, 0.14, 10)]),
        "cable": ("wire", [("wire", [(0.0, 0.45), (0.5, 0.38), (1.0, 0.3)], 5)]),
    },
    "leuven": {
        "fountain": ("blob", [("blob", 0.6, 0.58, 0.01)]),
        "cobbles": ("texture", [("ellipse", 0.3, 0.88, 0.08, 0.05)]),
        "bricks": ("texture", [("ellipse", 0.1, 0.44, 0.035, 0.05)]),
        "person": ("silhouette", [("person", 0.45, 0.85, 0.35)]),
        "gable": ("structure", [("ellipse", 0.44, 0.38, 0.07, 0.035, 45)]),
        "sign": ("silhouette", [("sign", 0.6, 0.8, 0.25, 0.08, 0.08, True)]),
        "wall": ("structure", [("ellipse", 0.85, 0.72, 0.035, 0.07)]),
        "wire": ("wire", [("wire", [(0.0, 0.1), (0.5, 0.22), (1.0, 0.2)], 6)]),
    },
    "messi": {
        "pitch": ("texture", [("ellipse", 0.15, 0.88, 0.08, 0.05)]),
        "boards": ("structure", [("ellipse", 0.08, 0.77, 0.035, 0.08)]),
        "crowd": ("edge", [("blob", 0.8, 0.0, 0.02)]),
    },
    "whale": {
        "lattice": ("structure", [("ellipse", 0.2, 0.15, 0.08, 0.035, 50)]),
        "knit": ("texture", [("ellipse", 0.8, 0.3, 0.07, 0.06)]),
        "stripes": ("texture", [("ellipse", 0.3, 0.55, 0.07, 0.05)]),
    },
    "squirrel": {
        "wire": ("wire", [("wire", [(0.0, 0.2), (0.5, 0.3), (1.0, 0.25)], 5)]),
        "branch": ("structure", [("ellipse", 0.85, 0.48, 0.035, 0.08, 30)]),
        "leaves": ("blob", [("blob", 0.2, 0.55, 0.025)]),
        "bark": ("edge", [("blob", 0.45, 1.0, 0.015)]),
    },
    "astronaut": {
        "flag": ("structure", [("ellipse", 0.07, 0.5, 0.06, 0.035)]),
        "suit": ("blob", [("blob", 0.2, 0.6, 0.01)]),
        "bottom": ("edge", [("blob", 0.5, 1.0, 0.015)]),
    },
    "camera": {
        "wire": ("wire", [("wire", [(0.0, 0.15), (0.5, 0.26), (1.0, 0.2)], 4)]),
        "horizon": ("structure", [("ellipse", 0.8, 0.45, 0.035, 0.08)]),
        "tripod": ("structure", [("ellipse", 0.7, 0.83, 0.07, 0.035)]),
        "grass": ("texture", [("ellipse", 0.8, 0.7, 0.07, 0.05)]),
        "person": ("silhouette", [("person", 0.85, 0.6, 0.3)]),
        "pole": ("silhouette", [("pole", 0.93, 0.75, 0.5, 0.025)]),
    },
    "chelsea": {
        "fur": ("texture", [("ellipse", 0.4, 0.15, 0.08, 0.06)]),
        "wire": ("wire", [("wire", [(0.0, 0.6), (0.5, 0.68), (1.0, 0.7)], 5)]),
        "cheek": ("edge", [("blob", 0.0, 0.6, 0.02)]),
    },
    "coffee": {
        "wood": ("texture", [("ellipse", 0.9, 0.6, 0.06, 0.07)]),
        "saucer": ("structure", [("ellipse", 0.14, 0.55, 0.07, 0.035)]),
        "cup": ("blob", [("blob", 0.5, 0.45, 0.02)]),
    },
    "grass": {
        "patch": ("texture", [("ellipse", 0.3, 0.3, 0.08, 0.07)]),
        "wire": ("wire", [("wire", [(0.0, 0.7), (0.5, 0.62), (1.0, 0.75)], 8)]),
    },
    "gravel": {
        "patch": ("texture", [("ellipse", 0.5, 0.5, 0.08, 0.07)]),
        "side": ("edge", [("blob", 0.0, 0.3, 0.02)]),
    },
    "motorcycle": {
        "shelf": ("structure", [("ellipse", 0.8, 0.19, 0.035, 0.07)]),
        "tyre": ("structure", [("ellipse", 0.88, 0.8, 0.07, 0.035)]),
        "person": ("silhouette", [("person", 0.12, 0.95, 0.6)]),
        "floor": ("blob", [("blob", 0.3, 0.88, 0.01)]),
    },
}


def half(name):
    """Fixed by the name, not by the photo or the order of the table: adding a case moves no other case."""
    return "tune" if hashlib.sha1(name.encode()).digest()[0] % 2 == 0 else "held-out"


def groups(halves):
    """The groups of GROUPS to report for cases of these halves: each half there is, and both together when both
    are."""
    present = [(title, group) for title, group in GROUPS if set(group) & set(halves)]
    return present if len(present) == 3 else present[:1]


def table(photos=None):
    """(case name, photo name, kind, parts) of every case, for the photos given or all."""
    return [(f"{photo}-{case}", photo, kind, parts)
            for photo, cases in CASES.items() if photos is None or photo in photos
            for case, (kind, parts) in cases.items()]
