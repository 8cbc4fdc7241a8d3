#!/usr/bin/python3
"""Tallies judges' rankings of the blind sheets (quality.py --blind) with their key: for each method the share of
first places, its mean rank and how often it is ranked above each other method, over all cases and per kind of
hole, for each half.
    tally.py DIR/key.json RANKINGS... [--half tune|held-out]
A rankings file has a line per case: its name, then its fills' numbers, best first; '#' starts a comment."""

import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the sources

import argparse  # noqa: E402
import json  # noqa: E402
import re  # noqa: E402
from collections import namedtuple  # noqa: E402

from cases import KINDS, groups  # noqa: E402

# One judge's ranking of one case: its methods, best first.
Ranking = namedtuple("Ranking", "judge case kind half methods")


def read_rankings(path, key):
    """The rankings of one judge's file; a line whose numbers are not exactly the case's fills is an error, as a
    ranking read wrong would count silently."""
    rankings, unranked, seen = [], 0, set()
    with open(path) as f:
        for number, line in enumerate(f, 1):
            words = re.split(r"[\s,;]+", line.split("#", 1)[0].strip())
            if words == [""]:
                continue
            case, numbers = words[0], words[1:]
            where = f"{path}:{number}"
            if case not in key["cases"]:
                sys.exit(f"{where}: {case} is not a case of the key")
            if case in seen:
                sys.exit(f"{where}: {case} is ranked twice")
            seen.add(case)
            if not numbers:
                unranked += 1
                continue
            fills = key["cases"][case]["fills"]
            if sorted(numbers) != sorted(fills):
                sys.exit(f"{where}: {case} needs each of {' '.join(sorted(fills))} once, best first")
            entry = key["cases"][case]
            rankings.append(Ranking(path, case, entry["kind"], entry["half"], [fills[n] for n in numbers]))
    if unranked:
        print(f"{path}: {unranked} cases left unranked")
    return rankings


def standings(rankings, methods):
    """method -> (rankings it is in, share of first places, mean rank); and (row, column) -> share of the rankings
    with both where the row is above the column."""
    table, above = {}, {}
    for m in methods:
        places = [r.methods.index(m) + 1 for r in rankings if m in r.methods]
        if places:
            table[m] = (len(places), sum(p == 1 for p in places) / len(places), sum(places) / len(places))
    for a in table:
        for b in table:
            both = [r.methods for r in rankings if a in r.methods and b in r.methods]
            if a != b and both:
                above[(a, b)] = sum(order.index(a) < order.index(b) for order in both) / len(both)
    return table, above


def print_standings(title, rankings, methods):
    table, above = standings(rankings, methods)
    shown = [m for m in methods if m in table]
    width = max(len(m) for m in shown) + 2
    print(f"\n{title}: {len({r.case for r in rankings})} cases, {len(rankings)} rankings")
    print(f"{'method':<{width}}{'rankings':>9}{'first':>8}{'mean rank':>11}")
    for m in shown:
        count, first, mean = table[m]
        print(f"{m:<{width}}{count:9d}{100 * first:7.0f}%{mean:11.2f}")
    print(f"ranked above (row over column)")
    print(" " * width + "".join(f"{m:>{width}}" for m in shown))
    for a in shown:
        print(f"{a:<{width}}" + "".join(f"{'-' if a == b else f'{100 * above[(a, b)]:.0f}%':>{width}}" for b in shown))


def agreement(rankings):
    """How many cases ranked by more than one judge have the same fill first from all of them."""
    firsts = {}
    for r in rankings:
        firsts.setdefault(r.case, []).append(r.methods[0])
    shared = [f for f in firsts.values() if len(f) > 1]
    if shared:
        same = sum(len(set(f)) == 1 for f in shared)
        print(f"  the judges agree on the first place in {same} of the {len(shared)} cases ranked more than once")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("key", help="the key.json that quality.py --blind wrote")
    parser.add_argument("rankings", nargs="+", help="one file per judge")
    parser.add_argument("--half", choices=["tune", "held-out"], help="only this half")
    args = parser.parse_args()
    with open(args.key) as f:
        key = json.load(f)
    rankings = [r for path in args.rankings for r in read_rankings(path, key)]
    if args.half:
        rankings = [r for r in rankings if r.half == args.half]
    if not rankings:
        sys.exit("no ranking to count")
    print(f"{len(rankings)} rankings from {len({r.judge for r in rankings})} judges")
    for title, halves in groups({r.half for r in rankings}):
        chosen = [r for r in rankings if r.half in halves]
        print_standings(title, chosen, key["methods"])
        agreement(chosen)
        for kind in KINDS:
            of_kind = [r for r in chosen if r.kind == kind]
            if of_kind:
                print_standings(f"{title}, {kind}", of_kind, key["methods"])


if __name__ == "__main__":
    main()
