// StdCtrlsParts: the drawing, measuring and caret helpers of the standard controls.
#include "vexalib/platform/internal/StdCtrlsParts.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "vexalib/platform/SysUtils.h"

using namespace vexa::Controls;
using namespace vexa::Graphics;
using namespace vexa::Messages;

namespace vexa::StdCtrls::Parts {

// A canvas without a surface for measuring text in a control's font (main thread only).
TCanvas& MeasureCanvas(const TControl* AControl) {
  static TCanvas* canvas = new TCanvas;
  canvas->Font()->Assign(AControl->Font());
  return *canvas;
}

void Fill(TCanvas& C, const TRect& R, TColor Color) {
  C.Brush()->SetStyle(Graphics::bsSolid);
  C.Brush()->SetColor(Color);
  C.FillRect(R);
}

// Text clipped to R, drawn at (X, Y) without a background.
void TextIn(TCanvas& C, const TRect& R, int32_t X, int32_t Y, const std::string& S, TColor Color) {
  C.Brush()->SetStyle(Graphics::bsClear);
  C.Font()->SetColor(Color);
  C.TextRect(R, X, Y, S);
  C.Brush()->SetStyle(Graphics::bsSolid);
}

void HLine(TCanvas& C, int32_t X1, int32_t X2, int32_t Y, TColor Color) { Fill(C, Rect(X1, Y, X2, Y + 1), Color); }
void VLine(TCanvas& C, int32_t X, int32_t Y1, int32_t Y2, TColor Color) { Fill(C, Rect(X, Y1, X + 1, Y2), Color); }

// A small filled triangle pointing down (Down), up, left or right, centred in R.
void Arrow(TCanvas& C, const TRect& R, TArrowDir Dir, TColor Color) {
  const int32_t cx = R.Left + R.Width() / 2;
  const int32_t cy = R.Top + R.Height() / 2;
  const int32_t s = std::max(2, std::min(R.Width(), R.Height()) / 4);
  std::vector<TPoint> pts;
  switch (Dir) {
    case adDown: pts = {Point(cx - s, cy - s / 2), Point(cx + s, cy - s / 2), Point(cx, cy + s / 2 + 1)}; break;
    case adUp: pts = {Point(cx - s, cy + s / 2), Point(cx + s, cy + s / 2), Point(cx, cy - s / 2 - 1)}; break;
    case adLeft: pts = {Point(cx + s / 2, cy - s), Point(cx + s / 2, cy + s), Point(cx - s / 2 - 1, cy)}; break;
    case adRight: pts = {Point(cx - s / 2, cy - s), Point(cx - s / 2, cy + s), Point(cx + s / 2 + 1, cy)}; break;
  }
  C.Pen()->SetStyle(psSolid);
  C.Pen()->SetWidth(1);
  C.Pen()->SetColor(Color);
  C.Brush()->SetStyle(Graphics::bsSolid);
  C.Brush()->SetColor(Color);
  C.Polygon(pts);
}

bool IsWordChar(char Ch) { return std::isalnum(static_cast<unsigned char>(Ch)) || Ch == '_' || (Ch & 0x80); }

// Caret moves of one line of text shared by edits and combo boxes.
int32_t WordLeft(const std::string& S, int32_t Pos) {
  while (Pos > 0 && !IsWordChar(S[Pos - 1])) --Pos;
  while (Pos > 0 && IsWordChar(S[Pos - 1])) --Pos;
  return Pos;
}

int32_t WordRight(const std::string& S, int32_t Pos) {
  const int32_t n = static_cast<int32_t>(S.size());
  while (Pos < n && IsWordChar(S[Pos])) ++Pos;
  while (Pos < n && !IsWordChar(S[Pos])) ++Pos;
  return Pos;
}

// Left, Right, Home and End on one line [LineStart, LineEnd]; Shift keeps the anchor.
bool LineNavigate(const std::string& S, int32_t& Anchor, int32_t& Caret, uint16_t Key, TShiftState Shift,
                  int32_t LineStart, int32_t LineEnd) {
  const bool shift = Shift.Contains(ssShift);
  const bool ctrl = Shift.Contains(ssCtrl);
  const int32_t selStart = std::min(Anchor, Caret);
  const int32_t selEnd = std::max(Anchor, Caret);
  int32_t pos = Caret;
  switch (Key) {
    case VK_LEFT:
      if (!shift && selStart != selEnd && !ctrl)
        pos = selStart;
      else
        pos = ctrl ? WordLeft(S, Caret) : std::max<int32_t>(0, Caret - 1);
      break;
    case VK_RIGHT:
      if (!shift && selStart != selEnd && !ctrl)
        pos = selEnd;
      else
        pos = ctrl ? WordRight(S, Caret) : std::min<int32_t>(static_cast<int32_t>(S.size()), Caret + 1);
      break;
    case VK_HOME: pos = ctrl ? 0 : LineStart; break;
    case VK_END: pos = ctrl ? static_cast<int32_t>(S.size()) : LineEnd; break;
    default: return false;
  }
  Caret = pos;
  if (!shift) Anchor = pos;
  return true;
}

std::string NormaliseLineEnds(std::string_view S) {
  std::string out;
  out.reserve(S.size());
  for (std::size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '\r') {
      out += '\n';
      if (i + 1 < S.size() && S[i + 1] == '\n') ++i;
    } else {
      out += S[i];
    }
  }
  return out;
}

std::string ExpandTabs(std::string_view S) {
  std::string out;
  out.reserve(S.size());
  for (char ch : S) {
    if (ch == '\t')
      out += "    ";
    else
      out += ch;
  }
  return out;
}

int32_t WidthOf(TCanvas& C, std::string_view S) { return S.empty() ? 0 : C.TextWidth(ExpandTabs(S)); }

// The position in [0, S.size()] whose prefix width is nearest to X.
int32_t NearestPos(TCanvas& C, std::string_view S, int32_t X) {
  if (X <= 0) return 0;
  int32_t prev = 0;
  for (std::size_t i = 1; i <= S.size(); ++i) {
    int32_t w = WidthOf(C, S.substr(0, i));
    if (w >= X) return static_cast<int32_t>(X - prev < w - X ? i - 1 : i);
    prev = w;
  }
  return static_cast<int32_t>(S.size());
}

[[noreturn]] void ListIndexError(int Index) {
  throw SysUtils::EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

}  // namespace vexa::StdCtrls::Parts
