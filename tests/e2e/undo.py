#!/usr/bin/env python3
"""Install records, uninstall and verify with the real Setup.exe under Wine: the store, the list of installed programs, and the route given back as it was.

usage: undo.py --build BUILD_DIR --source SOURCE_DIR TEST
       undo.py --list
"""

import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from harness import (DESKTOP_SIZE, EXIT_CANCELLED_BEFORE, EXIT_FAILED, EXIT_INSTALLED,  # noqa: E402
                     EXIT_REFUSED, PACK_FILES, START_TIMEOUT, STORE_FOLDER, StepFailed, windows_path)
from unattended import (TITLE, copy_route, expect, finish, in_work, main, read_log,  # noqa: E402
                        read_result, registry, run_unseen, start, step)

TESTS = {}
test = registry(TESTS)

# Every Wine process is elevated, so the store and the entry are the machine's.
STORE = "C:\\ProgramData\\" + STORE_FOLDER
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
SESSION_MANAGER = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager"

# What uninstall and verify return, in the install's codes.
EXIT_UNDONE = EXIT_INTACT = EXIT_INSTALLED
EXIT_NOT_INSTALLED = EXIT_REFUSED
EXIT_NOT_INTACT = EXIT_FAILED

# What another pack left at two of the four destinations before this one came.
OTHERS = {
    PACK_FILES[0]: b"another pack's shape\r\n\x00\xff\x1a",
    PACK_FILES[3]: b"another pack's night texture\n" * 300,
}


# ---- the route, the store and the list of installed programs ----

def route_id(route):
    """The route's entry: the first 16 hex digits of the SHA-256 of its upper-cased final path."""
    return hashlib.sha256(windows_path(route).upper().encode("utf-8")).hexdigest()[:16]


def unix_path(s, path):
    """A Windows path of the session's prefix as Linux sees it, through the prefix's drive links."""
    drive, rest = path[:2].lower(), path[3:].replace("\\", "/")
    return s.prefix / "dosdevices" / drive / rest


def entry_folder(s, route):
    return unix_path(s, f"{STORE}\\routes\\{route_id(route)}")


def log_says(log, phrase):
    """Whether the log a running Setup.exe writes has the phrase yet. Before the log is made, the
    run's probe of its name holds the name for a moment and then goes, between two looks or not."""
    try:
        return phrase.encode() in log.read_bytes()
    except FileNotFoundError:
        return False


def digest(path):
    with open(path, "rb") as f:
        return hashlib.file_digest(f, "sha256").hexdigest()


def tree(root, times=False):
    """Every folder and file under root, hidden ones too: a file by its SHA-256 and,
    with times, by its size and modification time as well."""
    found = {}
    for path in sorted(Path(root).rglob("*")):
        rel = path.relative_to(root).as_posix()
        if path.is_dir():
            found[rel + "/"] = path.stat().st_mtime_ns if times else None
        else:
            stat = path.stat()
            found[rel] = (digest(path), stat.st_size, stat.st_mtime_ns) if times else digest(path)
    return found


def expect_tree(what, got, wanted):
    if got != wanted:
        gone = sorted(set(wanted) - set(got))
        added = sorted(set(got) - set(wanted))
        changed = sorted(k for k in set(got) & set(wanted) if got[k] != wanted[k])
        raise StepFailed(f"{what}: gone {gone}, added {added}, changed {changed}")


def hidden(path):
    """Whether Wine holds the file hidden: it keeps the DOS attributes in an extended attribute."""
    try:
        return bool(int(os.getxattr(path, "user.DOSATTRIB"), 16) & 0x2)
    except OSError:
        return False


def lay_down(route, files):
    for rel, data in files.items():
        (route / rel).write_bytes(data)


def own_dist(s, name="dist"):
    """A copy of the dist folder under the session's folder, which the test may change or remove."""
    dist = s.work / name
    shutil.copytree(s.build / "dist", dist)
    return dist


def listed_entries(s):
    """The system's list of installed programs: {key name: {value name: (type, data)}}."""
    # reg writes the console's code page; these routes are ASCII, so ours read back exactly.
    out = subprocess.run(["wine", "reg", "query", UNINSTALL_KEY, "/s"], env=s.env,
                         capture_output=True, text=True, errors="replace", timeout=START_TIMEOUT)
    if out.returncode != 0:
        raise StepFailed(f"reg query {UNINSTALL_KEY} failed: {out.stderr.strip()}")
    entries, values = {}, None
    for line in out.stdout.splitlines():
        line = line.rstrip("\r")
        if line.startswith("HKEY_"):
            values = entries.setdefault(line.rpartition("\\")[2], {})
        elif (m := re.fullmatch(r" {4}(\S+) {4}(REG_\w+) {4}(.*)", line)) and values is not None:
            values[m[1]] = (m[2], m[3])
    return entries


def entry_name(route):
    return f"PackMaruvelSorvane6-{route_id(route)}"


def split_command(line):
    """A registered command line as the system starts it: the quoted program, then its arguments."""
    m = re.fullmatch(r'"([^"]+)"((?: +\S+)*)', line)
    if not m:
        raise StepFailed(f"not a quoted program and its arguments: {line!r}")
    return m[1], m[2].split()


def restart_wine(s):
    """Ends every process of the session's prefix and boots it again, as the machine's restart
    would: the boot carries out the removals queued for the restart."""
    subprocess.run(["wineserver", "-k"], env=s.env, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=s.env, timeout=START_TIMEOUT)
    subprocess.run(["wineserver", "-p10"], env=s.env, check=True, timeout=START_TIMEOUT)
    subprocess.run(["wine", "wineboot", "-r"], env=s.env, check=True, timeout=START_TIMEOUT,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def all_ended(s):
    """Waits until no program of the session's prefix runs: the uninstall's copy in %TEMP% outlives
    the entry's Setup.exe, which the system waited for, by the removal of that Setup.exe."""
    s.expect("every program of the run ended", lambda: not s.wine_processes(), timeout=START_TIMEOUT)


def list_uninstall(s, code, wait=True):
    """Runs the entry's QuietUninstallString as the system starts it; with wait, until every
    program it started has ended."""
    entry = listed_entries(s).get(entry_name(s.route))
    if entry is None:
        raise StepFailed(f"{entry_name(s.route)} is not in the list of installed programs")
    exe, arguments = split_command(entry["QuietUninstallString"][1])
    run_unseen(s, *arguments, exe=exe, code=code)
    if wait:
        all_ended(s)


def queued_for_restart(s):
    """The removals and renames the system does at the next restart that name the store or an
    uninstall copy in %TEMP%."""
    out = subprocess.run(["wine", "reg", "query", SESSION_MANAGER, "/v", "PendingFileRenameOperations"],
                         env=s.env, capture_output=True, text=True, errors="replace",
                         timeout=START_TIMEOUT)
    names = re.split(r"\\0|\r?\n", out.stdout) if out.returncode == 0 else []
    return [n.strip() for n in names
            if STORE_FOLDER.lower() in n.lower() or "setup-uninstall-" in n.lower()]


def uninstall_copies(s):
    return sorted(p for p in s.prefix.glob("drive_c/users/*/Temp/*") if p.name.startswith("Setup-uninstall-"))


def install(s, *switches, code=EXIT_INSTALLED):
    run_unseen(s, "/VERYSILENT", f"/DIR={windows_path(s.route)}", "/LANG=en", *switches, code=code)


def states(result):
    return [(f["destination"], f["state"], f["kept"]) for f in result["files"]]


def destinations(s):
    return [windows_path(s.route / rel) for rel in PACK_FILES]


# ---- the tests ----

@test("uninstall-from-the-list", launch=False)
def uninstall_from_the_list(s):
    """Over another pack's files: the entry in the list of installed programs, then its quiet
    uninstall, run with the setup folder gone, gives the route back byte for byte and removes the
    entry's Setup.exe and folder before it ends, with nothing left for a restart; its copy, in a
    new folder of its own in %TEMP%, is the one file left, and the next run removes it and its
    folder, and nothing else that has the copies' names."""
    s.dist = own_dist(s)
    route = copy_route(s, "Ruta de prueba")
    lay_down(s.route, OTHERS)
    before = tree(s.route)
    install(s)
    s.check_pack_installed()

    step("the entry in the list of installed programs")
    rid = route_id(s.route)
    setup = f"{STORE}\\routes\\{rid}\\Setup.exe"
    entry = listed_entries(s).get(entry_name(s.route))
    if entry is None:
        raise StepFailed(f"{entry_name(s.route)} is not in the list of installed programs")
    bytes_installed = sum((s.dist / "Archivos" / rel).stat().st_size for rel in PACK_FILES)
    wanted = {
        "DisplayName": ("REG_SZ", f"Pack Maruvel Sorvane 6 ({route})"),
        "InstallLocation": ("REG_SZ", route),
        "UninstallString": ("REG_SZ", f'"{setup}" /UNINSTALL={rid}'),
        "QuietUninstallString": ("REG_SZ", f'"{setup}" /UNINSTALL={rid} /VERYSILENT'),
        "NoModify": ("REG_DWORD", "0x1"),
        "NoRepair": ("REG_DWORD", "0x1"),
        "EstimatedSize": ("REG_DWORD", hex(-(-bytes_installed // 1024))),
    }
    expect("the entry's values", {name: entry.get(name) for name in wanted}, wanted)

    step("the store keeps the two files replaced, each named by its SHA-256, the record and the uninstaller")
    folder = entry_folder(s, s.route)
    kept = sorted(hashlib.sha256(OTHERS[PACK_FILES[row]]).hexdigest() for row in (0, 3))
    expect("the entry's folder", sorted(p.name for p in folder.iterdir()), sorted(["Setup.exe", "record"] + kept))
    for name in kept:
        expect(f"the content {name}", hashlib.sha256((folder / name).read_bytes()).hexdigest(), name)
    expect("the uninstaller", digest(folder / "Setup.exe"), digest(s.dist / "Setup.exe"))

    step("the setup folder is gone; the quiet uninstall, as the system starts it")
    shutil.rmtree(s.dist)
    list_uninstall(s, code=EXIT_UNDONE)
    expect_tree("the route after the uninstall", tree(s.route), before)
    if entry_name(s.route) in listed_entries(s):
        raise StepFailed("the entry is still in the list of installed programs")
    if folder.exists():
        raise StepFailed(f"the entry's folder is still there after the uninstall: "
                         f"{sorted(p.name for p in folder.iterdir())}")
    expect("what waits for a restart", queued_for_restart(s), [])
    copies = uninstall_copies(s)
    if len(copies) != 1 or not re.fullmatch(r"Setup-uninstall-[0-9a-f]{32}", copies[0].name):
        raise StepFailed(f"%TEMP% holds {[p.name for p in copies]}, wanted the uninstall's one folder")
    expect("the copy's folder", sorted(p.name for p in copies[0].iterdir()), ["Setup.exe"])
    expect("the copy", digest(copies[0] / "Setup.exe"), digest(s.build / "dist" / "Setup.exe"))

    step("what others left in %TEMP% under the copies' names: a link to a folder, a file, another shape")
    temp = copies[0].parent
    elsewhere = s.work / "someone else's folder"
    elsewhere.mkdir()
    (elsewhere / "Setup.exe").write_bytes(b"theirs")
    planted = {temp / ("Setup-uninstall-" + "0" * 32): "link", temp / ("Setup-uninstall-" + "1" * 31): "folder",
               temp / ("Setup-uninstall-" + "2" * 32 + ".exe"): "file"}
    for path, kind in planted.items():
        if kind == "link":
            path.symlink_to(elsewhere, target_is_directory=True)
        elif kind == "folder":
            path.mkdir()
            (path / "Setup.exe").write_bytes(b"theirs")
        else:
            path.write_bytes(b"theirs")

    step("a hand-off killed while it wrote its copy, and one killed in its clean-up")
    partial = copies[0] / "Setup.exe.1a2b-1.tmp"
    partial.write_bytes(b"MZ cut short")
    folder.mkdir(parents=True)
    (folder / "Setup.exe").write_bytes(b"MZ left by a clean-up cut short")

    step("the next run removes the copy, its partial copy and its folder, and nothing it did not make")
    run_unseen(s, "/VERYSILENT", "/?", exe=windows_path(s.build / "dist" / "Setup.exe"), code=EXIT_INSTALLED)
    expect("the uninstall copies in %TEMP%", uninstall_copies(s), sorted(planted))
    expect("the linked folder", sorted(p.name for p in elsewhere.iterdir()), ["Setup.exe"])
    expect("what the link leads to", (elsewhere / "Setup.exe").read_bytes(), b"theirs")
    expect("the folder of another shape", (temp / ("Setup-uninstall-" + "1" * 31) / "Setup.exe").read_bytes(), b"theirs")

    step("an uninstall then finds nothing installed and removes the entry's leftover")
    route = windows_path(s.route)
    run_unseen(s, "/UNINSTALL", f"/DIR={route}", "/VERYSILENT", exe=windows_path(s.build / "dist" / "Setup.exe"),
               code=EXIT_NOT_INSTALLED)
    if folder.exists():
        raise StepFailed(f"the entry's folder is still there: {sorted(p.name for p in folder.iterdir())}")


@test("reinstall-before-restart", launch=False)
def reinstall_before_restart(s):
    """The list's quiet uninstall, then at once an install into the same route, while the
    uninstall's copy may still be removing the entry: the new entry keeps its uninstaller across
    a restart, and the list's uninstall then works and leaves nothing."""
    lay_down(s.route, OTHERS)
    before = tree(s.route)
    install(s)
    list_uninstall(s, code=EXIT_UNDONE, wait=False)
    step("at once, the install again")
    install(s)
    all_ended(s)
    folder = entry_folder(s, s.route)
    uninstaller = folder / "Setup.exe"
    if not uninstaller.is_file():
        raise StepFailed(f"the reinstall has no uninstaller: the entry's folder holds "
                         f"{sorted(p.name for p in folder.iterdir()) if folder.exists() else None}")
    expect("what waits for a restart", queued_for_restart(s), [])
    restart_wine(s)
    if not uninstaller.is_file():
        raise StepFailed("the reinstall's uninstaller is gone after a restart")
    expect("the uninstaller", digest(uninstaller), digest(s.dist / "Setup.exe"))
    step("the list's uninstall of the reinstall")
    list_uninstall(s, code=EXIT_UNDONE)
    expect_tree("the route after the uninstall", tree(s.route), before)
    if folder.exists():
        raise StepFailed(f"the entry's folder is still there: {sorted(p.name for p in folder.iterdir())}")
    expect("what waits for a restart", queued_for_restart(s), [])


@test("uninstall-empty-route", launch=False)
def uninstall_empty_route(s):
    """Installed where none of the four files was, then /UNINSTALL /DIR: the four go, and so do
    the record and the entry; a second uninstall finds nothing to undo."""
    route = windows_path(s.route)
    before = tree(s.route)
    install(s)
    s.check_pack_installed()
    result = in_work(s, "result.json")
    run_unseen(s, "/UNINSTALL", f"/DIR={route}", "/VERYSILENT", f"/RESULT={result}",
               code=EXIT_UNDONE)
    expect_tree("the route after the uninstall", tree(s.route), before)
    r = read_result(s)
    expect("outcome", r["outcome"], "uninstalled")
    expect("files", states(r), [(d, "removed", None) for d in destinations(s)])
    expect("problems", r["problems"], [])
    if entry_name(s.route) in listed_entries(s):
        raise StepFailed("the entry is still in the list of installed programs")
    if (entry_folder(s, s.route) / "record").exists():
        raise StepFailed("the record is still in the store")

    step("uninstalled already")
    run_unseen(s, "/UNINSTALL", f"/DIR={route}", "/VERYSILENT", f"/RESULT={result}",
               code=EXIT_NOT_INSTALLED)
    expect("outcome", read_result(s)["outcome"], "not-installed")
    expect_tree("the route", tree(s.route), before)


@test("uninstall-leaves-changed", launch=False)
def uninstall_leaves_changed(s):
    """Files changed or removed since the install are left as they are; an old content that
    cannot go back is moved to kept\\<id>\\ in the store and named, in the result and the log."""
    route = windows_path(s.route)
    lay_down(s.route, OTHERS)
    install(s)
    s.check_pack_installed()
    # Another pack's files since: one over a file that had an old content, one over a new one.
    since = {PACK_FILES[0]: b"a third pack's shape\n", PACK_FILES[1]: b"a third pack's sd\n"}
    lay_down(s.route, since)
    (s.route / PACK_FILES[3]).unlink()
    log, result = in_work(s, "uninstall-log.txt"), in_work(s, "result.json")
    run_unseen(s, "/UNINSTALL", f"/DIR={route}", "/VERYSILENT", f"/LOG={log}", f"/RESULT={result}",
               code=EXIT_UNDONE)

    # This run's own folder of old contents, named by its local time, keeping the rows' folders.
    found = states(read_result(s))
    folder = found[0][2].rsplit("\\Shapes\\", 1)[0] if found and found[0][2] else ""
    if not re.fullmatch(re.escape(f"{STORE}\\kept\\{route_id(s.route)}\\") +
                        r"\d{4}-\d\d-\d\d \d\d-\d\d-\d\d( \(\d+\))?", folder):
        raise StepFailed(f"the old contents are not in a dated folder of their own: {found}")
    kept = [folder + "\\" + rel.replace("/", "\\") for rel in PACK_FILES]
    d = destinations(s)
    expect("files", found, [
        (d[0], "left-changed", kept[0]),
        (d[1], "left-changed", None),
        (d[2], "removed", None),
        (d[3], "missing", kept[3]),
    ])
    for row in (0, 3):
        path = unix_path(s, kept[row])
        if not path.is_file() or path.read_bytes() != OTHERS[PACK_FILES[row]]:
            raise StepFailed(f"{kept[row]} does not hold the old content of {PACK_FILES[row]}")
    expect_tree("the pack's files in the route",
                {rel: sha for rel, sha in tree(s.route).items() if rel in PACK_FILES},
                {rel: hashlib.sha256(data).hexdigest() for rel, data in since.items()})
    lines = read_log(s, "uninstall-log.txt")
    for state, row in (("left-changed", 0), ("missing", 3)):
        line = f'{state} "{d[row]}", its old content kept as "{kept[row]}"'
        if line not in lines:
            raise StepFailed(f"the log does not say {line!r}: {lines}")
    if entry_name(s.route) in listed_entries(s):
        raise StepFailed("the entry is still in the list of installed programs")


@test("damaged-pack", launch=False)
def damaged_pack(s):
    """A pack file one byte off what SHA256SUMS lists: exit 7, and nothing reaches the route,
    the store or the list of installed programs. The first file copied, and the last."""
    lay_down(s.route, OTHERS)
    before = tree(s.route)
    for row in (0, 3):
        rel = PACK_FILES[row]
        step(f"{rel} damaged")
        s.dist = own_dist(s, f"dist-{row}")
        damaged = s.dist / "Archivos" / rel
        data = bytearray(damaged.read_bytes())
        data[len(data) // 2] ^= 0x01
        damaged.write_bytes(bytes(data))
        install(s, f"/RESULT={in_work(s, 'result.json')}", code=EXIT_REFUSED)
        r = read_result(s)
        expect("outcome", r["outcome"], "refused")
        expect("problems", [(p["code"], p["path"]) for p in r["problems"]],
               [("pack-damaged", windows_path(damaged))])
        expect_tree("the route", tree(s.route), before)
        if entry_folder(s, s.route).exists():
            raise StepFailed(f"the store has an entry for the route: "
                             f"{sorted(p.name for p in entry_folder(s, s.route).iterdir())}")
        if entry_name(s.route) in listed_entries(s):
            raise StepFailed("the route is in the list of installed programs")


@test("changed-with-its-sums", launch=False)
def changed_with_its_sums(s):
    """A pack file changed together with its line in SHA256SUMS, or with SHA256SUMS removed: the shipped
    Setup.exe, which carries the pack's digests, refuses it (exit 7, pack-damaged) and nothing reaches the
    route; the build without digests, which trusts the list beside it, installs the same folder."""
    before = tree(s.route)
    rel = PACK_FILES[3]
    for what, keep_sums, named in (("with its line in SHA256SUMS", True, "SHA256SUMS"), ("without SHA256SUMS", False, rel)):
        step(f"{rel} changed, {what}")
        s.dist = own_dist(s, f"dist-{keep_sums}")
        changed = s.dist / "Archivos" / rel
        changed.write_bytes(b"another pack's night texture\n" * 300)
        sums = s.dist / "Archivos" / "SHA256SUMS"
        if keep_sums:
            lines = sums.read_text(encoding="utf-8").splitlines()
            sums.write_text("".join((digest(changed) + "  " + rel if line.endswith(" " + rel) else line) + "\n"
                                    for line in lines), encoding="utf-8")
        else:
            sums.unlink()
        install(s, f"/RESULT={in_work(s, 'result.json')}", code=EXIT_REFUSED)
        r = read_result(s)
        expect("problems", [(p["code"], p["path"]) for p in r["problems"]],
               [("pack-damaged", windows_path(s.dist / "Archivos" / named))])
        expect_tree("the route", tree(s.route), before)
    step("the build without digests, over the same folder with its SHA256SUMS")
    s.dist = s.work / "dist-True"
    shutil.copyfile(s.build / "test-dist" / "Setup.exe", s.dist / "Setup.exe")
    install(s)
    expect("the changed file in the route", digest(s.route / rel), digest(s.dist / "Archivos" / rel))


# ---- the boxes of uninstall ----

def start_on_desktop(s, *switches):
    """Setup.exe in the session's virtual desktop, as a user starts it, with the driver watching."""
    s.switches = lambda session: list(switches)
    s.start_setup()
    s.start_driver()


def box_text(s):
    """All the static text of the box up now, one block."""
    texts = []
    for i in range(8):
        try:
            texts.append(s.text(TITLE, "Static", f"#{i}"))
        except StepFailed:
            break
    return "\n".join(texts)


def expect_inside_desktop(s, what):
    left, top, right, bottom = (int(n) for n in s.d("window-rect", TITLE).split())
    width, height = (int(n) for n in DESKTOP_SIZE.split("x"))
    if left < 0 or top < 0 or right > width or bottom > height:
        raise StepFailed(f"{what} is at {left},{top}-{right},{bottom}, outside the {DESKTOP_SIZE} desktop")


@test("spanish-confirmation", launch=False)
def spanish_confirmation(s):
    """Uninstall without the silent switches asks once, in the install's language, its buttons too."""
    route = windows_path(s.route)
    run_unseen(s, "/VERYSILENT", f"/DIR={route}", "/LANG=es", code=EXIT_INSTALLED)
    before = tree(s.route)
    start_on_desktop(s, "/UNINSTALL", f"/DIR={route}", f"/RESULT={in_work(s, 'result.json')}")
    step("the confirmation, in Spanish")
    s.wait_control(TITLE, "Button", "&Sí", START_TIMEOUT)
    s.wait_control(TITLE, "Button", "&No")
    s.attach(TITLE)
    if "¿Desinstalar Pack Maruvel Sorvane 6" not in box_text(s):
        raise StepFailed(f"the confirmation is not the Spanish one: {box_text(s)!r}")
    s.shot("confirmation-es")
    s.click(TITLE, "Button", "&No")
    s.check_run_ended(EXIT_CANCELLED_BEFORE)
    r = read_result(s)
    expect("outcome", r["outcome"], "declined")
    expect("language", r["language"], "es")
    expect_tree("the route", tree(s.route), before)


class Holder:
    """A second Wine program (the driver, with no desktop) that holds a file open for reading and
    lets others only read it, as an editor would, until let go."""

    def __init__(self, s, path):
        self.proc = subprocess.Popen(["wine", str(s.driver_exe)], env=s.env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        self.ask("hold", path)

    def ask(self, *args):
        self.proc.stdin.write(("\t".join(args) + "\n").encode("utf-8"))
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().decode("utf-8", "replace")
        if not answer.startswith("ok"):
            raise StepFailed(f"the holder: {' '.join(args)}: {answer.strip()!r}")

    def let_go(self):
        self.ask("release")
        self.proc.stdin.close()
        self.proc.wait(timeout=START_TIMEOUT)


@test("list-uninstall-file-held", launch=False)
def list_uninstall_file_held(s):
    """The list's uninstall with a route file held open by another program: only that file is
    told, in use, as the direct uninstall tells it; no journal is left, so verify finds no run cut
    short; once the file is let go, the list's uninstall finishes."""
    s.dist = own_dist(s)
    copy_route(s, "Ruta de prueba")
    lay_down(s.route, OTHERS)
    before = tree(s.route)
    install(s)
    step("a route file held open by another program")
    holder = Holder(s, windows_path(s.route / PACK_FILES[1]))
    entry = listed_entries(s).get(entry_name(s.route))
    exe, arguments = split_command(entry["QuietUninstallString"][1])
    run_unseen(s, *arguments, f"/RESULT={in_work(s, 'result.json')}", exe=exe, code=EXIT_FAILED)
    others = []

    def only_the_holder():
        # The holder, and the desktop Wine opened for it.
        others[:] = [line for _, line in s.wine_processes()
                     if "driver.exe" not in line.lower() and "explorer.exe /desktop" not in line.lower()]
        return not others

    try:
        s.expect("every program of the run ended, but the holder", only_the_holder, timeout=START_TIMEOUT)
    except StepFailed:
        raise StepFailed(f"still running: {others}") from None
    r = read_result(s)
    expect("the outcome", r["outcome"], "failed")
    expect("the problems", [(p["code"], p["path"]) for p in r["problems"]],
           [("in-use", windows_path(s.route / PACK_FILES[1]))])
    folder = entry_folder(s, s.route)
    if (folder / "journal").exists():
        raise StepFailed("the uninstall left its journal")
    verify(s, EXIT_NOT_INTACT)
    holder.let_go()
    list_uninstall(s, code=EXIT_UNDONE)
    expect_tree("the route once the file is let go", tree(s.route), before)


@test("long-route-boxes", launch=False)
def long_route_boxes(s):
    """With a route of some 270 characters, the confirmation and the result stay inside the desktop."""
    name = "Rutas"
    while len(windows_path(s.work / name)) < 271:
        name += "/Una carpeta de rutas con un nombre bastante largo"
    route = copy_route(s, name)
    run_unseen(s, "/VERYSILENT", f"/DIR={route}", "/LANG=en", code=EXIT_INSTALLED)
    start_on_desktop(s, "/UNINSTALL", f"/DIR={route}")
    step(f"the confirmation, for a route of {len(route)} characters")
    s.wait_control(TITLE, "Button", "&Yes", START_TIMEOUT)
    s.attach(TITLE)
    expect_inside_desktop(s, "the confirmation")
    s.shot("long-confirmation")
    s.click(TITLE, "Button", "&Yes")
    step("what uninstall did")
    s.wait_control(TITLE, "Button", "OK")
    expect_inside_desktop(s, "the result")
    if "has been uninstalled" not in box_text(s).replace("\n", ""):
        raise StepFailed(f"the box does not say it uninstalled: {box_text(s)!r}")
    s.shot("long-result")
    s.click(TITLE, "Button", "OK")
    s.check_run_ended(EXIT_INSTALLED)


def verify(s, code, wanted_states=None, outcome="verified"):
    """Runs /VERIFY on the session's route; it writes nothing, in the route or under ProgramData."""
    program_data = unix_path(s, "C:\\ProgramData")
    before = tree(s.route, times=True), tree(program_data, times=True)
    run_unseen(s, "/VERIFY", f"/DIR={windows_path(s.route)}", "/VERYSILENT",
               f"/RESULT={in_work(s, 'verify.json')}", code=code)
    expect_tree("the route after verify", tree(s.route, times=True), before[0])
    expect_tree("ProgramData after verify", tree(program_data, times=True), before[1])
    r = read_result(s, "verify.json")
    expect("verify's outcome", r["outcome"], outcome)
    if wanted_states is not None:
        expect("verify's files", [(f["destination"], f["state"]) for f in r["files"]],
               list(zip(destinations(s), wanted_states)))


@test("verify", launch=False)
def verify_installed(s):
    """/VERIFY against the record: all four as installed gives 0; one changed and one gone give 4."""
    lay_down(s.route, OTHERS)
    install(s)
    step("as installed")
    verify(s, EXIT_INTACT, ["intact"] * 4)
    step("one changed, one gone")
    (s.route / PACK_FILES[1]).write_bytes(b"changed since\n")
    (s.route / PACK_FILES[2]).unlink()
    verify(s, EXIT_NOT_INTACT, ["intact", "changed", "missing", "intact"])


@test("verify-without-record", launch=False)
def verify_without_record(s):
    """/VERIFY on a route the pack was copied into by hand, on a machine it was never installed
    on (a session's prefix has no store): compared with the pack beside Setup.exe, and nothing
    written, not even the store."""
    for rel in PACK_FILES:
        shutil.copyfile(s.dist / "Archivos" / rel, s.route / rel)
    step("as the pack")
    verify(s, EXIT_INTACT, ["intact"] * 4)
    step("one changed")
    (s.route / PACK_FILES[3]).write_bytes(b"changed by hand\n")
    verify(s, EXIT_NOT_INTACT, ["intact", "intact", "intact", "changed"])


@test("damaged-store-content", launch=False)
def damaged_store_content(s):
    """An old content damaged in the store holds nothing up: verify names it; the uninstall gives
    back every other row, leaves that row's file as it is and moves the content, as it is, to its
    kept folder as <file>.damaged, and removes the record and the entry; an install then works."""
    route = windows_path(s.route)
    lay_down(s.route, OTHERS)
    install(s)
    night = OTHERS[PACK_FILES[3]]
    stored = entry_folder(s, s.route) / hashlib.sha256(night).hexdigest()
    if not stored.is_file():
        raise StepFailed(f"the old night texture is not stored as {stored.name}")
    damaged = b"X" + night[1:]
    stored.write_bytes(damaged)
    step("verify names it")
    verify(s, EXIT_NOT_INTACT, ["intact"] * 4)
    problems = read_result(s, "verify.json")["problems"]
    expect("verify's problems", [(p["code"], p["path"]) for p in problems],
           [("store-damaged", f"{STORE}\\routes\\{route_id(s.route)}\\{stored.name}")])
    step("the uninstall")
    run_unseen(s, "/UNINSTALL", f"/DIR={route}", "/VERYSILENT", f"/RESULT={in_work(s, 'result.json')}",
               code=EXIT_UNDONE)
    r = read_result(s)
    expect("the uninstall's outcome", r["outcome"], "uninstalled")
    found = states(r)
    d = destinations(s)
    kept = found[3][2] or ""
    if not re.fullmatch(re.escape(f"{STORE}\\kept\\{route_id(s.route)}\\") +
                        r"\d{4}-\d\d-\d\d \d\d-\d\d-\d\d( \(\d+\))?\\Textures\\Night\\Sorvane6y\.ace\.damaged", kept):
        raise StepFailed(f"the damaged content is not in a kept folder named as damaged: {found}")
    expect("files", found, [(d[0], "restored", None), (d[1], "removed", None), (d[2], "removed", None),
                            (d[3], "old-content-damaged", kept)])
    if unix_path(s, kept).read_bytes() != damaged:
        raise StepFailed(f"{kept} does not hold the damaged content as it was")
    expect_tree("the route", {rel: sha for rel, sha in tree(s.route).items() if rel in PACK_FILES},
                {PACK_FILES[0]: hashlib.sha256(OTHERS[PACK_FILES[0]]).hexdigest(),
                 PACK_FILES[3]: digest(s.dist / "Archivos" / PACK_FILES[3])})
    if entry_folder(s, s.route).exists() or entry_name(s.route) in listed_entries(s):
        raise StepFailed("the record or the entry is still there")
    step("an install again")
    install(s)
    s.check_pack_installed()
    verify(s, EXIT_INTACT, ["intact"] * 4)


# ---- an install killed while it puts its files in place ----

def kill_while_placing(s):
    """Starts an install and kills its process as soon as it has put a file in place.
    Returns the pack files that were in place by then."""
    log = s.work / "killed-log.txt"
    step("an install, killed once it puts a file in place")
    pack = {rel: ((s.dist / "Archivos" / rel).stat().st_size, digest(s.dist / "Archivos" / rel))
            for rel in PACK_FILES}
    proc = start(s, "/VERYSILENT", f"/DIR={windows_path(s.route)}", f"/LOG={windows_path(log)}")
    deadline = time.monotonic() + START_TIMEOUT
    while not log_says(log, "put in place"):
        if proc.poll() is not None:
            raise StepFailed(f"Setup.exe ended with {proc.returncode} before it put a file in place")
        if time.monotonic() > deadline:
            proc.kill()
            raise StepFailed("Setup.exe put nothing in place in time")
        time.sleep(0.001)
    # Held still while the route is looked at, then killed: the Windows process is this one.
    os.kill(proc.pid, signal.SIGSTOP)
    try:
        placed = [rel for rel, (size, sha) in pack.items()
                  if (s.route / rel).is_file() and (s.route / rel).stat().st_size == size
                  and digest(s.route / rel) == sha]
    finally:
        os.kill(proc.pid, signal.SIGKILL)
        proc.wait()
    step(f"killed with {len(placed)} of the four in place: {placed}")
    if not placed:
        raise StepFailed("no pack file was in place when the install was killed")
    if not (entry_folder(s, s.route) / "journal").is_file():
        raise StepFailed("no journal in the store after the install was killed")
    left = [rel for rel in s.files_under(s.route) if rel not in s.route_before + PACK_FILES]
    # Each temporary is hidden but the one shown just before its move, at most.
    stray = [rel for rel in left if not re.fullmatch(r"(.*/)?~[^/]+\.setup-tmp", rel)]
    shown = [rel for rel in left if rel not in stray and not hidden(s.route / rel)]
    if stray or len(shown) > 1:
        raise StepFailed(f"the killed install left more than its temporary files, hidden but one: {stray or shown}")
    return placed


# Four files of 32 MB: their read back past the cache keeps the journal there for a second or so.
@test("killed-then-install", launch=False, big_pack_mb=32)
def killed_then_install(s):
    """An install killed while placing, then a new install: the route holds the new files and
    nothing else, and its record keeps the files of before the killed run, which an uninstall
    gives back."""
    lay_down(s.route, OTHERS)
    before = tree(s.route)
    kill_while_placing(s)
    verify(s, EXIT_NOT_INTACT, outcome="interrupted")
    step("a new install")
    install(s, f"/LOG={in_work(s, 'setup-log.txt')}")
    s.check_pack_installed()
    if (entry_folder(s, s.route) / "journal").exists():
        raise StepFailed("the journal is still in the store")
    lines = read_log(s)
    if "the interrupted install is undone: the route is as it was before it" not in lines:
        raise StepFailed(f"the log does not say the interrupted install was undone: {lines}")
    step("uninstall: the files of before the killed run")
    run_unseen(s, "/UNINSTALL", f"/DIR={windows_path(s.route)}", "/VERYSILENT", code=EXIT_UNDONE)
    expect_tree("the route", tree(s.route), before)


@test("drive-gone-while-placing", launch=False, big_pack_mb=32)
def drive_gone_while_placing(s):
    """The route's drive taken away once the install has put a file in place: the run exits 4,
    keeps its journal and every old content, and says the route cannot be reached; with the drive
    back, the next install first finishes putting the old files back, and an uninstall then gives
    the user's files back."""
    lay_down(s.route, OTHERS)
    before = tree(s.route)
    drive = s.prefix / "dosdevices" / "r:"
    drive.symlink_to(s.route.parent)
    route = "R:\\" + s.route.name
    log = s.work / "gone-log.txt"
    step("an install whose drive goes once it puts a file in place")
    proc = start(s, "/VERYSILENT", f"/DIR={route}", "/LANG=en", f"/LOG={windows_path(log)}",
                 f"/RESULT={in_work(s, 'gone.json')}")
    deadline = time.monotonic() + START_TIMEOUT
    while not log_says(log, "put in place"):
        if proc.poll() is not None or time.monotonic() > deadline:
            proc.kill()
            raise StepFailed("Setup.exe put nothing in place in time")
        time.sleep(0.001)
    # Held still while the drive goes, as a disk pulled out between two of its calls.
    os.kill(proc.pid, signal.SIGSTOP)
    drive.unlink()
    os.kill(proc.pid, signal.SIGCONT)
    expect("the exit code", finish(proc), EXIT_FAILED)
    expect("the outcome", read_result(s, "gone.json")["outcome"], "failed")
    lines = read_log(s, "gone-log.txt")
    if not any(line.startswith(f'the route "{route}" cannot be reached') for line in lines):
        raise StepFailed(f"the log does not say the route cannot be reached: {lines}")
    journals = list(unix_path(s, f"{STORE}\\routes").glob("*/journal"))
    if len(journals) != 1:
        raise StepFailed(f"the journal is not kept for the next run: {journals}")
    stored = {p.name for p in journals[0].parent.iterdir()}
    for data in OTHERS.values():
        if hashlib.sha256(data).hexdigest() not in stored:
            raise StepFailed("an old content is no longer in the store")
    step("the drive back, the same install again")
    drive.symlink_to(s.route.parent)
    run_unseen(s, "/VERYSILENT", f"/DIR={route}", "/LANG=en", f"/LOG={in_work(s, 'again-log.txt')}",
               code=EXIT_INSTALLED)
    if "an install into this route was interrupted: its old files are put back first" not in read_log(s, "again-log.txt"):
        raise StepFailed("the next install did not finish putting the old files back first")
    s.check_pack_installed()
    step("uninstall: the user's files back")
    run_unseen(s, "/UNINSTALL", f"/DIR={route}", "/VERYSILENT", code=EXIT_UNDONE)
    expect_tree("the route", tree(s.route), before)


@test("killed-then-uninstall", launch=False, big_pack_mb=32)
def killed_then_uninstall(s):
    """An install killed while placing, then /UNINSTALL: the route holds exactly its files of
    before, and nothing of the killed run remains; what the uninstall undid is what it reports."""
    lay_down(s.route, OTHERS)
    before = tree(s.route)
    kill_while_placing(s)
    verify(s, EXIT_NOT_INTACT, outcome="interrupted")
    step("uninstall")
    run_unseen(s, "/UNINSTALL", f"/DIR={windows_path(s.route)}", "/VERYSILENT",
               f"/RESULT={in_work(s, 'result.json')}", code=EXIT_UNDONE)
    result = read_result(s)
    expect("outcome", result["outcome"], "uninstalled")
    if not result["files"] or any(f["state"] not in ("restored", "removed") for f in result["files"]):
        raise StepFailed(f"the files the uninstall undid: {result['files']}")
    expect_tree("the route", tree(s.route), before)
    folder = entry_folder(s, s.route)
    expect("what the killed run left in the store",
           sorted(p.name for p in folder.iterdir()) if folder.exists() else [], [])


# The phases of a run, each named by the log line that opens it: the copy, the old files kept in
# the store, placing, the uninstaller and the entry written, the commit's clean-up; and an
# uninstall putting back.
PHASES = [
    ("install", "copied "),
    ("install", "kept the file it replaces"),
    ("install", "put in place"),
    ("install", "listed in the installed programs"),
    ("install", "the install record is"),
    ("uninstall", "restored "),
]


def kill_at(s, phrase, *switches):
    """Starts Setup.exe with a log and kills it as soon as the log has the phrase."""
    log = s.work / "killed-log.txt"
    log.unlink(missing_ok=True)
    proc = start(s, *switches, f"/LOG={windows_path(log)}")
    deadline = time.monotonic() + START_TIMEOUT
    while not log_says(log, phrase):
        if proc.poll() is not None:
            if log_says(log, phrase):
                # The last phases are short: the run may end between two looks. The next run
                # must then find a whole install, which the test checks all the same.
                step(f"Setup.exe ended ({proc.returncode}) before it could be killed there")
                return
            raise StepFailed(f"Setup.exe ended with {proc.returncode} before its log said {phrase!r}")
        if time.monotonic() > deadline:
            proc.kill()
            raise StepFailed(f"the log never said {phrase!r}")
        time.sleep(0.001)
    os.kill(proc.pid, signal.SIGKILL)
    proc.wait()


@test("killed-in-each-phase", launch=False, big_pack_mb=16)
def killed_in_each_phase(s):
    """The real program killed once in each phase of an install and of an uninstall: the next
    run of the same command finishes, and an uninstall then gives the route back byte for byte,
    with nothing of the route left in the store."""
    route = windows_path(s.route)
    lay_down(s.route, OTHERS)
    before = tree(s.route)
    for run, phrase in PHASES:
        step(f"{run}, killed at {phrase.strip()!r}")
        if run == "install":
            kill_at(s, phrase, "/VERYSILENT", f"/DIR={route}")
            install(s)
            s.check_pack_installed()
            verify(s, EXIT_INTACT)
            run_unseen(s, "/UNINSTALL", f"/DIR={route}", "/VERYSILENT", code=EXIT_UNDONE)
        else:
            install(s)
            kill_at(s, phrase, "/UNINSTALL", f"/DIR={route}", "/VERYSILENT")
            # Past its journal, a killed uninstall was finished by the next run's recovery.
            step("the same uninstall again")
            got = finish(start(s, "/UNINSTALL", f"/DIR={route}", "/VERYSILENT"))
            if got not in (EXIT_UNDONE, EXIT_NOT_INSTALLED):
                raise StepFailed(f"the uninstall after the killed one exited with {got}")
        expect_tree("the route", tree(s.route), before)
        folder = entry_folder(s, s.route)
        if folder.exists():
            raise StepFailed(f"the store still holds {sorted(p.name for p in folder.iterdir())}")
        if entry_name(s.route) in listed_entries(s):
            raise StepFailed("the entry is still in the list of installed programs")


@test("uninstall-by-entry-route-gone", launch=False)
def uninstall_by_entry_route_gone(s):
    """The route folder deleted after an install over another pack's files: the entry's quiet
    uninstall removes the record and the entry, exits 0 with each file missing, and moves the
    old contents where the message and the result say."""
    lay_down(s.route, OTHERS)
    install(s)
    entry = listed_entries(s).get(entry_name(s.route))
    if entry is None:
        raise StepFailed(f"{entry_name(s.route)} is not in the list of installed programs")
    shutil.rmtree(s.route)
    exe, arguments = split_command(entry["QuietUninstallString"][1])
    run_unseen(s, *arguments, f"/RESULT={in_work(s, 'result.json')}", exe=exe, code=EXIT_UNDONE)
    result = read_result(s)
    expect("outcome", result["outcome"], "uninstalled")
    expect("states", [f["state"] for f in result["files"]], ["missing"] * 4)
    for row, rel in enumerate(PACK_FILES):
        kept = result["files"][row]["kept"]
        if rel in OTHERS:
            if not kept or unix_path(s, kept).read_bytes() != OTHERS[rel]:
                raise StepFailed(f"the old content of {rel} is not where the result says: {kept}")
        elif kept:
            raise StepFailed(f"{rel} had no old content, yet the result names {kept}")
    if entry_name(s.route) in listed_entries(s):
        raise StepFailed("the entry is still in the list of installed programs")
    if (entry_folder(s, s.route) / "record").exists():
        raise StepFailed("the record is still in the store")


# ---- journals planted in the store ----

def sealed(body):
    """A record's or journal's text with the checksum line that ends it: a crafted file that reads as intact."""
    return body + "sha256\t" + hashlib.sha256(body.encode("utf-8")).hexdigest() + "\n"


def content_text(data):
    return f"{len(data)}\t{hashlib.sha256(data).hexdigest()}"


@test("planted-journals", launch=False)
def planted_journals(s):
    """A journal planted in the route's entry, sealed with its own correct checksum, that names a
    folder outside the store: an uninstall's, whose old contents would be set aside under
    system32, and an install's, whose undoing would remove a route file and clear a user's folder.
    Each makes the next install stop with store-damaged and exit 7, writing and removing nothing
    outside the store; the install after it finds no record and installs."""
    lay_down(s.route, OTHERS)
    victim = s.work / "Victim"
    (victim / "Shapes").mkdir(parents=True)
    (victim / "Shapes" / "Sorvane6y.s").write_bytes(b"the victim's shape")
    system32 = unix_path(s, "C:\\windows\\system32")
    key = windows_path(s.route).upper()
    shape = content_text(OTHERS[PACK_FILES[0]])
    installed = content_text((s.dist / "Archivos" / PACK_FILES[1]).read_bytes())
    cases = [
        ("an uninstall journal setting aside under system32",
         f"setup-journal\t2\nkey\t{key}\nkind\tuninstall\nfolder\tC:\\windows\\system32\\planted\n"
         f"aside\t0\t{shape}\nrecord\tnone\n"),
        ("an install journal undone into a user's folder",
         f"setup-journal\t2\nkey\t{key}\nkind\tinstall\nfolder\t{windows_path(victim)}\n"
         f"change\t1\tnone\t{installed}\naside\t0\t{shape}\nrecord\ttext\tx\n"),
    ]
    for what, body in cases:
        step(what)
        install(s)
        s.check_pack_installed()
        route, elsewhere = tree(s.route), (tree(system32), tree(victim))
        (entry_folder(s, s.route) / "journal").write_text(sealed(body), encoding="utf-8", newline="")
        install(s, f"/RESULT={in_work(s, 'result.json')}", code=EXIT_REFUSED)
        r = read_result(s)
        expect("problems", [(p["code"], p["path"]) for p in r["problems"]],
               [("store-damaged", f"{STORE}\\routes\\{route_id(s.route)}\\journal")])
        expect_tree("the route", tree(s.route), route)
        expect_tree("system32", tree(system32), elsewhere[0])
        expect_tree("the user's folder", tree(victim), elsewhere[1])
        if (system32 / "planted").exists():
            raise StepFailed("a folder was made under system32")
    step("the next install finds no record")
    install(s)
    s.check_pack_installed()


if __name__ == "__main__":
    sys.exit(main(TESTS, __doc__, "undo"))
