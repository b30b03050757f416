"""Reading and signing arm64 Mach-O images, with Python's standard library only.

Only what the device build needs: the header and load commands, linked libraries, the symbols the
loader binds (from the dyld information's bind opcodes, which are what dyld acts on) and those the
image exports, sections, and the ad hoc code signature (SuperBlob of code directories).
"""
import hashlib
import struct

MH_MAGIC_64 = 0xFEEDFACF
CPU_TYPE_ARM64 = 0x0100000C
MH_DYLIB, MH_BUNDLE = 6, 8
MH_WEAK_DEFINES, MH_BINDS_TO_WEAK = 0x8000, 0x10000

LC_SEGMENT_64, LC_SYMTAB, LC_LOAD_DYLIB, LC_ID_DYLIB = 0x19, 0x2, 0xC, 0xD
LC_CODE_SIGNATURE, LC_VERSION_MIN_IPHONEOS, LC_BUILD_VERSION = 0x1D, 0x25, 0x32
LC_LOAD_WEAK_DYLIB, LC_REEXPORT_DYLIB, LC_LAZY_LOAD_DYLIB = 0x80000018, 0x8000001F, 0x20
LC_LOAD_UPWARD_DYLIB, LC_DYLD_INFO, LC_DYLD_INFO_ONLY = 0x80000023, 0x22, 0x80000022
LC_DYLD_EXPORTS_TRIE, LC_DYLD_CHAINED_FIXUPS = 0x80000033, 0x80000034
DYLIB_COMMANDS = (LC_LOAD_DYLIB, LC_LOAD_WEAK_DYLIB, LC_REEXPORT_DYLIB, LC_LAZY_LOAD_DYLIB,
                  LC_LOAD_UPWARD_DYLIB)

CSMAGIC_EMBEDDED_SIGNATURE, CSMAGIC_CODEDIRECTORY = 0xFADE0CC0, 0xFADE0C02
CSMAGIC_REQUIREMENTS = 0xFADE0C01
CSSLOT_CODEDIRECTORY, CSSLOT_REQUIREMENTS, CSSLOT_ALTERNATE = 0, 2, 0x1000
CS_ADHOC = 0x2
CS_HASHTYPE_SHA1, CS_HASHTYPE_SHA256 = 1, 2
HASHES = {CS_HASHTYPE_SHA1: ("sha1", 20), CS_HASHTYPE_SHA256: ("sha256", 32)}
CODE_DIRECTORY_VERSION = 0x20100  # with scatterOffset; what signing tools of the iOS 8 era wrote
CODE_DIRECTORY_HEADER = 48
PAGE_SHIFT = 12  # signature pages of 4096 bytes


class MachOError(Exception):
    pass


def _cstring(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode("utf-8", "replace")


def _uleb(data, at):
    value, shift = 0, 0
    while True:
        b = data[at]
        at += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if b < 0x80:
            return value, at


def _sleb(data, at):
    # The same bytes as an unsigned number; the last byte's 0x40 bit says it is negative.
    value, end = _uleb(data, at)
    if data[end - 1] & 0x40:
        value -= 1 << (7 * (end - at))
    return value, end


class Image:
    """One thin 64-bit Mach-O file, read whole."""

    def __init__(self, data):
        self.data = bytes(data)
        if len(self.data) < 32:
            raise MachOError("shorter than a Mach-O header")
        (self.magic, self.cputype, self.cpusubtype, self.filetype, ncmds, sizeofcmds,
         self.flags, _) = struct.unpack_from("<IiiIIIII", self.data, 0)
        if self.magic != MH_MAGIC_64:
            raise MachOError(f"not a 64-bit Mach-O file (magic {self.magic:#x})")
        self.commands = []  # (cmd, offset, size)
        at = 32
        for _ in range(ncmds):
            cmd, size = struct.unpack_from("<II", self.data, at)
            if size < 8 or at + size > 32 + sizeofcmds:
                raise MachOError(f"load command {cmd:#x} at {at} runs past the load commands")
            self.commands.append((cmd, at, size))
            at += size

    def command(self, cmd):
        found = [(o, s) for c, o, s in self.commands if c == cmd]
        return found[0] if found else None

    def has(self, cmd):
        return any(c == cmd for c, _, _ in self.commands)

    def _dylib_name(self, offset, size):
        name_offset, = struct.unpack_from("<I", self.data, offset + 8)
        return _cstring(self.data[:offset + size], offset + name_offset)

    def install_name(self):
        found = self.command(LC_ID_DYLIB)
        return self._dylib_name(*found) if found else None

    def dylibs(self):
        """The libraries linked, in ordinal order (ordinal 1 is the first)."""
        return [(c, self._dylib_name(o, s)) for c, o, s in self.commands if c in DYLIB_COMMANDS]

    def version_min(self):
        found = self.command(LC_VERSION_MIN_IPHONEOS)
        if not found:
            return None
        version, sdk = struct.unpack_from("<II", self.data, found[0] + 8)
        return version, sdk

    def segments(self):
        """(name, command offset, vmaddr, vmsize, fileoff, filesize, [section names])"""
        out = []
        for c, o, _ in self.commands:
            if c != LC_SEGMENT_64:
                continue
            name = self.data[o + 8:o + 24].rstrip(b"\0").decode()
            vmaddr, vmsize, fileoff, filesize = struct.unpack_from("<QQQQ", self.data, o + 24)
            nsects, = struct.unpack_from("<I", self.data, o + 64)
            sections = [self.data[o + 72 + 80 * i:o + 72 + 80 * i + 16].rstrip(b"\0").decode()
                        for i in range(nsects)]
            out.append((name, o, vmaddr, vmsize, fileoff, filesize, sections))
        return out

    def sections(self):
        return {(seg[0], s) for seg in self.segments() for s in seg[6]}

    def section_size(self, segment, section):
        """The size of a section, or 0 when the image has none of that name."""
        for c, o, _ in self.commands:
            if c != LC_SEGMENT_64 or self.data[o + 8:o + 24].rstrip(b"\0").decode() != segment:
                continue
            nsects, = struct.unpack_from("<I", self.data, o + 64)
            for i in range(nsects):
                at = o + 72 + 80 * i
                if self.data[at:at + 16].rstrip(b"\0").decode() == section:
                    return struct.unpack_from("<Q", self.data, at + 40)[0]
        return 0

    def dyld_info(self):
        """{"bind": bytes, "weak_bind": bytes, "lazy_bind": bytes, "export": bytes}"""
        found = self.command(LC_DYLD_INFO_ONLY) or self.command(LC_DYLD_INFO)
        if not found:
            return None
        f = struct.unpack_from("<10I", self.data, found[0] + 8)
        part = lambda off, size: self.data[off:off + size]
        return {"bind": part(f[2], f[3]), "weak_bind": part(f[4], f[5]),
                "lazy_bind": part(f[6], f[7]), "export": part(f[8], f[9])}

    def binds(self, table):
        """The (library ordinal, symbol, weak import) triples a bind table binds."""
        info = self.dyld_info()
        return _bind_symbols(info[table]) if info else []

    def exports(self):
        info = self.dyld_info()
        return _trie_names(info["export"]) if info and info["export"] else []

    def external_definitions(self):
        """Symbols of the symbol table defined here and visible to other images."""
        found = self.command(LC_SYMTAB)
        if not found:
            return []
        symoff, nsyms, stroff, _ = struct.unpack_from("<IIII", self.data, found[0] + 8)
        out = []
        for i in range(nsyms):
            strx, ntype, _, _, _ = struct.unpack_from("<IBBHQ", self.data, symoff + 16 * i)
            stab, private, kind, external = ntype & 0xE0, ntype & 0x10, ntype & 0x0E, ntype & 0x01
            if not stab and external and not private and kind != 0:  # not N_UNDF
                out.append(_cstring(self.data, stroff + strx))
        return out

    def signature(self):
        """(LC_CODE_SIGNATURE's offset, dataoff, datasize) or None."""
        found = self.command(LC_CODE_SIGNATURE)
        if not found:
            return None
        dataoff, datasize = struct.unpack_from("<II", self.data, found[0] + 8)
        return found[0], dataoff, datasize


def _bind_symbols(ops):
    out, at, ordinal, name, weak = [], 0, 0, None, False
    while at < len(ops):
        op, imm = ops[at] & 0xF0, ops[at] & 0x0F
        at += 1
        if op == 0x00:  # DONE: the lazy table has one such end per entry
            continue
        elif op == 0x10:  # SET_DYLIB_ORDINAL_IMM
            ordinal = imm
        elif op == 0x20:  # SET_DYLIB_ORDINAL_ULEB
            ordinal, at = _uleb(ops, at)
        elif op == 0x30:  # SET_DYLIB_SPECIAL_IMM: 0 self, -1 main executable, -2 flat look-up
            ordinal = -((0x10 - imm) & 0x0F) if imm else 0
        elif op == 0x40:  # SET_SYMBOL_TRAILING_FLAGS_IMM
            name = _cstring(ops, at)
            at += len(name.encode()) + 1
            weak = bool(imm & 0x1)
        elif op == 0x50:  # SET_TYPE_IMM
            pass
        elif op == 0x60:  # SET_ADDEND_SLEB
            _, at = _sleb(ops, at)
        elif op in (0x70, 0x80):  # SET_SEGMENT_AND_OFFSET_ULEB, ADD_ADDR_ULEB
            _, at = _uleb(ops, at)
        elif op in (0x90, 0xB0):  # DO_BIND, DO_BIND_ADD_ADDR_IMM_SCALED
            out.append((ordinal, name, weak))
        elif op == 0xA0:  # DO_BIND_ADD_ADDR_ULEB
            _, at = _uleb(ops, at)
            out.append((ordinal, name, weak))
        elif op == 0xC0:  # DO_BIND_ULEB_TIMES_SKIPPING_ULEB
            _, at = _uleb(ops, at)
            _, at = _uleb(ops, at)
            out.append((ordinal, name, weak))
        else:
            raise MachOError(f"bind opcode {op:#x} unknown to the loaders of iOS 8 and 9")
    return out


def _trie_names(trie, at=0, prefix="", seen=None):
    seen = set() if seen is None else seen
    if at in seen or at >= len(trie):
        raise MachOError("malformed export trie")
    seen.add(at)
    terminal, after = _uleb(trie, at)
    names = [prefix] if terminal else []
    at = after + terminal
    children = trie[at]
    at += 1
    for _ in range(children):
        edge = _cstring(trie, at)
        at += len(edge.encode()) + 1
        child, at = _uleb(trie, at)
        names += _trie_names(trie, child, prefix + edge, seen)
    return names


# Code signature

def page_hashes(data, code_limit, hash_type):
    algo, _ = HASHES[hash_type]
    page = 1 << PAGE_SHIFT
    return [hashlib.new(algo, data[o:min(o + page, code_limit)]).digest()
            for o in range(0, code_limit, page)]


def code_directory(data, code_limit, identifier, hash_type, requirements):
    """A code directory of the ad hoc kind: no team, no Info.plist bound, the requirements blob
    hashed in special slot -2 (slot -1, the Info.plist's, is zeros)."""
    algo, size = HASHES[hash_type]
    ident = identifier.encode() + b"\0"
    special = [hashlib.new(algo, requirements).digest(), bytes(size)]  # slots -2, -1
    hash_offset = CODE_DIRECTORY_HEADER + len(ident) + len(special) * size
    pages = page_hashes(data, code_limit, hash_type)
    length = hash_offset + len(pages) * size
    header = struct.pack(">9I4B2I", CSMAGIC_CODEDIRECTORY, length, CODE_DIRECTORY_VERSION,
                         CS_ADHOC, hash_offset, CODE_DIRECTORY_HEADER, len(special), len(pages),
                         code_limit, size, hash_type, 0, PAGE_SHIFT, 0, 0)
    return header + ident + b"".join(special) + b"".join(pages)


def superblob(blobs):
    index_end = 12 + 8 * len(blobs)
    index, body, at = b"", b"", index_end
    for slot, blob in blobs:
        index += struct.pack(">II", slot, at)
        body += blob
        at += len(blob)
    return struct.pack(">III", CSMAGIC_EMBEDDED_SIGNATURE, at, len(blobs)) + index + body


def read_superblob(blob):
    """{slot: blob bytes} of an embedded signature."""
    if len(blob) < 12:
        raise MachOError("code signature shorter than its header")
    magic, length, count = struct.unpack_from(">III", blob, 0)
    if magic != CSMAGIC_EMBEDDED_SIGNATURE:
        raise MachOError(f"code signature magic {magic:#x}, not an embedded signature")
    out = {}
    for i in range(count):
        slot, offset = struct.unpack_from(">II", blob, 12 + 8 * i)
        _, blob_length = struct.unpack_from(">II", blob, offset)
        out[slot] = blob[offset:offset + blob_length]
    return out


def read_code_directory(cd):
    (magic, length, version, flags, hash_offset, ident_offset, nspecial, ncode, code_limit,
     hash_size, hash_type, _, page_shift) = struct.unpack_from(">9I4B", cd, 0)
    if magic != CSMAGIC_CODEDIRECTORY:
        raise MachOError(f"code directory magic {magic:#x}")
    return {
        "version": version, "flags": flags, "code_limit": code_limit, "hash_type": hash_type,
        "hash_size": hash_size, "page_shift": page_shift,
        "identifier": _cstring(cd, ident_offset),
        "special": [cd[hash_offset - i * hash_size:hash_offset - (i - 1) * hash_size]
                    for i in range(1, nspecial + 1)],  # slot -1 first
        "pages": [cd[hash_offset + i * hash_size:hash_offset + (i + 1) * hash_size]
                  for i in range(ncode)],
    }
