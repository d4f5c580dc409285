"""Checks of the shipped Setup.exe image itself: exploit mitigations in the PE header, the embedded
manifest, and the DLLs it imports.

usage: image_checks.py flags|manifest|imports Setup.exe [CONTROL.exe]
Exit 0 when Setup.exe passes and the control image (built without the mitigations and the
manifest) fails, so a reader that saw nothing could not pass; 1 with the reasons otherwise. The
manifest and the imports are also checked broken on purpose: each break must be caught.
"""

import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import pe  # noqa: E402

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
WS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
WS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
COMMON_CONTROLS = "Microsoft.Windows.Common-Controls"


def check_flags(image):
    """ASLR with a 64-bit address space, DEP and no Terminal Server compatibility shims: the loader
    honours them only if the header asks; and the stack protector's handler, linked only when some
    function checks its canary."""
    problems = []
    wanted = {"DYNAMIC_BASE (ASLR)": pe.DYNAMIC_BASE,
              "HIGH_ENTROPY_VA (64-bit ASLR)": pe.HIGH_ENTROPY_VA,
              "NX_COMPAT (DEP)": pe.NX_COMPAT,
              "TERMINAL_SERVER_AWARE": pe.TERMINAL_SERVER_AWARE}
    flags = image.dll_characteristics
    for name, bit in wanted.items():
        if not flags & bit:
            problems.append(f"DllCharacteristics {flags:#06x} lacks {name}")
    # ASLR needs relocations: a linker that strips them makes DYNAMIC_BASE a dead letter.
    if image.characteristics & 0x0001:
        problems.append("the image has IMAGE_FILE_RELOCS_STRIPPED: ASLR cannot move it")
    # libssp's __stack_chk_fail, the one place that message is written from.
    if b"*** stack smashing detected ***" not in image.data:
        problems.append("no stack protector: nothing calls __stack_chk_fail")
    return problems


# Static imports are resolved before any code of Setup.exe runs, so they must come from where no one
# can plant a DLL: the KnownDLLs of every Windows from 7 to 11 (the system maps them from System32),
# ntdll (always System32's), the API sets (no file at all), and comctl32, which the manifest's
# dependency on version 6 takes from the side-by-side store.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "comdlg32.dll", "difxapi.dll", "gdi32.dll", "imagehlp.dll", "imm32.dll",
    "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll", "nsi.dll", "ole32.dll", "oleaut32.dll",
    "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "wldap32.dll", "ws2_32.dll", "ntdll.dll",
}
SIDE_BY_SIDE = {"comctl32.dll"}


def check_import_list(dlls, common_controls_6):
    if "kernel32.dll" not in dlls:
        return [f"the imports read are {dlls}, without kernel32.dll: the reader saw nothing"]
    problems = [f"imports {dll}, which the system may load from beside the program"
                for dll in dlls
                if dll not in KNOWN_DLLS | SIDE_BY_SIDE and not dll.startswith(("api-ms-win-", "ext-ms-win-"))]
    if "comctl32.dll" in dlls and not common_controls_6:
        problems.append("imports comctl32.dll without the manifest's dependency on version 6")
    return problems


def check_imports(image):
    data = image.resource(pe.RT_MANIFEST, 1)
    has_v6 = data is not None and not any("common controls" in p for p in check_manifest_xml(data))
    dlls = image.imported_dlls()
    problems = check_import_list(dlls, has_v6)
    # Each must be caught, or the check above proves nothing.
    broken = [("a DLL a user could plant", dlls + ["version.dll"], has_v6),
              ("comctl32 without the manifest", sorted(set(dlls) | {"comctl32.dll"}), False),
              ("nothing read", [], has_v6)]
    for what, imports, v6 in broken:
        if not check_import_list(imports, v6):
            problems.append(f"{what}: the check passed it")
    return problems


def _attr(element, name):
    return element.get(name) if element is not None else None


def check_manifest(image):
    manifests = {key: data for key, data in image.resources().items() if key[0] == pe.RT_MANIFEST}
    if not manifests:
        return ["no RT_MANIFEST resource is embedded"]
    ids = sorted({key[1] for key in manifests}, key=str)
    problems = []
    if ids != [1]:
        problems.append(f"manifest resource ids are {ids}; an exe's manifest must be id 1 alone")
    data = image.resource(pe.RT_MANIFEST, 1)
    if data is None:
        return problems
    return problems + check_manifest_xml(data)


def _in_text(element, value):
    """Replaces the text of every <element ...>text</element>."""
    return lambda d: re.sub(rb"(<" + element + rb"\b[^>]*>)[^<]*", rb"\1" + value, d)


def _in_tag(marker, attribute, value):
    """Replaces an attribute's value inside the tag that holds the marker."""
    def mutate(d):
        def fix(tag):
            return re.sub(attribute + rb'="[^"]*"', attribute + b'="' + value + b'"', tag.group())
        return re.sub(rb"<[^<>]*" + marker + rb"[^<>]*>", fix, d)
    return mutate


# Each breaks one promise of the manifest; the check must notice every one of them.
MUTATIONS = [
    ("asks for no elevation", _in_tag(rb"requestedExecutionLevel", rb"level", b"asInvoker")),
    ("old common controls", _in_tag(rb"Microsoft\.Windows\.Common-Controls", rb"version", b"5.82.0.0")),
    ("no PerMonitorV2", _in_text(rb"dpiAwareness", b"PerMonitor")),
    ("no legacy per-monitor flag", _in_text(rb"dpiAware", b"true")),
    ("no long paths", _in_text(rb"longPathAware", b"false")),
]


def check_mutations(data):
    """The promises that the check would miss if the manifest broke them (should be none)."""
    missed = []
    for what, mutate in MUTATIONS:
        broken = mutate(data)
        if broken == data:
            missed.append(f"{what}: found nothing to break")
        elif not check_manifest_xml(broken):
            missed.append(f"{what}: the check passed the broken manifest")
    return missed


def check_manifest_xml(data):
    problems = []
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        return problems + [f"the manifest is not well-formed XML: {e}"]
    if root.tag != f"{{{ASM_V1}}}assembly":
        problems.append(f"the manifest's root is {root.tag}, not an asm.v1 assembly")

    level = root.find(f".//{{{ASM_V3}}}requestedExecutionLevel")
    if _attr(level, "level") != "highestAvailable":
        problems.append(f"requestedExecutionLevel is {_attr(level, 'level')!r}, wanted 'highestAvailable'")
    if _attr(level, "uiAccess") not in (None, "false"):
        problems.append(f"uiAccess is {_attr(level, 'uiAccess')!r}, wanted 'false'")

    controls = [a for a in root.iter(f"{{{ASM_V1}}}assemblyIdentity")
                if a.get("name") == COMMON_CONTROLS]
    if not controls:
        problems.append("no dependency on the common controls")
    else:
        c = controls[0]
        if not (c.get("version") or "").startswith("6."):
            problems.append(f"common controls version {c.get('version')!r}, wanted 6")
        if (c.get("publicKeyToken") or "").lower() != "6595b64144ccf1df":
            problems.append(f"common controls publicKeyToken {c.get('publicKeyToken')!r}")
        if c.get("processorArchitecture") not in ("*", "amd64"):
            problems.append(f"common controls for {c.get('processorArchitecture')!r}, not this exe")

    awareness = root.find(f".//{{{WS_2016}}}dpiAwareness")
    modes = [m.strip() for m in (awareness.text or "").split(",")] if awareness is not None else []
    if not modes or modes[0] != "PerMonitorV2":
        problems.append(f"dpiAwareness is {modes}, wanted PerMonitorV2 first")
    legacy = root.find(f".//{{{WS_2005}}}dpiAware")
    if legacy is None or (legacy.text or "").strip().lower() not in ("true/pm", "per monitor"):
        # Windows before 10 1607 read only this one.
        problems.append(f"dpiAware is {None if legacy is None else legacy.text!r}, wanted true/pm")
    long_paths = root.find(f".//{{{WS_2016}}}longPathAware")
    if long_paths is None or (long_paths.text or "").strip().lower() != "true":
        problems.append("longPathAware is not true")
    return problems


def main():
    checks = {"flags": check_flags, "manifest": check_manifest, "imports": check_imports}
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in checks:
        print(__doc__, file=sys.stderr)
        return 2
    check = checks[sys.argv[1]]
    image = pe.PeFile(sys.argv[2])
    problems = check(image)
    for p in problems:
        print(f"{sys.argv[2]}: {p}")
    if not problems:
        print(f"{sys.argv[2]}: {sys.argv[1]} ok (DllCharacteristics {image.dll_characteristics:#06x})")
    if sys.argv[1] == "manifest" and not problems:
        missed = check_mutations(image.resource(pe.RT_MANIFEST, 1))
        problems += missed
        if not missed:
            print(f"each of {len(MUTATIONS)} broken copies of the manifest is caught")
    if len(sys.argv) == 4:
        caught = check(pe.PeFile(sys.argv[3]))
        if caught:
            print(f"control {sys.argv[3]} fails as it must: {'; '.join(caught)}")
        else:
            problems.append("the control image passed: the check cannot tell")
            print(f"control {sys.argv[3]} passed the check, which therefore proves nothing")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
