#pragma once
// TKovaScreenStack: screens in the order they were pushed, the last one on
// top. A stack that owns its screens frees them when it is cleared or freed,
// the top one first; one that does not leaves them to their owners.
// Main thread only.
#include <vector>

namespace Kova {

class TKovaScreen;

class TKovaScreenStack {
public:
  explicit TKovaScreenStack(bool AOwnsScreens) : FOwnsScreens(AOwnsScreens) {}
  ~TKovaScreenStack();
  TKovaScreenStack(const TKovaScreenStack&) = delete;
  TKovaScreenStack& operator=(const TKovaScreenStack&) = delete;

  bool OwnsScreens() const { return FOwnsScreens; }
  int Count() const { return static_cast<int>(FStack.size()); }
  // The top screen; nil when the stack is empty.
  TKovaScreen* Current() const;
  void Push(TKovaScreen* AScreen);
  void Clear();

private:
  std::vector<TKovaScreen*> FStack;
  bool FOwnsScreens;
};

}  // namespace Kova
