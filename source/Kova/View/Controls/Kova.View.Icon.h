#pragma once
// TKovaIcon: the platform-neutral icon control: one symbol chosen by a short
// name, drawn at a size in points, optionally mirrored left to right. It asks
// its back end to refresh (UpdateIcon) after every change, except while it is
// being built or inside an update bracket, which ends in one refresh.
//  - A new icon has size 24, an empty name, no mirroring and no label.
//  - A size of 0 or less counts as 24. Unchanged values refresh nothing,
//    except a colour, which always refreshes.
//  - The accessibility label is stored only.
// Main thread only.
#include <string>

#include "Kova.View.Control.h"

namespace Kova {

class TKovaIcon : public TKovaControl {
public:
  static constexpr KovaPoints DefaultIconSize = 24;

  explicit TKovaIcon(TKovaObject* AOwner);

  const std::string& IconName() const { return FIconName; }
  void IconName(const std::string& value) { SetIconName(value); }
  KovaPoints IconSize() const { return FIconSize; }
  void IconSize(KovaPoints value) { SetIconSize(value); }
  const std::string& AccessibilityLabel() const { return FAccessibilityLabel; }
  void AccessibilityLabel(const std::string& value) { SetAccessibilityLabel(value); }
  bool MirrorInRTL() const { return FMirrorInRTL; }
  void MirrorInRTL(bool value) { SetMirrorInRTL(value); }

  virtual void SetIconName(const std::string& Value);
  virtual void SetIconSize(KovaPoints Value);
  virtual void SetAccessibilityLabel(const std::string& Value);
  virtual void SetMirrorInRTL(bool Value);
  // The back end's refresh from name, size, colour and mirroring.
  virtual void UpdateIcon() = 0;
  // The flag alone decides; no layout direction is consulted.
  virtual bool ShouldMirror() const;
  void SetColor(TAlphaColor Value) override;
  void EndUpdate() override;
  // Being built, or inside an update bracket.
  bool IconIsInUpdate() const;

protected:
  void AfterConstruction() override;

private:
  // Refreshes unless IconIsInUpdate.
  void Changed();

  std::string FIconName;
  KovaPoints FIconSize = DefaultIconSize;
  std::string FAccessibilityLabel;
  bool FMirrorInRTL = false;
};

}  // namespace Kova
