#!/usr/bin/env python3
# The tracking-label check (what is left once the compiler derives labels) and
# the two steps that move written labels over to derived ones.
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "labels"))
import migrate_track_labels  # noqa: E402
import track_labels  # noqa: E402

EXCEPTIONS = {("Kova.Foo.cpp", '"Anything"'): "excused", ("Kova.Foo.cpp", "Kind::Name"): "spelt by a macro",
              ("Kova.Foo.cpp", '"Gone"'): "no longer there"}

# A source with every kind of site, before the move, after `assert` and after `drop`.
BEFORE = "\n".join([
    '// KOVA_TRACK("TFoo.InAComment") and the macros themselves stay as written:',
    '#define KOVA_TRACK_OLD(name) KOVA_TRACK("TFoo.InADirective")',
    'void TFoo::Right() { KOVA_TRACK("TFoo.Right"); }',
    'void TFoo::Platform() { KOVA_PLATFORM_TRACK(  "TFoo.Platform" ); }',
    'void TFoo::Excused() { KOVA_TRACK("Anything"); }',
    "void TFoo::Spelt() { KOVA_TRACK(Kind::Name); }",
    "void TFoo::Derived() { KOVA_TRACK(); }",
])
AFTER_ASSERT = BEFORE.replace('KOVA_TRACK("TFoo.Right")', 'KOVA_TRACK_CHECKED("TFoo.Right")').replace(
    'KOVA_PLATFORM_TRACK(  "TFoo.Platform" )', 'KOVA_PLATFORM_TRACK_CHECKED("TFoo.Platform")')
AFTER_DROP = AFTER_ASSERT.replace('KOVA_TRACK_CHECKED("TFoo.Right")', "KOVA_TRACK()").replace(
    'KOVA_PLATFORM_TRACK_CHECKED("TFoo.Platform")', "KOVA_PLATFORM_TRACK()")


def write_tree(root, files):
    for relative, text in files.items():
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)


def read(root, relative):
    with open(os.path.join(root, relative), encoding="utf-8") as file:
        return file.read()


class MigrationTests(unittest.TestCase):
    def test_assert_then_drop_move_only_proven_labels_and_repeat_as_no_change(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"source/Kova/Kova.Foo.cpp": BEFORE, "tests/FooTests.cpp": BEFORE})
            for step, expected, printed in [
                ("assert", AFTER_ASSERT, ['source/Kova/Kova.Foo.cpp:3: KOVA_TRACK("TFoo.Right") -> '
                                          'KOVA_TRACK_CHECKED("TFoo.Right")',
                                          'source/Kova/Kova.Foo.cpp:4: KOVA_PLATFORM_TRACK(  "TFoo.Platform" ) -> '
                                          'KOVA_PLATFORM_TRACK_CHECKED("TFoo.Platform")']),
                ("drop", AFTER_DROP, ['source/Kova/Kova.Foo.cpp:3: KOVA_TRACK_CHECKED("TFoo.Right") -> KOVA_TRACK()',
                                      'source/Kova/Kova.Foo.cpp:4: KOVA_PLATFORM_TRACK_CHECKED("TFoo.Platform") -> '
                                      "KOVA_PLATFORM_TRACK()"]),
            ]:
                with self.subTest(step):
                    self.assertEqual(self.run_step(root, step, EXCEPTIONS), printed)
                    self.assertEqual(read(root, "source/Kova/Kova.Foo.cpp"), expected)
                    self.assertEqual(self.run_step(root, step, EXCEPTIONS), [])
            self.assertEqual(read(root, "tests/FooTests.cpp"), BEFORE)

    @staticmethod
    def run_step(root, step, exceptions):
        return migrate_track_labels.migrate(root, step, exceptions)


class CheckTests(unittest.TestCase):
    def test_check_reports_every_fault_with_its_place(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {
                "source/Kova/Kova.Foo.cpp": BEFORE + "\nnamespace Kova::TDetail {\n}\n",
                "source/Kova/Kova.Bar.cpp": AFTER_ASSERT.replace("Anything", "Other").replace("Kind::Name", ""),
                # An exception holds for its own file only.
                "tools/Other.cpp": AFTER_DROP.replace('KOVA_TRACK("Anything")', "KOVA_TRACK()"),
            })
            problems = track_labels.check(root, EXCEPTIONS)
        self.assertEqual(problems, [
            "source/Kova/Kova.Bar.cpp:3: KOVA_TRACK_CHECKED left from the move to derived labels: write KOVA_TRACK()",
            "source/Kova/Kova.Bar.cpp:4: KOVA_PLATFORM_TRACK_CHECKED left from the move to derived labels: write "
            "KOVA_PLATFORM_TRACK()",
            'source/Kova/Kova.Bar.cpp:5: written label "Other": write KOVA_TRACK() or list the site in EXCEPTIONS',
            'source/Kova/Kova.Foo.cpp:3: written label "TFoo.Right": write KOVA_TRACK() or list the site in '
            "EXCEPTIONS",
            'source/Kova/Kova.Foo.cpp:4: written label "TFoo.Platform": write KOVA_PLATFORM_TRACK() or list the site '
            "in EXCEPTIONS",
            "source/Kova/Kova.Foo.cpp:8: namespace TDetail is named like a class and would enter tracking labels",
            "tools/Other.cpp:6: written label Kind::Name: write KOVA_TRACK() or list the site in EXCEPTIONS",
            'Kova.Foo.cpp: no tracking site with the label "Gone" of its exception',
        ])


if __name__ == "__main__":
    unittest.main()
