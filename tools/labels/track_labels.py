#!/usr/bin/env python3
"""Checks that every tracking label names the class and the method it stands in.

Reads every C++ source under source/ and tools/ of the tree given (by default
the tree this script lives in), finds each KOVA_TRACK and the function
definition around it, prints file:line and the expected label for every label
that differs, and exits with 1 if there is any.

The label of a definition is "Class.Method", written by hand:
- Class is the chain of classes the definition belongs to, outermost first,
  joined by dots ("TStorageJSONLRotatingLineLog.TWorker.DoExecute"), whether
  the method is defined in its class or out of line; namespaces and template
  arguments are left out. A class declared inside a function body starts its
  own chain.
- Method is the function's name as written, operators included ("operator=="),
  except that a constructor is "Create" and a destructor "Destroy". Overloads
  share one label; every other method, BeforeDestruction and AfterConstruction
  too, is labelled with its own name.
- A free function, in a named or an anonymous namespace, is its bare name.
- A lambda is part of the function it is written in.
A label is a string literal. The few sites the rule cannot judge are in
EXCEPTIONS, each with its reason; an entry that matches no site is an error,
so the list cannot outlive the code it excuses.
"""
import collections
import os
import re
import sys

# The framework's methods track with the first, the platform layer's (below the
# kit, reaching it through slots) with the second.
TRACK_MACROS = ("KOVA_TRACK", "KOVA_PLATFORM_TRACK")

# (file name, the KOVA_TRACK argument as written) -> why the rule does not apply.
EXCEPTIONS = {
    ("Kova.View.Canvas.h", "Kind::ExecuteName"):
        'KOVA_CANVAS_INSTRUCTION spells each instruction class\'s label: "<its name>.Execute"',
    ("TrackingBench.cpp", '"TBench.Method"'):
        "the benchmark times one tracked pair; its label stands for any method",
}

SOURCE_FOLDERS = ("source", "tools")
SOURCE_SUFFIXES = (".h", ".cpp")

Token = collections.namedtuple("Token", "kind text line")

TOKEN = re.compile(
    r"""
     (?P<space>\s+)
    |(?P<comment>//[^\n]*|/\*.*?\*/)
    |(?P<directive>^[ \t]*\#(?:[^\n]*\\\n)*[^\n]*)
    |(?P<raw>(?:u8|[uUL])?R"(?P<delimiter>[^(\s]*)\(.*?\)(?P=delimiter)")
    |(?P<string>(?:u8|[uUL])?"(?:\\.|[^"\\\n])*")
    |(?P<char>(?:u8|[uUL])?'(?:\\.|[^'\\\n])*')
    |(?P<number>\.?\d(?:[eEpP][+-]|[\w.'])*)
    |(?P<id>[A-Za-z_]\w*)
    |(?P<op>::|->|\.\.\.|[^\s\w])
    """,
    re.S | re.M | re.X,
)
SKIPPED = {"space", "comment", "directive"}
NAMESPACE = re.compile(r"\bnamespace\s+([\w:\s]+?)\s*\{")

CLOSERS = {")": "(", "]": "[", "}": "{"}
# What may stand between a parameter list and the body.
QUALIFIERS = {"const", "volatile", "noexcept", "override", "final", "&", "&&"}
ACCESS = {"public", "private", "protected"}

Scope = collections.namedtuple("Scope", "kind names head")
Site = collections.namedtuple("Site", "line argument classes function")


def tokenize(text):
    line = 1
    for match in TOKEN.finditer(text):
        kind = "string" if match.lastgroup == "raw" else match.lastgroup
        if kind not in SKIPPED:
            yield Token(kind, match.group(), line)
        line += match.group().count("\n")


def opening(head, i):
    """Index of the bracket that opens the group head[i] closes."""
    depth = 0
    for k in range(i, -1, -1):
        if head[k].text == head[i].text:
            depth += 1
        elif head[k].text == CLOSERS[head[i].text]:
            depth -= 1
            if depth == 0:
                return k
    return -1


def before_angles(head, i):
    """Index of the token before the <...> that head[i] closes."""
    depth = 0
    for k in range(i, -1, -1):
        depth += {">": 1, "<": -1}.get(head[k].text, 0)
        if depth == 0:
            return k - 1
    return -1


def top_level(head):
    """Indices of the tokens of head outside every bracket pair."""
    depth, indices = 0, []
    for i, token in enumerate(head):
        if token.text in CLOSERS:
            depth -= 1
        if depth == 0:
            indices.append(i)
        if token.text in CLOSERS.values():
            depth += 1
    return indices


def declarator(head):
    """The qualified name of the function whose header head is, as a list, or None."""
    top = top_level(head)
    end = len(head)
    # A constructor's initialiser list starts at the first ':' after its parameters;
    # a brace after a member's name there initialises the member.
    for k in top:
        if head[k].text == ":" and any(head[p].text == ")" for p in top if p < k):
            if head[-1].text not in ")}":
                return None
            end = k
            break
    arrows = [k for k in top if head[k].text == "->" and k < end]
    if arrows:
        end = arrows[0]
    i = end - 1
    while i >= 0 and head[i].text in QUALIFIERS:
        i -= 1
    if i < 0 or head[i].text != ")":
        return None
    k = opening(head, i) - 1
    if k >= 0 and head[k].text == ">":  # an explicit specialisation, Name<T>(...)
        k = before_angles(head, k)
    if k >= 2 and head[k - 2].text == "operator" and head[k - 1].text + head[k].text in ("()", "[]"):
        name, k = "operator" + head[k - 1].text + head[k].text, k - 3
    elif k >= 1 and head[k].kind == "id" and head[k - 1].text == "operator":  # conversion, new, delete
        name, k = "operator " + head[k].text, k - 2
    elif k >= 0 and head[k].kind == "id":
        name, k = head[k].text, k - 1
        if k >= 0 and head[k].text == "~":
            name, k = "~" + name, k - 1
    else:
        symbols = ""
        while k >= 0 and head[k].kind == "op" and head[k].text not in ("::", ")", "]", "}"):
            symbols, k = head[k].text + symbols, k - 1
        if not symbols or k < 0 or head[k].text != "operator":
            return None
        name, k = "operator" + symbols, k - 1
    parts = [name]
    while k >= 1 and head[k].text == "::":
        k -= 1
        if head[k].text == ">":
            k = before_angles(head, k)
        if k < 0 or head[k].kind != "id":
            break
        parts.insert(0, head[k].text)
        k -= 1
    return parts


def after_templates(head):
    i = 0
    while i < len(head) and head[i].text == "template":
        i += 1
        if i < len(head) and head[i].text == "<":
            depth = 0
            while i < len(head):
                depth += {"<": 1, ">": -1}.get(head[i].text, 0)
                i += 1
                if depth == 0:
                    break
    return head[i:]


def classify(head, in_code):
    """The kind of scope a brace after head opens, and its names: a class's
    (qualified) name or a function's declarator."""
    head = after_templates(head)
    words = [t.text for t in head]
    if words[:1] == ["namespace"] or words[:2] == ["inline", "namespace"]:
        return "namespace", []
    if words[:1] == ["extern"] and head[1:2] and head[1].kind == "string":
        return "namespace", []
    if words[:1] in (["class"], ["struct"], ["union"]):
        names = []
        for k in range(1, len(head)):
            if head[k].kind == "id" and (not names or words[k - 1] == "::"):
                names.append(words[k])
            elif words[k] != "::":
                break
        return "class", names
    # Inside open brackets a brace opens a brace list or a lambda's body.
    if words[:1] == ["enum"] or sum({"(": 1, "[": 1, ")": -1, "]": -1}.get(w, 0) for w in words) > 0:
        return "expression", []
    # In a function body only a class starts a scope that matters.
    if in_code:
        return "block", []
    parts = declarator(head)
    return ("function", parts) if parts else ("expression", [])


def track_sites(text):
    """Every KOVA_TRACK in text: its line, its argument as written, the classes it
    stands in (outermost first) and the declarator of its function (None outside one)."""
    tokens = list(tokenize(text))
    # Per open brace its scope, and the tokens read since the last ';', '{' or '}'.
    scopes, heads, sites = [], [[]], []
    i = 0
    while i < len(tokens):
        token = tokens[i]
        following = tokens[i + 1].text if i + 1 < len(tokens) else ""
        if token.kind == "id" and token.text in ACCESS and following == ":":
            i += 1
        elif token.kind != "op":
            if token.text in TRACK_MACROS and following == "(":
                sites.append(site_at(tokens, i, scopes))
            heads[-1].append(token)
        elif token.text == ";":
            heads[-1] = []
        elif token.text == "{":
            nearest = next((s.kind for s in reversed(scopes) if s.kind not in ("block", "expression")), None)
            kind, names = classify(heads[-1], nearest == "function")
            scopes.append(Scope(kind, names, heads[-1]))
            heads.append([])
        elif token.text == "}":
            if not scopes:
                raise ValueError(f"line {token.line}: '}}' without '{{'")
            scope = scopes.pop()
            heads.pop()
            # A brace list or a lambda's body is part of the declaration around it.
            keep = scope.kind == "expression"
            heads[-1] = scope.head + [Token("op", "{", token.line), token] if keep else []
        else:
            heads[-1].append(token)
        i += 1
    if scopes:
        raise ValueError("a '{' is never closed")
    return sites


def site_at(tokens, i, scopes):
    depth, k = 0, i + 1
    while k < len(tokens):
        depth += {"(": 1, ")": -1}.get(tokens[k].text, 0)
        if depth == 0:
            break
        k += 1
    argument = " ".join(t.text for t in tokens[i + 2:k]).replace(" :: ", "::")
    functions = [n for n, s in enumerate(scopes) if s.kind == "function"]
    if not functions:
        return Site(tokens[i].line, argument, [], None)
    classes = []
    for scope in scopes[:functions[-1]]:
        if scope.kind == "function":
            classes = []
        elif scope.kind == "class":
            classes += scope.names
    return Site(tokens[i].line, argument, classes, scopes[functions[-1]].names)


def namespaces_of(text):
    return {name for names in NAMESPACE.findall(text) for name in re.split(r"\s*::\s*", names)}


def expected_label(site, namespaces):
    classes = site.classes + [q for q in site.function[:-1] if q not in namespaces]
    method = site.function[-1]
    if classes and method == classes[-1]:
        method = "Create"
    elif classes and method == "~" + classes[-1]:
        method = "Destroy"
    return ".".join(classes + [method])


def sources(root):
    for folder in SOURCE_FOLDERS:
        for directory, _, names in sorted(os.walk(os.path.join(root, folder))):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(directory, name)


def check(root, exceptions=EXCEPTIONS):
    """The problems of the tree at root, one line each."""
    texts = {}
    for path in sources(root):
        with open(path, encoding="utf-8") as file:
            texts[os.path.relpath(path, root)] = file.read()
    namespaces = set().union(*map(namespaces_of, texts.values()))
    problems, unused = [], set(exceptions)
    for shown, text in texts.items():
        if not any(macro in text for macro in TRACK_MACROS):
            continue
        try:
            sites = track_sites(text)
        except ValueError as error:
            problems.append(f"{shown}: cannot read the braces: {error}")
            continue
        for site in sites:
            where = f"{shown}:{site.line}"
            key = (os.path.basename(shown), site.argument)
            if key in exceptions:
                unused.discard(key)
            elif site.function is None:
                problems.append(f"{where}: KOVA_TRACK outside a function definition")
            elif not re.fullmatch(r'"[^"\\]*"', site.argument):
                problems.append(f"{where}: the label is not a string literal: {site.argument}")
            elif site.argument[1:-1] != expected_label(site, namespaces):
                problems.append(f'{where}: label {site.argument}, expected "{expected_label(site, namespaces)}"')
    for name, argument in sorted(unused):
        problems.append(f"{name}: no KOVA_TRACK({argument}) for its exception")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s) with tracking labels; the rule is in {os.path.abspath(__file__)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
