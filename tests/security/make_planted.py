"""Builds the DLLs that the planting test puts beside Setup.exe, one per system DLL name worth trying.

Each is planted.c linked under that name, exporting every function of Wine's builtin of the same
name as a forwarder to the copy in C:\\windows\\system32, so a program that loads it keeps working
and the planted copy only leaves its mark. The names: the usual planting targets, every DLL that
Setup.exe imports, and every "*.dll" its text names (what it may load at run time); less the
KnownDLLs, which Windows always takes from System32, and the few that Wine must load itself.
A usual target that Wine lacks is planted with no exports: only a load by its name could find it.

usage: make_planted.py --cc CC --source planted.c --builtins DIR --setup Setup.exe --out DIR NAME...
Writes DIR/<name>.dll for each and DIR/planted.txt: one "name<TAB>why" line per DLL.
"""

import argparse
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import pe  # noqa: E402

# Windows 7 to 11 load these from System32 whatever the search order (the list common to both).
KNOWN_DLLS = {
    "advapi32", "clbcatq", "comdlg32", "difxapi", "gdi32", "imagehlp", "imm32", "kernel32",
    "msctf", "msvcrt", "normaliz", "nsi", "ole32", "oleaut32", "psapi", "rpcrt4", "sechost",
    "setupapi", "shell32", "shlwapi", "user32", "wldap32", "ws2_32",
}

# Wine refuses a native copy of its core (or it could not start a process at all).
WINE_CORE = {"ntdll", "kernelbase", "win32u", "wow64", "wow64win", "wow64cpu"}


def candidates(setup, fixed):
    """{name: why}, in the order a reader expects: the fixed list, imports, then names in the text."""
    image = pe.PeFile(setup)
    found = {}
    for name in fixed:
        found.setdefault(name.lower(), "usual target")
    for dll in image.imported_dlls():
        found.setdefault(dll[:-4] if dll.endswith(".dll") else dll, "imported by Setup.exe")
    for dll in sorted(image.dll_names_in_strings()):
        base = dll[:-4]
        found.setdefault(base, "named in Setup.exe")
    return found


def write_def(path, name, exports):
    lines = [f"LIBRARY {name}.dll", "EXPORTS"]
    for export, _ in exports:
        lines.append(f'"{export}" = "C:\\windows\\system32\\{name}.{export}"')
    path.write_text("\n".join(lines) + "\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cc", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--builtins", required=True)
    ap.add_argument("--setup", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()

    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    for old in out.glob("*.dll"):
        old.unlink()
    obj = out / "planted.o"
    subprocess.run([args.cc, "-c", "-O2", "-o", str(obj), args.source], check=True)

    builtins = Path(args.builtins)
    planted, skipped = [], []
    for name, why in candidates(args.setup, args.names).items():
        if name in KNOWN_DLLS or name in WINE_CORE:
            skipped.append(f"{name} ({'KnownDLL' if name in KNOWN_DLLS else 'Wine core'})")
            continue
        builtin = builtins / f"{name}.dll"
        if builtin.is_file():
            exports = pe.PeFile(builtin).exports()
        elif why == "usual target":
            # Wine has no such DLL, so nothing of Wine's imports it: only a load by name would find it.
            exports = []
            why += ", no Wine builtin: exports nothing"
        else:
            continue  # a fragment of text that names no DLL of the system
        deffile = out / f"{name}.def"
        write_def(deffile, name, exports)
        subprocess.run([args.cc, "-shared", "-nostdlib", "-Wl,-e,PlantedEntry", "-o",
                        str(out / f"{name}.dll"), str(obj), str(deffile), "-lkernel32"], check=True)
        deffile.unlink()
        planted.append(f"{name}\t{why}")
    obj.unlink()
    (out / "planted.txt").write_text("\n".join(planted) + "\n")
    (out / "not-planted.txt").write_text("\n".join(skipped) + "\n")
    print(f"planted {len(planted)} DLLs in {out}; not planted: {', '.join(skipped)}")


if __name__ == "__main__":
    main()
