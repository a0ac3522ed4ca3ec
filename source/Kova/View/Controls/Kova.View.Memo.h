#pragma once
// TKovaMemo: the platform-neutral multi-line text control. It keeps the
// memo's settings and its Lines, which can be appended to line by line with
// an optional maximum line count; a back end supplies the text itself (its
// window's), focus and selection, and the two edits of that text the line
// appends need. It cannot be used by itself.
//  - A memo is 200 x 150 points; bounds given to the constructor replace that.
//    Defaults: vertical scroll bar, word wrap, Enter inserts a line break,
//    editable, no maximum length, no line limit.
//  - Lines: a change that only adds one line at the end appends that line and
//    its line break to the text (PlatformAppendText), after cutting the first
//    lines away (PlatformDeleteFromStart, their characters with their line
//    breaks) when the list has grown beyond MaxLines + MaxLinesBuffer: it is
//    then cut back to MaxLines in one step. Any other change (an insert
//    elsewhere, a delete, several lines at once) cuts the list the same way
//    and sets the whole text to the list's text.
//  - AppendText adds text as it is, without a line break.
//  - ScrollBars, WordWrap and ReadOnly are stored here and shown by the back
//    end; WantReturns, MaxLines and MaxLinesBuffer are stored only.
//  - PlatformAppendText and PlatformDeleteFromStart raise ENotImplemented
//    unless a back end supplies them.
// TMemoLines: the memo's list of lines. Its text ends every line, the last one
// included, with CR LF. Each change runs OnChanging before and OnChange after
// it; changes inside BeginUpdate ... EndUpdate run them once, around all of
// them. Indices outside the list raise EKovaException and change nothing.
// MemoLogCalls: what the on-screen log sink uses of a memo, for its slot.
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kova.View.TextControl.h"

namespace Kova {

struct TLogMemoCalls;

class TMemoLines {
public:
  static constexpr char LineBreak[] = "\r\n";

  int Count() const { return static_cast<int>(FLines.size()); }
  const std::string& operator[](int AIndex) const;
  void Add(const std::string& ALine);
  void Insert(int AIndex, const std::string& ALine);
  void Delete(int AIndex);
  void Clear();
  // Every line followed by CR LF.
  std::string Text() const;
  // Lines end at CR LF, a lone CR or a lone LF; a final break opens no line.
  void SetText(const std::string& AText);
  void Assign(const TMemoLines& ASource);
  void BeginUpdate();
  void EndUpdate();
  // Whether the changes since the last OnChanging only added lines at the end.
  bool AppendedOnly() const { return FAppendedOnly; }

  std::function<void()> OnChanging;
  std::function<void()> OnChange;

private:
  void CheckIndex(int AIndex, int ALimit) const;
  void Changing();
  void Changed();

  std::vector<std::string> FLines;
  int FUpdateCount = 0;
  bool FAppendedOnly = false;
};

class TKovaMemo : public TKovaTextControl {
public:
  explicit TKovaMemo(TKovaObject* AOwner);
  TKovaMemo(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight);
  TKovaMemo(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight,
            const std::string& AText);

  TScrollStyle ScrollBars() const { return FScrollBars; }
  void ScrollBars(TScrollStyle value) { SetScrollBars(value); }
  bool WordWrap() const { return FWordWrap; }
  void WordWrap(bool value) { SetWordWrap(value); }
  bool WantReturns() const { return FWantReturns; }
  void WantReturns(bool value) { FWantReturns = value; }
  TMemoLines& Lines() { return *FLines; }
  const TMemoLines& Lines() const { return *FLines; }
  void Lines(const TMemoLines& value) { SetLines(value); }
  int MaxLines() const { return FMaxLines; }
  void MaxLines(int value) { FMaxLines = value; }
  int MaxLinesBuffer() const { return FMaxLinesBuffer; }
  void MaxLinesBuffer(int value) { FMaxLinesBuffer = value; }

  std::string GetText() const override = 0;
  void SetText(const std::string& Value) override = 0;
  virtual void SetScrollBars(TScrollStyle Value);
  virtual void SetWordWrap(bool Value);
  // The list takes a copy of Value's lines.
  virtual void SetLines(const TMemoLines& Value);
  virtual void OnLinesChanging();
  virtual void OnLinesChange();
  virtual void PlatformAppendText(const std::string& AText);
  // Removes the first ACount characters of the text.
  virtual void PlatformDeleteFromStart(int ACount);
  virtual void MoveCaretToEnd() = 0;
  virtual void AppendText(const std::string& AText);

protected:
  void AfterConstruction() override;

private:
  // The text after a change of the list: the line appended, or the whole list.
  void SyncTextToLines();
  // By value: trimming moves the list's lines.
  void SyncPlatformAppendLine(std::string ALine);
  // Deletes the first lines while the list holds more than MaxLines +
  // MaxLinesBuffer, down to MaxLines; the characters they took in the text.
  int TrimToMaxLines();

  TScrollStyle FScrollBars = TScrollStyle::ssVertical;
  bool FWordWrap = true;
  bool FWantReturns = true;
  std::unique_ptr<TMemoLines> FLines;
  int FMaxLines = 0;
  int FMaxLinesBuffer = 0;
  int FLinesCountBeforeChange = 0;
  // The text the constructor was given, set once the whole memo stands.
  std::optional<std::string> FTextWhenCreated;
};

// A memo's GetText, SetText and SetSelection, and whether an object is a memo.
const TLogMemoCalls& MemoLogCalls();

}  // namespace Kova
