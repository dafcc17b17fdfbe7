#!/usr/bin/env python3
"""What the release check (package/check_packages.py, with release.py) lets
through and what it refuses, on cases made here:

- CHANGELOG.md: only a top section of the release's version with a date.
- ELF files: a module as the build links it (symbols, debugging
  information) is refused; the same stripped as the release strips it
  passes.

Exit status 0 when every case is judged as expected, 1 otherwise.

Usage: release_check_test.py --module FILE --strip PROGRAM
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "package"))
import check_packages  # noqa: E402
import release  # noqa: E402


def changelog_cases():
    """(what, CHANGELOG.md text, accepted)."""
    v = release.VERSION
    body = "\nWhat changed.\n\n## [0.1.0.0] - 2020-01-01\n"
    return [
        ("this version, dated", f"# Changelog\n\n## [{v}] - 2026-12-31\n{body}", True),
        ("this version, no date", f"# Changelog\n\n## [{v}]\n{body}", False),
        ("this version, a date that is not one", f"# Changelog\n\n## [{v}] - soon\n{body}", False),
        ("Unreleased on top", f"# Changelog\n\n## [Unreleased]\n\n## [{v}] - 2026-12-31\n{body}", False),
        ("another version on top", f"# Changelog\n\n## [0.1.0.0] - 2020-01-01\n", False),
        ("no section", "# Changelog\n", False),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--module", required=True)
    parser.add_argument("--strip", required=True)
    args = parser.parse_args()
    failures = []
    for what, text, accepted in changelog_cases():
        problem = release.changelog_problem(text)
        print(f"CHANGELOG.md, {what}: {problem or 'accepted'}")
        if (not problem) != accepted:
            failures.append(f"CHANGELOG.md, {what}: {'refused' if problem else 'accepted'}")

    with tempfile.TemporaryDirectory(prefix="kv-release-check-") as work:
        stripped = os.path.join(work, "stripped.so")
        shutil.copyfile(args.module, stripped)
        subprocess.run([args.strip, "--strip-unneeded", "--remove-section=.comment", stripped], check=True)
        for what, path, accepted in (("as linked", args.module, False), ("stripped", stripped, True)):
            with open(path, "rb") as f:
                left = check_packages.unstripped_sections(f.read())
            print(f"module {what}: {left or 'accepted'}")
            if (not left) != accepted:
                failures.append(f"module {what}: {'refused for ' + str(left) if left else 'accepted'}")
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
