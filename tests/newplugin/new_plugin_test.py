#!/usr/bin/env python3
"""tools/new-plugin run as a developer runs it, each case in a folder of its
own. The identity it must replace is read from this project's sources.

Usage: new_plugin_test.py SOURCE_DIR [TEST_CLASS]
"""
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = ""  # set from the command line
# The word the new projects' names are made of, written %W (and %w in lower
# case) in the texts below: the first of WORDS that no name of this project's
# identity holds (a project made from these names runs these tests too).
WORDS = ("Acme", "Zorn", "Quill")
WORD = WORDS[0]


def t(text):
    """A text of these tests with WORD for %W and its lower case for %w."""
    return text.replace("%W", WORD).replace("%w", WORD.lower())

# The IDs the generated project is given: processor and controller of each flavour.
IDS = ["1EDF74032C2C7F204936F4B11B7E0E14", "1B3FBC7203EA15D971D1313E014AD374",
       "B7F9768CE83A1295413C50231DA04F8A", "8BE8F24E1E9FC4F5BE645F66DE3BD0B0"]


def generator():
    return os.path.join(SOURCE, "tools", "new-plugin")


def run(args, cwd=None):
    return subprocess.run([sys.executable, generator()] + args, cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)


def git(dest, *args):
    return subprocess.run(["git", "-C", dest] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, check=True).stdout


def source_text(path):
    with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
        return f.read()


def quoted(path, key):
    return re.search(r'%s\[\] = "([^"]+)";' % key, source_text(path)).group(1)


def cid_hex(path, macro):
    words = re.search(r"^#define %s (.+)$" % macro, source_text(path), re.M).group(1)
    return "".join("%08X" % int(w, 16) for w in words.split(","))


def old_identity():
    """The names and IDs of this project that no generated file may hold."""
    names = [quoted("descriptor/identity.h", k) for k in ("dataVendor", "dataVendorUrl", "dataVendorEmail")]
    names.append(re.search(r'^PACKAGE = "([^"]+)"', source_text("package/release.py"), re.M).group(1))
    for flavour in ("function", "class"):
        path = "descriptor/identity_%s.h" % flavour
        names += [quoted(path, "dataModuleName"), quoted(path, "dataProductName"),
                  cid_hex(path, "KV_PLUGIN_CID_WORDS"), cid_hex(path, "KV_CONTROLLER_CID_WORDS")]
    return names


class Refusals(unittest.TestCase):
    """A value that could break or inject into the texts it lands in is
    refused with exit status 2, a message naming the option, and no DEST."""

    GOOD = {"--name": "%W Bass", "--vendor": "%W Audio"}
    CASES = [
        ("--name", '%W "Bass"'), ("--name", "%W\\Bass"), ("--name", "%W\nBass"), ("--name", "%W/Bass"),
        ("--name", "%W;Bass"), ("--name", "%W $Bass"), ("--name", "9 Bass"), ("--name", ""),
        ("--name", "%W  Bass"), ("--name", " %W"), ("--name", "Bäss"),
        # "NAME (C++) Controller" would fill the class info's 64 bytes, leaving none for the zero.
        ("--name", "A" * (64 - len(" (C++) Controller"))),
        ("--vendor", "%W <Audio>"), ("--vendor", "%W's"), ("--vendor", "%W\tAudio"), ("--vendor", "A" * 64),
        ("--vendor", "%W, Audio"),
        ("--url", "ftp://%w.example"), ("--url", "https://ac me.example"), ("--url", 'https://%w.example/"'),
        ("--url", "https://localhost"), ("--url", "https://%W.example"), ("--url", "https://%w.example/\n"),
        ("--email", 'a"b@%w.example'), ("--email", "%w.example"), ("--email", "info@%w"),
        ("--email", "info@%w.example>"),
        ("--bundle-id", "com..%w"), ("--bundle-id", "com/%w"), ("--bundle-id", "%w"),
        ("--bundle-id", "com.%w_audio"), ("--bundle-id", "com.%w."),
        ("--ids", ",".join(IDS[:3])), ("--ids", ",".join(IDS + IDS[:1])), ("--ids", ",".join(IDS[:3] + ["G" * 32])),
        ("--ids", ",".join(IDS[:3] + ["0" * 31])), ("--ids", ",".join(IDS[:3] + IDS[:1])),
        ("--ids", ",".join(IDS[:3] + ["0" * 32])),
        ("--flavours", "function"), ("--flavours", "class"),
    ]

    def test_refused_values(self):
        with tempfile.TemporaryDirectory(prefix="kv-newplugin-") as scratch:
            for case, (option, value) in enumerate(self.CASES):
                with self.subTest(option=option, value=value):
                    options = dict({k: t(v) for k, v in self.GOOD.items()}, **{option: t(value)})
                    dest = os.path.join(scratch, "dest-%d" % case)
                    done = run([dest] + [a for kv in options.items() for a in kv])
                    self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                    self.assertIn(option, done.stderr)
                    self.assertFalse(os.path.lexists(dest))

    def test_names_of_this_project_are_refused(self):
        identity, function = "descriptor/identity.h", "descriptor/identity_function.h"
        cases = [("--name", quoted(function, "dataProductName")), ("--name", quoted(function, "dataModuleName").replace("_", " ")),
                 ("--vendor", quoted(identity, "dataVendor") + " 2"), ("--url", quoted(identity, "dataVendorUrl")),
                 ("--email", "bass@" + quoted(identity, "dataVendorEmail").split("@")[1]),
                 ("--bundle-id", quoted(identity, "dataBundleIdPrefix")),
                 ("--name", re.search(r'^KVHOST_PACKAGE = "([^"]+)"', source_text("package/release.py"), re.M).group(1))]
        with tempfile.TemporaryDirectory(prefix="kv-newplugin-") as scratch:
            for case, (option, value) in enumerate(cases):
                with self.subTest(option=option, value=value):
                    options = dict({k: t(v) for k, v in self.GOOD.items()}, **{option: value})
                    dest = os.path.join(scratch, "dest-%d" % case)
                    done = run([dest] + [a for kv in options.items() for a in kv])
                    self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                    self.assertIn(option, done.stderr)
                    self.assertFalse(os.path.lexists(dest))

    def test_an_id_of_this_project_is_refused(self):
        mine = cid_hex("descriptor/identity_class.h", "KV_CONTROLLER_CID_WORDS")
        with tempfile.TemporaryDirectory(prefix="kv-newplugin-") as scratch:
            done = run([os.path.join(scratch, "dest"), "--name", t("%W Bass"), "--vendor", t("%W Audio"), "--ids",
                        ",".join(IDS[:3] + [mine])])
            self.assertEqual(done.returncode, 2, done.stderr)
            self.assertIn("its own", done.stderr)

    def test_dest_that_is_not_new_or_empty(self):
        with tempfile.TemporaryDirectory(prefix="kv-newplugin-") as scratch:
            full = os.path.join(scratch, "full")
            os.mkdir(full)
            with open(os.path.join(full, "keep.txt"), "w") as f:
                f.write("mine\n")
            a_file = os.path.join(scratch, "a-file")
            with open(a_file, "w") as f:
                f.write("mine\n")
            for dest in (full, a_file):
                with self.subTest(dest=os.path.basename(dest)):
                    done = run([dest, "--name", t("%W Bass"), "--vendor", t("%W Audio")])
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertIn("DEST", done.stderr)
            with open(os.path.join(full, "keep.txt")) as f:
                self.assertEqual(f.read(), "mine\n")
            self.assertEqual(os.listdir(full), ["keep.txt"])


class Generated(unittest.TestCase):
    """One project made with every option given, and one with the defaults."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="kv-newplugin-")
        cls.dest = os.path.join(cls.scratch, "made")
        cls.options = [t(o) for o in ["--name", "%W Bass", "--vendor", "%W & Sons", "--url",
                                      "https://%w.example/plugins", "--email", "bass@%w.example", "--bundle-id",
                                      "com.%w"]] + ["--ids", ",".join(IDS)]
        cls.done = run([cls.dest] + cls.options)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def read(self, path, dest=None):
        with open(os.path.join(dest or self.dest, path), encoding="utf-8") as f:
            return f.read()

    def test_one_commit_of_every_file(self):
        self.assertEqual(self.done.returncode, 0, self.done.stderr)
        self.assertEqual(git(self.dest, "rev-list", "--count", "HEAD").strip(), "1")
        self.assertEqual(git(self.dest, "status", "--porcelain"), "")
        source_files = subprocess.run(["git", "-C", SOURCE, "ls-files"], stdout=subprocess.PIPE, text=True,
                                      check=True).stdout.split()
        self.assertEqual(len(git(self.dest, "ls-files").split()), len(source_files))

    def test_identity_in_the_descriptor(self):
        identity = self.read("descriptor/identity.h")
        self.assertIn(t('dataVendor[] = "%W & Sons";'), identity)
        self.assertIn(t('dataVendorUrl[] = "https://%w.example/plugins";'), identity)
        self.assertIn(t('dataVendorEmail[] = "bass@%w.example";'), identity)
        self.assertIn(t('dataBundleIdPrefix[] = "com.%w";'), identity)
        for flavour, module, product, (plugin, controller) in (
                ("function", t("%w_bass"), t("%W Bass"), IDS[0:2]), ("class", t("%w_bass_cpp"), t("%W Bass (C++)"), IDS[2:4])):
            with self.subTest(flavour=flavour):
                text = self.read("descriptor/identity_%s.h" % flavour)
                self.assertIn('dataModuleName[] = "%s";' % module, text)
                self.assertIn('dataProductNameW = u"%s";' % product, text)
                self.assertIn('dataVST3ControllerName[] = "%s Controller";' % product, text)
                for macro, cid in (("KV_PLUGIN_CID_WORDS", plugin), ("KV_CONTROLLER_CID_WORDS", controller)):
                    words = ", ".join("0x" + cid[i:i + 8] for i in range(0, 32, 8))
                    self.assertIn("#define %s %s\n" % (macro, words), text)
        release = subprocess.run([sys.executable, "-c", "import release; print(release.PACKAGE); "
                                  "print(release.MAINTAINER); print(release.HOMEPAGE); print(*release.MODULES)"],
                                 cwd=os.path.join(self.dest, "package"), stdout=subprocess.PIPE, text=True, check=True)
        self.assertEqual(release.stdout.splitlines(), [t("%w-bass"), t("%W & Sons <bass@%w.example>"),
                                                       t("https://%w.example/plugins"), t("%w_bass %w_bass_cpp")])
        self.assertTrue(os.path.isfile(os.path.join(self.dest, "package", "debian", t("%w-bass.control.in"))))
        year = datetime.datetime.now(datetime.timezone.utc).year
        self.assertIn(t("Copyright (c) %d %%W & Sons\n" % year), self.read("LICENSE"))

    def test_texts_retitled_and_a_new_changelog(self):
        self.assertTrue(self.read("README.md").startswith(t("# %W Bass\n")))
        self.assertTrue(self.read("package/INSTALL.md").startswith(t("# Installing %W Bass\n")))
        self.assertTrue(self.read("package/USER-GUIDE.md").startswith(t("# %W Bass: user guide\n")))
        changelog = self.read("CHANGELOG.md")
        sections = re.findall(r"^## \[([^\]]+)\] - \d{4}-\d\d-\d\d$", changelog, re.M)
        version = re.search(r"^project\(\S+ VERSION ([0-9.]+)", self.read("CMakeLists.txt"), re.M).group(1)
        self.assertEqual(sections, [version])
        self.assertEqual(len(re.findall(r"^## ", changelog, re.M)), 1)

    def test_no_trace_of_this_project(self):
        old = [n.lower() for n in old_identity()]
        for path in git(self.dest, "ls-files", "-z").split("\0"):
            if not path:
                continue
            with self.subTest(path=path):
                self.assertFalse([n for n in old if n in path.lower()])
                with open(os.path.join(self.dest, path), "rb") as f:
                    data = f.read().decode("utf-8", "replace").lower()
                self.assertFalse([n for n in old if n in data])

    def test_printed_ids_make_the_same_project_again(self):
        line = re.search(r"^To make the same project again: --ids (\S+)$", self.done.stdout, re.M)
        self.assertIsNotNone(line, self.done.stdout)
        self.assertEqual(line.group(1), ",".join(IDS))
        again = os.path.join(self.scratch, "again")
        self.assertEqual(run([again] + self.options).returncode, 0)
        for path in git(self.dest, "ls-files").split():
            with self.subTest(path=path):
                with open(os.path.join(self.dest, path), "rb") as a, open(os.path.join(again, path), "rb") as b:
                    self.assertEqual(a.read(), b.read())

    def test_defaults_and_fresh_ids(self):
        ids = []
        for dest in ("fresh-1", "fresh-2"):
            done = run([os.path.join(self.scratch, dest), "--name", t("%W Bass"), "--vendor", t("%W Audio")])
            self.assertEqual(done.returncode, 0, done.stderr)
            ids.append(re.search(r"--ids (\S+)$", done.stdout, re.M).group(1).split(","))
        self.assertEqual(len(set(ids[0] + ids[1] + IDS)), 12)
        identity = self.read("descriptor/identity.h", os.path.join(self.scratch, "fresh-1"))
        self.assertIn(t('dataVendorUrl[] = "https://%w-audio.example";'), identity)
        self.assertIn(t('dataVendorEmail[] = "info@%w-audio.example";'), identity)
        self.assertIn(t('dataBundleIdPrefix[] = "example.%w-audio";'), identity)


def registry_form(cid):
    """A class ID as {8-4-4-4-12} hex digits, a form the sources never write."""
    return "{%s-%s-%s-%s-%s}" % (cid[0:8], cid[8:12], cid[12:16], cid[16:20], cid[20:32])


class TraceCheck(unittest.TestCase):
    """A trace of the old identity that the replacement misses stops the
    generator before the commit, naming the file and line."""

    def test_a_trace_left_fails_loudly(self):
        vendor = quoted("descriptor/identity.h", "dataVendor")
        cid = cid_hex("descriptor/identity_function.h", "KV_PLUGIN_CID_WORDS")
        cases = [("the vendor in capitals", vendor.upper(), "NOTES.md (text line 2): " + repr(vendor.lower().encode())),
                 ("a class ID in registry form", registry_form(cid), "NOTES.md (text): a class ID")]
        for what, trace, message in cases:
            with self.subTest(what), tempfile.TemporaryDirectory(prefix="kv-newplugin-") as scratch:
                fixture = os.path.join(scratch, "fixture")
                for path in ("tools/new-plugin", "descriptor/identity.h", "descriptor/identity_function.h",
                             "descriptor/identity_class.h", "package/release.py", "CMakeLists.txt"):
                    os.makedirs(os.path.dirname(os.path.join(fixture, path)), exist_ok=True)
                    shutil.copy2(os.path.join(SOURCE, path), os.path.join(fixture, path))
                with open(os.path.join(fixture, "NOTES.md"), "w") as f:
                    f.write("Made by\n%s\n" % trace)
                subprocess.run(["git", "init", "-q", fixture], check=True)
                subprocess.run(["git", "-C", fixture, "add", "-A"], check=True)
                dest = os.path.join(scratch, "dest")
                done = subprocess.run([sys.executable, os.path.join(fixture, "tools", "new-plugin"), dest, "--name",
                                       t("%W Bass"), "--vendor", t("%W Audio")], stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn(message, done.stderr)
                self.assertFalse(os.path.exists(os.path.join(dest, ".git")))


def free_word():
    """The first of WORDS that no name of this project's identity is part of,
    or holds, in the names these tests make from it."""
    identity = "descriptor/identity.h"
    old = [n.lower() for n in old_identity() + [quoted(identity, "dataBundleIdPrefix")]]
    old += [re.sub(r"^[a-z]+://", "", quoted(identity, "dataVendorUrl")).split("/")[0]]
    for word in WORDS:
        made = [n.replace("%w", word.lower()) for n in ("%w bass", "%w_bass", "%w-bass", "%w audio", "%w & sons",
                                                         "%w.example", "%w-audio.example")]
        if not any(o in m or m in o for o in old for m in made):
            return word
    sys.exit("new_plugin_test: every word of these tests is in this project's identity")


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv[1])
    WORD = free_word()
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
