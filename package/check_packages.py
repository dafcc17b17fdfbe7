#!/usr/bin/env python3
"""Checks the release packages that build_packages.py wrote into a folder.

- SHA256SUMS names every package file and `sha256sum -c` accepts it.
- Each archive holds exactly the expected files, below one folder, owned by
  0 with the release's time stamp, and the texts are the source's.
- The Linux x86-64 archive, unpacked, works: its own kvhost reads both
  bundles (`kvhost info`) and renders A4 through each at 440 Hz and the
  default Volume's level.
- Each .deb holds exactly the expected paths (dpkg-deb --contents), its
  control fields name the package, version, architecture and the libraries
  it needs, lintian finds no error (its tags are printed), and it installs
  into a throw-away root and is removed from it without a trace; installed,
  Ardour's VST 3 scanner finds both bundles in that root's /usr/lib/vst3.

Exit status 0 when every check passes, 1 otherwise.

Usage: package/check_packages.py --packages DIR [--platforms NAME ...]
"""
import argparse
import array
import calendar
import json
import os
import re
import struct
import subprocess
import sys
import tarfile
import tempfile
import zipfile

import build_packages
import release

SCANNER = "/usr/lib/ardour7/ardour-vst3-scanner"
SCAN_BUNDLE = os.path.join(release.ROOT, "tests", "hostscan", "scan_bundle.py")


def default_volume():
    """Volume's plain default (%), from its data record in descriptor/parameters.h."""
    with open(os.path.join(release.ROOT, "descriptor", "parameters.h"), encoding="utf-8") as f:
        record = re.search(r"\{engineParamVolume, [^,]+, [^,]+, ([^,]+),", f.read())
    if not record:
        sys.exit("check_packages.py: Volume's data record not found in descriptor/parameters.h")
    return float(record.group(1))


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


def bundle_files(platform, module):
    """The files of one bundle, relative to the bundles' folder."""
    contents = f"{module}.vst3/Contents"
    suffix = {"MacOS": "", "x86_64-win": ".vst3"}.get(platform.module_dir, ".so")
    files = [f"{contents}/{platform.module_dir}/{module}{suffix}", f"{contents}/Resources/moduleinfo.json"]
    if platform.module_dir == "MacOS":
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
    files = [vst3 + f for m in release.MODULES for f in bundle_files(platform, m)] + list(release.TEXTS)
    if platform.kvhost:
        files += ["bin/kvhost", "share/man/man1/kvhost.1"]
    return [f"{release.archive_root(platform)}/{f}" for f in files]


def deb_paths(platform):
    doc = f"usr/share/doc/{release.PACKAGE}"
    files = [f"usr/lib/vst3/{f}" for m in release.MODULES for f in bundle_files(platform, m)]
    files += [f"{doc}/copyright", f"{doc}/changelog.Debian.gz"]
    if platform.kvhost:
        files += ["usr/bin/kvhost", "usr/share/man/man1/kvhost.1.gz"]
    return with_folders(["./" + f for f in files])


def read_archive(path):
    """{name: (uid, gid, mtime, bytes or None for a folder)} of a tar.gz or zip
    (a zip has no owners, and its times are UTC in steps of 2 s)."""
    found = {}
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as z:
            for info in z.infolist():
                folder = info.filename.endswith("/")
                found[info.filename] = (0, 0, calendar.timegm(info.date_time), None if folder else z.read(info))
    else:
        with tarfile.open(path) as t:
            for info in t.getmembers():
                name = info.name + "/" if info.isdir() else info.name
                found[name] = (info.uid, info.gid, info.mtime, None if info.isdir() else t.extractfile(info).read())
    return found


def check_archive(checks, platform, path, epoch):
    print(f"--- {os.path.basename(path)}", flush=True)
    found = read_archive(path)
    files = [n for n, v in found.items() if v[3] is not None]
    checks.same_list(files, archive_files(platform), f"{os.path.basename(path)}: files")
    checks.same_list([n for n in found if n.endswith("/")],
                     [n for n in with_folders(archive_files(platform)) if n.endswith("/")],
                     f"{os.path.basename(path)}: folders")
    checks.expect(list(found) == sorted(found), f"{os.path.basename(path)}: entries not sorted")
    stamp = epoch - epoch % 2 if platform.archive == "zip" else epoch
    for name, (uid, gid, mtime, _) in found.items():
        checks.expect(uid == 0 and gid == 0 and mtime == stamp,
                      f"{name}: owner {uid}:{gid}, time {mtime} (expected 0:0, {stamp})")
    for text, source in release.TEXTS.items():
        with open(source, "rb") as f:
            checks.expect(found.get(f"{release.archive_root(platform)}/{text}", (0, 0, 0, b""))[3] == f.read(),
                          f"{os.path.basename(path)}: {text} is not the source's")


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


def check_deb_install(checks, platform, deb, work):
    """Installs the package into a throw-away root, scans its bundles there
    (where this machine can load them), and removes it again."""
    root = os.path.join(work, "root")
    admin = os.path.join(root, "var", "lib", "dpkg")
    for folder in ("info", "updates", "triggers"):
        os.makedirs(os.path.join(admin, folder))
    open(os.path.join(admin, "status"), "w").close()
    dpkg = ["dpkg", f"--root={root}", "--log=/dev/null", "--force-script-chrootless"]
    # The root has no C library installed: dependencies are not its business here.
    done = subprocess.run(as_root(dpkg + ["--force-depends", "--force-architecture", "-i", deb]),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if not checks.expect(done.returncode == 0, f"dpkg -i {deb}: {done.stdout}"):
        return
    vst3 = os.path.join(root, "usr", "lib", "vst3")
    checks.same_list(sorted(os.listdir(vst3)), [f"{m}.vst3" for m in release.MODULES],
                     f"{os.path.basename(deb)} installed: bundles in /usr/lib/vst3")
    if platform.module_dir == "x86_64-linux":
        for bundle in sorted(os.listdir(vst3)):
            module = bundle[:-len(".vst3")]
            with open(os.path.join(vst3, bundle, "Contents", "Resources", "moduleinfo.json")) as f:
                processor = next(c for c in json.load(f)["Classes"] if c["Category"] == "Audio Module Class")
            scan = subprocess.run([sys.executable, SCAN_BUNDLE, "--scanner", SCANNER,
                                   "--module", os.path.join(vst3, bundle, "Contents", platform.module_dir, module + ".so"),
                                   "--uid", processor["CID"], "--name", processor["Name"]],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            print(scan.stdout.strip().splitlines()[-1] if scan.stdout.strip() else "", flush=True)
            checks.expect(scan.returncode == 0, f"Ardour's scanner on the installed {bundle}: {scan.stdout}")
    done = subprocess.run(as_root(dpkg + ["--purge", release.PACKAGE]), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    checks.expect(done.returncode == 0, f"dpkg --purge: {done.stdout}")
    left = [os.path.relpath(os.path.join(d, f), root) for d, dirs, files in os.walk(root) for f in files + dirs]
    left = [p for p in left if not (p == "var" or p.startswith("var/lib"))]
    left += [f for f in os.listdir(os.path.join(admin, "info")) if f.startswith(release.PACKAGE)]
    checks.expect(not left, f"{os.path.basename(deb)}: left behind after removal: {left}")


def check_deb(checks, platform, deb, work):
    print(f"--- {os.path.basename(deb)}", flush=True)
    contents = build_packages.run(["dpkg-deb", "--contents", deb]).splitlines()
    checks.same_list([line.split()[-1] for line in contents], deb_paths(platform), f"{os.path.basename(deb)}: paths")
    checks.expect(all(line.split()[1] == "root/root" for line in contents), f"{os.path.basename(deb)}: owners not root")
    fields = {}
    for name in ("Package", "Version", "Architecture", "Depends"):
        fields[name] = build_packages.run(["dpkg-deb", "--field", deb, name]).strip()
    print(f"Depends: {fields['Depends']}", flush=True)
    checks.expect(fields["Package"] == release.PACKAGE and fields["Version"] == release.DEBIAN_VERSION
                  and fields["Architecture"] == platform.deb_arch, f"{os.path.basename(deb)}: control {fields}")
    needed = {d.split()[0] for d in fields["Depends"].split(",")}
    expected = {"libc6"} | ({"libsndfile1"} if platform.kvhost else set())
    checks.expect(expected <= needed and not any(":" in d for d in needed),
                  f"{os.path.basename(deb)}: Depends {fields['Depends']!r} lacks {expected - needed}")
    lintian = ["lintian", "--fail-on", "error"] + (["--allow-root"] if os.geteuid() == 0 else [])
    done = subprocess.run(lintian + [deb], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print("lintian: " + ("; ".join(done.stdout.split("\n")).strip("; ") or "no tags"), flush=True)
    checks.expect(done.returncode == 0, f"lintian found errors in {os.path.basename(deb)}")
    check_deb_install(checks, platform, deb, work)


def check_sums(checks, folder, platforms):
    expected = sorted(name for p in platforms for name in release.package_files(p))
    with open(os.path.join(folder, "SHA256SUMS")) as f:
        listed = [line.split()[1] for line in f]
    checks.expect(listed == expected, f"SHA256SUMS lists {listed}, expected {expected}")
    done = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    checks.expect(done.returncode == 0, f"sha256sum -c SHA256SUMS: {done.stdout}")


def main():
    names = [p.name for p in release.PLATFORMS]
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--packages", required=True, help="the folder build_packages.py wrote")
    parser.add_argument("--platforms", nargs="+", choices=names, default=names)
    args = parser.parse_args()

    checks = Checks()
    platforms = [p for p in release.PLATFORMS if p.name in args.platforms]
    try:
        epoch = build_packages.source_date_epoch()
    except build_packages.PackageError as error:
        print(f"check_packages: {error}", file=sys.stderr)
        return 1
    check_sums(checks, args.packages, platforms)
    with tempfile.TemporaryDirectory(prefix="kv-packages-") as work:
        for p in platforms:
            archive = os.path.join(args.packages, release.archive_name(p))
            if not checks.expect(os.path.isfile(archive), f"no {archive}"):
                continue
            check_archive(checks, p, archive, epoch)
            if p.module_dir == "x86_64-linux":
                check_unpacked_linux(checks, archive, os.path.join(work, p.name))
            if p.deb_arch:
                deb = os.path.join(args.packages, release.deb_name(p))
                if checks.expect(os.path.isfile(deb), f"no {deb}"):
                    check_deb(checks, p, deb, os.path.join(work, p.name + ".deb"))
    if checks.failures:
        print(f"{len(checks.failures)} package checks FAILED")
        return 1
    print(f"Packages checked: {' '.join(p.name for p in platforms)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
