#!/usr/bin/env python3
"""The device build's .deb held to the package's staging tree: the same paths, folders 0755,
images 0755 and every other file 0644, all owned by root; every file but the images byte for byte
the staged one; and in place of each stand-in image a 64-bit arm64 Mach-O, the one the build
checked. The .deb is read with the standard library (ar, then tar), not with the tool that made it.

usage: deb_test.py DEB LAYOUT_STAGING IMAGES_DIR
"""
import io
import os
import stat
import struct
import sys
import tarfile
import unittest

DEB, STAGING, IMAGES = sys.argv[1], sys.argv[2], sys.argv[3]
STAND_IN = b"tactora-image "  # what the configure step writes where an image will go
MH_MAGIC_64, CPU_TYPE_ARM64 = 0xFEEDFACF, 0x0100000C


def ar_members(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data.startswith(b"!<arch>\n"), "not an ar archive"
    at, members = 8, {}
    while at < len(data):
        header = data[at:at + 60]
        name = header[:16].decode().strip().rstrip("/")
        size = int(header[48:58].decode().strip())
        members[name] = data[at + 60:at + 60 + size]
        at += 60 + size + (size & 1)
    return members


def tar_entries(blob):
    """{path: (TarInfo, bytes or None)} with paths as "/Library/..." ("/" for the root)."""
    out = {}
    with tarfile.open(fileobj=io.BytesIO(blob), mode="r:*") as tar:
        for info in tar.getmembers():
            path = "/" + os.path.normpath(info.name).lstrip("./") if info.name not in (".", "./") \
                else "/"
            path = "/" if path == "/." else path
            out[path] = (info, tar.extractfile(info).read() if info.isfile() else None)
    return out


def staged_tree(root):
    files, folders = {}, {"/"}
    for folder, dirs, names in os.walk(root):
        rel = "/" + os.path.relpath(folder, root) if folder != root else "/"
        if rel.startswith("/DEBIAN"):
            continue
        dirs[:] = [d for d in dirs if not (rel == "/" and d == "DEBIAN")]
        for d in dirs:
            folders.add(os.path.join(rel, d))
        for n in names:
            with open(os.path.join(folder, n), "rb") as f:
                files[os.path.join(rel, n)] = f.read()
    return files, folders


class DeviceDebTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        members = ar_members(DEB)
        cls.members = members
        data = [m for m in members if m.startswith("data.tar")]
        control = [m for m in members if m.startswith("control.tar")]
        assert data and control, f"members {sorted(members)}"
        cls.data = tar_entries(members[data[0]])
        cls.control = tar_entries(members[control[0]])
        cls.files, cls.folders = staged_tree(STAGING)

    def test_is_a_deb_of_format_2(self):
        self.assertEqual(self.members["debian-binary"], b"2.0\n")

    def test_holds_the_staged_paths_and_no_other(self):
        shipped_files = {p for p, (i, _) in self.data.items() if i.isfile()}
        shipped_folders = {p for p, (i, _) in self.data.items() if i.isdir()}
        self.assertEqual(shipped_files, set(self.files))
        self.assertEqual(shipped_folders, self.folders)
        self.assertFalse([p for p, (i, _) in self.data.items() if not (i.isfile() or i.isdir())])

    def test_modes_and_owner_are_a_package_s(self):
        for path, (info, contents) in self.data.items():
            with self.subTest(path):
                self.assertEqual((info.uid, info.gid, info.uname, info.gname), (0, 0, "root", "root"))
                mode = stat.S_IMODE(info.mode)
                is_image = info.isfile() and self.files.get(path, b"").startswith(STAND_IN)
                self.assertEqual(oct(mode), oct(0o755 if info.isdir() or is_image else 0o644))

    def test_each_stand_in_is_the_checked_arm64_image(self):
        images = {p: c for p, c in self.files.items() if c.startswith(STAND_IN)}
        self.assertEqual(len(images), 4, sorted(images))
        for path, stand_in in images.items():
            with self.subTest(path):
                shipped = self.data[path][1]
                magic, cpu = struct.unpack_from("<Ii", shipped, 0)
                self.assertEqual((magic, cpu), (MH_MAGIC_64, CPU_TYPE_ARM64))
                name = stand_in[len(STAND_IN):].decode().strip()
                built = os.path.join(IMAGES, os.path.basename(path))
                with open(built, "rb") as f:
                    self.assertEqual(shipped, f.read(), f"{path} is not the image {name} built")

    def test_every_other_file_is_the_staged_one(self):
        for path, contents in self.files.items():
            if contents.startswith(STAND_IN):
                continue
            with self.subTest(path):
                self.assertEqual(self.data[path][1], contents)

    def test_control_file_is_the_staged_one(self):
        with open(os.path.join(STAGING, "DEBIAN", "control"), "rb") as f:
            self.assertEqual(self.control["/control"][1], f.read())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
