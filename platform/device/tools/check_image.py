#!/usr/bin/env python3
"""Structural checks of a device image, since nothing here can run it: file type, architecture,
install name, minimum iOS, nothing exported and no weak definitions, every bound symbol listed in
the stub of the library it binds to, only libraries that have a stub, no libc++, unwind tables,
no build-machine path, and an ad hoc signature whose every page hash is recomputed.

usage: check_image.py IMAGE --filetype dylib|bundle [--install-name NAME] [--min-ios 8.0]
                      --stub STUB.tbd ... [--allow-libcxx] [--forbid-text TEXT ...]
Prints each problem and exits 1 when there is any.
"""
import argparse
import hashlib
import os
import re
import struct
import sys

import macho

LIBCXX = "/usr/lib/libc++.1.dylib"


def read_stub(path):
    """(install name, set of symbols) of one of our .tbd text stubs."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    name = re.search(r"^install-name:\s*'([^']+)'", text, re.M)
    if not name:
        raise SystemExit(f"{path}: no install-name")
    symbols = set()
    for listed in re.findall(r"symbols:\s*\[([^\]]*)\]", text):
        symbols.update(s.strip() for s in listed.split(",") if s.strip())
    return name.group(1), symbols


def version_text(v):
    return f"{v >> 16}.{(v >> 8) & 0xFF}"


def check_signature(image, identifier):
    problems = []
    found = image.signature()
    if not found:
        return ["no LC_CODE_SIGNATURE"]
    _, dataoff, datasize = found
    data = image.data
    if dataoff % 16 or dataoff + datasize != len(data):
        problems.append(f"the signature ({dataoff}+{datasize}) is not the file's 16-byte aligned end")
    linkedit = [s for s in image.segments() if s[0] == "__LINKEDIT"]
    if not linkedit or linkedit[0][4] + linkedit[0][5] != len(data):
        problems.append("__LINKEDIT does not end where the file ends")
    try:
        blobs = macho.read_superblob(data[dataoff:dataoff + datasize])
    except (macho.MachOError, struct.error) as e:
        return problems + [str(e)]
    requirements = blobs.get(macho.CSSLOT_REQUIREMENTS)
    wanted = {macho.CSSLOT_CODEDIRECTORY: macho.CS_HASHTYPE_SHA1,
              macho.CSSLOT_ALTERNATE: macho.CS_HASHTYPE_SHA256}
    for slot, hash_type in wanted.items():
        label = "SHA-1 code directory" if hash_type == macho.CS_HASHTYPE_SHA1 else \
            "SHA-256 alternate code directory"
        if slot not in blobs:
            problems.append(f"no {label}")
            continue
        try:
            cd = macho.read_code_directory(blobs[slot])
        except (macho.MachOError, struct.error, ValueError) as e:
            problems.append(f"{label}: {e}")
            continue
        if cd["hash_type"] != hash_type or cd["hash_size"] != macho.HASHES[hash_type][1]:
            problems.append(f"{label}: hash type {cd['hash_type']}, size {cd['hash_size']}")
            continue
        if cd["version"] != macho.CODE_DIRECTORY_VERSION or not cd["flags"] & macho.CS_ADHOC:
            problems.append(f"{label}: version {cd['version']:#x}, flags {cd['flags']:#x}")
        if cd["flags"] & ~macho.CS_ADHOC:
            problems.append(f"{label}: flags {cd['flags']:#x} beyond ad hoc")
        if cd["page_shift"] != macho.PAGE_SHIFT:
            problems.append(f"{label}: pages of {1 << cd['page_shift']} bytes")
            continue
        if cd["code_limit"] != dataoff:
            problems.append(f"{label} covers {cd['code_limit']} bytes, not the {dataoff} before it")
        if cd["identifier"] != identifier:
            problems.append(f"{label}: identifier {cd['identifier']}, wanted {identifier}")
        expected = macho.page_hashes(data, min(cd["code_limit"], len(data)), hash_type)
        bad = sum(1 for have, want in zip(cd["pages"], expected) if have != want)
        if len(cd["pages"]) != len(expected) or bad:
            problems.append(f"{label}: {bad} of {len(cd['pages'])} page hashes wrong "
                            f"({len(expected)} pages in the file)")
        algo = macho.HASHES[hash_type][0]
        special = cd["special"]
        if len(special) >= 2 and requirements is not None:
            if special[1] != hashlib.new(algo, requirements).digest():
                problems.append(f"{label}: the requirements' hash is wrong")
        elif requirements is not None:
            problems.append(f"{label} does not hash the requirements")
    return problems


def check(path, args):
    with open(path, "rb") as f:
        data = f.read()
    try:
        image = macho.Image(data)
    except (macho.MachOError, struct.error) as e:
        return [str(e)], ""
    problems = []
    want_type = {"dylib": macho.MH_DYLIB, "bundle": macho.MH_BUNDLE}[args.filetype]
    if image.filetype != want_type:
        problems.append(f"file type {image.filetype}, wanted {want_type} ({args.filetype})")
    if image.cputype != macho.CPU_TYPE_ARM64 or image.cpusubtype & 0xFFFFFF != 0:
        problems.append(f"cpu {image.cputype:#x}/{image.cpusubtype:#x}, wanted arm64")
    name = image.install_name()
    if name != args.install_name:
        problems.append(f"install name {name}, wanted {args.install_name}")

    minimum = image.version_min()
    if not minimum:
        problems.append("no LC_VERSION_MIN_IPHONEOS (the loader of iOS 8 reads no other)")
    elif version_text(minimum[0]) != args.min_ios:
        problems.append(f"minimum iOS {version_text(minimum[0])}, wanted {args.min_ios}")
    for cmd, what in ((macho.LC_BUILD_VERSION, "LC_BUILD_VERSION"),
                      (macho.LC_DYLD_CHAINED_FIXUPS, "chained fixups"),
                      (macho.LC_DYLD_EXPORTS_TRIE, "LC_DYLD_EXPORTS_TRIE")):
        if image.has(cmd):
            problems.append(f"{what}: unknown to the loader of iOS 8 and 9")

    # Nothing exported, nothing for the loader to coalesce across images.
    if image.flags & (macho.MH_WEAK_DEFINES | macho.MH_BINDS_TO_WEAK):
        problems.append("weak definitions or binds to weak symbols (header flags)")
    exported = sorted(set(image.exports()) | set(image.external_definitions()))
    if exported:
        problems.append("exports " + " ".join(exported[:8]) + (" ..." if len(exported) > 8 else ""))
    try:
        binds = [(t, *b) for t in ("bind", "lazy_bind", "weak_bind") for b in image.binds(t)]
    except (macho.MachOError, IndexError, ValueError) as e:
        binds = []
        problems.append(f"bind information: {e}")
    if image.dyld_info() is None:
        problems.append("no LC_DYLD_INFO_ONLY")

    # Every library linked has a stub, and every symbol bound is in the stub of its library.
    stubs = dict(read_stub(s) for s in args.stub)
    libraries = [n for _, n in image.dylibs()]
    for cmd, n in image.dylibs():
        if cmd != macho.LC_LOAD_DYLIB:
            problems.append(f"{n}: linked by load command {cmd:#x}, not LC_LOAD_DYLIB")
        if n not in stubs:
            problems.append(f"links {n}, which has no stub")
        if n == LIBCXX and not args.allow_libcxx:
            problems.append(f"links {n}")
    for table, ordinal, symbol, weak in binds:
        if table == "weak_bind":
            problems.append(f"weak bind of {symbol}")
            continue
        if not 1 <= ordinal <= len(libraries):
            problems.append(f"{symbol} bound by ordinal {ordinal}, not to a linked library")
            continue
        library = libraries[ordinal - 1]
        if symbol not in stubs.get(library, set()):
            problems.append(f"imports {symbol} from {library}, which its stub does not list")
        if library == LIBCXX and not args.allow_libcxx:
            problems.append(f"imports {symbol} from libc++")
        if weak:
            problems.append(f"weak import of {symbol}")

    # One initialiser, the image's entry: a plug-in global with a dynamic initialiser would run
    # at load in an order nobody chose.
    initialisers = image.section_size("__DATA", "__mod_init_func") // 8
    if initialisers != 1:
        problems.append(f"{initialisers} initialisers, wanted the entry's one")
    sections = image.sections()
    if ("__TEXT", "__unwind_info") not in sections and ("__TEXT", "__eh_frame") not in sections:
        problems.append("no unwind tables (__unwind_info or __eh_frame)")
    for text in args.forbid_text:
        if text.encode() in data:
            problems.append(f"holds the build machine's path {text}")
    problems += check_signature(image, os.path.basename(path))
    summary = (f"{args.filetype} {name or ''}, iOS {args.min_ios}, {len(libraries)} libraries, "
               f"{len(binds)} binds, SHA-1 and SHA-256 code directories").replace("  ", " ")
    return problems, summary


def main():
    ap = argparse.ArgumentParser(description="structural checks of a device image")
    ap.add_argument("image")
    ap.add_argument("--filetype", required=True, choices=["dylib", "bundle"])
    ap.add_argument("--install-name", help="a dylib's LC_ID_DYLIB; a bundle has none")
    ap.add_argument("--min-ios", default="8.0")
    ap.add_argument("--stub", action="append", default=[], help="a .tbd stub of an allowed library")
    ap.add_argument("--allow-libcxx", action="store_true",
                    help="let imports from libc++ through (while the plug-ins still need it)")
    ap.add_argument("--forbid-text", action="append", default=[],
                    help="a path that must not appear in the image")
    args = ap.parse_args()
    problems, summary = check(args.image, args)
    for p in problems:
        print(f"{args.image}: {p}", file=sys.stderr)
    if not problems:
        print(f"{os.path.basename(args.image)}: ok ({summary})")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
