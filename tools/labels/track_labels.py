#!/usr/bin/env python3
"""Checks what the compiler cannot about tracking labels.

Every tracked function opens with KOVA_TRACK() (the platform layer's with
KOVA_PLATFORM_TRACK()), and the compiler derives its label "TClass.Method"
from the function's signature; Kova.Platform.TrackLabel.h states the rules.
Reads every C++ source under source/ and tools/ of the tree given (by default
the tree this script lives in), prints file:line and the fault for every site
that breaks one of the rules left, and exits with 1 if there is any:
- A label written as an argument is one of EXCEPTIONS, each with the reason
  its site's label differs from its function's; an entry that matches no site
  is an error, so the list cannot outlive the code it excuses.
- No namespace is named like a class (T, E or I, then a capital): the
  derivation tells a namespace from a class by its name alone.
"""
import os
import re
import sys

# (file name, the argument as written) -> why the derived label does not do.
EXCEPTIONS = {
    ("Kova.View.Canvas.h", "Kind::ExecuteName"):
        'KOVA_CANVAS_INSTRUCTION spells each instruction class\'s label: "<its name>.Execute"',
    ("Kova.View.Win.TextControl.h", '"TWinTextControl.SetWindowText"'):
        "windows.h turns the name SetWindowText into SetWindowTextW, so the compiled function's name is not the one "
        "written",
    ("TrackingBench.cpp", '"TBench.Method"'):
        "the benchmark times one tracked pair; its label stands for any method",
}

SOURCE_FOLDERS = ("source", "tools")
SOURCE_SUFFIXES = (".h", ".cpp")

SITE = re.compile(r"\b(KOVA_TRACK|KOVA_PLATFORM_TRACK)\(([^()]*(?:\([^()]*\)[^()]*)*)\)")
NAMESPACE = re.compile(r"\bnamespace\s+([\w:]+)\s*\{")
CLASS_LIKE = re.compile(r"[TEI][A-Z]")


def in_comment_or_directive(text, position):
    line = text[text.rfind("\n", 0, position) + 1:position]
    return "//" in line or line.lstrip().startswith(("#", "*", "/*"))


def sources(root):
    for folder in SOURCE_FOLDERS:
        for directory, _, names in sorted(os.walk(os.path.join(root, folder))):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(directory, name)


def problems_of(shown, text, exceptions, used):
    """The faults of one source, one line each; records the exceptions it uses."""
    problems = []
    for match in SITE.finditer(text):
        if in_comment_or_directive(text, match.start()):
            continue
        where = f"{shown}:{text.count(chr(10), 0, match.start()) + 1}"
        macro, argument = match.group(1), " ".join(match.group(2).split())
        key = (os.path.basename(shown), argument)
        if key in exceptions:
            used.add(key)
        elif argument:
            problems.append(f"{where}: written label {argument}: write {macro}() or list the site in EXCEPTIONS")
    for match in NAMESPACE.finditer(text):
        for name in match.group(1).split("::"):
            if CLASS_LIKE.match(name):
                where = f"{shown}:{text.count(chr(10), 0, match.start()) + 1}"
                problems.append(f"{where}: namespace {name} is named like a class and would enter tracking labels")
    return problems


def check(root, exceptions=EXCEPTIONS):
    """The problems of the tree at root, one line each."""
    problems, used = [], set()
    for path in sources(root):
        with open(path, encoding="utf-8") as file:
            problems += problems_of(os.path.relpath(path, root), file.read(), exceptions, used)
    for name, argument in sorted(set(exceptions) - used):
        problems.append(f"{name}: no tracking site with the label {argument} of its exception")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s) with tracking labels; the rules are in {os.path.abspath(__file__)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
