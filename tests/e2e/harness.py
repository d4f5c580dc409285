"""Runs the real Setup.exe under Wine on a private X display and drives it as a person would.

A Session owns everything one walk needs and nothing another walk uses: its
own Xvfb display, its own copy of the Wine prefix (so its own wineserver,
which it may stop), its own copy of the sample route, and one driver process
(driver.exe, in the same prefix and virtual desktop) that finds windows by
title and controls by class and caption. Real typing, keys and mouse clicks
go through xdotool. Every screen is photographed into <build>/e2e-shots/<walk>/.
"""

import contextlib
import fcntl
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# Wine is slow to start and to draw: waits are generous, each walk stays bounded.
START_TIMEOUT = 60.0
STEP_TIMEOUT = 20.0
DESKTOP_SIZE = "800x600"

# What Setup.exe returns, in every mode.
EXIT_INSTALLED = 0
EXIT_USAGE = 1  # a bad command line, a log or result file that cannot be made, no route when silent
EXIT_CANCELLED_BEFORE = 2
EXIT_FAILED = 4
EXIT_CANCELLED_DURING = 5
EXIT_REFUSED = 7

# The four pack files, as the setup lays them out under the route.
PACK_FILES = [
    "Shapes/Sorvane6y.s",
    "Shapes/Sorvane6y.sd",
    "Textures/Sorvane6y.ace",
    "Textures/Night/Sorvane6y.ace",
]

# Binaries of a prefix never change while it runs, so a clone may share them;
# everything else (registry, ini files) is copied, since Wine rewrites those.
SHARED_SUFFIXES = {".dll", ".exe", ".drv", ".sys", ".ocx", ".acm", ".cpl", ".tlb",
                   ".ax", ".ds", ".msstyles", ".com", ".efi", ".ime", ".mui", ".nls"}

# The install records' store of an elevated run, under %ProgramData%.
STORE_FOLDER = "Pack Maruvel Sorvane 6"

# Processes a prefix runs for itself; they end with its wineserver.
WINE_SERVICES = {"wineserver", "services.exe", "winedevice.exe", "plugplay.exe",
                 "svchost.exe", "rpcss.exe", "conhost.exe", "start.exe", "explorer.exe"}


class StepFailed(Exception):
    """A step of a walk did not see what a person would have seen."""


def windows_path(path):
    """The path as the wizard sees it: Wine maps / to Z:."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def split_lines(text):
    """Lines as the licence reader splits them: CR LF, LF and CR each end a line."""
    lines = re.split(r"\r\n|\n|\r", text)
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def _unescape(value):
    out, i = [], 0
    table = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\"}
    while i < len(value):
        c = value[i]
        if c == "\\" and i + 1 < len(value):
            out.append(table.get(value[i + 1], value[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def _parse_range(text):
    first, _, last = text.partition("-")
    return range(int(first), int(last or first) + 1)


def _display_taken(n):
    """A lock file naming a live server; a stale one Xvfb clears by itself."""
    try:
        pid = int(Path(f"/tmp/.X{n}-lock").read_text().strip())
    except (OSError, ValueError):
        return False
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def ensure_base_prefix(build, source_dir):
    """Creates <build>/wineprefix once, even when several walks start together."""
    prefix = build / "wineprefix"
    with open(build / "wineprefix.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not (prefix / "system.reg").exists():
            prepare = source_dir / "tests" / "prepare-wine-prefix.sh"
            env = dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all", LC_ALL="C.UTF-8")
            env.pop("DISPLAY", None)
            if prepare.exists():
                subprocess.run(["sh", str(prepare), str(prefix)], env=env, check=True,
                               stdout=subprocess.DEVNULL)
            else:
                subprocess.run(["wineboot", "-i"], env=env, check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                subprocess.run(["wineserver", "-w"], env=env, check=True)
    return prefix


def clone_prefix(base, dest):
    """A private prefix in a fraction of a second: binaries linked, the rest copied."""
    for root, dirs, files in os.walk(base):
        rel = Path(root).relative_to(base)
        (dest / rel).mkdir(parents=True, exist_ok=True)
        if rel.parts[:2] == ("drive_c", "users") and len(rel.parts) == 3 and "Temp" in dirs:
            # Other tests of the build make and remove files there while we copy.
            dirs.remove("Temp")
            (dest / rel / "Temp").mkdir(parents=True, exist_ok=True)
        if rel.parts == ("drive_c", "ProgramData") and STORE_FOLDER in dirs:
            # The Win32 tests install into the base prefix's store while we copy; a
            # session's store is its own, empty until it installs.
            dirs.remove(STORE_FOLDER)
        for name in dirs + files:
            src, dst = Path(root) / name, dest / rel / name
            if src.is_symlink():
                os.symlink(os.readlink(src), dst)
                if name in dirs:
                    dirs.remove(name)
            elif name in files:
                if name == "wineserver" or name.endswith(".lock"):
                    continue
                if src.suffix.lower() in SHARED_SUFFIXES:
                    try:
                        os.link(src, dst)
                        continue
                    except OSError:
                        pass
                shutil.copy2(src, dst)


class Session:
    """One run of Setup.exe on its own display, prefix and route, with a driver attached."""

    def __init__(self, build, name, source_dir, route=None, switches=None, dist=None,
                 launch=True):
        """switches(session) gives Setup.exe's command line once the route exists;
        dist replaces the build's dist folder; without launch, only the display,
        prefix and route are made, and the caller starts Setup.exe itself."""
        self.build = Path(build).resolve()
        self.source_dir = Path(source_dir).resolve()
        self.name = name
        self.dist = Path(dist).resolve() if dist else self.build / "dist"
        self.switches = switches or (lambda session: [])
        self.launch = launch
        self.driver_exe = self.build / "e2e" / "driver.exe"
        self.sample_route = self.build / "sample-route" / "Route"
        self.shots = self.build / "e2e-shots" / name
        self.shot_count = 0
        self.work = None
        self.display = None
        self.xvfb = None
        self.setup = None
        self.driver = None
        self.setup_pid = None  # the Windows pid of Setup.exe, once attached
        self.env = None
        self.prefix = None
        self.log_files = []
        self.given_route = Path(route).resolve() if route else None

    # ---- starting and stopping ----

    def __enter__(self):
        try:
            self.start()
        except BaseException as e:
            self.report(e)
            self.stop(keep=True)
            raise
        return self

    def __exit__(self, kind, exc, tb):
        if exc is not None:
            self.report(exc)
        self.stop(keep=exc is not None)
        return False

    def start(self):
        for tool in ("wine", "wineserver", "Xvfb", "xdotool", "import"):
            if not shutil.which(tool):
                raise StepFailed(f"{tool} is not installed (scripts/test installs it)")
        for needed in (self.dist / "Setup.exe", self.driver_exe, self.sample_route):
            if not needed.exists():
                raise StepFailed(f"missing {needed}: build the windows-cross preset first")
        if self.shots.exists():
            shutil.rmtree(self.shots)
        self.shots.mkdir(parents=True)
        self.work = Path(tempfile.mkdtemp(prefix=f"e2e-{self.name}-"))
        if self.given_route:
            self.route = self.given_route  # the caller's folder, kept after the run
        else:
            self.route = self.work / "Route"
            shutil.copytree(self.sample_route, self.route)
        self.route_before = self.files_under(self.route)
        # Beside the base prefix, so that its binaries can be linked rather than copied.
        (self.build / "e2e-work").mkdir(exist_ok=True)
        self.prefix = Path(tempfile.mkdtemp(prefix=f"{self.name}-", dir=self.build / "e2e-work"))
        clone_prefix(ensure_base_prefix(self.build, self.source_dir), self.prefix)
        self.start_xvfb()
        self.desktop = f"E2E-{self.display}"
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix),
                        WINEDEBUG=os.environ.get("E2E_WINEDEBUG", "-all"),
                        LC_ALL="C.UTF-8", DISPLAY=f":{self.display}")
        self.env.pop("WAYLAND_DISPLAY", None)
        # One server up before any Wine process: two first starts in a fresh
        # prefix race to create the server's folder, and one of them loses.
        subprocess.run(["wineserver", "-p10"], env=self.env, check=True, timeout=START_TIMEOUT)
        if self.launch:
            self.start_setup()
            self.start_driver()

    def start_xvfb(self):
        """Takes the first free display of the range; Xvfb's own lock settles races."""
        displays = _parse_range(os.environ.get("E2E_DISPLAYS", "100-199"))
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            for n in displays:
                if _display_taken(n):
                    continue
                r, w = os.pipe()
                log = open(self.work / "xvfb.log", "ab")
                proc = subprocess.Popen(
                    ["Xvfb", f":{n}", "-screen", "0", f"{DESKTOP_SIZE}x24", "-nolisten", "tcp",
                     "-displayfd", str(w)],
                    pass_fds=(w,), stdout=log, stderr=log, start_new_session=True)
                os.close(w)
                ready = self._read_with_timeout(r, 10.0)
                os.close(r)
                if ready.strip() == str(n).encode():
                    self.xvfb, self.display = proc, n
                    return
                proc.kill()
                proc.wait()
            time.sleep(1.0)
        raise StepFailed(f"no free X display in {displays}")

    @staticmethod
    def _read_with_timeout(fd, timeout):
        data = b""
        deadline = time.monotonic() + timeout
        while not data.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                break
            chunk = os.read(fd, 64)
            if not chunk:
                break
            data += chunk
        return data

    def _log(self, name):
        path = self.work / name
        self.log_files.append(path)
        return open(path, "ab")

    def start_setup(self, program="Setup.exe"):
        """As a user starts it: from the dist folder, in a virtual desktop with window frames.
        program names another program of that folder to start in its place."""
        self.setup = subprocess.Popen(
            ["wine", "explorer", f"/desktop={self.desktop},{DESKTOP_SIZE}", program,
             *self.switches(self)],
            cwd=self.dist, env=self.env, stdin=subprocess.DEVNULL,
            stdout=self._log("setup.log"), stderr=subprocess.STDOUT, start_new_session=True)

    def start_driver(self):
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            self.driver = subprocess.Popen(
                ["wine", str(self.driver_exe), "--desktop", self.desktop],
                env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                stderr=self._log("driver.log"), start_new_session=True)
            try:
                self.d("windows", timeout=START_TIMEOUT)
                return
            except StepFailed:
                # The desktop exists once the wizard's explorer has made it.
                self.driver.kill()
                self.driver.wait()
                self.driver = None
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.5)

    def stop(self, keep=False):
        if self.driver and self.driver.poll() is None:
            with contextlib.suppress(OSError):
                self.driver.stdin.write(b"quit\n")
                self.driver.stdin.flush()
            with contextlib.suppress(subprocess.TimeoutExpired):
                self.driver.wait(5)
        if self.env is not None:
            # Our own prefix: stopping its server touches no one else's Wine.
            subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
            with contextlib.suppress(subprocess.TimeoutExpired):
                subprocess.run(["wineserver", "-w"], env=self.env, timeout=15)
        for proc in (self.driver, self.setup, self.xvfb):
            if proc and proc.poll() is None:
                # TERM first: an X server killed outright leaves its socket behind.
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(proc.pid, signal.SIGTERM)
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    with contextlib.suppress(ProcessLookupError):
                        os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
        if self.work is not None:
            if keep:
                for log in self.log_files:
                    if log.exists():
                        shutil.copy2(log, self.shots / log.name)
            shutil.rmtree(self.work, ignore_errors=True)
            if self.prefix is not None:
                shutil.rmtree(self.prefix, ignore_errors=True)

    # ---- the driver ----

    def d(self, *args, timeout=None):
        """One driver command; returns its value or raises StepFailed with its reason."""
        if self.driver is None or self.driver.poll() is not None:
            raise StepFailed("the driver is not running")
        line = "\t".join(str(a) for a in args) + "\n"
        self.driver.stdin.write(line.encode("utf-8"))
        self.driver.stdin.flush()
        waits = [float(a) / 1000 for a in args[1:] if str(a).isdigit()]
        limit = timeout or (max(waits, default=0) + STEP_TIMEOUT)
        answer = self._read_with_timeout(self.driver.stdout.fileno(), limit)
        if not answer.endswith(b"\n"):
            raise StepFailed(f"the driver did not answer {args!r} in {limit:.0f} s")
        status, _, value = answer.decode("utf-8", "replace").rstrip("\n").partition("\t")
        value = _unescape(value)
        if status != "ok":
            raise StepFailed(f"{' '.join(map(str, args))}: {value}")
        return value

    def wait_window(self, title, timeout=STEP_TIMEOUT):
        self.d("wait-window", title, int(timeout * 1000))

    def wait_gone(self, title, timeout=STEP_TIMEOUT):
        self.d("wait-gone", title, int(timeout * 1000))

    def wait_control(self, title, cls, caption, timeout=STEP_TIMEOUT):
        self.d("wait-control", title, cls, caption, int(timeout * 1000))

    def click(self, title, cls, caption):
        self.d("click", title, cls, caption)

    def text(self, title, cls=None, which=None):
        return self.d("text", title) if cls is None else self.d("text", title, cls, which)

    def enabled(self, title, cls, caption):
        return self.d("enabled", title, cls, caption) == "1"

    def checked(self, title, cls, caption):
        return self.d("checked", title, cls, caption) == "1"

    def focus(self, title):
        cls, _, caption = self.d("focus", title).partition("\t")
        return cls, caption

    def titles(self):
        return [line.split("\t")[1] for line in self.d("windows").splitlines() if "\t" in line]

    def attach(self, title):
        self.setup_pid = int(self.d("attach", title))

    def wait_exit(self, timeout=STEP_TIMEOUT):
        return int(self.d("wait-exit", int(timeout * 1000)))

    def expect(self, what, check, timeout=STEP_TIMEOUT):
        """Polls until check() is true; the wizard's timers and X11 answer late."""
        deadline = time.monotonic() + timeout
        last = None
        while True:
            try:
                last = check()
                if last:
                    return last
            except StepFailed as e:
                last = e
            if time.monotonic() > deadline:
                raise StepFailed(f"{what} (last seen: {last!r})")
            time.sleep(0.1)

    def expect_equal(self, what, read, wanted, timeout=STEP_TIMEOUT):
        seen = []

        def check():
            seen[:] = [read()]
            return seen[0] == wanted

        try:
            self.expect(what, check, timeout)
        except StepFailed:
            raise StepFailed(f"{what}: wanted {wanted!r}, saw {seen[0] if seen else None!r}")

    # ---- real input through X ----

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=30)

    def key(self, *keys):
        self.xdotool("key", "--delay", "80", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)

    def point(self, title, cls, caption):
        x, y = self.d("point", title, cls, caption).split()
        return int(x), int(y)

    def mouse_click(self, x, y, repeat=1):
        self.xdotool("mousemove", str(x), str(y), "click", "--repeat", str(repeat),
                     "--delay", "100", "1")

    def click_with_mouse(self, title, cls, caption):
        self.mouse_click(*self.point(title, cls, caption))

    def activate(self, title):
        """Makes the screen the active window, so that keys go to it."""
        self.d("activate", title)

    # ---- evidence ----

    def shot(self, label):
        """Photographs the desktop once the screen has had time to paint."""
        time.sleep(0.6)
        self.shot_count += 1
        path = self.shots / f"{self.shot_count:02d}-{label}.png"
        subprocess.run(["import", "-window", "root", "-display", f":{self.display}", str(path)],
                       check=True, timeout=30, stderr=subprocess.DEVNULL)
        return path

    def report(self, exc=None):
        print(f"--- {self.name}: FAILED: {exc}", file=sys.stderr)
        if self.display is not None:
            with contextlib.suppress(Exception):
                print(f"screenshot of the failure: {self.shot('failure')}", file=sys.stderr)
        if self.driver is not None:
            with contextlib.suppress(Exception):
                print("windows on the desktop:\n" + self.d("dump", timeout=10), file=sys.stderr)
        for log in self.log_files:
            if log.exists() and log.stat().st_size:
                tail = log.read_bytes()[-2000:].decode("utf-8", "replace")
                print(f"--- {log.name} (end):\n{tail}", file=sys.stderr)
        print(f"screenshots kept in {self.shots}", file=sys.stderr)

    # ---- files and processes ----

    @staticmethod
    def files_under(root):
        return sorted(str(p.relative_to(root)) for p in Path(root).rglob("*") if p.is_file())

    def check_pack_installed(self):
        """The four files byte for byte as shipped, and nothing else written in the route."""
        for rel in PACK_FILES:
            got, want = self.route / rel, self.dist / "Archivos" / rel
            if not got.is_file():
                raise StepFailed(f"{rel} was not installed")
            if got.read_bytes() != want.read_bytes():
                raise StepFailed(f"{rel} differs from Archivos\\{rel}")
        expected = sorted(set(self.route_before) | set(PACK_FILES))
        if self.files_under(self.route) != expected:
            raise StepFailed(f"the route holds {self.files_under(self.route)}, wanted {expected}")

    def check_nothing_installed(self):
        if self.files_under(self.route) != self.route_before:
            raise StepFailed(f"the route changed: {self.files_under(self.route)}")

    def wine_processes(self):
        """Processes of our prefix other than Wine's own services: (pid, command line)."""
        found = []
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                environ = (entry / "environ").read_bytes().split(b"\0")
                cmdline = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode(
                    "utf-8", "replace").strip()
            except OSError:
                continue
            if f"WINEPREFIX={self.prefix}".encode() not in environ:
                continue
            program = re.split(r"[\\/]", cmdline.split(" ")[0])[-1].lower() if cmdline else ""
            if program.startswith("wineserver"):
                continue
            if program in WINE_SERVICES and "/desktop" not in cmdline:
                continue
            found.append((int(entry.name), cmdline))
        return found

    def check_run_ended(self, code=0):
        """The wizard's process ends with this code and nothing of the run stays behind."""
        got = self.wait_exit()
        if got != code:
            raise StepFailed(f"Setup.exe exited with {got}, wanted {code}")
        self.driver.stdin.write(b"quit\n")
        self.driver.stdin.flush()
        self.driver.wait(STEP_TIMEOUT)
        try:
            self.setup.wait(STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise StepFailed("the desktop of the run is still open after Setup.exe ended")
        self.expect("nothing of the run left running", lambda: not self.wine_processes())
