#!/usr/bin/env python3
"""Scans one VST 3 bundle with Ardour's scanner and checks what it recorded.

The scanner exits 0 even when it cannot load a module, so the verdict comes
from its output ("Found Plugin: <name>") and from the cache file it writes to
$XDG_CACHE_HOME/ardour7/vst/<sha1 of the module file path>.v3i: one XML
VST3Info record per audio processor class.

Exit status: 0 pass, 1 fail, 77 skip (scanner absent and CI not set).
"""
import argparse
import hashlib
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SKIP = 77

# What every record of this product must say, whatever the flavour.
EXPECTED = {
    "vendor": "Morvessa",
    "category": "Instrument|Synth",
    "version": "1.4.0.1",
    "sdk-version": "VST VST 3.7.13 | Zelko",  # the narrow SDK text of the 8-bit class info
    "n_inputs": "0",
    "n_outputs": "1",
    "n_aux_inputs": "0",
    "n_aux_outputs": "0",
    "n_midi_inputs": "1",
    "n_midi_outputs": "0",
}


def fail(message, output=None):
    print("FAIL: " + message)
    if output is not None:
        print("---- scanner output ----\n" + output)
    return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scanner", required=True)
    parser.add_argument("--module", required=True, help="the module file inside the bundle")
    parser.add_argument("--uid", required=True, help="processor class ID as 32 hex digits")
    parser.add_argument("--name", required=True, help="processor class name")
    args = parser.parse_args()

    if not os.access(args.scanner, os.X_OK):
        if os.environ.get("CI"):
            return fail("scanner not found at " + args.scanner + " (CI is set, so this is an error)")
        print("SKIP: scanner not found at " + args.scanner)
        return SKIP

    module = os.path.realpath(args.module)
    # <name>.vst3/Contents/<platform>/<module file>
    bundle = os.path.dirname(os.path.dirname(os.path.dirname(module)))
    if not os.path.isfile(module) or not bundle.endswith(".vst3"):
        return fail("no module in a bundle at " + module)

    with tempfile.TemporaryDirectory(prefix="kv-hostscan-") as home:
        cache_home = os.path.join(home, "cache")
        env = dict(os.environ)
        env["HOME"] = home
        env["XDG_CACHE_HOME"] = cache_home
        scanner_libs = os.path.dirname(os.path.realpath(args.scanner))
        env["LD_LIBRARY_PATH"] = scanner_libs + (":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
        try:
            run = subprocess.run([args.scanner, "-v", "-f", bundle], env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, timeout=90)
        except subprocess.TimeoutExpired:
            return fail("scanner did not finish within 90 s")
        output = run.stdout.decode("utf-8", "replace")
        if run.returncode != 0:
            return fail("scanner exited with %d" % run.returncode, output)
        if not any(line.endswith("Found Plugin: " + args.name) for line in output.splitlines()):
            return fail('no "Found Plugin: %s" in the scanner output' % args.name, output)

        cache_dir = os.path.join(cache_home, "ardour7", "vst")
        cache_file = os.path.join(cache_dir, hashlib.sha1(module.encode("utf-8")).hexdigest() + ".v3i")
        if not os.path.isfile(cache_file):
            found = os.listdir(cache_dir) if os.path.isdir(cache_dir) else []
            return fail("no cache file %s (found: %s)" % (cache_file, found), output)
        try:
            root = ET.parse(cache_file).getroot()
        except ET.ParseError as e:
            return fail("cache file is not XML: %s" % e, output)

    problems = []
    if root.tag != "VST3Cache":
        problems.append("root element is %s, not VST3Cache" % root.tag)
    if root.get("bundle") != bundle:
        problems.append("bundle %r, expected %r" % (root.get("bundle"), bundle))
    if root.get("module") != module:
        problems.append("module %r, expected %r" % (root.get("module"), module))
    records = root.findall("VST3Info")
    if len(records) != 1:
        problems.append("%d VST3Info records, expected one (the processor class)" % len(records))
    for info in records:
        expected = dict(EXPECTED, uid=args.uid.upper(), name=args.name)
        for key, value in expected.items():
            if info.get(key) != value:
                problems.append("%s=%r, expected %r" % (key, info.get(key), value))
    if problems:
        return fail("; ".join(problems), output)
    print("PASS: %s scanned as %s %s" % (os.path.basename(bundle), args.uid, args.name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
