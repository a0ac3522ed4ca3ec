// The activity heatmap's paint, read back from its drawing hooks as a picture
// of weeks and days, for a fixed today.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Kova.Platform.DateTime.h"
#include "Quillo.UI.ActivityHeatmap.h"
#include "TestRoot.h"

namespace Quillo {
namespace {

using namespace Kova;
using Lines = std::vector<std::string>;

// The cell colours of levels 0 to 4.
const std::map<TAlphaColor, char> kLevels = {
    {0xFFE0E0E0, '0'}, {0xFF9BE9A8, '1'}, {0xFF40C463, '2'}, {0xFF30A14E, '3'}, {0xFF216E39, '4'}};

// One recorded drawing call. X and Y are the top left corner for text and rectangles but the
// centre for icons. Text and icons keep their single size in both Width and Height, so a font size
// is read from Width.
struct TShape {
  char Kind;  // 't'ext, 'r'ectangle, 'i'con
  std::string Text;
  KovaPoints X, Y, Width, Height;
  TAlphaColor Color;
};

// A heatmap whose drawing hooks keep what they are given.
class TDrawnHeatmap : public TActivityHeatmap {
public:
  using TActivityHeatmap::TActivityHeatmap;

  std::vector<TShape> Shapes;
  int PaintRequests = 0;

  bool CanDraw() override { return true; }
  void InvalidatePaint() override {
    ++PaintRequests;
    TActivityHeatmap::InvalidatePaint();
  }
  void DoDrawText(const std::string& AText, KovaPoints X, KovaPoints Y, KovaPoints ASize, TAlphaColor AColor) override {
    Shapes.push_back({'t', AText, X, Y, ASize, ASize, AColor});
  }
  void DoDrawFilledRect(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight,
                        TAlphaColor AColor) override {
    Shapes.push_back({'r', "", X, Y, AWidth, AHeight, AColor});
  }
  void DoDrawIcon(const std::string& AName, KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ASize,
                  TAlphaColor AColor) override {
    Shapes.push_back({'i', AName, ACenterX, ACenterY, ASize, ASize, AColor});
  }

  // Paints at once, without waiting for a requested paint, and drops the shapes of the paint
  // before, so that counts and indexes concern a single paint.
  void PaintNow() {
    Shapes.clear();
    Paint();
  }
};

// The picture of a paint: one line per week row, "<week> <days>", each day
// its level or "-" without a square; the column of a square is that of the
// nearest weekday letter. Flames as "<week>/<day>", each checked to sit on a
// square.
struct TPicture {
  Lines Rows;
  Lines Flames;
};

// Walks the shapes once and depends on their order: seven weekday letters, then for each week its
// number followed by its squares, with a flame after the square it marks. No shapes give an empty
// picture.
TPicture Read(const std::vector<TShape>& AShapes) {
  TPicture picture;
  std::vector<KovaPoints> columns;
  const TShape* square = nullptr;
  int column = -1;
  for (const TShape& shape : AShapes) {
    if (shape.Kind == 't' && columns.size() < 7) {
      columns.push_back(shape.X);
    } else if (shape.Kind == 't') {
      picture.Rows.push_back(shape.Text + " -------");
    } else if (picture.Rows.empty()) {
      // A row exists only after seven letters were read, so past this branch columns holds seven
      // entries and Rows.back() is valid. ADD_FAILURE does not leave the function, hence the
      // return.
      ADD_FAILURE() << "a day drawn before its week's number";
      return picture;
    } else if (shape.Kind == 'r') {
      square = &shape;
      column = 0;
      // The nearest letter is taken because letters are centred over their cells while a square's
      // X is its left edge. With cells of 38.2 points its own letter lies about 12.4 away, the one
      // before it about 31.5.
      for (int i = 1; i < 7; ++i)
        if (std::abs(columns[i] - shape.X) < std::abs(columns[column] - shape.X)) column = i;
      const auto level = kLevels.find(shape.Color);
      // The days are the last seven characters, however long the week number is: in "10 -------"
      // column 2 is character 10 - 7 + 2 = 5. A colour outside kLevels becomes '?', which then
      // fails the comparison of rows.
      picture.Rows.back()[picture.Rows.back().size() - 7 + column] = level == kLevels.end() ? '?' : level->second;
    } else if (!square) {
      ADD_FAILURE() << "a flame drawn before any day";
      return picture;
    } else {
      EXPECT_NEAR(shape.X, square->X + square->Width / 2, 1e-9);
      EXPECT_NEAR(shape.Y, square->Y + square->Height / 2, 1e-9);
      picture.Flames.push_back(picture.Rows.back().substr(0, picture.Rows.back().find(' ')) + "/" +
                               std::to_string(column));
    }
  }
  return picture;
}

TDailyActivityEntry Day(const std::string& AKey, int32_t ASeconds, int32_t AItems = 0) {
  TDailyActivityEntry entry;
  entry.DateKey = AKey;
  entry.SecondsSpent = ASeconds;
  entry.ItemsCompleted = AItems;
  return entry;
}

// A heatmap 375 points wide; the clock at local noon of the day Today names.
class ActivityHeatmap : public testing::Test {
protected:
  ActivityHeatmap() {
    SetClock(&clock);
    Heatmap->SetBounds(0, 0, 375, 600);
  }
  // Takes the clock back before the members are destroyed, so that no pointer to a dead clock
  // stays behind.
  ~ActivityHeatmap() override { SetClock(nullptr); }

  void SetToday(int AYear, int AMonth, int ADay) {
    TDateTimeParts noon;
    noon.Year = AYear;
    noon.Month = AMonth;
    noon.Day = ADay;
    noon.Hour = 12;
    clock.Set(DateTimeToUnixMillis(EncodeDateTime(noon)));
  }
  TPicture Show(const std::vector<TDailyActivityEntry>& AEntries) {
    Heatmap->UpdateData({AEntries, 0}, 100, "");
    Heatmap->PaintNow();
    return Read(Heatmap->Shapes);
  }

  // Declared before root because members are destroyed in reverse order: the clock outlives the
  // controls. Heatmap comes last since its initialiser needs root.
  TFixedClock clock{0, 0};
  TOwnedPtr<TKovaRuntime> root{New<Testing::TTestRoot>()};
  TDrawnHeatmap* Heatmap = New<TDrawnHeatmap>(root.get());
};

// A day has a level from first use up to today and stays "-" outside that span. In the long case
// first use lies in the week of 2025-11-23, 98 days before Sunday 2026-03-01, so today's week is
// number 15. Only the last ten weeks are drawn, 6 to 15; the 900 seconds of first use count for
// the numbering but show in no row.
TEST_F(ActivityHeatmap, WeeksRunSundayToSaturdayFromTheWeekOfFirstUseUpToToday) {
  struct TCase {
    const char* Name;
    int Today[3];
    std::vector<TDailyActivityEntry> Entries;
    Lines Rows;
  };
  const TCase cases[] = {
      {"only today, a Sunday", {2026, 3, 1}, {Day("2026-03-01", 30)}, {"1 1------"}},
      {"first use a Wednesday", {2026, 3, 7}, {Day("2026-03-06", 700), Day("2026-03-04", 60)}, {"1 ---1030"}},
      {"a Saturday, then the Sunday after", {2026, 3, 1}, {Day("2026-02-28", 5)}, {"1 ------1", "2 0------"}},
      {"first use in the week 14 weeks back",
       {2026, 3, 3},
       {Day("2025-11-27", 900), Day("2026-03-03", 120)},
       {"6 0000000", "7 0000000", "8 0000000", "9 0000000", "10 0000000", "11 0000000", "12 0000000", "13 0000000",
        "14 0000000", "15 002----"}},
      // An unreadable key stands for today: it moves first use nowhere
      // earlier, and its own values show on no day.
      {"only an unreadable key", {2026, 3, 4}, {Day("2026-02-30", 5000)}, {"1 ---0---"}},
      {"an unreadable key beside a real one",
       {2026, 3, 4},
       {Day("2026-3-1", 5000), Day("2026-03-02", 30)},
       {"1 -100---"}},
      // A day after today (the clock was set back) does not move first use past today.
      {"only a day after today", {2026, 3, 4}, {Day("2026-03-06", 30)}, {"1 ---0---"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetToday(c.Today[0], c.Today[1], c.Today[2]);
    EXPECT_EQ(Show(c.Entries).Rows, c.Rows);
  }
}

TEST_F(ActivityHeatmap, TheColourFollowsTheSecondsAndAFlameMarksFiftyItems) {
  // The seconds stand on both sides of each limit: 0 is level 0, 1 to 119 level 1, 120 to 599
  // level 2, 600 to 1799 level 3, and 1800 level 4. Items count separately: 51 earn a flame on a
  // day of 0 seconds, 49 do not, and 50 are enough.
  SetToday(2026, 3, 8);
  const TPicture picture = Show({Day("2026-03-01", 0, 51), Day("2026-03-02", 1, 49), Day("2026-03-03", 119, 50),
                                 Day("2026-03-04", 120), Day("2026-03-05", 599), Day("2026-03-06", 600),
                                 Day("2026-03-07", 1799), Day("2026-03-08", 1800, 200)});
  EXPECT_EQ(picture.Rows, (Lines{"1 0112233", "2 4------"}));
  EXPECT_EQ(picture.Flames, (Lines{"1/0", "1/2", "2/0"}));
  for (const TShape& shape : Heatmap->Shapes) {
    if (shape.Kind != 'i') continue;
    EXPECT_EQ(shape.Text, "flame");
    EXPECT_EQ(shape.Color, 0xFFF43F6Fu);
  }
}

// The 8.05 is seven cells, each with a gap of 0.15: 7 x 1.15. The columns start at 15 + 37.5 =
// 52.5 and, counting the gap after Saturday, end at 360, one margin short of 375.
TEST_F(ActivityHeatmap, TheGridScalesWithTheWidth) {
  SetToday(2026, 3, 2);
  Show({Day("2026-03-01", 10, 60)});
  // 375 points: margin 15, week column 37.5, cell 307.5 / 8.05, gap 0.15 of a cell.
  const KovaPoints cell = 307.5 / 8.05, gap = cell * 0.15, font = cell * 0.35, header = cell * 0.75;
  EXPECT_NEAR(cell, 38.2, 0.005);
  EXPECT_NEAR(gap, 5.73, 0.005);
  // A copy, because the second paint empties Heatmap->Shapes while week, sunday, monday and flame
  // still refer to these.
  const std::vector<TShape> shapes = Heatmap->Shapes;
  // The letters take 0 to 6, the week's number 7, Sunday's square 8, its flame 9 and Monday's
  // square 10.
  ASSERT_EQ(shapes.size(), 7u + 1 + 2 + 1);
  const char* letters[] = {"S", "M", "T", "W", "T", "F", "S"};
  for (int day = 0; day < 7; ++day) {
    SCOPED_TRACE(day);
    EXPECT_EQ(shapes[day].Kind, 't');
    EXPECT_EQ(shapes[day].Text, letters[day]);
    EXPECT_NEAR(shapes[day].X, 15 + 37.5 + day * (cell + gap) + (cell - font) / 2, 1e-9);
    EXPECT_NEAR(shapes[day].Y, 15 + (header - font) / 2, 1e-9);
    EXPECT_NEAR(shapes[day].Width, font, 1e-9);
    EXPECT_EQ(shapes[day].Color, 0xFF888888u);
  }
  const TShape& week = shapes[7];
  EXPECT_EQ(week.Text, "1");
  EXPECT_NEAR(week.X, 15, 1e-9) << "the week column starts at the margin";
  EXPECT_NEAR(week.Y, 15 + header + (cell - font) / 2, 1e-9);
  EXPECT_EQ(week.Color, 0xFF888888u);
  const TShape& sunday = shapes[8];
  const TShape& monday = shapes[10];
  EXPECT_NEAR(sunday.X, 52.5, 1e-9);
  EXPECT_NEAR(sunday.Y, 15 + header, 1e-9);
  EXPECT_NEAR(sunday.Width, cell, 1e-9);
  EXPECT_NEAR(sunday.Height, cell, 1e-9);
  EXPECT_NEAR(monday.X - sunday.X - cell, gap, 1e-9);
  const TShape& flame = shapes[9];
  EXPECT_EQ(flame.Kind, 'i');
  EXPECT_NEAR(flame.Width, cell * 0.65, 1e-9);

  // Twice as wide, at the next paint everything doubles.
  Heatmap->SetWidth(750);
  Heatmap->PaintNow();
  ASSERT_EQ(Heatmap->Shapes.size(), shapes.size());
  EXPECT_NEAR(Heatmap->Shapes[10].X, 2 * monday.X, 1e-9);
  EXPECT_NEAR(Heatmap->Shapes[10].Width, 2 * cell, 1e-9);
}

TEST_F(ActivityHeatmap, APaintDrawsOnlyTheGridEvenWhenTheCanvasKeepsItsInstructions) {
  SetToday(2026, 3, 4);
  Show({Day("2026-03-04", 10)});
  const size_t once = Heatmap->Shapes.size();
  ASSERT_EQ(once, 7u + 1 + 1);  // the letters, the week's number, today's square
  Heatmap->RetainInstructions = true;
  // If the handler's rectangle reached the hooks it would add a shape to the count. Two paints
  // follow, since something kept during the first might only show in the second.
  Heatmap->OnPaint = [this](TCoreObject*) { Heatmap->DrawFilledRect(0, 0, 5, 5, 0xFF000000); };
  Heatmap->PaintNow();
  Heatmap->PaintNow();
  EXPECT_EQ(Heatmap->Shapes.size(), once);
}

TEST_F(ActivityHeatmap, NothingIsDrawnWithoutEntriesAndNewDataAsksForAPaint) {
  SetToday(2026, 3, 4);
  Heatmap->PaintNow();
  EXPECT_TRUE(Heatmap->Shapes.empty());
  // Neither the bounds set by the fixture nor a paint asks for another paint.
  EXPECT_EQ(Heatmap->PaintRequests, 0);

  Heatmap->UpdateData({{Day("2026-03-04", 10)}, 0}, 80, "Current streak: 2 days");
  EXPECT_EQ(Heatmap->PaintRequests, 1);
  Heatmap->PaintNow();
  EXPECT_FALSE(Heatmap->Shapes.empty());

  Heatmap->UpdateData({}, 80, "");
  Heatmap->PaintNow();
  EXPECT_TRUE(Heatmap->Shapes.empty());
}

}  // namespace
}  // namespace Quillo
