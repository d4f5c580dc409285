#!/usr/bin/env python3
"""Takes the README's pictures of the real Setup.exe under Wine and Xvfb into docs/screenshots/.

usage: screenshots.py [--build BUILD_DIR] [--out FOLDER]

Four runs, each on its own display and prefix: the wizard at 96 DPI in English
(every screen, and a route refused for its missing folders), the wizard at 144
DPI up to the folder browser, a /SILENT install caught in the middle of a
large pack's copy, and the wizard in high contrast up to the destination
screen with a route typed (high-contrast.exe: Wine never turns high contrast
on, so that program runs the wizard with it on and a black high-contrast
palette). The routes are made inside each prefix's drive C, so the pictures
show C:\\Rutas\\... rather than the build folder. Each picture is the desktop
trimmed to the windows on it, stored as an 8-bit palette PNG where that loses
nothing.
"""

import argparse
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from harness import EXIT_CANCELLED_BEFORE, EXIT_CANCELLED_DURING, Session, START_TIMEOUT, StepFailed  # noqa: E402
from unattended import lay_out_big_pack  # noqa: E402
from walks import (DESTINATION, FINISH, LANGUAGE, TEXTS, accept_licence, at_destination,  # noqa: E402
                   WELCOME, WELCOME_NEXT, at_finish, at_language, at_licence, at_welcome, browse_to,
                   choose_language, expect_focus, install_enabled, open_browser)

ROUTE = "C:\\Rutas\\Ruta de ejemplo"
REFUSED_ROUTE = "C:\\Rutas\\Ruta sin texturas"  # Shapes only
SILENT_TITLE = "Quillmere Beta 0.1 - Maruvel Sorvane 6"
BIG_PACK_MB = 1024  # long enough to catch the four rows copying at once under Wine


def unix_path(s, windows):
    """Where a C:\\ path of the session's prefix lies on this machine."""
    return s.prefix / "drive_c" / Path(*windows.split("\\")[1:])


def make_routes(s):
    """The example route with its three folders, and one without Textures; the first becomes the session's route."""
    route = unix_path(s, ROUTE)
    shutil.copytree(s.sample_route, route)
    (unix_path(s, REFUSED_ROUTE) / "Shapes").mkdir(parents=True)
    s.route = route
    s.route_before = s.files_under(route)


def keep(s, label, out):
    """Photographs the desktop and keeps it trimmed to its windows as out/label.png."""
    shot = s.shot(label)
    png = out / f"{label}.png"
    subprocess.run(["convert", str(shot), "-trim", "+repage", "-strip", "-define", "png:compression-level=9",
                    str(png)], check=True)
    colours = int(subprocess.run(["identify", "-format", "%k", str(png)], check=True,
                                 capture_output=True, text=True).stdout)
    if colours <= 256:  # a palette of them all: nothing is lost
        subprocess.run(["convert", str(png), "-define", "png:compression-level=9", "-strip", f"PNG8:{png}"],
                       check=True)
    print(f"  {png} ({colours} colours, {png.stat().st_size} bytes)", flush=True)


def to_destination(s, lang):
    t = TEXTS[lang]
    s.click(LANGUAGE, "Button", t["next"])
    at_licence(s, lang)
    accept_licence(s, lang)
    s.click(t["licence_title"], "Button", t["next"])
    at_destination(s, lang)


def wizard_at_96(s, out):
    """Every screen in English; the refused route's message over the destination screen."""
    lang, t = "en", TEXTS["en"]
    at_welcome(s)
    keep(s, "welcome", out)
    s.click("Quillmere BETA", "Button", "&Next/Siguiente")
    at_language(s, "es")
    keep(s, "language", out)
    choose_language(s, lang)
    s.click(LANGUAGE, "Button", t["next"])
    at_licence(s, lang)
    accept_licence(s, lang)
    keep(s, "licence", out)
    s.click(t["licence_title"], "Button", t["next"])
    at_destination(s, lang)

    s.d("set-text", DESTINATION, "Edit", "#0", REFUSED_ROUTE)
    install_enabled(s, lang)
    s.click(DESTINATION, "Button", t["install"])
    s.wait_control(DESTINATION, "Button", "OK")
    keep(s, "install-error", out)
    s.click(DESTINATION, "Button", "OK")
    s.expect("the message has gone", lambda: s.titles().count(DESTINATION) == 1)

    open_browser(s, lang)
    browse_to(s, lang, ROUTE)
    keep(s, "folder-browser", out)
    s.click(t["browser_title"], "Button", t["ok"])
    s.wait_gone(t["browser_title"])
    s.expect_equal("the path box holds the route", lambda: s.text(DESTINATION, "Edit", "#0"), ROUTE)
    keep(s, "destination", out)
    s.click(DESTINATION, "Button", t["install"])
    at_finish(s, lang)
    keep(s, "finish", out)
    s.click(FINISH, "Button", t["exit"])
    s.check_run_ended(0)


def wizard_at_144(s, out):
    """The welcome, language and folder browser screens at 144 DPI, in Spanish."""
    lang, t = "es", TEXTS["es"]
    at_welcome(s)
    keep(s, "welcome-144dpi", out)
    s.click("Quillmere BETA", "Button", "&Next/Siguiente")
    at_language(s, lang)
    keep(s, "language-144dpi", out)
    to_destination(s, lang)
    open_browser(s, lang)
    browse_to(s, lang, ROUTE)
    keep(s, "folder-browser-144dpi", out)
    s.d("close", t["browser_title"])
    s.wait_gone(t["browser_title"])
    s.d("close", DESTINATION)


def silent_copying(s, out):
    """The /SILENT window in the middle of the copy, then Cancel: the route stays as it was."""
    s.wait_window(SILENT_TITLE, START_TIMEOUT)
    s.attach(SILENT_TITLE)
    # The rows copy at once and the label names the lowest one still copying: any row is mid-copy.
    s.expect("the copy is under way",
             lambda: s.text(SILENT_TITLE, "Static", "#0").startswith("Copying "),
             START_TIMEOUT)
    keep(s, "silent", out)
    s.click(SILENT_TITLE, "Button", "&Cancel")
    got = s.wait_exit(START_TIMEOUT)
    if got != EXIT_CANCELLED_DURING:
        raise StepFailed(f"Setup.exe exited with {got}, wanted {EXIT_CANCELLED_DURING}")
    s.check_nothing_installed()


def high_contrast(s, out):
    """The welcome screen with its picture, and the destination screen in English with the route typed."""
    lang, t = "en", TEXTS["en"]
    at_welcome(s)
    keep(s, "high-contrast-welcome", out)
    s.click(WELCOME, "Button", WELCOME_NEXT)
    at_language(s, "es")
    choose_language(s, lang)
    to_destination(s, lang)
    s.click_with_mouse(DESTINATION, "Edit", "#0")
    s.type(ROUTE)
    s.expect_equal("the typed route", lambda: s.text(DESTINATION, "Edit", "#0"), ROUTE)
    install_enabled(s, lang)
    s.key("Tab", "Tab")  # the focus on Install, away from the path box's blinking caret
    expect_focus(s, DESTINATION, "Button", t["install"])
    keep(s, "high-contrast", out)
    s.d("close", DESTINATION)
    s.check_run_ended(EXIT_CANCELLED_BEFORE)


def lay_out_high_contrast(build, folder):
    """A copy of the dist folder with high-contrast.exe beside Setup.exe, which reads what Setup.exe reads."""
    dist = folder / "dist"
    shutil.copytree(build / "dist", dist)
    shutil.copy2(build / "e2e" / "high-contrast.exe", dist)
    return dist


def set_value(s, key, name, kind, data):
    """A value of the session's own registry."""
    subprocess.run(["wine", "reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f"],
                   env=s.env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run(build, source, name, take, out, dpi=96, dist=None, switches=(), program="Setup.exe",
        themed=True):
    with Session(build, f"screenshots-{name}", source, dist=dist, launch=False) as s:
        make_routes(s)
        if dpi != 96:
            set_value(s, "HKCU\\Control Panel\\Desktop", "LogPixels", "REG_DWORD", str(dpi))
        if not themed:
            # A desktop in high contrast draws no visual style: the controls take the system's colours.
            set_value(s, "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager",
                      "ThemeActive", "REG_SZ", "0")
        s.switches = lambda session: list(switches)
        s.start_setup(program)
        s.start_driver()
        take(s, out)


def main():
    source = Path(__file__).resolve().parents[2]
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=str(source / "build" / "win"),
                    help="the windows-cross build folder (with dist/ and e2e/)")
    ap.add_argument("--out", default=str(source / "docs" / "screenshots"))
    args = ap.parse_args()
    build, out = Path(args.build), Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    packs = Path(tempfile.mkdtemp(prefix="screenshots-pack-"))
    try:
        print("the wizard at 96 DPI", flush=True)
        run(build, source, "96dpi", wizard_at_96, out)
        print("the wizard at 144 DPI", flush=True)
        run(build, source, "144dpi", wizard_at_144, out, dpi=144)
        print("the /SILENT window", flush=True)
        run(build, source, "silent", silent_copying, out,
            dist=lay_out_big_pack(build, packs, BIG_PACK_MB),
            switches=["/SILENT", f"/DIR={ROUTE}", "/LANG=en"])
        print("the wizard in high contrast", flush=True)
        run(build, source, "high-contrast", high_contrast, out,
            dist=lay_out_high_contrast(build, packs / "high-contrast"), program="high-contrast.exe",
            themed=False)
    except StepFailed as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(packs, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
