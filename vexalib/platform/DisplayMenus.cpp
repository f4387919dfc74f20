// Menus on a display: popup windows placed on the screen, the levels of a menu and their
// submenus, and the display provider's ChooseMenuItem that runs them.
#include <algorithm>
#include <cctype>

#include "vexalib/platform/Display.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/internal/DisplayPopups.h"
#include "vexalib/platform/internal/StdCtrlsParts.h"

namespace vexa::Display {

using Graphics::Rect;
using Menus::TMenuItem;

// ---------------------------------------------------------------------------------------
// Placement

namespace {

// V kept within [Low, High - Size] (at Low when Size does not fit).
int32_t Within(int32_t V, int32_t Size, int32_t Low, int32_t High) {
  // The lower bound is applied last, so it wins when the two bounds cross. With Size 200 on a
  // range of 0 to 800, a V of 700 becomes 600.
  return std::max(Low, std::min(V, High - Size));
}

}  // namespace

// Each axis is decided by itself: the popup starts at the point, or ends at it when it would cross
// the right or bottom edge. With At.X 750, W 100 and a right edge of 800, x becomes 650. A flip
// that runs off the other side is then pulled back by Within.
TPoint PlacePopup(TPoint At, int32_t W, int32_t H, const TRect& Screen) {
  const int32_t x = At.X + W <= Screen.Right ? At.X : At.X - W;
  const int32_t y = At.Y + H <= Screen.Bottom ? At.Y : At.Y - H;
  return TPoint{Within(x, W, Screen.Left, Screen.Right), Within(y, H, Screen.Top, Screen.Bottom)};
}

// Level and Row are both in screen coordinates. The submenu touches the right side of the parent
// level, or its left side when the width does not fit on the right.
TPoint PlaceSubmenu(const TRect& Level, const TRect& Row, int32_t W, int32_t H, const TRect& Screen) {
  const int32_t x = Level.Right + W <= Screen.Right ? Level.Right : Level.Left - W;
  // The first row beside the parent row; where that runs off the bottom, the last row
  // beside it instead.
  int32_t y = Row.Top - TMenuLevel::Edge;
  // The last row of a level ends Edge above its bottom, so this y brings that row's lower side
  // level with Row.Bottom.
  if (y + H > Screen.Bottom) y = Row.Bottom + TMenuLevel::Edge - H;
  return TPoint{Within(x, W, Screen.Left, Screen.Right), Within(y, H, Screen.Top, Screen.Bottom)};
}

TPoint PlaceDropDown(const TRect& Owner, int32_t W, int32_t H, const TRect& Screen) {
  int32_t y = Owner.Bottom;
  // The popup goes above the owner only if it fits there completely. When neither side has room it
  // stays below, and Within then shifts it up over the owner.
  if (y + H > Screen.Bottom && Owner.Top - H >= Screen.Top) y = Owner.Top - H;
  return TPoint{Within(Owner.Left, W, Screen.Left, Screen.Right), Within(y, H, Screen.Top, Screen.Bottom)};
}

TRect ScreenRect() { return Rect(0, 0, Forms::Screen()->Width(), Forms::Screen()->Height()); }

// ---------------------------------------------------------------------------------------
// TPopupWindow

TPopupWindow::TPopupWindow(Classes::TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(Forms::bsNone);
  SetFormStyle(Forms::fsStayOnTop);
}

void TPopupWindow::SetVisible(bool Value) {
  // A repeated call with the same value must not reach the display again, so showing and hiding
  // stay paired.
  if (Value == Visible()) return;
  // The capture is given back while the window is still shown, so a hidden popup does not go on
  // holding the mouse.
  if (!Value) Capture(false);
  // The control's own visibility only: the form under the popup stays the active one.
  Controls::TWinControl::SetVisible(Value);
  if (TDisplay* d = Display::Active()) {
    if (Value)
      d->ShowForm(this);
    else
      d->HideForm(this);
  }
}

void TPopupWindow::Capture(bool Grab) {
  // FCaptured remembers whether this window holds the grab. A submenu level never grabs, so hiding
  // it sends no release to the display while the first level has the capture.
  if (Grab == FCaptured) return;
  FCaptured = Grab;
  if (TDisplay* d = Display::Active()) d->SetCapture(this, Grab);
}

// ---------------------------------------------------------------------------------------
// TMenuLevel

char HotkeyOf(const std::string& Caption) {
  // Stopping one short of the end keeps Caption[i + 1] valid, and writing the test as i + 1 <
  // size() avoids wrapping below zero on an empty caption. A lone '&' at the end is therefore
  // ignored.
  for (std::size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    // A doubled '&' stands for a literal ampersand, so both characters are skipped: "Save &&
    // E&xit" gives 'X'.
    if (Caption[i + 1] == '&') {
      ++i;
      continue;
    }
    // The cast to unsigned char is required because toupper is undefined for negative values,
    // which a plain char can hold.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(Caption[i + 1])));
  }
  return 0;
}

namespace {

constexpr int32_t CheckColumn = 20;  // the check mark's column, left of the captions
constexpr int32_t ArrowColumn = 20;  // the submenu arrow's column, right of the shortcuts
constexpr int32_t ShortCutGap = 24;

}  // namespace

// Hidden children do not count, so an item whose children are all hidden behaves as a plain item
// that can be chosen.
bool TMenuLevel::HasSubmenu(const TMenuItem* Item) {
  for (int i = 0; i < Item->Count(); ++i)
    if (Item->Items(i)->Visible()) return true;
  return false;
}

// Lays out the rows from top to bottom and measures the widest caption and shortcut in the same
// pass. Only the size is set here; the position stays as it was, because the caller needs the size
// before it can place the level.
void TMenuLevel::Build(TMenuSession* Session, TMenuItem* Item) {
  FSession = Session;
  FParentItem = Item;
  FRows.clear();
  FHot = -1;
  Graphics::TCanvas& c = *Canvas();
  int32_t captions = 0, shortcuts = 0;
  int32_t y = Edge;
  for (int i = 0; i < Item->Count(); ++i) {
    TMenuItem* sub = Item->Items(i);
    if (!sub->Visible()) continue;
    const int32_t h = sub->IsLine() ? LineHeight : RowHeight;
    // Hidden items get no row, so a row number can differ from the item's index in its parent.
    // Each row keeps its item's pointer for that reason.
    FRows.push_back(TRow{sub, y, h});
    y += h;
    if (sub->IsLine()) continue;
    // A default item is drawn bold: a little wider.
    captions = std::max(captions, c.TextWidth(Menus::StripHotkey(sub->Caption())) + (sub->Default() ? 8 : 0));
    if (sub->ShortCut()) shortcuts = std::max(shortcuts, c.TextWidth(Menus::ShortCutToText(sub->ShortCut())));
  }
  // The gap before the shortcuts is added only if some row has one. Captions of 60 and shortcuts
  // of 40 give 2 * Edge + 164, and without shortcuts 2 * Edge + 100; 80 is the least width.
  const int32_t width = std::max<int32_t>(
      80, 2 * Edge + CheckColumn + captions + (shortcuts ? ShortCutGap + shortcuts : 0) + ArrowColumn);
  SetBounds(Left(), Top(), width, y + Edge);
}

// The result is relative to the level's own window. Row is not checked, so callers must pass an
// existing row.
TRect TMenuLevel::RowRect(int Row) const {
  const TRow& r = FRows[static_cast<std::size_t>(Row)];
  return Rect(Edge, r.Top, Width() - Edge, r.Top + r.Height);
}

// Separator rows are reported like the others; callers filter them with Selectable, which also
// accepts the -1 returned for a point on no row.
int TMenuLevel::RowAt(TPoint P) const {
  if (P.X < Edge || P.X >= Width() - Edge) return -1;
  for (std::size_t i = 0; i < FRows.size(); ++i)
    if (P.Y >= FRows[i].Top && P.Y < FRows[i].Top + FRows[i].Height) return static_cast<int>(i);
  return -1;
}

bool TMenuLevel::Selectable(int Row) const {
  if (Row < 0 || Row >= RowCount()) return false;
  const TMenuItem* item = RowItem(Row);
  return !item->IsLine() && item->Enabled();
}

int TMenuLevel::NextSelectable(int From, int Step) const {
  const int n = RowCount();
  if (n == 0) return -1;
  // With no row highlighted the search starts just outside the list, so the first step lands on
  // row 0 going down and on row n - 1 going up.
  const int start = From >= 0 ? From : (Step > 0 ? -1 : n);
  for (int k = 1; k <= n; ++k) {
    // The remainder of a negative number is negative in C++, hence the added n: with 5 rows, one
    // step up from row 0 gives -1, then 4. As k runs up to n, the starting row is tried last, so a
    // single selectable row finds itself.
    const int i = ((start + k * Step) % n + n) % n;
    if (Selectable(i)) return i;
  }
  return -1;
}

void TMenuLevel::SetHot(int Row) {
  // A separator, a disabled row or -1 clears the highlight, so the result of NextSelectable can be
  // passed in unchecked.
  if (!Selectable(Row)) Row = -1;
  if (Row == FHot) return;
  if (FHot >= 0) Invalidate();
  FHot = Row;
  Invalidate();
}

void TMenuLevel::Paint(Controls::TCanvas& C) {
  using namespace Graphics;
  namespace Parts = StdCtrls::Parts;
  TRect all = Rect(0, 0, Width(), Height());
  Parts::Fill(C, all, clMenu);
  StdCtrls::DrawRaisedEdge(C, all);
  for (int i = 0; i < RowCount(); ++i) {
    const TMenuItem* item = RowItem(i);
    const TRect r = RowRect(i);
    if (item->IsLine()) {
      const int32_t mid = r.Top + r.Height() / 2 - 1;
      Parts::HLine(C, r.Left + 1, r.Right - 1, mid, clBtnShadow);
      Parts::HLine(C, r.Left + 1, r.Right - 1, mid + 1, clBtnHighlight);
      continue;
    }
    const bool hot = i == FHot;
    if (hot) Parts::Fill(C, r, clHighlight);
    // Disabled is tested before hot, so a disabled item keeps its grey text whatever the
    // highlight.
    const TColor text = !item->Enabled() ? clGrayText : hot ? clHighlightText : clMenuText;
    if (item->Checked()) {
      // A dot for a radio item, a tick for the others, in the check column.
      const int32_t cx = r.Left + CheckColumn / 2, cy = r.Top + r.Height() / 2;
      C.Pen()->SetColor(text);
      C.Brush()->SetColor(text);
      if (item->RadioItem()) {
        C.Ellipse(cx - 3, cy - 3, cx + 3, cy + 3);
      } else {
        C.Pen()->SetWidth(2);
        C.Polyline({Point(cx - 4, cy), Point(cx - 1, cy + 3), Point(cx + 4, cy - 3)});
        C.Pen()->SetWidth(1);
      }
    }
    // With a clear brush the text does not paint a background over the highlight. The solid style
    // is set again after the texts.
    C.Brush()->SetStyle(bsClear);
    C.Font()->SetColor(text);
    if (item->Default()) C.Font()->SetStyle(C.Font()->Style() + TFontStyles{fsBold});
    TRect caption = Rect(r.Left + CheckColumn, r.Top, r.Right - ArrowColumn, r.Bottom);
    C.DrawText(item->Caption(), caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (item->Default()) C.Font()->SetStyle(C.Font()->Style() - TFontStyles{fsBold});
    if (item->ShortCut()) {
      // The shortcut shares the caption's rectangle but is aligned right. The two do not collide
      // because Build reserved both widths and the gap between them.
      TRect keys = Rect(r.Left + CheckColumn, r.Top, r.Right - ArrowColumn, r.Bottom);
      C.DrawText(Menus::ShortCutToText(item->ShortCut()), keys, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    C.Brush()->SetStyle(bsSolid);
    if (HasSubmenu(item)) Parts::Arrow(C, Rect(r.Right - ArrowColumn, r.Top, r.Right - 4, r.Bottom), Parts::adRight, text);
  }
}

void TMenuLevel::MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  // The level holding the capture also gets events that lie over other levels or outside the menu.
  // Screen coordinates let the session work out which level is meant.
  if (FSession) FSession->MouseDown(ClientToScreen(Graphics::Point(X, Y)));
}

void TMenuLevel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  if (FSession) FSession->MouseMove(ClientToScreen(Graphics::Point(X, Y)));
}

void TMenuLevel::MouseUp(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (FSession) FSession->MouseUp(ClientToScreen(Graphics::Point(X, Y)));
}

void TMenuLevel::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  // The inherited handler runs first and may have consumed the key by setting it to 0. A key the
  // session uses is set to 0 in the same way.
  if (Key && FSession && FSession->Key(Key, Shift)) Key = 0;
}

// ---------------------------------------------------------------------------------------
// TMenuSession

TMenuSession::TMenuSession(TMenuItem* Root) : FRoot(Root) {}

// The session owns its levels, both the open ones and those already closed.
TMenuSession::~TMenuSession() {
  for (TMenuLevel* l : FLevels) l->Free();
  for (TMenuLevel* l : FClosed) l->Free();
}

// Builds the first level, then places it by its measured size. With no visible items it returns
// false and shows nothing; the empty level stays in FLevels for the destructor to free.
bool TMenuSession::Open(TPoint At) {
  auto* level = TMenuLevel::Create(nullptr);
  FLevels.push_back(level);
  level->Build(this, FRoot);
  if (level->RowCount() == 0) return false;
  const TPoint p = PlacePopup(At, level->Width(), level->Height(), ScreenRect());
  level->SetBounds(p.X, p.Y, level->Width(), level->Height());
  level->SetVisible(true);
  return true;
}

TMenuItem* TMenuSession::Run() {
  // Open has to come first; without a filled first level there is nothing to run.
  if (FLevels.empty() || FLevels.front()->RowCount() == 0) return nullptr;
  TMenuLevel* first = FLevels.front();
  // The first level holds the capture for the whole loop, so presses outside the menu arrive here
  // too and can cancel it.
  first->Capture(true);
  Messages::TApplication* app = Messages::Application();
  while (!FDone && !app->Terminated()) app->HandleMessage();
  first->Capture(false);
  return FChosen;
}

// The deepest level is searched first, since a submenu may overlap its parent. Local is written
// only on a hit.
int TMenuSession::LevelAt(TPoint At, TPoint& Local) const {
  for (int i = LevelCount(); i-- > 0;) {
    const TMenuLevel* l = Level(i);
    if (l->BoundsRect().Contains(At)) {
      Local = TPoint{At.X - l->Left(), At.Y - l->Top()};
      return i;
    }
  }
  return -1;
}

void TMenuSession::MouseMove(TPoint At) {
  TPoint local;
  const int li = LevelAt(At, local);
  if (li < 0) return;
  TMenuLevel* level = Level(li);
  const int row = level->RowAt(local);
  // Over a separator, a disabled row or the border, the highlight and an open submenu stay as they
  // are.
  if (!level->Selectable(row)) return;
  if (row != level->Hot()) {
    level->SetHot(row);
    // The deeper levels belonged to the row highlighted before, so they go when the highlight
    // moves.
    CloseAfter(li);
  }
  // Only the deepest level opens a submenu here. Moving within a row whose submenu is already open
  // therefore does not rebuild it.
  if (LevelCount() == li + 1 && TMenuLevel::HasSubmenu(level->RowItem(row))) OpenSubmenu(li, false);
}

void TMenuSession::MouseDown(TPoint At) {
  TPoint local;
  const int li = LevelAt(At, local);
  if (li < 0) {
    Cancel();
    return;
  }
  // A press on an item with a submenu opens it; an item is chosen on the release.
  MouseMove(At);
}

void TMenuSession::MouseUp(TPoint At) {
  TPoint local;
  const int li = LevelAt(At, local);
  // A release outside the levels is ignored; only a press there cancels the menu.
  if (li < 0) return;
  TMenuLevel* level = Level(li);
  const int row = level->RowAt(local);
  if (level->Selectable(row) && !TMenuLevel::HasSubmenu(level->RowItem(row))) Choose(level->RowItem(row));
}

// Keys act on the deepest open level, wherever the mouse is. The result tells KeyDown whether the
// key was used.
bool TMenuSession::Key(uint16_t Key, TShiftState Shift) {
  if (FLevels.empty() || FDone) return false;
  const int li = LevelCount() - 1;
  TMenuLevel* level = Level(li);
  switch (Key) {
    case Controls::VK_DOWN:
    case Controls::VK_UP:
      level->SetHot(level->NextSelectable(level->Hot(), Key == Controls::VK_DOWN ? 1 : -1));
      return true;
    case Controls::VK_RIGHT:
      if (level->Hot() >= 0 && TMenuLevel::HasSubmenu(level->RowItem(level->Hot()))) OpenSubmenu(li, true);
      return true;
    case Controls::VK_LEFT:
      if (li > 0) CloseAfter(li - 1);
      return true;
    case Controls::VK_ESCAPE:
      if (li > 0)
        CloseAfter(li - 1);
      else
        Cancel();
      return true;
    case Controls::VK_RETURN:
    case Controls::VK_SPACE:
      Activate(li);
      return true;
    default: break;
  }
  // The key codes of letters and digits equal their upper-case ASCII codes, which is the form
  // HotkeyOf returns.
  const bool letter = (Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9');
  if (!letter || Shift.Contains(Controls::ssCtrl)) return false;
  // The items whose hotkey is the letter: the only one acts, several take turns.
  std::vector<int> rows;
  for (int i = 0; i < level->RowCount(); ++i)
    if (level->Selectable(i) && HotkeyOf(level->RowItem(i)->Caption()) == static_cast<char>(Key)) rows.push_back(i);
  // A letter that matches nothing still counts as used.
  if (rows.empty()) return true;
  if (rows.size() == 1) {
    level->SetHot(rows.front());
    Activate(li);
    return true;
  }
  // The rows were collected in ascending order, so this finds the next match below the highlight.
  // With rows 1, 4 and 6, a highlight on 4 moves to 6, then wraps to 1; no highlight (-1) also
  // gives 1.
  auto next = std::upper_bound(rows.begin(), rows.end(), level->Hot());
  level->SetHot(next == rows.end() ? rows.front() : *next);
  return true;
}

void TMenuSession::Activate(int Li) {
  TMenuLevel* level = Level(Li);
  if (level->Hot() < 0) return;
  TMenuItem* item = level->RowItem(level->Hot());
  if (TMenuLevel::HasSubmenu(item))
    OpenSubmenu(Li, true);
  else
    Choose(item);
}

// First is set for the keyboard, which needs a highlighted row to continue from. The mouse opens
// the submenu with no row highlighted.
void TMenuSession::OpenSubmenu(int Li, bool First) {
  CloseAfter(Li);
  TMenuLevel* parent = Level(Li);
  if (parent->Hot() < 0) return;
  auto* level = TMenuLevel::Create(nullptr);
  FLevels.push_back(level);
  level->Build(this, parent->RowItem(parent->Hot()));
  TRect row = parent->RowRect(parent->Hot());
  // RowRect is relative to the parent level, while PlaceSubmenu expects screen coordinates.
  row = Graphics::Bounds(row.Left + parent->Left(), row.Top + parent->Top(), row.Width(), row.Height());
  const TPoint p = PlaceSubmenu(parent->BoundsRect(), row, level->Width(), level->Height(), ScreenRect());
  level->SetBounds(p.X, p.Y, level->Width(), level->Height());
  level->SetVisible(true);
  if (First) level->SetHot(level->NextSelectable(-1, 1));
}

// Keeps levels 0 to Li and closes the deeper ones, last first. They are hidden but not freed,
// because a key handled by a submenu can close that same submenu while its KeyDown is still
// running; the destructor frees them later.
void TMenuSession::CloseAfter(int Li) {
  while (LevelCount() > Li + 1) {
    TMenuLevel* last = FLevels.back();
    FLevels.pop_back();
    last->SetVisible(false);
    FClosed.push_back(last);
  }
}

// Only records the result. The loop in Run sees FDone once the current message has been handled.
void TMenuSession::Choose(TMenuItem* Item) {
  FChosen = Item;
  FDone = true;
}

void TMenuSession::Cancel() {
  FChosen = nullptr;
  FDone = true;
}

// ---------------------------------------------------------------------------------------
// The display provider's menus

System::TObject* TDisplayProvider::ChooseMenuItem(System::TObject& Menu, int X, int Y) {
  auto* menu = dynamic_cast<Menus::TMenu*>(&Menu);
  // Anything that is not a TMenu, or a call with no active display, is left to the default
  // provider.
  if (!menu || !Display::Active()) return TDefaultProvider::ChooseMenuItem(Menu, X, Y);
  // The session lives on the stack, so its windows are freed on return. The chosen item comes from
  // the menu itself and outlives them.
  TMenuSession session(menu->Items());
  if (!session.Open(TPoint{X, Y})) return nullptr;
  return session.Run();
}

}  // namespace vexa::Display
