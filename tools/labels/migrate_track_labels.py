#!/usr/bin/env python3
"""Moves written tracking labels over to derived ones, in two steps.

  migrate_track_labels.py assert [tree]   KOVA_TRACK("X") -> KOVA_TRACK_CHECKED("X")
  migrate_track_labels.py drop [tree]     KOVA_TRACK_CHECKED("X") -> KOVA_TRACK()

The same for KOVA_PLATFORM_TRACK. After `assert` a build proves every written
label equal to the one its function derives (a differing one fails to
compile); `drop` then removes the proven labels. Sites listed in the label
check's EXCEPTIONS keep their label, and so does every label that is not a
plain string literal. Reads the C++ sources under source/ and tools/ of the
tree given (by default the tree this script lives in), prints each change as
file:line, then the count; a second run changes nothing.
"""
import os
import re
import sys

import track_labels

STEPS = {
    "assert": (re.compile(r'\b(KOVA_TRACK|KOVA_PLATFORM_TRACK)\(\s*("(?:[^"\\\n]|\\.)*")\s*\)'), r"\1_CHECKED(\2)"),
    "drop": (re.compile(r'\b(KOVA_TRACK|KOVA_PLATFORM_TRACK)_CHECKED\(\s*("(?:[^"\\\n]|\\.)*")\s*\)'), r"\1()"),
}


def migrate_text(name, text, step, exceptions=track_labels.EXCEPTIONS):
    """The text with step applied, and per change its line and new form."""
    pattern, replacement = STEPS[step]
    changes = []

    def replace(match):
        if track_labels.in_comment_or_directive(text, match.start()) or (name, match.group(2)) in exceptions:
            return match.group(0)
        new = match.expand(replacement)
        changes.append((text.count("\n", 0, match.start()) + 1, f"{match.group(0)} -> {new}"))
        return new

    return pattern.sub(replace, text), changes


def migrate(root, step, exceptions=track_labels.EXCEPTIONS):
    """Applies step to the tree at root; returns the changes as printable lines."""
    lines = []
    for path in track_labels.sources(root):
        with open(path, encoding="utf-8") as file:
            text = file.read()
        new, changes = migrate_text(os.path.basename(path), text, step, exceptions)
        if not changes:
            continue
        with open(path, "w", encoding="utf-8") as file:
            file.write(new)
        shown = os.path.relpath(path, root)
        lines += [f"{shown}:{line}: {change}" for line, change in changes]
    return lines


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[1] not in STEPS:
        print(__doc__)
        return 2
    root = sys.argv[2] if len(sys.argv) == 3 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    lines = migrate(root, sys.argv[1])
    for line in lines:
        print(line)
    print(f"{sys.argv[1]}: {len(lines)} site(s) changed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
