#!/usr/bin/env python3
"""Which build a kvhost is: the commit tools/kvhost/source_commit.cmake finds
for each kind of source tree, and what the built kvhost says of itself.

- A git repository made here: its commit, and "changed" exactly while a
  tracked file differs from it.
- `git archive` of that repository (no .git folder): the commit that git
  archive wrote into archive_commit.txt.
- A copy of the source without .git and with archive_commit.txt as
  committed: "unknown".
- The built kvhost: `kvhost --version`, `kvhost info` and `kvhost info
  --json` name the release and one commit, the same in all three, which is
  the checkout's HEAD or one before it (the checkout may have moved on since
  the build; the release check holds a packed kvhost to HEAD exactly).

Exit status 0 when all hold, 1 otherwise, 77 (skipped) without git.

Usage: source_commit_test.py --source DIR --kvhost PROGRAM --bundle BUNDLE --version VERSION
"""
import argparse
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

SCRIPT = os.path.join("tools", "kvhost", "source_commit.cmake")
ARCHIVED = os.path.join("tools", "kvhost", "archive_commit.txt")
GIT = ["git", "-c", "user.name=test", "-c", "user.email=test@example.invalid", "-c", "commit.gpgsign=false",
       "-c", "init.defaultBranch=main"]


def git(folder, *args):
    return subprocess.run(GIT + ["-C", folder, *args], check=True, stdout=subprocess.PIPE, text=True).stdout.strip()


def found_commit(source, work):
    """(commit, changed) of the header the script writes for a source tree."""
    header = os.path.join(work, "source_commit.h")
    subprocess.run(["cmake", f"-DSOURCE_DIR={source}", f"-DOUTPUT={header}", "-P", os.path.join(source, SCRIPT)], check=True)
    with open(header) as f:
        text = f.read()
    commit = re.search(r'#define KV_SOURCE_COMMIT "([^"]*)"', text)
    changed = re.search(r"#define KV_SOURCE_CHANGED (\d)", text)
    return (commit.group(1) if commit else None, changed.group(1) == "1" if changed else None)


def source_trees(args, work):
    """(what, folder, expected (commit, changed)) for each kind of tree, made in work."""
    repo = os.path.join(work, "repo")
    for path in (SCRIPT, ARCHIVED, ".gitattributes"):
        os.makedirs(os.path.dirname(os.path.join(repo, path)) or repo, exist_ok=True)
        shutil.copyfile(os.path.join(args.source, path), os.path.join(repo, path))
    subprocess.run(GIT + ["init", "-q", repo], check=True)
    git(repo, "add", "-A")
    git(repo, "commit", "-q", "-m", "first")
    first = git(repo, "rev-parse", "HEAD")
    yield "a clean checkout", repo, (first, False)

    with open(os.path.join(repo, SCRIPT), "a") as f:
        f.write("\n")
    yield "a checkout with a changed file", repo, (first, True)

    git(repo, "commit", "-q", "-a", "-m", "second")
    second = git(repo, "rev-parse", "HEAD")
    yield "a checkout after a new commit", repo, (second, False)

    archive = os.path.join(work, "archive")
    tar = subprocess.run(GIT + ["-C", repo, "archive", "--format=tar", "HEAD"], check=True, stdout=subprocess.PIPE).stdout
    os.makedirs(archive)
    with tarfile.open(fileobj=io.BytesIO(tar)) as t:
        t.extractall(archive)
    yield "git archive of the checkout", archive, (second, False)

    copy = os.path.join(work, "copy")
    for path in (SCRIPT, ARCHIVED):
        os.makedirs(os.path.dirname(os.path.join(copy, path)), exist_ok=True)
        shutil.copyfile(os.path.join(args.source, path), os.path.join(copy, path))
    yield "a copy without git's help", copy, ("unknown", False)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", required=True)
    parser.add_argument("--kvhost", required=True)
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    if not shutil.which("git"):
        print("git is not installed: skipped")
        return 77
    failures = []
    with tempfile.TemporaryDirectory(prefix="kv-source-commit-") as work:
        for what, folder, expected in source_trees(args, work):
            got = found_commit(folder, work)
            print(f"{what}: {got}")
            if got != expected:
                failures.append(f"{what}: found {got}, expected {expected}")

    # The built kvhost against the checkout it was built from. The checkout
    # may have moved on since the build (a commit, an edit), so its commit
    # must be HEAD or an ancestor of HEAD, and its three reports must agree.
    os.environ["GIT_OPTIONAL_LOCKS"] = "0"
    head = subprocess.run(["git", "-C", args.source, "rev-parse", "HEAD"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True)
    if head.returncode != 0 or not os.path.exists(os.path.join(args.source, ".git")):
        print(f"{args.source} is not a git checkout: the built kvhost is not compared")
    else:
        run = lambda *a: subprocess.run([args.kvhost, *a], check=True, stdout=subprocess.PIPE, text=True).stdout
        version = run("--version")
        said = re.fullmatch(rf"kvhost {re.escape(args.version)}\nsource commit ([0-9a-f]{{40}})( with local changes)?\n", version)
        if not said:
            failures.append(f"kvhost --version said {version!r}, expected the release {args.version} and a commit")
        else:
            commit, changed = said.group(1), said.group(2) is not None
            ancestor = subprocess.run(["git", "-C", args.source, "merge-base", "--is-ancestor", commit, "HEAD"],
                                      stderr=subprocess.DEVNULL).returncode == 0
            if not ancestor:
                failures.append(f"kvhost names the commit {commit}, which is not HEAD ({head.stdout.strip()}) or before it")
            state = " with local changes" if changed else ""
            first = run("info", args.bundle).splitlines()[0]
            wanted = f"Host        kvhost {args.version}, source commit {commit}{state}"
            if first != wanted:
                failures.append(f"kvhost info began with {first!r}, expected {wanted!r}")
            host = json.loads(run("info", args.bundle, "--json")).get("host")
            wanted_json = {"program": "kvhost", "release": args.version, "sourceCommit": commit, "sourceChanged": changed}
            if host != wanted_json:
                failures.append(f"kvhost info --json: host {host}, expected {wanted_json}")
            print(f"kvhost: {commit}{state}")
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
