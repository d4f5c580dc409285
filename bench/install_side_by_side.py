#!/usr/bin/env python3
"""The unattended install of the dist's own four files, side by side in one run with an earlier
build's and with a minimal installer of another tool's /S (bench/nsis/minimal.nsi): each repetition
installs with each, into a new route folder, and the medians of start to exit are compared. The
target holds against the minimal installer when there is one, otherwise against the earlier build.

usage: bench/install_side_by_side.py --after DIST [--before DIST] [--nsis EXE] [--prefix WINEPREFIX]
                                     [--reps N] [--target R]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

PEAK_TARGET_MB = 25


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--before", type=Path, help="the dist folder of the earlier build")
    parser.add_argument("--nsis", type=Path, help="the minimal installer of the same four files")
    parser.add_argument("--after", required=True, type=Path, help="the dist folder of the later build")
    parser.add_argument("--prefix", default="build/win/wineprefix", type=Path)
    parser.add_argument("--reps", default=15, type=int)
    parser.add_argument("--target", default=1.0, type=float, help="the ratio after / before to stay under")
    args = parser.parse_args()
    env = dict(os.environ, WINEPREFIX=str(args.prefix.resolve()), WINEDEBUG="-all")
    subprocess.run(["wineserver", "-p"], env=env)  # one server for the whole run; 2 when one runs already
    builds = {"after": args.after.resolve()}
    if args.before:
        builds["before"] = args.before.resolve()
    if args.nsis:
        builds["minimal installer /S"] = args.nsis.resolve()
    if len(builds) < 2:
        parser.error("give --before, --nsis or both")
    times = {name: [] for name in builds}
    peaks = {name: [] for name in builds}
    with tempfile.TemporaryDirectory(prefix="install-side-by-side-") as work:
        for rep in range(args.reps):
            for name, dist in builds.items():
                route = Path(work) / f"{name}-{rep}"
                for folder in ("Shapes", "Textures/Night"):
                    (route / folder).mkdir(parents=True)
                where = "Z:" + str(route).replace("/", "\\")
                # The minimal installer's folder is the last switch, unquoted, as its tool wants it.
                line = [str(dist), "/S", "/D=" + where] if dist.is_file() else \
                    [str(dist / "Setup.exe"), "/VERYSILENT", "/DIR=" + where]
                start = time.perf_counter()
                ran = subprocess.Popen(["wine", *line], env=env, cwd=dist.parent if dist.is_file() else dist)
                # The launcher becomes the Windows process: its peak resident set is the program's.
                _, status, usage = os.wait4(ran.pid, 0)
                times[name].append(time.perf_counter() - start)
                peaks[name].append(usage.ru_maxrss * 1024)
                if os.waitstatus_to_exitcode(status) != 0:
                    raise SystemExit(f"{name}: {line[0]} exited with {os.waitstatus_to_exitcode(status)}")
                # Each install leaves its record in the prefix's store: uninstalled, it leaves nothing.
                if not dist.is_file():
                    subprocess.run(["wine", str(dist / "Setup.exe"), "/UNINSTALL", "/VERYSILENT", "/DIR=" + where],
                                   env=env, cwd=dist)
                shutil.rmtree(route)
    for name, got in times.items():
        print(f"{name}: median {statistics.median(got):.3f} s, fastest {min(got):.3f} s over {len(got)} installs; "
              f"peak resident set median {statistics.median(peaks[name]) / 2**20:.1f} MB")
    after = statistics.median(times["after"])
    for name in builds:
        if name == "after":
            continue
        ratio = after / statistics.median(times[name])
        held = name != "before" or not args.nsis
        verdict = f"target <= {args.target:.1f}: {'met' if ratio <= args.target else 'NOT met'}" if held \
            else "for information"
        print(f"after / {name}: {ratio:.3f} ({verdict})")
    peak = statistics.median(peaks["after"]) / 2**20
    print(f"peak resident set of Setup.exe /VERYSILENT: {peak:.1f} MB (target <= {PEAK_TARGET_MB} MB: "
          f"{'met' if peak <= PEAK_TARGET_MB else 'NOT met'})")


if __name__ == "__main__":
    main()
