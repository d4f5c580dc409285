"""The README's layout table against the build: each room (a folder of the table with a target) is
one target of that name holding that folder's sources and no other's, it links the rooms its row
names and no others, and its files include headers of those rooms alone.

usage: rooms.py --source DIR --targets FILE [--win32]
FILE is what tests/rooms/CMakeLists.txt writes once the whole build is configured: a line a target.
Natively the rooms under core/win32/ have no target, and the edges to them are not compared;
--win32 (the cross build) asks for every room. Exit 0 when all agree, 1 with each difference.
Each check is also run once on a copy broken on purpose (an edge taken out of the README, an include
of a room that is not linked): each break must be caught, or the check is itself reported.
"""

import argparse
import copy
import os
import re
import sys
from pathlib import Path

WIN32_ONLY = "core/win32"
NAME = re.compile(r"`([^`]+)`")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


class Room:
    def __init__(self, folder, target, depends):
        self.folder = folder
        self.target = target
        self.depends = depends


def read_readme(readme):
    """The rooms of the table under "## Layout": folder, target and the targets it depends on."""
    lines = readme.read_text(encoding="utf-8").splitlines()
    try:
        start = lines.index("## Layout")
    except ValueError:
        sys.exit(f"{readme}: no '## Layout' section")
    rows = []
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        if line.startswith("|"):
            rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
        elif rows:
            break
    if not rows or rows[0][:3] != ["Folder", "Target", "Depends on"]:
        sys.exit(f"{readme}: the layout table must begin | Folder | Target | Depends on |")
    rooms = {}
    for cells in rows[2:]:
        target = NAME.findall(cells[1])
        if not target:
            continue
        for folder in NAME.findall(cells[0]):
            folder = folder.rstrip("/")
            rooms[folder] = Room(folder, target[0], set(NAME.findall(cells[2])))
    return rooms


def read_targets(path, source):
    """Every target of the build: name -> (type, folder it is defined in, sources, linked names),
    the folder and the sources relative to the source."""
    def relative(p):
        return Path(os.path.relpath(p, source)).as_posix()

    targets = {}
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        name, kind, folder, sources, links = (line.split("\t") + [""] * 5)[:5]
        linked = {re.sub(r"^\$<LINK_ONLY:(.*)>$", r"\1", link) for link in links.split("|") if link}
        targets[name] = (kind, relative(folder), [relative(s) for s in sources.split("|") if s], linked)
    return targets


def room_of(path, rooms):
    """The room a file or folder (relative to the source) is in: the longest folder that holds it."""
    best = None
    for folder in rooms:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def room_files(source, rooms):
    """Each room's own .cpp and .h files (not those of a room inside it), relative to the source."""
    files = {folder: [] for folder in rooms}
    for folder in rooms:
        for root, _, names in os.walk(source / folder):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    rel = (Path(root) / name).relative_to(source).as_posix()
                    if room_of(rel, rooms) == folder:
                        files[folder].append(rel)
    return files


def includes(source, files):
    """Each file's quoted includes with a folder: (file, line number, included path)."""
    found = []
    for folder_files in files.values():
        for rel in folder_files:
            text = (source / rel).read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(text, 1):
                m = INCLUDE.match(line)
                if m and "/" in m.group(1):
                    found.append((rel, number, m.group(1)))
    return found


def check(source, rooms, targets, files, included, win32):
    problems = []
    by_target = {room.target: room for room in rooms.values()}
    present = {room.target for room in rooms.values() if room.target in targets}

    for room in rooms.values():
        for name in sorted(room.depends - set(by_target)):
            problems.append(f"README: {room.folder}/ depends on `{name}`, which is no room's target")
        if room.target not in targets:
            if win32 or not (room.folder + "/").startswith(WIN32_ONLY + "/"):
                problems.append(f"{room.folder}/: no target `{room.target}` in the build")
            continue
        kind, _, sources, linked = targets[room.target]
        header_only = not any(f.endswith(".cpp") for f in files[room.folder])
        wanted = "INTERFACE_LIBRARY" if header_only else "STATIC_LIBRARY"
        if kind != wanted:
            problems.append(f"{room.folder}/: `{room.target}` is {kind}, not {wanted}")
        for src in sources:
            if room_of(src, rooms) != room.folder:
                problems.append(f"{room.folder}/: `{room.target}` compiles {src}, which is not in its folder")
        drawn = room.depends & present
        built = linked & set(by_target)
        for name in sorted(drawn - built):
            problems.append(f"{room.folder}/: the README draws `{room.target}` -> `{name}`, CMake does not link it")
        for name in sorted(built - drawn):
            problems.append(f"{room.folder}/: CMake links `{room.target}` -> `{name}`, the README does not draw it")

    # A room's sources are its target's alone, but for the programs its own folder defines.
    for name, (kind, folder, sources, _) in sorted(targets.items()):
        for src in sources:
            owner = room_of(src, rooms)
            if owner is None or rooms[owner].target == name:
                continue
            if kind == "EXECUTABLE" and folder == owner:
                continue
            problems.append(f"`{name}` compiles {src}, which is the {owner}/ room's: only `{rooms[owner].target}` may")

    for rel, number, path in included:
        own = room_of(rel, rooms)
        other = room_of(str(Path(path).parent.as_posix()), rooms)
        if other is None:
            if (source / path).is_file() or path.startswith("core/"):
                problems.append(f"{rel}:{number}: includes {path}, which is in no room")
            continue
        if other != own and rooms[other].target not in rooms[own].depends:
            problems.append(
                f"{rel}:{number}: includes {path}, but {own}/ (`{rooms[own].target}`) does not depend on "
                f"{other}/ (`{rooms[other].target}`)")

    # Static libraries may link in a circle; rooms may not: each depends only on rows above it.
    above = set()
    for room in rooms.values():
        for name in sorted((room.depends & set(by_target)) - above):
            problems.append(f"README: {room.folder}/ depends on `{name}`, which is not a row above it")
        above.add(room.target)
    return problems


def self_check(source, rooms, targets, files, included, win32, found):
    """The same checks on copies broken on purpose: each must find a problem the tree has not."""
    def unseen(broken_rooms, broken_included):
        return not set(check(source, broken_rooms, targets, files, broken_included, win32)) - set(found)

    failures = []
    present = {room.target for room in rooms.values() if room.target in targets}
    # An edge CMake links, taken out of the README.
    edge = next(((f, d) for f, r in rooms.items() if r.target in present for d in sorted(r.depends & present)), None)
    broken = copy.deepcopy(rooms)
    if edge is not None:
        broken[edge[0]].depends.discard(edge[1])
    if edge is None or unseen(broken, included):
        failures.append(f"self-check: an edge taken out of the README went unseen ({edge})")
    # An include of a room that the including room does not depend on.
    plant = next(((a, b) for a in rooms for b in rooms
                  if a != b and files[a] and rooms[b].target not in rooms[a].depends), None)
    if plant is None or unseen(rooms, included + [(files[plant[0]][0], 1, plant[1] + "/Planted.h")]):
        failures.append(f"self-check: an include of a room not depended on went unseen ({plant})")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--targets", required=True)
    parser.add_argument("--win32", action="store_true")
    args = parser.parse_args()

    source = args.source.resolve()
    rooms = read_readme(source / "README.md")
    targets = read_targets(args.targets, source)
    for folder in rooms:
        if not (source / folder).is_dir():
            sys.exit(f"README: {folder}/ is not a folder of {source}")
    files = room_files(source, rooms)
    included = includes(source, files)

    problems = check(source, rooms, targets, files, included, args.win32)
    problems += self_check(source, rooms, targets, files, included, args.win32, problems)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    edges = sum(len(r.depends) for r in rooms.values())
    print(f"rooms: {len(rooms)} rooms, {edges} edges, {len(included)} includes agree with the build")
    return 0


if __name__ == "__main__":
    sys.exit(main())
