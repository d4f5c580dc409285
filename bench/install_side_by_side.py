#!/usr/bin/env python3
"""Two builds' unattended install of the dist's own four files, side by side in one run: each
repetition installs with one build, then the other, into a new route folder, and the medians of
start to exit are compared.

usage: bench/install_side_by_side.py --before DIST --after DIST [--prefix WINEPREFIX] [--reps N] [--target R]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time
from pathlib import Path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--before", required=True, type=Path, help="the dist folder of the earlier build")
    parser.add_argument("--after", required=True, type=Path, help="the dist folder of the later build")
    parser.add_argument("--prefix", default="build/win/wineprefix", type=Path)
    parser.add_argument("--reps", default=15, type=int)
    parser.add_argument("--target", default=1.0, type=float, help="the ratio after / before to stay under")
    args = parser.parse_args()
    env = dict(os.environ, WINEPREFIX=str(args.prefix.resolve()), WINEDEBUG="-all")
    subprocess.run(["wineserver", "-p"], env=env)  # one server for the whole run; 2 when one runs already
    builds = {"before": args.before.resolve(), "after": args.after.resolve()}
    times = {name: [] for name in builds}
    with tempfile.TemporaryDirectory(prefix="install-side-by-side-") as work:
        for rep in range(args.reps):
            for name, dist in builds.items():
                route = Path(work) / f"{name}-{rep}"
                for folder in ("Shapes", "Textures/Night"):
                    (route / folder).mkdir(parents=True)
                start = time.perf_counter()
                ran = subprocess.run(["wine", str(dist / "Setup.exe"), "/VERYSILENT",
                                      "/DIR=Z:" + str(route).replace("/", "\\")], env=env, cwd=dist)
                times[name].append(time.perf_counter() - start)
                if ran.returncode != 0:
                    raise SystemExit(f"{name}: Setup.exe exited with {ran.returncode}")
                # Each install leaves its record in the prefix's store: uninstalled, it leaves nothing.
                subprocess.run(["wine", str(dist / "Setup.exe"), "/UNINSTALL", "/VERYSILENT",
                                "/DIR=Z:" + str(route).replace("/", "\\")], env=env, cwd=dist)
                shutil.rmtree(route)
    for name, got in times.items():
        print(f"{name}: median {statistics.median(got):.3f} s, fastest {min(got):.3f} s over {len(got)} installs")
    ratio = statistics.median(times['after']) / statistics.median(times['before'])
    print(f"after / before: {ratio:.3f} (target <= {args.target:.1f}: {'met' if ratio <= args.target else 'NOT met'})")


if __name__ == "__main__":
    main()
