#include "vexalib/platform/CheckLst.h"

#include <algorithm>

using namespace vexa::Controls;
using namespace vexa::Graphics;
using namespace vexa::StdCtrls;

namespace vexa::CheckLst {

namespace {
constexpr int32_t CheckSize = 13;
constexpr int32_t CheckArea = CheckSize + 4;  // the box with its margins
}  // namespace

TCheckListBox::TCheckListBox(Classes::TComponent* AOwner) : TCustomListBox(AOwner) {}

void TCheckListBox::SetFlat(bool Value) {
  FFlat = Value;
  Invalidate();
}

TRect TCheckListBox::CheckRect(int Index) const {
  const TRect r = ItemRect(Index);
  return Bounds(r.Left + 2, r.Top + (r.Height() - CheckSize) / 2, CheckSize, CheckSize);
}

void TCheckListBox::ToggleClickCheck(int Index) {
  if (Index < 0 || Index >= Items()->Count() || !Enabled() || !ItemEnabled(Index)) return;
  switch (State(Index)) {
    case cbUnchecked: SetState(Index, cbChecked); break;
    case cbChecked: SetState(Index, FAllowGrayed ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(Index, cbUnchecked); break;
  }
  ClickCheck();
}

void TCheckListBox::KeyPress(char& Key) {
  if (Key == ' ') {
    ToggleClickCheck(ItemIndex());
    Key = 0;
    return;
  }
  inherited::KeyPress(Key);
}

void TCheckListBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const int32_t index = ItemAtPos(Point(X, Y));
  if (index >= 0 && X < ItemRect(index).Left + CheckArea) ToggleClickCheck(index);
}

void TCheckListBox::DrawItem(TCanvas& ACanvas, int32_t Index, TRect R) {
  // The check box sits on the list's own colour; the item's text area takes the selection.
  TRect box = Rect(R.Left, R.Top, R.Left + CheckArea, R.Bottom);
  ACanvas.Brush()->SetStyle(Graphics::bsSolid);
  ACanvas.Brush()->SetColor(EffectiveColor());
  ACanvas.FillRect(box);
  const TRect check = CheckRect(Index);
  const bool enabled = Enabled() && ItemEnabled(Index);
  DrawCheckBox(ACanvas, check.Left, check.Top, State(Index), enabled);
  if (FFlat) {
    // A plain grey frame in place of the sunken edge.
    const TColor fill = State(Index) == cbGrayed || !enabled ? clBtnFace : clWindow;
    TRect f = check;
    Frame3D(ACanvas, f, clBtnShadow, clBtnShadow, 1);
    Frame3D(ACanvas, f, fill, fill, 1);
  }
  R.Left += CheckArea;
  inherited::DrawItem(ACanvas, Index, R);
}

}  // namespace vexa::CheckLst
