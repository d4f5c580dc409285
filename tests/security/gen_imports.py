"""Writes a C file that imports every function Setup.exe imports, so the baseline program loads the same DLLs.

usage: gen_imports.py Setup.exe OUT.c
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import pe  # noqa: E402


def main():
    setup, out = sys.argv[1], Path(sys.argv[2])
    names = []
    for dll, functions in sorted(pe.PeFile(setup).imports().items()):
        names += [(dll, f) for f in functions if not f.startswith("#")]
    lines = ["/* Generated from Setup.exe's import table by gen_imports.py: do not edit. */", ""]
    lines += [f"extern void* __imp_{f}; /* {dll} */" for dll, f in names]
    lines += ["", "void* const* SameImports(void) {", "  static void* const all[] = {"]
    lines += [f"    &__imp_{f}," for _, f in names]
    lines += ["    0};", "  return all;", "}", ""]
    text = "\n".join(lines)
    if not out.exists() or out.read_text() != text:
        out.write_text(text)


if __name__ == "__main__":
    main()
