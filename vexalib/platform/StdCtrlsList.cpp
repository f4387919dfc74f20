// StdCtrlsList: TListBoxStrings, the items with their selection and check states, the
// list box and the combo box with its drop-down list.
#include "vexalib/platform/StdCtrls.h"

#include <algorithm>
#include <string>
#include <vector>

#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/internal/DisplayPopups.h"
#include "vexalib/platform/internal/StdCtrlsParts.h"

using namespace vexa::System;
using namespace vexa::Controls;
using namespace vexa::Graphics;
using namespace vexa::Messages;

namespace vexa::StdCtrls {

using namespace Parts;

// ---------------------------------------------------------------------------------------
// TListBoxStrings

void TListBoxStrings::CheckIndex(int Index) const {
  // Callers index FItems straight after this test, so they rely on ListIndexError not returning.
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
}

void TListBoxStrings::Changed() {
  // Silent inside BeginUpdate and EndUpdate; SetUpdateState then raises one event for the whole
  // batch when updating ends, whether or not an item changed.
  if (UpdateCount() == 0) OnChange(this);
}

void TListBoxStrings::SetUpdateState(bool Updating) {
  if (!Updating) OnChange(this);
}

std::string TListBoxStrings::Get(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)].S;
}

System::TObject* TListBoxStrings::GetObject(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)].Object;
}

void TListBoxStrings::Put(int Index, const std::string& S) {
  CheckIndex(Index);
  FItems[static_cast<std::size_t>(Index)].S = S;
  Changed();
}

void TListBoxStrings::PutObject(int Index, System::TObject* AObject) {
  CheckIndex(Index);
  // Raises no change event, unlike Put.
  FItems[static_cast<std::size_t>(Index)].Object = AObject;
}

int TListBoxStrings::AddObject(const std::string& S, System::TObject* AObject) {
  std::size_t at = FItems.size();
  if (FSorted)
    at = static_cast<std::size_t>(
        std::upper_bound(FItems.begin(), FItems.end(), S,
                         [](const std::string& a, const TItem& b) { return SysUtils::CompareText(a, b.S) < 0; }) -
        FItems.begin());
  TItem item;
  item.S = S;
  item.Object = AObject;
  FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  Changed();
  return static_cast<int>(at);
}

void TListBoxStrings::InsertObject(int Index, const std::string& S, System::TObject* AObject) {
  // An index equal to Count is allowed and appends.
  if (Index < 0 || Index > Count()) ListIndexError(Index);
  TItem item;
  item.S = S;
  item.Object = AObject;
  FItems.insert(FItems.begin() + Index, std::move(item));
  Changed();
}

void TListBoxStrings::Delete(int Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TListBoxStrings::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

void TListBoxStrings::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  // Swaps the whole items, so objects, selection and check states travel with their texts.
  std::swap(FItems[static_cast<std::size_t>(Index1)], FItems[static_cast<std::size_t>(Index2)]);
  Changed();
}

void TListBoxStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  TItem item = std::move(FItems[static_cast<std::size_t>(CurIndex)]);
  FItems.erase(FItems.begin() + CurIndex);
  // NewIndex is the position in the finished list, counted after the removal: moving 0 to 2 in A B
  // C D gives B C A D.
  FItems.insert(FItems.begin() + NewIndex, std::move(item));
  Changed();
}

void TListBoxStrings::SetSorted(bool Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  if (Value) {
    // The stable sort leaves equal texts in their existing order, which matches how AddObject
    // places duplicates. Turning sorting off leaves the items where they are.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const TItem& a, const TItem& b) { return SysUtils::CompareText(a.S, b.S) < 0; });
    Changed();
  }
}

// This and the next five accessors share ItemMark and SetItemMark; the member pointer says which
// field of the item is meant.
bool TListBoxStrings::Selected(int Index) const { return ItemMark(Index, &TItem::Selected); }

void TListBoxStrings::SetSelected(int Index, bool Value) { SetItemMark(Index, &TItem::Selected, Value); }

TCheckBoxState TListBoxStrings::State(int Index) const { return ItemMark(Index, &TItem::State); }

void TListBoxStrings::SetState(int Index, TCheckBoxState Value) { SetItemMark(Index, &TItem::State, Value); }

bool TListBoxStrings::ItemEnabled(int Index) const { return ItemMark(Index, &TItem::Enabled); }

void TListBoxStrings::SetItemEnabled(int Index, bool Value) { SetItemMark(Index, &TItem::Enabled, Value); }

// Returns the lowest selected index, or -1 if nothing is selected. Both boxes take this item as
// the one to keep when several are selected and one is allowed.
int TListBoxStrings::FirstSelected() const noexcept {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Selected) return static_cast<int>(i);
  return -1;
}

int TListBoxStrings::SelCount() const noexcept {
  return static_cast<int>(std::count_if(FItems.begin(), FItems.end(), [](const TItem& i) { return i.Selected; }));
}

void TListBoxStrings::ClearSelection() {
  bool any = false;
  for (TItem& i : FItems) {
    // Remembers whether anything was selected, so clearing an empty selection raises no event.
    any = any || i.Selected;
    i.Selected = false;
  }
  if (any) Changed();
}

// ---------------------------------------------------------------------------------------
// TCustomListBox

TCustomListBox::TCustomListBox(Classes::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  SetTabStop(true);
  FItems.reset(TListBoxStrings::Create());
  // From here on changes to the items, their selection included, come back through ItemsChanged,
  // which keeps the box's own indexes valid.
  FItems->OnChange = MakeEvent<&TCustomListBox::ItemsChanged>(this);
}

void TCustomListBox::BeforeDestruction() {
  // Unhooks the event first, so that a change to the items during destruction can't call into a
  // box being torn down.
  FItems->OnChange = nullptr;
  inherited::BeforeDestruction();
}

void TCustomListBox::SetItems(Classes::TStrings* Value) {
  // The box keeps its own list object and takes over the contents; null and its own list are
  // ignored.
  if (Value && Value != FItems.get()) FItems->Assign(*Value);
}

// Restores the box's rules after a change to the items: one selection at most in single mode, and
// focus, anchor and top index within the list.
void TCustomListBox::ItemsChanged(System::TObject*) {
  const int n = FItems->Count();
  if (!FMultiSelect) {
    // At most one item is selected.
    int first = FItems->FirstSelected();
    if (first >= 0 && FItems->SelCount() > 1) {
      // The event is off while the surplus selections are cleared, so that clearing them doesn't
      // re-enter this method.
      FItems->OnChange = nullptr;
      for (int i = first + 1; i < n; ++i) FItems->SetSelected(i, false);
      FItems->OnChange = MakeEvent<&TCustomListBox::ItemsChanged>(this);
    }
  }
  // Indexes past the end move to the last item. An empty list gives -1, meaning none, while
  // FTopIndex stays at 0.
  if (FFocusIndex >= n) FFocusIndex = n - 1;
  if (FAnchorIndex >= n) FAnchorIndex = n - 1;
  FTopIndex = std::clamp(FTopIndex, 0, std::max(0, n - 1));
  Invalidate();
}

// In single mode the index is the selected item; in multiple mode it is the focused item, which
// needn't be selected.
int32_t TCustomListBox::ItemIndex() const noexcept {
  if (!FMultiSelect) return FItems->FirstSelected();
  return FFocusIndex < FItems->Count() ? FFocusIndex : -1;
}

void TCustomListBox::SetItemIndex(int32_t Value) {
  // An index out of range means no item rather than an error.
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  if (FMultiSelect) {
    FFocusIndex = Value;
  } else {
    // Batches clearing and selecting, so listeners get one event and don't see the moment with
    // nothing selected.
    FItems->BeginUpdate();
    FItems->ClearSelection();
    if (Value >= 0) FItems->SetSelected(Value, true);
    FItems->EndUpdate();
    FFocusIndex = Value;
  }
  FAnchorIndex = Value;
  if (Value >= 0) MakeVisible(Value);
  Invalidate();
}

void TCustomListBox::SetMultiSelect(bool Value) {
  if (FMultiSelect == Value) return;
  // Read before the flag changes, because ItemIndex takes its answer from a different place in
  // each mode.
  const int32_t index = ItemIndex();
  FMultiSelect = Value;
  if (!Value) {
    // Going back to single mode keeps the focused item if it is selected, otherwise the first
    // selected one; SetItemIndex drops the rest.
    const int32_t keep = index >= 0 && FItems->Selected(index) ? index : FItems->FirstSelected();
    SetItemIndex(keep);
  } else {
    FFocusIndex = index;
  }
  Invalidate();
}

void TCustomListBox::SetSelected(int Index, bool Value) {
  // In single mode the old selection has to go first. Setting the mark alone would leave two items
  // selected, and ItemsChanged keeps the lower one, not necessarily the new one.
  if (!FMultiSelect && Value) {
    SetItemIndex(Index);
    return;
  }
  FItems->SetSelected(Index, Value);
}

// A count is given for multiple selection; single mode answers -1.
int32_t TCustomListBox::SelCount() const noexcept { return FMultiSelect ? FItems->SelCount() : -1; }

void TCustomListBox::SelectAll() {
  if (!FMultiSelect) return;
  FItems->BeginUpdate();
  for (int i = 0; i < FItems->Count(); ++i) FItems->SetSelected(i, true);
  FItems->EndUpdate();
}

void TCustomListBox::ClearSelection() {
  FItems->ClearSelection();
  if (!FMultiSelect) FFocusIndex = -1;
}

// A stored height of 0 means the row follows the font: text height plus 2.
int32_t TCustomListBox::ItemHeight() const {
  return FItemHeight > 0 ? FItemHeight : MeasureCanvas(this).TextHeight("Wg") + 2;
}

void TCustomListBox::SetItemHeight(int32_t Value) {
  FItemHeight = Value < 0 ? 0 : Value;
  Invalidate();
}

void TCustomListBox::SetTopIndex(int32_t Value) {
  FTopIndex = std::clamp(Value, 0, std::max(0, FItems->Count() - 1));
  Invalidate();
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  Invalidate();
}

TRect TCustomListBox::ItemArea() const {
  TRect r = Rect(0, 0, Width(), Height());
  const int32_t border = FBorderStyle == Forms::bsNone ? 0 : (Ctl3D() ? 2 : 1);
  InflateRect(r, -border, -border);
  const int32_t h = ItemHeight();
  // Keeps room for the scroll bar when the rows don't all fit. A box 97 high with a 3-D border has
  // 93 inside: at a row height of 15, six items take 90 and fit, seven take 105 and bring the bar.
  if (h > 0 && FItems->Count() * h > r.Height()) r.Right -= GetSystemMetrics(SM_CXVSCROLL);
  return r;
}

// The furthest top index shows the last full page: 20 items with 6 visible stop at 14. Positive
// notches scroll up. Returns false when Shift is down or there is nothing to scroll, and true at
// either end of the range even if the list doesn't move.
bool TCustomListBox::WheelScroll(int32_t Notches, TShiftState Shift) {
  const int32_t top = std::max(0, FItems->Count() - VisibleCount());
  if (Shift.Contains(ssShift) || top == 0) return false;
  const int32_t to = std::clamp(FTopIndex - Notches * WheelScrollLines, 0, top);
  if (to != FTopIndex) SetTopIndex(to);
  return true;
}

// Counts whole rows, so a partly shown last row isn't included; the minimum of 1 keeps the paging
// and scrolling sums usable in a very low box.
int32_t TCustomListBox::VisibleCount() const { return std::max(1, ItemArea().Height() / std::max(1, ItemHeight())); }

// Works for rows scrolled out of view too, whose rectangles then lie outside the area. With the
// top index at 4, a row height of 15 and the area starting at 2, item 6 starts at 2 + 2 * 15 = 32.
TRect TCustomListBox::ItemRect(int32_t Index) const {
  const TRect area = ItemArea();
  const int32_t h = ItemHeight();
  const int32_t top = area.Top + (Index - FTopIndex) * h;
  return Rect(area.Left, top, area.Right, top + h);
}

// Points beside the rows, the scroll bar included, and above them hit no item. There is no test
// for the bottom edge: a point below the box gives a later item, which is what makes dragging
// downwards scroll the list.
int32_t TCustomListBox::ItemAtPos(Graphics::TPoint P, bool Existing) const {
  const TRect area = ItemArea();
  if (P.X < area.Left || P.X >= area.Right || P.Y < area.Top) return Existing ? -1 : FTopIndex;
  const int32_t index = FTopIndex + (P.Y - area.Top) / std::max(1, ItemHeight());
  if (index < FItems->Count()) return index;
  // Without Existing, a point below the last item gives Count, the place where an item would be
  // appended.
  return Existing ? -1 : FItems->Count();
}

// Scrolls by the least amount that shows the row: with top 0 and 6 rows visible, item 9 gives 9 -
// 6 + 1 = 4. It doesn't repaint, so callers have to invalidate.
void TCustomListBox::MakeVisible(int32_t Index) {
  if (Index < 0) return;
  const int32_t visible = VisibleCount();
  if (Index < FTopIndex) FTopIndex = Index;
  if (Index >= FTopIndex + visible) FTopIndex = Index - visible + 1;
}

void TCustomListBox::SetFocusIndex(int32_t Index) {
  FFocusIndex = Index;
  MakeVisible(Index);
  Invalidate();
}

// Common selection step for keys and mouse. Toggle is set for a mouse press, which may flip an
// item; key moves and drags pass false. It raises no selection notification itself, which is left
// to the callers.
void TCustomListBox::MoveTo(int32_t Index, TShiftState Shift, bool Toggle) {
  const int n = FItems->Count();
  if (n == 0) return;
  Index = std::clamp(Index, 0, n - 1);
  if (!FMultiSelect) {
    if (Index == ItemIndex()) return;
    SetItemIndex(Index);
    return;
  }
  FItems->BeginUpdate();
  if (!FExtendedSelect) {
    if (Toggle) FItems->SetSelected(Index, !FItems->Selected(Index));
  } else if (Shift.Contains(ssShift) && FAnchorIndex >= 0) {
    if (!Shift.Contains(ssCtrl)) FItems->ClearSelection();
    const int lo = std::min(FAnchorIndex, Index);
    const int hi = std::max(FAnchorIndex, Index);
    for (int i = lo; i <= hi; ++i) FItems->SetSelected(i, true);
  } else if (Shift.Contains(ssCtrl)) {
    if (Toggle) FItems->SetSelected(Index, !FItems->Selected(Index));
    FAnchorIndex = Index;
  } else {
    // A plain move selects this item alone and makes it the start of later Shift ranges.
    FItems->ClearSelection();
    FItems->SetSelected(Index, true);
    FAnchorIndex = Index;
  }
  FItems->EndUpdate();
  SetFocusIndex(Index);
}

void TCustomListBox::SelectionChanged() {
  SendCommand(this, LBN_SELCHANGE);
  // The qualified call runs TControl's own Click, not an override in a derived class.
  TControl::Click();
}

void TCustomListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  const int n = FItems->Count();
  int32_t cur = ItemIndex();
  int32_t to;
  switch (Key) {
    case VK_UP: to = cur - 1; break;
    case VK_DOWN: to = cur + 1; break;
    case VK_LEFT: to = cur - 1; break;
    case VK_RIGHT: to = cur + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    // Paging keeps one row of overlap: from item 0 with 6 rows visible, Page Down goes to 5.
    case VK_PRIOR: to = cur - VisibleCount() + 1; break;
    case VK_NEXT: to = cur + VisibleCount() - 1; break;
    case VK_SPACE:
      // Space flips the focused item in multiple mode; with extended selection it needs Ctrl. The
      // key is consumed in either case.
      if (FMultiSelect && cur >= 0 && (!FExtendedSelect || Shift.Contains(ssCtrl))) {
        FItems->SetSelected(cur, !FItems->Selected(cur));
        FAnchorIndex = cur;
        SelectionChanged();
      }
      Key = 0;
      return;
    default: return;
  }
  Key = 0;
  // Must come before the clamp, whose upper bound would be -1 for an empty list.
  if (n == 0) return;
  to = std::clamp(to, 0, n - 1);
  // Ctrl (or a simple multiple selection) moves the focus without selecting.
  if (FMultiSelect && !Shift.Contains(ssShift) && (Shift.Contains(ssCtrl) || !FExtendedSelect)) {
    SetFocusIndex(to);
    return;
  }
  // At either end of a single selection list the key changes nothing, so no notification goes out.
  if (!FMultiSelect && to == cur) return;
  MoveTo(to, Shift, false);
  SelectionChanged();
}

void TCustomListBox::KeyPress(char& Key) {
  inherited::KeyPress(Key);
  // Space and control characters don't search; Space belongs to KeyDown.
  if (static_cast<unsigned char>(Key) <= 32) return;
  const int n = FItems->Count();
  const int cur = ItemIndex();
  const char want = static_cast<char>(std::toupper(static_cast<unsigned char>(Key)));
  for (int k = 1; k <= n; ++k) {
    // Starts after the current item, wraps round, and reaches the current item last. With 5 items
    // and the current one at 4, k = 1 gives (4 + 1 + 5) % 5 = 0. Adding n keeps the sum from going
    // negative when nothing is current: -1 leads to item 0.
    const int i = (cur + k + n) % n;
    const std::string s = FItems->Strings(i);
    if (!s.empty() && std::toupper(static_cast<unsigned char>(s[0])) == want) {
      MoveTo(i, {}, false);
      SelectionChanged();
      break;
    }
  }
}

void TCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Takes the focus before the inherited call, so handlers run from there find the box focused;
  // MouseMove also requires the focus for dragging.
  if (Button == mbLeft && !Focused() && CanFocus()) SetFocus();
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const int32_t index = ItemAtPos(Point(X, Y));
  if (index < 0) return;
  if (!FMultiSelect) {
    if (index != ItemIndex()) SetItemIndex(index);
  } else {
    MoveTo(index, Shift, true);
  }
  SendCommand(this, LBN_SELCHANGE);
}

void TCustomListBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  if (!Shift.Contains(ssLeft) || !Focused()) return;
  const int32_t index = ItemAtPos(Point(X, Y));
  if (index < 0) return;
  if (!FMultiSelect) {
    if (index != ItemIndex()) SetItemIndex(index);
  } else if (FExtendedSelect && index != FFocusIndex) {
    // Adding Shift makes the drag select from the anchor left by the press. The test against
    // FFocusIndex skips moves within the same row.
    MoveTo(index, Shift + TShiftState{ssShift}, false);
  }
}

void TCustomListBox::DblClick() {
  inherited::DblClick();
  SendCommand(this, LBN_DBLCLK);
}

void TCustomListBox::DrawItem(TCanvas& ACanvas, int32_t Index, TRect R) {
  const bool selected = FItems->Selected(Index);
  // An item counts as enabled when both the box and the item are. A selected item keeps the
  // highlight text colour either way.
  const bool enabled = Enabled() && FItems->ItemEnabled(Index);
  Fill(ACanvas, R, selected ? clHighlight : EffectiveColor());
  const int32_t h = ACanvas.TextHeight("Wg");
  TextIn(ACanvas, R, R.Left + 2, R.Top + (R.Height() - h) / 2, FItems->Strings(Index),
         selected ? clHighlightText : (enabled ? Font()->Color() : clGrayText));
}

void TCustomListBox::Paint(TCanvas& ACanvas) {
  TRect r = Rect(0, 0, Width(), Height());
  Fill(ACanvas, r, EffectiveColor());
  if (FBorderStyle != Forms::bsNone) DrawSunkenEdge(ACanvas, r, Ctl3D());
  const TRect area = ItemArea();
  const int n = FItems->Count();
  for (int i = FTopIndex; i < n; ++i) {
    TRect ir = ItemRect(i);
    if (ir.Top >= area.Bottom) break;
    // The last row may reach past the area, so it is clipped to keep it off the border.
    ir = IntersectRect(ir, area);
    DrawItem(ACanvas, i, ir);
    if (Focused() && i == ItemIndex()) DrawFocusRect(ACanvas, ir);
  }
  if (area.Right < r.Right) {
    // The vertical scroll bar.
    TRect track = Rect(area.Right, area.Top, r.Right, area.Bottom);
    Fill(ACanvas, track, clScrollBar);
    const int32_t visible = VisibleCount();
    // The thumb's length is the visible share of the list and its position the scrolled share.
    // With a 93 pixel track, 20 items and 6 visible, it is 93 * 6 / 20 = 27 long; at top index 14
    // it starts 66 down and ends exactly at the bottom. The minimum of 8 keeps it visible in long
    // lists.
    const int32_t len = std::max(8, track.Height() * visible / std::max(1, n));
    const int32_t top = track.Top + (track.Height() - len) * FTopIndex / std::max(1, n - visible);
    TRect thumb = Rect(track.Left, top, track.Right, std::min(track.Bottom, top + len));
    Fill(ACanvas, thumb, clBtnFace);
    DrawRaisedEdge(ACanvas, thumb);
  }
}

// ---------------------------------------------------------------------------------------
// TCustomComboBox

TCustomComboBox::TCustomComboBox(Classes::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 145, 21);
  SetColor(clWindow);
  SetTabStop(true);
  FItems.reset(TListBoxStrings::Create());
  // Changes made directly to the items come back through ItemsChanged, which matches the text to
  // the selection.
  FItems->OnChange = MakeEvent<&TCustomComboBox::ItemsChanged>(this);
}

void TCustomComboBox::BeforeDestruction() {
  FItems->OnChange = nullptr;
  inherited::BeforeDestruction();
}

void TCustomComboBox::SetItems(Classes::TStrings* Value) {
  if (Value && Value != FItems.get()) FItems->Assign(*Value);
}

// In csDropDownList the text follows the selected item. In the styles with an edit part the text
// leads: a selected item whose text differs from it loses its selection, as after the item is
// renamed.
void TCustomComboBox::ItemsChanged(System::TObject*) {
  // One selected item at most, and its text is the edit part's text.
  const int first = FItems->FirstSelected();
  if (first >= 0 && FItems->SelCount() > 1) {
    FItems->OnChange = nullptr;
    for (int i = first + 1; i < FItems->Count(); ++i) FItems->SetSelected(i, false);
    FItems->OnChange = MakeEvent<&TCustomComboBox::ItemsChanged>(this);
  }
  if (FStyle == csDropDownList) {
    FText = first >= 0 ? FItems->Strings(first) : std::string();
    FAnchor = 0;
    FCaret = static_cast<int32_t>(FText.size());
  } else if (first >= 0 && FItems->Strings(first) != FText) {
    FItems->OnChange = nullptr;
    FItems->SetSelected(first, false);
    FItems->OnChange = MakeEvent<&TCustomComboBox::ItemsChanged>(this);
  }
  Invalidate();
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  if (FStyle == csDropDownList) {
    const int index = ItemIndex();
    // This style can show nothing but an item's text, so text typed under another style is dropped
    // unless its item is selected.
    FText = index >= 0 ? FItems->Strings(index) : std::string();
  }
  FAnchor = 0;
  FCaret = static_cast<int32_t>(FText.size());
  Invalidate();
}

void TCustomComboBox::SetItemIndex(int32_t Value) {
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  // The event stays off until the new item is selected and is not caught up on. If ItemsChanged
  // ran here it would compare the new item with the old FText and, in a style with an edit part,
  // take the selection away again.
  FItems->OnChange = nullptr;
  FItems->ClearSelection();
  if (Value >= 0) FItems->SetSelected(Value, true);
  FItems->OnChange = MakeEvent<&TCustomComboBox::ItemsChanged>(this);
  FText = Value >= 0 ? FItems->Strings(Value) : std::string();
  FAnchor = 0;
  FCaret = static_cast<int32_t>(FText.size());
  Invalidate();
}

void TCustomComboBox::TextChanged() {
  if (FStyle == csDropDownList) {
    // Text not found in the list gives index -1, and SetItemIndex then empties FText, so this
    // style can't hold text outside its items.
    SetItemIndex(FItems->IndexOf(FText));
  } else {
    // Selects the first item whose text is exactly the same, case included. With no match nothing
    // is selected and the text stays.
    int index = -1;
    for (int i = 0; i < FItems->Count() && index < 0; ++i)
      if (FItems->Strings(i) == FText) index = i;
    FItems->OnChange = nullptr;
    FItems->ClearSelection();
    if (index >= 0) FItems->SetSelected(index, true);
    FItems->OnChange = MakeEvent<&TCustomComboBox::ItemsChanged>(this);
    FAnchor = FCaret = 0;
  }
  inherited::TextChanged();
}

void TCustomComboBox::SetDroppedDown(bool Value) {
  if (FDroppedDown == Value) return;
  // Set before the handlers run, so they see the new state and a nested call with the same value
  // returns at once.
  FDroppedDown = Value;
  Invalidate();
  if (Value) {
    OnDropDown(this);
    SendCommand(this, CBN_DROPDOWN);
    // An OnDropDown handler may have closed the box again through this same method, so the flag is
    // tested once more before the list is shown.
    if (FDroppedDown) Display::ShowDropDown(this);
  } else {
    // The list is gone before OnCloseUp runs.
    Display::CloseDropDown(this);
    OnCloseUp(this);
    SendCommand(this, CBN_CLOSEUP);
  }
}

void TCustomComboBox::ChooseFromList(int32_t Index) {
  // Selects before closing, so OnCloseUp already sees the chosen item.
  UserSelect(Index);
  SetDroppedDown(false);
}

void TCustomComboBox::SetSelStart(int32_t Value) {
  FAnchor = FCaret = std::clamp(Value, 0, static_cast<int32_t>(FText.size()));
  Invalidate();
}

void TCustomComboBox::SetSelLength(int32_t Value) {
  const int32_t start = SelStart();
  // Anchors at the left end, so the caret ends up on the right whatever the direction was before.
  FAnchor = start;
  FCaret = std::clamp(start + std::max(0, Value), 0, static_cast<int32_t>(FText.size()));
  Invalidate();
}

std::string TCustomComboBox::SelText() const {
  return FText.substr(static_cast<std::size_t>(SelStart()), static_cast<std::size_t>(SelLength()));
}

void TCustomComboBox::SelectAll() {
  FAnchor = 0;
  FCaret = static_cast<int32_t>(FText.size());
  Invalidate();
}

void TCustomComboBox::Clear() {
  FItems->Clear();
  // Emptying the items doesn't clear typed text, so this call does.
  SetItemIndex(-1);
}

intptr_t TCustomComboBox::DialogCode() const {
  // While the list is down the box claims all keys; otherwise a dialog could take Enter and Esc,
  // which KeyDown needs for closing the list.
  return DLGC_WANTARROWS | DLGC_WANTCHARS | (FDroppedDown ? DLGC_WANTALLKEYS : 0);
}

void TCustomComboBox::Change() { OnChange(this); }

// An assigned OnSelect replaces OnChange for a choice from the list; without one, the choice is
// reported as a change.
void TCustomComboBox::Select() {
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}

// A choice by the user. SetItemIndex raises no events, so they are raised here, after index and
// text both hold the new item. Choosing the current item or an index outside the list does
// nothing.
void TCustomComboBox::UserSelect(int32_t Index) {
  if (Index < 0 || Index >= FItems->Count() || Index == ItemIndex()) return;
  SetItemIndex(Index);
  SendCommand(this, CBN_SELCHANGE);
  TControl::Click();
  Select();
}

// Called after FText has been edited, with the text from before. It selects the first item that
// matches exactly, or none, then reports the change. An edit that left the text as it was just
// repaints.
void TCustomComboBox::EditChanged(const std::string& OldText) {
  if (FText == OldText) {
    Invalidate();
    return;
  }
  int index = -1;
  for (int i = 0; i < FItems->Count() && index < 0; ++i)
    if (FItems->Strings(i) == FText) index = i;
  FItems->OnChange = nullptr;
  FItems->ClearSelection();
  if (index >= 0) FItems->SetSelected(index, true);
  FItems->OnChange = MakeEvent<&TCustomComboBox::ItemsChanged>(this);
  Invalidate();
  SendCommand(this, CBN_EDITCHANGE);
  Change();
}

void TCustomComboBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  if (Key == 0) return;
  const bool alt = Shift.Contains(ssAlt);
  if (Key == VK_F4 || (alt && (Key == VK_DOWN || Key == VK_UP))) {
    // csSimple has no drop-down list, so there the key is consumed without effect.
    if (FStyle != csSimple) SetDroppedDown(!FDroppedDown);
    Key = 0;
    return;
  }
  // Both keys close the list and keep the current item; the earlier one isn't restored.
  if (FDroppedDown && (Key == VK_RETURN || Key == VK_ESCAPE)) {
    SetDroppedDown(false);
    Key = 0;
    return;
  }
  const int n = FItems->Count();
  const int cur = ItemIndex();
  int to = -2;
  switch (Key) {
    // With nothing selected, Up goes to the first item.
    case VK_UP: to = cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN: to = cur + 1; break;
    // Pages by the drop-down row count with one row of overlap: from 10 with a count of 8, Page Up
    // goes to 3.
    case VK_PRIOR: to = cur - FDropDownCount + 1; break;
    case VK_NEXT: to = cur + FDropDownCount - 1; break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
      // With an edit part these keys move its caret; without one they step through the items.
      if (HasEdit()) {
        LineNavigate(FText, FAnchor, FCaret, Key, Shift, 0, static_cast<int32_t>(FText.size()));
        Invalidate();
        Key = 0;
        return;
      }
      to = Key == VK_LEFT ? (cur < 0 ? 0 : cur - 1) : Key == VK_RIGHT ? cur + 1 : Key == VK_HOME ? 0 : n - 1;
      break;
    case VK_DELETE:
      if (HasEdit()) {
        const std::string old = FText;
        if (SelLength() > 0)
          FText.erase(static_cast<std::size_t>(SelStart()), static_cast<std::size_t>(SelLength()));
        else if (FCaret < static_cast<int32_t>(FText.size()))
          FText.erase(static_cast<std::size_t>(FCaret), 1);
        // SelStart still reads the positions from before the erase, so the caret lands where the
        // removed text began.
        FAnchor = FCaret = SelStart();
        EditChanged(old);
      }
      Key = 0;
      return;
    default: return;
  }
  Key = 0;
  // The empty list is ruled out first, since the clamp needs n - 1 to be at least 0. UserSelect
  // ignores a move that ends on the current item.
  if (n > 0) UserSelect(std::clamp(to, 0, n - 1));
}

void TCustomComboBox::KeyPress(char& Key) {
  inherited::KeyPress(Key);
  if (Key == 0 || Key == '\r' || Key == 27 || Key == '\t') return;
  if (!HasEdit()) {
    // A character selects the next item that starts with it.
    if (static_cast<unsigned char>(Key) < 32) return;
    const int n = FItems->Count();
    const int cur = ItemIndex();
    const char want = static_cast<char>(std::toupper(static_cast<unsigned char>(Key)));
    for (int k = 1; k <= n; ++k) {
      // Same wrapping search as in the list box: it starts after the current item, and at item 0
      // when none is selected.
      const int i = (cur + k + n) % n;
      const std::string s = FItems->Strings(i);
      if (!s.empty() && std::toupper(static_cast<unsigned char>(s[0])) == want) {
        UserSelect(i);
        break;
      }
    }
    return;
  }
  const std::string old = FText;
  const int32_t start = SelStart();
  const int32_t len = SelLength();
  if (Key == VK_BACK) {
    if (len > 0) {
      FText.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(len));
      FAnchor = FCaret = start;
    } else if (start > 0) {
      FText.erase(static_cast<std::size_t>(start - 1), 1);
      FAnchor = FCaret = start - 1;
    }
  } else if (Key == 1) {
    SelectAll();
    return;
  } else if (static_cast<unsigned char>(Key) >= 32 && Key != 127) {
    // The selected text will be replaced, so it doesn't count: with a limit of 5, a full text with
    // 2 characters selected still takes a key.
    if (FMaxLength > 0 && static_cast<int32_t>(FText.size()) - len >= FMaxLength) return;
    FText.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(len), 1, Key);
    FAnchor = FCaret = start + 1;
  } else {
    return;
  }
  EditChanged(old);
}

// csSimple shows its list below the edit part within the same control, so just the top strip is
// the edit there; in the other styles it fills the control.
int32_t TCustomComboBox::EditHeight() const {
  return FStyle == csSimple ? MeasureCanvas(this).TextHeight("Wg") + 8 : Height();
}

void TCustomComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft && !Focused() && CanFocus()) SetFocus();
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  if (FStyle == csSimple) {
    const int32_t eh = EditHeight();
    if (Y >= eh) {
      // Must equal the row height used in Paint, or presses pick the wrong item.
      const int32_t ih = MeasureCanvas(this).TextHeight("Wg") + 2;
      // The 2 stands for the list's top edge: with rows of 15, a press 20 below the edit part
      // gives 18 / 15 = item 1. A press on the edge itself divides to 0, and UserSelect ignores a
      // row past the last item.
      UserSelect((Y - eh - 2) / std::max(1, ih));
    }
    return;
  }
  const int32_t button = GetSystemMetrics(SM_CXVSCROLL) + 2;
  // csDropDownList opens or closes on a press anywhere in the box, the other style on the button
  // and 2 pixels to its left.
  if (FStyle == csDropDownList || X >= Width() - button) SetDroppedDown(!FDroppedDown);
}

void TCustomComboBox::DoEnter() {
  if (HasEdit()) SelectAll();
  inherited::DoEnter();
}

void TCustomComboBox::Paint(TCanvas& ACanvas) {
  const int32_t eh = EditHeight();
  TRect r = Rect(0, 0, Width(), eh);
  // Covers the whole control first, so that in csSimple whatever the edit part and the list leave
  // free has the button face colour.
  Fill(ACanvas, Rect(0, 0, Width(), Height()), FStyle == csSimple ? Graphics::clBtnFace : EffectiveColor());
  Fill(ACanvas, r, EffectiveColor());
  DrawSunkenEdge(ACanvas, r, Ctl3D());
  TRect text = r;
  if (FStyle != csSimple) {
    // The drop-down button.
    TRect button = Rect(r.Right - GetSystemMetrics(SM_CXVSCROLL), r.Top, r.Right, r.Bottom);
    Fill(ACanvas, button, clBtnFace);
    TRect edge = button;
    if (FDroppedDown)
      Frame3D(ACanvas, edge, clBtnShadow, clBtnShadow, 1);
    else
      DrawRaisedEdge(ACanvas, edge);
    Arrow(ACanvas, button, adDown, Enabled() ? clBtnText : clGrayText);
    text.Right = button.Left;
  }
  InflateRect(text, -1, 0);
  const int32_t th = ACanvas.TextHeight("Wg");
  const int32_t y = text.Top + (text.Height() - th) / 2;
  const bool focused = Focused();
  if (!HasEdit()) {
    // Without an edit part the focus shows as a highlight over the text; while the list is down
    // the box is drawn plain.
    if (focused && !FDroppedDown) {
      TRect hl = text;
      InflateRect(hl, -1, -1);
      Fill(ACanvas, hl, clHighlight);
      TextIn(ACanvas, hl, text.Left + 2, y, FText, clHighlightText);
      DrawFocusRect(ACanvas, hl);
    } else {
      TextIn(ACanvas, text, text.Left + 2, y, FText, TextColor(this));
    }
  } else {
    const int32_t x0 = text.Left + 2;
    TextIn(ACanvas, text, x0, y, FText, TextColor(this));
    if (focused && SelLength() > 0) {
      const int32_t s = SelStart();
      // Draws the selected part again over the normal text from the same x0, so the glyphs don't
      // shift. Long text isn't scrolled here, so the rectangle is clipped to the text area.
      TRect sel = Rect(x0 + WidthOf(ACanvas, std::string_view(FText).substr(0, static_cast<std::size_t>(s))), y,
                       x0 + WidthOf(ACanvas, std::string_view(FText).substr(0, static_cast<std::size_t>(s + SelLength()))),
                       y + th);
      sel = IntersectRect(sel, text);
      Fill(ACanvas, sel, clHighlight);
      TextIn(ACanvas, sel, x0, y, FText, clHighlightText);
    } else if (focused) {
      VLine(ACanvas, x0 + WidthOf(ACanvas, std::string_view(FText).substr(0, static_cast<std::size_t>(FCaret))), y,
            y + th, clWindowText);
    }
  }
  if (FStyle == csSimple && Height() > eh) {
    // The list below the edit part.
    TRect list = Rect(0, eh, Width(), Height());
    Fill(ACanvas, list, EffectiveColor());
    DrawSunkenEdge(ACanvas, list, Ctl3D());
    const int32_t ih = th + 2;
    for (int i = 0; i < FItems->Count(); ++i) {
      TRect ir = Rect(list.Left, list.Top + i * ih, list.Right, list.Top + (i + 1) * ih);
      // Rows past the bottom aren't drawn, and the list starts at item 0 because this style keeps
      // no scroll position.
      if (ir.Top >= list.Bottom) break;
      ir = IntersectRect(ir, list);
      const bool sel = FItems->Selected(i);
      Fill(ACanvas, ir, sel ? clHighlight : EffectiveColor());
      TextIn(ACanvas, ir, ir.Left + 2, ir.Top + 1, FItems->Strings(i), sel ? clHighlightText : TextColor(this));
    }
  }
}

}  // namespace vexa::StdCtrls
