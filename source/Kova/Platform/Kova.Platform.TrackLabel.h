#pragma once
// The tracking label "TClass.Method" of a function, built by the compiler
// from the function's __PRETTY_FUNCTION__:
// - the chain of classes the function belongs to, outermost first, joined by
//   dots; namespaces (names that do not read as a type: T, E or I and a
//   capital) and template arguments are left out; a class declared in a
//   function body starts its own chain;
// - then the function's name, operators included ("operator=="), a
//   constructor "Create" and a destructor "Destroy"; overloads share a label;
// - a free function is its bare name; a lambda is part of the function it is
//   written in; a function returning a function pointer is named inside the
//   declarator's parentheses.
// A signature that names no function (a lambda outside any function) does not
// compile. At run time a label is a pointer to a constant array.
#include <cstddef>

namespace Kova {

template <std::size_t N>
struct TTrackLabel {
  char Text[N]{};
};

// The scan reads the signature through a plain pointer and indices: the
// compiler evaluates that several times faster than string views' members.
namespace TrackLabelParts {

// A part of the signature: the indices of its first character and just past its last.
struct TPart {
  std::size_t Begin;
  std::size_t End;
};

consteval bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the text of size holds the N - 1 characters of what at i.
template <std::size_t N>
consteval bool HasAt(const char* text, std::size_t size, std::size_t i, const char (&what)[N]) {
  if (i + N - 1 > size) return false;
  for (std::size_t k = 0; k + 1 < N; ++k)
    if (text[i + k] != what[k]) return false;
  return true;
}

// The index just past the group opening at i and closing with its own close.
consteval std::size_t SkipGroup(const char* text, std::size_t size, std::size_t i, char open, char close) {
  int depth = 0;
  for (; i < size; ++i) {
    if (text[i] == open) ++depth;
    if (text[i] == close && --depth == 0) return i + 1;
  }
  return size;
}

consteval bool IsOperatorAt(const char* text, std::size_t size, std::size_t i) {
  return HasAt(text, size, i, "operator") && (i + 8 >= size || !IsNameChar(text[i + 8]));
}

// The index of the parameter list after an operator's name starting at i.
consteval std::size_t OperatorEnd(const char* text, std::size_t size, std::size_t i) {
  i += 8;  // "operator"
  if (HasAt(text, size, i, "()")) return i + 2;
  while (i < size && text[i] != '(') ++i;
  return i;
}

// The qualified name of the function whose signature text is
// ("Kova::TFoo::Bar"): return type, parameters, qualifiers and template
// bindings cut off. A class declared in a function body restarts the name
// after its function.
consteval TPart FunctionName(const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (text[i] == ' ' && HasAt(text, size, i, " [with ")) {
      size = i;
      break;
    }
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < size) {
    const char c = text[i];
    if (c == 'o' && (i == start || text[i - 1] == ':') && IsOperatorAt(text, size, i)) {
      i = OperatorEnd(text, size, i);
    } else if (c == '<') {
      i = SkipGroup(text, size, i, '<', '>');
    } else if (c == ' ') {
      start = ++i;
    } else if (c == '(' && i == start) {
      // The declarator of a function returning a function pointer: "void (* Name(int))(int)".
      while (++i < size && (text[i] == '*' || text[i] == '&' || text[i] == ' ')) {
      }
      start = i;
    } else if (c == '(') {
      // A lambda written in the function is part of it; a class declared in
      // it (or in one of its lambdas) starts a name of its own.
      std::size_t after = SkipGroup(text, size, i, '(', ')');
      while (HasAt(text, size, after, "::<")) after = SkipGroup(text, size, after + 2, '<', '>');
      if (!HasAt(text, size, after, "::")) return {start, i};
      start = i = after + 2;
    } else {
      ++i;
    }
  }
  throw "no function in this signature: write the tracking label";
}

// Whether a part of the qualified name is a class rather than a namespace.
consteval bool IsClassName(const char* text, TPart part) {
  const char first = text[part.Begin];
  return part.End - part.Begin > 1 && (first == 'T' || first == 'E' || first == 'I') &&
         text[part.Begin + 1] >= 'A' && text[part.Begin + 1] <= 'Z';
}

// The part of name before its first "::" outside template arguments, without
// them; next is set to the index after that "::", or to the name's end.
consteval TPart FirstPart(const char* text, TPart name, std::size_t& next) {
  std::size_t i = name.Begin;
  std::size_t end = name.End + 1;  // none yet
  // Outside an operator's name a ':' only stands in "::".
  while (i < name.End && text[i] != ':') {
    if (i == name.Begin && text[i] == 'o' && IsOperatorAt(text, name.End, i)) {
      i = name.End;  // an operator's name may hold ':' and '<'
    } else if (text[i] == '<') {
      if (end > name.End) end = i;
      i = SkipGroup(text, name.End, i, '<', '>');
    } else {
      ++i;
    }
  }
  next = i < name.End ? i + 2 : name.End;
  return {name.Begin, end > name.End ? i : end};
}

consteval bool SameText(const char* text, TPart a, TPart b) {
  if (a.End - a.Begin != b.End - b.Begin) return false;
  for (std::size_t k = 0; a.Begin + k < a.End; ++k)
    if (text[a.Begin + k] != text[b.Begin + k]) return false;
  return true;
}

consteval std::size_t Append(char* out, std::size_t length, const char* text, std::size_t size) {
  if (length > 0) {
    if (out) out[length] = '.';
    ++length;
  }
  if (out)
    for (std::size_t k = 0; k < size; ++k) out[length + k] = text[k];
  return length + size;
}

// Writes the label of the signature text of size into out (when given) and returns its length.
consteval std::size_t Derive(const char* text, std::size_t size, char* out) {
  TPart name = FunctionName(text, size);
  std::size_t length = 0;
  TPart lastClass{0, 0};
  for (;;) {
    std::size_t next = 0;
    const TPart part = FirstPart(text, name, next);
    const bool inClass = lastClass.End > lastClass.Begin;
    if (next >= name.End) {
      if (inClass && SameText(text, part, lastClass)) return Append(out, length, "Create", 6);
      if (inClass && text[part.Begin] == '~' && SameText(text, {part.Begin + 1, part.End}, lastClass))
        return Append(out, length, "Destroy", 7);
      return Append(out, length, text + part.Begin, part.End - part.Begin);
    }
    if (IsClassName(text, part)) {
      length = Append(out, length, text + part.Begin, part.End - part.Begin);
      lastClass = part;
    }
    name.Begin = next;
  }
}

}  // namespace TrackLabelParts

// The size of the label of the signature text of size, with its closing null.
consteval std::size_t TrackLabelSize(const char* text, std::size_t size) {
  return TrackLabelParts::Derive(text, size, nullptr) + 1;
}

template <std::size_t N>
consteval TTrackLabel<N> DeriveTrackLabel(const char* text, std::size_t size) {
  TTrackLabel<N> label;
  TrackLabelParts::Derive(text, size, label.Text);
  return label;
}

}  // namespace Kova

#define KOVA_TRACK_LABEL_CONCAT2(a, b) a##b
#define KOVA_TRACK_LABEL_CONCAT(a, b) KOVA_TRACK_LABEL_CONCAT2(a, b)
#define KOVA_TRACK_LABEL_VARIABLE KOVA_TRACK_LABEL_CONCAT(kovaTrackLabel_, __LINE__)
#define KOVA_TRACK_LABEL_SELECT(kind, ...) KOVA_TRACK_SCOPE_##kind

// Declares a tracking scope object of type scope, labelled with the label
// written as the one argument, or without one with the enclosing function's.
#define KOVA_TRACK_SCOPE(scope, ...) \
  KOVA_TRACK_LABEL_SELECT(__VA_OPT__(WRITTEN, ) DERIVED)(scope __VA_OPT__(, ) __VA_ARGS__)
#define KOVA_TRACK_SCOPE_WRITTEN(scope, ...) const scope KOVA_TRACK_LABEL_CONCAT(kovaTrackScope_, __LINE__)(__VA_ARGS__)
#define KOVA_TRACK_SCOPE_DERIVED(scope)                                                                        \
  static constexpr auto KOVA_TRACK_LABEL_VARIABLE =                                                           \
      ::Kova::DeriveTrackLabel<::Kova::TrackLabelSize(__PRETTY_FUNCTION__, sizeof(__PRETTY_FUNCTION__) - 1)>( \
          __PRETTY_FUNCTION__, sizeof(__PRETTY_FUNCTION__) - 1);                                         \
  KOVA_TRACK_SCOPE_WRITTEN(scope, KOVA_TRACK_LABEL_VARIABLE.Text)
