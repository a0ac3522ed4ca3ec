#!/usr/bin/env python3
# The tracking-label check: which method a KOVA_TRACK stands in, and what the
# check reports for a tree.
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "labels"))
import track_labels  # noqa: E402

T = 'KOVA_TRACK("?");'

# (what the case shows, a source with one KOVA_TRACK, the label it must have)
LABELS = [
    ("out-of-line method", "void TFoo::Bar() const { " + T + " }", "TFoo.Bar"),
    ("constructor behind braces, calls and a lambda in its initialiser list",
     "TFoo::TFoo(int a)\n    : TBase(a), FA{a, 2}, FB([](int b) { if (b) { return 1; } return 2; }) {\n  " + T + "\n}",
     "TFoo.Create"),
    ("destructor", "TFoo::~TFoo() { " + T + " }", "TFoo.Destroy"),
    ("the platform layer's macro", 'void TApplication::Run() { KOVA_PLATFORM_TRACK("?"); }', "TApplication.Run"),
    ("BeforeDestruction keeps its own name", "void TFoo::BeforeDestruction() { " + T + " }",
     "TFoo.BeforeDestruction"),
    ("nested class declared out of line", "class TOuter::TInner : public TBase {\npublic:\n  void Run() override { "
     + T + " }\n};", "TOuter.TInner.Run"),
    ("constructor of a class nested in its class",
     "class TOuter {\npublic:\n  class TInner {\n    TInner() { " + T + " }\n  };\n};", "TOuter.TInner.Create"),
    ("method of a nested class defined out of line", "void TOuter::TInner::Run() { " + T + " }",
     "TOuter.TInner.Run"),
    ("member of a class template", "template <class T>\nvoid TBox<T>::Put(const T& v) { " + T + " }", "TBox.Put"),
    ("in-class member of a class template", "template <class T>\nclass TBox : public TBase<T> {\n  T Get() const { "
     + T + " }\n};", "TBox.Get"),
    ("free function in an anonymous namespace", "namespace {\nint Helper(int a) { " + T + " }\n}", "Helper"),
    ("free function qualified by its namespace",
     "namespace Kova::Detail { void Hook(); }\nvoid Kova::Detail::Hook() { " + T + " }", "Hook"),
    ("lambdas inside a method",
     "void TFoo::Bar() {\n  auto f = [](int a) { return a; };\n  Post([this](int b) { if (b) { " + T + " } });\n}",
     "TFoo.Bar"),
    ("class declared in a function body, after a block",
     "class TFoo {\n  void Bar() {\n    if (ready) { }\n    struct TLocal {\n      void Go() { " + T
     + " }\n    };\n  }\n};", "TLocal.Go"),
    ("operator", "bool TFoo::operator==(const TFoo& o) const { " + T + " }", "TFoo.operator=="),
    ("call operator", "struct TLess {\n  bool operator()(int a, int b) const { " + T + " }\n};",
     "TLess.operator()"),
    ("brace default argument and trailing return type", "auto TFoo::Make(TOpts o = {}) -> TFoo* { " + T + " }",
     "TFoo.Make"),
    ("access specifiers and blocks of an earlier member",
     "class TFoo {\npublic:\n  void A() { if (x) { } else { } }\nprotected:\n  void B() noexcept { " + T
     + " }\n};", "TFoo.B"),
    ("braces inside comments, strings and characters",
     "void TFoo::A() { auto s = \"}\"; char c = '{'; /* } */ }\n// {\nvoid TFoo::B() { " + T + " }", "TFoo.B"),
]


class TrackLabelsTests(unittest.TestCase):
    def test_each_kind_of_definition_gets_its_label(self):
        for what, source, label in LABELS:
            with self.subTest(what):
                sites = track_labels.track_sites(source)
                self.assertEqual(len(sites), 1)
                self.assertEqual(track_labels.expected_label(sites[0], track_labels.namespaces_of(source)), label)

    def test_check_reports_every_fault_with_its_place(self):
        source = "\n".join([
            'void TFoo::Right() { KOVA_TRACK("TFoo.Right"); }',
            'void TFoo::WALMode(bool v) { KOVA_TRACK("TFoo.SetWALMode"); }',
            "void TFoo::Named() { KOVA_TRACK(Kind::Name); }",
            'void TFoo::Excused() { KOVA_TRACK("Anything"); }',
            'namespace { const auto kLambda = [] { KOVA_TRACK("TFoo.Lambda"); }; }',
        ])
        exceptions = {("Kova.Foo.cpp", '"Anything"'): "excused", ("Kova.Foo.cpp", '"Gone"'): "no longer there"}
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "source", "Kova"))
            with open(os.path.join(root, "source", "Kova", "Kova.Foo.cpp"), "w", encoding="utf-8") as file:
                file.write(source)
            with open(os.path.join(root, "source", "Kova", "Kova.Bar.cpp"), "w", encoding="utf-8") as file:
                file.write('void TBar::Open() { KOVA_TRACK("TBar.Open");\n')
            problems = track_labels.check(root, exceptions)
        self.assertEqual(problems, [
            "source/Kova/Kova.Bar.cpp: cannot read the braces: a '{' is never closed",
            'source/Kova/Kova.Foo.cpp:2: label "TFoo.SetWALMode", expected "TFoo.WALMode"',
            "source/Kova/Kova.Foo.cpp:3: the label is not a string literal: Kind::Name",
            "source/Kova/Kova.Foo.cpp:5: KOVA_TRACK outside a function definition",
            'Kova.Foo.cpp: no KOVA_TRACK("Gone") for its exception',
        ])


if __name__ == "__main__":
    unittest.main()
