/*
 * Checks how the slider keeps its value in range, when it raises OnChange, and what it reports to
 * the log. Sliders made by the fixture helper append to one shared list of seen values, so a test
 * that prepares a slider with SetValue, or goes on to another one, clears that list before the
 * step it checks. Log lines are read through a capture opened after the preparation, for the same
 * reason.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Dev.Logger.h"
#include "Kova.Runtime.h"
#include "Kova.View.Slider.h"

namespace Kova {
namespace {

class Sliders : public testing::Test {
protected:
  // A slider whose OnChange records the value it sees.
  TKovaSlider* Slider() {
    auto* slider = New<TKovaSlider>(root.get());
    // The handler reads Value() during the event, so these tests also show that the new value is
    // in place before OnChange runs.
    slider->OnChange = [this, slider](TCoreObject* ASender) {
      EXPECT_EQ(ASender, slider);
      changes.push_back(slider->Value());
    };
    return slider;
  }

  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  std::vector<double> changes;
};

TEST_F(Sliders, ANewSliderRunsFromZeroToAHundredAtZeroWithoutTicks) {
  const TKovaSlider* slider = Slider();
  EXPECT_EQ(slider->Min(), 0);
  EXPECT_EQ(slider->Max(), 100);
  EXPECT_EQ(slider->Value(), 0);
  EXPECT_EQ(slider->TickFrequency(), 0);
  EXPECT_EQ(slider->Orientation(), sloHorizontal);
  EXPECT_EQ(slider->GetPercentage(), 0);
}

TEST_F(Sliders, TheValueStaysInTheRangeAndOnChangeComesOncePerNewValue) {
  struct Case {
    double Start;
    double Set;
    double Kept;
  };
  // Whether a value is new is judged after clamping: -1 set on a slider at 0 is held at 0 and
  // raises nothing, while -1 at 50 gives 0 and one event.
  for (const Case& c : {Case{0, 250, 100}, Case{50, -1, 0}, Case{0, -1, 0}, Case{20, 20, 20}, Case{20, 37.5, 37.5},
                        Case{100, 1e300, 100}}) {
    SCOPED_TRACE(c.Set);
    TKovaSlider* slider = Slider();
    // The start is set silently, so the list holds only what SetValue causes.
    slider->UpdateValueWithoutEvent(c.Start);
    slider->SetValue(c.Set);
    EXPECT_EQ(slider->Value(), c.Kept);
    EXPECT_EQ(changes, c.Kept == c.Start ? std::vector<double>{} : std::vector<double>{c.Kept});
    changes.clear();
  }
}

TEST_F(Sliders, AMovedEndPullsTheValueAlongButNeverTheOtherEnd) {
  TKovaSlider* slider = Slider();
  slider->SetValue(10);
  changes.clear();
  slider->SetMin(30);
  EXPECT_EQ(slider->Value(), 30);
  // The minimum comes first in the clamp, so a maximum below it keeps the value.
  slider->SetMax(20);
  EXPECT_EQ(slider->Value(), 30);
  EXPECT_EQ(slider->Max(), 20);
  EXPECT_EQ(changes, std::vector<double>{30});

  TKovaSlider* other = Slider();
  changes.clear();
  // The minimum is kept as given even though it passes the maximum of 100; the value rises from 0
  // only as far as that maximum.
  other->SetMin(150);
  EXPECT_EQ(other->Min(), 150);
  EXPECT_EQ(other->Max(), 100);
  EXPECT_EQ(other->Value(), 100);
  EXPECT_EQ(changes, std::vector<double>{100});

  // A lower maximum pulls a higher value down; a lower minimum leaves it.
  TKovaSlider* third = Slider();
  third->SetValue(80);
  changes.clear();
  third->SetMax(60);
  third->SetMin(-10);
  EXPECT_EQ(third->Value(), 60);
  EXPECT_EQ(changes, std::vector<double>{60});
}

TEST_F(Sliders, UpdateValueWithoutEventStaysInTheRangeSilently) {
  TKovaSlider* slider = Slider();
  slider->UpdateValueWithoutEvent(40);
  EXPECT_EQ(slider->Value(), 40);
  slider->UpdateValueWithoutEvent(400);
  EXPECT_EQ(slider->Value(), 100);
  // Neither the plain update nor the clamped one raises OnChange.
  EXPECT_EQ(changes, std::vector<double>{});
}

TEST_F(Sliders, ThePercentageIsWhereTheValueLiesInTheRange) {
  struct Case {
    double Min;
    double Max;
    double Value;
    double Percentage;
  };
  // From -100 to 100, the value 0 lies 100 of 200 along, so 50. The range 40 to 40 has no width to
  // divide by and gives 0.
  for (const Case& c : {Case{0, 50, 25, 50}, Case{-100, 100, 0, 50}, Case{10, 20, 20, 100}, Case{40, 40, 40, 0},
                        Case{0, 100, 7, 7}}) {
    SCOPED_TRACE(c.Value);
    TKovaSlider* slider = Slider();
    // Both ends are set before the value, or it would be clamped to the default range.
    slider->SetMin(c.Min);
    slider->SetMax(c.Max);
    slider->SetValue(c.Value);
    EXPECT_DOUBLE_EQ(slider->GetPercentage(), c.Percentage);
  }
  // A reversed range has no percentage.
  TKovaSlider* reversed = Slider();
  // The value ends at 100 with the minimum at 150; plain division, -50 by -50, would give 100
  // percent, but 0 is expected.
  reversed->SetMin(150);
  EXPECT_EQ(reversed->GetPercentage(), 0);
}

TEST_F(Sliders, RealChangesAreReportedAsStateChanges) {
  TKovaSlider* slider = Slider();
  // Set before the capture opens, so it is not among the lines; being below 20, it is what the
  // next minimum pulls up.
  slider->SetValue(10);
  TLogCapture capture;
  // The value a higher minimum pulls along is reported before the minimum.
  slider->SetMin(20);
  slider->SetMin(20);
  slider->SetMax(80);
  slider->SetMax(80);
  slider->SetValue(50);
  slider->SetValue(50);
  slider->SetTickFrequency(5);
  slider->SetTickFrequency(5);
  slider->SetOrientation(sloVertical);
  slider->SetOrientation(sloVertical);
  slider->SetOrientation(sloHorizontal);
  // The repeated calls add no line. The percentages use the new ends: 20 is 0% once the minimum is
  // 20, and 50 is (50 - 20) / (80 - 20), or 50%.
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{
                                 "Slider value changed - 20.0 (0%)", "Slider min changed - 20.0",
                                 "Slider max changed - 80.0", "Slider value changed - 50.0 (50%)",
                                 "Slider tick frequency changed", "Slider orientation changed - sloVertical",
                                 "Slider orientation changed - sloHorizontal"}));
  EXPECT_EQ(slider->TickFrequency(), 5);
  EXPECT_EQ(slider->Orientation(), sloHorizontal);
}

}  // namespace
}  // namespace Kova
