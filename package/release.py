"""What a release is made of: the package's name and version, and the
platforms it is built for. Read by build_packages.py and check_packages.py."""
import os
import re
from dataclasses import dataclass

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HERE = os.path.dirname(os.path.abspath(__file__))


def identity_text(header, constant):
    """The text of `inline constexpr char <constant>[] = "...";` in
    descriptor/<header>, where the product's names are written."""
    with open(os.path.join(ROOT, "descriptor", header), encoding="utf-8") as f:
        found = re.search(r'char %s\[\] = "([^"]*)";' % constant, f.read())
    if not found:
        raise RuntimeError(f"no {constant} in descriptor/{header}")
    return found.group(1)


PACKAGE = "kv-example-sampler"   # the release, its archives and the Debian package of the bundles
KVHOST_PACKAGE = "kvhost"        # the Debian package of kvhost and its manual page
DEBIAN_REVISION = "1"
MAINTAINER = f"{identity_text('identity.h', 'dataVendor')} <{identity_text('identity.h', 'dataVendorEmail')}>"
HOMEPAGE = identity_text("identity.h", "dataVendorUrl")
MODULES = tuple(identity_text(f"identity_{flavour}.h", "dataModuleName") for flavour in ("function", "class"))
# The bundles' platform folder of a Linux build on this machine's CPU.
HOST_MODULE_DIR = "aarch64-linux" if os.uname().machine in ("aarch64", "arm64") else "x86_64-linux"


def built_module(build, name):
    """The module file of bundle `name` in a Linux build folder `build` made
    on this machine."""
    return os.path.join(build, "VST3", name + ".vst3", "Contents", HOST_MODULE_DIR, name + ".so")


CHANGELOG = os.path.join(ROOT, "CHANGELOG.md")
# The texts every archive carries (at its top, or in a tar.gz below
# share/doc/<package>/), and where they come from. INSTALL.md is also a
# file of the release itself, beside the archives.
TEXTS = {"LICENSE": os.path.join(ROOT, "LICENSE"),
         "CHANGELOG.md": CHANGELOG,
         "INSTALL.md": os.path.join(HERE, "INSTALL.md"),
         "USER-GUIDE.md": os.path.join(HERE, "USER-GUIDE.md")}
# The example every archive and the bundles' .deb carry in examples/.
EXAMPLES = {"song.mid": os.path.join(ROOT, "tools", "kvhost", "examples", "song.mid")}


@dataclass(frozen=True)
class Platform:
    name: str        # as in the archive's name
    preset: str      # the configure preset that builds it
    module_dirs: tuple  # the bundles' platform folders, each <bundle>/Contents/<folder>
    archive: str     # "tar.gz": the prefix layout (lib/vst3, bin, share); "zip": the bundles at the top
    kvhost: bool     # the archive carries kvhost and its manual page, and a .deb of them is made
    deb_arch: str = ""  # Debian architecture of its .deb; "" for none


PLATFORMS = (
    Platform("linux-x86_64", "release", ("x86_64-linux",), "tar.gz", True, "amd64"),
    Platform("linux-aarch64", "linux-arm64", ("aarch64-linux",), "tar.gz", False, "arm64"),
    # x64 (MinGW-w64, as the "windows" preset builds it) and native Arm64 in each bundle.
    Platform("windows", "windows-arm64", ("arm64-win", "x86_64-win"), "zip", False),
    Platform("macos-universal", "macos", ("MacOS",), "zip", False),
)


def project_version():
    """The release's version, from the project() call of the top CMakeLists.txt
    (the packages' names, kvhost --version; the plug-in reports its own)."""
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        found = re.search(r"^project\(\S+ VERSION ([0-9.]+)", f.read(), re.MULTILINE)
    if not found:
        raise RuntimeError("no project(... VERSION ...) in CMakeLists.txt")
    return found.group(1)


VERSION = project_version()
DEBIAN_VERSION = f"{VERSION}-{DEBIAN_REVISION}"


def changelog_top_section(text):
    """(version, date) of the first "## [VERSION] - DATE" heading of a
    CHANGELOG.md; version is "Unreleased" for that section (date "")."""
    found = re.search(r"^## \[([^\]]+)\](?: - (\S+))?\s*$", text, re.MULTILINE)
    return (found.group(1), found.group(2) or "") if found else ("", "")


def changelog_problem(text):
    """Why a CHANGELOG.md does not describe this release ("" when it does):
    its top section must be "## [VERSION] - YYYY-MM-DD", this version with
    the release's date, not [Unreleased] or another version or undated."""
    top, date = changelog_top_section(text)
    if top == VERSION and re.fullmatch(r"\d{4}-\d{2}-\d{2}", date):
        return ""
    return (f"CHANGELOG.md's top section is [{top}] {date or '(no date)'}, not [{VERSION}] - YYYY-MM-DD: "
            f"the release's changes go into a dated section of its version")


def text(name):
    """A text of TEXTS as a release carries it: INSTALL.md with the release's
    version filled in for @VERSION@ and @DEBIAN_VERSION@, the others as they stand."""
    with open(TEXTS[name], "rb") as f:
        data = f.read()
    if name == "INSTALL.md":
        data = data.replace(b"@DEBIAN_VERSION@", DEBIAN_VERSION.encode()).replace(b"@VERSION@", VERSION.encode())
    return data


def is_program(path):
    """Whether a file of a package is run rather than read: a program in a
    bin/ folder, or a macOS bundle's executable (Contents/MacOS/, 0755 as
    Xcode makes it). Programs are 0755, every other file 0644."""
    parts = path.split("/")
    return len(parts) > 1 and (parts[-2] == "bin" or "/".join(parts[-3:-1]) == "Contents/MacOS")


def archive_root(platform):
    """The one folder at the top of a platform's archive."""
    return f"{PACKAGE}-{VERSION}-{platform.name}"


def archive_name(platform):
    return f"{archive_root(platform)}.{platform.archive}"


def doc_dir(platform):
    """Where the texts and examples go inside an archive's top folder."""
    return f"share/doc/{PACKAGE}/" if platform.archive == "tar.gz" else ""


def deb_name(package, platform):
    return f"{package}_{DEBIAN_VERSION}_{platform.deb_arch}.deb"


def deb_packages(platform):
    """The Debian packages of a platform: the bundles', and kvhost's where the
    platform builds it."""
    if not platform.deb_arch:
        return []
    return [PACKAGE] + ([KVHOST_PACKAGE] if platform.kvhost else [])


def package_files(platform):
    """The files a platform contributes to a release."""
    return [archive_name(platform)] + [deb_name(p, platform) for p in deb_packages(platform)]


SOURCE_ROOT = f"{PACKAGE}-{VERSION}"
SOURCE_ARCHIVE = f"{SOURCE_ROOT}-source.tar.gz"
# The files of a release besides the platforms' (and SHA256SUMS).
RELEASE_TEXTS = ["INSTALL.md"]


def release_files(platforms):
    """Every file of a release of these platforms that SHA256SUMS lists."""
    return sorted([SOURCE_ARCHIVE, *RELEASE_TEXTS] + [f for p in platforms for f in package_files(p)])
