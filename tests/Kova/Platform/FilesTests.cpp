#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <thread>

#include "Kova.Platform.Files.h"
#include "TempFolder.h"

namespace Kova {
namespace {

using Testing::TTempFolder;

// The folder as the platform takes long names in it.
std::string Platform(const TTempFolder& temp) {
#ifdef _WIN32
  return "\\\\?\\" + temp.Path();
#else
  return temp.Path();
#endif
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

void WriteWhole(const std::string& target, const std::string& bytes) {
  PlatformFiles::WriteReplacing(PlatformFiles::TemporaryPathBeside(target), target,
                                [&](const std::string& temporary) { PlatformFiles::WriteFileFlushed(temporary, bytes); });
}

// A temporary name built from the whole target name would pass the 255 the
// platform takes for one name.
TEST(WholeFileWrites, ATargetNameOf250BytesIsWrittenAndReplaced) {
  TTempFolder temp;
  const std::string name = std::string(246, 'n') + ".txt";
  ASSERT_EQ(name.size(), 250u);
  const std::string target = Platform(temp) + PlatformFiles::PathDelim + name;
  for (const std::string bytes : {"first", "second, longer"}) {
    SCOPED_TRACE(bytes);
    WriteWhole(target, bytes);
    EXPECT_EQ(PlatformFiles::ReadFile(target), bytes);
    EXPECT_EQ(PlatformFiles::ListFolder(Platform(temp), "*", false), std::vector<std::string>{name});
  }
}

// A range is read from its offset on, across the reads' 64 KiB steps, and
// stops where the file ends; the whole file reads as before.
TEST(FileReads, ARangeReadsFromItsOffsetToItsLengthOrTheFilesEnd) {
  TTempFolder temp;
  const std::string path = temp / "lines.jsonl";
  std::string bytes;
  for (int i = 0; bytes.size() < 200000; ++i) bytes += "{\"line\":" + std::to_string(i) + "}\r\n";
  PlatformFiles::WriteFileFlushed(path, bytes);
  const auto size = static_cast<int64_t>(bytes.size());
  struct TCase {
    const char* Name;
    int64_t Offset;
    int64_t Length;
  };
  const TCase cases[] = {
      {"a line at the start", 0, 12},
      {"across a step", 65530, 100},
      {"longer than a step", 1000, 150000},
      {"past the end", size - 5, 100},
      {"wholly past the end", size + 10, 4},
      {"a length no file has", 7, std::numeric_limits<int64_t>::max() - 7},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const size_t from = static_cast<size_t>(std::min(c.Offset, size));
    EXPECT_EQ(PlatformFiles::ReadFileRange(path, c.Offset, c.Length),
              bytes.substr(from, static_cast<size_t>(std::min(c.Length, size - static_cast<int64_t>(from)))));
  }
  EXPECT_EQ(PlatformFiles::ReadFile(path), bytes);
}

// What a killed write leaves is found by its target's mask, and nothing else is.
TEST(WholeFileWrites, ATargetsMaskFindsItsTemporaryFilesOnly) {
  TTempFolder temp;
  const std::string target = Platform(temp) + PlatformFiles::PathDelim + "device.id";
  const std::string first = PlatformFiles::TemporaryPathBeside(target);
  const std::string second = PlatformFiles::TemporaryPathBeside(target);
  ASSERT_NE(first, second);
  const std::string other = PlatformFiles::TemporaryPathBeside(target + "2");
  for (const std::string& path : {first, second, other}) {
    // Beside the target, under a name of its own.
    ASSERT_EQ(path.rfind(Platform(temp) + PlatformFiles::PathDelim, 0), 0u) << path;
    PlatformFiles::WriteFileFlushed(path, "half");
  }
  for (const char* foreign : {"device.id", "device.id.0a1b2c3d-1.tmp", "~kova.notes.tmp", "~kova.device.id.tmp"})
    PlatformFiles::WriteFileFlushed(Platform(temp) + PlatformFiles::PathDelim + foreign, "theirs");

  const auto nameOf = [&](const std::string& path) { return path.substr(Platform(temp).size() + 1); };
  EXPECT_EQ(Sorted(PlatformFiles::ListFolder(Platform(temp), PlatformFiles::TemporaryNameMask(target), false)),
            Sorted({nameOf(first), nameOf(second)}));
  EXPECT_EQ(PlatformFiles::ListFolder(Platform(temp), PlatformFiles::TemporaryNameMask(target + "2"), false),
            std::vector<std::string>{nameOf(other)});
}

#ifndef _WIN32
// A listing takes a link for what it leads to, a folder or a file.
TEST(Listings, LinksAreListedAsWhatTheyLeadTo) {
  TTempFolder temp;
  PlatformFiles::CreateDirectories(temp / "folder");
  PlatformFiles::WriteFileFlushed(temp / "file", "x");
  std::filesystem::create_directory_symlink(temp / "folder", temp / "to-folder");
  std::filesystem::create_symlink(temp / "file", temp / "to-file");
  EXPECT_EQ(Sorted(PlatformFiles::ListFolder(temp.Path(), "*", true)), Sorted({"folder", "to-folder"}));
  EXPECT_EQ(Sorted(PlatformFiles::ListFolder(temp.Path(), "*", false)), Sorted({"file", "to-file"}));
}

// Two writers that each open the file for every line, as two processes
// appending to one event log do: every line of both lands whole.
TEST(AppendStreams, WritersThatAppendAtOnceKeepEveryLine) {
  TTempFolder temp;
  const std::string path = temp.Path() + PlatformFiles::PathDelim + "events.jsonl";
  constexpr int kLines = 2000;
  const auto append = [&](char AMark) {
    const std::string line = std::string(60, AMark) + "\n";
    for (int i = 0; i < kLines; ++i) TFileStream::OpenForAppend(path)->Write(line);
  };
  std::thread other(append, 'b');
  append('a');
  other.join();
  const std::string text = PlatformFiles::ReadFile(path);
  EXPECT_EQ(text.size(), 2u * kLines * 61);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 * kLines);
  EXPECT_EQ(std::count(text.begin(), text.end(), 'a'), kLines * 60);
}
#endif

}  // namespace
}  // namespace Kova
