#!/usr/bin/env python3
"""The end-to-end walks through the real Setup.exe: one per CTest test, plus the demo that scripts/run shows.

usage: walks.py --build BUILD_DIR --source SOURCE_DIR WALK
       walks.py --list
"""

import argparse
import json
import signal
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from harness import (EXIT_CANCELLED_BEFORE, EXIT_INSTALLED, EXIT_REFUSED, PACK_FILES,  # noqa: E402
                     START_TIMEOUT, Session, StepFailed, split_lines, windows_path)

# ---- what each screen shows ----

WELCOME = "Quillmere BETA"
LANGUAGE = "Quillmere Beta 0.1 "
DESTINATION = "Quillmere Beta 0.1 - Maruvel Sorvane 6"
FINISH = "Quillmere Beta 0.1 - Maruvel Sorvane 6"
WELCOME_NEXT = "&Next/Siguiente"
WELCOME_CANCEL = "&Cancel/Cancelar"
SPANISH = "Español / Spanish"
ENGLISH = "English / English"

TEXTS = {
    "es": {
        "next": "&Siguiente", "back": "&Atras",
        "licence_title": "Quillmere Beta 0.1 - Licencia",
        "agree": "Acepto la licencia", "disagree": "No acepto la licencia",
        "licence_file": "Licence_es.lic",
        "install": "&Instalar",
        "browser_title": "Buscar Ruta", "ok": "&Aceptar", "cancel": "&Cancelar",
        "done": "La instalación a finalizado correctamente. Haga Click en Finalizar para salir "
                "del Setup.",
        "exit": "&Finalizar",
    },
    "en": {
        "next": "&Next", "back": "&Back",
        "licence_title": "Quillmere Beta 0.1 - Licence",
        "agree": "I'm agree", "disagree": "i'm NOT agree",
        "licence_file": "Licence_en.lic",
        "install": "&Install",
        "browser_title": "Search Path", "ok": "&Ok", "cancel": "&Cancel",
        "done": "The installation had concluded correctly. Click in Exit to leave the Setup.",
        "exit": "&Exit",
    },
}

WALKS = {}
SWITCHES = {}  # walk: its command line, a function of the session


def walk(name, switches=None):
    def register(fn):
        WALKS[name] = fn
        if switches:
            SWITCHES[name] = switches
        return fn
    return register


def step(text):
    print(f"  {text}", flush=True)


# ---- the screens, one helper each, as a person goes through them ----

def at_welcome(s):
    step("welcome screen")
    s.wait_window(WELCOME, START_TIMEOUT)
    s.attach(WELCOME)
    s.wait_control(WELCOME, "Button", WELCOME_NEXT)
    s.wait_control(WELCOME, "Button", WELCOME_CANCEL)
    s.shot("welcome")


def to_language(s):
    s.click(WELCOME, "Button", WELCOME_NEXT)
    at_language(s, "es")


def at_language(s, lang):
    """The language screen with this language chosen, its buttons already renamed."""
    step(f"language screen, {lang}")
    s.wait_window(LANGUAGE)
    t = TEXTS[lang]
    s.wait_control(LANGUAGE, "Button", t["next"])
    s.wait_control(LANGUAGE, "Button", t["back"])
    if s.checked(LANGUAGE, "Button", SPANISH) != (lang == "es") or \
            s.checked(LANGUAGE, "Button", ENGLISH) != (lang == "en"):
        raise StepFailed(f"the language screen does not show {lang} chosen")
    if WELCOME in s.titles():
        raise StepFailed("the welcome screen is still open behind the language screen")


def choose_language(s, lang):
    s.click(LANGUAGE, "Button", ENGLISH if lang == "en" else SPANISH)
    at_language(s, lang)
    s.shot(f"language-{lang}")


def expected_licence(s, lang):
    raw = (s.dist / TEXTS[lang]["licence_file"]).read_bytes()
    return "".join(line + "\r\n" for line in split_lines(raw.decode("cp1252")))


def at_licence(s, lang):
    """The licence screen as laid out: the text of the file, not agreed, Next disabled."""
    t = TEXTS[lang]
    step(f"licence screen, {lang}")
    s.wait_window(t["licence_title"])
    title = t["licence_title"]
    s.wait_control(title, "Button", t["agree"])
    if not s.checked(title, "Button", t["disagree"]) or s.checked(title, "Button", t["agree"]):
        raise StepFailed(f"\"{t['disagree']}\" is not the chosen option")
    s.expect_equal("Next is disabled until the licence is accepted",
                   lambda: s.enabled(title, "Button", t["next"]), False)
    s.expect_equal("the licence text", lambda: s.text(title, "Edit", "#0"),
                   expected_licence(s, lang))
    if LANGUAGE in s.titles():
        raise StepFailed("the language screen still shows behind the licence")


def accept_licence(s, lang):
    t = TEXTS[lang]
    s.click(t["licence_title"], "Button", t["agree"])
    s.expect_equal("Next enabled once the licence is accepted",
                   lambda: s.enabled(t["licence_title"], "Button", t["next"]), True)


def to_licence(s, lang):
    s.click(LANGUAGE, "Button", TEXTS[lang]["next"])
    at_licence(s, lang)
    s.shot("licence")
    accept_licence(s, lang)
    s.shot("licence-accepted")


def at_destination(s, lang):
    """The destination screen with an empty path: Install disabled."""
    t = TEXTS[lang]
    step(f"destination screen, {lang}")
    s.wait_control(DESTINATION, "Button", t["install"])
    s.wait_control(DESTINATION, "Button", "...")
    s.expect_equal("the route path starts empty", lambda: s.text(DESTINATION, "Edit", "#0"), "")
    s.expect_equal("Install is disabled while the path is empty",
                   lambda: s.enabled(DESTINATION, "Button", t["install"]), False)
    if t["licence_title"] in s.titles():
        raise StepFailed("the licence screen still shows behind the destination screen")


def to_destination(s, lang):
    s.click(TEXTS[lang]["licence_title"], "Button", TEXTS[lang]["next"])
    at_destination(s, lang)
    s.shot("destination")


def type_route(s):
    """Clicks into the path box and types the route's Windows path on the keyboard."""
    path = windows_path(s.route)
    s.click_with_mouse(DESTINATION, "Edit", "#0")
    s.type(path)
    s.expect_equal("the typed route path", lambda: s.text(DESTINATION, "Edit", "#0"), path)


def install_enabled(s, lang):
    s.expect_equal("Install enabled once a path is there",
                   lambda: s.enabled(DESTINATION, "Button", TEXTS[lang]["install"]), True)


def at_finish(s, lang):
    t = TEXTS[lang]
    step(f"finish screen, {lang}")
    s.wait_control(FINISH, "Button", t["exit"], timeout=40)
    s.wait_control(FINISH, "Static", t["done"])
    s.expect_equal("the destination screen has gone",
                   lambda: s.d("visible", DESTINATION, "Button", t["install"]), "0")
    s.shot("finish")
    s.check_pack_installed()
    step("the four files are installed byte for byte")


def walk_to_destination(s, lang):
    at_welcome(s)
    to_language(s)
    if lang == "en":
        choose_language(s, "en")
    else:
        s.shot("language-es")
    to_licence(s, lang)
    to_destination(s, lang)


def open_browser(s, lang):
    t = TEXTS[lang]
    s.click(DESTINATION, "Button", "...")
    step("folder browser")
    s.wait_window(t["browser_title"])
    s.wait_control(t["browser_title"], "ComboBox", "#0")
    s.wait_control(t["browser_title"], "Button", t["ok"])
    s.wait_control(t["browser_title"], "Button", t["cancel"])


# ---- the walks ----

@walk("install-english-typed")
def install_english_typed(s):
    """The whole run in English, the route typed, Install pressed with Enter."""
    walk_to_destination(s, "en")
    type_route(s)
    install_enabled(s, "en")
    s.shot("destination-path")
    s.key("Return")
    at_finish(s, "en")
    s.click(FINISH, "Button", TEXTS["en"]["exit"])
    s.check_run_ended(0)


@walk("install-spanish-pasted")
def install_spanish_pasted(s):
    """The whole run in Spanish, the route pasted into the path box, every button clicked."""
    walk_to_destination(s, "es")
    s.d("set-text", DESTINATION, "Edit", "#0", windows_path(s.route))
    install_enabled(s, "es")
    s.shot("destination-path")
    s.click(DESTINATION, "Button", TEXTS["es"]["install"])
    at_finish(s, "es")
    s.click(FINISH, "Button", TEXTS["es"]["exit"])
    s.check_run_ended(0)


@walk("licence-from-the-top")
def licence_from_the_top(s):
    """The licence opens at its first line with nothing highlighted, as a reader starts it."""
    at_welcome(s)
    to_language(s)
    choose_language(s, "en")
    s.click(LANGUAGE, "Button", TEXTS["en"]["next"])
    at_licence(s, "en")
    s.shot("licence")
    title = TEXTS["en"]["licence_title"]
    first, start, end = map(int, s.d("edit-view", title, "Edit", "#0").split())
    problems = []
    if first != 0:
        problems.append(f"it opens scrolled to line {first}")
    if start != end:
        problems.append(f"characters {start} to {end} are highlighted")
    if problems:
        raise StepFailed("the licence does not open at its start: " + "; ".join(problems))
    close_ends_run(s, title)


@walk("cancel-button")
def cancel_button(s):
    at_welcome(s)
    s.click(WELCOME, "Button", WELCOME_CANCEL)
    s.check_run_ended(EXIT_CANCELLED_BEFORE)
    s.check_nothing_installed()


@walk("cancel-escape")
def cancel_escape(s):
    at_welcome(s)
    s.activate(WELCOME)
    s.key("Escape")
    s.check_run_ended(EXIT_CANCELLED_BEFORE)
    s.check_nothing_installed()


@walk("back-and-next")
def back_and_next(s):
    """Back returns to the screen before as it was left; going forward again starts afresh."""
    at_welcome(s)
    to_language(s)
    choose_language(s, "en")
    to_licence(s, "en")
    step("licence Back")
    s.click(TEXTS["en"]["licence_title"], "Button", TEXTS["en"]["back"])
    at_language(s, "en")
    s.shot("language-after-back")
    step("licence again: laid out anew, not accepted")
    s.click(LANGUAGE, "Button", TEXTS["en"]["next"])
    at_licence(s, "en")
    s.click(TEXTS["en"]["licence_title"], "Button", TEXTS["en"]["back"])
    at_language(s, "en")
    step("language Back")
    s.click(LANGUAGE, "Button", TEXTS["en"]["back"])
    s.wait_control(WELCOME, "Button", WELCOME_NEXT)
    s.expect("the language screen has gone", lambda: LANGUAGE not in s.titles())
    s.shot("welcome-after-back")
    s.click(WELCOME, "Button", WELCOME_NEXT)
    at_language(s, "es")
    s.d("close", LANGUAGE)
    s.check_run_ended(EXIT_CANCELLED_BEFORE)


def close_ends_run(s, title, code=EXIT_CANCELLED_BEFORE):
    """The close box ends the run: cancelled, unless the pack is already installed."""
    step(f"close box of \"{title}\"")
    s.d("close", title)
    s.check_run_ended(code)


@walk("close-welcome")
def close_welcome(s):
    at_welcome(s)
    close_ends_run(s, WELCOME)


@walk("close-language")
def close_language(s):
    at_welcome(s)
    to_language(s)
    close_ends_run(s, LANGUAGE)


@walk("close-licence")
def close_licence(s):
    at_welcome(s)
    to_language(s)
    to_licence(s, "es")
    close_ends_run(s, TEXTS["es"]["licence_title"])
    s.check_nothing_installed()


@walk("close-destination")
def close_destination(s):
    walk_to_destination(s, "en")
    type_route(s)
    close_ends_run(s, DESTINATION)
    s.check_nothing_installed()


@walk("close-finish")
def close_finish(s):
    walk_to_destination(s, "es")
    s.d("set-text", DESTINATION, "Edit", "#0", windows_path(s.route))
    install_enabled(s, "es")
    s.click(DESTINATION, "Button", TEXTS["es"]["install"])
    at_finish(s, "es")
    close_ends_run(s, FINISH, EXIT_INSTALLED)


@walk("close-browser")
def close_browser(s):
    """In Spanish: the folder browser's close box acts as Cancel; the destination screen stays, path untouched."""
    t = TEXTS["es"]
    walk_to_destination(s, "es")
    open_browser(s, "es")
    s.shot("browser")
    step("close box of the folder browser")
    s.d("close", t["browser_title"])
    s.wait_gone(t["browser_title"])
    s.expect_equal("the destination screen stays", lambda: s.d("running"), "1")
    s.wait_control(DESTINATION, "Button", t["install"])
    s.expect_equal("the path is untouched", lambda: s.text(DESTINATION, "Edit", "#0"), "")
    s.shot("destination-after-close")
    close_ends_run(s, DESTINATION)
    s.check_nothing_installed()


def expect_focus(s, title, cls, caption):
    s.expect_equal(f"focus on {cls} \"{caption}\"", lambda: s.focus(title),
                   (cls, caption))


@walk("keyboard-welcome")
def keyboard_welcome(s):
    """Tab walks the welcome screen's buttons in order; Alt+N is Next; Esc does nothing on the language screen."""
    at_welcome(s)
    s.activate(WELCOME)
    expect_focus(s, WELCOME, "Button", WELCOME_NEXT)
    s.key("Tab")
    expect_focus(s, WELCOME, "Button", WELCOME_CANCEL)
    s.key("Tab")
    expect_focus(s, WELCOME, "Button", WELCOME_NEXT)
    step("Alt+N")
    s.key("alt+n")
    at_language(s, "es")
    s.activate(LANGUAGE)
    step("Esc on the language screen: no Cancel there, nothing happens")
    s.key("Escape")
    time.sleep(1.0)
    at_language(s, "es")
    s.shot("language-after-escape")
    step("Enter on the language screen is Next")
    s.key("Return")
    at_licence(s, "es")
    close_ends_run(s, TEXTS["es"]["licence_title"])


@walk("keyboard-install")
def keyboard_install(s):
    """Enter goes forward only while the forward button is enabled; Tab order of the destination screen."""
    at_welcome(s)
    s.activate(WELCOME)
    s.key("Return")
    at_language(s, "es")
    choose_language(s, "en")
    s.activate(LANGUAGE)
    s.key("Return")
    at_licence(s, "en")
    title = TEXTS["en"]["licence_title"]
    step("Enter while the licence is not accepted: nothing happens")
    s.activate(title)
    s.key("Return")
    time.sleep(1.0)
    at_licence(s, "en")
    accept_licence(s, "en")
    s.activate(title)
    s.key("Return")
    at_destination(s, "en")
    step("Tab order of the destination screen")
    type_route(s)
    install_enabled(s, "en")
    expect_focus(s, DESTINATION, "Edit", windows_path(s.route))
    s.key("Tab")
    expect_focus(s, DESTINATION, "Button", "...")
    s.key("Tab")
    expect_focus(s, DESTINATION, "Button", TEXTS["en"]["install"])
    s.shot("destination-focus-install")
    step("Esc on the destination screen: nothing happens")
    s.key("Escape")
    time.sleep(1.0)
    s.wait_control(DESTINATION, "Button", TEXTS["en"]["install"])
    s.key("Return")
    at_finish(s, "en")
    s.activate(FINISH)
    s.key("Return")
    s.check_run_ended(0)


def row_point(s, title, cls, row):
    x, y = s.d("row-point", title, cls, "#0", row).split()
    return int(x), int(y)


def folder_rows(s, title):
    return [row.strip().lower() for row in s.d("list-items", title, "ListBox", "#0").splitlines()]


def pick_drive(s, title, drive):
    """Opens the drive drop-down with the mouse and clicks the drive's row."""
    s.click_with_mouse(title, "ComboBox", "#0")
    s.expect("the drive list opens", lambda: s.d("dropped", title) == "1")
    s.mouse_click(*row_point(s, title, "ComboBox", drive.lower()))
    s.expect("the drive list closes", lambda: s.d("dropped", title) == "0")


def shows_drive(s, title, drive):
    """The drive list reads this drive and the folder list starts at its root."""
    rows = folder_rows(s, title)
    return (s.d("selected", title, "ComboBox", "#0").lower().startswith(drive.lower())
            and bool(rows) and rows[0] == drive.lower() + "\\")


def browse_to(s, lang, path):
    """With the mouse, as a person: picks the drive, goes to its root, then double-clicks each
    folder of the Windows path down."""
    title = TEXTS[lang]["browser_title"]
    drive, *parts = path.split("\\")
    step(f"browse to {path}")
    drives = s.d("list-items", title, "ComboBox", "#0").lower().splitlines()
    if any(row.startswith("q:") for row in drives):
        step("the CD-ROM drive q: has no medium: the lists go back to c: quietly")
        pick_drive(s, title, "q:")
        s.expect("the browser shows c:", lambda: shows_drive(s, title, "c:"))
        if s.titles().count(title) != 1 or len(s.titles()) != 2:
            raise StepFailed(f"a window appeared for the drive with no medium: {s.titles()}")
    else:
        pick_drive(s, title, "c:")
        s.expect("the browser shows c:", lambda: shows_drive(s, title, "c:"))
    pick_drive(s, title, drive)
    s.expect(f"the browser shows {drive}", lambda: shows_drive(s, title, drive))
    for i, part in enumerate([""] + parts):
        row = part or drive + "\\"
        s.expect(f"the folder list offers {row}", lambda: row.lower() in folder_rows(s, title))
        s.mouse_click(*row_point(s, title, "ListBox", row), repeat=2)
        opened = "\\".join([drive, *parts[:i]]) if i else drive + "\\"
        s.expect(f"the browser's path label shows {opened}",
                 lambda: any(_same_path(label, opened) for label in _statics(s, title)))
    return path


def _same_path(a, b):
    return a.rstrip("\\").lower() == b.rstrip("\\").lower()


def _statics(s, title):
    out, i = [], 0
    while True:
        try:
            out.append(s.text(title, "Static", f"#{i}"))
        except StepFailed:
            return out
        i += 1


@walk("browser-install")
def browser_install(s):
    """The folder browser: Esc cancels it; browsing to the route and OK fills the path; Install."""
    lang = "en"
    t = TEXTS[lang]
    walk_to_destination(s, lang)
    open_browser(s, lang)
    step("Esc in the folder browser is Cancel")
    s.activate(t["browser_title"])
    s.key("Escape")
    s.wait_gone(t["browser_title"])
    s.expect_equal("the path is untouched", lambda: s.text(DESTINATION, "Edit", "#0"), "")
    open_browser(s, lang)
    path = browse_to(s, lang, windows_path(s.route))
    s.expect_equal("OK is enabled once a folder is open",
                   lambda: s.enabled(t["browser_title"], "Button", t["ok"]), True)
    s.shot("browser-route")
    s.click(t["browser_title"], "Button", t["ok"])
    s.wait_gone(t["browser_title"])
    s.expect("the path box holds the browsed route",
             lambda: _same_path(s.text(DESTINATION, "Edit", "#0"), path))
    install_enabled(s, lang)
    s.shot("destination-browsed")
    s.click(DESTINATION, "Button", t["install"])
    at_finish(s, lang)
    s.click(FINISH, "Button", t["exit"])
    s.check_run_ended(0)


def route_and_english(s):
    return [f"/DIR={windows_path(s.route)}", "/LANG=en"]


@walk("preset-route-english", switches=route_and_english)
def preset_route_english(s):
    """/DIR and /LANG fill the wizard at each load: English chosen, the route in the path box."""
    t = TEXTS["en"]
    at_welcome(s)
    s.click(WELCOME, "Button", WELCOME_NEXT)
    at_language(s, "en")
    s.shot("language-preset")
    step("Spanish chosen, Back, Next: the language screen loads with English again")
    choose_language(s, "es")
    s.click(LANGUAGE, "Button", TEXTS["es"]["back"])
    s.wait_control(WELCOME, "Button", WELCOME_NEXT)
    s.expect("the language screen has gone", lambda: LANGUAGE not in s.titles())
    s.click(WELCOME, "Button", WELCOME_NEXT)
    at_language(s, "en")
    to_licence(s, "en")
    s.click(t["licence_title"], "Button", t["next"])
    step("destination screen: the route already in the path box")
    s.wait_control(DESTINATION, "Button", t["install"])
    s.expect_equal("the path box holds the route", lambda: s.text(DESTINATION, "Edit", "#0"),
                   windows_path(s.route))
    install_enabled(s, "en")
    s.shot("destination-preset")
    s.click(DESTINATION, "Button", t["install"])
    at_finish(s, "en")
    s.click(FINISH, "Button", t["exit"])
    s.check_run_ended(EXIT_INSTALLED)


def result_of(s):
    return json.loads((s.work / "result.json").read_text(encoding="utf-8"))


def r3_and_result(s):
    return [f"/DIR={windows_path(s.work / 'r3')}", f"/RESULT={windows_path(s.work / 'result.json')}"]


@walk("edited-route-result", switches=r3_and_result)
def edited_route_result(s):
    """/DIR names r3; the path is edited to the route on the destination screen and installed into:
    the result names the route the files went to."""
    t = TEXTS["en"]
    at_welcome(s)
    to_language(s)
    choose_language(s, "en")
    to_licence(s, "en")
    s.click(t["licence_title"], "Button", t["next"])
    s.wait_control(DESTINATION, "Button", t["install"])
    s.expect_equal("the path box holds /DIR", lambda: s.text(DESTINATION, "Edit", "#0"),
                   windows_path(s.work / "r3"))
    step("the path edited to the route")
    s.d("set-text", DESTINATION, "Edit", "#0", windows_path(s.route))
    s.click(DESTINATION, "Button", t["install"])
    at_finish(s, "en")
    s.click(FINISH, "Button", t["exit"])
    s.check_run_ended(EXIT_INSTALLED)
    s.check_pack_installed()
    r = result_of(s)
    if (r["outcome"], r["route"], r["language"]) != ("installed", windows_path(s.route), "en"):
        raise StepFailed(f"the result says {r['outcome']} into {r['route']!r} in {r['language']}")


def missing_route_result_and_log(s):
    return [f"/DIR={windows_path(s.work / 'no route here')}", f"/RESULT={windows_path(s.work / 'result.json')}",
            f"/LOG={windows_path(s.work / 'log.txt')}"]


@walk("spanish-result", switches=missing_route_result_and_log)
def spanish_result(s):
    """Español chosen on an English system: the refusal's box, its button, the log and the result all Spanish."""
    t = TEXTS["es"]
    at_welcome(s)
    to_language(s)
    choose_language(s, "en")
    choose_language(s, "es")
    to_licence(s, "es")
    s.click(t["licence_title"], "Button", t["next"])
    s.wait_control(DESTINATION, "Button", t["install"])
    install_enabled(s, "es")
    s.click(DESTINATION, "Button", t["install"])
    step("the refusal, in Spanish, its button too")
    s.wait_control(DESTINATION, "Button", "Aceptar")
    s.shot("refused-es")
    s.click(DESTINATION, "Button", "Aceptar")
    s.expect("the box has gone", lambda: "Aceptar" not in s.d("controls", DESTINATION))
    s.d("close", DESTINATION)
    s.check_run_ended(EXIT_REFUSED)
    r = result_of(s)
    if (r["outcome"], r["language"]) != ("refused", "es"):
        raise StepFailed(f"the result says {r['outcome']} in {r['language']}")
    messages = [p["message"] for p in r["problems"]]
    if not messages or not all(m.startswith("No existe la carpeta") for m in messages):
        raise StepFailed(f"the problems are not in Spanish: {messages}")
    log = (s.work / "log.txt").read_text(encoding="utf-8")
    if "language: es (chosen on the language screen)" not in log or "language: en" in log:
        raise StepFailed(f"the log does not follow the choice: {log}")


def box_rect(s):
    return tuple(int(n) for n in s.d("box-rect", DESTINATION).split())


@walk("long-route-refusals")
def long_route_refusals(s):
    """Refusals one after another on the destination screen, the last for a route of 249 characters:
    each box lies wholly on the desktop, over the middle of the wizard where it fits, and is as wide
    as its text needs, not more."""
    from harness import DESKTOP_SIZE
    walk_to_destination(s, "en")
    width, height = (int(n) for n in DESKTOP_SIZE.split("x"))
    wizard = tuple(int(n) for n in s.d("window-rect", DESTINATION).split())
    base = windows_path(s.work / "no route here")
    long_route = base
    while len(long_route) < 249:
        long_route += "\\Una carpeta con un nombre largo"
    long_route = long_route[:249]
    for i, route in enumerate([base, base + " 2", long_route]):
        step(f"refusal {i + 1}, for a route of {len(route)} characters")
        s.d("set-text", DESTINATION, "Edit", "#0", route)
        install_enabled(s, "en")
        s.click(DESTINATION, "Button", TEXTS["en"]["install"])
        s.wait_control(DESTINATION, "Button", "OK")
        left, top, right, bottom = box_rect(s)
        if left < 0 or top < 0 or right > width or bottom > height:
            raise StepFailed(f"box {i + 1} is at {left},{top}-{right},{bottom}, off the {DESKTOP_SIZE} desktop")
        if right - left <= width - 4:
            centre, wanted = (left + right) // 2, (wizard[0] + wizard[2]) // 2
            fits = wanted - (right - left) // 2 >= 0 and wanted + (right - left) // 2 <= width
            if fits and abs(centre - wanted) > 2:
                raise StepFailed(f"box {i + 1} is centred at x={centre}, the wizard at x={wanted}")
        text = int(s.d("box-text-width", DESTINATION))
        print(f"  box {i + 1}: {right - left} px wide at {left},{top} for {text} px of text")
        # Beside the text: the icon, the margins and the frame, and a twelfth of the text to spare.
        if right - left > text + text // 12 + 140:
            raise StepFailed(f"box {i + 1} is {right - left} px wide for {text} px of text")
        s.shot(f"refusal-{i + 1}")
        s.click(DESTINATION, "Button", "OK")
        s.expect("the box has gone", lambda: "OK" not in s.d("controls", DESTINATION))
    s.d("close", DESTINATION)
    s.check_run_ended(EXIT_REFUSED)


@walk("demo")
def demo(s):
    """What scripts/run shows with no display: a whole install, every screen photographed."""
    install_english_typed(s)
    print(f"installed into {windows_path(s.route)}: {', '.join(PACK_FILES)}")


# ---- running one walk ----

WALK_LIMIT_S = 110  # CTest stops a walk at 120 s; stopping first still cleans up


def _out_of_time(signum, frame):
    raise StepFailed(f"the walk took longer than {WALK_LIMIT_S} s")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", help="the windows-cross build folder (with dist/ and e2e/)")
    ap.add_argument("--source", default=str(Path(__file__).resolve().parents[2]))
    ap.add_argument("--route", help="install into this route folder and keep it (demo)")
    ap.add_argument("--list", action="store_true", help="print the walks' names")
    ap.add_argument("walk", nargs="?")
    args = ap.parse_args()
    if args.list:
        print("\n".join(WALKS))
        return 0
    if not args.build or args.walk not in WALKS:
        ap.error(f"give --build and one of: {', '.join(WALKS)}")
    signal.signal(signal.SIGALRM, _out_of_time)
    signal.alarm(WALK_LIMIT_S)
    print(f"walk {args.walk}", flush=True)
    started = time.monotonic()
    try:
        with Session(args.build, args.walk, args.source, route=args.route,
                     switches=SWITCHES.get(args.walk)) as s:
            WALKS[args.walk](s)
    except StepFailed as e:
        print(f"FAILED {args.walk}: {e}", file=sys.stderr)
        return 1
    finally:
        signal.alarm(0)
    print(f"passed {args.walk} in {time.monotonic() - started:.1f} s; "
          f"screenshots in {s.shots}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
