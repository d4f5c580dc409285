#!/usr/bin/env python3
"""The unattended modes of the real Setup.exe under Wine: switches, exit codes, the log, the result file and what shows on the screen.

usage: unattended.py --build BUILD_DIR --source SOURCE_DIR TEST
       unattended.py --list
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from harness import (EXIT_CANCELLED_DURING, EXIT_INSTALLED, EXIT_REFUSED,  # noqa: E402
                     EXIT_USAGE, PACK_FILES, START_TIMEOUT, Session, StepFailed,
                     windows_path)

TITLE = "Quillmere Beta 0.1 - Maruvel Sorvane 6"
RESULT_KEYS = {"exitCode", "outcome", "language", "route", "log", "files", "keptEarlier", "problems"}
PROBLEM_KEYS = {"code", "path", "message", "step", "systemCode", "systemMessage"}
LOG_LINE = re.compile(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  \S")


def registry(tests):
    """The decorator that adds a test to `tests`: @test(name, **Session options)."""
    def test(name, **session):
        def register(fn):
            tests[name] = (fn, session)
            return fn
        return register
    return test


TESTS = {}
test = registry(TESTS)


def step(text):
    print(f"  {text}", flush=True)


# ---- running Setup.exe outside any desktop, and watching the display ----

class WindowWatch:
    """Every window that becomes visible on the session's display, polled until stopped."""

    def __init__(self, s):
        self.env = s.env
        self.seen = {}  # X window id: (title, unix pid or None)
        self.root = self._xdotool("search", "--maxdepth", "0", "--name", "").split()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def _xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=10).stdout

    def poll(self):
        for wid in self._xdotool("search", "--onlyvisible", "--name", "").split():
            if wid in self.root or wid in self.seen:
                continue
            pid = self._xdotool("getwindowpid", wid).strip()
            self.seen[wid] = (self._xdotool("getwindowname", wid).strip(),
                              int(pid) if pid.isdigit() else None)

    def _run(self):
        while not self._stop.is_set():
            self.poll()
            self._stop.wait(0.02)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()
        self.poll()  # one last look: a window shown as the run ended
        return False

    def windows(self, pid=None):
        return [(title, p) for title, p in self.seen.values() if pid is None or p == pid]


def start(s, *switches, exe=None):
    """Setup.exe as a script starts it: no virtual desktop, so each window is an X window of its own.
    Without exe, the dist's, from its folder; exe is a Windows path, started from the session's."""
    return subprocess.Popen(["wine", exe or str(s.dist / "Setup.exe"), *switches],
                            cwd=s.work if exe else s.dist, env=s.env, stdin=subprocess.DEVNULL,
                            stdout=s._log("setup.log"), stderr=subprocess.STDOUT)


def finish(proc, timeout=START_TIMEOUT):
    try:
        return proc.wait(timeout)
    except subprocess.TimeoutExpired:
        raise StepFailed(f"Setup.exe is still running after {timeout:.0f} s")


def run_unseen(s, *switches, code, exe=None):
    """Runs Setup.exe to its end, checks its exit code and that no window of it ever showed."""
    step(f"{exe or 'Setup.exe'} " + " ".join(switches))
    with WindowWatch(s) as watch:
        got = finish(start(s, *switches, exe=exe))
    if got != code:
        raise StepFailed(f"Setup.exe exited with {got}, wanted {code}")
    if watch.windows():
        raise StepFailed(f"windows showed during the run: {watch.windows()}")


def in_work(s, name):
    return windows_path(s.work / name)


def read_result(s, name="result.json"):
    path = s.work / name
    if not path.is_file():
        raise StepFailed(f"no result file {path.name}")
    result = json.loads(path.read_text(encoding="utf-8"))
    if set(result) != RESULT_KEYS:
        raise StepFailed(f"the result's keys are {sorted(result)}, wanted {sorted(RESULT_KEYS)}")
    for problem in result["problems"]:
        if set(problem) != PROBLEM_KEYS:
            raise StepFailed(f"a problem's keys are {sorted(problem)}, wanted {sorted(PROBLEM_KEYS)}")
    return result


def read_log(s, name="setup-log.txt"):
    path = s.work / name
    if not path.is_file():
        raise StepFailed(f"no log {path.name}")
    lines = path.read_text(encoding="utf-8").splitlines()
    stray = [line for line in lines if not LOG_LINE.match(line)]
    if not lines or stray:
        raise StepFailed(f"log lines not stamped: {stray or 'the log is empty'}")
    return [line[25:] for line in lines]


def expect(what, got, wanted):
    if got != wanted:
        raise StepFailed(f"{what}: wanted {wanted!r}, saw {got!r}")


def copy_route(s, name):
    """A fresh copy of the sample route under the session's folder, now the session's route."""
    s.route = s.work / name
    shutil.copytree(s.sample_route, s.route)
    s.route_before = s.files_under(s.route)
    return windows_path(s.route)


def lay_out_big_pack(build, folder, megabytes):
    """A copy of the tests' dist folder (Setup.exe built without the pack's digests) whose four pack
    files are large, so that the copy takes a while."""
    dist = folder / "dist"
    shutil.copytree(build / "test-dist", dist)
    block = os.urandom(1 << 20)
    for rel in PACK_FILES:
        with open(dist / "Archivos" / rel, "wb") as f:
            for _ in range(megabytes):
                f.write(block)
    (dist / "Archivos" / "SHA256SUMS").unlink()  # it describes the shipped pack, not this one
    return dist


# ---- the tests ----

@test("verysilent-installs", launch=False)
def verysilent_installs(s):
    """/VERYSILENT with a route: the pack byte for byte, no window at all, a full log and result."""
    route = windows_path(s.route)
    log, result = in_work(s, "setup-log.txt"), in_work(s, "result.json")
    run_unseen(s, "/VERYSILENT", f"/DIR={route}", "/LANG=es", f"/LOG={log}", f"/RESULT={result}",
               code=EXIT_INSTALLED)
    s.check_pack_installed()
    step("the four files are installed byte for byte")

    r = read_result(s)
    expect("exitCode", r["exitCode"], EXIT_INSTALLED)
    expect("outcome", r["outcome"], "installed")
    expect("language", r["language"], "es")
    expect("route", r["route"], route)
    expect("log", r["log"], log)
    expect("problems", r["problems"], [])
    wanted = [{"source": windows_path(s.dist / "Archivos" / rel),
               "destination": windows_path(s.route / rel),
               "bytes": (s.dist / "Archivos" / rel).stat().st_size,
               "sha256": hashlib.sha256((s.dist / "Archivos" / rel).read_bytes()).hexdigest(),
               "kept": None}
              for rel in PACK_FILES]
    expect("files", r["files"], wanted)

    lines = read_log(s)
    for f in wanted:
        if f"put in place \"{f['destination']}\" ({f['bytes']} bytes)" not in lines:
            raise StepFailed(f"the log does not say {f['destination']} was put in place")
    expect("the log's closing lines", lines[-2:],
           [f"route used: \"{route}\"", "outcome: installed, exit code 0, language: es"])


@test("s-and-d-with-blanks", launch=False)
def s_and_d_with_blanks(s):
    """/S with /D= last on the line, unquoted: the route is the rest of the line, blanks and all."""
    route = copy_route(s, "Maruvel Sorvane Route")
    result = in_work(s, "result.json")
    # Separate arguments, so that Wine joins them with single blanks and no quotes.
    run_unseen(s, "/S", f"/RESULT={result}", *f"/D={route}".split(" "), code=EXIT_INSTALLED)
    s.check_pack_installed()
    expect("the result's route", read_result(s)["route"], route)


@test("refused-missing-folder", launch=False)
def refused_missing_folder(s):
    """A route without Textures\\Night: refused by the checks, the folder named, nothing copied."""
    shutil.rmtree(s.route / "Textures" / "Night")
    s.route_before = s.files_under(s.route)
    route = windows_path(s.route)
    run_unseen(s, "/VERYSILENT", f"/DIR={route}", "/LANG=en", f"/LOG={in_work(s, 'setup-log.txt')}",
               f"/RESULT={in_work(s, 'result.json')}", code=EXIT_REFUSED)
    s.check_nothing_installed()
    folder = route + "\\Textures\\Night"
    r = read_result(s)
    expect("outcome", r["outcome"], "refused")
    expect("files", r["files"], [])
    expect("problems", [(p["code"], p["path"], p["step"]) for p in r["problems"]],
           [("missing-folder", folder, "check")])
    if folder not in r["problems"][0]["message"]:
        raise StepFailed(f"the message does not name the folder: {r['problems'][0]['message']!r}")
    lines = read_log(s)
    if f"check failed: missing-folder \"{folder}\"" not in lines:
        raise StepFailed(f"the log does not name the missing folder: {lines}")
    expect("the log's last line", lines[-1], "outcome: refused, exit code 7, language: en")


@test("bad-command-lines", launch=False)
def bad_command_lines(s):
    """Lines that must stop before anything is installed: exit 1, no window, route unchanged."""
    route = windows_path(s.route)
    missing = in_work(s, "no such folder")
    cases = [
        ("no route", ["/VERYSILENT", f"/RESULT={in_work(s, 'result.json')}"]),
        ("an unknown switch", ["/VERYSILENT", f"/DIR={route}", "/BOGUS"]),
        ("a result file in a missing folder", ["/VERYSILENT", f"/DIR={route}",
                                                f"/RESULT={missing}\\result.json"]),
        ("a log in a missing folder", ["/VERYSILENT", f"/DIR={route}", f"/LOG={missing}\\log.txt"]),
    ]
    for what, switches in cases:
        step(what)
        run_unseen(s, *switches, code=EXIT_USAGE)
        s.check_nothing_installed()
        if (s.work / "no such folder").exists():
            raise StepFailed(f"{what}: the missing folder was created")
    # The result file that could be written says why nothing was done.
    result = read_result(s)
    expect("the result's exit code", result["exitCode"], EXIT_USAGE)
    expect("the result's outcome", result["outcome"], "usage")
    expect("the result's files", result["files"], [])


@test("exit-1-tells-why", launch=False)
def exit_1_tells_why(s):
    """Exit 1 opens nothing first: an existing log is left as it was, and a result file says why."""
    route = windows_path(s.route)
    keep = s.work / "keep.log"
    keep.write_bytes(b"what an earlier run wrote\r\n")
    step("an existing log, and a result file that cannot be created")
    run_unseen(s, "/VERYSILENT", f"/DIR={route}", f"/LOG={windows_path(keep)}",
               f"/RESULT={in_work(s, 'no such folder')}\\r.json", code=EXIT_USAGE)
    expect("the existing log", keep.read_bytes(), b"what an earlier run wrote\r\n")
    cases = [
        ("a language it does not speak", ["/VERYSILENT", f"/DIR={route}", "/LANG=fr"], "/LANG=fr"),
        ("a switch it does not know", ["/CLOSEAPPLICATIONS", "/VERYSILENT", f"/DIR={route}"],
         "/CLOSEAPPLICATIONS"),
        ("no route", ["/VERYSILENT", f"/LOG={in_work(s, 'new.log')}"], "/DIR="),
    ]
    for what, switches, named in cases:
        step(what)
        result = s.work / "result.json"
        result.unlink(missing_ok=True)
        run_unseen(s, *switches, f"/RESULT={windows_path(result)}", code=EXIT_USAGE)
        r = read_result(s)
        expect("outcome", r["outcome"], "usage")
        expect("codes", [p["code"] for p in r["problems"]], ["usage"])
        if named not in r["problems"][0]["message"]:
            raise StepFailed(f"the message does not say why: {r['problems'][0]['message']!r}")
    if (s.work / "new.log").exists():
        raise StepFailed("a run that stopped with exit 1 wrote a log")
    s.check_nothing_installed()


@test("links-at-the-log-and-result", launch=False)
def links_at_the_log_and_result(s):
    """A link at the log's or the result's name, to a file or to nowhere, is refused with exit 1,
    said in the result, and left as it is: nothing is written where it leads."""
    route = windows_path(s.route)
    target = s.work / "someone else's file.txt"
    target.write_bytes(b"theirs")
    nowhere = s.work / "made through the link.txt"  # its folder is there: only the link stands in the way
    result = s.work / "result.json"
    for what, leads_to in [("a link to a file", target), ("a link to nowhere", nowhere)]:
        for name in ("linked.log", "linked.json"):
            step(f"{what} at /{'LOG' if name.endswith('.log') else 'RESULT'}'s name")
            link = s.work / name
            link.unlink(missing_ok=True)
            link.symlink_to(leads_to)
            unresolved = windows_path(s.work) + "\\" + name  # the link's own name, not where it leads
            result.unlink(missing_ok=True)
            if name.endswith(".log"):
                run_unseen(s, "/VERYSILENT", f"/DIR={route}", f"/LOG={unresolved}",
                           f"/RESULT={windows_path(result)}", code=EXIT_USAGE)
                r = read_result(s)
                expect("codes", [p["code"] for p in r["problems"]], ["usage"])
                if "is a link to another place" not in r["problems"][0]["message"]:
                    raise StepFailed(f"the message does not say why: {r['problems'][0]['message']!r}")
            else:
                run_unseen(s, "/VERYSILENT", f"/DIR={route}", f"/RESULT={unresolved}", code=EXIT_USAGE)
            expect("the link", (link.is_symlink(), os.readlink(link)), (True, str(leads_to)))
            expect("the file it leads to", target.read_bytes(), b"theirs")
            if nowhere.exists():
                raise StepFailed("a file was made where the link to nowhere leads")
    s.check_nothing_installed()


@test("incomplete-sums", launch=False)
def incomplete_sums(s):
    """A SHA256SUMS that does not name all four files is refused, naming the first it lacks; a
    damaged file that such a list leaves out is never installed."""
    s.dist = s.work / "dist"
    shutil.copytree(s.build / "dist", s.dist)
    archivos = s.dist / "Archivos"
    listing = (archivos / "SHA256SUMS").read_text(encoding="utf-8").splitlines()
    shapes = next(line for line in listing if line.endswith("Shapes/Sorvane6y.s"))
    (archivos / "Textures" / "Sorvane6y.ace").write_bytes(b"damaged on the way")
    cases = [
        ("empty", "", "Shapes\\Sorvane6y.s"),
        ("one file only", shapes + "\n", "Shapes\\Sorvane6y.sd"),
        ("written from the dist folder",
         "".join(re.sub(r"([ *])(\S+)$", r"\1Archivos/\2", line) + "\n" for line in listing),
         "Shapes\\Sorvane6y.s"),
    ]
    sums = windows_path(archivos / "SHA256SUMS")
    for what, text, first_unlisted in cases:
        step(what)
        (archivos / "SHA256SUMS").write_text(text, encoding="utf-8")
        run_unseen(s, "/VERYSILENT", f"/DIR={windows_path(s.route)}", "/LANG=en",
                   f"/LOG={in_work(s, 'setup-log.txt')}", f"/RESULT={in_work(s, 'result.json')}",
                   code=EXIT_REFUSED)
        s.check_nothing_installed()
        r = read_result(s)
        expect("problems", [(p["code"], p["path"]) for p in r["problems"]], [("pack-sums-malformed", sums)])
        if f"gives no SHA-256 for \"{first_unlisted}\"" not in r["problems"][0]["message"]:
            raise StepFailed(f"the message does not name {first_unlisted}: {r['problems'][0]['message']!r}")
        if any("checked as it is copied" in line for line in read_log(s)):
            raise StepFailed("the log says the pack is checked")


def run_measured(s, *switches):
    """Runs Setup.exe to its end outside any desktop: its exit code and its process's peak resident
    set, in bytes, as Linux counts it (the Windows process is the one wine execs into)."""
    step("Setup.exe " + " ".join(switches))
    proc = start(s, *switches)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return proc.returncode, usage.ru_maxrss * 1024


@test("oversized-sums", launch=False)
def oversized_sums(s):
    """A SHA256SUMS of 100 MB is refused unread, as too-large in the run's language, and the run takes
    no more memory than one that refuses a list of a few bytes (a whole read took 2.2 GB)."""
    s.dist = s.work / "dist"
    shutil.copytree(s.build / "dist", s.dist)
    sums = s.dist / "Archivos" / "SHA256SUMS"
    # The pack's own lines, then the lines of a hundred megabytes of other files.
    with open(sums, "ab") as f:
        n = 0
        while f.tell() < 100 << 20:
            f.write(b"".join(b"%064x  Otros/archivo-%d.bin\n" % (i, i) for i in range(n, n + 10000)))
            n += 10000
    big = sums.read_bytes()
    peaks = {}
    for what, text, code in (("a malformed list of a few bytes", b"not a hash\n", "pack-sums-malformed"),
                             ("a list of 100 MB", big, "too-large")):
        step(what)
        sums.write_bytes(text)
        got, peaks[code] = run_measured(s, "/VERYSILENT", f"/DIR={windows_path(s.route)}", "/LANG=es",
                                        f"/RESULT={in_work(s, 'result.json')}")
        step(f"exit code {got}, peak resident set {peaks[code] / 2**20:.1f} MB")
        expect("exit code", got, EXIT_REFUSED)
        s.check_nothing_installed()
        r = read_result(s)
        expect("problems", [(p["code"], p["path"]) for p in r["problems"]], [(code, windows_path(sums))])
    if "ocupa más de 1,0 MB" not in r["problems"][0]["message"]:
        raise StepFailed(f"the message does not give the limit in Spanish: {r['problems'][0]['message']!r}")
    if peaks["too-large"] > peaks["pack-sums-malformed"] + (16 << 20):
        raise StepFailed("the run with the large list took more than 16 MB more memory")


def peak_resident(s, program="Setup.exe"):
    """The peak resident set so far (VmHWM), in bytes, of the session's running program."""
    for pid, cmdline in s.wine_processes():
        if program.lower() in cmdline.lower() and "/desktop" not in cmdline:
            for line in Path(f"/proc/{pid}/status").read_text().splitlines():
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    raise StepFailed(f"no running {program} to measure")


@test("oversized-licence", launch=False)
def oversized_licence(s):
    """A licence of 64 MB, twice the limit, in the wizard: not read, the licence screen says why in
    the chosen language as for a licence it cannot read, and the program's peak memory does not grow
    by anything like the file's size (read whole, it took gigabytes)."""
    from walks import LANGUAGE, TEXTS, at_welcome, choose_language, close_ends_run, to_language
    s.dist = s.work / "dist"
    shutil.copytree(s.build / "dist", s.dist)
    licence = s.dist / "Licence_en.lic"
    block = (b"l" * 62 + b"\r\n") * (1 << 14)
    with open(licence, "wb") as f:
        for _ in range(64):
            f.write(block)
    s.start_setup()
    s.start_driver()
    at_welcome(s)
    before = peak_resident(s)
    to_language(s)
    choose_language(s, "en")
    title = TEXTS["en"]["licence_title"]
    s.click(LANGUAGE, "Button", TEXTS["en"]["next"])
    s.wait_window(title)
    path = windows_path(licence)
    wanted = (f"The licence file could not be read:\r\n{path}\r\n\r\nReason: \"{path}\" is larger than 32.0 MB, "
              "more than such a file can be: it is not read. Download or copy the pack again.\r\n\r\n")
    s.expect("the licence screen says why", lambda: s.text(title, "Edit", "#0").startswith(wanted))
    s.shot("licence-too-large")
    after = peak_resident(s)
    step(f"peak resident set {before / 2**20:.1f} MB at the welcome screen, {after / 2**20:.1f} MB with the "
         f"licence of {licence.stat().st_size / 2**20:.0f} MB")
    if after > before + (16 << 20):
        raise StepFailed("the licence screen took more than 16 MB more memory")
    close_ends_run(s, title)


# Some seven seconds of copying under Wine, the four rows at once (256 MB each went by in under two):
# time to photograph the window and press Cancel.
@test("silent-cancel", big_pack_mb=1024,
      switches=lambda s: ["/SILENT", f"/DIR={windows_path(s.route)}", "/LANG=en",
                          f"/LOG={in_work(s, 'setup-log.txt')}",
                          f"/RESULT={in_work(s, 'result.json')}"])
def silent_cancel(s):
    """/SILENT shows its progress window; Cancel during the copy gives 5 and leaves the route as it was."""
    step("the progress window")
    s.wait_window(TITLE, START_TIMEOUT)
    s.attach(TITLE)
    s.wait_control(TITLE, "Button", "&Cancel")
    s.d("wait-control", TITLE, "msctls_progress32", "#0", 5000)
    s.shot("copying")
    # The lowest row still copying, the four at once: Cancel follows at once.
    s.expect("the label names the file being copied",
             lambda: s.text(TITLE, "Static", "#0").startswith("Copying Shapes\\Sorvane6y."))
    step("Cancel")
    s.click(TITLE, "Button", "&Cancel")
    s.check_run_ended(EXIT_CANCELLED_DURING)
    s.check_nothing_installed()
    r = read_result(s)
    expect("outcome", r["outcome"], "cancelled")
    expect("files", r["files"], [])
    lines = read_log(s)
    if "cancelled during the copy: the route is as it was" not in lines:
        raise StepFailed(f"the log does not tell the cancel: {lines}")


@test("route-in-use", launch=False, big_pack_mb=64)
def route_in_use(s):
    """A second run on a route that a /SILENT run holds is refused; the first then installs."""
    route = windows_path(s.route)
    with WindowWatch(s) as watch:
        first = start(s, "/SILENT", f"/DIR={route}", f"/LOG={in_work(s, 'first-log.txt')}")
        log = s.work / "first-log.txt"
        step("the first run past its checks: it holds the route")
        s.expect("the first run passes its checks",
                 lambda: log.exists() and "checks passed" in log.read_text(encoding="utf-8"),
                 START_TIMEOUT)
        # Stopped, it holds the route for as long as the second run needs.
        os.kill(first.pid, signal.SIGSTOP)
        try:
            second = start(s, "/VERYSILENT", f"/DIR={route}",
                           f"/RESULT={in_work(s, 'result.json')}")
            got = finish(second)
        finally:
            os.kill(first.pid, signal.SIGCONT)
        expect("the second run's exit code", got, EXIT_REFUSED)
        r = read_result(s)
        expect("the second run's problems", [(p["code"], p["path"]) for p in r["problems"]],
               [("in-use", route)])
        step("the first run carries on and installs")
        expect("the first run's exit code", finish(first), EXIT_INSTALLED)
    s.check_pack_installed()
    if not any(title == TITLE for title, _ in watch.windows(first.pid)):
        raise StepFailed(f"the /SILENT window was not seen; windows seen: {watch.windows()}")
    if watch.windows(second.pid):
        raise StepFailed(f"the /VERYSILENT run showed windows: {watch.windows(second.pid)}")


# ---- running one test ----

TEST_LIMIT_S = 110  # CTest stops a test at 120 s; stopping first still cleans up


def _out_of_time(signum, frame):
    raise StepFailed(f"the test took longer than {TEST_LIMIT_S} s")


def main(tests=TESTS, doc=__doc__, kind="unattended"):
    """Runs the one test the command line names from `tests`; its session is named kind-test."""
    ap = argparse.ArgumentParser(description=doc.splitlines()[0])
    ap.add_argument("--build", help="the windows-cross build folder (with dist/ and e2e/)")
    ap.add_argument("--source", default=str(Path(__file__).resolve().parents[2]))
    ap.add_argument("--list", action="store_true", help="print the tests' names")
    ap.add_argument("test", nargs="?")
    args = ap.parse_args()
    if args.list:
        print("\n".join(tests))
        return 0
    if not args.build or args.test not in tests:
        ap.error(f"give --build and one of: {', '.join(tests)}")
    fn, options = tests[args.test][0], dict(tests[args.test][1])
    signal.signal(signal.SIGALRM, _out_of_time)
    signal.alarm(TEST_LIMIT_S)
    print(f"test {args.test}", flush=True)
    started = time.monotonic()
    packs = Path(tempfile.mkdtemp(prefix=f"{kind}-{args.test}-pack-"))
    try:
        if "big_pack_mb" in options:
            options["dist"] = lay_out_big_pack(Path(args.build), packs, options.pop("big_pack_mb"))
        with Session(args.build, f"{kind}-{args.test}", args.source, **options) as s:
            fn(s)
    except StepFailed as e:
        print(f"FAILED {args.test}: {e}", file=sys.stderr)
        return 1
    finally:
        signal.alarm(0)
        shutil.rmtree(packs, ignore_errors=True)
    print(f"passed {args.test} in {time.monotonic() - started:.1f} s", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
