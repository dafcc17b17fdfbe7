#!/usr/bin/env python3
"""Scans VST 3 bundles with Ardour's scanner and checks what it recorded.

All the bundles given are scanned by one scanner process (which loads and
unloads one module after another); with --load-together a small host of
this project also holds every module loaded at once and reads each factory,
as a host holds the plug-ins of a project: their modules, symbols and class
IDs must not clash.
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

# What every record must say besides its vendor, class ID and name.
EXPECTED = {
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


def check_record(cache_home, module, uid, name, vendor):
    """What is wrong with the scanner's record of one module, as a list."""
    bundle = os.path.dirname(os.path.dirname(os.path.dirname(module)))
    cache_file = os.path.join(cache_home, "ardour7", "vst", hashlib.sha1(module.encode("utf-8")).hexdigest() + ".v3i")
    if not os.path.isfile(cache_file):
        return ["no cache file %s for %s" % (cache_file, module)]
    try:
        root = ET.parse(cache_file).getroot()
    except ET.ParseError as e:
        return ["cache file of %s is not XML: %s" % (module, e)]
    problems = []
    if root.tag != "VST3Cache":
        problems.append("root element is %s, not VST3Cache" % root.tag)
    if root.get("bundle") != bundle:
        problems.append("bundle %r, expected %r" % (root.get("bundle"), bundle))
    if root.get("module") != module:
        problems.append("module %r, expected %r" % (root.get("module"), module))
    records = root.findall("VST3Info")
    if len(records) != 1:
        problems.append("%s: %d VST3Info records, expected one (the processor class)" % (name, len(records)))
    for info in records:
        expected = dict(EXPECTED, uid=uid.upper(), name=name, vendor=vendor)
        for key, value in expected.items():
            if info.get(key) != value:
                problems.append("%s: %s=%r, expected %r" % (name, key, info.get(key), value))
    return problems


def load_together(program, plugins):
    """What is wrong with the factories of all the modules loaded into one
    process at once, as a list."""
    try:
        run = subprocess.run([program] + [p[0] for p in plugins], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=60)
    except subprocess.TimeoutExpired:
        return ["%s did not finish within 60 s" % program]
    output = run.stdout.decode("utf-8", "replace")
    if run.returncode != 0:
        return ["%s exited with %d: %s" % (program, run.returncode, output.strip())]
    lines = output.splitlines()
    if len(lines) != len(plugins):
        return ["%d factories answered for %d modules: %s" % (len(lines), len(plugins), output.strip())]
    problems = []
    for line, (module, _, uid, name, vendor) in zip(lines, plugins):
        if line != "\t".join([vendor, uid.upper(), name]):
            problems.append("%s: %r, expected vendor, class ID and name %r" %
                            (os.path.basename(module), line, "\t".join([vendor, uid.upper(), name])))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scanner", required=True)
    parser.add_argument("--load-together", metavar="PROGRAM",
                        help="kv_load_together: also loads every module into one process at once and reads "
                        "each factory there")
    parser.add_argument("--plugin", required=True, nargs=4, action="append", metavar=("MODULE", "UID", "NAME", "VENDOR"),
                        help="the module file inside a bundle, its processor class ID as 32 hex digits, the "
                        "processor class name and the vendor; once for each bundle")
    args = parser.parse_args()

    plugins = []
    for module, uid, name, vendor in args.plugin:
        module = os.path.realpath(module)
        # <name>.vst3/Contents/<platform>/<module file>
        bundle = os.path.dirname(os.path.dirname(os.path.dirname(module)))
        if not os.path.isfile(module) or not bundle.endswith(".vst3"):
            return fail("no module in a bundle at " + module)
        plugins.append((module, bundle, uid, name, vendor))

    # A host keys its plug-ins by class ID and its bundles by folder name:
    # bundles that share either cannot be installed side by side.
    for what, index in (("class ID", 2), ("bundle name", 1)):
        values = [os.path.basename(p[index]) if index == 1 else p[index].upper() for p in plugins]
        shared = sorted({v for v in values if values.count(v) > 1})
        if shared:
            return fail("the bundles share a %s: %s" % (what, ", ".join(shared)))

    if args.load_together:
        problems = load_together(args.load_together, plugins)
        if problems:
            return fail("loaded together: " + "; ".join(problems))

    if not os.access(args.scanner, os.X_OK):
        if os.environ.get("CI"):
            return fail("scanner not found at " + args.scanner + " (CI is set, so this is an error)")
        print("SKIP: scanner not found at " + args.scanner)
        return SKIP

    with tempfile.TemporaryDirectory(prefix="kv-hostscan-") as home:
        cache_home = os.path.join(home, "cache")
        env = dict(os.environ)
        env["HOME"] = home
        env["XDG_CACHE_HOME"] = cache_home
        scanner_libs = os.path.dirname(os.path.realpath(args.scanner))
        env["LD_LIBRARY_PATH"] = scanner_libs + (":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
        try:
            run = subprocess.run([args.scanner, "-v", "-f"] + [p[1] for p in plugins], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=90)
        except subprocess.TimeoutExpired:
            return fail("scanner did not finish within 90 s")
        output = run.stdout.decode("utf-8", "replace")
        if run.returncode != 0:
            return fail("scanner exited with %d" % run.returncode, output)
        lines = output.splitlines()
        problems = []
        for module, _, uid, name, vendor in plugins:
            if not any(line.endswith("Found Plugin: " + name) for line in lines):
                problems.append('no "Found Plugin: %s" in the scanner output' % name)
            else:
                problems += check_record(cache_home, module, uid, name, vendor)
    if problems:
        return fail("; ".join(problems), output)
    for _, bundle, uid, name, _ in plugins:
        print("PASS: %s scanned as %s %s" % (os.path.basename(bundle), uid, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
