#!/usr/bin/env python3
"""Checks one cross-built macOS bundle as a Mac host would find it.

The module NAME.vst3/Contents/MacOS/NAME, inspected with LLVM's tools:
  - a universal file whose fat header lists exactly the expected slices
    (--slice ARCH:MINIMUM, e.g. x86_64:10.13 arm64:11.0);
  - each slice a 64-bit dynamic library for its CPU whose minimum-version
    load command names its minimum, with the install name
    NAME.vst3/Contents/MacOS/NAME; the arm64 slice carries an ad hoc code
    signature (LC_CODE_SIGNATURE), without which Apple silicon refuses it,
    whose identifier is the bundle's CFBundleIdentifier (as codesign signs
    a bundle) and whose page hashes match the slice;
    no slice's code has a fused multiply-add;
  - in each slice, the export trie holds exactly the expected names;
  - each slice loads only /usr/lib/libSystem.B.dylib and imports exactly the
    expected symbols from it (realpath through realpath$DARWIN_EXTSN,
    nothing of a C++ runtime, no maths function: the module computes every
    value itself);
  - no build or source path is written in it.
The bundle holds exactly the module, Contents/Info.plist (its keys checked
against the descriptor, read from moduleinfo.json), Contents/PkgInfo
("BNDL????") and Contents/Resources/moduleinfo.json.

Exit status 0 when everything holds, 1 with one line per failure otherwise.
"""
import argparse
import hashlib
import json
import os
import plistlib
import re
import struct
import subprocess
import sys

# What each slice imports from libSystem. dyld_stub_binder is bound by the
# linker for every module with lazy calls; ___bzero (x86_64) and _bzero
# (arm64) are the compiler's form of clearing memory, ___stack_chk_* its
# stack protector.
COMMON_IMPORTS = {
    "___stack_chk_fail", "___stack_chk_guard", "_calloc", "_dladdr", "_free",
    "_malloc", "_memcpy", "_realpath$DARWIN_EXTSN", "_sched_yield", "_strdup", "_strrchr", "_vsnprintf",
    "dyld_stub_binder",
}
EXPECTED_IMPORTS = {"x86_64": COMMON_IMPORTS | {"___bzero"}, "arm64": COMMON_IMPORTS | {"_bzero"}}
# Mach-O CPU types and the names llvm-objdump prints for them.
CPU_TYPES = {0x01000007: "x86_64", 0x0100000C: "arm64"}
HEADER_CPU = {"x86_64": "X86_64", "arm64": "ARM64"}
FAT_MAGIC = 0xCAFEBABE
# Code signature blobs (the kernel's cs_blobs.h).
CS_SUPERBLOB, CS_CODEDIRECTORY, CS_SLOT_CODEDIRECTORY, CS_HASHTYPE_SHA256 = 0xFADE0CC0, 0xFADE0C02, 0, 2
# A fused multiply-add rounds once where the source rounds twice: the bits
# would differ from the other platforms'.
FUSED_MULTIPLY_ADD = re.compile(r"\s(v?fn?m(add|sub)[a-z0-9]*|fml[as])\s[^\n]*")
LIBSYSTEM = "/usr/lib/libSystem.B.dylib"
CXX_RUNTIME = re.compile(r"^(__Z|___cxa_|___gxx_|__Unwind_|___cxx)")


def math_function_pattern():
    """The C library's maths functions (tests/support/math_functions.txt), as Mach-O
    names: with macOS's leading underscore."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "math_functions.txt")
    with open(path, encoding="utf-8") as f:
        names = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    return re.compile(r"^_(" + "|".join(names) + r")[fl]?$")


MATH_FUNCTION = math_function_pattern()


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def load_commands(objdump, module, arch):
    """The load commands of one slice as a list of dicts of their fields."""
    commands = []
    for line in run(objdump, "--macho", f"--arch={arch}", "--private-headers", module).splitlines():
        fields = line.split(None, 1)
        if not fields:
            continue
        if fields[0] == "cmd":
            commands.append({"cmd": fields[1].strip()})
        elif commands and len(fields) == 2:
            commands[-1].setdefault(fields[0], fields[1].strip())
    return commands


def fat_slices(data):
    """The architecture names in a universal file's fat header, or None."""
    if len(data) < 8 or struct.unpack_from(">I", data, 0)[0] != FAT_MAGIC:
        return None
    count = struct.unpack_from(">I", data, 4)[0]
    if len(data) < 8 + 20 * count:
        return None
    return [CPU_TYPES.get(struct.unpack_from(">I", data, 8 + 20 * i)[0], "unknown") for i in range(count)]


def fat_slice_bytes(data, arch):
    """The bytes of one slice of a universal file."""
    for i in range(struct.unpack_from(">I", data, 4)[0]):
        cpu, _, offset, size, _ = struct.unpack_from(">IIIII", data, 8 + 20 * i)
        if CPU_TYPES.get(cpu) == arch:
            return data[offset:offset + size]
    return b""


def code_signature(macho, dataoff, datasize):
    """(identifier, [(page, stored hash, computed hash)]) of the code
    directory in a slice's signature (big-endian blobs: a super blob indexing
    a CodeDirectory, whose code slots hash the slice's pages up to its code
    limit), or raises ValueError."""
    blob = macho[dataoff:dataoff + datasize]
    magic, _, count = struct.unpack_from(">III", blob, 0)
    if magic != CS_SUPERBLOB:
        raise ValueError(f"signature magic {magic:#x}, expected {CS_SUPERBLOB:#x}")
    for i in range(count):
        kind, offset = struct.unpack_from(">II", blob, 12 + 8 * i)
        if kind != CS_SLOT_CODEDIRECTORY:
            continue
        cd = blob[offset:]
        magic, _, _, _, hash_offset, ident_offset, _, code_slots, code_limit, hash_size, hash_type, _, page_log = \
            struct.unpack_from(">IIIIIIIIIBBBB", cd, 0)
        if magic != CS_CODEDIRECTORY or hash_type != CS_HASHTYPE_SHA256 or hash_size != 32:
            raise ValueError(f"code directory magic {magic:#x}, hash type {hash_type}, size {hash_size}")
        identifier = cd[ident_offset:cd.index(b"\0", ident_offset)].decode()
        page = 1 << page_log
        hashes = [(n, cd[hash_offset + 32 * n:hash_offset + 32 * (n + 1)],
                   hashlib.sha256(macho[n * page:min((n + 1) * page, code_limit)]).digest())
                  for n in range(code_slots)]
        return identifier, hashes
    raise ValueError("no code directory in the signature")


def check_slice(args, module, arch, min_version, identifier, failures):
    def fail(text):
        failures.append(f"{arch} slice: {text}")

    objdump = [args.objdump, "--macho", f"--arch={arch}"]
    header = run(*objdump, "--private-header", module).splitlines()
    row = header[-1].split() if header else []
    if len(row) < 5 or row[0] != "MH_MAGIC_64" or row[1] != HEADER_CPU[arch] or row[4] != "DYLIB":
        fail(f"not a 64-bit {arch} dynamic library: {' '.join(row)}")

    commands = load_commands(args.objdump, module, arch)
    minimum = [c for c in commands if c["cmd"] in ("LC_VERSION_MIN_MACOSX", "LC_BUILD_VERSION")]
    # LC_BUILD_VERSION (targets from 10.14) names it minos, followed by tool
    # versions; LC_VERSION_MIN_MACOSX names it version.
    versions = [c.get("minos") or c.get("version", "") for c in minimum]
    if versions != [min_version]:
        fail(f"minimum macOS version {versions}, expected [{min_version!r}]")

    signatures = [c for c in commands if c["cmd"] == "LC_CODE_SIGNATURE"]
    if arch == "arm64" and len(signatures) != 1:
        fail(f"{len(signatures)} code signatures, expected one (ad hoc)")
    elif signatures:
        with open(module, "rb") as f:
            macho = fat_slice_bytes(f.read(), arch)
        try:
            signed, hashes = code_signature(macho, int(signatures[0]["dataoff"]), int(signatures[0]["datasize"]))
            if signed != identifier:
                fail(f"signed with the identifier {signed!r}, expected the bundle's {identifier!r}")
            stale = [n for n, stored, computed in hashes if stored != computed]
            if not hashes or stale:
                fail(f"code signature: {len(hashes)} page hashes, pages {stale} do not match")
        except (ValueError, struct.error) as error:
            fail(f"unreadable code signature: {error}")

    fused = FUSED_MULTIPLY_ADD.search(run(*objdump, "--disassemble", module))
    if fused:
        fail(f"fused multiply-add in the code: {fused.group(0).strip()}")

    install_names = [c.get("name", "").split(" (offset")[0] for c in commands if c["cmd"] == "LC_ID_DYLIB"]
    expected_name = f"{args.name}.vst3/Contents/MacOS/{args.name}"
    if install_names != [expected_name]:
        fail(f"install name {install_names}, expected [{expected_name!r}]")

    libraries = [(c["cmd"], c.get("name", "").split(" (offset")[0]) for c in commands
                 if c["cmd"].startswith("LC_") and "DYLIB" in c["cmd"] and c["cmd"] != "LC_ID_DYLIB"]
    if libraries != [("LC_LOAD_DYLIB", LIBSYSTEM)]:
        fail(f"libraries loaded {libraries}, expected only {LIBSYSTEM}")

    trie = run(*objdump, "--exports-trie", module)
    exports = sorted(m.group(1) for m in re.finditer(r"^0x[0-9A-Fa-f]+\s+(\S+)", trie, re.M))
    if exports != sorted(args.exports):
        fail(f"exports {exports}, expected {sorted(args.exports)}")

    imports = {}
    for line in run(args.nm, f"--arch={arch}", "-m", "-u", module).splitlines():
        m = re.match(r"^\s*\(undefined\) (?:weak )?external (\S+)(?: \(from (\S+)\))?", line)
        if m:
            imports[m.group(1)] = m.group(2)
        elif line.strip():
            fail(f"unread import line: {line.strip()}")
    strangers = sorted(s for s, lib in imports.items() if lib != "libSystem")
    if strangers:
        fail(f"imported from elsewhere than libSystem: {strangers}")
    cxx = sorted(s for s in imports if CXX_RUNTIME.match(s))
    if cxx:
        fail(f"C++ runtime symbols imported: {cxx}")
    maths = sorted(s for s in imports if MATH_FUNCTION.match(s))
    if maths:
        fail(f"maths functions imported: {maths}")
    if "_realpath" in imports:
        fail("plain _realpath imported: macOS gives realpath(path, NULL) as _realpath$DARWIN_EXTSN")
    if set(imports) != EXPECTED_IMPORTS[arch]:
        extra = sorted(set(imports) - EXPECTED_IMPORTS[arch])
        missing = sorted(EXPECTED_IMPORTS[arch] - set(imports))
        fail(f"imports differ: unexpected {extra}, missing {missing}")


def check_module(args, module, identifier, failures):
    with open(module, "rb") as f:
        data = f.read()
    for path in args.forbid:
        if path and path.encode() in data:
            failures.append(f"the module contains the path {path}")
    slices = fat_slices(data)
    expected = dict(s.split(":", 1) for s in args.slice)
    if slices is None:
        failures.append("not a universal file (no fat header)")
        return
    if sorted(slices) != sorted(expected):
        failures.append(f"slices {slices}, expected {sorted(expected)}")
    for arch in slices:
        if arch in expected:
            check_slice(args, module, arch, expected[arch], identifier, failures)


def bundle_identifier(prefix, name):
    """CFBundleIdentifier: the descriptor's prefix, then the module name with
    "-" for "_"."""
    return prefix + "." + name.replace("_", "-")


def check_bundle(args, failures):
    contents = os.path.join(args.bundle, "Contents")
    files = sorted(os.path.relpath(os.path.join(d, f), args.bundle)
                   for d, _, names in os.walk(args.bundle) for f in names)
    expected_files = sorted([f"Contents/MacOS/{args.name}", "Contents/Info.plist", "Contents/PkgInfo",
                             "Contents/Resources/moduleinfo.json"])
    if os.path.basename(os.path.normpath(args.bundle)) != f"{args.name}.vst3":
        failures.append(f"bundle folder not named {args.name}.vst3: {args.bundle}")
    if files != expected_files:
        failures.append(f"bundle files {files}, expected {expected_files}")
        return

    with open(os.path.join(contents, "Resources", "moduleinfo.json"), "rb") as f:
        info = json.load(f)
    version = info["Version"]
    identifier = bundle_identifier(args.bundle_id_prefix, args.name)
    expected_plist = {
        "CFBundleDevelopmentRegion": "en",
        "CFBundleExecutable": args.name,
        "CFBundleIdentifier": identifier,
        "CFBundleInfoDictionaryVersion": "6.0",
        "CFBundleName": info["Classes"][0]["Name"],
        "CFBundlePackageType": "BNDL",
        "CFBundleShortVersionString": ".".join(version.split(".")[:3]),
        "CFBundleSignature": "????",
        "CFBundleVersion": version,
        "LSMinimumSystemVersion": args.min_version,
    }
    if info["Name"] != args.name:
        failures.append(f"moduleinfo.json names {info['Name']!r}, expected {args.name!r}")
    if not re.fullmatch(r"[A-Za-z0-9.-]+", identifier):
        failures.append(f"bundle identifier {identifier!r} has characters macOS does not allow")
    with open(os.path.join(contents, "Info.plist"), "rb") as f:
        plist = plistlib.load(f)
    for key in sorted(set(plist) | set(expected_plist)):
        if plist.get(key) != expected_plist.get(key):
            failures.append(f"Info.plist {key}: {plist.get(key)!r}, expected {expected_plist.get(key)!r}")
    with open(os.path.join(contents, "PkgInfo"), "rb") as f:
        pkginfo = f.read()
    if pkginfo != b"BNDL????":
        failures.append(f"PkgInfo holds {pkginfo!r}, expected b'BNDL????'")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bundle", required=True, help="the NAME.vst3 folder")
    parser.add_argument("--name", required=True, help="module name")
    parser.add_argument("--bundle-id-prefix", required=True, help="the descriptor's dataBundleIdPrefix")
    parser.add_argument("--exports", required=True, nargs="+", help="the exact export names, with the underscore")
    parser.add_argument("--min-version", required=True, help="deployment target of Info.plist, e.g. 10.13")
    parser.add_argument("--slice", required=True, nargs="+", help="ARCH:MINIMUM of each slice, e.g. arm64:11.0")
    parser.add_argument("--objdump", default="llvm-objdump")
    parser.add_argument("--nm", default="llvm-nm")
    parser.add_argument("--forbid", nargs="*", default=[], help="paths that must not appear in the module")
    args = parser.parse_args()

    failures = []
    module = os.path.join(args.bundle, "Contents", "MacOS", args.name)
    identifier = bundle_identifier(args.bundle_id_prefix, args.name)
    if os.path.isfile(module):
        check_module(args, module, identifier, failures)
    else:
        failures.append(f"no module at {module}")
    check_bundle(args, failures)
    for failure in failures:
        print(f"{args.name}: {failure}")
    if not failures:
        print(f"{args.name}: bundle and Mach-O module as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
