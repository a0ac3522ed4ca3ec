#!/usr/bin/env python3
# The tracking-label check: what is left to check once the compiler derives labels.
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "labels"))
import track_labels  # noqa: E402

EXCEPTIONS = {("Kova.Foo.cpp", '"Anything"'): "excused", ("Kova.Foo.cpp", "Kind::Name"): "spelt by a macro",
              ("Kova.Foo.cpp", '"Gone"'): "no longer there"}

# A source with every kind of site.
SOURCE = "\n".join([
    '// KOVA_TRACK("TFoo.InAComment") and the macros themselves stay as written:',
    '#define KOVA_TRACK_OLD(name) KOVA_TRACK("TFoo.InADirective")',
    'void TFoo::Written() { KOVA_TRACK("TFoo.Written"); }',
    'void TFoo::Platform() { KOVA_PLATFORM_TRACK(  "TFoo.Platform" ); }',
    'void TFoo::Excused() { KOVA_TRACK("Anything"); }',
    "void TFoo::Spelt() { KOVA_TRACK(Kind::Name); }",
    "void TFoo::Derived() { KOVA_TRACK(); }",
])


def write_tree(root, files):
    for relative, text in files.items():
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)


class CheckTests(unittest.TestCase):
    def test_check_reports_every_fault_with_its_place(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {
                "source/Kova/Kova.Foo.cpp": SOURCE + "\nnamespace Kova::TDetail {\n}\n",
                "source/Kova/Kova.Bar.cpp": SOURCE.replace("Anything", "Other").replace("Kind::Name", ""),
                # An exception holds for its own file only; tests are not read.
                "tools/Other.cpp": SOURCE.replace('KOVA_TRACK("Anything")', "KOVA_TRACK()")
                .replace('KOVA_TRACK("TFoo.Written")', "KOVA_TRACK()")
                .replace('KOVA_PLATFORM_TRACK(  "TFoo.Platform" )', "KOVA_PLATFORM_TRACK()"),
                "tests/FooTests.cpp": SOURCE,
            })
            problems = track_labels.check(root, EXCEPTIONS)
        self.assertEqual(problems, [
            'source/Kova/Kova.Bar.cpp:3: written label "TFoo.Written": write KOVA_TRACK() or list the site in '
            "EXCEPTIONS",
            'source/Kova/Kova.Bar.cpp:4: written label "TFoo.Platform": write KOVA_PLATFORM_TRACK() or list the site '
            "in EXCEPTIONS",
            'source/Kova/Kova.Bar.cpp:5: written label "Other": write KOVA_TRACK() or list the site in EXCEPTIONS',
            'source/Kova/Kova.Foo.cpp:3: written label "TFoo.Written": write KOVA_TRACK() or list the site in '
            "EXCEPTIONS",
            'source/Kova/Kova.Foo.cpp:4: written label "TFoo.Platform": write KOVA_PLATFORM_TRACK() or list the site '
            "in EXCEPTIONS",
            "source/Kova/Kova.Foo.cpp:8: namespace TDetail is named like a class and would enter tracking labels",
            "tools/Other.cpp:6: written label Kind::Name: write KOVA_TRACK() or list the site in EXCEPTIONS",
            'Kova.Foo.cpp: no tracking site with the label "Gone" of its exception',
        ])


if __name__ == "__main__":
    unittest.main()
