#pragma once
// TKovaScrollBox: the platform-neutral container whose content may be larger
// than itself. It measures its content from its children, keeps a scroll
// position along each axis and a visibility rule for each scroll bar; a back
// end draws the bars.
//  - A child's bounds are where it shows in the box: its content position
//    less the scroll position. Scrolling moves every child, shown or hidden,
//    by the change; a child placed while the box is scrolled is placed where
//    it shows, and aligned children are aligned in the scrolled content. So
//    after any sequence of scrolls and realignments each child sits at its
//    content position minus the scroll position.
//  - Content size: the largest trailing and bottom edge of the visible
//    children in content positions (from 0, never less), plus the trailing
//    and bottom padding; measured anew when a child comes or goes and at
//    every realignment. A size set directly lasts until the next measure.
//  - A scroll position is kept within 0 .. content less client extent (0
//    when the content fits). Setting one repositions the children, also when
//    it is the position already held; a change made while they are being
//    repositioned does nothing more.
//  - The scroll bar visibility: sbvAuto shows a bar when the content is
//    strictly larger than the client area along its axis.
// Main thread only.
#include "Kova.View.Control.h"

namespace Kova {

enum TScrollBarVisibility : uint8_t { sbvAuto, sbvVisible, sbvHidden };

class TKovaScrollBox : public TKovaControl {
public:
  explicit TKovaScrollBox(TKovaObject* AOwner);

  KovaPoints ScrollPositionLeading() const { return FScrollPositionLeading; }
  void SetScrollPositionLeading(KovaPoints Value);
  KovaPoints ScrollPositionTop() const { return FScrollPositionTop; }
  void SetScrollPositionTop(KovaPoints Value);
  KovaPoints ContentWidth() const { return FContentWidth; }
  void SetContentWidth(KovaPoints Value);
  KovaPoints ContentHeight() const { return FContentHeight; }
  void SetContentHeight(KovaPoints Value);
  TScrollBarVisibility HorizontalScrollBarVisibility() const { return FHorizontalScrollBarVisibility; }
  void SetHorizontalScrollBarVisibility(TScrollBarVisibility Value);
  TScrollBarVisibility VerticalScrollBarVisibility() const { return FVerticalScrollBarVisibility; }
  void SetVerticalScrollBarVisibility(TScrollBarVisibility Value);
  // True while the children are being moved to a new scroll position.
  bool IsScrolling() const { return FScrolling; }

  // The client area shifted by the scroll position, from the leading and top padding.
  virtual TKovaRect GetScrolledClientRect();
  virtual void UpdateContentSize();

  void DoAddChild(TKovaControl* AChild) override;
  void DoRemoveChild(TKovaControl* AChild) override;
  // The box's own anchors, then the children follow the scroll position.
  void DoPosition() override;
  void DoRealign() override;

protected:
  virtual void DoScrollPositionChanged();
  // Nothing here: the back end writes its scroll bars.
  virtual void UpdateScrollBars();
  // The scroll position the children's bounds carry now; it lags the scroll
  // position only until the children are repositioned.
  KovaPoints ScrolledLeading() const { return FScrolledLeading; }
  KovaPoints ScrolledTop() const { return FScrolledTop; }

private:
  KovaPoints FScrollPositionLeading = 0;
  KovaPoints FScrollPositionTop = 0;
  KovaPoints FContentWidth = 0;
  KovaPoints FContentHeight = 0;
  TScrollBarVisibility FHorizontalScrollBarVisibility = sbvAuto;
  TScrollBarVisibility FVerticalScrollBarVisibility = sbvAuto;
  bool FScrolling = false;
  KovaPoints FScrolledLeading = 0;
  KovaPoints FScrolledTop = 0;
};

}  // namespace Kova
