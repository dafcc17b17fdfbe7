#!/usr/bin/env python3
"""Builds the release packages of every platform into one folder.

It first checks that the release is what its version says: CHANGELOG.md's
top section is this version (a dated release section, not [Unreleased]),
and a tag v<version>, where there is one, is the commit being packed.

For each platform of release.PLATFORMS it configures and builds the
platform's preset (no tests, no benchmarks) in a clean folder, installs it
with --prefix into a staging folder, and packs that: an archive of the
bundles, the tools where the preset builds them, the texts (LICENSE,
CHANGELOG.md, INSTALL.md, USER-GUIDE.md) and the example song.mid; for Linux
also the Debian packages, one of the bundles and, where kvhost is built, one
of kvhost. Then the source archive (git archive of the commit), INSTALL.md
beside the archives, and SHA256SUMS listing every file.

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
import re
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


def write_texts(folder):
    """The texts and the examples into a folder."""
    os.makedirs(os.path.join(folder, "examples"), exist_ok=True)
    for name in release.TEXTS:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(release.text(name))
    for name, source in release.EXAMPLES.items():
        shutil.copyfile(source, os.path.join(folder, "examples", name))


def archive_tree(platform, stage, tree):
    """Lays out the archive's folder: the prefix layout for tar.gz (unpacked
    into a prefix it installs there, the texts in share/doc/<package>), the
    bundles and the texts at the top for zip."""
    root = os.path.join(tree, release.archive_root(platform))
    if platform.archive == "tar.gz":
        shutil.copytree(stage, root)
    else:
        shutil.copytree(os.path.join(stage, "lib", "vst3"), root)
    write_texts(os.path.join(root, release.doc_dir(platform)))
    return root


def entries(top):
    """(name in the archive, path, mode) of top and of every folder and file
    below it, named from top's parent and sorted by name; modes 0755 for
    folders and programs (release.is_program), 0644 for the rest."""
    base = os.path.dirname(top)
    found = []
    for folder, dirs, files in os.walk(top):
        found.append((os.path.relpath(folder, base), folder, 0o755))
        for f in files:
            name = os.path.relpath(os.path.join(folder, f), base)
            found.append((name, os.path.join(folder, f), 0o755 if release.is_program(name) else 0o644))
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


def fill_template(name, values):
    """A file of package/debian/ with @NAME@ replaced by values."""
    with open(os.path.join(release.HERE, "debian", name)) as f:
        text = f.read()
    for key, value in values.items():
        text = text.replace(f"@{key}@", value)
    return text


GLIBC_VERSION = re.compile(r"GLIBC_([0-9]+(?:\.[0-9]+)*)$")


def glibc_minimum(paths):
    """The newest GLIBC_x.y symbol version that the ELF files need (their
    .gnu.version_r entries, as readelf -V shows them): the oldest C library
    that loads them all, whatever the architecture."""
    needed = set()
    for path in paths:
        section = False
        for line in run(["readelf", "-V", "-W", path]).splitlines():
            if line.startswith("Version needs section"):
                section = True
            elif line.startswith("Version") and section:
                section = False
            elif section and "Name:" in line:
                name = line.split("Name:")[1].split()[0]
                if name == "GLIBC_PRIVATE":
                    raise PackageError(f"{path} needs GLIBC_PRIVATE")
                found = GLIBC_VERSION.match(name)
                if found:
                    needed.add(tuple(int(n) for n in found.group(1).split(".")))
    if not needed:
        raise PackageError(f"no GLIBC_ symbol version needed by {paths}")
    return ".".join(str(n) for n in max(needed))


def dependencies(platform, package_dir, deb_root):
    """The Depends field of the package's ELF files: libc6 from the symbol
    versions they need, the other libraries as dpkg-shlibdeps names them (for
    another architecture than this machine's, from Debian's cross libraries
    in /usr/<GNU triplet>/lib). dpkg-shlibdeps's own libc6 minimum is left
    out: with only a shlibs file for the cross C library it names that
    library's own version."""
    elf = [p for p in walk_files(deb_root) if is_elf(p)]
    libc = f"libc6 (>= {glibc_minimum(elf)})"
    triplet = run(["dpkg-architecture", f"-a{platform.deb_arch}", "-qDEB_HOST_MULTIARCH"]).strip()
    cross = os.path.join("/usr", triplet, "lib")
    out = run(["dpkg-shlibdeps", "-O", *([f"-l{cross}"] if os.path.isdir(cross) else []),
               *[os.path.relpath(p, package_dir) for p in elf]], cwd=package_dir)
    depends = next(line for line in out.splitlines() if line.startswith("shlibs:Depends="))
    # A qualifier of the package's own architecture says nothing more.
    others = [d.strip().replace(f":{platform.deb_arch}", "") for d in depends.split("=", 1)[1].split(",")]
    return [libc] + [d for d in others if d and d.split()[0] != "libc6"]


def set_modes(top):
    """0755 for folders and executables, 0644 for the rest (shared objects
    too, as Debian wants them), whatever the umask gave."""
    for folder, _, files in os.walk(top):
        os.chmod(folder, 0o755)
        for f in files:
            path = os.path.join(folder, f)
            os.chmod(path, 0o755 if release.is_program(os.path.relpath(path, top)) else 0o644)


def gzip_file(source, target):
    with open(source, "rb") as f:
        data = gzip_n(f.read())
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as f:
        f.write(data)


def fill_bundles_package(_platform, stage, root, doc):
    """The bundles in /usr/lib/vst3; CHANGELOG.md as the upstream changelog,
    the user guide and the example beside the copyright."""
    shutil.copytree(os.path.join(stage, "lib", "vst3"), os.path.join(root, "usr", "lib", "vst3"))
    gzip_file(release.CHANGELOG, os.path.join(doc, "changelog.gz"))
    shutil.copyfile(release.TEXTS["USER-GUIDE.md"], os.path.join(doc, "USER-GUIDE.md"))
    os.makedirs(os.path.join(doc, "examples"))
    for name, source in release.EXAMPLES.items():
        shutil.copyfile(source, os.path.join(doc, "examples", name))
    return ["  * Release @VERSION@: both plug-in bundles in /usr/lib/vst3, the user",
            "    guide and an example MIDI file."], []


def fill_kvhost_package(_platform, stage, root, doc):
    """kvhost in /usr/bin with its manual page; it depends on the bundles."""
    os.makedirs(os.path.join(root, "usr", "bin"))
    shutil.copy2(os.path.join(stage, "bin", "kvhost"), os.path.join(root, "usr", "bin", "kvhost"))
    gzip_file(os.path.join(stage, "share", "man", "man1", "kvhost.1"),
              os.path.join(root, "usr", "share", "man", "man1", "kvhost.1.gz"))
    return ["  * Release @VERSION@: kvhost in /usr/bin, with its manual page."], \
        [f"{release.PACKAGE} (= {release.DEBIAN_VERSION})"]


DEB_CONTENTS = {release.PACKAGE: fill_bundles_package, release.KVHOST_PACKAGE: fill_kvhost_package}


def write_deb(package, platform, stage, work, output, epoch, env):
    """One Debian package of a platform: its files (DEB_CONTENTS), the
    copyright and changelog.Debian.gz, the control file from
    debian/<package>.control.in and md5sums."""
    package_dir = os.path.join(work, "deb-" + package)  # dpkg-shlibdeps wants debian/control beside debian/<package>
    root = os.path.join(package_dir, "debian", package)
    doc = os.path.join(root, "usr", "share", "doc", package)
    os.makedirs(doc)
    changes, depends = DEB_CONTENTS[package](platform, stage, root, doc)
    overrides = os.path.join(root, "usr", "share", "lintian", "overrides")
    os.makedirs(overrides)
    shutil.copyfile(os.path.join(release.HERE, "debian", "lintian", package), os.path.join(overrides, package))
    with open(os.path.join(doc, "copyright"), "w") as f:
        f.write(debian_copyright())
    values = {"PACKAGE": package, "SOURCE": release.PACKAGE, "BUNDLES": release.PACKAGE,
              "DEBIAN_VERSION": release.DEBIAN_VERSION, "VERSION": release.VERSION,
              "MAINTAINER": release.MAINTAINER, "HOMEPAGE": release.HOMEPAGE, "ARCHITECTURE": platform.deb_arch,
              "DATE": time.strftime("%a, %d %b %Y %H:%M:%S +0000", time.gmtime(epoch))}
    values["CHANGES"] = "\n".join(changes).replace("@VERSION@", release.VERSION)
    with open(os.path.join(doc, "changelog.Debian.gz"), "wb") as f:
        f.write(gzip_n(fill_template("changelog.in", values).encode()))
    set_modes(root)

    files = walk_files(root)
    with open(os.path.join(package_dir, "debian", "control"), "w"):
        pass
    depends = dependencies(platform, package_dir, root) + depends
    # dpkg's measure: each file in KiB, rounded up, and 1 KiB a folder.
    folders = sum(len(d) for _, d, _ in os.walk(root)) + 1
    installed_size = sum((os.path.getsize(p) + 1023) // 1024 for p in files) + folders
    values.update(DEPENDS=", ".join(depends), INSTALLED_SIZE=str(installed_size))
    control = fill_template(f"{package}.control.in", values)
    meta = os.path.join(root, "DEBIAN")
    os.makedirs(meta)
    with open(os.path.join(meta, "control"), "w") as f:
        f.write(control)
    with open(os.path.join(meta, "md5sums"), "w") as f:
        for path in files:
            with open(path, "rb") as data:
                f.write(f"{hashlib.md5(data.read()).hexdigest()}  {os.path.relpath(path, root)}\n")
    set_modes(meta)
    # Given a folder, dpkg-deb names the file from the control fields it packed.
    built = os.path.join(work, "built-" + package)
    os.makedirs(built)
    run(["dpkg-deb", "--root-owner-group", "-Zxz", "--threads-max=1", "--build", root, built], env=env)
    names = os.listdir(built)
    if names != [os.path.basename(output)]:
        raise PackageError(f"dpkg-deb named the package {names}, the release names it {os.path.basename(output)}")
    shutil.move(os.path.join(built, names[0]), output)


def check_version():
    """The release is what its version says: CHANGELOG.md's top section is
    this version, dated, and a tag v<version>, where there is one, is HEAD."""
    with open(release.CHANGELOG) as f:
        problem = release.changelog_problem(f.read())
    if problem:
        raise PackageError(problem)
    tag = subprocess.run(["git", "-C", release.ROOT, "rev-parse", "-q", "--verify", f"refs/tags/v{release.VERSION}^{{commit}}"],
                         stdout=subprocess.PIPE, text=True).stdout.strip()
    head = run(["git", "-C", release.ROOT, "rev-parse", "HEAD"]).strip()
    if tag and tag != head:
        raise PackageError(f"the tag v{release.VERSION} is {tag}, but HEAD is {head}")


def write_source_archive(output):
    """The source of HEAD as git archive writes it (sorted, the commit's time,
    owner 0, modes 0755/0644 whatever tar.umask says elsewhere), gzip -n."""
    tar = subprocess.run(["git", "-C", release.ROOT, "-c", "tar.umask=022", "archive", "--format=tar",
                          f"--prefix={release.SOURCE_ROOT}/", "HEAD"], stdout=subprocess.PIPE, check=True).stdout
    with open(os.path.join(output, release.SOURCE_ARCHIVE), "wb") as f:
        f.write(gzip_n(tar))


def write_sums(output, names):
    with open(os.path.join(output, "SHA256SUMS"), "w") as sums:
        for name in sorted(names):
            with open(os.path.join(output, name), "rb") as f:
                sums.write(f"{hashlib.sha256(f.read()).hexdigest()}  {name}\n")


def package(platform, work, output, jobs, epoch, env):
    """Builds one platform and writes its files (release.package_files) into output."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    build, stage = build_and_stage(platform, work, jobs, env)
    if all(folder.endswith("-linux") for folder in platform.module_dirs):
        strip_elf_files(build, stage)
    top = archive_tree(platform, stage, os.path.join(work, "archive"))
    writer = write_tar_gz if platform.archive == "tar.gz" else write_zip
    writer(top, os.path.join(output, release.archive_name(platform)), epoch)
    for deb in release.deb_packages(platform):
        write_deb(deb, platform, stage, work, os.path.join(output, release.deb_name(deb, platform)), epoch, env)


def main():
    names = [p.name for p in release.PLATFORMS]
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--output", required=True, help="folder for the packages (emptied first)")
    parser.add_argument("--work", required=True, help="folder for the builds and staging trees")
    parser.add_argument("--platforms", nargs="+", choices=names, default=names)
    parser.add_argument("--jobs", type=int, help="build jobs (default: tools/job-count's, the machine's processors)")
    args = parser.parse_args()
    if args.jobs is None:
        args.jobs = int(subprocess.run([os.path.join(release.ROOT, "tools", "job-count")], stdout=subprocess.PIPE, text=True,
                                       check=True).stdout)

    try:
        epoch = source_date_epoch()
        env = build_environment(epoch)
        platforms = [p for p in release.PLATFORMS if p.name in args.platforms]
        presets = configure_presets()
        for p in platforms:
            if p.preset not in presets:
                raise PackageError(f"{p.name}: CMakePresets.json has no configure preset {p.preset!r}")
        check_version()
        shutil.rmtree(args.output, ignore_errors=True)
        os.makedirs(args.output)
        for p in platforms:
            print(f"=== {p.name}: preset {p.preset} ===", flush=True)
            package(p, os.path.join(args.work, p.name), args.output, args.jobs, epoch, env)
        write_source_archive(args.output)
        for name in release.RELEASE_TEXTS:
            with open(os.path.join(args.output, name), "wb") as f:
                f.write(release.text(name))
        written = release.release_files(platforms)
        write_sums(args.output, written)
    except PackageError as error:
        print(f"build_packages: {error}", file=sys.stderr)
        return 1
    for name in written + ["SHA256SUMS"]:
        print(os.path.join(args.output, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
