"""Reads what the security checks need from a 64-bit PE file: header flags, imports, exports, resources.

Only the standard library, and only the parts of the format that MinGW's linker writes.
"""

import struct
from pathlib import Path

# IMAGE_OPTIONAL_HEADER.DllCharacteristics bits.
HIGH_ENTROPY_VA = 0x0020
DYNAMIC_BASE = 0x0040
FORCE_INTEGRITY = 0x0080
NX_COMPAT = 0x0100
TERMINAL_SERVER_AWARE = 0x8000

RT_MANIFEST = 24

_EXPORT, _IMPORT, _RESOURCE = 0, 1, 2


class PeError(Exception):
    """The file is not a PE image this reader understands."""


class PeFile:
    def __init__(self, path):
        self.path = Path(path)
        self.data = self.path.read_bytes()
        d = self.data
        if d[:2] != b"MZ":
            raise PeError(f"{path}: no MZ header")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise PeError(f"{path}: no PE signature")
        coff = pe + 4
        self.machine, nsections, _, _, _, opt_size, self.characteristics = struct.unpack_from(
            "<HHIIIHH", d, coff)
        opt = coff + 20
        magic = struct.unpack_from("<H", d, opt)[0]
        if magic != 0x20B:
            raise PeError(f"{path}: not a PE32+ (64-bit) image (magic {magic:#x})")
        self.dll_characteristics = struct.unpack_from("<H", d, opt + 70)[0]
        ndirs = struct.unpack_from("<I", d, opt + 108)[0]
        self.directories = [struct.unpack_from("<II", d, opt + 112 + 8 * i) for i in range(ndirs)]
        self.sections = []
        table = opt + opt_size
        for i in range(nsections):
            name, vsize, va, rawsize, rawptr = struct.unpack_from("<8sIIII", d, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode("ascii", "replace"), va,
                                  max(vsize, rawsize), rawptr, rawsize))

    # ---- addressing ----

    def offset(self, rva):
        for _, va, size, rawptr, rawsize in self.sections:
            if va <= rva < va + size:
                if rva - va >= rawsize:
                    raise PeError(f"RVA {rva:#x} lies in uninitialised data")
                return rawptr + rva - va
        raise PeError(f"RVA {rva:#x} is in no section")

    def cstring(self, rva):
        start = self.offset(rva)
        end = self.data.index(b"\0", start)
        return self.data[start:end].decode("ascii", "replace")

    def directory(self, index):
        if index >= len(self.directories):
            return 0, 0
        return self.directories[index]

    # ---- imports ----

    def imports(self):
        """{dll name as written: [imported function names, '#ordinal' for ordinals]}."""
        rva, size = self.directory(_IMPORT)
        out = {}
        if not rva:
            return out
        pos = self.offset(rva)
        while True:
            lookup, _, _, name_rva, first_thunk = struct.unpack_from("<IIIII", self.data, pos)
            if not name_rva:
                return out
            names = []
            thunk = self.offset(lookup or first_thunk)
            while True:
                entry = struct.unpack_from("<Q", self.data, thunk)[0]
                if not entry:
                    break
                if entry & (1 << 63):
                    names.append(f"#{entry & 0xFFFF}")
                else:
                    names.append(self.cstring((entry & 0x7FFFFFFF) + 2))
                thunk += 8
            out[self.cstring(name_rva)] = names
            pos += 20

    def imported_dlls(self):
        return sorted({name.lower() for name in self.imports()})

    # ---- exports ----

    def exports(self):
        """[(name, forwarder or None)] for every export that has a name."""
        rva, size = self.directory(_EXPORT)
        if not rva:
            return []
        pos = self.offset(rva)
        (_, _, _, _, _, base, nfuncs, nnames, funcs, names, ordinals) = struct.unpack_from(
            "<IIHHIIIIIII", self.data, pos)
        out = []
        for i in range(nnames):
            name = self.cstring(struct.unpack_from("<I", self.data, self.offset(names) + 4 * i)[0])
            index = struct.unpack_from("<H", self.data, self.offset(ordinals) + 2 * i)[0]
            target = struct.unpack_from("<I", self.data, self.offset(funcs) + 4 * index)[0]
            forwarder = self.cstring(target) if rva <= target < rva + size else None
            out.append((name, forwarder))
        return out

    # ---- resources ----

    def resources(self):
        """{(type, name, language): bytes}, where type and name are ints or strings."""
        rva, _ = self.directory(_RESOURCE)
        out = {}
        if not rva:
            return out
        root = self.offset(rva)

        def entries(table):
            named, ids = struct.unpack_from("<HH", self.data, table + 12)
            for i in range(named + ids):
                key, value = struct.unpack_from("<II", self.data, table + 16 + 8 * i)
                if key & 0x80000000:
                    at = root + (key & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", self.data, at)[0]
                    key = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield key, value

        for rtype, tvalue in entries(root):
            if not tvalue & 0x80000000:
                continue
            for name, nvalue in entries(root + (tvalue & 0x7FFFFFFF)):
                if not nvalue & 0x80000000:
                    continue
                for lang, leaf in entries(root + (nvalue & 0x7FFFFFFF)):
                    data_rva, size = struct.unpack_from("<II", self.data, root + leaf)
                    start = self.offset(data_rva)
                    out[(rtype, name, lang)] = self.data[start:start + size]
        return out

    def resource(self, rtype, name):
        """The first language's data of that resource, or None."""
        for (t, n, _), data in sorted(self.resources().items(), key=lambda kv: str(kv[0][2])):
            if t == rtype and n == name:
                return data
        return None

    # ---- strings, for DLL names a program may load at run time ----

    def dll_names_in_strings(self):
        """Lower-case names ending in .dll that appear as ASCII or UTF-16 text anywhere in the file."""
        import re
        found = set()
        for m in re.finditer(rb"[A-Za-z0-9_.\-]{1,64}\.[dD][lL][lL](?![A-Za-z0-9])", self.data):
            found.add(m.group().decode("ascii").lower())
        for m in re.finditer(rb"(?:[A-Za-z0-9_.\-]\x00){1,64}\.\x00[dD]\x00[lL]\x00[lL]\x00", self.data):
            name = m.group().decode("utf-16-le").lower()
            found.add(name)
            # The last letter of an ASCII string before it reads as UTF-16 too ("...ExW\0ntdll").
            found.add(name[1:])
        return {n.split("\\")[-1] for n in found if not n.startswith(".")}
