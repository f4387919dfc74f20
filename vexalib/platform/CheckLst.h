// CheckLst: the check list box, a list box with a check box in front of every item.
//
// The check state belongs to the item (it follows the item when items are inserted,
// deleted or sorted). A click on an item's check box, or Space on the focused item,
// moves it to its next state (unchecked, checked, then grayed when AllowGrayed) and runs
// OnClickCheck; items that are not ItemEnabled, and a disabled list, do not change.
// Setting Checked or State from code runs no event.
#pragma once

#include <cstdint>

#include "vexalib/platform/StdCtrls.h"

namespace vexa::CheckLst {

class TCheckListBox : public StdCtrls::TCustomListBox {
  VX_CLASS(TCheckListBox, StdCtrls::TCustomListBox);

 public:
  // Index checks raise EStringListError outside the items.
  bool Checked(int Index) const { return ItemList()->State(Index) == StdCtrls::cbChecked; }
  void SetChecked(int Index, bool Value) { ItemList()->SetState(Index, Value ? StdCtrls::cbChecked : StdCtrls::cbUnchecked); }
  StdCtrls::TCheckBoxState State(int Index) const { return ItemList()->State(Index); }
  void SetState(int Index, StdCtrls::TCheckBoxState Value) { ItemList()->SetState(Index, Value); }
  bool ItemEnabled(int Index) const { return ItemList()->ItemEnabled(Index); }
  void SetItemEnabled(int Index, bool Value) { ItemList()->SetItemEnabled(Index, Value); }
  bool AllowGrayed() const noexcept { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  // Check boxes drawn flat (a plain frame) instead of sunken.
  bool Flat() const noexcept { return FFlat; }
  void SetFlat(bool Value);
  // Moves an item to its next state as a click on its check box does.
  void ToggleClickCheck(int Index);
  // The check box of an item, in the list's coordinates.
  Graphics::TRect CheckRect(int Index) const;

  System::TNotifyEvent OnClickCheck;

  static void DeclareProps(TypInfo::TPropDecl<TCheckListBox>& p) {
    p.Prop<&TCheckListBox::AllowGrayed, &TCheckListBox::SetAllowGrayed>("AllowGrayed");
    p.Prop<&StdCtrls::TCustomListBox::BorderStyle, &StdCtrls::TCustomListBox::SetBorderStyle>("BorderStyle");
    p.Prop<&TCheckListBox::Flat, &TCheckListBox::SetFlat>("Flat");
    p.Prop<&StdCtrls::TCustomListBox::ItemHeight, &StdCtrls::TCustomListBox::SetItemHeight>("ItemHeight");
    p.Prop<&StdCtrls::TCustomListBox::Items, &StdCtrls::TCustomListBox::SetItems>("Items");
    p.Prop<&StdCtrls::TCustomListBox::ItemIndex, &StdCtrls::TCustomListBox::SetItemIndex>("ItemIndex");
    p.Prop<&StdCtrls::TCustomListBox::MultiSelect, &StdCtrls::TCustomListBox::SetMultiSelect>("MultiSelect");
    p.Prop<&StdCtrls::TCustomListBox::Sorted, &StdCtrls::TCustomListBox::SetSorted>("Sorted");
    p.Prop<&TCheckListBox::OnClickCheck>("OnClickCheck");
  }

 protected:
  explicit TCheckListBox(Classes::TComponent* AOwner);
  void KeyPress(char& Key) override;
  void MouseDown(Controls::TMouseButton Button, Controls::TShiftState Shift, int32_t X, int32_t Y) override;
  void DrawItem(Controls::TCanvas& ACanvas, int32_t Index, Graphics::TRect R) override;
  virtual void ClickCheck() { OnClickCheck(this); }

 private:
  bool FAllowGrayed = false;
  bool FFlat = true;
};

}  // namespace vexa::CheckLst
