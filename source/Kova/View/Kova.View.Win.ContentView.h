#pragma once
// TWinContentView: the Windows view that fills a stage; it is client-aligned
// from construction. Main thread only; Win32 only.
#include "Kova.View.Win.View.h"

namespace Kova {

class TWinContentView : public TWinView {
public:
  explicit TWinContentView(TKovaObject* AOwner);
};

}  // namespace Kova
