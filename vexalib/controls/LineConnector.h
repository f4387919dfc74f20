// LineConnector: a line, with optional arrow heads, between two controls of a form,
// drawn on the owner form's own surface so that it runs behind and between the
// controls. At run time the connector itself is disabled and kept at 1 x 1 pixel; at
// design time it shows a small step symbol.
//
// Routes: from the bottom of the source to the top of the destination, or from the right
// side of the source to the left side of the destination, straight (DirectLine) or with
// right angles. Several connectors may share a side: their attachment points are spread
// around the side's centre. Every other pair of sides is refused when it is set or loaded
// at run time (ELineConnector); at design time such a pair is kept and draws nothing, and
// painting never raises.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vexalib/platform/Controls.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::LineConnector {

VX_EXCEPTION(ELineConnector, SysUtils::Exception);

VX_ENUM(TSourceLinePos, spBottom, spRight, spTop, spLeft)
VX_ENUM(TDestLinePos, dpTop, dpLeft, dpBottom, dpRight)
VX_ENUM(TArrowPos, apStart, apMiddle, apEnd)
using TArrowOpt = System::TSet<TArrowPos>;

using Graphics::TPoint;
using Graphics::TRect;

VX_ENUM(TArrowDir, adDown, adUp, adRight)

struct TArrowHead {
  TPoint Tip;
  TArrowDir Dir = adDown;
  friend bool operator==(const TArrowHead&, const TArrowHead&) = default;
};

// The line between two rectangles (in the form's client coordinates).
struct TRoute {
  std::vector<TPoint> Points;  // a polyline; empty for an unsupported pair of sides
  std::vector<TArrowHead> Arrows;
};

// One side's attachment: count N (0 is 1), index I, fraction F (0 is one third).
struct TAttach {
  int32_t Count = 1;
  int32_t Index = 0;
  float Fract = 0;
};

// The offset of an attachment point from the centre of a side of length L:
// D = round(L x F / N), offset I x D - ((N - 1) x D) div 2.
// Example: L 90, N 2, F 0: D = 15, index 0 -> -7, index 1 -> 8.
int32_t AttachOffset(int32_t L, const TAttach& A);
bool SupportedPair(TSourceLinePos S, TDestLinePos D) noexcept;
// The route from Source to Dest; arrows only for the bottom-to-top pair.
TRoute ComputeRoute(const TRect& Source, const TRect& Dest, TSourceLinePos SPos, TDestLinePos DPos,
                    const TAttach& SAttach, const TAttach& DAttach, bool DirectLine, TArrowOpt Arrows);
// The two strokes of an arrow head: tip, back by Len and sideways by Width / 2 on each side.
void ArrowStrokes(const TArrowHead& A, int32_t Len, int32_t Width, TPoint& Left, TPoint& Right);

class TLineConnector : public Controls::TCustomControl {
  VX_CLASS(TLineConnector, Controls::TCustomControl);

 public:
  void BeforeDestruction() override;

  Controls::TWinControl* Source() const noexcept { return FSource; }
  void SetSource(Controls::TWinControl* Value);
  Controls::TWinControl* Dest() const noexcept { return FDest; }
  void SetDest(Controls::TWinControl* Value);
  // Raise ELineConnector at run time for a pair other than (spBottom, dpTop) and
  // (spRight, dpLeft); the value is then not taken. SetLinePos changes both at once.
  TSourceLinePos SourceLinePos() const noexcept { return FSourceLinePos; }
  void SetSourceLinePos(TSourceLinePos Value);
  TDestLinePos DestLinePos() const noexcept { return FDestLinePos; }
  void SetDestLinePos(TDestLinePos Value);
  void SetLinePos(TSourceLinePos S, TDestLinePos D);
  int32_t SourceConnectCount() const noexcept { return FSourceAttach.Count; }
  void SetSourceConnectCount(int32_t Value);
  int32_t DestConnectCount() const noexcept { return FDestAttach.Count; }
  void SetDestConnectCount(int32_t Value);
  int32_t SourceConnectIndex() const noexcept { return FSourceAttach.Index; }
  void SetSourceConnectIndex(int32_t Value);
  int32_t DestConnectIndex() const noexcept { return FDestAttach.Index; }
  void SetDestConnectIndex(int32_t Value);
  float SourceConnectFract() const noexcept { return FSourceAttach.Fract; }
  void SetSourceConnectFract(float Value);
  float DestConnectFract() const noexcept { return FDestAttach.Fract; }
  void SetDestConnectFract(float Value);
  bool DirectLine() const noexcept { return FDirectLine; }
  void SetDirectLine(bool Value);
  TArrowOpt ArrowOpt() const noexcept { return FArrowOpt; }
  void SetArrowOpt(TArrowOpt Value);
  // 0 draws 6 (length) and 4 (width).
  int32_t ArrowLen() const noexcept { return FArrowLen; }
  void SetArrowLen(int32_t Value);
  int32_t ArrowWidth() const noexcept { return FArrowWidth; }
  void SetArrowWidth(int32_t Value);

  // The form the line is drawn on: the owner when it is a form, else the parent form.
  Controls::TWinControl* LineForm() const;
  // The line as it would be drawn now, in the form's client coordinates (no points when
  // a control is missing or the pair of sides is unsupported).
  TRoute Route() const;

  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void SetParent(Controls::TWinControl* AParent) override;
  void PaintTo(Controls::TCanvas& ACanvas, int32_t X, int32_t Y) override;

  static void DeclareProps(TypInfo::TPropDecl<TLineConnector>& p) {
    p.Prop<&TLineConnector::Source, &TLineConnector::SetSource>("Source");
    p.Prop<&TLineConnector::Dest, &TLineConnector::SetDest>("Dest");
    p.Prop<&TLineConnector::SourceLinePos, &TLineConnector::SetSourceLinePos>("SourceLinePos");
    p.Prop<&TLineConnector::DestLinePos, &TLineConnector::SetDestLinePos>("DestLinePos");
    p.Prop<&TLineConnector::SourceConnectCount, &TLineConnector::SetSourceConnectCount>("SourceConnectCount");
    p.Prop<&TLineConnector::DestConnectCount, &TLineConnector::SetDestConnectCount>("DestConnectCount");
    p.Prop<&TLineConnector::SourceConnectIndex, &TLineConnector::SetSourceConnectIndex>("SourceConnectIndex");
    p.Prop<&TLineConnector::DestConnectIndex, &TLineConnector::SetDestConnectIndex>("DestConnectIndex");
    p.Prop<&TLineConnector::SourceConnectFract, &TLineConnector::SetSourceConnectFract>("SourceConnectFract");
    p.Prop<&TLineConnector::DestConnectFract, &TLineConnector::SetDestConnectFract>("DestConnectFract");
    p.Prop<&TLineConnector::DirectLine, &TLineConnector::SetDirectLine>("DirectLine");
    p.Prop<&TLineConnector::ArrowOpt, &TLineConnector::SetArrowOpt>("ArrowOpt");
    p.Prop<&TLineConnector::ArrowLen, &TLineConnector::SetArrowLen>("ArrowLen");
    p.Prop<&TLineConnector::ArrowWidth, &TLineConnector::SetArrowWidth>("ArrowWidth");
  }

 protected:
  explicit TLineConnector(Classes::TComponent* AOwner);
  void Loaded() override;
  void Paint(Controls::TCanvas& ACanvas) override;
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  // Raises ELineConnector for an unsupported pair at run time.
  void CheckPair(TSourceLinePos S, TDestLinePos D) const;
  bool RunTime() const noexcept { return !IsDesigning() && !IsLoading(); }
  // The line changed: the form and the connector repaint.
  void LineChanged();
  TRect BoundsOnForm(const Controls::TControl* C) const;
  void SetControl(Controls::TWinControl*& Field, Controls::TWinControl* Value);

  Controls::TWinControl* FSource = nullptr;
  Controls::TWinControl* FDest = nullptr;
  TSourceLinePos FSourceLinePos = spBottom;
  TDestLinePos FDestLinePos = dpTop;
  TAttach FSourceAttach;
  TAttach FDestAttach;
  bool FDirectLine = false;
  TArrowOpt FArrowOpt;
  int32_t FArrowLen = 0;
  int32_t FArrowWidth = 0;
};

// Registers TLineConnector on the palette page "Lumivexa".
void Register();

}  // namespace vexa::LineConnector
