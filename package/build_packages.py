#!/usr/bin/env python3
"""Builds the release packages of every platform into one folder.

For each platform of release.PLATFORMS it configures and builds the
platform's preset (no tests, no benchmarks) in a clean folder, installs it
with --prefix into a staging folder, and packs that: an archive of the
bundles, the tools where the preset builds them, and the texts (LICENSE,
CHANGELOG.md, INSTALL.md); for Linux also a Debian package. SHA256SUMS lists
every file.

Two runs from the same commit give the same bytes: entries are sorted, every
time stamp is SOURCE_DATE_EPOCH (the last commit's time when it is not set),
owner and group are 0, permissions are 0755 or 0644 whatever the umask, and
gzip writes no name or time (gzip -n). The archives are written here (tar,
zip) rather than by CPack: CPack keeps the order in which files were
installed, not a sorted one, and its zip time stamps are in the local time
zone. The .deb comes from dpkg-deb, which sorts and takes SOURCE_DATE_EPOCH.

Usage: package/build_packages.py --output DIR --work DIR [--platforms NAME ...] [--jobs N]
"""
import argparse
import hashlib
import io
import json
import os
import shutil
import stat
import subprocess
import sys
import tarfile
import time
import zipfile

import release


class PackageError(Exception):
    pass


def run(command, cwd=None, env=None):
    """Runs a command and returns its standard output; its output is shown
    only when it fails."""
    done = subprocess.run(command, cwd=cwd or release.ROOT, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        print(done.stdout + done.stderr)
        raise PackageError(f"failed ({done.returncode}): {' '.join(command)}")
    return done.stdout


def source_date_epoch():
    """SOURCE_DATE_EPOCH as set, or the time of the last commit."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    done = subprocess.run(["git", "-C", release.ROOT, "log", "-1", "--format=%ct"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if done.returncode != 0 or not done.stdout.strip():
        raise PackageError("SOURCE_DATE_EPOCH is not set and the source is not a git checkout")
    return int(done.stdout.strip())


def build_environment(epoch):
    """The environment of the nested builds: the time stamp, a fixed locale and
    time zone, and none of the calling make's job-server settings."""
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
    env.update(SOURCE_DATE_EPOCH=str(epoch), TZ="UTC", LC_ALL="C.UTF-8")
    return env


def configure_presets():
    """The names of the configure presets of CMakePresets.json."""
    with open(os.path.join(release.ROOT, "CMakePresets.json")) as f:
        return {p["name"] for p in json.load(f)["configurePresets"]}


def cache_value(build, name):
    """A variable of a build folder's CMakeCache.txt, or ""."""
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            if key.split(":")[0] == name:
                return value
    return ""


def build_and_stage(platform, work, jobs, env):
    """Builds a platform's preset in work/build and installs it into work/stage."""
    build, stage = os.path.join(work, "build"), os.path.join(work, "stage")
    run(["cmake", "--preset", platform.preset, "-S", release.ROOT, "-B", build,
         "-DKV_BUILD_TESTS=OFF", "-DKV_BUILD_BENCHMARKS=OFF", "-DKV_BUILD_FUZZERS=OFF"], env=env)
    run(["cmake", "--build", build, "-j", str(jobs)], env=env)
    run(["cmake", "--install", build, "--prefix", stage], env=env)
    if platform.kvhost and not os.path.isfile(os.path.join(stage, "bin", "kvhost")):
        raise PackageError(f"{platform.name}: kvhost was not built (`cmake --preset {platform.preset}` says which library it lacks)")
    if platform.kvhost and not os.path.isfile(os.path.join(stage, "share", "man", "man1", "kvhost.1")):
        raise PackageError(f"{platform.name}: kvhost's manual page was not made (Debian: help2man)")
    return build, stage


def walk_files(top):
    """Every file below top, sorted."""
    return sorted(os.path.join(d, f) for d, _, names in os.walk(top) for f in names)


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def strip_elf_files(build, stage):
    """Strips the symbol tables of the ELF files (Debian requires it; the
    exported symbols stay), with the strip program of the platform's build."""
    strip = cache_value(build, "CMAKE_STRIP")
    for path in walk_files(stage):
        if is_elf(path):
            run([strip, "--strip-unneeded", "--remove-section=.comment", path])


def archive_tree(platform, stage, tree):
    """Lays out the archive's folder: the prefix layout for tar.gz (unpacked
    into a prefix it installs there), the bundles at the top for zip."""
    root = os.path.join(tree, release.archive_root(platform))
    if platform.archive == "tar.gz":
        shutil.copytree(stage, root)
    else:
        shutil.copytree(os.path.join(stage, "lib", "vst3"), root)
    for name, source in release.TEXTS.items():
        shutil.copyfile(source, os.path.join(root, name))
    return root


def entries(top):
    """(name in the archive, path, mode) of top and of every folder and file
    below it, named from top's parent and sorted by name; modes 0755 for
    folders and executables, 0644 for the rest."""
    base = os.path.dirname(top)
    found = []
    for folder, dirs, files in os.walk(top):
        found.append((os.path.relpath(folder, base), folder, 0o755))
        for f in files:
            path = os.path.join(folder, f)
            mode = 0o755 if os.stat(path).st_mode & stat.S_IXUSR else 0o644
            found.append((os.path.relpath(path, base), path, mode))
    return sorted(found)


def gzip_n(data):
    """gzip -9n of a byte string: no file name, no time stamp."""
    return subprocess.run(["gzip", "-9n"], input=data, stdout=subprocess.PIPE, check=True).stdout


def write_tar_gz(top, output, epoch):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.PAX_FORMAT) as tar:
        for name, path, mode in entries(top):
            info = tarfile.TarInfo(name)
            info.mode, info.mtime, info.uid, info.gid, info.uname, info.gname = mode, epoch, 0, 0, "root", "root"
            if os.path.isdir(path):
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
            else:
                info.size = os.path.getsize(path)
                with open(path, "rb") as f:
                    tar.addfile(info, f)
    with open(output, "wb") as f:
        f.write(gzip_n(buffer.getvalue()))


def write_zip(top, output, epoch):
    # Zip time stamps have no time zone: this is UTC, and 1980 at the earliest.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(output, "w") as archive:
        for name, path, mode in entries(top):
            folder = os.path.isdir(path)
            info = zipfile.ZipInfo(name + "/" if folder else name, date_time=stamp)
            info.create_system = 3  # Unix: the permissions below are read
            info.external_attr = ((stat.S_IFDIR if folder else stat.S_IFREG) | mode) << 16 | (0x10 if folder else 0)
            if folder:
                archive.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as f:
                    archive.writestr(info, f.read(), compresslevel=9)


def debian_copyright():
    """usr/share/doc/<package>/copyright in Debian's machine-readable format,
    made from LICENSE (the MIT text, which Debian calls Expat)."""
    with open(release.TEXTS["LICENSE"]) as f:
        lines = f.read().rstrip("\n").split("\n")
    holder = next(line for line in lines if line.startswith("Copyright"))
    body = lines[lines.index(holder) + 1:]
    while body and not body[0].strip():
        body.pop(0)
    text = "\n".join(" " + line if line.strip() else " ." for line in body)
    return (f"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
            f"Upstream-Name: {release.PACKAGE}\n"
            f"Upstream-Contact: {release.MAINTAINER}\n"
            f"Source: {release.HOMEPAGE}\n\n"
            f"Files: *\n"
            f"Copyright: {holder.replace('Copyright (c) ', '')}\n"
            f"License: Expat\n\n"
            f"License: Expat\n{text}\n")


def fill_template(name, values, keep_kvhost_lines):
    """A file of package/debian/ with @NAME@ replaced by values; lines that
    begin with @KVHOST@ are kept (without the mark) only for a package with kvhost."""
    with open(os.path.join(release.HERE, "debian", name)) as f:
        lines = []
        for line in f:
            if line.startswith("@KVHOST@"):
                if not keep_kvhost_lines:
                    continue
                line = line[len("@KVHOST@"):]
            lines.append(line)
    text = "".join(lines)
    for key, value in values.items():
        text = text.replace(f"@{key}@", value)
    return text


def dependencies(platform, package_dir, deb_root):
    """The Depends field dpkg-shlibdeps works out from the package's ELF
    files. For another architecture than this machine's, the libraries are
    those of Debian's cross C library, in /usr/<GNU triplet>/lib."""
    triplet = run(["dpkg-architecture", f"-a{platform.deb_arch}", "-qDEB_HOST_MULTIARCH"]).strip()
    cross = os.path.join("/usr", triplet, "lib")
    elf = [os.path.relpath(p, package_dir) for p in walk_files(deb_root) if is_elf(p)]
    out = run(["dpkg-shlibdeps", "-O", *([f"-l{cross}"] if os.path.isdir(cross) else []), *elf], cwd=package_dir)
    depends = next(line for line in out.splitlines() if line.startswith("shlibs:Depends="))
    # A qualifier of the package's own architecture says nothing more.
    return depends.split("=", 1)[1].replace(f":{platform.deb_arch}", "")


def set_modes(top):
    """0755 for folders and executables, 0644 for the rest (shared objects
    too, as Debian wants them), whatever the umask gave."""
    for folder, _, files in os.walk(top):
        os.chmod(folder, 0o755)
        for f in files:
            path = os.path.join(folder, f)
            executable = os.path.basename(os.path.dirname(path)) == "bin"
            os.chmod(path, 0o755 if executable else 0o644)


def write_deb(platform, stage, work, output, epoch, env):
    """The Debian package: the bundles in /usr/lib/vst3, kvhost in /usr/bin
    with its manual page, the copyright and changelog.Debian.gz."""
    package_dir = os.path.join(work, "deb")  # dpkg-shlibdeps wants debian/control beside debian/<package>
    root = os.path.join(package_dir, "debian", release.PACKAGE)
    doc = os.path.join(root, "usr", "share", "doc", release.PACKAGE)
    shutil.copytree(os.path.join(stage, "lib", "vst3"), os.path.join(root, "usr", "lib", "vst3"))
    if platform.kvhost:
        os.makedirs(os.path.join(root, "usr", "bin"))
        shutil.copy2(os.path.join(stage, "bin", "kvhost"), os.path.join(root, "usr", "bin", "kvhost"))
        man = os.path.join(root, "usr", "share", "man", "man1")
        os.makedirs(man)
        with open(os.path.join(stage, "share", "man", "man1", "kvhost.1"), "rb") as f:
            page = gzip_n(f.read())
        with open(os.path.join(man, "kvhost.1.gz"), "wb") as f:
            f.write(page)
    os.makedirs(doc)
    with open(os.path.join(doc, "copyright"), "w") as f:
        f.write(debian_copyright())
    changelog = fill_template("changelog.in", {
        "PACKAGE": release.PACKAGE, "DEBIAN_VERSION": release.DEBIAN_VERSION, "VERSION": release.VERSION,
        "MAINTAINER": release.MAINTAINER,
        "DATE": time.strftime("%a, %d %b %Y %H:%M:%S +0000", time.gmtime(epoch))}, platform.kvhost)
    with open(os.path.join(doc, "changelog.Debian.gz"), "wb") as f:
        f.write(gzip_n(changelog.encode()))
    set_modes(root)

    files = walk_files(root)
    with open(os.path.join(package_dir, "debian", "control"), "w"):
        pass
    depends = dependencies(platform, package_dir, root)
    # dpkg's measure: each file in KiB, rounded up, and 1 KiB a folder.
    folders = sum(len(d) for _, d, _ in os.walk(root)) + 1
    installed_size = sum((os.path.getsize(p) + 1023) // 1024 for p in files) + folders
    control = fill_template("control.in", {
        "PACKAGE": release.PACKAGE, "DEBIAN_VERSION": release.DEBIAN_VERSION, "ARCHITECTURE": platform.deb_arch,
        "MAINTAINER": release.MAINTAINER, "HOMEPAGE": release.HOMEPAGE, "DEPENDS": depends,
        "INSTALLED_SIZE": str(installed_size)}, platform.kvhost)
    meta = os.path.join(root, "DEBIAN")
    os.makedirs(meta)
    with open(os.path.join(meta, "control"), "w") as f:
        f.write(control)
    with open(os.path.join(meta, "md5sums"), "w") as f:
        for path in files:
            with open(path, "rb") as data:
                f.write(f"{hashlib.md5(data.read()).hexdigest()}  {os.path.relpath(path, root)}\n")
    set_modes(meta)
    run(["dpkg-deb", "--root-owner-group", "-Zxz", "--threads-max=1", "--build", root, output], env=env)


def write_sums(output, names):
    with open(os.path.join(output, "SHA256SUMS"), "w") as sums:
        for name in sorted(names):
            with open(os.path.join(output, name), "rb") as f:
                sums.write(f"{hashlib.sha256(f.read()).hexdigest()}  {name}\n")


def package(platform, work, output, jobs, epoch, env):
    """Builds one platform and writes its files into output; returns their names."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    build, stage = build_and_stage(platform, work, jobs, env)
    if platform.module_dir.endswith("-linux"):
        strip_elf_files(build, stage)
    top = archive_tree(platform, stage, os.path.join(work, "archive"))
    writer = write_tar_gz if platform.archive == "tar.gz" else write_zip
    writer(top, os.path.join(output, release.archive_name(platform)), epoch)
    if platform.deb_arch:
        write_deb(platform, stage, work, os.path.join(output, release.deb_name(platform)), epoch, env)
    return release.package_files(platform)


def main():
    names = [p.name for p in release.PLATFORMS]
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--output", required=True, help="folder for the packages (emptied first)")
    parser.add_argument("--work", required=True, help="folder for the builds and staging trees")
    parser.add_argument("--platforms", nargs="+", choices=names, default=names)
    parser.add_argument("--jobs", type=int, default=8)
    args = parser.parse_args()

    try:
        epoch = source_date_epoch()
        env = build_environment(epoch)
        platforms = [p for p in release.PLATFORMS if p.name in args.platforms]
        presets = configure_presets()
        for p in platforms:
            if p.preset not in presets:
                raise PackageError(f"{p.name}: CMakePresets.json has no configure preset {p.preset!r}")
        shutil.rmtree(args.output, ignore_errors=True)
        os.makedirs(args.output)
        written = []
        for p in platforms:
            print(f"=== {p.name}: preset {p.preset} ===", flush=True)
            written += package(p, os.path.join(args.work, p.name), args.output, args.jobs, epoch, env)
        write_sums(args.output, written)
    except PackageError as error:
        print(f"build_packages: {error}", file=sys.stderr)
        return 1
    for name in sorted(written) + ["SHA256SUMS"]:
        print(os.path.join(args.output, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
