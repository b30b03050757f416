#!/usr/bin/env python3
"""Signs an arm64 image ad hoc so that iOS 8 as well as iOS 9 reads the signature.

lld's own ad hoc signature (-adhoc_codesign) is one SHA-256 code directory flagged as the
linker's; kernels before iOS 9 read SHA-1 code directories only. This writes what signing tools
write for both: a SHA-1 code directory, an empty requirements blob and a SHA-256 code directory
as the alternate. LC_CODE_SIGNATURE's size and __LINKEDIT's sizes are set first, then every
4096-byte page before the signature (load commands included) is hashed. Running it again gives
the same file.

usage: sign_image.py IMAGE
"""
import os
import struct
import sys

import macho


def sign(data, identifier):
    image = macho.Image(data)
    found = image.signature()
    linkedit = [s for s in image.segments() if s[0] == "__LINKEDIT"]
    if not found or not linkedit:
        raise macho.MachOError("no LC_CODE_SIGNATURE to replace (link with -adhoc_codesign)")
    command, dataoff, _ = found
    _, seg_offset, _, _, fileoff, _, _ = linkedit[0]
    out = bytearray(data[:dataoff])
    requirements = struct.pack(">III", macho.CSMAGIC_REQUIREMENTS, 12, 0)

    def blob():
        return macho.superblob([
            (macho.CSSLOT_CODEDIRECTORY,
             macho.code_directory(out, dataoff, identifier, macho.CS_HASHTYPE_SHA1, requirements)),
            (macho.CSSLOT_REQUIREMENTS, requirements),
            (macho.CSSLOT_ALTERNATE,
             macho.code_directory(out, dataoff, identifier, macho.CS_HASHTYPE_SHA256,
                                  requirements)),
        ])

    # The signature's size does not depend on the hashes: lay the file out with it, then hash.
    size = (len(blob()) + 15) & ~15
    struct.pack_into("<I", out, command + 12, size)
    filesize = dataoff + size - fileoff
    vmsize = (filesize + 0x3FFF) & ~0x3FFF  # arm64 segments are 16 KB pages
    struct.pack_into("<Q", out, seg_offset + 32, vmsize)
    struct.pack_into("<Q", out, seg_offset + 48, filesize)
    signature = blob()
    return bytes(out) + signature + bytes(size - len(signature))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    try:
        signed = sign(data, os.path.basename(path))
    except macho.MachOError as e:
        sys.exit(f"{path}: {e}")
    with open(path, "wb") as f:
        f.write(signed)


if __name__ == "__main__":
    main()
