#!/usr/bin/python3
"""Runs the commands the docs show, as written, so that they cannot go stale.

Usage: docs_commands.py SOURCE_DIR BUILD_DIR

A code block in README.md or docs/*.md whose fence follows a line
`<!-- tested -->` is run with bash (errexit, pipefail), from a scratch tree
that stands for a fresh clone: the source's files linked in, and
build/release the suite's own build (BUILD_DIR), where the docs say it is.
Any other build folder a block names is built there for real. Paths under
/tmp/ are moved into the scratch tree, so that runs side by side do not
meet. A block passes when every command succeeds and every /tmp/ file it
names exists afterwards.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

MARKER = "<!-- tested -->"


def marked_blocks(path):
    """(line number, text) of each marked code block in the Markdown file."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    blocks = []
    for index, line in enumerate(lines):
        if line.strip() != MARKER:
            continue
        if index + 1 >= len(lines) or not lines[index + 1].startswith("```"):
            sys.exit("%s:%d: %s is not followed by a code block" % (path, index + 1, MARKER))
        end = index + 2
        while end < len(lines) and not lines[end].startswith("```"):
            end += 1
        if end == len(lines):
            sys.exit("%s:%d: the code block is not closed" % (path, index + 2))
        blocks.append((index + 3, "\n".join(lines[index + 2:end])))
    return blocks


def scratch_tree(source, build, root):
    tree = os.path.join(root, "clone")
    os.makedirs(os.path.join(tree, "build"))
    for name in os.listdir(source):
        if name not in ("build", ".git"):
            os.symlink(os.path.join(source, name), os.path.join(tree, name))
    os.symlink(build, os.path.join(tree, "build", "release"))
    os.mkdir(os.path.join(root, "tmp"))
    return tree


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, build = (os.path.realpath(a) for a in sys.argv[1:])
    documents = [os.path.join(source, "README.md")] + sorted(
        glob.glob(os.path.join(source, "docs", "*.md")))
    blocks = [(path, line, text) for path in documents for line, text in marked_blocks(path)]
    if not blocks:
        sys.exit("no %s code blocks in %s" % (MARKER, ", ".join(documents)))
    root = tempfile.mkdtemp(prefix="zymapp-docs-")
    failed = []
    try:
        tree = scratch_tree(source, build, root)
        scratch_tmp = os.path.join(root, "tmp") + "/"
        environment = dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL="2")
        for path, line, text in blocks:
            where = "%s:%d" % (os.path.relpath(path, source), line)
            script = text.replace("/tmp/", scratch_tmp)
            run = subprocess.run(["bash", "-euo", "pipefail", "-c", script], cwd=tree,
                                 env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            output = run.stdout.decode("utf-8", "replace")
            missing = [p for p in sorted(set(re.findall(re.escape(scratch_tmp) + r"[^\s'\"]+", script)))
                       if not os.path.exists(p)]
            if run.returncode != 0 or missing:
                failed.append(where)
                print("FAILED %s (exit %d%s):\n%s\n%s" % (
                    where, run.returncode, ", missing: " + " ".join(missing) if missing else "",
                    text, output[-3000:]))
            else:
                print("ran %s" % where)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failed:
        sys.exit("the docs' commands failed at " + ", ".join(failed))


if __name__ == "__main__":
    main()
