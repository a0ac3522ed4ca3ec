/*
 * Checks path handling as text, mostly through tables of inputs and expected results. Both
 * platform branches define tables under the same names, and the shared tests further down run over
 * whichever set is compiled, so a table added to one branch needs a partner in the other. Two ways
 * of joining are kept apart: TPathBuilder::Combine cleans and glues its parts, while CombinePath
 * lets a rooted name replace the base. Names, extensions, control characters and the long-path
 * status text follow in tests common to both branches.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "Kova.Storage.Core.h"
#include "Kova.Storage.Paths.h"
#include "Kova.Storage.Platform.Win.ExtendedPaths.h"

namespace Kova {
namespace {

struct TTextCase {
  std::string Input;
  std::string Expected;
};
struct TCombineCase {
  std::vector<std::string> Parts;
  std::string Expected;
};
// The tables of invalid input use this type too and leave Expected empty, since their test looks
// for an exception.
struct TCombinePathCase {
  std::string Base, Name, Expected;
};

// Asked for while the tests run, because relative names resolve against whatever folder the
// program was started in.
std::string CurrentFolder() { return std::filesystem::current_path().string(); }

// Turns a vector from a table into the braced list that Combine is called with. The length of such
// a list is fixed in the source, hence one case per count. A table row may have at most three
// parts, as the last case passes on the first three.
std::string Combined(const std::vector<std::string>& parts) {
  switch (parts.size()) {
    case 0: return TPathBuilder::Combine({});
    case 1: return TPathBuilder::Combine({parts[0]});
    case 2: return TPathBuilder::Combine({parts[0], parts[1]});
    default: return TPathBuilder::Combine({parts[0], parts[1], parts[2]});
  }
}

// Each tree checks its own path syntax: Windows paths under Wine, POSIX paths natively.
#ifdef _WIN32

std::vector<TTextCase> ExtendedCases() {
  // The rows for relative names depend on this folder, which is why this table is built by a
  // function. Its first two characters are the drive, such as "C:", and complete a path that
  // starts with a single backslash. Input that already carries the prefix is expected back
  // unchanged, even with forward slashes in it.
  const std::string cwd = CurrentFolder();
  return {
      {"", ""},
      {"C:/data/file.txt", "\\\\?\\C:\\data\\file.txt"},
      {"C:\\data\\file.txt", "\\\\?\\C:\\data\\file.txt"},
      {"\\\\server\\share\\x", "\\\\?\\UNC\\server\\share\\x"},
      {"//server/share/x", "\\\\?\\UNC\\server\\share\\x"},
      {"\\\\?\\C:/data/file.txt", "\\\\?\\C:/data/file.txt"},
      {"\\\\?\\UNC\\server\\share", "\\\\?\\UNC\\server\\share"},
      {"name.txt", "\\\\?\\" + cwd + "\\name.txt"},
      // The prefix would keep "." and ".." as names: they are resolved first.
      {"C:\\data\\..\\other\\.\\f.txt", "\\\\?\\C:\\other\\f.txt"},
      {"C:/data/./logs/../f.txt", "\\\\?\\C:\\data\\f.txt"},
      {"\\\\server\\share\\a\\..\\b", "\\\\?\\UNC\\server\\share\\b"},
      // Rooted without a drive: the current drive is put in front.
      {"\\data\\f.txt", "\\\\?\\" + cwd.substr(0, 2) + "\\data\\f.txt"},
  };
}

// Cleaning turns slashes into backslashes, folds repeated separators and drops a trailing one. Two
// things must survive: the double backslash that opens a network path, and the separator of a
// root, since "C:" without it means the current folder on that drive and not its top.
const std::vector<TTextCase> kCleanCases = {
    {"C:\\\\data//logs\\", "C:\\data\\logs"},
    {"C:\\", "C:\\"},
    {"C:/", "C:\\"},
    {"\\\\server\\\\share\\", "\\\\server\\share"},
    {"\\\\?\\C:\\", "\\\\?\\C:\\"},
    {"\\\\?\\C:\\\\a//b\\", "\\\\?\\C:\\a\\b"},
    {"\\\\?\\UNC\\srv\\\\x\\", "\\\\?\\UNC\\srv\\x"},
    {"a/b\\/c", "a\\b\\c"},
    {"\\", "\\"},
    {"", ""},
};

const std::vector<TCombineCase> kCombineCases = {
    {{"C:\\data", "users"}, "C:\\data\\users"},
    {{"C:\\data\\", "\\users"}, "C:\\data\\users"},
    {{"", "C:\\data", "users"}, "C:\\data\\users"},
    {{"C:\\", "data", "users\\"}, "C:\\data\\users"},
    {{"\\\\?\\C:\\data", "a/b"}, "\\\\?\\C:\\data\\a\\b"},
    {{"\\\\server\\share", "x"}, "\\\\server\\share\\x"},
    {{}, ""},
    {{"", ""}, ""},
};

// Here a rooted name replaces the base, unlike in Combine. A base that already ends in either kind
// of separator gets no second one, and its slash is kept: "C:\data/" with "x" gives "C:\data/x".
const std::vector<TCombinePathCase> kCombinePathCases = {
    {"\\\\server\\share", "x", "\\\\server\\share\\x"},
    {"\\\\server\\share\\", "x", "\\\\server\\share\\x"},
    {"\\\\?\\C:\\data", "x", "\\\\?\\C:\\data\\x"},
    // Joined as text: no validation, a rooted name does not replace the base.
    {"\\\\server\\share", "a|b", "\\\\server\\share\\a|b"},
    {"C:\\data", "x", "C:\\data\\x"},
    {"C:\\data\\", "x", "C:\\data\\x"},
    {"C:\\data/", "x", "C:\\data/x"},
    {"C:\\data", "\\rooted", "\\rooted"},
    {"C:\\data", "D:\\x", "D:\\x"},
    {"", "x", "x"},
    {"C:\\data", "", "C:\\data"},
};
// The "|" that passes on a network base above is refused on a drive path, in the base as well as
// in the name.
const std::vector<TCombinePathCase> kInvalidCombinePathCases = {{"C:\\da|ta", "x", ""}, {"C:\\data", "x<y", ""}};

// A drive without a separator, "c:", counts as absolute, and so does a path that starts with a
// single separator and names no drive.
const std::vector<std::string> kRooted = {"C:\\x", "c:", "\\x", "\\\\server\\share", "\\\\?\\C:\\x", "/x"};
// "1:\x" has the shape of a drive path, but a digit is no drive letter.
const std::vector<std::string> kRelative = {"x", "x\\y", "", "1:\\x"};
// The parent of a file at the top keeps its separator, "C:\" and not "C:".
const std::vector<TTextCase> kParentCases = {{"C:\\data\\f.txt", "C:\\data"}, {"C:\\f.txt", "C:\\"}};
constexpr char kSep = '\\';

#else

// There is no prefix on this platform, but the path is still made absolute and tidied:
// "/data/a/../b/./f.txt" becomes "/data/b/f.txt".
std::vector<TTextCase> ExtendedCases() {
  return {
      {"", ""},
      {"/data/file.txt", "/data/file.txt"},
      {"name.txt", CurrentFolder() + "/name.txt"},
      {"/data/a/../b/./f.txt", "/data/b/f.txt"},
      {"/data//x/", "/data/x"},
  };
}

// A backslash is an ordinary character in a name here, so "a\b" is a single name and stays as it
// is.
const std::vector<TTextCase> kCleanCases = {
    {"/data//logs/", "/data/logs"}, {"/", "/"}, {"a//b///c", "a/b/c"}, {"a\\b", "a\\b"}, {"", ""},
};

const std::vector<TCombineCase> kCombineCases = {
    {{"/data", "users"}, "/data/users"},   {{"/data/", "/users"}, "/data/users"},
    {{"", "/data", "users"}, "/data/users"}, {{"/", "data", "users/"}, "/data/users"},
    {{}, ""},                              {{"", ""}, ""},
};

const std::vector<TCombinePathCase> kCombinePathCases = {
    {"/data", "x", "/data/x"}, {"/data/", "x", "/data/x"}, {"/data", "/rooted", "/rooted"},
    {"", "x", "x"},            {"/data", "", "/data"},     {"//host/share", "x", "//host/share/x"},
};
// The length is given because a plain literal would end at the zero byte and leave "x", which is a
// valid name and would not throw.
const std::vector<TCombinePathCase> kInvalidCombinePathCases = {{"/data", std::string("x\0y", 3), ""}};

const std::vector<std::string> kRooted = {"/x", "/"};
// A Windows drive path has no root here and counts as relative.
const std::vector<std::string> kRelative = {"x", "x/y", "", "C:\\x"};
const std::vector<TTextCase> kParentCases = {{"/data/f.txt", "/data"}, {"/f.txt", "/"}};
constexpr char kSep = '/';

#endif

TEST(ExtendedPath, FormsOfThePlatform) {
  for (const auto& c : ExtendedCases()) EXPECT_EQ(TExtendedPathHelper::ToExtendedPath(c.Input), c.Expected) << c.Input;
}

TEST(PathBuilder, CleanAndCombine) {
  for (const auto& c : kCleanCases) EXPECT_EQ(TPathBuilder::Clean(c.Input), c.Expected) << c.Input;
  for (const auto& c : kCombineCases) EXPECT_EQ(Combined(c.Parts), c.Expected) << testing::PrintToString(c.Parts);
}

TEST(FileOperationsText, CombinePathRootsAndParents) {
  TStandardFileOperations ops;
  for (const auto& c : kCombinePathCases)
    EXPECT_EQ(ops.CombinePath(c.Base, c.Name), c.Expected) << c.Base << " + " << c.Name;
  for (const auto& c : kInvalidCombinePathCases) EXPECT_THROW(ops.CombinePath(c.Base, c.Name), EArgumentException);
  for (const auto& path : kRooted) EXPECT_TRUE(ops.IsAbsolutePath(path)) << path;
  for (const auto& path : kRelative) EXPECT_FALSE(ops.IsAbsolutePath(path)) << path;
  for (const auto& c : kParentCases) EXPECT_EQ(ops.GetParentDirectory(c.Input), c.Expected) << c.Input;
}

// Separator-free cases shared by both trees: "|" stands for the separator.
std::string P(std::string text) {
  for (char& c : text)
    if (c == '|') c = kSep;
  return text;
}

TEST(FileOperationsText, ExpandPathResolvesAgainstTheCurrentFolder) {
  TStandardFileOperations ops;
  // The ".." cancels "a", which leaves b.txt directly under the current folder.
  EXPECT_EQ(ops.ExpandPath(P("a|..|b.txt")), CurrentFolder() + kSep + "b.txt");
}

TEST(FileOperationsText, NameAndExtension) {
  TStandardFileOperations ops;
  // The extension starts at the last dot of the name, dot included, and Bare plus Extension gives
  // Name again in each row. So ".hidden" is all extension with an empty bare name, and "report."
  // has the extension ".". A dot in a folder name does not count, and a path that ends in a
  // separator has no file name.
  const struct {
    std::string Path, Name, Extension, Bare;
  } cases[] = {
      {P("|a|report.json"), "report.json", ".json", "report"},
      {P("|a.b|noext"), "noext", "", "noext"},
      {P("|a|report."), "report.", ".", "report"},
      {P("|a|archive.tar.gz"), "archive.tar.gz", ".gz", "archive.tar"},
      {P("|a|.hidden"), ".hidden", ".hidden", ""},
      {P("plain"), "plain", "", "plain"},
      {P("|a|"), "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ops.GetFileName(c.Path), c.Name) << c.Path;
    EXPECT_EQ(ops.GetFileExtension(c.Path), c.Extension) << c.Path;
    EXPECT_EQ(ops.GetFileNameWithoutExtension(c.Path), c.Bare) << c.Path;
  }
}

TEST(StorageRoutines, ControlCharactersAndEscaping) {
  // The tilde is the last printable ASCII character, just below 0x7F, so this pins the upper edge
  // of what is allowed.
  EXPECT_FALSE(PathContainsControlCharacters(P("|a|b c~.txt")));
  for (const char bad : {'\t', '\r', '\n', '\x01', '\x1F', '\x7F'})
    EXPECT_TRUE(PathContainsControlCharacters(std::string("a") + bad + "b")) << int(bad);
  // Carriage return, line feed and tab become visible escapes, so a path cannot break a log line
  // in two. The control character 0x01 passes through unchanged.
  EXPECT_EQ(EscapePathForLog("a\r\nb\tc\x01"), "a\\r\\nb\\tc\x01");
  EXPECT_EQ(RemoveTrailingPathDelimiter(P("|a|b|")), P("|a|b"));
  EXPECT_EQ(RemoveTrailingPathDelimiter(P("|a|b")), P("|a|b"));
}

// Takes the setting as it finds it and expects the matching text, so it passes with the switch on
// or off and needs no right to change it.
TEST(ExtendedPath, LongPathStatusMatchesTheSwitch) {
  const std::string status = TExtendedPathHelper::GetLongPathSupportStatus();
  if (TExtendedPathHelper::IsLongPathsEnabled())
    EXPECT_EQ(status, "Registry LongPathsEnabled=1 (enabled). Ensure app manifest declares longPathAware=true.");
  else
    EXPECT_EQ(status,
              "Registry LongPathsEnabled=0 or not set (disabled). Enable via: reg add "
              "\"HKLM\\SYSTEM\\CurrentControlSet\\Control\\FileSystem\" /v LongPathsEnabled /t REG_DWORD /d 1");
}

}  // namespace
}  // namespace Kova
