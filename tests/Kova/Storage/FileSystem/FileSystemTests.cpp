/*
 * Checks the paths and folder objects that TKovaFileSystem gives out, using a resolver that maps
 * each path kind to a folder named after it below a temporary folder. Each test changes names,
 * flags or overrides on Fs and then compares the answer as plain text with what Under builds, so a
 * path need not exist on disk to be checked. Tests that create folders or files work inside the
 * same temporary folder.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Kova.Dev.Logger.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.PathResolver.h"
#include "TempFolder.h"
#include "TestRoot.h"

namespace Kova {
namespace {

using Testing::TTempFolder;
using Testing::TTestRoot;

const std::string kSep(1, PlatformFiles::PathDelim);

// Every kind resolves to a folder of its own name below a root.
class TRootResolver : public TKovaPathResolver {
public:
  explicit TRootResolver(std::string ARoot) : FRoot(std::move(ARoot)) {}

protected:
  std::string GetDefaultPath(TStoragePathType APathType) override {
    return FRoot + kSep + StoragePathTypeName(APathType);
  }

private:
  std::string FRoot;
};

// Members are initialised in the order they are declared. Resolver reads Temp, and Fs reads Root
// and Resolver, so those must stay above the members that use them.
class FileSystem : public testing::Test {
protected:
  TTempFolder Temp;
  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
  std::shared_ptr<TRootResolver> Resolver = std::make_shared<TRootResolver>(Temp.Path());
  TKovaFileSystem* Fs = New<TKovaFileSystem>(Root.get(), Resolver, "A");

  std::string Under(const std::string& kind, const std::string& rest = "") const {
    // The slash binds before the plus, so rest is appended as bare text and has to bring its own
    // leading separator.
    return Temp / kind + rest;
  }
};

TEST_F(FileSystem, AppSpecificPathsCarryCompanyAndApplicationSegments) {
  // An empty company drops its separator along with its name, and a false flag drops both segments
  // although a company is set.
  const struct {
    bool UseAppFolder;
    const char* Company;
    std::string Segments;
  } settings[] = {
      {true, "C", kSep + "C" + kSep + "A"},
      {true, "", kSep + "A"},
      {false, "C", ""},
  };
  for (const auto& setting : settings) {
    SCOPED_TRACE(std::string("company=") + setting.Company + " flag=" + std::to_string(setting.UseAppFolder));
    // Fs is shared by the rows, so both settings are set on each pass and no row inherits one from
    // the row before.
    Fs->UseAppFolder(setting.UseAppFolder);
    Fs->CompanyName(setting.Company);
    EXPECT_EQ(Fs->GetAppDocumentsPath(), Under("sptDocuments", setting.Segments));
    EXPECT_EQ(Fs->GetAppSupportPath(), Under("sptSupport", setting.Segments));
    EXPECT_EQ(Fs->GetTempPath(), Under("sptTemp", setting.Segments));
    EXPECT_EQ(Fs->GetCachePath(), Under("sptCache", setting.Segments));
    EXPECT_EQ(Fs->GetUserDataPath(), Under("sptUserData", setting.Segments));
    // The last three kinds are expected without segments under every setting.
    EXPECT_EQ(Fs->GetAppResourcesPath(), Under("sptResources"));
    EXPECT_EQ(Fs->GetAppBundleRootPath(), Under("sptAppBundleRoot"));
    EXPECT_EQ(Fs->GetDeployedAssetsPath(), Under("sptDeployedAssets"));
  }
}

TEST_F(FileSystem, EmptyNamesAndMissingResolver) {
  // No company has been set, so with the application name empty too the bare kind folder is left,
  // without a trailing separator.
  Fs->AppName("");
  EXPECT_EQ(Fs->GetUserDataPath(), Under("sptUserData"));
  // A kind the platform cannot supply leaves the segments alone as a relative path.
  Resolver->SetOverride(sptSupport, "");
  Fs->AppName("A");
  Fs->CompanyName("C");
  EXPECT_EQ(Fs->GetAppSupportPath(), "C" + kSep + "A");

  // Without a resolver the answer is empty even though the application name is "A", unlike the
  // empty override above, which still yields the segments.
  TKovaFileSystem* bare = New<TKovaFileSystem>(Root.get(), nullptr, "A");
  EXPECT_EQ(bare->GetAppSupportPath(), "");
  EXPECT_EQ(bare->GetDeployedAssetsPath(), "");
  EXPECT_EQ(bare->GetAppSupport()->GetPath(), "");
  // With no resolver the override changes nothing, but the call must still return normally.
  bare->ApplyPathOverride(sptSupport, Temp.Path());
  EXPECT_EQ(bare->GetAppSupportPath(), "");
}

TEST_F(FileSystem, CachedFoldersAreReplacedByAnOverride) {
  TSmartFolder* support = Fs->GetAppSupport();
  EXPECT_EQ(Fs->GetAppSupport(), support);
  EXPECT_EQ(support->GetPath(), Under("sptSupport", kSep + "A"));
  TLogCapture log;
  Fs->ApplyPathOverride(sptSupport, Temp / "moved");
  // The folder has to be fetched again, as the pointer in support must not be used once the
  // override has been applied.
  TSmartFolder* moved = Fs->GetAppSupport();
  EXPECT_EQ(moved->GetPath(), Temp / "moved" + kSep + "A");
  EXPECT_TRUE(log.Contains("Path override applied: sptSupport -> " + Temp / "moved"));
  // All seven are rebuilt at once; the old objects are gone from the owner tree.
  EXPECT_EQ(Fs->OwnedObjectCount(), 7);
  EXPECT_EQ(Fs->IndexOfOwnedObject(moved), 1);
  EXPECT_EQ(Fs->GetAppDocuments()->GetPath(), Under("sptDocuments", kSep + "A"));
}

TEST_F(FileSystem, OnlyTheFiveAppFoldersCreateThemselvesOnTheFirstFileRequest) {
  // All the folders are fetched before the loop, so the first check in it also shows that fetching
  // one creates nothing on disk.
  const struct {
    TSmartFolder* Folder;
    bool Creates;
  } folders[] = {
      {Fs->GetAppDocuments(), true}, {Fs->GetAppSupport(), true},    {Fs->GetTemp(), true},
      {Fs->GetCache(), true},        {Fs->GetUserData(), true},      {Fs->GetAppResources(), false},
      {Fs->GetDeployedAssets(), false},
  };
  for (const auto& entry : folders) {
    TSmartFolder* folder = entry.Folder;
    EXPECT_FALSE(folder->Exists()) << folder->GetPath();
    // The returned file is ignored: asking for it is what creates the folder, with nothing
    // written.
    folder->GetFile("x.txt");
    EXPECT_EQ(folder->Exists(), entry.Creates) << folder->GetPath();
  }
}

TEST_F(FileSystem, UncOverrideGetsItsSegmentsAsPlainText) {
  // The two leading separators must survive, so joining may not collapse repeated separators.
  const std::string share = kSep + kSep + "server" + kSep + "share";
  Fs->CompanyName("C");
  Fs->ApplyPathOverride(sptUserData, share);
  EXPECT_EQ(Fs->GetUserDataPath(), share + kSep + "C" + kSep + "A");
  // An override that already ends in a separator gets no second one, so both forms give the same
  // path.
  Fs->ApplyPathOverride(sptUserData, share + kSep);
  EXPECT_EQ(Fs->GetUserDataPath(), share + kSep + "C" + kSep + "A");
}

TEST_F(FileSystem, MadeObjectsBelongToTheGivenOwnerAndShareTheFileOperations) {
  TKovaFile* file = Fs->CreateFile(Root.get(), Temp / "f.txt");
  TKovaFolder* folder = Fs->CreateFolder(Root.get(), Temp.Path());
  TSmartFolder* smart = Fs->CreateSmartFolder(Root.get(), Temp / "s");
  EXPECT_EQ(file->Owner(), Root.get());
  EXPECT_EQ(folder->Owner(), Root.get());
  EXPECT_EQ(smart->Owner(), Root.get());
  EXPECT_TRUE(smart->GetAutoCreate());
  file->WriteText("x");
  EXPECT_TRUE(Fs->FileExists(Temp / "f.txt"));
  Fs->CopyFile(Temp / "f.txt", Temp / "g.txt");
  // Read straight from the disk, so that the copy is not confirmed by the operations under test.
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "g.txt"), "x");
  Fs->DeleteFile(Temp / "g.txt");
  EXPECT_FALSE(Fs->FileExists(Temp / "g.txt"));
}

}  // namespace
}  // namespace Kova
