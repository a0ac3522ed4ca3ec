/*
 * Runs TStandardFileOperations against a real temporary folder and checks what ends up on disk.
 * The tests mostly prepare and inspect files through TTempFolder's own byte-level helpers, so a
 * mistake made in both a write and its matching read would still show. A derived class breaks
 * single steps of a whole-file write, to show that the old file survives. The tests on dates
 * install a fixed clock, which makes the local time offset known. Path and attribute rules that
 * differ between systems sit in platform-specific sections at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Kova.Dev.Logger.h"
#include "Kova.Storage.Core.h"
#include "Kova.Storage.Platform.Win.ExtendedPaths.h"
#include "TempFolder.h"

namespace Kova {
namespace {

using Testing::TTempFolder;

// The test framework builds a new fixture for each test, so no test sees files or state left by
// another one.
class FileOperations : public testing::Test {
protected:
  TTempFolder Temp;
  TStandardFileOperations Ops;

  // Paths of a listing without the extended-length prefix, sorted.
  static std::vector<std::string> Sorted(std::vector<std::string> paths) {
    // The tests do not count on the order in which a folder is listed. The parameter is taken by
    // value, so sorting leaves the caller's listing as it was.
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  // Turns a bare name into the form a listing reports. Listings return extended paths, so an
  // expected value built from Temp / name alone would differ wherever the helper adds a prefix.
  std::string Listed(const std::string& name) const {
    return TExtendedPathHelper::ToExtendedPath(Temp / name);
  }
};

TEST_F(FileOperations, TextWritesAreByteExactAndCreateTheFolderChain) {
  // Neither "new" nor "deeper" exists yet, so the write has to make both folders before it can
  // make the file.
  Ops.WriteTextFile(Temp.At({"new", "deeper", "a.txt"}), "abc");
  EXPECT_EQ(TTempFolder::ReadBytes(Temp.At({"new", "deeper", "a.txt"})), "abc");

  // Line ends and non-ASCII text pass unchanged in both directions.
  const std::string text = "line 1\r\nline 2\nlast \xC3\xA9\xE2\x82\xAC";
  // The sample mixes CR LF, a bare LF and a last line without an end, and adds a two-byte and a
  // three-byte UTF-8 sequence. Any line end translation or recoding would change its bytes.
  Ops.WriteTextFile(Temp / "t.txt", text);
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "t.txt"), text);
  EXPECT_EQ(Ops.ReadTextFile(Temp / "t.txt"), text);

  // Replacing a longer file leaves nothing of it behind.
  Ops.WriteTextFile(Temp / "t.txt", "x");
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "t.txt"), "x");
}

TEST_F(FileOperations, ByteOrderMarkOfTheEncodingIsWrittenAndSkipped) {
  // Passing the encoding explicitly is what brings the mark in: the same call without it, in the
  // test above, wrote exactly the three bytes of "abc". Here the file holds six.
  Ops.WriteTextFile(Temp / "bom.txt", "abc", &TEncoding::UTF8());
  // The literal is split because a, b and c are hex digits: written in one piece, they would be
  // taken into the \xBF escape.
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "bom.txt"), "\xEF\xBB\xBF" "abc");
  EXPECT_EQ(Ops.ReadTextFile(Temp / "bom.txt"), "abc");
  // An encoding only skips its own mark; UTF8NoBOM has none.
  EXPECT_EQ(Ops.ReadTextFile(Temp / "bom.txt", UTF8NoBOM()), "\xEF\xBB\xBF" "abc");
  // Invalid UTF-8 reads as replacement characters, not as raw bytes.
  TTempFolder::WriteBytes(Temp / "bad.txt", "a\xFF" "b");
  // The byte FF cannot occur in valid UTF-8. It comes back as EF BF BD, the encoded replacement
  // character, while the letters on both sides of it are kept.
  EXPECT_EQ(Ops.ReadTextFile(Temp / "bad.txt"), "a\xEF\xBF\xBD" "b");
}

TEST_F(FileOperations, BinaryRoundTripAndMissingFiles) {
  // The values are picked to catch text-mode handling: zeros at both ends, a CR LF pair, 0x1A,
  // which Windows text mode reads as end of file, and bytes above 0x7F.
  const TBytes bytes = {0x00, 0xFF, 0x0D, 0x0A, 0x1A, 0x80, 0x00};
  Ops.WriteBinaryFile(Temp / "b.bin", bytes);
  // The length 7 has to be given, since a string built from the bare literal would stop at its
  // first zero byte and be empty.
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "b.bin"), std::string("\x00\xFF\r\n\x1A\x80\x00", 7));
  EXPECT_EQ(Ops.ReadBinaryFile(Temp / "b.bin"), bytes);
  EXPECT_EQ(Ops.GetFileSize(Temp / "b.bin"), 7);
  // An empty file is a valid result and must stay distinct from a missing one: its size is 0,
  // where the missing file below gives -1.
  Ops.WriteBinaryFile(Temp / "empty.bin", {});
  EXPECT_EQ(Ops.GetFileSize(Temp / "empty.bin"), 0);
  EXPECT_TRUE(Ops.ReadBinaryFile(Temp / "empty.bin").empty());

  EXPECT_EQ(Ops.GetFileSize(Temp / "missing"), -1);
  EXPECT_FALSE(Ops.FileExists(Temp / "missing"));
  // The two existence checks also tell the kinds apart: a folder is not a file, and a file is not
  // a folder.
  EXPECT_FALSE(Ops.FileExists(Temp.Path()));
  EXPECT_TRUE(Ops.DirectoryExists(Temp.Path()));
  EXPECT_FALSE(Ops.DirectoryExists(Temp / "b.bin"));
  // Size and existence queries answer for a missing file with a value. Reads, dates and attributes
  // have no value to stand for "missing", so they raise, and so do the setters.
  EXPECT_THROW(Ops.ReadTextFile(Temp / "missing"), EFileNotFoundException);
  EXPECT_THROW(Ops.ReadBinaryFile(Temp / "missing"), EFileNotFoundException);
  EXPECT_THROW(Ops.GetFileModifiedDate(Temp / "missing"), EFileNotFoundException);
  EXPECT_THROW(Ops.GetFileSizeAndModifiedDate(Temp / "missing"), EFileNotFoundException);
  EXPECT_THROW(Ops.SetFileModifiedDate(Temp / "missing", 45000.0), EFileNotFoundException);
  EXPECT_THROW(Ops.IsReadOnly(Temp / "missing"), EFileNotFoundException);
  EXPECT_THROW(Ops.SetAttributes(Temp / "missing", {}), EFileNotFoundException);
  // A failed delete is expected as EInOutError, unlike the not-found exception of the calls above,
  // so a handler for the latter is not enough around DeleteFile.
  EXPECT_THROW(Ops.DeleteFile(Temp / "missing"), EInOutError);
}

// Makes one step of a whole-file write fail, as a crash or a full disk would.
class TFaultyFileOperations : public TStandardFileOperations {
public:
  // Each value names the point where the write breaks off: after half of the bytes, after all of
  // them, or just before the new file takes the place of the old one.
  enum TFault { fNone, fHalfWritten, fFlushFails, fReplaceFails };
  TFault Fault = fNone;

protected:
  // Only the two protected steps are overridden, so the public write methods run their real code,
  // including the cleanup after a failure.
  void WriteFlushed(const std::string& APath, std::string_view ABytes) override {
    if (Fault == fHalfWritten) {
      // The first half really goes to disk before the exception. For the 26 bytes of "new content
      // that is longer" that is 13 bytes, which must not be found afterwards under any name.
      TStandardFileOperations::WriteFlushed(APath, ABytes.substr(0, ABytes.size() / 2));
      throw EInOutError("interrupted");
    }
    TStandardFileOperations::WriteFlushed(APath, ABytes);
    // At this point the new bytes are complete, yet the caller has no proof that they are stored,
    // so it must still keep the old file.
    if (Fault == fFlushFails) throw EInOutError("flush failed");
  }
  void ReplaceWith(const std::string& ASource, const std::string& ATarget) override {
    // Raises before the real replacement, so the target is untouched and the finished source is
    // left for the caller to remove.
    if (Fault == fReplaceFails) throw EInOutError("replace failed");
    TStandardFileOperations::ReplaceWith(ASource, ATarget);
  }
};

TEST_F(FileOperations, AFailedWholeFileWriteLeavesTheOldFileAndNoTemporaryFile) {
  TFaultyFileOperations faulty;
  for (const auto fault :
       {TFaultyFileOperations::fHalfWritten, TFaultyFileOperations::fFlushFails, TFaultyFileOperations::fReplaceFails}) {
    SCOPED_TRACE(fault);
    // Written anew in each round, so that every fault starts from the same old file whatever the
    // round before did.
    TTempFolder::WriteBytes(Temp / "learners.json", "old content");
    faulty.Fault = fault;
    EXPECT_THROW(faulty.WriteTextFile(Temp / "learners.json", "new content that is longer"), EInOutError);
    // Text and binary writes are both tried, since each must go through the same
    // write-then-replace steps.
    EXPECT_THROW(faulty.WriteBinaryFile(Temp / "learners.json", TBytes(100, 'x')), EInOutError);
    EXPECT_EQ(TTempFolder::ReadBytes(Temp / "learners.json"), "old content");
    // A file that did not exist is not created half-way either.
    EXPECT_THROW(faulty.WriteTextFile(Temp / "fresh.json", "{}"), EInOutError);
    // One exact listing checks two things: no temporary file is left over from the three failed
    // writes, and fresh.json did not appear.
    EXPECT_EQ(TTempFolder::Names(Temp.Path()), std::vector<std::string>{"learners.json"});
  }
  // The same object is used again without a fault, which shows that the earlier failures left
  // nothing behind in it that blocks a later write.
  faulty.Fault = TFaultyFileOperations::fNone;
  faulty.WriteTextFile(Temp / "learners.json", "new");
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "learners.json"), "new");
  EXPECT_EQ(TTempFolder::Names(Temp.Path()), std::vector<std::string>{"learners.json"});
}

TEST_F(FileOperations, CopyReplacesButMoveRefusesAnExistingDestination) {
  TTempFolder::WriteBytes(Temp / "a.txt", "A");
  TTempFolder::WriteBytes(Temp / "b.txt", "B");
  Ops.CopyFile(Temp / "a.txt", Temp / "b.txt");
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "b.txt"), "A");
  // The folder "sub" does not exist, so the copy has to create it, as a write does.
  Ops.CopyFile(Temp / "a.txt", Temp.At({"sub", "c.txt"}));
  EXPECT_EQ(TTempFolder::ReadBytes(Temp.At({"sub", "c.txt"})), "A");

  // The copy above left "A" in both files. Putting "B" back makes them differ again, without which
  // a move that silently replaced b.txt could not be noticed.
  TTempFolder::WriteBytes(Temp / "b.txt", "B");
  EXPECT_THROW(Ops.MoveFile(Temp / "a.txt", Temp / "b.txt"), EInOutError);
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "a.txt"), "A");
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "b.txt"), "B");

  // To a free name the move works, and it creates the folder "moved" on the way.
  Ops.MoveFile(Temp / "a.txt", Temp.At({"moved", "a2.txt"}));
  EXPECT_FALSE(TTempFolder::Exists(Temp / "a.txt"));
  EXPECT_EQ(TTempFolder::ReadBytes(Temp.At({"moved", "a2.txt"})), "A");

  EXPECT_THROW(Ops.CopyFile(Temp / "missing", Temp / "x"), EFileNotFoundException);
  EXPECT_THROW(Ops.MoveFile(Temp / "missing", Temp / "x"), EFileNotFoundException);
  // Neither failed call may leave an empty destination file behind.
  EXPECT_FALSE(TTempFolder::Exists(Temp / "x"));

  Ops.DeleteFile(Temp / "b.txt");
  EXPECT_FALSE(TTempFolder::Exists(Temp / "b.txt"));
}

TEST_F(FileOperations, FolderCreationAndDeletionRules) {
  const std::string nested = Temp.At({"a", "b", "c"});
  Ops.CreateDirectory(nested);
  EXPECT_TRUE(Ops.DirectoryExists(nested));
  TTempFolder::WriteBytes(Temp.At({"a", "b", "c", "keep.txt"}), "k");
  Ops.CreateDirectory(nested);  // an existing folder is left alone
  EXPECT_EQ(TTempFolder::ReadBytes(Temp.At({"a", "b", "c", "keep.txt"})), "k");
  EXPECT_THROW(Ops.CreateDirectory(""), EInOutError);

  // Without recursion only an empty folder goes, and nothing is raised.
  Ops.DeleteDirectory(Temp / "a", false);
  // Folder "a" still holds "b", so the call without recursion leaves the whole chain in place.
  EXPECT_TRUE(Ops.DirectoryExists(nested));
  // A missing folder is accepted quietly here, but the recursive form raises for it, as the last
  // line of this test shows.
  Ops.DeleteDirectory(Temp / "missing", false);
  Ops.CreateDirectory(Temp / "empty");
  Ops.DeleteDirectory(Temp / "empty", false);
  EXPECT_FALSE(Ops.DirectoryExists(Temp / "empty"));

  // Windows refuses to delete a file marked read-only, so the recursive delete has to cope with
  // the flag instead of stopping halfway through the tree.
  Ops.SetReadOnly(Temp.At({"a", "b", "c", "keep.txt"}), true);
  Ops.DeleteDirectory(Temp / "a", true);
  EXPECT_FALSE(Ops.DirectoryExists(Temp / "a"));
  EXPECT_THROW(Ops.DeleteDirectory(Temp / "a", true), EDirectoryNotFoundException);
}

TEST_F(FileOperations, ListingsGiveFullPathsOfMatchingEntriesOnly) {
  // The name t.txt.bak contains ".txt" without ending in it, so it shows whether a mask is matched
  // against the whole name.
  for (const char* name : {"one.txt", "two.txt", "three.json", "t.txt.bak"}) TTempFolder::WriteBytes(Temp / name, "x");
  // A folder whose name fits the file mask must be left out of GetFiles, however well the name
  // matches.
  Ops.CreateDirectory(Temp / "folder.txt");
  Ops.CreateDirectory(Temp / "sub");
  EXPECT_EQ(Sorted(Ops.GetFiles(Temp.Path(), "*.txt")), (std::vector<std::string>{Listed("one.txt"), Listed("two.txt")}));
  EXPECT_EQ(Sorted(Ops.GetFiles(Temp.Path(), "t??.txt")), (std::vector<std::string>{Listed("two.txt")}));
  // Counts the four files; the two folders do not add to it.
  EXPECT_EQ(Ops.GetFiles(Temp.Path(), "*").size(), 4u);
  EXPECT_EQ(Sorted(Ops.GetDirectories(Temp.Path(), "*")),
            (std::vector<std::string>{Listed("folder.txt"), Listed("sub")}));
  // No match is an ordinary empty result, whereas a missing folder and an empty mask are errors of
  // two different kinds.
  EXPECT_TRUE(Ops.GetFiles(Temp.Path(), "*.none").empty());
  EXPECT_THROW(Ops.GetFiles(Temp / "missing", "*"), EDirectoryNotFoundException);
  EXPECT_THROW(Ops.GetDirectories(Temp / "missing", "*"), EDirectoryNotFoundException);
  EXPECT_THROW(Ops.GetFiles(Temp.Path(), ""), EArgumentException);
}

// The listing's own stamps (one pass where the system lists them together)
// are what a look at each file gives, as the default listing takes them.
TEST_F(FileOperations, AStampedListingGivesEachFilesSizeAndTimeAsALookAtItDoes) {
  // Brings back the interface's default listing, which TStandardFileOperations overrides, so that
  // both ways can be run on the same folder and compared.
  class TLookingAtEach : public TStandardFileOperations {
  public:
    std::vector<TStampedFile> GetStampedFiles(const std::string& APath, const std::string& AMask) override {
      // The qualified name bypasses virtual dispatch; without it this call would end up in itself
      // again. Virtual calls made inside the default still reach this object.
      return IFileOperations::GetStampedFiles(APath, AMask);
    }
  } lookingAtEach;
  const TFixedClock clock(0, 2 * 3600);
  SetClock(&clock);
  // The two .txt entries come first and in name order, so files[i] lines up with listed[i] after
  // sorting. The third entry must be dropped by the mask.
  const std::pair<const char*, const char*> files[] = {{"one.txt", "1"}, {"two.txt", "two 2"}, {"t.json", "{}"}};
  for (const auto& [name, bytes] : files) TTempFolder::WriteBytes(Temp / name, bytes);
  // A leap day just before midnight with a quarter of a second checks the date arithmetic and
  // shows whether milliseconds are kept.
  Ops.SetFileModifiedDate(Temp / "one.txt", EncodeDateTime({2024, 2, 29, 23, 59, 58, 250}));
  Ops.CreateDirectory(Temp / "folder.txt");
  const auto byName = [](std::vector<TStampedFile> AFiles) {
    std::sort(AFiles.begin(), AFiles.end(), [](const auto& A, const auto& B) { return A.Name < B.Name; });
    return AFiles;
  };
  const std::vector<TStampedFile> listed = byName(Ops.GetStampedFiles(Temp.Path(), "*.txt"));
  // Stops the test on a wrong count, since the checks below index into both lists.
  ASSERT_EQ(listed.size(), 2u);
  for (size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(files[i].first);
    EXPECT_EQ(listed[i].Name, files[i].first);
    EXPECT_EQ(listed[i].Path, Listed(files[i].first));
    const TFileSizeAndDate looked = Ops.GetFileSizeAndModifiedDate(listed[i].Path);
    EXPECT_EQ(listed[i].Stamp.Size, looked.Size);
    // Dates are floating-point values, so they are compared as whole milliseconds, which ignores
    // differences in the last bits.
    EXPECT_EQ(DateTimeToUnixMillis(listed[i].Stamp.ModifiedDate), DateTimeToUnixMillis(looked.ModifiedDate));
  }
  EXPECT_EQ(listed[0].Stamp.Size, 1);
  EXPECT_EQ(DateTimeToUnixMillis(listed[0].Stamp.ModifiedDate),
            DateTimeToUnixMillis(EncodeDateTime({2024, 2, 29, 23, 59, 58, 250})));
  const std::vector<TStampedFile> looked = byName(lookingAtEach.GetStampedFiles(Temp.Path(), "*.txt"));
  ASSERT_EQ(looked.size(), listed.size());
  for (size_t i = 0; i < looked.size(); ++i) {
    EXPECT_EQ(looked[i].Path, listed[i].Path);
    EXPECT_EQ(looked[i].Stamp.Size, listed[i].Stamp.Size);
    // Between the two listings the dates must be exactly equal, which is stricter than the
    // comparison by milliseconds above.
    EXPECT_EQ(looked[i].Stamp.ModifiedDate, listed[i].Stamp.ModifiedDate);
  }
  EXPECT_THROW(Ops.GetStampedFiles(Temp / "missing", "*"), EDirectoryNotFoundException);
  EXPECT_THROW(Ops.GetStampedFiles(Temp.Path(), ""), EArgumentException);
  SetClock(nullptr);
}

TEST(FilterUnsafePaths, LeavesOutAndLogsPathsWithControlCharacters) {
  // The capture has to exist before the call under test, or the lines that call logs would be
  // missed.
  TLogCapture log;
  const std::vector<std::string> kept =
      FilterUnsafePaths({"/d/a.txt", "/d/bad\tname.txt", "/d/b.txt", "/d/x\r\ny"}, "/d\t", "GetFiles");
  // The paths that remain keep their order. The tab in the parent does not cause them to be
  // dropped, as the parent is used for the log text.
  EXPECT_EQ(kept, (std::vector<std::string>{"/d/a.txt", "/d/b.txt"}));
  // Control characters appear as visible escapes, so a name holding CR LF cannot split one log
  // entry into two lines.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "Exception in TStandardFileOperations.GetFiles skipping path with control characters: "
                             "/d/bad\\tname.txt (parent=/d\\t)",
                             "Exception in TStandardFileOperations.GetFiles skipping path with control characters: "
                             "/d/x\\r\\ny (parent=/d\\t)"}));
}

TEST_F(FileOperations, ModifiedDateRoundTripsInLocalTime) {
  TTempFolder::WriteBytes(Temp / "d.txt", "d");
  const TFixedClock clock(0, 2 * 3600);
  SetClock(&clock);
  // The fixed clock puts local time two hours ahead of UTC, so 10:20:30 local must be stored as
  // 08:20:30 UTC.
  const TDateTime local = EncodeDateTime({2024, 7, 1, 10, 20, 30, 0});
  Ops.SetFileModifiedDate(Temp / "d.txt", local);
  const int64_t utcMillis = DateTimeToUnixMillis(EncodeDateTime({2024, 7, 1, 8, 20, 30, 0}));
  // Reads the stored UTC time below the level of Ops. An offset with the wrong sign in both the
  // setter and the getter would cancel out in a plain round trip.
  EXPECT_EQ(PlatformFiles::LastWriteUtcMillis(TExtendedPathHelper::ToExtendedPath(Temp / "d.txt")), utcMillis);
  EXPECT_DOUBLE_EQ(Ops.GetFileModifiedDate(Temp / "d.txt"), local);
  const TFileSizeAndDate both = Ops.GetFileSizeAndModifiedDate(Temp / "d.txt");
  EXPECT_EQ(both.Size, 1);
  EXPECT_DOUBLE_EQ(both.ModifiedDate, local);
  // SetClock was given the address of a local object, so the clock is taken out again before that
  // object goes away.
  SetClock(nullptr);
}

TEST_F(FileOperations, ReadOnlyFlagRoundTrips) {
  TTempFolder::WriteBytes(Temp / "r.txt", "r");
  EXPECT_FALSE(Ops.IsReadOnly(Temp / "r.txt"));
  Ops.SetReadOnly(Temp / "r.txt", true);
  EXPECT_TRUE(Ops.IsReadOnly(Temp / "r.txt"));
  // The single-flag call and the attribute set must agree, as both describe the same state of the
  // file.
  EXPECT_TRUE(Ops.GetAttributes(Temp / "r.txt").Contains(kfaReadOnly));
  EXPECT_TRUE(Ops.GetAttributes(Temp.Path()).Contains(kfaDirectory));
  Ops.SetReadOnly(Temp / "r.txt", false);
  EXPECT_FALSE(Ops.IsReadOnly(Temp / "r.txt"));
}

#ifndef _WIN32
// Only a POSIX file system lets a name hold a tab.
TEST_F(FileOperations, ListingSkipsNamesWithControlCharacters) {
  TTempFolder::WriteBytes(Temp / "good.txt", "g");
  TTempFolder::WriteBytes(Temp / "bad\tname.txt", "b");
  TLogCapture log;
  EXPECT_EQ(Ops.GetFiles(Temp.Path(), "*.txt"), std::vector<std::string>{Listed("good.txt")});
  // The expected text holds a backslash and a "t", not a tab, because the log shows the name
  // escaped. The parent is written as it was passed in, not in its listed form.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Exception in TStandardFileOperations.GetFiles skipping path with "
                                                  "control characters: " +
                                                  Listed("bad\\tname.txt") + " (parent=" + Temp.Path() + ")"});
}
#endif

#ifdef _WIN32

TEST_F(FileOperations, SetAttributesReplacesTheWholeSet) {
  // Wine reports every file as archived whatever was set, so the archive bit is
  // left out of the comparisons.
  const auto withoutArchive = [&](const std::string& path) {
    TKovaFileAttributes attributes = Ops.GetAttributes(path);
    attributes.Exclude(kfaArchive);
    return attributes;
  };
  const std::string path = Temp / "attr.txt";
  TTempFolder::WriteBytes(path, "a");
  Ops.SetAttributes(path, {kfaReadOnly, kfaArchive, kfaSystem});
  EXPECT_EQ(withoutArchive(path), (TKovaFileAttributes{kfaReadOnly, kfaSystem}));
  // The file is read-only and system at this point. The call must get past the read-only flag and
  // drop both, leaving hidden alone.
  Ops.SetAttributes(path, {kfaHidden});
  EXPECT_EQ(withoutArchive(path), TKovaFileAttributes{kfaHidden});
  EXPECT_TRUE(Ops.IsHidden(path));
  EXPECT_FALSE(Ops.IsReadOnly(path));
  EXPECT_FALSE(Ops.IsSystem(path));
  // The single-flag setters change one flag and keep the rest: from hidden to hidden and system,
  // then to system alone.
  Ops.SetSystem(path, true);
  Ops.SetHidden(path, false);
  EXPECT_EQ(withoutArchive(path), TKovaFileAttributes{kfaSystem});
  Ops.SetPlatformAttributes(path, {faReadOnly, faHidden});
  // Asks for single flags, not for an equal set, so other bits the system reports do not matter.
  EXPECT_TRUE(Ops.GetPlatformAttributes(path).Contains(faReadOnly));
  EXPECT_TRUE(Ops.GetPlatformAttributes(path).Contains(faHidden));
  Ops.SetAttributes(path, {});
  EXPECT_EQ(withoutArchive(path), TKovaFileAttributes{});
}

TEST_F(FileOperations, PathsLongerThanTheClassicLimitRoundTrip) {
  // Each segment ends in the length of the path before it. A start of 40 characters gives a
  // segment ending in 40 and a path of 68, and so on up to at least 300.
  std::string folder = Temp.Path();
  while (folder.size() < 300) folder += "\\segment-with-a-long-name-" + std::to_string(folder.size());
  const std::string path = folder + "\\long.txt";
  // Guards the test itself: 260 is the classic Windows path limit, and a shorter path would prove
  // nothing.
  ASSERT_GT(path.size(), 260u);
  Ops.WriteTextFile(path, "far away");
  EXPECT_TRUE(Ops.FileExists(path));
  EXPECT_EQ(Ops.ReadTextFile(path), "far away");
  EXPECT_EQ(Ops.GetFileSize(path), 8);
  // The path was passed in without a prefix, but the listing returns it with the extended-length
  // one.
  EXPECT_EQ(Ops.GetFiles(folder, "*.txt"), std::vector<std::string>{"\\\\?\\" + path});
  Ops.CopyFile(path, folder + "\\copy.txt");
  Ops.MoveFile(folder + "\\copy.txt", folder + "\\moved.txt");
  EXPECT_EQ(Ops.ReadTextFile(folder + "\\moved.txt"), "far away");
  // Rebuilds the name of the first segment from the length of the temporary path, so one recursive
  // delete has to work through the whole overlong chain.
  Ops.DeleteDirectory(Temp / "segment-with-a-long-name-" + std::to_string(Temp.Path().size()), true);
  EXPECT_FALSE(Ops.FileExists(path));
}

#endif

}  // namespace
}  // namespace Kova
