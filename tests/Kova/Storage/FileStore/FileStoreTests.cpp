/*
 * Checks the file and folder objects that TKovaFileSystem hands out, again over a real temporary
 * folder. The first tests cover folders: when they touch the disk, how they reuse one object per
 * name, and who may free it. The later ones cover a file's content as text, JSON, lines and an
 * append stream, including writes that fail midway. Objects asked of a folder belong to that
 * folder, and the others hang on the fixture's root, so the tests hold plain pointers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "Kova.Storage.File.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.Platform.Win.ExtendedPaths.h"
#include "TempFolder.h"
#include "TestRoot.h"

namespace Kova {
namespace {

using Testing::TTempFolder;
using Testing::TTestRoot;

// The platform's path delimiter as a string, so that it can be joined to names with +.
const std::string kSep(1, PlatformFiles::PathDelim);

// The order of the members matters. Fs is built from Root, so it must follow it, and since members
// are destroyed in reverse, Root is gone before Temp is.
class FileStore : public testing::Test {
protected:
  TTempFolder Temp;
  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
  TKovaFileSystem* Fs = New<TKovaFileSystem>(Root.get(), nullptr, "A");

  // Makes an object for a name in the temporary folder, owned by Root. The file itself need not
  // exist.
  TKovaFile* File(const std::string& name) { return Fs->CreateFile(Root.get(), Temp / name); }
};

TEST_F(FileStore, SmartFolderTouchesTheDiskOnlyOnItsFirstFileRequest) {
  const std::string path = Temp.At({"missing", "deeper"});
  TSmartFolder* folder = Fs->CreateSmartFolder(Root.get(), path);
  TSmartFolder* sub = folder->Join("sub");
  // A listing does not count as a request for a file: it raises for the missing folder and does
  // not create it.
  EXPECT_THROW(folder->GetFiles("*"), EDirectoryNotFoundException);
  EXPECT_FALSE(folder->Exists());
  EXPECT_FALSE(TTempFolder::Exists(Temp / "missing"));
  EXPECT_FALSE(sub->Exists());

  // Asking for a file object is enough to create the whole chain of folders, although nothing is
  // written.
  folder->GetFile("a.txt");
  EXPECT_TRUE(TTempFolder::Exists(path));
  // Validated once: removed behind its back, the folder is not made again.
  TStandardFileOperations().DeleteDirectory(path, true);
  // Uses a new name on purpose: for "a.txt" the folder could hand out the object it already has,
  // which would say nothing about the folder check.
  folder->GetFile("b.txt");
  EXPECT_FALSE(TTempFolder::Exists(path));
  // A new object on the same path checks again.
  Fs->CreateSmartFolder(Root.get(), path)->GetFile("c.txt");
  EXPECT_TRUE(TTempFolder::Exists(path));
}

TEST_F(FileStore, WithoutAutoCreateTheFolderWaitsForTheFirstWrite) {
  TSmartFolder* folder = Fs->CreateSmartFolder(Root.get(), Temp / "later");
  folder->SetAutoCreate(false);
  // With auto-create off the file object is handed out while its folder is still missing.
  TKovaFile* file = folder->GetFile("x.txt");
  EXPECT_FALSE(TTempFolder::Exists(Temp / "later"));
  // The write itself makes the folder, so turning auto-create off delays the creation and does not
  // prevent writing.
  file->WriteText("x");
  EXPECT_EQ(TTempFolder::ReadBytes(Temp.At({"later", "x.txt"})), "x");
}

TEST_F(FileStore, DefaultExtensionAndPathForms) {
  TSmartFolder* folder = Fs->CreateSmartFolder(Root.get(), Temp.Path());
  folder->SetDefaultFileExtension(".json");
  // The default extension is added when the name has none. "notes.txt" keeps its own, and the
  // final dot in "report." already counts as one, so that name stays as it is.
  EXPECT_EQ(folder->GetFile("report")->GetPath(), Temp / "report.json");
  EXPECT_EQ(folder->GetFile("notes.txt")->GetPath(), Temp / "notes.txt");
  EXPECT_EQ(folder->GetFile("report.")->GetPath(), Temp / "report.");
  // A plain folder view adds no extension.
  EXPECT_EQ(static_cast<TKovaFolder*>(folder)->GetFile("report")->GetPath(), Temp / "report");

  // Turned off before the sub-folders are asked for, so that the checks below can see the setting
  // passed down.
  folder->SetAutoCreate(false);
  // Join and GetItem both hand the parent's settings on, here through two levels.
  TSmartFolder* nested = folder->Join("a")->GetItem("b");
  EXPECT_EQ(nested->GetPath(), Temp.At({"a", "b"}));
  EXPECT_EQ(nested->GetDefaultFileExtension(), ".json");
  EXPECT_FALSE(nested->GetAutoCreate());
  EXPECT_EQ(nested->GetDefaultEncoding(), UTF8NoBOM());
  EXPECT_EQ(nested->GetName(), "b");

  // Any separator, and one trailing separator, are normalised away.
  const std::string raw = Temp.Path() + "/logs/";
#ifdef _WIN32
  EXPECT_EQ(Fs->CreateFolder(Root.get(), raw)->GetPath(), Temp / "logs");
  // On Windows forward slashes become backslashes throughout the path, not just at its end.
  EXPECT_EQ(Fs->CreateFolder(Root.get(), "C:/data/logs/")->GetPath(), "C:\\data\\logs");
#else
  EXPECT_EQ(Fs->CreateFolder(Root.get(), raw)->GetPath(), Temp / "logs");
#endif
}

TEST_F(FileStore, RepeatedRequestsReuseTheirObjects) {
  TSmartFolder* folder = Fs->CreateSmartFolder(Root.get(), Temp.Path());
  TKovaFile* first = folder->GetFile("learners.json");
  TSmartFolder* sub = folder->Join("Backups");
  // GetItem and Join must find the same sub-folder object, so a long-running program that keeps
  // asking does not pile up objects.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(folder->GetFile("learners.json"), first);
    ASSERT_EQ(folder->Join("Backups"), sub);
    ASSERT_EQ(folder->GetItem("Backups"), sub);
  }
  // One file and one sub-folder, in spite of the 3000 requests above.
  EXPECT_EQ(folder->OwnedObjectCount(), 2);
  TTempFolder::WriteBytes(Temp / "learners.json", "x");
  TTempFolder::WriteBytes(Temp / "other.json", "y");
  const std::vector<TKovaFile*> listed = folder->GetFiles("*.json");
  const int afterOneListing = folder->OwnedObjectCount();
  // The listing finds two files. Two objects existed before, so at most two may be added, which
  // leaves room for a listed file to get its own object beside the one asked for by name.
  EXPECT_LE(afterOneListing, 4);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(folder->GetFiles("*.json"), listed);
  EXPECT_EQ(folder->OwnedObjectCount(), afterOneListing);

  // A file that moved, or a sub-folder whose settings changed, no longer
  // stands for the name: a new object does.
  first->MoveTo(Temp / "moved.json");
  // The object now stands for moved.json, so handing it out for the old name would give the caller
  // the wrong file.
  EXPECT_NE(folder->GetFile("learners.json"), first);
  sub->SetDefaultFileExtension(".bak");
  // A sub-folder from Join is expected to have its parent's settings. This one now has its own
  // extension, so it no longer qualifies.
  EXPECT_NE(folder->Join("Backups"), sub);
}

// Each name keeps its object while files come and go on the disk and in
// the folder: listings and single requests agree, a moved file stands for its
// new name, and objects the folder let go of are made again.
TEST_F(FileStore, LookupsByNameFollowFilesThatComeAndGo) {
  TSmartFolder* folder = Fs->CreateSmartFolder(Root.get(), Temp.Path());
  const auto path = [&](const std::string& AName) { return TExtendedPathHelper::ToExtendedPath(Temp / AName); };
  // Several hundred files make the lookup by name work on a large set, not just on a handful.
  for (int i = 0; i < 300; ++i) TTempFolder::WriteBytes(Temp / ("f" + std::to_string(i) + ".log"), "x");
  const std::vector<TKovaFile*> listed = folder->GetFiles("*.log");
  ASSERT_EQ(listed.size(), 300u);
  // Each step changes the disk in its own way, and the loop below then makes the same checks after
  // it.
  const struct {
    const char* Name;
    std::function<void()> Change;
  } steps[] = {
      {"listed again", [] {}},
      {"deleted and written again", [&] {
         std::filesystem::remove(Temp / "f7.log");
         // Lists the folder while f7.log is gone, so the folder has the chance to notice. The
         // object must still be the one found when the file returns.
         folder->GetFiles("*.log");
         TTempFolder::WriteBytes(Temp / "f7.log", "y");
       }},
      {"more files beside them", [&] {
         for (int i = 300; i < 400; ++i) TTempFolder::WriteBytes(Temp / ("f" + std::to_string(i) + ".log"), "z");
       }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Name);
    step.Change();
    std::map<std::string, TKovaFile*> byPath;
    for (TKovaFile* file : folder->GetFiles("*.log")) byPath[file->GetPath()] = file;
    // Every object from the first listing must still be the one that a new listing returns for its
    // path.
    for (TKovaFile* file : listed) EXPECT_EQ(byPath.at(file->GetPath()), file);
    // A mask that is just a file's name must lead to the same object as the wide mask.
    for (const auto& [at, file] : byPath) EXPECT_EQ(folder->GetFiles(file->GetName()).at(0), file) << at;
  }
  // 300 files from the start and 100 from the last step: the repeated listings made no second
  // object for any of them.
  EXPECT_EQ(folder->OwnedObjectCount(), 400);

  TKovaFile* moved = listed[0];
  // Both strings are copied before the move, because the object reports its new path and name
  // afterwards.
  const std::string from = moved->GetPath(), name = moved->GetName();
  // The target is given in extended form, the form in which listings report paths.
  moved->MoveTo(path("moved.log"));
  EXPECT_EQ(folder->GetFiles("moved.log").at(0), moved);
  // A new file under the old name must get an object of its own, as the old object went along with
  // the moved file.
  TTempFolder::WriteBytes(from, "again");
  TKovaFile* successor = folder->GetFiles(name).at(0);
  EXPECT_NE(successor, moved);
  EXPECT_EQ(successor->GetPath(), from);

  // From here on the pointers in listed, moved and successor no longer point to live objects, so
  // the checks below use newly requested ones.
  folder->DestroyOwnedObjects();
  TKovaFile* made = folder->GetFile("f9.log");
  EXPECT_EQ(made->GetPath(), Temp / "f9.log");
  EXPECT_EQ(made->ReadText(), "x");
  EXPECT_EQ(folder->GetFiles("f9.log").at(0)->ReadText(), "x");
  TSmartFolder* sub = folder->Join("sub");
  EXPECT_EQ(sub->GetPath(), Temp / "sub");
  EXPECT_EQ(folder->Join("sub"), sub);
}

// The objects the destroyed callback reported.
std::set<TCoreObject*>* gDestroyed = nullptr;

// What a folder hands out is only borrowed: one holder's Free, direct or
// through a holder of its own, leaves it to the others; the folder frees it.
TEST_F(FileStore, AHoldersFreeLeavesTheFoldersObjectsToTheOthers) {
  TSmartFolder* folder = Fs->CreateSmartFolder(Root.get(), Temp.Path());
  TTempFolder::WriteBytes(Temp / "listed.json", "x");
  // These three pointers play the other holders, whose objects must outlive every release below.
  TKovaFile* held = folder->GetFile("learners.json");
  TKovaFile* listed = folder->GetFiles("listed.json").at(0);
  TSmartFolder* sub = folder->Join("Backups");

  // Four releases follow: a direct Free, the helper FreeObject, and two owning pointers that go
  // out of scope. None of them may destroy an object the folder owns.
  folder->GetFile("learners.json")->Free();
  FreeObject(folder->GetFiles("listed.json").at(0));
  { TOwnedPtr<TSmartFolder> discarded(folder->Join("Backups")); }
  { TOwnedPtr<TKovaFile> discarded(folder->GetFile("learners.json")); }

  held->WriteText("kept");
  EXPECT_EQ(held->ReadText(), "kept");
  EXPECT_EQ(listed->ReadText(), "x");
  // Asks the sub-folder for a file of its own, which adds a second level of ownership for the
  // final check.
  TKovaFile* old = sub->GetFile("old");
  EXPECT_EQ(old->GetPath(), Temp.At({"Backups", "old"}));
  EXPECT_EQ(folder->GetFile("learners.json"), held);
  EXPECT_EQ(folder->Join("Backups"), sub);
  // The learners file, the listed file and the sub-folder. The file "old" belongs to the
  // sub-folder and is not counted here.
  EXPECT_EQ(folder->OwnedObjectCount(), 3);

  std::set<TCoreObject*> destroyed;
  // The callback's lambda captures nothing, so it reaches this test's set through the global
  // pointer.
  gDestroyed = &destroyed;
  TCoreObject::ObjectDestroyedCallback = [](TCoreObject* object) { gDestroyed->insert(object); };
  // This folder did not come from another folder's request, so its Free does destroy it, and
  // everything below it goes too.
  folder->Free();
  // Taken out before the set goes out of scope, since objects destroyed later, such as those under
  // Root, would otherwise be reported to it.
  TCoreObject::ObjectDestroyedCallback = nullptr;
  gDestroyed = nullptr;
  // The pointers now serve as addresses to compare and must not be followed. The file "old" shows
  // that the sub-folder freed its own object as well.
  EXPECT_EQ(destroyed, (std::set<TCoreObject*>{folder, held, listed, sub, old}));
}

TEST_F(FileStore, ListedFilesCarryTheirFullPaths) {
  TKovaFolder* folder = Fs->CreateFolder(Root.get(), Temp.Path());
  TTempFolder::WriteBytes(Temp / "a.log", "1");
  TTempFolder::WriteBytes(Temp / "b.txt", "2");
  const std::vector<TKovaFile*> files = folder->GetFiles("*.log");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]->GetPath(), TExtendedPathHelper::ToExtendedPath(Temp / "a.log"));
  // Listed files belong to the folder that listed them, so they last as long as it does.
  EXPECT_EQ(files[0]->Owner(), folder);
  EXPECT_EQ(files[0]->ReadText(), "1");
  EXPECT_TRUE(folder->Exists());
  // CreateFolder on the object returns a folder, which allows the call to be chained.
  EXPECT_EQ(Fs->CreateFolder(Root.get(), Temp / "new")->CreateFolder()->Exists(), true);
}

TEST_F(FileStore, MissingFilesAnswerWithoutErrorsExceptForReadsAndDelete) {
  TKovaFile* file = File("missing.txt");
  EXPECT_FALSE(file->Exists());
  // At this level a missing file has size 0, where the file operations answer -1, so GetSize
  // cannot tell a missing file from an empty one.
  EXPECT_EQ(file->GetSize(), 0);
  // The date likewise falls back to 0.0, although the file operations raise for it.
  EXPECT_EQ(file->GetModifiedDate(), 0.0);
  EXPECT_THROW(file->ReadText(), EFileNotFoundException);
  EXPECT_THROW(file->ReadBytes(), EFileNotFoundException);
  EXPECT_THROW(file->ReadJSON(), EFileNotFoundException);
  EXPECT_THROW(file->Delete(), EInOutError);
  EXPECT_EQ(file->GetName(), "missing.txt");
  EXPECT_EQ(file->GetExtension(), ".txt");

  file->WriteBytes({1, 2, 3});
  EXPECT_EQ(file->GetSize(), 3);
  // Just a rough lower bound that tells a real date from the 0.0 of a missing file.
  EXPECT_GT(file->GetModifiedDate(), 40000.0);
  // Delete returns the object itself, which keeps its path and can be written to again.
  EXPECT_EQ(file->Delete(), file);
  EXPECT_EQ(file->GetPath(), Temp / "missing.txt");
  EXPECT_FALSE(file->Exists());
}

TEST_F(FileStore, MoveToChangesThePathOnlyWhenTheMoveWorks) {
  TKovaFile* file = File("a.txt");
  file->WriteText("A");
  TTempFolder::WriteBytes(Temp / "taken.txt", "T");
  // The path may change only after the move has worked, otherwise the object would now point at
  // someone else's file, taken.txt.
  EXPECT_THROW(file->MoveTo(Temp / "taken.txt"), EInOutError);
  EXPECT_EQ(file->GetPath(), Temp / "a.txt");
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "taken.txt"), "T");
  file->MoveTo(Temp / "b.txt");
  EXPECT_EQ(file->GetPath(), Temp / "b.txt");
  EXPECT_EQ(file->ReadText(), "A");
}

TEST_F(FileStore, WholeTextWriteReplacesTheFile) {
  TKovaFile* file = File("t.txt");
  file->WriteText("old old old\r\n");
  EXPECT_EQ(file->WriteText("new"), file);
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "t.txt"), "new");
  // A negative cap acts like no cap: the file is replaced, not appended to, and the result is just
  // the two bytes of this character.
  file->WriteText("\xC3\xA9", -3);
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "t.txt"), "\xC3\xA9");
}

TEST_F(FileStore, CappedWriteDropsTheOldestLines) {
  TKovaFile* file = File("log.txt");
  const std::string line(98, 'x');  // 100 bytes with its CR LF
  std::string existing;
  for (int i = 0; i < 10480; ++i) existing += line + "\r\n";
  // Overwrites five characters without changing the length, which marks the oldest line so that
  // its removal can be checked.
  existing.replace(0, 5, "first");
  // 10480 lines of 100 bytes, which is 576 bytes below the cap of 1048576.
  ASSERT_EQ(existing.size(), 1048000u);
  TTempFolder::WriteBytes(Temp / "log.txt", existing);
  const std::string content = std::string(998, 'n') + "\r\n";
  // The cap is given in units of 1048576 bytes. The new 1000 bytes bring the total to 1049000,
  // which is 424 too many, so five whole lines have to go and 1048500 bytes remain.
  file->WriteText(content, 1);
  const std::string written = TTempFolder::ReadBytes(Temp / "log.txt");
  EXPECT_LE(written.size(), 1048576u);
  // No more than needed may be dropped: with one line less removed, the file would be over the
  // cap.
  EXPECT_GT(written.size(), 1048576u - 100);
  EXPECT_EQ(written.substr(written.size() - content.size()), content);
  EXPECT_EQ(written.find("first"), std::string::npos);
  // The file must begin with a complete line, so the cut falls on a line end and not simply at the
  // byte count.
  EXPECT_EQ(written.substr(0, 100), line + "\r\n");

  // Under the cap the content is appended as it is, without a separator.
  TKovaFile* small = File("small.txt");
  small->WriteText("a", 1);
  small->WriteText("b\nc", 1);
  // The first call created the file, and the second one added its text directly after the "a".
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "small.txt"), "ab\nc");

  // One line longer than the cap leaves the file empty.
  small->WriteText(std::string(1048577, 'z'), 1);
  // The text is one byte over the cap, so dropping all older content does not make it fit, and its
  // line is not cut to size either.
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "small.txt"), "");
}

TEST_F(FileStore, JsonIsWrittenWithCrLfWithoutByteOrderMarkAndReadBack) {
  TKovaFile* file = File("learners.json");
  TJSONValue value = {{"version", 1}, {"users", {{{"id", "a\nb"}}}}};
  file->WriteJSON(&value);
  const std::string bytes = TTempFolder::ReadBytes(Temp / "learners.json");
  // Keys keep the order in which they were given, "version" before "users". Breaks in the layout
  // are CR LF, while the line feed inside the string stays an escape, and no line end follows the
  // last brace.
  EXPECT_EQ(bytes,
            "{\r\n  \"version\": 1,\r\n  \"users\": [\r\n    {\r\n      \"id\": \"a\\nb\"\r\n    }\r\n  ]\r\n}");
  EXPECT_EQ(file->ReadJSON(), value);

  // A null pointer is written as the JSON value null and reads back as a value that is null, which
  // differs from getting no value at all.
  file->WriteJSON(nullptr);
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "learners.json"), "null");
  const std::optional<TJSONValue> null = file->ReadJSON();
  ASSERT_TRUE(null.has_value());
  EXPECT_TRUE(null->is_null());

  TTempFolder::WriteBytes(Temp / "learners.json", "\xEF\xBB\xBF{\"k\": [1, 2]}");
  // A mark at the start of the file must be skipped, or the parser would meet it before the first
  // brace.
  EXPECT_EQ(file->ReadJSON(), TJSONValue::parse("{\"k\": [1, 2]}"));
  TTempFolder::WriteBytes(Temp / "learners.json", "{\"k\": ");
  // Broken JSON gives an empty optional and raises nothing, unlike a missing file, so callers have
  // to check for a value.
  EXPECT_FALSE(file->ReadJSON().has_value());
}

TEST(JSONValueClassName, NamesEveryKindOfValue) {
  // Numbers share one name whether negative or fractional, while true and false each have their
  // own.
  const struct {
    const char* json;
    const char* name;
  } cases[] = {{"{}", "TJSONObject"}, {"[1]", "TJSONArray"},  {"\"a\"", "TJSONString"}, {"3", "TJSONNumber"},
               {"-3", "TJSONNumber"}, {"2.5", "TJSONNumber"}, {"true", "TJSONTrue"},      {"false", "TJSONFalse"},
               {"null", "TJSONNull"}};
  for (const auto& c : cases) EXPECT_EQ(JSONValueClassName(TJSONValue::parse(c.json)), c.name) << c.json;
}

// A file system whose file operations fail one step of every whole-file write.
class TFailingReplace : public TStandardFileOperations {
protected:
  // The new bytes are written in full before this step, so a write fails at the last moment, when
  // a complete temporary file exists.
  void ReplaceWith(const std::string&, const std::string&) override { throw EInOutError("disk gone"); }
};

TEST_F(FileStore, AnInterruptedWriteLeavesTheOldFileIntact) {
  // Built directly instead of through File(), because the failing operations have to be passed in
  // for this one object.
  TKovaFile* file = New<TKovaFile>(Root.get(), Fs, Temp / "daily.json", std::make_shared<TFailingReplace>());
  TTempFolder::WriteBytes(Temp / "daily.json", "{\"entries\": [1]}");
  const TJSONValue value = {{"entries", TJSONValue::array()}};
  EXPECT_THROW(file->WriteJSON(&value), EInOutError);
  EXPECT_THROW(file->WriteText("x"), EInOutError);
  // The capped append goes through the same replacement, so it too leaves the old content whole
  // when it fails.
  EXPECT_THROW(file->WriteText("more", 1), EInOutError);
  EXPECT_THROW(file->WriteBytes({1}), EInOutError);
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "daily.json"), "{\"entries\": [1]}");
  EXPECT_EQ(TTempFolder::Names(Temp.Path()), std::vector<std::string>{"daily.json"});
}

TEST_F(FileStore, LinesSplitAtCrLfOnly) {
  // A final CR LF yields one more, empty line, so "\r\n" alone gives two. Empty text gives no
  // lines at all, and a lone CR or LF stays inside its line.
  const struct {
    std::string Text;
    std::vector<std::string> Lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b", ""}},
      {"a\nb", {"a\nb"}},
      {"a\rb\r\nc", {"a\rb", "c"}},
      {"", {}},
      {"\r\n", {"", ""}},
  };
  TKovaFile* file = File("lines.txt");
  for (const auto& c : cases) {
    TTempFolder::WriteBytes(Temp / "lines.txt", c.Text);
    EXPECT_EQ(TFileEx(file).ReadLines(), c.Lines) << testing::PrintToString(c.Text);
  }
  TTempFolder::WriteBytes(Temp / "lines.txt", "one\r\ntwo\r\nthree");
  std::vector<std::pair<std::string, int32_t>> seen;
  // Line numbers start at 1, and the last line is passed on although no line end follows it.
  file->ProcessTextLines([&](const std::string& line, int32_t number) { seen.emplace_back(line, number); });
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int32_t>>{{"one", 1}, {"two", 2}, {"three", 3}}));
  // A handler that raises stops at its line.
  seen.clear();
  EXPECT_THROW(file->ProcessTextLines([&](const std::string& line, int32_t number) {
    seen.emplace_back(line, number);
    if (number == 2) throw EInOutError("stop");
  }),
               EInOutError);
  // The second line was recorded before the handler raised, and the third was not delivered.
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(FileStore, AppendStreamWritesAtTheEndAndFlushesToDisk) {
  TKovaFile* file = File("events.jsonl");
  file->WriteText("{\"a\":1}\r\n");
  {
    std::unique_ptr<TFileStream> stream = file->OpenForAppend();
    // The text written above is 9 bytes long, seven characters and CR LF, so a new stream has to
    // start behind them.
    EXPECT_EQ(stream->Position(), 9);
    stream->Write("{\"b\":2}\r\n");
    // Flushed first, because the next check reads the file through a separate handle while this
    // stream is still open.
    TStreamUtils::FlushToDisk(stream.get());
    // Others may read while the stream is open.
    EXPECT_EQ(TTempFolder::ReadBytes(Temp / "events.jsonl"), "{\"a\":1}\r\n{\"b\":2}\r\n");
    EXPECT_EQ(stream->Size(), 18);
  }
  std::unique_ptr<TFileStream> created = File("new.jsonl")->OpenForAppend();
  // Opening for append creates a missing file, but not a missing folder, as the next check shows.
  EXPECT_EQ(created->Size(), 0);
  EXPECT_THROW(File("missing-folder" + kSep + "x.jsonl")->OpenForAppend(), EFileStreamError);
  TStreamUtils::FlushToDisk(nullptr);  // not a file stream: left alone
}

#ifndef _WIN32
// The flush reaches the system: a device that cannot be synced reports it.
TEST(StreamUtils, FlushToDiskReportsWhatTheSystemRefuses) {
  // The null device can be opened and written to, but the system refuses to sync it, which makes
  // it a simple way to provoke a failed flush.
  std::unique_ptr<TFileStream> device = TFileStream::OpenForAppend("/dev/null");
  EXPECT_THROW(TStreamUtils::FlushToDisk(device.get()), EInOutError);
}
#endif

}  // namespace
}  // namespace Kova
