#!/usr/bin/env python3
"""Scans the bundles of several builds in one scanner process, and loads
their modules into one process at once: each build's hostscan.side_by_side
test names its bundles and what their records must say (as ctest lists it),
and one scan_bundle.py run takes them all, with the first build's loader.

Usage: scan_together.py BUILD_DIR...   (each a configured build with its tests)
Exit status: scan_bundle.py's.
"""
import json
import os
import subprocess
import sys

TEST = "hostscan.side_by_side"


def side_by_side_command(build):
    """The test's command line in `build`: [python, scan_bundle.py, args...]."""
    listed = subprocess.run(["ctest", "--test-dir", build, "-R", "^%s$" % TEST.replace(".", "\\."),
                             "--show-only=json-v1"], stdout=subprocess.PIPE, check=True)
    tests = json.loads(listed.stdout)["tests"]
    if len(tests) != 1:
        sys.exit("scan_together: %s has no test %s" % (build, TEST))
    return tests[0]["command"]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    commands = [side_by_side_command(os.path.abspath(b)) for b in sys.argv[1:]]
    scanner = commands[0][commands[0].index("--scanner") + 1]
    loader = commands[0][commands[0].index("--load-together") + 1]
    plugins = []
    for command in commands:
        args = command[2:]
        for i, arg in enumerate(args):
            if arg == "--plugin":
                plugins += args[i:i + 5]
    scan = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scan_bundle.py")
    return subprocess.run([sys.executable, scan, "--scanner", scanner, "--load-together", loader] + plugins).returncode


if __name__ == "__main__":
    sys.exit(main())
