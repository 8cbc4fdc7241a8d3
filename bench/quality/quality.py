#!/usr/bin/python3
"""Quality harness for the fill methods: cuts holes of known truth, shaped like what people remove, into photos
shipped by Debian packages, fills them with both Voska methods and with OpenCV's and G'MIC's inpainting, and prints
PSNR, low-pass PSNR, SSIM, texture ratio and seconds per method for a tuning half and a held-out half of the cases,
with contact sheets of the fills and blind sheets for judges to rank (tally.py counts their rankings).

Run with Debian's /usr/bin/python3 (it sees python3-opencv and python3-skimage)."""

import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the sources

import argparse  # noqa: E402
import fnmatch  # noqa: E402
import os  # noqa: E402
import shutil  # noqa: E402
import tempfile  # noqa: E402
import time  # noqa: E402
from collections import Counter  # noqa: E402
from dataclasses import dataclass  # noqa: E402

import numpy as np  # noqa: E402

import blind  # noqa: E402
import cases as case_table  # noqa: E402
import fills  # noqa: E402
from lines import guide_line  # noqa: E402
import photos  # noqa: E402
import report  # noqa: E402
import shapes  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


@dataclass
class Case:
    name: str
    photo: str
    kind: str
    half: str
    truth: np.ndarray
    mask: np.ndarray


def build_cases(args):
    available = photos.available()
    loaded, chosen = {}, []
    for name, photo, kind, parts in case_table.table():
        half = case_table.half(name)
        if photo not in available or (args.photos and photo not in args.photos):
            continue
        if args.half != "all" and half != args.half:
            continue
        if args.kinds and kind not in args.kinds:
            continue
        if args.cases and not any(fnmatch.fnmatch(name, pattern) for pattern in args.cases):
            continue
        if photo not in loaded:
            loaded[photo] = photos.load(available[photo], args.size)
        if loaded[photo] is None:
            continue
        truth = loaded[photo]
        chosen.append(Case(name, photo, kind, half, truth, shapes.draw(truth.shape, name, parts)))
    return chosen


def summary(cases):
    by = Counter((c.kind, c.half) for c in cases)
    print(f"{len(cases)} cases from {len({c.photo for c in cases})} photos: "
          + ", ".join(f"{h} {sum(c.half == h for c in cases)}" for h in case_table.HALVES))
    print("  " + ", ".join(f"{k} {by[(k, 'tune')]}+{by[(k, 'held-out')]}" for k in case_table.KINDS
                           if by[(k, 'tune')] + by[(k, 'held-out')]) + "  (tune+held-out)")


def list_cases(cases):
    for c in cases:
        print(f"{c.name:<28}{c.photo:<12}{c.kind:<12}{c.half:<10}{100 * (c.mask > 0).mean():6.2f} %  "
              f"{c.truth.shape[1]}x{c.truth.shape[0]}")


def parse():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--fill", default=os.path.join(ROOT, "build/release/src/cli/voska-fill"))
    parser.add_argument("--fill-args", default="",
                        help='more arguments for voska-fill, in one string: --fill-args="--grow 1"')
    parser.add_argument("--size", type=int, default=1024, help="longest side the photos are scaled down to")
    parser.add_argument("--methods", nargs="+", choices=fills.METHODS, help="only these methods")
    parser.add_argument("--half", choices=["tune", "held-out", "all"], default="all")
    parser.add_argument("--kinds", nargs="+", choices=case_table.KINDS, help="only these kinds of hole")
    parser.add_argument("--cases", nargs="+", metavar="PATTERN", help="only the cases whose names match")
    parser.add_argument("--photos", nargs="+", choices=sorted(photos.PHOTOS), metavar="PHOTO",
                        help="only these photos")
    parser.add_argument("--whole-source", action="store_true", help="Voska takes its pixels from the whole image")
    parser.add_argument("--guide-lines", action="store_true",
                        help="Voska gets a guide line along the true structure of each structure case")
    parser.add_argument("--per-case", action="store_true", help="a line of scores for every case")
    parser.add_argument("--jobs", type=int, default=2, help="fills run side by side")
    parser.add_argument("--timeout", type=float, default=900, help="seconds after which a fill is stopped")
    parser.add_argument("--fsr-best-max-px", type=int, default=fills.HOLE_LIMITS["fsr-best"],
                        help="largest hole, in pixels, that fsr-best fills (0: every hole; it is slow)")
    parser.add_argument("--sheet", default=os.path.join(ROOT, "build/quality-sheet.png"),
                        help="contact sheet of the fills (pages -01, -02... past 16 cases); 'none' for none")
    parser.add_argument("--sheet-methods", nargs="+", choices=fills.METHODS, help="only these methods on the sheet")
    parser.add_argument("--sheet-kinds", nargs="+", choices=case_table.KINDS, help="only these kinds on the sheet")
    parser.add_argument("--blind", metavar="DIR",
                        help="blind ranking sheets into DIR/sheets, the key into DIR/key.json (methods: "
                             + ", ".join(blind.METHODS) + " unless --methods)")
    parser.add_argument("--blind-seed", type=int, default=1, help="seed of the order of the fills on blind sheets")
    parser.add_argument("--holes-sheet", metavar="PATH",
                        help="draw the holes over their photos into PATH-01.png... and stop, to check placements")
    parser.add_argument("--list", action="store_true", help="list the cases and stop")
    parser.add_argument("--cache", default=os.path.join(ROOT, "build/quality-cache"),
                        help="folder of the peers' fills from earlier runs")
    parser.add_argument("--no-cache", action="store_true", help="run the peers again")
    return parser.parse_args()


def main():
    args = parse()
    cases = build_cases(args)
    if not cases:
        sys.exit("no case left to run")
    summary(cases)
    if args.list:
        list_cases(cases)
        return
    if args.holes_sheet:
        for path in report.holes_sheets(args.holes_sheet, cases):
            print(f"holes: {path}")
        return

    names = args.methods or (blind.METHODS if args.blind else fills.METHODS)
    if any(m in fills.GMIC_PEERS for m in names) and shutil.which("gmic") is None:
        sys.exit("gmic is missing: apt-get install gmic")
    with tempfile.TemporaryDirectory(prefix="voska-quality-") as own:
        fill_tool = None
        if any(m in fills.VOSKA for m in names):
            fill_tool = own_copy(args.fill, own)
            print(f"voska-fill built {time.strftime('%Y-%m-%d %H:%M', time.localtime(os.path.getmtime(fill_tool)))}"
                  + (f", with {args.fill_args}" if args.fill_args else ""))
        run(args, cases, names, fill_tool)


def own_copy(tool, folder):
    """A copy of voska-fill that the whole run uses: a build may link it anew meanwhile. A tool missing for a
    moment, while a build links it, is waited for."""
    for _ in range(12):
        try:
            return shutil.copy2(tool, folder)
        except OSError:
            time.sleep(5)
    sys.exit(f"{tool} is missing: build voska-fill first")


def run(args, cases, names, fill_tool):
    methods = {m: fills.Method(m, fill_tool, fills.split_arguments(args.fill_args), args.whole_source)
               for m in names}
    # --no-cache runs the peers again, and keeps their new fills for the next runs.
    cache = fills.Cache(args.cache, read=not args.no_cache)
    limits = {"fsr-best": args.fsr_best_max_px} if args.fsr_best_max_px > 0 else {}
    left_out = {m: [] for m in names if m in limits}
    jobs = []
    for case in cases:
        holed = case.truth.copy()
        holed[case.mask > 0] = 255
        line = guide_line(case.truth, case.mask) if args.guide_lines and case.kind == "structure" else None
        for m, method in methods.items():
            if m in limits and np.count_nonzero(case.mask) > limits[m]:
                left_out[m].append(case)
                continue
            if line and not method.is_peer:
                method = fills.Method(m, fill_tool, method.fill_args + ["--line", line], args.whole_source)
            jobs.append(((case.name, m), method, holed, case.mask))

    def progress(number, total, key, method, fill, seconds):
        if method.is_peer or args.per_case:
            state = f"{seconds:.1f} s" if fill is not None else seconds
            print(f"  [{number}/{total}] {key[0]} {key[1]}: {state}", file=sys.stderr, flush=True)

    start = time.perf_counter()
    results = fills.run_all(jobs, cache, args.jobs, args.timeout, progress)
    elapsed = time.perf_counter() - start

    rows = {m: {} for m in names}
    fills_by_case = {}
    for (case_name, m), (fill, seconds) in results.items():
        if fill is None:
            print(f"{case_name}: {m} failed ({seconds})")
            continue
        fills_by_case[(case_name, m)] = fill
    for case in cases:
        for m in names:
            fill = fills_by_case.get((case.name, m))
            if fill is not None:
                rows[m][case.name] = report.scores(fill, case.truth, case.mask, results[(case.name, m)][1])
        if args.per_case:
            print(f"{case.name} ({case.kind}, {case.half}, {int((case.mask > 0).sum())} px):",
                  "  ".join(f"{m} {r.psnr:.2f}/{r.lowpass:.2f}/{r.ssim:.3f}/{r.texture:.2f}/{r.seconds:.1f}s"
                            for m in names for r in [rows[m].get(case.name)] if r), flush=True)

    for title, halves in case_table.groups({c.half for c in cases}):
        chosen = {c.name for c in cases if c.half in halves}
        report.method_table(f"{title} ({len(chosen)} cases)", rows, names, chosen, left_out)
    report.left_out_note(rows, names, cases, limits, left_out)
    report.kind_tables(rows, names, cases, left_out)
    report.fine_against_standard(rows, cases)
    report.best_peers(rows, names, cases)
    print(f"\nwall time of the fills: {elapsed:.0f} s with {args.jobs} side by side")

    if args.sheet != "none":
        shown = [c for c in cases if not args.sheet_kinds or c.kind in args.sheet_kinds]
        sheet_names = [m for m in names if not args.sheet_methods or m in args.sheet_methods]
        if shown:
            for path in report.contact_sheets(args.sheet, shown, fills_by_case, rows, sheet_names):
                print(f"contact sheet: {path}")
    if args.blind:
        key = blind.write(args.blind, cases, fills_by_case, names, args.blind_seed)
        print(f"blind sheets and a rankings template: {os.path.join(args.blind, blind.SHEETS)}; the key: {key}")


if __name__ == "__main__":
    main()
