#!/usr/bin/env python3
"""The image checker and the signer on the images this build made: each image as built passes,
signing again changes nothing, and each fault planted in a copy is refused for its own reason.

usage: check_image_test.py TOOLS_DIR IMAGES_DIR SOURCE_DIR STUB.tbd...
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

TOOLS, IMAGES, SOURCE, STUBS = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
sys.path.insert(0, TOOLS)
import macho  # noqa: E402
import sign_image  # noqa: E402

IMAGES_AND_OPTIONS = {
    "tactora8.dylib": ["--filetype", "dylib", "--install-name",
                       "/Library/MobileSubstrate/DynamicLibraries/tactora8.dylib"],
    "tactora9.dylib": ["--filetype", "dylib", "--install-name", "/Library/TC9/tactora9.dylib"],
    "tc_mediaserv.dylib": ["--filetype", "dylib", "--install-name",
                           "/Library/MobileSubstrate/DynamicLibraries/tc_mediaserv.dylib"],
    "Tactora": ["--filetype", "bundle"],
}
LIBSYSTEM = b"/usr/lib/libSystem.B.dylib"


def stub_options(stubs):
    return [x for s in stubs for x in ("--stub", s)]


def run_checker(path, options):
    result = subprocess.run([sys.executable, os.path.join(TOOLS, "check_image.py"), path, *options],
                            capture_output=True, text=True)
    return result.returncode, result.stderr


def load_command(data, wanted):
    image = macho.Image(data)
    return [(o, s) for c, o, s in image.commands if c == wanted][0]


# Each planted fault: a change to the image's bytes (or to the checker's inputs) and the words the
# checker must answer with.
def wrong_file_type(data):
    struct.pack_into("<I", data, 12, macho.MH_BUNDLE)


def wrong_cpu(data):
    struct.pack_into("<i", data, 4, 0x01000007)  # x86_64


def wrong_minimum(data):
    offset, _ = load_command(data, macho.LC_VERSION_MIN_IPHONEOS)
    struct.pack_into("<I", data, offset + 8, 9 << 16)


def weak_definitions(data):
    flags, = struct.unpack_from("<I", data, 24)
    struct.pack_into("<I", data, 24, flags | macho.MH_WEAK_DEFINES)


def libsystem_renamed_libcxx(data):
    at = data.index(LIBSYSTEM)
    data[at:at + len(LIBSYSTEM)] = b"/usr/lib/libc++.1.dylib".ljust(len(LIBSYSTEM), b"\0")


def code_byte_changed(data):
    text = [s for s in macho.Image(data).segments() if s[0] == "__TEXT"][0]
    at = text[4] + text[5] // 2
    data[at] ^= 0xFF


def no_sha1_directory(data):
    _, dataoff, _ = macho.Image(data).signature()
    count, = struct.unpack_from(">I", data, dataoff + 8)
    for i in range(count):
        slot, = struct.unpack_from(">I", data, dataoff + 12 + 8 * i)
        if slot == macho.CSSLOT_CODEDIRECTORY:
            struct.pack_into(">I", data, dataoff + 12 + 8 * i, 5)


def no_signature(data):
    offset, _ = load_command(data, macho.LC_CODE_SIGNATURE)
    struct.pack_into("<I", data, offset, 0x2F)  # a command the checker does not read as one


def no_unwind_tables(data):
    for name in (b"__unwind_info", b"__eh_frame"):
        at = data.find(name.ljust(16, b"\0"))
        if at >= 0:
            data[at + 2] = ord("X")


def two_initialisers(data):
    at = data.index(b"__mod_init_func".ljust(16, b"\0"))
    size, = struct.unpack_from("<Q", data, at + 40)
    struct.pack_into("<Q", data, at + 40, size + 8)


def build_path_inside(data):
    # In the padding after the load commands, where a path would never be read.
    ncmds, sizeofcmds = struct.unpack_from("<II", data, 16)
    path = (SOURCE + "/springboard/later.cpp").encode()
    data[32 + sizeofcmds + 8:32 + sizeofcmds + 8 + len(path)] = path


FAULTS = [
    (wrong_file_type, "file type"),
    (wrong_cpu, "wanted arm64"),
    (wrong_minimum, "minimum iOS 9.0"),
    (weak_definitions, "weak definitions"),
    (libsystem_renamed_libcxx, "links /usr/lib/libc++.1.dylib"),
    (code_byte_changed, "page hashes wrong"),
    (no_sha1_directory, "no SHA-1 code directory"),
    (no_signature, "no LC_CODE_SIGNATURE"),
    (no_unwind_tables, "no unwind tables"),
    (build_path_inside, "build machine's path"),
    (two_initialisers, "2 initialisers"),
]


class CheckImageTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tactora-check-")
        self.addCleanup(shutil.rmtree, self.dir)
        self.options = ["--forbid-text", SOURCE] + stub_options(STUBS)

    def copy(self, name):
        path = os.path.join(self.dir, name)
        shutil.copyfile(os.path.join(IMAGES, name), path)
        return path

    def test_each_image_as_built_passes(self):
        for name, kind in IMAGES_AND_OPTIONS.items():
            with self.subTest(name):
                code, errors = run_checker(os.path.join(IMAGES, name),
                                           kind + self.options + ["--allow-libcxx"])
                self.assertEqual(code, 0, errors)

    def test_signing_again_changes_nothing(self):
        for name in IMAGES_AND_OPTIONS:
            with self.subTest(name):
                with open(os.path.join(IMAGES, name), "rb") as f:
                    data = f.read()
                self.assertEqual(sign_image.sign(data, name), data)

    def test_each_planted_fault_is_refused(self):
        # The media server's image links no libc++ even now, so it passes with the strict checks.
        name = "tc_mediaserv.dylib"
        kind = IMAGES_AND_OPTIONS[name]
        libcxx_stub = os.path.join(self.dir, "libcxx.tbd")
        with open(libcxx_stub, "w") as f:
            f.write("--- !tapi-tbd\ninstall-name: '/usr/lib/libc++.1.dylib'\nsymbols: [ ]\n")
        code, errors = run_checker(self.copy(name), kind + self.options + ["--stub", libcxx_stub])
        self.assertEqual(code, 0, errors)
        for plant, words in FAULTS:
            with self.subTest(plant.__name__):
                path = self.copy(name)
                with open(path, "rb") as f:
                    data = bytearray(f.read())
                plant(data)
                with open(path, "wb") as f:
                    f.write(data)
                code, errors = run_checker(path, kind + self.options + ["--stub", libcxx_stub])
                self.assertEqual(code, 1, errors)
                self.assertIn(words, errors)

    def test_imports_outside_the_stubs_are_refused(self):
        path = self.copy("tactora9.dylib")
        kind = IMAGES_AND_OPTIONS["tactora9.dylib"] + ["--allow-libcxx", "--forbid-text", SOURCE]
        # A stub without one symbol the image binds to.
        narrowed = []
        for stub in STUBS:
            with open(stub) as f:
                text = f.read()
            if "libSystem" in stub:
                text = text.replace("_uname, ", "")
                stub = os.path.join(self.dir, "libSystem.tbd")
                with open(stub, "w") as f:
                    f.write(text)
            narrowed.append(stub)
        code, errors = run_checker(path, kind + stub_options(narrowed))
        self.assertEqual(code, 1)
        self.assertIn("imports _uname from /usr/lib/libSystem.B.dylib", errors)
        # A library linked without a stub.
        without_iokit = [s for s in STUBS if "IOKit" not in s]
        code, errors = run_checker(path, kind + stub_options(without_iokit))
        self.assertEqual(code, 1)
        self.assertIn("IOKit, which has no stub", errors)

    def test_a_wrong_install_name_is_refused(self):
        code, errors = run_checker(os.path.join(IMAGES, "tactora9.dylib"),
                                   ["--filetype", "dylib", "--install-name",
                                    "/Library/MobileSubstrate/DynamicLibraries/tactora9.dylib",
                                    "--allow-libcxx"] + self.options)
        self.assertEqual(code, 1)
        self.assertIn("install name /Library/TC9/tactora9.dylib", errors)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
