#!/usr/bin/env python3
"""Writes the linker map file of a program: its code symbols from `nm`, in
the map-file form the crash report reads ("  Address   Publics by Value
Rva+Base   Lib:Object" and one row "SSSS:OOOOOOOO name address" per symbol).

Segment 1 is the program's code: the first executable loadable segment of
the ELF file; offsets count from its start and addresses are the link-time
addresses (the crash report moves them to where the program was loaded, by
the row of KnownFunctionAddress, which carries its decorated name).

usage: write-map-file.py <nm> <program> <map file>
"""
import os
import struct
import subprocess
import sys

KNOWN_FUNCTION = "_Z20KnownFunctionAddressv"
KNOWN_FUNCTION_DECORATED = "?KnownFunctionAddress@@YAXXZ"
HEADER = "  Address         Publics by Value              Rva+Base       Lib:Object"


def code_segment(path):
    """(start, size) of the first executable PT_LOAD segment of an ELF64 file."""
    with open(path, "rb") as f:
        ident = f.read(64)
        if ident[:4] != b"\x7fELF" or ident[4] != 2:
            raise SystemExit(f"{path}: not a 64-bit ELF file")
        phoff, = struct.unpack_from("<Q", ident, 0x20)
        phentsize, phnum = struct.unpack_from("<HH", ident, 0x36)
        f.seek(phoff)
        table = f.read(phentsize * phnum)
    for i in range(phnum):
        p_type, p_flags, _off, p_vaddr, _pa, _filesz, p_memsz, _al = struct.unpack_from("<IIQQQQQQ", table, i * phentsize)
        if p_type == 1 and p_flags & 1:
            return p_vaddr, p_memsz
    raise SystemExit(f"{path}: no executable segment")


def main():
    nm, program, out = sys.argv[1:4]
    start, size = code_segment(program)
    listing = subprocess.run([nm, "--defined-only", program], check=True, capture_output=True, text=True).stdout
    rows = []
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) != 3 or parts[1] not in ("T", "t", "W", "w"):
            continue
        address = int(parts[0], 16)
        if not start <= address < start + size:
            continue
        name = KNOWN_FUNCTION_DECORATED if parts[2] == KNOWN_FUNCTION else parts[2]
        rows.append((address, name))
    rows.sort()
    lines = [
        f" {os.path.basename(program)}",
        "",
        " Preferred load address is 0000000000000000",
        "",
        " Start         Length     Name                   Class",
        f" 0001:00000000 {size:08X}H .text                   CODE",
        "",
        HEADER,
        "",
    ]
    for address, name in rows:
        lines.append(f" 0001:{address - start:08X}       {name:<30} {address:016X} f   {os.path.basename(program)}")
    temporary = out + ".tmp"
    with open(temporary, "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(temporary, out)


if __name__ == "__main__":
    main()
