#!/usr/bin/env python3
"""The arrows between the folders of the source tree, read from its includes.

Every folder may include its own headers and those of the folders below it:

    model        (the physics, on the standard library alone)
    model/canopy -> model (leaves in a canopy over a soil)
    text         (numbers, lists, names and quoting as users and files write
                  them, on the standard library alone)
    data/tables  -> model, text (the shipped tables that tools/ generates)
    data         -> model, text, data/tables (what goes in and out of the
                    model: readers, writers, the run record)
    data/netcdf  -> model, text, data/tables, data (the netCDF tables, which
                    the rest of data/ reaches through its table writer only)
    inversion    -> model
    settings     -> model, text, data, inversion (from a front end's options
                    to the settings of a fit or a calibration)
    platform     (the only folder that includes the toolkit)
    res          -> platform
    report       -> model, text, data, inversion (what fits and calibrations
                    report: tables, JSON, summaries, for every front end)
    ui           -> platform, res, model, text, data, inversion, settings, report
    cli          -> model, text, data, inversion, settings, res, report; ui only
                    in the drawing module that the plot command loads when it
                    runs, and its entry
    python       -> model, text, data, inversion, settings, report
    tests        -> every folder above but bench (a test holds the code as it
                    is, never a copy the benchmarks keep)
    bench        -> every folder above

A room inside a folder (data/tables) is a folder of its own here: its files
include what its line allows, and an include of it is an arrow to the room,
not to the folder around it. A folder that may include data may include its
rooms, but for data/netcdf: the front ends reach it, as the rest of data/
does, through the table writer, so that it can become a module loaded when a
netCDF table is written. Any other include of one of these folders is an
arrow the architecture forbids. Run on a tree, it prints each forbidden one
as FILE:LINE and exits 1.
"""

import re
import sys
from pathlib import Path

ALLOWED = {
    "model": {"model"},
    "model/canopy": {"model/canopy", "model"},
    "text": {"text"},
    "data": {"data", "data/tables", "model", "text"},
    "data/tables": {"data/tables", "model", "text"},
    "data/netcdf": {"data/netcdf", "data", "data/tables", "model", "text"},
    "inversion": {"inversion", "model"},
    "settings": {"settings", "model", "text", "data", "data/tables", "inversion"},
    "platform": {"platform"},
    "res": {"res", "platform"},
    "report": {"report", "model", "text", "data", "data/tables", "inversion"},
    "ui": {"ui", "platform", "res", "model", "text", "data", "data/tables", "inversion", "settings",
           "report"},
    "cli": {"cli", "model", "text", "data", "data/tables", "inversion", "settings", "res", "report"},
    "python": {"python", "model", "text", "data", "data/tables", "inversion", "settings", "report"},
}
# Whoever may include the model may include its canopy.
for room, allowed in ALLOWED.items():
    if "model" in allowed and room != "model":
        allowed.add("model/canopy")
ALLOWED["tests"] = set(ALLOWED) | {"tests"}
ALLOWED["bench"] = set(ALLOWED) | {"bench"}

# Files allowed an arrow beyond their folder's, each with its reason.
EXCEPTIONS = {
    ("cli/plot_drawing_module.cpp", "ui"): "the plot command's drawing, a module loaded when it runs",
    ("cli/plot_drawing.h", "ui"): "that module's entry, which takes the window's plain request",
    ("cli/plot_drawing_module.cpp", "platform"): "the same module's picture of a map",
    ("cli/plot_drawing.h", "platform"): "that entry's plain request of a map",
}

# The toolkit's headers: <QWidget>, <QtCore/qglobal.h> and the like.
TOOLKIT = re.compile(r'^\s*#\s*include\s*<(Qt\w*/|Q[A-Z])')
OURS = re.compile(r'^\s*#\s*include\s*"([a-z_]+(?:/[a-z_0-9]+)*)/[^/"]*"')
SOURCES = ("*.h", "*.hpp", "*.cpp", "*.cc")


def room_of(folder):
    """The room a folder of the tree belongs to: the longest one it lies in, or None."""
    rooms = [room for room in ALLOWED if folder == room or folder.startswith(room + "/")]
    return max(rooms, key=len, default=None)


def forbidden_arrows(root):
    """The forbidden includes under root: (file, line number, included room, rule)."""
    root = Path(root)
    found = []
    for top in sorted({room.split("/")[0] for room in ALLOWED}):
        for path in sorted(p for pattern in SOURCES for p in (root / top).rglob(pattern)):
            name = path.relative_to(root).as_posix()
            room = room_of(path.parent.relative_to(root).as_posix())
            allowed = ALLOWED[room]
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), start=1):
                match = OURS.match(line)
                target = room_of(match.group(1)) if match else None
                if target is not None and target not in allowed and (name, target) not in EXCEPTIONS:
                    found.append((name, number, target,
                                  f"{room}/ may include only {', '.join(sorted(allowed))}"))
                if room != "platform" and TOOLKIT.match(line):
                    found.append((name, number, "the toolkit", "only platform/ includes the toolkit"))
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else Path(__file__).resolve().parents[2]
    arrows = forbidden_arrows(root)
    for name, number, target, rule in arrows:
        print(f"{name}:{number}: includes {target}: {rule}")
    if arrows:
        print(f"{len(arrows)} forbidden arrow(s)")
        return 1
    print("no forbidden arrow")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
