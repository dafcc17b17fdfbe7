#!/usr/bin/env python3
"""Checks the release packages that build_packages.py wrote into a folder.

- SHA256SUMS names every file of the release and `sha256sum -c` accepts it;
  CHANGELOG.md's top section is the release's version, with a date.
- Each archive holds exactly the expected files, below one folder, owned by
  0 with the release's time stamp, every folder 0755 and every file 0644 or
  (programs) 0755; the texts and the example are the source's; each Windows
  module is a DLL of its folder's CPU (x64, Arm64), stripped; a tar.gz
  holds only folders at its top folder's root, so that it unpacks into a
  prefix with --strip-components=1, and only stripped ELF files (no symbol
  table, debugging information or .comment; lintian sees only the .debs).
- The source archive is git archive of HEAD: exactly its files and bytes
  (those git archive fills in, with HEAD's commit), below one folder, with
  the commit's time.
- The Linux x86-64 archive, unpacked, works: its own kvhost names the
  release and HEAD's commit (`kvhost --version`), reads both
  bundles (`kvhost info`) and renders A4 through each at 440 Hz and the
  default Volume's level.
- Each .deb holds exactly the expected paths with those modes, its file
  name is made of its own Package, Version and Architecture, Installed-Size
  is that of its contents, Depends names libc6 at the newest GLIBC_ symbol
  version its ELF files need (read from their .gnu.version_r here) and
  nothing else for the bundles, the description names kvhost only in the
  package that ships it, and `lintian --pedantic -I` gives no error, no
  warning and no hardening tag (its tags are printed). The packages install
  into a throw-away root and are removed from it without a trace;
  installed, Ardour's VST 3 scanner finds both bundles in that root's
  /usr/lib/vst3.
- Every sh block of INSTALL.md's Linux section, run as written by a new
  user (a fresh account when run as root) whose ~/Downloads holds a copy of
  the release, each in a new shell started in /, with a new login's PATH:
  the first installs the bundles into ~/.vst3 and kvhost and the texts into
  ~/.local (for this machine's CPU in a fresh home, and again as if on the
  other one in a home other programs have used, whose folders keep their
  modes), the ones between play song.mid with kvhost (so does the user
  guide's example), and the last removes it: the home is then as before,
  but for the sound files written.

Exit status 0 when every check passes, 1 otherwise.

Usage: package/check_packages.py --packages DIR [--platforms NAME ...]
"""
import argparse
import array
import calendar
import hashlib
import json
import os
import plistlib
import re
import shutil
import stat
import struct
import subprocess
import sys
import tarfile
import tempfile
import zipfile

import build_packages
import release

sys.path.insert(0, os.path.join(release.ROOT, "tests", "macos"))
import check_bundle  # noqa: E402  (the Mach-O code signature reader)

SCANNER = "/usr/lib/ardour7/ardour-vst3-scanner"
SCAN_BUNDLE = os.path.join(release.ROOT, "tests", "hostscan", "scan_bundle.py")


def default_volume():
    """Volume's plain default (%), from its row of the parameter table in
    descriptor/parameters.h (engine index, minimum, maximum, default)."""
    with open(os.path.join(release.ROOT, "descriptor", "parameters.h"), encoding="utf-8") as f:
        row = re.search(r"inputParameter\(paramIdVolume,[^\n]*?engineParamVolume,\s*[^,]+,\s*[^,]+,\s*([^,]+),", f.read())
    if not row:
        sys.exit("check_packages.py: Volume's row not found in descriptor/parameters.h")
    return float(row.group(1))


A4_PEAK = (default_volume() / 100) ** 3  # the default Volume through the cubic law


class Checks:
    """Collects failures; each check goes on after one."""

    def __init__(self):
        self.failures = []

    def expect(self, ok, what):
        if not ok:
            self.failures.append(what)
            print(f"FAIL: {what}", flush=True)
        return ok

    def same_list(self, found, expected, what):
        missing, extra = sorted(set(expected) - set(found)), sorted(set(found) - set(expected))
        return self.expect(not missing and not extra, f"{what}: missing {missing}, unexpected {extra}")


# The PE machine of a Windows bundle's module, by its folder.
PE_MACHINES = {"x86_64-win": 0x8664, "arm64-win": 0xAA64}


def module_file(folder, module):
    """A bundle's module in one platform folder, relative to Contents/."""
    suffix = ".vst3" if folder.endswith("-win") else "" if folder == "MacOS" else ".so"
    return f"{folder}/{module}{suffix}"


def bundle_files(platform, module):
    """The files of one bundle, relative to the bundles' folder."""
    contents = f"{module}.vst3/Contents"
    files = [f"{contents}/{module_file(d, module)}" for d in platform.module_dirs]
    files.append(f"{contents}/Resources/moduleinfo.json")
    if "MacOS" in platform.module_dirs:
        files += [f"{contents}/Info.plist", f"{contents}/PkgInfo"]
    return files


def with_folders(files):
    """The files and every folder above them, folders ending in /."""
    paths = set(files)
    for f in files:
        parts = f.split("/")[:-1]
        paths.update("/".join(parts[:i]) + "/" for i in range(1, len(parts) + 1))
    return paths


def archive_files(platform):
    """Every file the platform's archive must hold, below its top folder."""
    vst3 = "lib/vst3/" if platform.archive == "tar.gz" else ""
    doc = release.doc_dir(platform)
    files = [vst3 + f for m in release.MODULES for f in bundle_files(platform, m)]
    files += [doc + t for t in release.TEXTS] + [f"{doc}examples/{e}" for e in release.EXAMPLES]
    if platform.kvhost:
        files += ["bin/kvhost", "share/man/man1/kvhost.1"]
    return [f"{release.archive_root(platform)}/{f}" for f in files]


def deb_paths(package, platform):
    """{path: mode} of every entry of a .deb, as dpkg-deb --contents names them."""
    doc = f"usr/share/doc/{package}"
    files = {f"{doc}/copyright": 0o644, f"{doc}/changelog.Debian.gz": 0o644,
             f"usr/share/lintian/overrides/{package}": 0o644}
    if package == release.PACKAGE:
        files.update({f"usr/lib/vst3/{f}": 0o644 for m in release.MODULES for f in bundle_files(platform, m)})
        files.update({f"{doc}/changelog.gz": 0o644, f"{doc}/USER-GUIDE.md": 0o644})
        files.update({f"{doc}/examples/{e}": 0o644 for e in release.EXAMPLES})
    else:
        files.update({"usr/bin/kvhost": 0o755, "usr/share/man/man1/kvhost.1.gz": 0o644})
    paths = {"./" + f: mode for f, mode in files.items()}
    paths.update({p: 0o755 for p in with_folders(list(paths)) if p.endswith("/")})
    return paths


def read_archive(path):
    """{name: (uid, gid, mtime, mode, bytes or None for a folder)} of a tar.gz
    or zip (a zip has no owners, and its times are UTC in steps of 2 s)."""
    found = {}
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as z:
            for info in z.infolist():
                folder = info.filename.endswith("/")
                found[info.filename] = (0, 0, calendar.timegm(info.date_time), (info.external_attr >> 16) & 0o7777,
                                        None if folder else z.read(info))
    else:
        with tarfile.open(path) as t:
            for info in t.getmembers():
                name = info.name + "/" if info.isdir() else info.name
                data = t.extractfile(info).read() if info.isfile() else None
                if not info.isdir() and not info.isfile():
                    data = b""  # neither a file nor a folder: counted as an unexpected file
                found[name] = (info.uid, info.gid, info.mtime, info.mode, data)
    return found


def check_modes(checks, where, found):
    """Every folder 0755, every file 0644 or (a program: release.is_program) 0755."""
    for name, (_, _, _, mode, data) in found.items():
        expected = 0o755 if data is None or release.is_program(name) else 0o644
        checks.expect(mode == expected, f"{where}: {name} has mode {mode:04o}, expected {expected:04o}")


def check_archive(checks, platform, path, epoch):
    print(f"--- {os.path.basename(path)}", flush=True)
    name = os.path.basename(path)
    found = read_archive(path)
    files = [n for n, v in found.items() if v[4] is not None]
    checks.same_list(files, archive_files(platform), f"{name}: files")
    checks.same_list([n for n in found if n.endswith("/")],
                     [n for n in with_folders(archive_files(platform)) if n.endswith("/")],
                     f"{name}: folders")
    checks.expect(list(found) == sorted(found), f"{name}: entries not sorted")
    stamp = epoch - epoch % 2 if platform.archive == "zip" else epoch
    for entry, (uid, gid, mtime, _, _) in found.items():
        checks.expect(uid == 0 and gid == 0 and mtime == stamp,
                      f"{entry}: owner {uid}:{gid}, time {mtime} (expected 0:0, {stamp})")
    check_modes(checks, name, found)
    check_module_files(checks, platform, found)
    # lintian sees only the .debs: the archives' programs and modules are checked here.
    for entry, (_, _, _, _, data) in found.items():
        if data and data[:4] == b"\x7fELF":
            left = unstripped_sections(data)
            checks.expect(not left, f"{name}: {entry} is not stripped: it has {left}")
    if platform.archive == "tar.gz":
        # Unpacked with --strip-components=1 into a prefix: only folders at its root.
        root_files = [n for n in files if n.count("/") == 1]
        checks.expect(not root_files, f"{name}: files at the prefix's root: {root_files}")
    top = f"{release.archive_root(platform)}/{release.doc_dir(platform)}"
    for text in release.TEXTS:
        checks.expect(found.get(top + text, (0, 0, 0, 0, b""))[4] == release.text(text),
                      f"{name}: {text} is not the source's")
    for example, source in release.EXAMPLES.items():
        with open(source, "rb") as f:
            checks.expect(found.get(f"{top}examples/{example}", (0, 0, 0, 0, b""))[4] == f.read(),
                          f"{name}: examples/{example} is not the source's")


def check_module_files(checks, platform, found):
    """What a platform's module files must be as shipped: Windows DLLs of
    their folder's CPU (PE_MACHINES) with no COFF symbol table (stripped);
    macOS arm64 slices signed with their bundle's CFBundleIdentifier, every
    page hash matching."""
    top = release.archive_root(platform)
    for module in release.MODULES:
        where = f"{top}/{module}.vst3/Contents"
        for folder in (d for d in platform.module_dirs if d.endswith("-win")):
            dll = found.get(f"{where}/{module_file(folder, module)}", (0, 0, 0, 0, b""))[4]
            pe = struct.unpack_from("<I", dll, 0x3C)[0] if len(dll) > 0x40 else 0
            header = struct.unpack_from("<HHIII", dll, pe + 4) if dll[pe:pe + 4] == b"PE\0\0" else None
            machine, symbols = (header[0], header[3:5]) if header else (None, None)
            checks.expect(machine == PE_MACHINES[folder],
                          f"{module} ({folder}): PE machine {machine and hex(machine)}, expected {PE_MACHINES[folder]:#x}")
            checks.expect(symbols == (0, 0), f"{module} ({folder}): COFF symbol table {symbols}, expected none (stripped)")
        if "MacOS" in platform.module_dirs:
            plist = plistlib.loads(found.get(f"{where}/Info.plist", (0, 0, 0, 0, b""))[4] or b"<plist><dict/></plist>")
            slice_ = check_bundle.fat_slice_bytes(found.get(f"{where}/MacOS/{module}", (0, 0, 0, 0, b""))[4], "arm64")
            try:
                count, offset, signature = struct.unpack_from("<I", slice_, 16)[0], 32, None
                for _ in range(count):
                    command, size = struct.unpack_from("<II", slice_, offset)
                    if command == 0x1D:  # LC_CODE_SIGNATURE
                        signature = struct.unpack_from("<II", slice_, offset + 8)
                    offset += size
                identifier, hashes = check_bundle.code_signature(slice_, *signature)
                checks.expect(identifier == plist.get("CFBundleIdentifier") and hashes
                              and all(stored == computed for _, stored, computed in hashes),
                              f"{module} (macOS arm64): signed as {identifier!r}, bundle {plist.get('CFBundleIdentifier')!r}, "
                              f"{sum(a != b for _, a, b in hashes)} of {len(hashes)} page hashes wrong")
            except (TypeError, ValueError, struct.error) as error:
                checks.expect(False, f"{module} (macOS arm64): no readable code signature: {error}")


def git_blob_id(data):
    return hashlib.sha1(b"blob %d\0" % len(data) + data).hexdigest()


def export_subst_files():
    """The paths of HEAD that git archive fills in (.gitattributes: export-subst)."""
    paths = build_packages.run(["git", "-C", release.ROOT, "ls-tree", "-r", "-z", "--name-only", "HEAD"]).split("\0")
    done = subprocess.run(["git", "-C", release.ROOT, "check-attr", "-z", "--stdin", "export-subst"],
                          input="\0".join(filter(None, paths)), stdout=subprocess.PIPE, text=True, check=True)
    fields = done.stdout.split("\0")
    return {fields[i] for i in range(0, len(fields) - 2, 3) if fields[i + 2] == "set"}


def check_source_archive(checks, path):
    """The source archive against git's HEAD: every file, its bytes and its
    mode, below one folder, with the commit's time."""
    name = os.path.basename(path)
    print(f"--- {name}", flush=True)
    tree = build_packages.run(["git", "-C", release.ROOT, "ls-tree", "-r", "-z", "HEAD"]).split("\0")
    expected = {}
    for line in filter(None, tree):
        meta, path_in_tree = line.split("\t", 1)
        mode, kind, blob = meta.split()
        if kind == "blob":
            expected[f"{release.SOURCE_ROOT}/{path_in_tree}"] = (0o755 if mode == "100755" else 0o644, blob)
    commit_time = int(build_packages.run(["git", "-C", release.ROOT, "log", "-1", "--format=%ct", "HEAD"]).strip())
    commit = build_packages.run(["git", "-C", release.ROOT, "rev-parse", "HEAD"]).strip()
    found = read_archive(path)
    files = {n: v for n, v in found.items() if v[4] is not None}
    if not checks.same_list(list(files), list(expected), f"{name}: files against git ls-tree HEAD"):
        return
    substituted = export_subst_files()
    for entry, (uid, gid, mtime, mode, data) in files.items():
        if entry[len(release.SOURCE_ROOT) + 1:] in substituted:
            # git archive writes the commit into these files: HEAD's bytes with it filled in.
            blob = build_packages.run(["git", "-C", release.ROOT, "cat-file", "blob", expected[entry][1]])
            checks.expect(data.decode() == blob.replace("$Format:%H$", commit), f"{name}: {entry} does not name HEAD")
            continue
        checks.expect(git_blob_id(data) == expected[entry][1], f"{name}: {entry} is not HEAD's")
        checks.expect((uid, gid, mtime) == (0, 0, commit_time),
                      f"{name}: {entry}: owner {uid}:{gid}, time {mtime} (expected 0:0, {commit_time})")
    for entry, (_, _, _, mode, data) in found.items():
        wanted = 0o755 if data is None else expected.get(entry, (0o644,))[0]
        checks.expect(mode == wanted, f"{name}: {entry} has mode {mode:04o}, expected {wanted:04o}")


def wav_samples(path):
    """The samples of a mono 32-bit float WAV file, as kvhost writes it."""
    with open(path, "rb") as f:
        data = f.read()
    offset, fmt, samples = 12, None, None
    while offset + 8 <= len(data):
        chunk, size = data[offset:offset + 4], struct.unpack_from("<I", data, offset + 4)[0]
        body = data[offset + 8:offset + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
        elif chunk == b"data":
            samples = array.array("f", body)
        offset += 8 + size + (size & 1)
    if fmt is None or samples is None or fmt[1] != 1 or fmt[5] != 32:
        raise ValueError(f"{path}: not a mono 32-bit float WAV file")
    return samples, fmt[2]


def frequency(samples, rate):
    """Frequency from the rising zero crossings of a stretch of samples."""
    crossings = [i for i in range(1, len(samples)) if samples[i - 1] < 0 <= samples[i]]
    return (len(crossings) - 1) * rate / (crossings[-1] - crossings[0]) if len(crossings) > 1 else 0.0


def check_unpacked_linux(checks, archive, work):
    """kvhost info and an A4 render through each bundle of the unpacked archive."""
    with tarfile.open(archive) as t:
        t.extractall(work)
    top = os.path.join(work, os.path.basename(archive)[:-len(".tar.gz")])
    kvhost = os.path.join(top, "bin", "kvhost")
    # The release's kvhost names the release and the commit it was packed from, unchanged.
    commit = build_packages.run(["git", "-C", release.ROOT, "rev-parse", "HEAD"]).strip()
    version = subprocess.run([kvhost, "--version"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    wanted = f"kvhost {release.VERSION}\nsource commit {commit}\n"
    checks.expect(version.stdout == wanted, f"kvhost --version said {version.stdout!r}, expected {wanted!r}")
    for module in release.MODULES:
        bundle = os.path.join(top, "lib", "vst3", f"{module}.vst3")
        with open(os.path.join(bundle, "Contents", "Resources", "moduleinfo.json")) as f:
            name = json.load(f)["Classes"][0]["Name"]
        info = subprocess.run([kvhost, "info", bundle], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        checks.expect(info.returncode == 0 and f'"{name}"' in info.stdout,
                      f"kvhost info {module}: status {info.returncode}\n{info.stdout}")
        wav = os.path.join(work, f"{module}.wav")
        play = subprocess.run([kvhost, "render", bundle, "-o", wav, "--note", "69:0:1.3", "--length", "1.3"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if not checks.expect(play.returncode == 0, f"kvhost render {module}: status {play.returncode}\n{play.stdout}"):
            continue
        samples, rate = wav_samples(wav)
        held = samples[int(0.8 * rate):int(1.2 * rate)]
        f, peak = frequency(held, rate), max(abs(s) for s in held)
        checks.expect(abs(f - 440.0) < 0.44 and abs(peak / A4_PEAK - 1) < 0.01,
                      f"{module}: A4 at {f:.2f} Hz, peak {peak:.5f} (expected 440 Hz, {A4_PEAK})")
        print(f"{module}: kvhost info ok; A4 at {f:.2f} Hz, peak {peak:.5f}", flush=True)


def as_root(command):
    """A command run as root: directly, or in a user namespace that maps us to root."""
    return command if os.geteuid() == 0 else ["unshare", "--user", "--map-root-user", *command]


def check_deb_install(checks, platform, debs, work):
    """Installs a platform's packages into a throw-away root, scans the
    bundles there (where this machine can load them), and removes them again."""
    root = os.path.join(work, "root")
    admin = os.path.join(root, "var", "lib", "dpkg")
    for folder in ("info", "updates", "triggers"):
        os.makedirs(os.path.join(admin, folder))
    open(os.path.join(admin, "status"), "w").close()
    dpkg = ["dpkg", f"--root={root}", "--log=/dev/null", "--force-script-chrootless"]
    names = ", ".join(os.path.basename(d) for d in debs)
    # The root has no C library installed: dependencies are not its business here.
    done = subprocess.run(as_root(dpkg + ["--force-depends", "--force-architecture", "-i", *debs]),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if not checks.expect(done.returncode == 0, f"dpkg -i {names}: {done.stdout}"):
        return
    vst3 = os.path.join(root, "usr", "lib", "vst3")
    checks.same_list(sorted(os.listdir(vst3)), [f"{m}.vst3" for m in release.MODULES],
                     f"{names} installed: bundles in /usr/lib/vst3")
    if platform.module_dirs == ("x86_64-linux",):
        for bundle in sorted(os.listdir(vst3)):
            module = bundle[:-len(".vst3")]
            with open(os.path.join(vst3, bundle, "Contents", "Resources", "moduleinfo.json")) as f:
                processor = next(c for c in json.load(f)["Classes"] if c["Category"] == "Audio Module Class")
            scan = subprocess.run([sys.executable, SCAN_BUNDLE, "--scanner", SCANNER,
                                   "--plugin", os.path.join(vst3, bundle, "Contents", module_file(platform.module_dirs[0], module)),
                                   processor["CID"], processor["Name"], processor["Vendor"]],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            print(scan.stdout.strip().splitlines()[-1] if scan.stdout.strip() else "", flush=True)
            checks.expect(scan.returncode == 0, f"Ardour's scanner on the installed {bundle}: {scan.stdout}")
    done = subprocess.run(as_root(dpkg + ["--purge", *reversed(release.deb_packages(platform))]),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    checks.expect(done.returncode == 0, f"dpkg --purge: {done.stdout}")
    left = [os.path.relpath(os.path.join(d, f), root) for d, dirs, files in os.walk(root) for f in files + dirs]
    left = [p for p in left if not (p == "var" or p.startswith("var/lib"))]
    left += [f for f in os.listdir(os.path.join(admin, "info"))
             if any(f.startswith(p + ".") for p in release.deb_packages(platform))]
    checks.expect(not left, f"{names}: left behind after removal: {left}")


def elf_sections(data):
    """(name, sh_type, sh_offset, sh_link, sh_info) of each section of a
    little-endian ELF64 file, read from its section headers."""
    if data[:6] != b"\x7fELF\x02\x01":
        raise ValueError("not a little-endian 64-bit ELF file")
    shoff = struct.unpack_from("<Q", data, 0x28)[0]
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    # sh_name, sh_type, sh_flags, sh_addr, sh_offset, sh_size, sh_link, sh_info, ...
    headers = [struct.unpack_from("<IIQQQQII", data, shoff + i * shentsize) for i in range(shnum)]
    names = headers[shstrndx][4] if shstrndx < shnum else None

    def name(at):
        return data[names + at:data.index(b"\0", names + at)].decode() if names is not None else ""
    return [(name(h[0]), h[1], h[4], h[6], h[7]) for h in headers]


def elf_needed_versions(data):
    """(library, version name) of each entry of a little-endian ELF64 file's
    .gnu.version_r section (SHT_GNU_verneed)."""
    sections = elf_sections(data)
    needed = []
    for _, kind, offset, link, count in sections:
        if kind != 0x6FFFFFFE:
            continue
        strings = sections[link][2]

        def string(at):
            return data[strings + at:data.index(b"\0", strings + at)].decode()
        for _ in range(count):
            _, aux_count, file_name, aux, following = struct.unpack_from("<HHIII", data, offset)
            at = offset + aux
            for _ in range(aux_count):
                _, _, _, name, next_aux = struct.unpack_from("<IHHII", data, at)
                needed.append((string(file_name), string(name)))
                at += next_aux
            offset += following
    return needed


def unstripped_sections(data):
    """The sections a stripped ELF file no longer has (the static symbol
    table, debugging information, the compilers' .comment) that it still has."""
    return [n for n, *_ in elf_sections(data) if n in (".symtab", ".strtab", ".comment") or n.startswith(".debug")]


def libc_minimum(tree):
    """The newest GLIBC_x.y version any ELF file below tree needs, as "x.y"."""
    versions = []
    for folder, _, files in os.walk(tree):
        for f in files:
            with open(os.path.join(folder, f), "rb") as data:
                head = data.read()
            if head[:4] == b"\x7fELF":
                versions += [tuple(int(n) for n in v[len("GLIBC_"):].split("."))
                             for _, v in elf_needed_versions(head) if re.fullmatch(r"GLIBC_[0-9.]+", v)]
    return ".".join(map(str, max(versions))) if versions else ""


def installed_size(contents):
    """dpkg's Installed-Size of a .deb's contents listing: every file's size
    in KiB rounded up, 1 for every other entry (folders)."""
    total = 0
    for line in contents:
        perms, size = line.split()[0], int(line.split()[2])
        total += (size + 1023) // 1024 if perms.startswith("-") else 1
    return total


def mode_of(perms):
    """The permission bits of an ls-style text such as -rwxr-xr-x."""
    return sum(1 << (8 - i) for i, c in enumerate(perms[1:10]) if c != "-")


def check_deb(checks, package, platform, deb, work):
    name = os.path.basename(deb)
    print(f"--- {name}", flush=True)
    contents = build_packages.run(["dpkg-deb", "--contents", deb]).splitlines()
    paths = {line.split()[-1]: mode_of(line.split()[0]) for line in contents}
    expected = deb_paths(package, platform)
    checks.same_list(list(paths), list(expected), f"{name}: paths")
    for path, mode in paths.items():
        if path in expected:
            checks.expect(mode == expected[path], f"{name}: {path} has mode {mode:04o}, expected {expected[path]:04o}")
    checks.expect(all(line.split()[1] == "root/root" for line in contents), f"{name}: owners not root")
    fields = {}
    for field in ("Package", "Version", "Architecture", "Depends", "Installed-Size", "Description"):
        fields[field] = build_packages.run(["dpkg-deb", "--field", deb, field]).strip()
    print(f"Depends: {fields['Depends']}; Installed-Size: {fields['Installed-Size']}", flush=True)
    checks.expect(fields["Package"] == package and fields["Version"] == release.DEBIAN_VERSION
                  and fields["Architecture"] == platform.deb_arch, f"{name}: control {fields}")
    checks.expect(name == f"{fields['Package']}_{fields['Version']}_{fields['Architecture']}.deb",
                  f"{name}: not named after its fields {fields['Package']}, {fields['Version']}, {fields['Architecture']}")
    checks.expect(fields["Installed-Size"] == str(installed_size(contents)),
                  f"{name}: Installed-Size {fields['Installed-Size']}, its contents take {installed_size(contents)}")
    ships_kvhost = "./usr/bin/kvhost" in paths
    checks.expect(("kvhost" in fields["Description"]) == ships_kvhost,
                  f"{name}: the description {'does not name' if ships_kvhost else 'names'} kvhost")

    unpacked = os.path.join(work, "unpacked")
    os.makedirs(unpacked)
    build_packages.run(["dpkg-deb", "-x", deb, unpacked])
    minimum = libc_minimum(unpacked)
    depends = [d.strip() for d in fields["Depends"].split(",")]
    wanted = [f"libc6 (>= {minimum})"]
    if package == release.KVHOST_PACKAGE:
        wanted.append(f"{release.PACKAGE} (= {release.DEBIAN_VERSION})")
        checks.expect(any(d.split()[0] == "libsndfile1" for d in depends), f"{name}: Depends lacks libsndfile1")
        checks.expect(not any(":" in d for d in depends), f"{name}: Depends {depends} has architecture qualifiers")
        checks.expect(all(w in depends for w in wanted) and sum(d.split()[0] == "libc6" for d in depends) == 1,
                      f"{name}: Depends {depends}, expected {wanted} among them")
    else:
        checks.expect(depends == wanted, f"{name}: Depends {depends}, expected exactly {wanted} (the ELF files' GLIBC_ versions)")

    # Overridden tags (package/debian/lintian/, each with its reason) are shown as O: and allowed.
    lintian = ["lintian", "--pedantic", "-I", "--show-overrides"] + (["--allow-root"] if os.geteuid() == 0 else [])
    done = subprocess.run(lintian + [deb], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    tags = [line for line in done.stdout.splitlines() if line.strip() and not line.startswith("N:")]
    print("lintian: " + ("; ".join(tags) or "no tags"), flush=True)
    bad = [t for t in tags if not t.startswith("O:") and (t[:2] in ("E:", "W:") or re.search(r": hardening-", t))]
    checks.expect(not bad and done.returncode == 0, f"lintian on {name}: {bad or done.stdout}")


def check_sums(checks, folder, platforms):
    expected = release.release_files(platforms)
    with open(os.path.join(folder, "SHA256SUMS")) as f:
        listed = [line.split()[1] for line in f]
    checks.expect(listed == expected, f"SHA256SUMS lists {listed}, expected {expected}")
    done = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    checks.expect(done.returncode == 0, f"sha256sum -c SHA256SUMS: {done.stdout}")
    present = sorted(os.listdir(folder))
    checks.same_list(present, expected + ["SHA256SUMS"], f"{folder}: files")
    # The texts in the archives are the source's (check_archive), so the source's CHANGELOG.md is theirs.
    with open(release.CHANGELOG) as f:
        problem = release.changelog_problem(f.read())
    checks.expect(not problem, problem)
    with open(os.path.join(folder, "INSTALL.md"), "rb") as f:
        checks.expect(f.read() == release.text("INSTALL.md"), "INSTALL.md beside the archives is not the source's")


ELF_MACHINES = {62: "x86_64", 183: "aarch64"}


def markdown_section(text, title):
    """The text of one "## title" section of a Markdown text."""
    return text.split(f"\n## {title}\n", 1)[-1].split("\n## ", 1)[0] if f"\n## {title}\n" in text else ""


def sh_blocks(text):
    """The ```sh code blocks of a Markdown text."""
    return re.findall(r"^```sh\n(.*?)^```", text, re.M | re.S)


def home_tree(home):
    """{path below home: mode} of every file and folder below home."""
    tree = {}
    for d, dirs, files in os.walk(home):
        for name in dirs + files:
            path = os.path.join(d, name)
            tree[os.path.relpath(path, home)] = stat.S_IMODE(os.lstat(path).st_mode)
    return tree


def lived_in(home):
    """What another program and another plug-in left in a home before: the
    installation keeps their folders' modes, the removal their files."""
    for path, mode in ((".local/share/other/keep.txt", 0o700), (".vst3/other.vst3/Contents/keep.txt", 0o755)):
        os.makedirs(os.path.join(home, os.path.dirname(path)))
        with open(os.path.join(home, path), "w") as f:
            f.write("not the product's\n")
        os.chmod(os.path.join(home, path.split("/")[0], path.split("/")[1]), mode)


def check_install_md(checks, folder):
    """Runs every sh block of INSTALL.md's Linux section as written, as a new
    user whose downloads folder holds the release and whose PATH is a new
    login's (no ~/.local/bin, which did not exist then), each block in a new
    shell started in / (so that no block counts on the folder it starts in):
    the first installs, the last removes, the ones between use it (those
    that run kvhost where the archive has it). Between them the user guide's
    kvhost example for the archive runs as after a new login. Once for this
    machine's CPU in a fresh home, once with uname -m answering the other
    one's in a home that other programs have used; after the removal the
    home must be as before, but for the sound files the examples wrote."""
    print("--- INSTALL.md's Linux commands", flush=True)
    blocks = sh_blocks(markdown_section(release.text("INSTALL.md").decode(), "Linux"))
    with open(release.TEXTS["USER-GUIDE.md"], encoding="utf-8") as f:
        guide = [b for b in sh_blocks(f.read()) if "~/.vst3/" in b]
    if not checks.expect(len(blocks) >= 2 and any("kvhost render" in b for b in blocks) and guide,
                         f"INSTALL.md's Linux section: {len(blocks)} sh blocks (install, use, removal expected, "
                         f"one playing the example); USER-GUIDE.md: {len(guide)} kvhost examples for the archive"):
        return
    install, uses, remove = blocks[0], blocks[1:-1], blocks[-1]
    outputs = [o for b in uses + guide for o in re.findall(r"(?:^|\s)-o\s+(\S+)", b)]
    work = tempfile.mkdtemp(prefix="kv-install-md-")
    os.chmod(work, 0o755)  # the new user reaches its home and the release through it
    user = f"kvcheck{os.getpid()}"
    as_user = []
    if os.geteuid() == 0:
        subprocess.run(["useradd", "--no-create-home", "--home-dir", os.path.join(work, "home"), "--shell", "/bin/sh",
                        "--user-group", user], check=True)
        as_user = ["runuser", "-u", user, "--"]
    else:
        print("not root: the commands run as this user, with a fresh home", flush=True)
    try:
        native = os.uname().machine
        for arch in [native] + [a for a in ("x86_64", "aarch64") if a != native]:
            platform = next(p for p in release.PLATFORMS if p.name == f"linux-{arch}")
            root = os.path.join(work, arch)
            home, fake = os.path.join(root, "home"), os.path.join(root, "fake-uname")
            downloads = os.path.join(home, "Downloads")
            shutil.copytree(folder, downloads)
            os.makedirs(fake)
            if arch != native:
                lived_in(home)
            with open(os.path.join(fake, "uname"), "w") as f:
                f.write(f'#!/bin/sh\n[ "$1" = -m ] && {{ echo {arch}; exit 0; }}\nexec /usr/bin/uname "$@"\n')
            os.chmod(os.path.join(fake, "uname"), 0o755)
            if as_user:
                subprocess.run(["chown", "-R", f"{user}:{user}", home], check=True)
            before = home_tree(home)
            login_path = f"{fake}:/usr/local/bin:/usr/bin:/bin"

            def sh(script, path=login_path):
                done = subprocess.run(as_user + ["env", "-i", f"HOME={home}", f"PATH={path}", "LC_ALL=C.UTF-8",
                                                 "sh", "-ec", script], cwd="/", stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, text=True)
                return checks.expect(done.returncode == 0, f"INSTALL.md ({arch}): status {done.returncode}:\n{script}{done.stdout}")

            failed = len(checks.failures)
            if not sh(install):
                continue
            vst3, local = os.path.join(home, ".vst3"), os.path.join(home, ".local")
            bundles = sorted(set(os.listdir(vst3)) - {p.split("/")[1] for p in before if p.startswith(".vst3/")})
            checks.same_list(bundles, [f"{m}.vst3" for m in release.MODULES], f"INSTALL.md ({arch}): new in ~/.vst3")
            for m in release.MODULES:
                module = os.path.join(vst3, f"{m}.vst3", "Contents", f"{arch}-linux", f"{m}.so")
                machine = ""
                if os.path.isfile(module):
                    with open(module, "rb") as f:
                        machine = ELF_MACHINES.get(struct.unpack_from("<H", f.read(20), 18)[0], "")
                checks.expect(machine == arch, f"INSTALL.md ({arch}): {module} is for {machine or 'nothing'}")
            shipped = [f"share/doc/{release.PACKAGE}/USER-GUIDE.md"]
            if platform.kvhost:
                shipped += ["bin/kvhost", "share/man/man1/kvhost.1"]
            for f in shipped:
                checks.expect(os.path.isfile(os.path.join(local, f)), f"INSTALL.md ({arch}): no ~/.local/{f}")
            checks.expect(not os.path.exists(os.path.join(local, "lib")), f"INSTALL.md ({arch}): bundles in ~/.local/lib")
            installed = home_tree(home)
            changed = [p for p, mode in before.items() if installed.get(p) != mode]
            checks.expect(not changed, f"INSTALL.md ({arch}): the installation changed what was there: {changed}")
            # kvhost runs here only where it is this machine's program.
            runs = platform.kvhost and arch == native
            played = all([sh(b) for b in uses if runs or "kvhost" not in b])
            if runs:
                played = all([sh(b, f"{home}/.local/bin:{login_path}") for b in guide]) and played
                for output in outputs:
                    sound = os.path.join(home, output[2:]) if output.startswith("~/") else output
                    checks.expect(os.path.isfile(sound) and os.path.getsize(sound) > 44100,
                                  f"INSTALL.md ({arch}): the example wrote no sound into {output}")
            if not sh(remove):
                continue
            after = home_tree(home)
            sounds = {o[2:] for o in outputs} if runs else set()
            left = sorted(p for p in after if p not in before and p not in sounds)
            gone = sorted(p for p in before if after.get(p) != before[p])
            checks.expect(not left and not gone, f"INSTALL.md ({arch}): after the removal, left behind {left}, "
                          f"changed or removed of what was there {gone}")
            if len(checks.failures) == failed:
                print(f"INSTALL.md ({arch}): installed, {'played, ' if runs else ''}removed", flush=True)
    finally:
        if as_user:
            subprocess.run(["userdel", user], check=False)
        shutil.rmtree(work, ignore_errors=True)


def main():
    names = [p.name for p in release.PLATFORMS]
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--packages", required=True, help="the folder build_packages.py wrote")
    parser.add_argument("--platforms", nargs="+", choices=names, default=names)
    args = parser.parse_args()
    args.packages = os.path.abspath(args.packages)  # the commands below run in the source folder

    checks = Checks()
    platforms = [p for p in release.PLATFORMS if p.name in args.platforms]
    try:
        epoch = build_packages.source_date_epoch()
    except build_packages.PackageError as error:
        print(f"check_packages: {error}", file=sys.stderr)
        return 1
    check_sums(checks, args.packages, platforms)
    with tempfile.TemporaryDirectory(prefix="kv-packages-") as work:
        check_source_archive(checks, os.path.join(args.packages, release.SOURCE_ARCHIVE))
        for p in platforms:
            archive = os.path.join(args.packages, release.archive_name(p))
            if not checks.expect(os.path.isfile(archive), f"no {archive}"):
                continue
            check_archive(checks, p, archive, epoch)
            if p.module_dirs == ("x86_64-linux",):
                check_unpacked_linux(checks, archive, os.path.join(work, p.name))
            debs = [os.path.join(args.packages, release.deb_name(d, p)) for d in release.deb_packages(p)]
            for package, deb in zip(release.deb_packages(p), debs):
                if checks.expect(os.path.isfile(deb), f"no {deb}"):
                    check_deb(checks, package, p, deb, os.path.join(work, os.path.basename(deb)))
            if debs and all(os.path.isfile(d) for d in debs):
                check_deb_install(checks, p, debs, os.path.join(work, p.name + ".install"))
        if {"linux-x86_64", "linux-aarch64"} <= {p.name for p in platforms}:
            check_install_md(checks, args.packages)
    if checks.failures:
        print(f"{len(checks.failures)} package checks FAILED")
        return 1
    print(f"Packages checked: {' '.join(p.name for p in platforms)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
