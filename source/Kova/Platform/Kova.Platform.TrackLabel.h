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
#include <string_view>

namespace Kova {

template <std::size_t N>
struct TTrackLabel {
  char Text[N]{};
};

namespace TrackLabelParts {

// Writes the label of signature into out (when given) and returns its length.
consteval std::size_t Derive(std::string_view signature, char* out = nullptr);

consteval bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The index just past the group opening at i and closing with its own close.
consteval std::size_t SkipGroup(std::string_view s, std::size_t i, char open, char close) {
  const char* text = s.data();
  const std::size_t size = s.size();
  int depth = 0;
  for (; i < size; ++i) {
    if (text[i] == open) ++depth;
    if (text[i] == close && --depth == 0) return i + 1;
  }
  return size;
}

// The index of the parameter list after an operator's name starting at i.
consteval std::size_t OperatorEnd(std::string_view s, std::size_t i) {
  i += 8;  // "operator"
  if (s.substr(i, 2) == "()") return i + 2;
  while (i < s.size() && s[i] != '(') ++i;
  return i;
}

consteval bool IsOperatorAt(std::string_view s, std::size_t i) {
  return s.substr(i, 8) == "operator" && (i + 8 >= s.size() || !IsNameChar(s[i + 8]));
}

// The qualified name of the function whose signature s is ("Kova::TFoo::Bar"):
// return type, parameters, qualifiers and template bindings cut off. A class
// declared in a function body restarts the name after its function.
consteval std::string_view FunctionName(std::string_view s) {
  if (const std::size_t with = s.find(" [with "); with != std::string_view::npos) s = s.substr(0, with);
  // Plain pointer reads: the compiler evaluates them faster than the view's.
  const char* text = s.data();
  const std::size_t size = s.size();
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < size) {
    const char c = text[i];
    if (c == 'o' && (i == start || text[i - 1] == ':') && IsOperatorAt(s, i)) {
      i = OperatorEnd(s, i);
    } else if (c == '<') {
      i = SkipGroup(s, i, '<', '>');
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
      std::size_t after = SkipGroup(s, i, '(', ')');
      while (s.substr(after, 3) == "::<") after = SkipGroup(s, after + 2, '<', '>');
      if (s.substr(after, 2) != "::") return s.substr(start, i - start);
      start = i = after + 2;
    } else {
      ++i;
    }
  }
  throw "no function in this signature: write the tracking label";
}

// Whether a part of the qualified name is a class rather than a namespace.
consteval bool IsClassName(std::string_view part) {
  return part.size() > 1 && (part[0] == 'T' || part[0] == 'E' || part[0] == 'I') && part[1] >= 'A' &&
         part[1] <= 'Z';
}

// The part of name before its first "::" outside template arguments, without them.
consteval std::string_view FirstPart(std::string_view name, std::size_t& next) {
  const char* text = name.data();
  std::size_t i = 0;
  std::size_t end = std::string_view::npos;
  // Outside an operator's name a ':' only stands in "::".
  while (i < name.size() && text[i] != ':') {
    if (i == 0 && text[0] == 'o' && IsOperatorAt(name, 0)) {
      i = name.size();  // an operator's name may hold ':' and '<'
    } else if (text[i] == '<') {
      if (end == std::string_view::npos) end = i;
      i = SkipGroup(name, i, '<', '>');
    } else {
      ++i;
    }
  }
  next = i < name.size() ? i + 2 : name.size();
  return name.substr(0, end == std::string_view::npos ? i : end);
}

consteval std::size_t Append(char* out, std::size_t length, std::string_view text) {
  if (length > 0) {
    if (out) out[length] = '.';
    ++length;
  }
  for (const char c : text) {
    if (out) out[length] = c;
    ++length;
  }
  return length;
}

consteval std::size_t Derive(std::string_view signature, char* out) {
  std::string_view name = FunctionName(signature);
  std::size_t length = 0;
  std::string_view lastClass;
  for (;;) {
    std::size_t next = 0;
    const std::string_view part = FirstPart(name, next);
    if (next >= name.size()) {
      if (!lastClass.empty() && part == lastClass) return Append(out, length, "Create");
      if (!lastClass.empty() && part.size() == lastClass.size() + 1 && part[0] == '~' &&
          part.substr(1) == lastClass)
        return Append(out, length, "Destroy");
      return Append(out, length, part);
    }
    if (IsClassName(part)) {
      length = Append(out, length, part);
      lastClass = part;
    }
    name = name.substr(next);
  }
}

}  // namespace TrackLabelParts

consteval std::size_t TrackLabelSize(std::string_view signature) { return TrackLabelParts::Derive(signature) + 1; }

template <std::size_t N>
consteval TTrackLabel<N> DeriveTrackLabel(std::string_view signature) {
  TTrackLabel<N> label;
  TrackLabelParts::Derive(signature, label.Text);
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
      ::Kova::DeriveTrackLabel<::Kova::TrackLabelSize(__PRETTY_FUNCTION__)>(__PRETTY_FUNCTION__); \
  KOVA_TRACK_SCOPE_WRITTEN(scope, KOVA_TRACK_LABEL_VARIABLE.Text)
