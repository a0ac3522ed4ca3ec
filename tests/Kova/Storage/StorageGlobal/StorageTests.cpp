/*
 * Follows the storage object from its settings to the folders it hands out. TStorage asks
 * AppNameFunction for a name, builds one file system on first need, owns it, and applies the
 * recorded path overrides to it. The name must therefore be there before the first call that needs
 * a folder, while overrides may come before or after the build. The later tests cover the Storage
 * accessor, whose object lives and dies with the runtime, and the factory registry, which is
 * shared by the whole program and is reset by the tests that change it.
 */
#include <gtest/gtest.h>

#include "Kova.Dev.Logger.h"
#include "Kova.Runtime.h"
#include "Kova.Storage.Factory.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.PathResolver.h"
#include "Kova.Storage.Paths.h"
#include "Kova.Storage.h"
#include "RaisedMessage.h"
#include "TempFolder.h"
#include "TestRoot.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;
using Testing::TTempFolder;
using Testing::TTestRoot;

// A string and not a char, so that it can be joined to paths and literals with plus.
const std::string kSep(1, PlatformFiles::PathDelim);
// Compared in full, so a change to the wording of either message has to be made here too.
const char* const kAppNameNotSet =
    "Storage cannot initialize: Runtime.AppName not set. Set Runtime.AppName after calling TXxxRuntime.Start.";
const char* const kRuntimeNotStarted = "Runtime not started. Call TXxxRuntime.Start first.";

// Kept outside the fixture because TestAppName takes no arguments and has no other way to reach
// the current test's name.
std::string gAppName;
std::string TestAppName() { return gAppName; }

// A storage object under a test root, reading its application name from
// gAppName instead of a started runtime.
class StorageGlobal : public testing::Test {
protected:
  void SetUp() override {
    gAppName = "Pellu";
    AppNameFunction = TestAppName;
  }
  // The hook is global. Without this, StorageAccessor below would read gAppName instead of the
  // name set on its runtime.
  void TearDown() override { AppNameFunction = RuntimeAppName; }

  // The order of these members matters: Store is built with Root as its owner and must follow it,
  // and Root is destroyed before Temp, so the storage objects go before the temporary folder.
  TTempFolder Temp;
  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
  TStorage* Store = New<TStorage>(Root.get());
};

TEST(StorageConfig, DefaultsAndOverridePairs) {
  const auto config = std::make_shared<TStorageConfig>();
  EXPECT_TRUE(config->GetUseAppFolder());
  EXPECT_EQ(config->GetAppName(), "");
  EXPECT_EQ(config->GetCompanyName(), "");
  EXPECT_EQ(config->CacheSize(), 104857600);
  EXPECT_FALSE(config->OfflineMode());
  EXPECT_TRUE(config->PathOverrides().empty());

  // Pairs are appended and not merged, which gives three entries for two kinds. ApplyTo goes
  // through them in order, so "b" replaces "a" for sptSupport.
  config->UseSyncFolderFor(sptSupport, "a")->UseSyncFolderFor(sptCache, "c")->UseSyncFolderFor(sptSupport, "b");
  EXPECT_EQ(config->PathOverrides().size(), 3u);
  TOwnedPtr<TTestRoot> root(New<TTestRoot>());
  TKovaFileSystem* fs = New<TKovaFileSystem>(root.get(), TStorageFactory::CreatePlatformPathResolver(), "");
  // With the application folder off, the paths below come out exactly as given. With it on, the
  // application name would be added to them.
  config->SetUseAppFolder(false)->SetCompanyName("C")->SetAppName("A")->EnableOfflineMode()->SetCacheSize(5);
  config->ApplyTo(fs);
  EXPECT_EQ(fs->GetAppSupportPath(), "b");
  EXPECT_EQ(fs->GetCachePath(), "c");
  EXPECT_EQ(fs->CompanyName(), "C");
  EXPECT_EQ(fs->AppName(), "A");
  EXPECT_FALSE(fs->UseAppFolder());
  EXPECT_TRUE(config->OfflineMode());
  EXPECT_EQ(config->CacheSize(), 5);

  // UseLocalFor drops both sptSupport pairs, "a" and "b", and the other entries keep their order.
  config->UseSyncFolderFor(sptTemp, "t")->UseLocalFor(sptSupport);
  EXPECT_EQ(config->PathOverrides(),
            (std::vector<TStorageConfig::TPathOverride>{{sptCache, "c"}, {sptTemp, "t"}}));
  EXPECT_EQ(fs->GetAppSupportPath(), "b");  // what was applied stays in force
}

TEST_F(StorageGlobal, NoFileSystemWithoutAnApplicationName) {
  gAppName = "";
  EXPECT_EQ(RaisedMessage([&] { Store->GetFileSystem(); }), kAppNameNotSet);
  EXPECT_EQ(RaisedMessage([&] { Store->GetAppSupport(); }), kAppNameNotSet);
  EXPECT_EQ(RaisedMessage([&] { Store->GetHomeFolder(); }), kAppNameNotSet);
  // The failed attempts leave nothing half built under the storage object, which is why the same
  // object can succeed once the name is set.
  EXPECT_EQ(Store->OwnedObjectCount(), 0);
  gAppName = "Pellu";
  TKovaFileSystem* fs = Store->GetFileSystem();
  EXPECT_EQ(fs->AppName(), "Pellu");
  EXPECT_EQ(fs->Owner(), Store);
  EXPECT_EQ(Store->GetFileSystem(), fs);
  EXPECT_TRUE(Store->Initialized());
}

TEST_F(StorageGlobal, OverridesSetBeforeTheBuildAreReplayed) {
  // No file system has been asked for yet, so the override is recorded first and takes effect in
  // the file system returned below.
  Store->SetAppSupportPath(Temp / "support", false);
  EXPECT_EQ(Store->GetFileSystem()->GetAppSupportPath(), Temp / "support");
  EXPECT_EQ(Store->GetAppSupport()->GetPath(), Temp / "support");
  // The application name has also reached the configuration, although the test never set it there.
  EXPECT_EQ(Store->Config()->GetAppName(), "Pellu");
}

TEST_F(StorageGlobal, EachOverrideReplaysAllPairsAndTheLastFlagDecides) {
  // Built before the log capture starts, so the lines counted below come from the three override
  // calls.
  TKovaFileSystem* fs = Store->GetFileSystem();
  TLogCapture log;
  Store->SetPathOverride(sptDocuments, Temp / "d", false);
  Store->SetPathOverride(sptCache, Temp / "c", false);
  Store->SetUserDataPath(Temp / "u", false);
  std::vector<std::string> applied;
  for (const std::string& line : log.Lines())
    if (line.rfind("Path override applied: ", 0) == 0) applied.push_back(line.substr(23));
  const std::string d = "sptDocuments -> " + Temp / "d", c = "sptCache -> " + Temp / "c",
                    u = "sptUserData -> " + Temp / "u";
  // Each call replays the pairs recorded so far: one line for the first call, two for the second
  // and three for the third, six in all.
  EXPECT_EQ(applied, (std::vector<std::string>{d, d, c, d, c, u}));
  EXPECT_EQ(fs->GetAppDocumentsPath(), Temp / "d");
  EXPECT_EQ(Store->GetUserData()->GetPath(), Temp / "u");

  // The flag belongs to the file system as a whole and not to a single pair. Passing true for
  // sptTemp makes the documents and user data paths, set earlier with false, end in "Pellu" as
  // well.
  Store->SetPathOverride(sptTemp, Temp / "t", true);
  EXPECT_EQ(fs->GetAppDocumentsPath(), Temp / "d" + kSep + "Pellu");
  EXPECT_EQ(fs->GetUserDataPath(), Temp / "u" + kSep + "Pellu");
  EXPECT_EQ(Store->GetTemp()->GetPath(), Temp / "t" + kSep + "Pellu");
  EXPECT_EQ(Store->GetFileSystem(), fs);  // built once, changed in place
}

TEST_F(StorageGlobal, HomeAndBundleRootFoldersAreCachedAndNeverCreated) {
  TSmartFolder* home = Store->GetHomeFolder();
  EXPECT_EQ(Store->GetHomeFolder(), home);
  EXPECT_EQ(home->GetPath(), HomeFolderPath());
  EXPECT_FALSE(home->GetAutoCreate());
  TSmartFolder* bundle = Store->GetAppBundleRoot();
  EXPECT_EQ(Store->GetAppBundleRoot(), bundle);
  EXPECT_EQ(bundle->GetPath(), Store->GetFileSystem()->GetAppBundleRootPath());
  EXPECT_FALSE(bundle->GetAutoCreate());
  EXPECT_EQ(bundle->Owner(), Store);

  // An override leaves them alone (they are not among the file system's folders).
  Store->SetPathOverride(sptSupport, Temp.Path(), false);
  EXPECT_EQ(Store->GetAppBundleRoot(), bundle);
  // With automatic creation switched off, asking the folder for a file returns an object but
  // leaves the disk alone.
  TSmartFolder* missing = Store->GetFileSystem()->CreateSmartFolder(Store, Temp / "nothing");
  missing->SetAutoCreate(false);
  missing->GetFile("x");
  EXPECT_FALSE(TTempFolder::Exists(Temp / "nothing"));
}

// The product's start-up sequence, on a temporary root.
TEST_F(StorageGlobal, ProductStartUpPutsUsersUnderTheRootAndDecksUnderTheAssets) {
  const std::string root = Temp / "Pellu";
  TKovaFileSystem* fs = Store->GetFileSystem();
  fs->CreateSmartFolder(fs, Temp / "devlog");
  Store->SetAppSupportPath(root, false);
  Store->SetPathOverride(sptDocuments, root, false);
  Store->SetUserDataPath(root, false);
  // The path is read at this moment and handed over as text, so this has to come after
  // SetUserDataPath.
  TSmartFolder* users = fs->CreateSmartFolder(Root.get(), TPathBuilder::Combine({fs->GetUserDataPath(), "users"}));
  TSmartFolder* decks = fs->CreateSmartFolder(Root.get(), TPathBuilder::Combine({fs->GetDeployedAssetsPath(), "decks"}));

  EXPECT_EQ(users->GetPath(), root + kSep + "users");
  EXPECT_EQ(decks->GetPath(), fs->GetAppBundleRootPath() + kSep + "assets" + kSep + "internal" + kSep + "decks");
  EXPECT_EQ(Store->GetAppSupport()->GetPath(), root);
  EXPECT_EQ(Store->GetAppDocuments()->GetPath(), root);
  // Setting overrides and making folder objects has not touched the disk. The first write, below,
  // creates the root and its users folder.
  EXPECT_FALSE(TTempFolder::Exists(root));

  TKovaFile* learners = users->GetFile("quillo.srs.users.json");
  const TJSONValue list = {{"version", 1}, {"currentUserId", "u1"}, {"users", TJSONValue::array()}};
  learners->WriteJSON(&list);
  // Read as raw bytes to pin the line ending: the JSON is written with carriage return and line
  // feed on both platforms.
  EXPECT_EQ(TTempFolder::ReadBytes(root + kSep + "users" + kSep + "quillo.srs.users.json").substr(0, 3), "{\r\n");
  EXPECT_EQ(learners->ReadJSON(), list);
}

TEST(StorageAccessor, NeedsAStartedRuntimeWithAnApplicationName) {
  EXPECT_EQ(RaisedMessage([] { Storage(); }), kRuntimeNotStarted);
  TKovaRuntime* runtime = TKovaRuntime::Start<TKovaRuntime>();
  TStorage& storage = Storage();
  EXPECT_EQ(&Storage(), &storage);
  EXPECT_EQ(storage.Owner(), runtime);
  // Starting the runtime is not enough. The name is a separate step, and until it is done the
  // storage object exists but can build no file system.
  EXPECT_EQ(RaisedMessage([] { Storage().GetFileSystem(); }), kAppNameNotSet);
  runtime->AppName = "Pellu";
  EXPECT_EQ(Storage().GetFileSystem()->AppName(), "Pellu");
  // Frees the storage object with its owner, so the reference taken above must not be used from
  // here on.
  runtime->Free();
  // Gone with the runtime: the accessor does not hand out the freed object.
  EXPECT_EQ(RaisedMessage([] { Storage(); }), kRuntimeNotStarted);
}

TEST(StorageFactory, NamesAreCaseBlindAndLaterRegistrationsWin) {
  TOwnedPtr<TTestRoot> root(New<TTestRoot>());
  const TFileSystemFactory standard = TStorageFactory::FindImplementation("standard");
  ASSERT_TRUE(standard);
  TKovaFileSystem* fs = standard(root.get());
  EXPECT_EQ(fs->Owner(), root.get());
  EXPECT_EQ(fs->AppName(), "");
  EXPECT_FALSE(fs->GetAppBundleRootPath().empty());
  EXPECT_TRUE(TStorageFactory::FindImplementation("PLATFORM"));
#ifdef _WIN32
  EXPECT_TRUE(TStorageFactory::FindPathResolver("Windows"));
#else
  EXPECT_TRUE(TStorageFactory::FindPathResolver("Posix"));
#endif

  TKovaObject* madeBy = nullptr;
  // The factory holds a reference to the local madeBy, so this registration must not outlive the
  // test. The Finalize call further down removes it.
  TStorageFactory::RegisterImplementation("Standard", [&](TKovaObject* AOwner) {
    madeBy = AOwner;
    // No resolver is needed because the test reads nothing but the name from this file system.
    return New<TKovaFileSystem>(AOwner, nullptr, "replaced");
  });
  EXPECT_EQ(TStorageFactory::FindImplementation("standard")(root.get())->AppName(), "replaced");
  EXPECT_EQ(madeBy, root.get());
  // An unknown name gives an empty function and no exception, so callers have to test the result
  // before calling it.
  EXPECT_FALSE(TStorageFactory::FindImplementation("none"));

  // Discards the replacement. The registry fills itself again on next use, so "standard" gives the
  // built-in file system with its empty name, next to the newly added "extra".
  TStorageFactory::Finalize();
  TStorageFactory::RegisterPathResolver("extra", [] { return TStorageFactory::CreatePlatformPathResolver(); });
  EXPECT_EQ(TStorageFactory::FindImplementation("standard")(root.get())->AppName(), "");
  EXPECT_TRUE(TStorageFactory::FindPathResolver("EXTRA"));
}

TEST(StorageFactory, TheStorageUnitEndsTheRegistryAndStartsItAgain) {
  TOwnedPtr<TTestRoot> root(New<TTestRoot>());
  TStorageFactory::RegisterImplementation("custom", [](TKovaObject* AOwner) {
    return New<TKovaFileSystem>(AOwner, nullptr, "custom");
  });
  // Ending the unit drops custom registrations. Initialize is called afterwards so that the
  // standard entries are there again, both for the checks below and for later tests in the same
  // program.
  StorageUnit.Finalize();
  EXPECT_FALSE(TStorageFactory::FindImplementation("custom"));
  StorageUnit.Initialize();
  ASSERT_TRUE(TStorageFactory::FindImplementation("standard"));
  EXPECT_EQ(TStorageFactory::FindImplementation("standard")(root.get())->AppName(), "");
}

}  // namespace
}  // namespace Kova
