// File transactions: nothing changes before Commit, a transaction freed
// before it leaves the old files, Commit writes and deletes in order with its
// progress, and a write that fails leaves every old file and nothing beside.
#include <gtest/gtest.h>

#include "Kova.Storage.File.h"
#include "TempFolder.h"
#include "TestRoot.h"

namespace Kova {
namespace {

using Testing::TTempFolder;

// Gives the tests a folder holding two old files and a root to own their transactions. The tests
// read files back from disk, so they see what Commit really did and not what the transaction has
// queued.
class TransactionTest : public ::testing::Test {
protected:
  void SetUp() override {
    TTempFolder::WriteBytes(Folder / "a.json", "old a");
    TTempFolder::WriteBytes(Folder / "b.json", "old b");
  }
  std::string Read(const std::string& AName) { return TTempFolder::ReadBytes(Folder / AName); }

  TTempFolder Folder;
  // Declared after Folder and so destroyed before it: whatever the root still owns goes while the
  // folder object is alive.
  TOwnedPtr<Testing::TTestRoot> Root{New<Testing::TTestRoot>()};
};

TEST_F(TransactionTest, AnInterruptedTransactionLeavesTheOldFiles) {
  TFileTransaction* transaction = New<TFileTransaction>(Root.get());
  transaction->WriteText(Folder / "a.json", "new a");
  transaction->Delete(Folder / "b.json");
  // Both kinds of step count: one write and one delete are waiting.
  EXPECT_EQ(transaction->Count(), 2);
  EXPECT_EQ(Read("a.json"), "old a");
  transaction->Free();
  EXPECT_EQ(Read("a.json"), "old a");
  EXPECT_EQ(Read("b.json"), "old b");
  // Comparing the whole list of names also catches a working file left beside the old ones.
  EXPECT_EQ(TTempFolder::Names(Folder.Path()), (std::vector<std::string>{"a.json", "b.json"}));
}

TEST_F(TransactionTest, CommitWritesAndDeletesInOrderAndReportsProgress) {
  TFileTransaction* transaction = New<TFileTransaction>(Root.get());
  std::vector<std::string> progress;
  // The callback holds a reference to progress, so the vector has to live until Commit has run.
  transaction->OnProgress([&](int32_t ADone, int32_t ATotal) {
    progress.push_back(std::to_string(ADone) + "/" + std::to_string(ATotal));
  });
  transaction->WriteText(Folder / "a.json", "new a");
  transaction->Delete(Folder / "b.json");
  transaction->WriteText(Folder / "c.json", "new c");
  // Deleting a file that does not exist is no error and still counts as a step, hence four
  // reports.
  transaction->Delete(Folder / "missing.json");
  transaction->Commit();
  EXPECT_EQ(progress, (std::vector<std::string>{"1/4", "2/4", "3/4", "4/4"}));
  EXPECT_EQ(Read("a.json"), "new a");
  EXPECT_EQ(Read("c.json"), "new c");
  EXPECT_EQ(TTempFolder::Names(Folder.Path()), (std::vector<std::string>{"a.json", "c.json"}));
  // A successful Commit empties the queue.
  EXPECT_EQ(transaction->Count(), 0);
}

TEST_F(TransactionTest, AWriteThatFailsLeavesEveryOldFile) {
  // A plain file takes the name that blocker/c.json needs for its folder, so that write must fail.
  // It is queued last, after a write and a delete that could succeed, which makes the old contents
  // below show that those two did not take effect either.
  TTempFolder::WriteBytes(Folder / "blocker", "a file where a folder should be");
  TFileTransaction* transaction = New<TFileTransaction>(Root.get());
  transaction->WriteText(Folder / "a.json", "new a");
  transaction->Delete(Folder / "b.json");
  transaction->WriteText(Folder.At({"blocker", "c.json"}), "new c");
  EXPECT_ANY_THROW(transaction->Commit());
  EXPECT_EQ(Read("a.json"), "old a");
  EXPECT_EQ(Read("b.json"), "old b");
  EXPECT_EQ(TTempFolder::Names(Folder.Path()), (std::vector<std::string>{"a.json", "b.json", "blocker"}));
}

}  // namespace
}  // namespace Kova
