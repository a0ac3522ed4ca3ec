#pragma once
// TKovaScreen: the neutral base of every screen, a layout that builds its
// controls once, on demand, and owns no window of its own.
//  - EnsureBuilt runs BuildUI at most once successfully, with alignment held
//    back meanwhile: the alignments BuildUI asks for merge into one when it
//    returns, and alignment is enabled again also when BuildUI raises; the
//    screen then stays unbuilt and the next EnsureBuilt tries again.
//  - The neutral screen has no window: CreateWnd and DestroyWnd do nothing,
//    GetNativeHandle answers 0 and GetNativeParentControl nil, so nothing is
//    created inside it. The Windows screen overrides all four.
// Main thread only.
#include <cstdint>

#include "Kova.View.Layout.h"

namespace Kova {

class TKovaScreen : public TKovaLayout, public IKovaChildable, public IKovaParentable {
public:
  explicit TKovaScreen(TKovaObject* AOwner);

  // True once BuildUI has returned normally.
  bool IsBuilt() const { return FIsBuilt; }
  void EnsureBuilt();

  // Creates the screen's controls; nothing here.
  virtual void BuildUI();
  // The screen's window handle; 0 here.
  virtual uint64_t GetNativeHandle();

  void CreateWnd() override;
  void DestroyWnd() override;
  TKovaControl* GetNativeParentControl() const override;

private:
  bool FIsBuilt = false;
};

}  // namespace Kova
