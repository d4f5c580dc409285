#!/usr/bin/env python3
"""Benchmarks of the whole Setup.exe under Wine, each printed beside its yardstick as a ratio with its target.

  size      Setup.exe's bytes as shipped (stripped, with resources) and its static imports
  startup   process start to the welcome screen visible, against a minimal window with one themed
            button (median of the rounds' own ratios), and the plain minimal window for information
  memory    peak working set at the welcome screen and after a whole walk, against minimal_window.exe
  idle      CPU used while each screen sits idle with its poll timers running
  install   Setup.exe /VERYSILENT installing 4 x 64 MB with SHA256SUMS (into an empty route, again over
            the same files, over the user's files) and uninstalling, against the checked floor
            (bench/checked_floor.exe) and CopyFileW + flush (bench/pack_copy_bench.exe), on every core
            and then on two (taskset -c 0,1); with --install-before DIST, the small unattended install
            against that earlier build

usage: bench.py --build BUILD_DIR [--reps N] [--idle-seconds S] [--startup-display N] [--walk-displays A-B]
               [--install-megabytes N] [--install-before DIST]
               [--also OTHER.exe ...] [size startup memory idle install]   (all when none is named)
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "tests" / "security"))
sys.path.insert(0, str(SOURCE / "tests" / "e2e"))
import pe  # noqa: E402

# The smallest peer: an installer of another tool with the same two languages, the same four files and its modern UI.
PEER_SIZE = 134 * 1024
STARTUP_TARGET = 1.2
MEMORY_TARGET = 1.5
IDLE_TARGET = 1.0  # percent of one core


def product_text(name):
    """A string macro of product/Product.h, its literals and the macros it names joined."""
    text = (SOURCE / "product" / "Product.h").read_text(encoding="utf-8")
    defines = dict(re.findall(r'^#define (\w+) (.*?)\s*(?://.*)?$', text, re.M))
    parts = re.findall(r'"[^"]*"|\w+', defines[name])
    return "".join(p[1:-1] if p.startswith('"') else product_text(p) for p in parts)


WELCOME = product_text("SETUP_WELCOME_TITLE")
MINIMAL = "Minimal window"
# KnownDLLs of Windows 7 to 11 (loaded from System32 whatever the search order), and comctl32,
# which the manifest's activation context takes from the side-by-side store.
KNOWN_DLLS = {
    "advapi32", "clbcatq", "comdlg32", "difxapi", "gdi32", "imagehlp", "imm32", "kernel32",
    "msctf", "msvcrt", "normaliz", "nsi", "ole32", "oleaut32", "psapi", "rpcrt4", "sechost",
    "setupapi", "shell32", "shlwapi", "user32", "wldap32", "ws2_32",
}
ALLOWED_IMPORTS = KNOWN_DLLS | {"comctl32"}
OBJDUMP = "x86_64-w64-mingw32-objdump"
STRIP = "x86_64-w64-mingw32-strip"


def verdict(ok):
    return "ok" if ok else "OVER TARGET"


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


# ---- size and imports ----

def bench_size(build, out):
    exe = build / "dist" / "Setup.exe"
    size = exe.stat().st_size
    image = pe.PeFile(exe)
    with tempfile.TemporaryDirectory() as tmp:
        stripped = Path(tmp) / "Setup.exe"
        subprocess.run([STRIP, "-o", str(stripped), str(exe)], check=True)
        stripped_size = stripped.stat().st_size
    sections = ", ".join(f"{name} {raw // 1024} KB" for name, _, _, _, raw in image.sections if raw)
    out(f"size: Setup.exe {size:,} bytes ({size / 1024:.1f} KB); after {STRIP}: {stripped_size:,} bytes"
        f" [target <= {PEER_SIZE // 1024} KB, the smallest peer installer's] {verdict(size <= PEER_SIZE)}")
    out(f"  sections: {sections}")
    dump = subprocess.run([OBJDUMP, "-p", str(exe)], check=True, capture_output=True, text=True).stdout
    dlls = [line.split(":", 1)[1].strip() for line in dump.splitlines() if "DLL Name:" in line]
    others = [d for d in dlls if d.lower().removesuffix(".dll") not in ALLOWED_IMPORTS]
    out(f"imports ({OBJDUMP} -p, DLL Name): {' '.join(dlls)}"
        f" [target: KnownDLLs and comctl32 only] {'ok' if not others else 'NOT ALLOWED: ' + ' '.join(others)}")
    return {"size": size, "stripped": stripped_size, "imports": dlls}


# ---- a private prefix and display for the probe ----

class Wine:
    """A prefix of our own (so its server may be stopped) and an Xvfb display of our own."""

    def __init__(self, build, display):
        import harness
        self.work = Path(tempfile.mkdtemp(prefix="bench-program-"))
        self.prefix = self.work / "prefix"
        harness.clone_prefix(harness.ensure_base_prefix(build, SOURCE), self.prefix)
        self.display = display
        self.xvfb = None
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix), WINEDEBUG="-all", LC_ALL="C.UTF-8",
                        DISPLAY=f":{display}")
        self.env.pop("WAYLAND_DISPLAY", None)

    def __enter__(self):
        if Path(f"/tmp/.X{self.display}-lock").exists():
            raise SystemExit(f"display :{self.display} is taken; give --startup-display another")
        self.xvfb = subprocess.Popen(["Xvfb", f":{self.display}", "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not Path(f"/tmp/.X11-unix/X{self.display}").exists():
            if time.monotonic() > deadline:
                raise SystemExit(f"Xvfb :{self.display} did not start")
            time.sleep(0.1)
        subprocess.run(["wineserver", "-p10"], env=self.env, check=True)
        return self

    def __exit__(self, *exc):
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, stderr=subprocess.DEVNULL, timeout=30)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    def run(self, *args, timeout=600):
        return subprocess.run(["wine", *map(str, args)], env=self.env, capture_output=True, text=True,
                              timeout=timeout, stdin=subprocess.DEVNULL)


# ---- start-up and peak memory at the first screen ----

# The floor of a themed wizard, the yardstick start-up is held to: the minimal window linked like
# Setup.exe, loading the common controls version 6 (through the manifest) and showing one themed button.
THEMED = "--common --button"

# What Setup.exe does before its first window shows, taken one step at a time by the staged yardstick.
STAGES = [
    ("minimal window linked like Setup.exe (comctl32, gdi32)", ""),
    ("  + InitCommonControlsEx", "--common"),
    ("  + InitCommonControlsEx + eight themed child controls", "--common --controls"),
    ("  + all of these + a substituted font face + the banner GIF decoded",
     "--common --controls --font --gif"),
]


def rounds_ratio(times, over):
    """The median of each round's own ratio: both starts of a round are taken under one load of the machine."""
    return statistics.median(t / o for t, o in zip(times, over))


def bench_startup(build, reps, display, out):
    program = build / "bench" / "program"
    staged = windows_path(program / "staged_window.exe")
    programs = [(WELCOME, f'"{windows_path(build / "dist" / "Setup.exe")}"'),
                (MINIMAL, f'"{staged}" {THEMED}'),
                (MINIMAL, f'"{windows_path(program / "minimal_window.exe")}"')]
    programs += [(MINIMAL, f'"{staged}" {args}'.rstrip()) for _, args in STAGES]
    argv = [program / "probe.exe", "startup", reps, 1000]
    for title, command in programs:
        argv += [title, command]
    with Wine(build, display) as wine:
        r = wine.run(*argv)
    if r.returncode != 0:
        raise SystemExit(f"probe startup failed ({r.returncode}):\n{r.stdout}{r.stderr}")
    runs = {}
    for line in r.stdout.splitlines():
        if not line.startswith("run "):
            continue
        _, index, *fields = line.split()
        values = dict(f.split("=") for f in fields)
        runs.setdefault(int(index), []).append((float(values["startup_ms"]), int(values["peak_ws"])))
    times = {i: [t for t, _ in v] for i, v in runs.items()}
    medians = {i: statistics.median(v) for i, v in times.items()}
    setup, themed, minimal = 0, 1, 2

    def spread(i):
        return f"{medians[i]:.1f} ms (range {min(times[i]):.1f}-{max(times[i]):.1f})"

    ratio = rounds_ratio(times[setup], times[themed])
    plain = rounds_ratio(times[setup], times[minimal])
    out(f"start-up to the window visible, median of {reps}: Setup.exe {spread(setup)}, "
        f"themed window (comctl32 v6 + one themed button) {spread(themed)}, "
        f"plain minimal window {spread(minimal)}")
    out(f"  median of the rounds' own ratios to the themed window: {ratio:.2f}x [target <= {STARTUP_TARGET}x] "
        f"{verdict(ratio <= STARTUP_TARGET)} (ratio of the medians {medians[setup] / medians[themed]:.2f}x)")
    out(f"  to the plain minimal window, for information: {plain:.2f}x "
        f"(ratio of the medians {medians[setup] / medians[minimal]:.2f}x)")
    out(f"  yardstick: the themed window itself: rounds' ratio to the plain window "
        f"{rounds_ratio(times[themed], times[minimal]):.2f}x")
    for k, (what, _) in enumerate(STAGES, start=3):
        out(f"  yardstick: {what}: {medians[k]:.1f} ms, rounds' ratio to the plain window "
            f"{rounds_ratio(times[k], times[minimal]):.2f}x")
    return {"setup_ms": medians[setup], "themed_ms": medians[themed], "minimal_ms": medians[minimal],
            "ratio": ratio, "plain_ratio": plain,
            "stages": {what: medians[k] for k, (what, _) in enumerate(STAGES, start=3)},
            "setup_peak": statistics.median(p for _, p in runs[setup]),
            "minimal_peak": statistics.median(p for _, p in runs[minimal])}


# ---- idle CPU per screen, and peak memory after a whole walk ----

def unix_pid_of(session, program):
    """The Linux pid of the Wine process running that program (not the desktop that started it)."""
    for pid, cmdline in session.wine_processes():
        first = cmdline.split(" ")[0].replace("\\", "/").rsplit("/", 1)[-1]
        if first.lower() == program.lower():
            return pid
    return None


def wineserver_pid(prefix):
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if not (entry / "comm").read_text().startswith("wineserver"):
                continue
            if f"WINEPREFIX={prefix}".encode() in (entry / "environ").read_bytes().split(b"\0"):
                return int(entry.name)
        except OSError:
            continue
    return None


def vm_hwm(pid):
    """The Linux process's peak resident set (VmHWM), in bytes."""
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    except (OSError, TypeError):
        pass
    return None


def cpu_ns(pid):
    """CPU time of all the threads of a Linux process, in ns (the scheduler's own count)."""
    total = 0
    try:
        for task in Path(f"/proc/{pid}/task").iterdir():
            total += int((task / "schedstat").read_text().split()[0])
    except (OSError, ValueError):
        return None
    return total


def bench_idle(build, seconds, displays, out):
    import harness
    import walks
    os.environ["E2E_DISPLAYS"] = displays
    probe = build / "bench" / "program" / "probe.exe"
    en = walks.TEXTS["en"]
    results, yardsticks = [], []

    with harness.Session(build, "bench-idle", SOURCE) as s:
        def measure(program):
            """Percent of a core that the program and the prefix's wineserver use while left alone."""
            time.sleep(1.0)  # the screen's first paint and the driver's last message are done
            unix, server = unix_pid_of(s, program), wineserver_pid(s.prefix)
            if unix is None:
                raise harness.StepFailed(f"no Linux process runs {program}")
            start = (cpu_ns(unix), cpu_ns(server), time.monotonic_ns())
            time.sleep(seconds)
            end = (cpu_ns(unix), cpu_ns(server), time.monotonic_ns())
            wall = end[2] - start[2]
            linux = 100.0 * (end[0] - start[0]) / wall
            srv = None if None in (start[1], end[1]) else 100.0 * (end[1] - start[1]) / wall
            return linux, srv, wall

        def idle(screen):
            # Parked in the desktop's corner: a cursor over a themed control makes Wine poll for
            # the mouse leaving it (TrackMouseEvent) about 100 times a second, whatever the program.
            s.xdotool("mousemove", "0", "0")
            linux, srv, wall = measure("Setup.exe")
            # The same from inside Wine, as a Windows tool would ask for it.
            r = subprocess.run(["wine", str(probe), "cpu", str(s.setup_pid), "2000"],
                               env=s.env, capture_output=True, text=True, timeout=60)
            if r.returncode != 0:
                raise harness.StepFailed(f"probe cpu: {r.stderr.strip()}")
            values = dict(f.split("=") for f in r.stdout.split())
            win = 100.0 * float(values["cpu_ms"]) / float(values["wall_ms"])
            results.append((screen, linux, srv, win))
            out(f"idle CPU, {screen}: {linux:.2f} % of a core over {wall / 1e9:.1f} s "
                f"(+ wineserver {'n/a' if srv is None else f'{srv:.2f} %'}; GetProcessTimes from a "
                f"second process says {win:.2f} %) [target <= {IDLE_TARGET} %] {verdict(linux <= IDLE_TARGET)}")

        walks.at_welcome(s)
        idle("welcome")
        walks.to_language(s)
        walks.choose_language(s, "en")
        idle("language")
        x, y = s.point(walks.LANGUAGE, "Button", en["next"])
        s.xdotool("mousemove", str(x), str(y))
        hovered, hovered_srv, _ = measure("Setup.exe")
        out(f"  the same with the cursor left on its Next button: {hovered:.2f} % "
            f"(+ wineserver {hovered_srv:.2f} %), Wine's polling for the mouse to leave a themed control")
        s.click(walks.LANGUAGE, "Button", en["next"])
        walks.at_licence(s, "en")
        idle("licence")
        walks.accept_licence(s, "en")
        walks.to_destination(s, "en")
        idle("destination")
        walks.open_browser(s, "en")
        idle("browser (over the destination screen)")
        walks.browse_to(s, "en", windows_path(s.route))
        s.click(en["browser_title"], "Button", en["ok"])
        s.wait_gone(en["browser_title"])
        walks.install_enabled(s, "en")
        s.click(walks.DESTINATION, "Button", en["install"])
        walks.at_finish(s, "en")
        idle("finish")
        r = subprocess.run(["wine", str(probe), "memory", str(s.setup_pid)], env=s.env,
                           capture_output=True, text=True, timeout=60)
        walk_peak = int(dict(f.split("=") for f in r.stdout.split())["peak_ws"]) if r.returncode == 0 else None
        hwm = vm_hwm(unix_pid_of(s, "Setup.exe"))
        s.click(walks.FINISH, "Button", en["exit"])
        s.check_run_ended(0)

        # What Wine itself charges for a window left alone, with and without a poll timer.
        for timer in (None, 100, 50, "button"):
            args = ["--button"] if timer == "button" else ["--timer", str(timer)] if timer else []
            run = subprocess.Popen(["wine", "explorer", f"/desktop={s.desktop},800x600",
                                    str(build / "bench" / "program" / "minimal_window.exe"), *args],
                                   env=s.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
            time.sleep(2.0)
            what = f"a {timer} ms timer" if timer else "no timer"
            if timer == "button":
                what = "one push button, no timer, the cursor on it"
                if s.driver is None or s.driver.poll() is not None:
                    s.start_driver()  # the walk's driver ended with the run
                s.wait_window("Minimal window")
                x, y = s.point("Minimal window", "Button", "Button")
                s.xdotool("mousemove", str(x), str(y))
            else:
                s.xdotool("mousemove", "0", "0")
            linux, srv, wall = measure("minimal_window.exe")
            yardsticks.append((what, linux, srv))
            out(f"  yardstick: minimal window with {what}: {linux:.2f} % of a core over {wall / 1e9:.1f} s "
                f"(+ wineserver {'n/a' if srv is None else f'{srv:.2f} %'})")
            pid = unix_pid_of(s, "minimal_window.exe")
            if pid:
                os.kill(pid, 9)
            os.killpg(run.pid, 9)
            run.wait()
            s.expect("the yardstick has ended", lambda: unix_pid_of(s, "minimal_window.exe") is None)
    return {"screens": results, "walk_peak": walk_peak, "walk_hwm": hwm, "yardsticks": yardsticks}


def report_memory(startup, idle, out):
    minimal = startup["minimal_peak"]
    out(f"peak working set at the welcome screen: Setup.exe {startup['setup_peak'] / 2**20:.1f} MB, "
        f"minimal window {minimal / 2**20:.1f} MB: {startup['setup_peak'] / minimal:.2f}x "
        f"[target <= {MEMORY_TARGET}x] {verdict(startup['setup_peak'] / minimal <= MEMORY_TARGET)}")
    if idle and idle.get("walk_peak"):
        peak = idle["walk_peak"]
        out(f"peak working set after the whole walk (finish screen): Setup.exe {peak / 2**20:.1f} MB, "
            f"minimal window {minimal / 2**20:.1f} MB: {peak / minimal:.2f}x "
            f"[target <= {MEMORY_TARGET}x] {verdict(peak / minimal <= MEMORY_TARGET)}")
        if idle.get("walk_hwm"):
            out(f"  cross-check: VmHWM of the Linux process {idle['walk_hwm'] / 2**20:.1f} MB")


def bench_others(build, programs, display, out):
    """Other benchmark programs of the tree, each run under Wine in a prefix and display of our own."""
    with Wine(build, display) as wine:
        for program in programs:
            out(f"== {program.name} ({program})")
            started = time.monotonic()
            try:
                r = subprocess.run(["wine", str(program)], cwd=program.parent, env=wine.env,
                                   capture_output=True, text=True, timeout=1800, stdin=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                out(f"  {program.name} did not finish in 30 minutes")
                continue
            for line in (r.stdout + r.stderr).splitlines():
                out(f"  {line}")
            out(f"  ({program.name} exited with {r.returncode} after {time.monotonic() - started:.0f} s)")


def bench_install(build, reps, megabytes, before, display, out):
    """The install's figures, each beside its yardstick and target, in a prefix and display of our own."""
    program = build / "bench" / "pack_copy_bench.exe"
    if not program.exists():
        out(f"== install: {program} is not built; its figures are left out")
        return
    with Wine(build, display) as wine:
        # Then on two cores: the processes Wine starts for it keep the affinity (the prefix's
        # wineserver, started before, does not).
        for cores, taskset in ((os.cpu_count(), []), (2, ["taskset", "-c", "0,1"])):
            out(f"== install on {cores} cores ({' '.join(taskset + [program.name])} {reps} {megabytes}: targets "
                f"<= 1.1 of the checked floor for the install over the user's files, again and uninstall)")
            r = subprocess.run([*taskset, "wine", str(program), str(reps), str(megabytes)], env=wine.env,
                               capture_output=True, text=True, timeout=3600, stdin=subprocess.DEVNULL)
            for line in (r.stdout + r.stderr).splitlines():
                out(f"  {line}")
        # The minimal installer of another tool, made from the dist's own four files.
        nsis = wine.work / "minimal_nsis.exe"
        if shutil.which("makensis"):
            subprocess.run(["makensis", "-V1", f"-DDIST={build / 'dist'}", f"-DOUT={nsis}",
                            str(SOURCE / "bench" / "nsis" / "minimal.nsi")], check=True)
        else:
            out("  (makensis is not installed: the small install is held to the earlier build alone)")
        if before or nsis.exists():
            against = ("the minimal installer's /S" if nsis.exists() else "") + \
                (" and " if before and nsis.exists() else "") + (f"the build in {before}" if before else "")
            out(f"== the small unattended install against {against} (target <= 1.0)")
            # Through a file: Wine's services, started by the installs, would hold a pipe open.
            report = wine.work / "side-by-side.txt"
            with open(report, "w") as f:
                subprocess.run([sys.executable, str(SOURCE / "bench" / "install_side_by_side.py"),
                                *(["--before", str(Path(before).resolve())] if before else []),
                                *(["--nsis", str(nsis)] if nsis.exists() else []),
                                "--after", str(build / "dist"), "--prefix",
                                str(wine.prefix), "--reps", str(max(reps, 15)), "--target", "1.0"],
                               env=wine.env, stdout=f, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                               timeout=3600)
            for line in report.read_text().splitlines():
                out(f"  {line}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", required=True)
    ap.add_argument("--reps", type=int, default=15)
    ap.add_argument("--idle-seconds", type=float, default=10.0)
    ap.add_argument("--startup-display", type=int, default=14)
    ap.add_argument("--walk-displays", default="15")
    ap.add_argument("--install-megabytes", type=int, default=64, help="each pack file's size for install")
    ap.add_argument("--install-before", metavar="DIST",
                    help="an earlier build's dist folder: the small unattended install is compared with it")
    ap.add_argument("--also", action="append", default=[], metavar="EXE",
                    help="another benchmark program to run under Wine afterwards (repeatable)")
    ap.add_argument("what", nargs="*", help="size, startup, memory, idle, install (all when none is named)")
    args = ap.parse_args()
    every = ["size", "startup", "memory", "idle", "install"]
    what = set(args.what or every)
    if what - set(every):
        ap.error(f"unknown benchmark {' '.join(sorted(what - set(every)))}; pick from {' '.join(every)}")
    build = Path(args.build).resolve()
    for needed in ("dist/Setup.exe", "bench/program/probe.exe", "bench/program/minimal_window.exe",
                   "bench/program/staged_window.exe", "e2e/driver.exe"):
        if not (build / needed).exists():
            raise SystemExit(f"missing {build / needed}: build the windows-cross preset first")

    built, shipped = build / "app" / "Setup.exe", build / "dist" / "Setup.exe"
    if built.exists() and built.stat().st_mtime > shipped.stat().st_mtime:
        raise SystemExit(f"{shipped} is older than {built}: build the dist target first")

    def out(line):
        print(line, flush=True)

    version = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    out(f"machine: {os.cpu_count()} cores (nproc), {version}, Xvfb")
    if "size" in what:
        bench_size(build, out)
    startup = bench_startup(build, args.reps, args.startup_display, out) \
        if what & {"startup", "memory"} else None
    idle = bench_idle(build, args.idle_seconds, args.walk_displays, out) \
        if what & {"idle", "memory"} else None
    if "memory" in what:
        report_memory(startup, idle, out)
    if "install" in what:
        bench_install(build, args.reps, args.install_megabytes, args.install_before, args.startup_display, out)
    if args.also:
        bench_others(build, [Path(p).resolve() for p in args.also], args.startup_display, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
