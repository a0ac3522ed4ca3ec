/*
 * Checks the slider against a real track bar, in both directions of data. Values set in code have
 * to reach the track bar as whole numbers, in a fixed order and without an event; moves by the
 * user have to come back through the parent window as a new value and one OnChange each.
 * TRecordingSlider notes the setting messages on their way, while the fixture records the value
 * seen at each event. Other tests cover settings made before there is a window, and what is kept
 * once it goes.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ControlWindows.h"
#include "Kova.View.Win.ScrollBox.h"
#include "Kova.View.Win.Slider.h"

// After <windows.h>, which it needs.
#include <commctrl.h>

namespace Kova {
namespace {

using Testing::PumpMessages;

// A message the slider sent its track bar.
struct TSent {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  // Lets the tests compare whole lists of messages, so a missing, extra or misplaced one fails as
  // well as a wrong value.
  bool operator==(const TSent& AOther) const {
    return Msg == AOther.Msg && WParam == AOther.WParam && LParam == AOther.LParam;
  }
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside TSent. Only the
// message number is in hex; std::dec switches back for the parameters.
void PrintTo(const TSent& ASent, std::ostream* AStream) {
  *AStream << "{0x" << std::hex << ASent.Msg << std::dec << ", " << ASent.WParam << ", " << ASent.LParam << "}";
}

// Records the settings its track bar gets: position, ends, tick frequency.
class TRecordingSlider : public TWinSlider {
public:
  using TWinSlider::TWinSlider;
  // Grows from the moment the window is made; a test that wants only its own messages clears it
  // first.
  std::vector<TSent> Sent;

protected:
  bool HandleWindowMessage(TWinMessage& Message) override {
    const UINT msg = Message.Msg;
    // Queries such as TBM_GETPOS pass through here too and are left out, so reading the position
    // doesn't alter the record.
    if (msg == TBM_SETPOS || msg == TBM_SETRANGEMIN || msg == TBM_SETRANGEMAX || msg == TBM_SETTICFREQ)
      Sent.push_back({Message.Msg, Message.WParam, Message.LParam});
    // Not handled, so the track bar still gets the message; the tests rely on that when they read
    // the position back.
    return false;
  }
};

// Shares one list of changes among all sliders of a test, so tests that loop over cases empty it
// between them.
class WinSliders : public Testing::ControlWindows {
protected:
  // A slider of 200 x 40 at 10, 10 (40 x 200 when vertical) under AParent;
  // its OnChange records the value it sees.
  TRecordingSlider* Slider(TKovaControl* AParent, TSliderOrientation AOrientation = sloHorizontal) {
    auto* slider = New<TRecordingSlider>(runtime.Runtime());
    slider->SetOrientation(AOrientation);
    if (AOrientation == sloVertical)
      slider->SetBounds(10, 10, 40, 200);
    else
      slider->SetBounds(10, 10, 200, 40);
    // Reads the value inside the event, which shows that it is already the new one when OnChange
    // is raised.
    slider->OnChange = [this, slider](TCoreObject*) { changes.push_back(slider->Value()); };
    // Last, so that the window is made with the orientation and bounds in place. Without a parent
    // the slider stays without a window.
    if (AParent) slider->SetParent(AParent);
    return slider;
  }
  static LRESULT Position(TKovaControl* ASlider) { return SendMessageW(WindowOf(ASlider), TBM_GETPOS, 0, 0); }
  // A key on the track bar, as the user presses it: the track bar moves the
  // thumb and tells its parent window.
  static void Press(TKovaControl* ASlider, WPARAM AKey) {
    // The key-down moves the thumb, the key-up ends the move. Both are sent, not posted, so all
    // their effects are done when Press returns.
    SendMessageW(WindowOf(ASlider), WM_KEYDOWN, AKey, 1);
    SendMessageW(WindowOf(ASlider), WM_KEYUP, AKey, 0xC0000001);
  }

  std::vector<double> changes;
};

TEST_F(WinSliders, ATrackBarWithAutomaticTicksVerticalWhenAsked) {
  struct Case {
    const char* Name;
    TSliderOrientation Orientation;
    LONG_PTR Style;
  };
  for (const Case& c : {Case{"horizontal", sloHorizontal, 0x50000001}, Case{"vertical", sloVertical, 0x50000003}}) {
    SCOPED_TRACE(c.Name);
    TRecordingSlider* slider = Slider(nullptr, c.Orientation);
    // The defaults below are read while there is no window, so they come from the slider itself.
    EXPECT_EQ(WindowOf(slider), nullptr);
    EXPECT_EQ(slider->Min(), 0);
    EXPECT_EQ(slider->Max(), 100);
    EXPECT_EQ(slider->Value(), 0);
    EXPECT_EQ(slider->TickFrequency(), 0);
    slider->SetParent(View);
    wchar_t className[64] = {};
    GetClassNameW(WindowOf(slider), className, 64);
    EXPECT_EQ(std::wstring(className), L"msctls_trackbar32");
    EXPECT_EQ(StyleOf(slider), c.Style);
    EXPECT_EQ(SendMessageW(WindowOf(slider), TBM_GETRANGEMAX, 0, 0), 100);
  }
  // A living window turns over.
  TRecordingSlider* slider = Slider(View);
  // The two orientations differ by 0x2 in the style, which has to change both ways on a window
  // that already exists.
  slider->SetOrientation(sloVertical);
  EXPECT_EQ(StyleOf(slider), 0x50000003);
  slider->SetOrientation(sloHorizontal);
  EXPECT_EQ(StyleOf(slider), 0x50000001);
}

TEST_F(WinSliders, TheTrackBarGetsWholeNumbersRoundedHalfToEven) {
  struct Case {
    const char* Name;
    void (*Act)(TWinSlider*);
    std::vector<TSent> Sent;
    LRESULT Position;
  };
  // Halves go to the even neighbour: 12.5 to 12, 13.5 to 14, and a maximum of 60.5 to 60. A new
  // end is followed by the position, already brought into the range: with the value 10, SetMin(30)
  // sends 30 twice, first as the end and then as the position. A negative tick frequency goes out
  // as 0.
  const Case cases[] = {
      {"12.5", [](TWinSlider* s) { s->SetValue(12.5); }, {{TBM_SETPOS, TRUE, 12}}, 12},
      {"13.5", [](TWinSlider* s) { s->SetValue(13.5); }, {{TBM_SETPOS, TRUE, 14}}, 14},
      {"minimum above the value",
       [](TWinSlider* s) {
         s->SetValue(10);
         s->SetMin(30);
       },
       {{TBM_SETPOS, TRUE, 10}, {TBM_SETRANGEMIN, TRUE, 30}, {TBM_SETPOS, TRUE, 30}},
       30},
      {"maximum below the value",
       [](TWinSlider* s) {
         s->SetValue(90);
         s->SetMax(60.5);
       },
       {{TBM_SETPOS, TRUE, 90}, {TBM_SETRANGEMAX, TRUE, 60}, {TBM_SETPOS, TRUE, 60}},
       60},
      {"ticks",
       [](TWinSlider* s) {
         s->SetTickFrequency(5);
         s->SetTickFrequency(-3);
         s->SetTickFrequency(0);
       },
       {{TBM_SETTICFREQ, 5, 0}, {TBM_SETTICFREQ, 0, 0}, {TBM_SETTICFREQ, 0, 0}},
       0},
      {"without event", [](TWinSlider* s) { s->UpdateValueWithoutEvent(40); }, {{TBM_SETPOS, TRUE, 40}}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordingSlider* slider = Slider(View);
    // Making the window has already sent the settings once; only what Act causes is to be
    // compared.
    slider->Sent.clear();
    c.Act(slider);
    EXPECT_EQ(slider->Sent, c.Sent);
    EXPECT_EQ(Position(slider), c.Position);
    // With a window the value is the thumb's, so 12.5 reads back as 12.
    EXPECT_EQ(slider->GetValue(), static_cast<double>(c.Position));
  }
  // Code never raises OnChange.
  EXPECT_EQ(changes, std::vector<double>{});
}

TEST_F(WinSliders, APropertyWaitsForTheWindowAndTheThumbOutlivesIt) {
  TRecordingSlider* slider = Slider(nullptr);
  slider->SetMin(-20);
  slider->SetMax(20);
  slider->SetValue(7.5);
  slider->SetTickFrequency(4);
  // No track bar has rounded it yet. Once the window is made the value becomes 8, the even
  // neighbour of 7.5.
  EXPECT_EQ(slider->Value(), 7.5);
  slider->SetParent(View);
  // The ends go before the position, as the track bar would otherwise limit the position to the
  // range it has at that time; a negative value shows this best.
  EXPECT_EQ(slider->Sent, (std::vector<TSent>{{TBM_SETRANGEMIN, TRUE, -20},
                                              {TBM_SETRANGEMAX, TRUE, 20},
                                              {TBM_SETPOS, TRUE, 8},
                                              {TBM_SETTICFREQ, 4, 0}}));
  EXPECT_EQ(slider->Value(), 8);
  Press(slider, VK_RIGHT);
  slider->SetParent(nullptr);
  EXPECT_EQ(WindowOf(slider), nullptr);
  // The user's move from 8 to 9 was known to the window, so it has to be kept when the window
  // goes, and given to the next one.
  EXPECT_EQ(slider->Value(), 9);
  slider->SetParent(View);
  EXPECT_EQ(Position(slider), 9);
}

// The user moves the thumb right, lets go, and moves it back, in each kind of
// parent window: the value follows the thumb, once per new position.
TEST_F(WinSliders, TheValueFollowsTheUsersMovesWhereverTheSliderStands) {
  struct Case {
    const char* Name;
    bool InScrollBox;
    TSliderOrientation Orientation;
    WPARAM Forward;
    WPARAM Back;
  };
  const Case cases[] = {
      {"in a view", false, sloHorizontal, VK_RIGHT, VK_LEFT},
      {"vertical in a view", false, sloVertical, VK_DOWN, VK_UP},
      {"in a scroll box", true, sloHorizontal, VK_RIGHT, VK_LEFT},
      {"vertical in a scroll box", true, sloVertical, VK_DOWN, VK_UP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    changes.clear();
    TWinScrollBox* box = nullptr;
    if (c.InScrollBox) {
      // Content that scrolls either way, scrolled a little.
      box = Make<TWinScrollBox>(View, 0, 0, 300, 250);
      Make<TKovaControl>(box, 0, 0, 900, 900);
      // Starts away from 0 in both directions, so an unwanted scroll either way would show. A
      // track bar reports to its parent with the same messages as a scroll bar, and the box must
      // not take the slider's for its own.
      box->SetScrollPositionLeading(30);
      box->SetScrollPositionTop(40);
    }
    TRecordingSlider* slider = Slider(c.InScrollBox ? static_cast<TKovaControl*>(box) : View, c.Orientation);
    Press(slider, c.Forward);
    Press(slider, c.Back);
    // From 0 forward to 1 and back to 0. Each press also ends with a key-up, which must not raise
    // a second event for the same position.
    EXPECT_EQ(changes, (std::vector<double>{1, 0}));
    EXPECT_EQ(slider->Value(), 0);
    if (box) {
      EXPECT_EQ(box->ScrollPositionLeading(), 30);
      EXPECT_EQ(box->ScrollPositionTop(), 40);
      SCROLLINFO info{};
      info.cbSize = sizeof(info);
      info.fMask = SIF_POS;
      GetScrollInfo(WindowOf(box), SB_VERT, &info);
      EXPECT_EQ(info.nPos, 40);
      box->Free();
    } else {
      slider->Free();
    }
  }
}

TEST_F(WinSliders, ASetValueFromOnChangeKeepsTheThumbWhereTheUserPutIt) {
  TRecordingSlider* slider = Slider(View);
  slider->OnChange = [&](TCoreObject*) {
    changes.push_back(slider->Value());
    // Only the first event sets a value, so the handler can't keep setting itself off.
    if (changes.size() == 1) slider->SetValue(50);
  };
  Press(slider, VK_RIGHT);
  // Stops the test here if no event came, since front() on an empty vector is undefined.
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.front(), 1);
  // The 50 set while the key was still down must not pull the thumb away from the user's 1.
  EXPECT_EQ(Position(slider), 1);
  // Once let go, a later SetValue moves the thumb again.
  slider->SetValue(60);
  EXPECT_EQ(Position(slider), 60);
}

TEST_F(WinSliders, UpdateValueWithoutEventMovesTheThumbAndKeepsTheValue) {
  TRecordingSlider* slider = Slider(View);
  slider->UpdateValueWithoutEvent(40);
  EXPECT_EQ(Position(slider), 40);
  // The old value moves the thumb back.
  slider->SetValue(0);
  EXPECT_EQ(Position(slider), 0);
  EXPECT_EQ(changes, std::vector<double>{});
}

TEST_F(WinSliders, AControlPlacedInTheSliderMakesItsWindowInTheTrackBar) {
  TRecordingSlider* slider = Slider(View);
  // The slider has its window by now, so the button's has to be made as soon as it is placed.
  auto* button = Make<TWinButton>(slider, 5, 5, 40, 20);
  ASSERT_NE(WindowOf(button), nullptr);
  EXPECT_EQ(GetParent(WindowOf(button)), WindowOf(slider));
}

TEST_F(WinSliders, TheWindowFollowsBoundsThatArriveThroughUpdateBoundsAlone) {
  TRecordingSlider* slider = Slider(View);
  // Neither call goes through SetBounds: the position comes from here and the size from
  // ApplyAllocatedSize, and the window has to end up with both, the second not undoing the first.
  slider->InternalUpdatePosition(30, 50);
  slider->UpdateBounds();
  // A negotiating parent sizes its children this way.
  slider->ApplyAllocatedSize({150, 35});
  RECT rect{};
  GetWindowRect(WindowOf(slider), &rect);
  MapWindowPoints(nullptr, WindowOf(View), reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(std::vector<LONG>({rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}),
            std::vector<LONG>({30, 50, 150, 35}));
  PumpMessages();
}

}  // namespace
}  // namespace Kova
