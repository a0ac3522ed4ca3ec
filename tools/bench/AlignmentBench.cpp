// One alignment pass over a tree of 1,000 controls: a view holding 100 rows
// (alTop), each row with padding and nine children with a leading margin: two
// leading, two trailing, one client, one centred, one free, one top and one
// bottom. Resizing
// the view changes every row's width, so every row realigns its own children.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Runtime.h"
#include "Kova.View.View.h"

namespace {

using namespace Kova;

constexpr int Rows = 100;
constexpr int ControlsPerRow = 9;  // plus the row itself: 10 per row, 1,000 in all

TKovaControl* Add(TKovaObject* owner, TKovaControl* parent, TKovaAlign align, KovaPoints width, KovaPoints height) {
  auto* control = New<TKovaView>(owner, 0, 0, width, height);
  control->Align(align);
  control->Parent(parent);
  return control;
}

void AlignTreeOf1000Controls(benchmark::State& state) {
  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  auto* view = New<TKovaView>(root.get(), 0, 0, 1280, 4000);
  view->DisableAlign();
  for (int r = 0; r < Rows; ++r) {
    TKovaControl* row = Add(root.get(), view, alTop, 0, 36);
    row->Padding() = {4, 4, 4, 4};
    row->Margins().SetBottom(2);
    const TKovaAlign kinds[ControlsPerRow] = {alLeading, alLeading, alTrailing, alTrailing, alClient,
                                              alCenter,  alNone,    alTop,      alBottom};
    for (TKovaAlign kind : kinds) Add(root.get(), row, kind, 80, 12)->Margins().SetLeading(3);
  }
  view->EnableAlign();
  // Counted in the layout tree itself, so a child that missed its parent shows.
  int controls = view->GetChildCount();
  for (int r = 0; r < view->GetChildCount(); ++r) controls += view->GetChild(r)->GetChildCount();
  if (controls != 1000) state.SkipWithError("the tree does not hold 1,000 controls");

  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    view->SetBounds(0, 0, wide ? 1920 : 1280, 4000);
    benchmark::DoNotOptimize(view->GetChild(Rows - 1)->GetChild(4)->Width());
  }
}

BENCHMARK(AlignTreeOf1000Controls)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
  RunRegisteredBenchmarks(argc, argv);
  return 0;
}
