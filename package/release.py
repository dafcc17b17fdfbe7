"""What a release is made of: the package's name and version, and the
platforms it is built for. Read by build_packages.py and check_packages.py."""
import os
import re
from dataclasses import dataclass

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HERE = os.path.dirname(os.path.abspath(__file__))

PACKAGE = "kv-example-sampler"
DEBIAN_REVISION = "1"
MAINTAINER = "Morvessa <info@morvessa.example>"
HOMEPAGE = "https://morvessa.example"
MODULES = ("kv_example_synth_sampler", "kv_example_synthpp_sampler")
# The texts every archive carries at its top, and where they come from.
TEXTS = {"LICENSE": os.path.join(ROOT, "LICENSE"),
         "CHANGELOG.md": os.path.join(ROOT, "CHANGELOG.md"),
         "INSTALL.md": os.path.join(HERE, "INSTALL.md")}


@dataclass(frozen=True)
class Platform:
    name: str        # as in the archive's name
    preset: str      # the configure preset that builds it
    module_dir: str  # the bundles' platform folder, <bundle>/Contents/<module_dir>
    archive: str     # "tar.gz": the prefix layout (lib/vst3, bin, share); "zip": the bundles at the top
    kvhost: bool     # the archive and the .deb carry kvhost and its manual page
    deb_arch: str = ""  # Debian architecture of its .deb; "" for none


PLATFORMS = (
    Platform("linux-x86_64", "release", "x86_64-linux", "tar.gz", True, "amd64"),
    Platform("linux-aarch64", "linux-arm64", "aarch64-linux", "tar.gz", False, "arm64"),
    Platform("windows-x86_64", "windows", "x86_64-win", "zip", False),
    Platform("macos-universal", "macos", "MacOS", "zip", False),
)


def project_version():
    """The product version, from the project() call of the top CMakeLists.txt."""
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        found = re.search(r"^project\(\S+ VERSION ([0-9.]+)", f.read(), re.MULTILINE)
    if not found:
        raise RuntimeError("no project(... VERSION ...) in CMakeLists.txt")
    return found.group(1)


VERSION = project_version()
DEBIAN_VERSION = f"{VERSION}-{DEBIAN_REVISION}"


def archive_root(platform):
    """The one folder at the top of a platform's archive."""
    return f"{PACKAGE}-{VERSION}-{platform.name}"


def archive_name(platform):
    return f"{archive_root(platform)}.{platform.archive}"


def deb_name(platform):
    return f"{PACKAGE}_{DEBIAN_VERSION}_{platform.deb_arch}.deb"


def package_files(platform):
    """The files a platform contributes to a release."""
    return [archive_name(platform)] + ([deb_name(platform)] if platform.deb_arch else [])
