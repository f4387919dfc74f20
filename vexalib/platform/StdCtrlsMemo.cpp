// StdCtrlsMemo: TMemoStrings, the lines view of a memo's text, and TCustomMemo: line
// layout with word wrap, caret moves across lines, keys and mouse, and its painting.
#include "vexalib/platform/StdCtrls.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "vexalib/platform/internal/StdCtrlsParts.h"

using namespace vexa::System;
using namespace vexa::Controls;
using namespace vexa::Graphics;
using namespace vexa::Messages;

namespace vexa::StdCtrls {

using namespace Parts;

// ---------------------------------------------------------------------------------------
// TMemoStrings

namespace {
// The start and end (before the line end) of line Index of a memo's text, or false.
bool LineSpan(const std::string& T, int Index, std::size_t& Start, std::size_t& End) {
  // Start and End are written only when the result is true, so a caller must not read them after
  // false.
  if (Index < 0) return false;
  std::size_t pos = 0;
  for (int i = 0; i < Index; ++i) {
    std::size_t nl = T.find('\n', pos);
    if (nl == std::string::npos) return false;
    pos = nl + 1;
  }
  if (pos >= T.size()) return false;  // no line starts at the very end
  Start = pos;
  std::size_t nl = T.find('\n', pos);
  End = nl == std::string::npos ? T.size() : nl;
  return true;
}
}  // namespace

// Counts the line ends plus one, less one when the text closes with a line end: "a\nb" and
// "a\nb\n" both give 2, "\n" gives 1. This has to agree with LineSpan, since Insert positions and
// index checks mix the two.
int TMemoStrings::GetCount() const {
  const std::string& t = FMemo->FText;
  if (t.empty()) return 0;
  int n = static_cast<int>(std::count(t.begin(), t.end(), '\n')) + 1;
  if (t.back() == '\n') --n;
  return n;
}

std::string TMemoStrings::Get(int Index) const {
  std::size_t s;
  std::size_t e;
  // s and e are still unset when LineSpan fails, so this relies on ListIndexError not returning.
  if (!LineSpan(FMemo->FText, Index, s, e)) ListIndexError(Index);
  return FMemo->FText.substr(s, e - s);
}

System::TObject* TMemoStrings::GetObject(int Index) const {
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
  return nullptr;
}

void TMemoStrings::Put(int Index, const std::string& S) {
  std::size_t s;
  std::size_t e;
  if (!LineSpan(FMemo->FText, Index, s, e)) ListIndexError(Index);
  std::string t = FMemo->FText;
  // Only the characters before the line end are replaced, so the line keeps its own '\n'. An S
  // that holds line ends itself turns the one line into several.
  t.replace(s, e - s, NormaliseLineEnds(S));
  FMemo->SetLinesText(t);
}

void TMemoStrings::PutObject(int Index, System::TObject*) {
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
}

// An Index equal to the count appends; a larger or negative one is an error. The object is
// dropped, which matches GetObject returning null for each valid index.
void TMemoStrings::InsertObject(int Index, const std::string& S, System::TObject*) {
  const int n = GetCount();
  if (Index < 0 || Index > n) ListIndexError(Index);
  std::string t = FMemo->FText;
  const std::string line = NormaliseLineEnds(S) + '\n';
  if (Index == n) {
    // An unfinished last line must be closed first, or the new text would join it: appending "b"
    // to "a" gives "a\nb\n", not "ab\n".
    if (!t.empty() && t.back() != '\n') t += '\n';
    t += line;
  } else {
    std::size_t s;
    std::size_t e;
    // The result needs no test, because Index is already known to be below GetCount.
    LineSpan(t, Index, s, e);
    t.insert(s, line);
  }
  FMemo->SetLinesText(t);
}

void TMemoStrings::Delete(int Index) {
  std::size_t s;
  std::size_t e;
  std::string t = FMemo->FText;
  if (!LineSpan(t, Index, s, e)) ListIndexError(Index);
  t.erase(s, (e < t.size() ? e + 1 : e) - s);
  FMemo->SetLinesText(t);
}

void TMemoStrings::Clear() { FMemo->SetLinesText(""); }

void TMemoStrings::SetTextStr(std::string_view Value) { FMemo->SetLinesText(NormaliseLineEnds(Value)); }

// ---------------------------------------------------------------------------------------
// TCustomMemo

TCustomMemo::TCustomMemo(Classes::TComponent* AOwner) : TCustomEdit(AOwner) {
  SetMultiline(true);
  SetAutoSelect(false);
  SetAutoSize(false);
  SetBounds(Left(), Top(), 185, 89);
  // The strings object works on this memo's FText through its pointer back to the memo, so the
  // lines and the text cannot drift apart.
  FLines.reset(TMemoStrings::Create(this));
}

void TCustomMemo::SetLines(Classes::TStrings* Value) {
  // The contents are assigned and the FLines object itself stays in place. Null is ignored, and so
  // is the memo's own view, which would otherwise be assigned to itself.
  if (Value && Value != FLines.get()) FLines->Assign(*Value);
}

void TCustomMemo::SetLinesText(const std::string& S) { SetText(S); }

void TCustomMemo::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  // No wrapped layout is stored: Layout works it out afresh on each use, so a repaint is enough
  // after a change.
  Invalidate();
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  Invalidate();
}

intptr_t TCustomMemo::DialogCode() const {
  intptr_t code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  // DLGC_WANTALLKEYS claims more than Enter, Escape included, which is why EditKeyDown hands
  // Escape back to the form.
  if (FWantReturns) code |= DLGC_WANTALLKEYS;
  if (FWantTabs) code |= DLGC_WANTTAB;
  return code;
}

void TCustomMemo::TextChanged() {
  // The line code in this class searches for '\n' alone, so the text is normalised before the
  // inherited handler sees it. FText is assigned directly, without going through SetText again.
  std::string normal = NormaliseLineEnds(FText);
  if (normal != FText) FText = std::move(normal);
  FTopLine = 0;
  inherited::TextChanged();
}

// Lists where the unwrapped lines start. The list always begins with 0, so it is never empty.
// Unlike GetCount it includes the empty line after a closing line end, where the caret can stand:
// "a\n" gives 0 and 2.
std::vector<int32_t> TCustomMemo::LineStarts() const {
  std::vector<int32_t> starts{0};
  for (std::size_t i = 0; i < FText.size(); ++i)
    if (FText[i] == '\n') starts.push_back(static_cast<int32_t>(i + 1));
  return starts;
}

Graphics::TPoint TCustomMemo::CaretPos() const {
  const std::vector<int32_t> starts = LineStarts();
  auto it = std::upper_bound(starts.begin(), starts.end(), CaretPosition());
  const int32_t line = static_cast<int32_t>(it - starts.begin()) - 1;
  return Point(CaretPosition() - starts[static_cast<std::size_t>(line)], line);
}

void TCustomMemo::SetCaretPos(Graphics::TPoint Value) {
  const std::vector<int32_t> starts = LineStarts();
  const int32_t line = std::clamp<int32_t>(Value.Y, 0, static_cast<int32_t>(starts.size()) - 1);
  const int32_t start = starts[static_cast<std::size_t>(line)];
  const int32_t end = line + 1 < static_cast<int32_t>(starts.size()) ? starts[static_cast<std::size_t>(line + 1)] - 1
                                                                     : static_cast<int32_t>(FText.size());
  const int32_t pos = std::clamp(start + std::max(0, Value.X), start, end);
  SetCaretInternal(pos, pos);
}

TRect TCustomMemo::TextArea() const {
  TRect r = EditRect();
  // The one metric serves as the thickness of both bars. PaintScrollBars uses the same value, and
  // the two must agree or text would run under a bar.
  const int32_t bar = GetSystemMetrics(SM_CXVSCROLL);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) r.Right -= bar;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) r.Bottom -= bar;
  r.Top += 1;
  return r;
}

// At least 1, because callers divide by it.
int32_t TCustomMemo::LineHeight(TCanvas& ACanvas) const { return std::max(1, ACanvas.TextHeight("Wg")); }

// Splits the text into visual lines, with Start as a position in FText and Length leaving out the
// '\n'. EndsLine is true on the last piece of each real line. There is at least one entry even for
// empty text, and callers index the result relying on that.
std::vector<TCustomMemo::TVisLine> TCustomMemo::Layout(TCanvas& ACanvas) const {
  std::vector<TVisLine> out;
  const int32_t width = TextArea().Width() - 2;
  // A horizontal scroll bar switches wrapping off whatever FWordWrap says. The 2 pixels taken from
  // the width are the one-pixel margins left and right of the text.
  const bool wrap = FWordWrap && FScrollBars != ssHorizontal && FScrollBars != ssBoth && width > 0;
  const std::string& t = FText;
  const int32_t n = static_cast<int32_t>(t.size());
  int32_t start = 0;
  for (;;) {
    std::size_t nl = t.find('\n', static_cast<std::size_t>(start));
    const int32_t end = nl == std::string::npos ? n : static_cast<int32_t>(nl);
    if (!wrap || start == end || WidthOf(ACanvas, std::string_view(t).substr(start, end - start)) <= width) {
      out.push_back(TVisLine{start, end - start, true});
    } else {
      int32_t s = start;
      while (s < end) {
        const std::string_view rest = std::string_view(t).substr(s, end - s);
        int32_t fit = static_cast<int32_t>(rest.size());
        if (WidthOf(ACanvas, rest) > width) {
          // The last word break that fits, else as many characters as fit (at least one).
          int32_t best = 0;
          for (int32_t i = 1; i < static_cast<int32_t>(rest.size()); ++i) {
            // A break is allowed only where a word starts after a space. The spaces before it stay
            // on the upper line and are not measured, so they may hang over the edge. With room
            // for 7 equal characters, "aaa bbb ccc" breaks at 4, then at 8, giving pieces of 8 and
            // 3.
            if (rest[i - 1] != ' ' || rest[i] == ' ') continue;
            std::string_view part = rest.substr(0, i);
            while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
            if (WidthOf(ACanvas, part) > width) break;
            best = i;
          }
          if (best == 0) {
            // A word too wide for the line is cut between characters. Taking at least one keeps s
            // moving, or the loop would never end in a very narrow memo.
            best = 1;
            while (best < static_cast<int32_t>(rest.size()) && WidthOf(ACanvas, rest.substr(0, best + 1)) <= width)
              ++best;
          }
          fit = best;
        }
        out.push_back(TVisLine{s, fit, s + fit >= end});
        s += fit;
      }
    }
    // A '\n' as the last character leaves end below n, so one more round adds the empty line after
    // it.
    if (end >= n) break;
    start = end + 1;
  }
  return out;
}

namespace {
template <class L>
int32_t VisLineOf(const std::vector<L>& Lines, int32_t Pos) {
  int32_t v = 0;
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    if (Lines[i].Start > Pos) break;
    v = static_cast<int32_t>(i);
  }
  return v;
}
}  // namespace

void TCustomMemo::ScrollToCaret(TCanvas& ACanvas) {
  const std::vector<TVisLine> lines = Layout(ACanvas);
  const int32_t v = VisLineOf(lines, CaretPosition());
  const int32_t visible = std::max(1, TextArea().Height() / LineHeight(ACanvas));
  if (v < FTopLine) FTopLine = v;
  if (v >= FTopLine + visible) FTopLine = v - visible + 1;
  FTopLine = std::clamp<int32_t>(FTopLine, 0, std::max<int32_t>(0, static_cast<int32_t>(lines.size()) - 1));
}

int32_t TCustomMemo::PosFromPoint(int32_t X, int32_t Y) {
  TCanvas& c = MeasureCanvas(this);
  const std::vector<TVisLine> lines = Layout(c);
  const TRect area = TextArea();
  int32_t v = FTopLine + (Y - area.Top) / LineHeight(c);
  // Division rounds toward zero, so a point a few pixels above the area would still count as the
  // first visible line. The explicit step lets an upward drag reach the line before it.
  if (Y < area.Top) v = FTopLine - 1;
  v = std::clamp<int32_t>(v, 0, static_cast<int32_t>(lines.size()) - 1);
  const TVisLine& l = lines[static_cast<std::size_t>(v)];
  const std::string_view text = std::string_view(FText).substr(l.Start, l.Length);
  int32_t x0 = area.Left + 1;
  const int32_t w = WidthOf(c, text);
  // These offsets must match those in PaintLine, or a click would land on a different character
  // from the one drawn there.
  if (Alignment() == taRightJustify) x0 = area.Right - 1 - w;
  if (Alignment() == taCenter) x0 = area.Left + (area.Width() - w) / 2;
  int32_t pos = NearestPos(c, text, X - x0);
  // A wrapped line's caret stays on its own visual line.
  if (!l.EndsLine && pos == l.Length && l.Length > 0) --pos;
  return l.Start + pos;
}

bool TCustomMemo::NavigateKey(uint16_t Key, TShiftState Shift) {
  TCanvas& c = MeasureCanvas(this);
  const std::vector<TVisLine> lines = Layout(c);
  const int32_t v = VisLineOf(lines, CaretPosition());
  const TVisLine& cur = lines[static_cast<std::size_t>(v)];
  const bool ctrl = Shift.Contains(ssCtrl);
  int32_t target = -1;
  switch (Key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END: {
      int32_t anchor = Anchor();
      int32_t caret = CaretPosition();
      // The end of a wrapped line is the start of the next: End stops just before it.
      const int32_t lineEnd = cur.EndsLine ? cur.Start + cur.Length : std::max(cur.Start, cur.Start + cur.Length - 1);
      LineNavigate(FText, anchor, caret, Key, Shift, cur.Start, lineEnd);
      SetCaretInternal(anchor, caret);
      ScrollToCaret(c);
      return true;
    }
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      // Returning false leaves Ctrl with Up or Down unhandled here.
      if (ctrl && (Key == VK_UP || Key == VK_DOWN)) return false;
      const int32_t page = std::max(1, TextArea().Height() / LineHeight(c));
      int32_t step = Key == VK_UP ? -1 : Key == VK_DOWN ? 1 : Key == VK_PRIOR ? -page : page;
      const int32_t to = std::clamp<int32_t>(v + step, 0, static_cast<int32_t>(lines.size()) - 1);
      // The column is measured anew from the caret on each press and not remembered, so passing
      // through a short line loses the original column.
      const int32_t x = WidthOf(c, std::string_view(FText).substr(cur.Start, CaretPosition() - cur.Start));
      const TVisLine& l = lines[static_cast<std::size_t>(to)];
      int32_t pos = NearestPos(c, std::string_view(FText).substr(l.Start, l.Length), x);
      if (!l.EndsLine && pos == l.Length && l.Length > 0) --pos;
      // The line stays the same only at the first or last one. There Page Up goes to the start of
      // the text and Page Down to its end, while the next statement keeps Up and Down where they
      // are.
      target = to == v ? (step < 0 ? 0 : static_cast<int32_t>(FText.size())) : l.Start + pos;
      if (to == v && (Key == VK_UP || Key == VK_DOWN)) target = CaretPosition();
      break;
    }
    default: return false;
  }
  SetCaretInternal(Shift.Contains(ssShift) ? Anchor() : target, target);
  ScrollToCaret(c);
  return true;
}

void TCustomMemo::EditKeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) {
    // The memo keeps Enter; Escape still belongs to the form.
    if (TWinControl* form = Controls::GetParentForm(this); form && form->DialogKey(Key, Shift)) Key = 0;
    return;
  }
  inherited::EditKeyDown(Key, Shift);
}

void TCustomMemo::EditChar(char& Key) {
  if (Key == '\r') {
    // Enter arrives as '\r' but is stored as '\n', the only line end the layout knows. With
    // FWantReturns off the key is swallowed.
    if (FWantReturns) InsertText("\n");
    return;
  }
  if (Key == '\t') {
    if (FWantTabs) InsertText("\t");
    return;
  }
  if (Key == '\n' || Key == 27) return;
  inherited::EditChar(Key);
}

void TCustomMemo::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const int32_t pos = PosFromPoint(X, Y);
  SetCaretInternal(Shift.Contains(ssShift) ? Anchor() : pos, pos);
}

void TCustomMemo::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  // Holding the anchor while the caret follows the mouse extends the selection. A caret taken
  // outside the visible lines is scrolled into view by the next focused paint.
  if (Shift.Contains(ssLeft) && Focused()) SetCaretInternal(Anchor(), PosFromPoint(X, Y));
}

// One visual line whose top is at Y: its text, the selection over it (ShowSel) and the
// caret on it (Caret).
void TCustomMemo::PaintLine(TCanvas& ACanvas, const TVisLine& Line, const TRect& Area, int32_t Y, int32_t LineH,
                            bool ShowSel, bool Caret) {
  const std::string_view text = std::string_view(FText).substr(Line.Start, Line.Length);
  // Tabs are expanded for drawing only. Positions are measured on the raw text, since they index
  // FText.
  const std::string shown = ExpandTabs(text);
  const int32_t w = WidthOf(ACanvas, text);
  int32_t x0 = Area.Left + 1;
  if (Alignment() == taRightJustify) x0 = Area.Right - 1 - w;
  if (Alignment() == taCenter) x0 = Area.Left + (Area.Width() - w) / 2;
  // The x of a position in the line.
  const auto xOf = [&](int32_t Pos) {
    return x0 + WidthOf(ACanvas, text.substr(0, static_cast<std::size_t>(std::max(0, Pos - Line.Start))));
  };
  const TRect lineRect = IntersectRect(Rect(Area.Left, Y, Area.Right, Y + LineH), Area);
  TextIn(ACanvas, lineRect, x0, Y, shown, TextColor(this));
  if (ShowSel) {
    const int32_t selS = SelStart();
    const int32_t selE = selS + SelLength();
    const int32_t s = std::max(selS, Line.Start);
    const int32_t e = std::min(selE, Line.Start + Line.Length);
    const bool pastEnd = selE > Line.Start + Line.Length && Line.EndsLine && selS <= Line.Start + Line.Length;
    if (s < e || pastEnd) {
      const int32_t x2 = pastEnd ? x0 + w + 4 : xOf(e);  // past the end: the selected line end
      const TRect sel = IntersectRect(Rect(xOf(s), Y, x2, Y + LineH), lineRect);
      Fill(ACanvas, sel, clHighlight);
      // The whole line is drawn again from the same x0, within the selected rectangle, so the
      // highlighted characters fall exactly over the plain ones.
      TextIn(ACanvas, sel, x0, Y, shown, clHighlightText);
    }
  }
  if (Caret) VLine(ACanvas, xOf(CaretPosition()), Y, Y + LineH, clWindowText);
}

// A track with a thumb for each scroll bar: the vertical thumb shows the visible part of
// LineCount lines of LineH pixels.
void TCustomMemo::PaintScrollBars(TCanvas& ACanvas, const TRect& Area, int32_t LineCount, int32_t LineH) {
  const int32_t bar = GetSystemMetrics(SM_CXVSCROLL);
  TRect box = Rect(0, 0, Width(), Height());
  InflateRect(box, BorderStyle() == Forms::bsNone ? 0 : -2, BorderStyle() == Forms::bsNone ? 0 : -2);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
    TRect track = Rect(box.Right - bar, box.Top, box.Right, box.Bottom - (FScrollBars == ssBoth ? bar : 0));
    Fill(ACanvas, track, clScrollBar);
    const int32_t visible = std::max(1, Area.Height() / LineH);
    const int32_t total = std::max<int32_t>(visible, LineCount);
    const int32_t len = std::max(8, track.Height() * visible / total);
    // With 5 of 20 lines visible and a track of 100, the thumb is 25 long and FTopLine 15 puts it
    // 75 down, at the bottom. FTopLine may go as high as the last line, so the minimum keeps the
    // thumb on the track. The divisor is held at 1 for when everything fits.
    const int32_t top = std::min(track.Top + (track.Height() - len) * FTopLine / std::max(1, total - visible),
                                 track.Bottom - len);
    TRect thumb = Rect(track.Left, top, track.Right, top + len);
    Fill(ACanvas, thumb, clBtnFace);
    DrawRaisedEdge(ACanvas, thumb);
  }
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) {
    TRect track = Rect(box.Left, box.Bottom - bar, box.Right - (FScrollBars == ssBoth ? bar : 0), box.Bottom);
    Fill(ACanvas, track, clScrollBar);
    TRect thumb = Rect(track.Left, track.Top, track.Left + std::max(8, track.Width() / 2), track.Bottom);
    Fill(ACanvas, thumb, clBtnFace);
    DrawRaisedEdge(ACanvas, thumb);
  }
}

bool TCustomMemo::WheelScroll(int32_t Notches, TShiftState Shift) {
  if (Shift.Contains(ssShift)) return false;
  TCanvas& c = MeasureCanvas(this);
  const int32_t count = static_cast<int32_t>(Layout(c).size());
  const int32_t visible = std::max(1, TextArea().Height() / LineHeight(c));
  const int32_t last = std::max(0, count - visible);
  // False means the wheel was not used, here because all lines already fit.
  if (last == 0) return false;
  if (Notches == 0) return true;
  const int32_t to = std::clamp(FTopLine - Notches * WheelScrollLines, 0, last);
  // Records the caret, anchor and text length at the time of the scroll. While these stay the
  // same, Paint leaves the view alone; otherwise a focused memo would jump straight back to its
  // caret.
  FWheelMark = TWheelMark{true, CaretPosition(), Anchor(), FText.size()};
  if (to != FTopLine) {
    FTopLine = to;
    Invalidate();
  }
  return true;
}

// The background and border, the visible lines from FTopLine down, the scroll bars.
void TCustomMemo::Paint(TCanvas& ACanvas) {
  TRect r = Rect(0, 0, Width(), Height());
  Fill(ACanvas, r, EffectiveColor());
  if (BorderStyle() != Forms::bsNone) DrawSunkenEdge(ACanvas, r, Ctl3D());
  const TRect area = TextArea();
  const bool focused = Focused();
  if (focused) {
    const TWheelMark& m = FWheelMark;
    if (!m.Scrolled || m.Caret != CaretPosition() || m.Anchor != Anchor() || m.Length != FText.size()) {
      FWheelMark.Scrolled = false;
      ScrollToCaret(ACanvas);
    }
  }
  const std::vector<TVisLine> lines = Layout(ACanvas);
  const int32_t lh = LineHeight(ACanvas);
  // The number of visual lines can shrink without ScrollToCaret running, for example when an
  // unfocused memo is widened and wraps less, so the top line is checked again before it is used
  // as an index.
  FTopLine = std::clamp<int32_t>(FTopLine, 0, std::max<int32_t>(0, static_cast<int32_t>(lines.size()) - 1));
  const bool showSel = SelLength() > 0 && (focused || !HideSelection());
  // The caret shows only with focus and no selection; -1 matches no line.
  const int32_t caretLine = focused && SelLength() == 0 ? VisLineOf(lines, CaretPosition()) : -1;
  for (std::size_t v = static_cast<std::size_t>(FTopLine); v < lines.size(); ++v) {
    const int32_t y = area.Top + (static_cast<int32_t>(v) - FTopLine) * lh;
    // Stops only at a line that starts below the area, so a partly visible last line is still
    // painted, cut to the area by PaintLine.
    if (y >= area.Bottom) break;
    PaintLine(ACanvas, lines[v], area, y, lh, showSel, static_cast<int32_t>(v) == caretLine);
  }
  PaintScrollBars(ACanvas, area, static_cast<int32_t>(lines.size()), lh);
}

}  // namespace vexa::StdCtrls
