"""Builds Setup.exe from one source twice, in two folders and at two times, and checks the two are the same bytes.

usage: reproducible.py --source SOURCE_DIR --work FOLDER [--jobs N]
Each build gets its own copy of the source (without its build folders) at a path of another length,
and its own build folder; both take the windows-cross preset's toolchain and build type. Exit 0 when
the two images are byte-identical, carry no link time stamp and name neither folder; 1 otherwise.
"""

import argparse
import shutil
import struct
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import pe  # noqa: E402

SKIPPED = {"build", ".git", "__pycache__"}


def build(source, root, jobs):
    """A copy of the source under root, built there; the path of its Setup.exe."""
    shutil.rmtree(root, ignore_errors=True)
    tree = root / "src"
    shutil.copytree(source, tree, ignore=lambda folder, names: [n for n in names if n in SKIPPED])
    out = root / "out"
    subprocess.run(["cmake", "-S", str(tree), "-B", str(out), "-G", "Ninja",
                    f"-DCMAKE_TOOLCHAIN_FILE={tree / 'cmake' / 'mingw-w64-x86_64.cmake'}",
                    "-DCMAKE_BUILD_TYPE=MinSizeRel", "-DSETUP_TESTS=OFF", "-DSETUP_BENCH=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(out), "-j", str(jobs), "--target", "Setup"],
                   check=True, stdout=subprocess.DEVNULL)
    return out / "app" / "Setup.exe", tree, out


def field(image, offset):
    """What a byte of the image belongs to, to say where two builds differ."""
    d = image.data
    header = struct.unpack_from("<I", d, 0x3C)[0]
    if header + 8 <= offset < header + 12:
        return "the COFF header's TimeDateStamp"
    if header + 24 + 64 <= offset < header + 24 + 68:
        return "the optional header's CheckSum"
    for name, _, _, rawptr, rawsize in image.sections:
        if rawptr <= offset < rawptr + rawsize:
            return f"section {name}"
    return "the headers"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--source", required=True, type=Path)
    ap.add_argument("--work", required=True, type=Path)
    ap.add_argument("--jobs", type=int, default=3)
    args = ap.parse_args()
    work = args.work.resolve()
    first, first_tree, first_out = build(args.source.resolve(), work / "one", args.jobs)
    started = time.time()
    second, second_tree, second_out = build(args.source.resolve(), work / "a-longer-folder" / "two", args.jobs)
    print(f"built {first} and, {time.time() - started:.0f} s later, {second}")

    problems = []
    a, b = pe.PeFile(first), pe.PeFile(second)
    if a.data != b.data:
        differ = [i for i in range(min(len(a.data), len(b.data))) if a.data[i] != b.data[i]]
        where = sorted({field(a, i) for i in differ})
        problems.append(f"the images differ: {len(a.data)} and {len(b.data)} bytes, {len(differ)} bytes "
                        f"differ from offset {differ[0] if differ else min(len(a.data), len(b.data))}, in "
                        f"{', '.join(where) or 'their lengths'}")
    stamp = struct.unpack_from("<I", a.data, struct.unpack_from("<I", a.data, 0x3C)[0] + 8)[0]
    if stamp:
        problems.append(f"the image carries a link time stamp ({stamp})")
    for image, folders in ((a, (first_tree, first_out)), (b, (second_tree, second_out))):
        for folder in folders:
            for spelling in (str(folder), str(folder).replace("/", "\\")):
                if spelling.encode() in image.data or spelling.encode("utf-16-le") in image.data:
                    problems.append(f"{image.path} names its build's folder {spelling}")
    for p in problems:
        print(f"FAIL: {p}")
    if not problems:
        print(f"the same {len(a.data)} bytes from both folders")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
