#!/usr/bin/env python3
"""DLL planting: Setup.exe, walked from the welcome screen to the finish, loads no DLL planted beside it.

A copy of the dist folder gets a DLL under each system name worth trying (built by make_planted.py;
each notes the process that loads it in %PLANT_MARKERS%), and Wine is told to look in the program's
folder first for those names, as Windows does for DLLs that are not KnownDLLs. Three runs, one prefix:

  1. plant_unhardened.exe loads every name: each planted copy must be taken, or the test has no power;
  2. plant_baseline.exe (Setup.exe's imports, hardening and manifest, one window with the standard
     controls) shows what Wine's own DLLs pull in before and beyond any code of ours: Wine's user32
     imports version.dll, its uxtheme delay-loads msimg32.dll, and neither honours the search order;
  3. Setup.exe through the whole wizard: welcome, language, licence, destination, folder browser,
     install, finish. It may load nothing beyond the baseline.

usage: dll_planting.py --build BUILD_DIR --source SOURCE_DIR
"""

import argparse
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "tests" / "e2e"))
from harness import Session, StepFailed, windows_path  # noqa: E402
import walks  # noqa: E402

TIME_LIMIT_S = 540  # CTest allows 600


class PlantedSession(Session):
    """A walk of the dist copy with the planted DLLs, Wine looking beside the program first."""

    def __init__(self, build, source, dist, extra_env):
        super().__init__(build, "security-dll-planting", source)
        self.dist = dist
        self.extra_env = extra_env

    def start_setup(self):
        self.env.update(self.extra_env)
        super().start_setup()

    def run_program(self, exe, *args, timeout=60):
        """A program of the dist copy, started from there in the session's prefix and display."""
        return subprocess.run(["wine", str(exe), *args], cwd=self.dist, env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)


def markers(folder):
    """{program: set of planted DLLs it loaded}, from the files the planted DLLs wrote."""
    out = {}
    for f in Path(folder).iterdir():
        dll, _, exe = f.name.partition("--")
        out.setdefault(exe.lower(), set()).add(dll.lower())
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", default=str(SOURCE))
    args = ap.parse_args()
    build = Path(args.build).resolve()
    security = build / "security"
    listing = security / "planted" / "planted.txt"
    for needed in (build / "dist" / "Setup.exe", listing, security / "plant_unhardened.exe",
                   security / "plant_baseline.exe"):
        if not needed.exists():
            print(f"missing {needed}: build the windows-cross preset first")
            return 1
    names = [line.split("\t")[0] for line in listing.read_text().splitlines() if line.strip()]
    print(f"planting {len(names)} DLLs: {' '.join(names)}")

    def out_of_time(signum, frame):
        raise StepFailed(f"the test took longer than {TIME_LIMIT_S} s")

    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(TIME_LIMIT_S)
    work = Path(tempfile.mkdtemp(prefix="security-planting-"))
    failures = []
    try:
        dist = work / "dist"
        shutil.copytree(build / "dist", dist)
        for name in names:
            shutil.copy2(security / "planted" / f"{name}.dll", dist)
        for exe in ("plant_unhardened.exe", "plant_baseline.exe"):
            shutil.copy2(security / exe, dist)
        seen = work / "markers"
        seen.mkdir()
        env = {"WINEDLLOVERRIDES": ",".join(names) + "=n,b", "PLANT_MARKERS": windows_path(seen)}

        walk = walks.WALKS.get("browser-install")
        if walk is None:
            raise StepFailed("tests/e2e/walks.py has no walk \"browser-install\" to reuse")
        with PlantedSession(build, args.source, dist, env) as s:
            print("walk: welcome, language, licence, destination, browser, install, finish")
            walk(s)
            s.check_pack_installed()
            print("unhardened program: loads each name")
            r = s.run_program(dist / "plant_unhardened.exe", *names)
            print(r.stdout.decode("utf-8", "replace"), end="")
            print("hardened baseline: Setup.exe's imports and manifest, one window of controls")
            r = s.run_program(dist / "plant_baseline.exe")
            if r.returncode != 0:
                failures.append(f"plant_baseline.exe exited with {r.returncode}")

        loaded = markers(seen)
        unhardened = loaded.get("plant_unhardened.exe", set())
        baseline = loaded.get("plant_baseline.exe", set())
        wizard = loaded.get("setup.exe", set())
        missed = [n for n in names if f"{n}.dll" not in unhardened]
        if missed:
            failures.append("the unhardened program did not load the planted " +
                            ", ".join(missed) + ": the test cannot see those")
        print(f"Wine's own loads in the hardened baseline: {' '.join(sorted(baseline)) or 'none'}")
        print(f"loaded by Setup.exe: {' '.join(sorted(wizard)) or 'none'}")
        if baseline and not wizard:
            # Wine's user32 takes version.dll from the program's folder for any program.
            failures.append("Setup.exe loaded no planted copy at all, not even Wine's own: it did not "
                            "run from the planted folder, so the walk proves nothing")
        beyond = sorted(wizard - baseline)
        if beyond:
            failures.append("Setup.exe loaded planted copies beyond the baseline: " + ", ".join(beyond))
        others = {exe: dlls for exe, dlls in loaded.items()
                  if exe not in ("plant_unhardened.exe", "plant_baseline.exe", "setup.exe")}
        for exe, dlls in sorted(others.items()):
            print(f"(also loaded by Wine's {exe}, started in that folder: {' '.join(sorted(dlls))})")
    except StepFailed as e:
        failures.append(str(e))
    finally:
        signal.alarm(0)
        shutil.rmtree(work, ignore_errors=True)

    for f in failures:
        print(f"FAILED: {f}")
    if not failures:
        print("passed: Setup.exe loads no planted DLL beyond what Wine's own DLLs load for any program")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
