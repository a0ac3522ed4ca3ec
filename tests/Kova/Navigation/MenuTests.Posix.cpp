/*
 * Checks the menus in three layers: the model's items and shortcuts, a menu bar over a small model
 * of its own, and the presenter that builds the application's menus and routes commands into the
 * navigation. Building the bar numbers the items from 1000 in menu order, and the tests address
 * them by these ids, so adding or moving an item shifts the numbers after it. The bar's handlers
 * write to a list called runs, while the presenter's effects are read from the active destination
 * and the count of quits. The presenter tests call StartUp first, because the default model needs
 * a started runtime and its destinations.
 */
#include <gtest/gtest.h>

#include "Kova.View.Win.MainMenu.h"
#include "NavigationFixture.h"
#include "RaisedMessage.h"

namespace Kova::Testing {
namespace {

using Lines = std::vector<std::string>;

TEST(MenuModel, ShortcutTextsAndKeyCodes) {
  struct Text {
    TKovaKeyShortcut Shortcut;
    std::string Expected;
  };
  // Create takes the key, then Ctrl, Shift and Alt, while the text puts Alt before Shift. The
  // second and third rows tell the flags apart.
  const Text texts[] = {
      {TKovaKeyShortcut::Create("Z", true, true, true), "Ctrl+Alt+Shift+Z"},
      {TKovaKeyShortcut::Create("Z", true, true, false), "Ctrl+Shift+Z"},
      {TKovaKeyShortcut::Create("F4", false, false, true), "Alt+F4"},
      {TKovaKeyShortcut::Create("1", false, false, false), "1"},
  };
  for (const Text& t : texts) EXPECT_EQ(t.Shortcut.ToString(), t.Expected);

  struct Key {
    std::string Key;
    uint16_t Expected;  // the Win32 virtual-key code
  };
  // Names match in either case, and letters give their capital's code. Function keys count up from
  // F1 at 0x70, so F5 is 0x74 and F12 0x7B. Keys outside the mapping give 0: F13, a comma, an
  // empty key, Space and a letter of two UTF-8 bytes.
  const Key keys[] = {{"f5", 0x74},   {"F1", 0x70},       {"F12", 0x7B},     {"F13", 0},      {"a", 'A'},
                      {"Z", 'Z'},     {"7", '7'},         {",", 0},          {"", 0},         {"Esc", 0x1B},
                      {"tab", 0x09},  {"Enter", 0x0D},    {"BackSpace", 0x08}, {"Delete", 0x2E}, {"Insert", 0x2D},
                      {"Home", 0x24}, {"End", 0x23},      {"PageUp", 0x21},  {"pagedown", 0x22}, {"Left", 0x25},
                      {"Right", 0x27}, {"Up", 0x26},      {"Down", 0x28},    {"Space", 0},    {"\xC3\xA9", 0}};
  for (const Key& k : keys) {
    SCOPED_TRACE(k.Key);
    EXPECT_EQ(TWinMainMenu::VirtualKeyFromShortcut(TKovaKeyShortcut::Create(k.Key, true, false, false)), k.Expected);
  }
}

// Of the three Execute calls only the first runs the handler: the second finds the item disabled,
// and the separator has none to call.
TEST(MenuModel, ItemsChainRunOnlyWhileEnabledAndSeparatorsAreMarked) {
  TKovaMenuModel model;
  int runs = 0;
  TKovaMenu& edit = model.AddMenu("Edit");
  TKovaMenuItem& undo = edit.AddItem("Undo", [&] { ++runs; });
  // Returns the item itself, which lets the fixture below take the address of a whole AddItem and
  // WithShortcut chain.
  EXPECT_EQ(&undo.WithShortcut("Z", true, false, false), &undo);
  edit.AddSeparator();
  EXPECT_TRUE(edit.Items().at(1)->IsSeparator());
  EXPECT_EQ(edit.Items().at(1)->Title, "-");
  undo.Execute();
  undo.Enabled = false;
  undo.Execute();
  edit.Items().at(1)->Execute();  // no handler
  EXPECT_EQ(runs, 1);
}

// A bar over a model of its own: File Exit; Edit Undo (Ctrl+Z), Redo
// (Ctrl+Shift+Z), a separator, Cut (Ctrl+X, disabled), Paste (Alt+V); a
// submenu More with Find (Ctrl+F).
class MainMenu : public testing::Test {
protected:
  // Fills the model first and builds the bar last, since Build gives out the ids and accelerator
  // entries from what the model holds then.
  MainMenu() {
    model.AddMenu("File").AddItem("Exit", Log("exit"));
    TKovaMenu& edit = model.AddMenu("Edit");
    undo = &edit.AddItem("Undo", Log("undo")).WithShortcut("Z", true, false, false);
    edit.AddItem("Redo", Log("redo")).WithShortcut("Z", true, true, false);
    edit.AddSeparator();
    cut = &edit.AddItem("Cut", Log("cut")).WithShortcut("X", true, false, false);
    // Disabled before Build, yet Cut still gets its id 1003 and its accelerator entry; the flag is
    // looked at when a command comes in.
    cut->Enabled = false;
    edit.AddItem("Paste", Log("paste")).WithShortcut("V", false, false, true);
    // No handler of its own: More only holds the submenu, so it gets no id.
    TKovaMenuItem& more = model.AddMenu("Help").AddItem("More", nullptr);
    more.SubItems().push_back(std::make_unique<TKovaMenuItem>("Find", Log("find")));
    more.SubItems().back()->WithShortcut("F", true, false, false);
    menu.Build();
  }
  TMenuItemProc Log(const std::string& AName) {
    // AName is copied into the handler, because the caller's temporary string is gone by the time
    // the item runs.
    return [this, AName] { runs.push_back(AName); };
  }

  TKovaMenuModel model;
  // Declared after the model it points to, so it is destroyed before it. The null window is enough
  // for ids, accelerators and commands.
  TWinMainMenu menu{nullptr, &model};
  TKovaMenuItem* undo = nullptr;
  TKovaMenuItem* cut = nullptr;
  Lines runs;
};

TEST_F(MainMenu, CommandIdsFollowBuildOrderAndStayTheSameOnRebuild) {
  // Exit 1000, Undo 1001, Redo 1002, Cut 1003, Paste 1004, Find 1005: the
  // separator and the submenu take none.
  for (int rebuild = 0; rebuild < 3; ++rebuild) {
    runs.clear();
    // Goes one id beyond each end. Of the eight ids, 999 and 1006 belong to nothing and 1003 is
    // disabled, which leaves the five runs below.
    for (uint16_t id = 999; id <= 1006; ++id) menu.HandleCommand(id);
    EXPECT_EQ(runs, (Lines{"exit", "undo", "redo", "paste", "find"}));
    // Rebuilds the bar. The next round, or the checks after the loop, then find the same items
    // under the same ids.
    menu.Update();
  }
  EXPECT_FALSE(menu.HandleCommand(1003));  // disabled: not taken
  EXPECT_FALSE(menu.HandleCommand(999));   // no such id
  EXPECT_TRUE(menu.HandleCommand(1004));
}

TEST_F(MainMenu, AcceleratorEntriesCarryTheModifiersOfEachShortcut) {
  const std::vector<TMenuAccelerator>& entries = menu.Accelerators();
  // Exit has no shortcut, so five of the six numbered items have an entry. The check also keeps
  // the loop below within the expected table.
  ASSERT_EQ(entries.size(), 5u);
  struct Entry {
    uint8_t fVirt;
    uint16_t key;
    uint16_t cmd;
  };
  // AccelVirtKey says that the key is a virtual-key code, not a character; the other flags are the
  // modifiers. Find's entry shows that submenus are searched as well.
  const Entry expected[] = {{AccelVirtKey | AccelControl, 'Z', 1001},
                            {AccelVirtKey | AccelControl | AccelShift, 'Z', 1002},
                            {AccelVirtKey | AccelControl, 'X', 1003},
                            {AccelVirtKey | AccelAlt, 'V', 1004},
                            {AccelVirtKey | AccelControl, 'F', 1005}};
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].fVirt, expected[i].fVirt);
    EXPECT_EQ(entries[i].key, expected[i].key);
    EXPECT_EQ(entries[i].cmd, expected[i].cmd);
  }
}

TEST_F(MainMenu, ACtrlKeyRunsTheFirstEnabledItemWithIt) {
  struct Case {
    uint16_t Key;
    bool Taken;
    Lines Runs;
  };
  const Case cases[] = {{'Z', true, {"undo"}},  // Ctrl+Shift+Z also lands here: Shift is not compared
                        {'X', false, {}},       // Cut is disabled
                        {'V', false, {}},       // Paste has Alt, not Ctrl
                        {'F', true, {"find"}},  // in a submenu, found by its entry
                        {'Q', false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    runs.clear();
    // The answer tells whether an item ran, so false leaves the key to others.
    EXPECT_EQ(menu.ExecuteCtrlAccelerator(c.Key), c.Taken);
    EXPECT_EQ(runs, c.Runs);
  }
  // Changed without a rebuild: the search reads Enabled at each call. Undo's entry is passed over
  // and Redo's, with the same key, is next.
  undo->Enabled = false;  // skipped: the next entry with the key runs
  runs.clear();
  EXPECT_TRUE(menu.ExecuteCtrlAccelerator('Z'));
  EXPECT_EQ(runs, (Lines{"redo"}));
}

class MenuPresenter : public NavigationTest {
protected:
  // Go is the third menu of the default model, after File and Edit; putting a menu before it
  // breaks this index.
  TKovaMenu& GoMenu() const { return *Menu()->MenuModel()->Menus().at(2); }
  // Title and shortcut text of each item in Go, in order; an item without a shortcut gives an
  // empty text.
  std::vector<std::pair<std::string, std::string>> GoItems() const {
    std::vector<std::pair<std::string, std::string>> items;
    for (const auto& item : GoMenu().Items()) items.push_back({item->Title, item->Shortcut.ToString()});
    return items;
  }
};

TEST_F(MenuPresenter, TheDefaultModelNamesTheApplicationAndListsTheDestinations) {
  StartUp();
  Lines menus;
  for (const auto& menu : Menu()->MenuModel()->Menus()) {
    // One line a menu, such as "File: Exit", with a shortcut in brackets after its title; a
    // separator shows as its title, "-".
    std::string line = menu->Title + ":";
    for (const auto& item : menu->Items())
      line += " " + (item->Shortcut.Key.empty() ? item->Title : item->Title + "[" + item->Shortcut.ToString() + "]");
    menus.push_back(line);
  }
  // "Pellu" is the AppName the fixture gives the runtime, and the items of Go are the destinations
  // that StartUp added.
  EXPECT_EQ(menus, (Lines{"File: Exit",
                          "Edit: Undo[Ctrl+Z] Redo[Ctrl+Shift+Z] - Cut[Ctrl+X] Copy[Ctrl+C] Paste[Ctrl+V] - "
                          "Select All[Ctrl+A]",
                          "Go: Home[Ctrl+1] Play[Ctrl+2] Stats[Ctrl+3] Developer[Ctrl+4]",
                          "Window: Minimize[Ctrl+M]", "Help: About Pellu"}));
}

TEST_F(MenuPresenter, OnlyTheFirstFiveIndexesGetAShortcutAndAFilterKeepsTheIndex) {
  StartUp();
  std::vector<TKovaDestination*> seven;
  // Owns the destinations; the list above holds plain pointers to them, which is what
  // PopulateDestinations takes.
  std::vector<std::unique_ptr<TKovaDestination>> destinations;
  for (int i = 0; i < 7; ++i) {
    destinations.push_back(std::make_unique<TKovaDestination>("d" + std::to_string(i), "D" + std::to_string(i), "",
                                                               ScreenClassOf<THome>()));
    seven.push_back(destinations.back().get());
  }
  Menu()->PopulateDestinations(seven);
  Menu()->PopulateDestinations(seven);  // refilled, not doubled
  EXPECT_EQ(GoItems(), (std::vector<std::pair<std::string, std::string>>{
                           {"D0", "Ctrl+1"}, {"D1", "Ctrl+2"}, {"D2", "Ctrl+3"}, {"D3", "Ctrl+4"},
                           {"D4", "Ctrl+5"}, {"D5", ""}, {"D6", ""}}));
  // Leaves out D0. D1 keeps Ctrl+2, because the number comes from its index in the full list and
  // not from its place in the menu; it must go on selecting the same destination.
  Menu()->Filter = [&](TKovaDestination* ADestination) { return ADestination != seven[0]; };
  Menu()->PopulateDestinations(seven);
  // Makes sure there is a first item before it is read below.
  ASSERT_EQ(GoItems().size(), 6u);
  EXPECT_EQ(GoItems()[0], (std::pair<std::string, std::string>{"D1", "Ctrl+2"}));
}

TEST_F(MenuPresenter, CommandsAndCtrlKeysReachTheNavigation) {
  StartUp();
  struct Case {
    const char* What;
    std::function<bool()> Action;
    bool Taken;
    std::string Shown;
    int Quits;
  };
  // The ids follow the default model: Exit 1000, the six Edit items 1001 to 1006, Home 1007, Play
  // 1008, Stats 1009, Developer 1010, Minimize 1011, About 1012. An enabled item without a handler
  // still counts as taken. The rows share one navigation, so each starts from the destination the
  // row before it left.
  const Case cases[] = {
      {"Play", [&] { return nav->HandleMenuCommand(1008); }, true, "play", 0},
      {"Ctrl+4", [&] { return nav->HandleCtrlAccelerator('4'); }, true, "developer", 0},
      {"Ctrl+1", [&] { return nav->HandleCtrlAccelerator('1'); }, true, "home", 0},
      {"Undo, no handler", [&] { return nav->HandleMenuCommand(1001); }, true, "home", 0},
      {"Minimize, no handler", [&] { return nav->HandleMenuCommand(1011); }, true, "home", 0},
      {"About", [&] { return nav->HandleMenuCommand(1012); }, true, "home", 0},
      {"a control's id", [&] { return nav->HandleMenuCommand(12); }, false, "home", 0},
      {"Ctrl+Q", [&] { return nav->HandleCtrlAccelerator('Q'); }, false, "home", 0},
      {"Exit", [&] { return nav->HandleMenuCommand(1000); }, true, "home", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(c.Action(), c.Taken);
    EXPECT_EQ(nav->ActiveDestination()->Id(), c.Shown);
    // The count adds up over the rows, so Exit stands last; the runtime of the fixture only counts
    // the request and goes on.
    EXPECT_EQ(runtime->Quits, c.Quits);
  }
}

TEST_F(MenuPresenter, TheBarNeedsAStackManagerWithAWindow) {
  // A second presenter beside the navigation's own, still without a stack manager. The bar is made
  // at the first command, so that call is where the error appears.
  auto* presenter = New<TWinMenuPresenter>(nav);
  EXPECT_EQ(RaisedMessage([&] { presenter->HandleMenuCommand(1000); }),
            "TWinMenuPresenter.EnsureMainMenu: MenuStackManager not assigned");
  // Unlike the fixture's TNavTheater, this theater has no window handle to give, so the second
  // check fails instead of the first.
  auto* windowless = New<TTestTheater>(runtime);
  presenter->MenuStackManager = New<TWinStackManager>(runtime, windowless);
  EXPECT_EQ(RaisedMessage([&] { presenter->HandleMenuCommand(1000); }),
            "TWinMenuPresenter.EnsureMainMenu: MenuStackManager has invalid window handle");
  // Neither failed attempt left a bar behind.
  EXPECT_EQ(presenter->MainMenu(), nullptr);
}

// Stands outside the fixture, which would start the runtime.
TEST(MenuPresenterAlone, TheModelNeedsAStartedRuntime) {
  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  auto* presenter = New<TWinMenuPresenter>(root.get());
  // TNavTheater answers a window handle, so both checks of the test above pass and the one for a
  // started runtime is reached.
  presenter->MenuStackManager = New<TWinStackManager>(root.get(), New<TNavTheater>(root.get()));
  EXPECT_EQ(RaisedMessage([&] { presenter->HandleCtrlAccelerator('1'); }),
            "TWinMenuPresenter.BuildDefaultMenuModel: runtime not started");
}

}  // namespace
}  // namespace Kova::Testing
