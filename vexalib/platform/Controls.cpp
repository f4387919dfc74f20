#include "vexalib/platform/Controls.h"

#include <algorithm>
#include <cstdint>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "vexalib/platform/Display.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Menus.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/Threads.h"

using namespace vexa::System;
using namespace vexa::Messages;
using vexa::SysUtils::EInvalidOperation;
using vexa::SysUtils::EListError;

namespace vexa::Controls {

namespace {

// The modifier keys the simulated keyboard holds down.
TShiftState GKeyboard;

// The mouse capture: the control a held button was pressed on, and that button's bit.
TControl* GCapture = nullptr;
uintptr_t GCaptureButton = 0;

// The installed control hooks, in the order they were installed.
struct THookEntry {
  TWinControl* Root;
  TControlHook* Hook;
};
std::vector<THookEntry> GHooks;

// Offers Msg, about to reach Target, to the hooks of Target's top-level control, latest
// first; true when one took it. A hook may remove hooks while it runs.
bool HookTakes(TControl* Target, TMessage& Msg) {
  if (GHooks.empty()) return false;
  TWinControl* root = GetParentForm(Target);
  if (!root) return false;
  for (std::size_t i = GHooks.size(); i-- > 0;) {
    if (i >= GHooks.size()) continue;
    const THookEntry e = GHooks[i];
    if (e.Root == root && e.Hook->HookMessage(root, Target, Msg)) return true;
  }
  return false;
}

void PaintHooks(TWinControl* Root, TCanvas& ACanvas);

// Holds Shift's modifiers on the simulated keyboard while it lives.
class TKeyboardScope {
 public:
  explicit TKeyboardScope(TShiftState Shift) : FSaved(GKeyboard) {
    GKeyboard = Shift * TShiftState{ssShift, ssCtrl, ssAlt};
  }
  ~TKeyboardScope() { GKeyboard = FSaved; }
  TKeyboardScope(const TKeyboardScope&) = delete;
  TKeyboardScope& operator=(const TKeyboardScope&) = delete;

 private:
  TShiftState FSaved;
};

constexpr intptr_t KF_ALTDOWN = intptr_t(1) << 29;

intptr_t KeyDownData() { return 1 | (GKeyboard.Contains(ssAlt) ? KF_ALTDOWN : 0); }
intptr_t KeyUpData() { return KeyDownData() | (intptr_t(1) << 30) | (intptr_t(1) << 31); }

uintptr_t MouseKeys(TShiftState Shift) {
  uintptr_t keys = 0;
  if (Shift.Contains(ssShift)) keys |= MK_SHIFT;
  if (Shift.Contains(ssCtrl)) keys |= MK_CONTROL;
  return keys;
}

// Every control from A up to (not including) Stop is visible and enabled.
bool ChainUsable(const TControl* A, const TControl* Stop) {
  for (const TControl* c = A; c && c != Stop; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

Forms::TForm* FormOf(const TControl* A) { return Forms::GetParentForm(A); }

// The top-left corner of C's bounds in the client coordinates of Ancestor (which
// contains C).
TPoint OffsetIn(const TControl* C, const TWinControl* Ancestor) {
  TPoint p{C->Left(), C->Top()};
  for (const TWinControl* par = C->Parent(); par && par != Ancestor; par = par->Parent()) {
    TPoint co = par->ClientOrigin();
    p.X += par->Left() + co.X;
    p.Y += par->Top() + co.Y;
  }
  return p;
}

// A point of Root's client area in the client coordinates of Target (inside Root).
TPoint RootToClient(const TWinControl* Root, const TControl* Target, TPoint P) {
  if (Target == Root) return P;
  TPoint off = OffsetIn(Target, Root);
  TPoint co = Target->ClientOrigin();
  return TPoint{P.X - off.X - co.X, P.Y - off.Y - co.Y};
}

// Where keys for Target go: a form's active control, else Target.
TWinControl* KeyTarget(TWinControl* Target) {
  if (auto* form = dynamic_cast<Forms::TForm*>(Target))
    if (form->ActiveControl()) return form->ActiveControl();
  return Target;
}

// The character a key gives, or 0.
char KeyChar(uint16_t Key, TShiftState Shift) {
  if (Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) return 0;
  bool shifted = Shift.Contains(ssShift);
  if (Key >= 'A' && Key <= 'Z') return shifted ? char(Key) : char(Key - 'A' + 'a');
  if (Key >= '0' && Key <= '9') return shifted ? ")!@#$%^&*("[Key - '0'] : char(Key);
  switch (Key) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return '\x1b';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    default: return 0;
  }
}

struct TMouseMsgs {
  uint32_t Down;
  uint32_t Up;
  uint32_t DblClk;
  uintptr_t Bit;
};

TMouseMsgs MouseMsgs(TMouseButton Button) {
  switch (Button) {
    case mbRight: return {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, MK_RBUTTON};
    case mbMiddle: return {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, MK_MBUTTON};
    default: return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, MK_LBUTTON};
  }
}

// Alignment: whether C1 goes before C2 within the group of one alignment.
bool InsertBefore(const TControl* C1, const TControl* C2, TAlign AAlign) {
  switch (AAlign) {
    case alTop: return C1->Top() < C2->Top();
    case alBottom: return C1->Top() + C1->Height() >= C2->Top() + C2->Height();
    case alLeft: return C1->Left() < C2->Left();
    case alRight: return C1->Left() + C1->Width() >= C2->Left() + C2->Width();
    default: return false;
  }
}

}  // namespace

int GetSystemMetrics(int AIndex) noexcept {
  switch (AIndex) {
    case SM_CXSCREEN: return Forms::Screen()->Width();
    case SM_CYSCREEN: return Forms::Screen()->Height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    default: return 0;
  }
}

int16_t GetKeyState(int VirtKey) noexcept {
  bool down = (VirtKey == VK_SHIFT && GKeyboard.Contains(ssShift)) ||
              (VirtKey == VK_CONTROL && GKeyboard.Contains(ssCtrl)) || (VirtKey == VK_MENU && GKeyboard.Contains(ssAlt));
  return down ? int16_t(-32768) : int16_t(0);
}

TShiftState KeyDataToShiftState(intptr_t KeyData) noexcept {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if ((KeyData & KF_ALTDOWN) || GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

TShiftState KeysToShiftState(uintptr_t Keys) noexcept {
  TShiftState s;
  if (Keys & MK_SHIFT) s.Include(ssShift);
  if (Keys & MK_CONTROL) s.Include(ssCtrl);
  if (Keys & MK_LBUTTON) s.Include(ssLeft);
  if (Keys & MK_RBUTTON) s.Include(ssRight);
  if (Keys & MK_MBUTTON) s.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

// ---------------------------------------------------------------------------------------
// TControl

TControl::TControl(Classes::TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
  FFont->OnChange = MakeEvent<&TControl::OwnFontChanged>(this);
}

TControl::~TControl() {
  // Deleted without Free: leave the parent's lists without calling anything virtual.
  if (FParent) {
    auto& list = FParent->FControls;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    auto& tabs = FParent->FTabList;
    tabs.erase(std::remove(tabs.begin(), tabs.end(), static_cast<TControl*>(this)), tabs.end());
    FParent = nullptr;
  }
  if (FFont) FFont->OnChange = {};
  if (GCapture == this) GCapture = nullptr;
}

void TControl::BeforeDestruction() {
  FPopupMenu = nullptr;
  if (GCapture == this) GCapture = nullptr;
  try {
    SetParent(nullptr);
  } catch (...) {
    std::fputs("TControl: exception while leaving the parent ignored\n", stderr);
  }
  inherited::BeforeDestruction();
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (AParent && (static_cast<TControl*>(AParent) == this ||
                  (Is<TWinControl>(this) && static_cast<TWinControl*>(this)->ContainsControl(AParent))))
    throw EInvalidOperation("A control cannot have itself or one of its children as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) {
    AParent->InsertControl(this);
    if (FParentFont) ParentFontChanged();
    if (FParentColor) SetParentColor(true);
  }
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  bool sized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  Invalidate();
  if (sized) {
    if (auto* self = dynamic_cast<TWinControl*>(this)) self->AlignControl(nullptr);
    Resized();
  }
  // Any move may matter to the parent's layout (its aligned children, a form's AutoSize).
  if (FParent) FParent->AlignControl(this);
  // A top-level control's window follows it on a display.
  if (!FParent && FVisible)
    if (Display::TDisplay* d = Display::Active())
      if (auto* self = dynamic_cast<TWinControl*>(this)) d->FormMoved(self);
}

TRect TControl::ClientRect() const { return Graphics::Rect(0, 0, FWidth, FHeight); }

void TControl::SetClientWidth(int32_t Value) { SetWidth(Value + FWidth - ClientWidth()); }

void TControl::SetClientHeight(int32_t Value) { SetHeight(Value + FHeight - ClientHeight()); }

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  if (FParent) FParent->AlignControl(this);
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  if (!Value) {
    Forms::TForm* form = FormOf(this);
    if (form && form != this) form->DefocusControl(this, false);
  }
  FVisible = Value;
  Invalidate();
  if (FParent) {
    FParent->Invalidate();
    FParent->AlignControl(this);
  }
}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  if (!Value) {
    Forms::TForm* form = FormOf(this);
    if (form && form != this) form->DefocusControl(this, false);
  }
  FEnabled = Value;
  Invalidate();
}

bool TControl::Showing() const noexcept {
  for (const TControl* c = this; c; c = c->FParent)
    if (!c->FVisible) return false;
  return true;
}

void TControl::SetText(const std::string& Value) {
  if (GetText() == Value) return;
  FText = Value;
  TextChanged();
}

void TControl::SetColor(TColor Value) {
  if (Value == FColor && !FParentColor) return;
  FColor = Value;
  FParentColor = false;
  Invalidate();
  if (auto* self = dynamic_cast<TWinControl*>(this))
    for (TControl* c : self->FControls)
      if (c->FParentColor) c->SetParentColor(true);
}

void TControl::SetParentColor(bool Value) {
  FParentColor = Value;
  if (!Value || !FParent) return;
  FColor = FParent->FColor;
  Invalidate();
  if (auto* self = dynamic_cast<TWinControl*>(this))
    for (TControl* c : self->FControls)
      if (c->FParentColor) c->SetParentColor(true);
}

TColor TControl::EffectiveColor() const {
  return FParentColor && FParent ? FParent->EffectiveColor() : FColor;
}

void TControl::SetFont(TFont* Value) {
  if (Value) FFont->Assign(Value);
}

void TControl::SetParentFont(bool Value) {
  if (Value == FParentFont) return;
  FParentFont = Value;
  if (Value) ParentFontChanged();
}

void TControl::OwnFontChanged(TObject*) {
  if (!FSettingParentFont) FParentFont = false;
  FontChanged();
  if (auto* self = dynamic_cast<TWinControl*>(this))
    for (TControl* c : self->FControls) c->ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent) return;
  FSettingParentFont = true;
  try {
    FFont->Assign(FParent->FFont.get());  // OnChange passes it on
  } catch (...) {
    FSettingParentFont = false;
    throw;
  }
  FSettingParentFont = false;
}

void TControl::SetPopupMenu(Menus::TPopupMenu* Value) {
  if (Value == FPopupMenu) return;
  // The old menu keeps its free notification: it may watch this control too.
  FPopupMenu = Value;
  if (Value) Value->FreeNotification(this);
}

void TControl::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  if (Operation == Classes::opRemove && AComponent && AComponent == FPopupMenu) FPopupMenu = nullptr;
  inherited::Notification(AComponent, Operation);
}

intptr_t TControl::Perform(uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  if (HookTakes(this, m)) return m.Result;
  Dispatch(m);
  return m.Result;
}

void TControl::Dispatch(TMessage& Msg) {
  auto pos = [&] { return LParamToPoint(Msg.LParam); };
  switch (Msg.Msg) {
    case WM_LBUTTONDOWN: {
      TPoint p = pos();
      FPressed = true;
      MouseDown(mbLeft, KeysToShiftState(Msg.WParam), p.X, p.Y);
      return;
    }
    case WM_LBUTTONUP: {
      TPoint p = pos();
      bool pressed = FPressed;
      FPressed = false;
      if (pressed && ClientRect().Contains(p)) Click();
      MouseUp(mbLeft, KeysToShiftState(Msg.WParam), p.X, p.Y);
      return;
    }
    case WM_LBUTTONDBLCLK: {
      TPoint p = pos();
      DblClick();
      MouseDown(mbLeft, KeysToShiftState(Msg.WParam) + TShiftState{ssDouble}, p.X, p.Y);
      return;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: {
      TPoint p = pos();
      TShiftState s = KeysToShiftState(Msg.WParam);
      if (Msg.Msg == WM_RBUTTONDBLCLK || Msg.Msg == WM_MBUTTONDBLCLK) s.Include(ssDouble);
      bool right = Msg.Msg == WM_RBUTTONDOWN || Msg.Msg == WM_RBUTTONDBLCLK;
      MouseDown(right ? mbRight : mbMiddle, s, p.X, p.Y);
      return;
    }
    case WM_RBUTTONUP: {
      TPoint p = pos();
      MouseUp(mbRight, KeysToShiftState(Msg.WParam), p.X, p.Y);
      TPoint sp = ClientToScreen(p);
      Perform(WM_CONTEXTMENU, 0, PointToLParam(sp.X, sp.Y));
      return;
    }
    case WM_MBUTTONUP: {
      TPoint p = pos();
      MouseUp(mbMiddle, KeysToShiftState(Msg.WParam), p.X, p.Y);
      return;
    }
    case WM_MOUSEMOVE: {
      TPoint p = pos();
      MouseMove(KeysToShiftState(Msg.WParam), p.X, p.Y);
      return;
    }
    case WM_MOUSEWHEEL: {
      // Unhandled, the turn goes on to the parent, as the desktop passes it on.
      const TShiftState shift = KeysToShiftState(Msg.WParam & 0xFFFF);
      const int32_t delta = int16_t(uint16_t((Msg.WParam >> 16) & 0xFFFF));
      Msg.Result = DoMouseWheel(shift, delta, pos()) ? 1 : 0;
      if (!Msg.Result && FParent) Msg.Result = FParent->Perform(WM_MOUSEWHEEL, Msg.WParam, Msg.LParam);
      return;
    }
    case WM_CONTEXTMENU: {
      // The control's popup menu, else the parent's turn, as on the desktop.
      if (FPopupMenu && FPopupMenu->AutoPopup()) {
        TPoint sp = pos();
        FPopupMenu->SetPopupComponent(this);
        FPopupMenu->Popup(sp.X, sp.Y);
        Msg.Result = 1;
      } else if (FParent) {
        Msg.Result = FParent->Perform(WM_CONTEXTMENU, Msg.WParam, Msg.LParam);
      }
      return;
    }
    case WM_SETTEXT:
      SetText(Msg.LParam ? reinterpret_cast<const char*>(Msg.LParam) : "");
      Msg.Result = 1;
      return;
    case WM_GETTEXT: {
      // Copies at most WParam - 1 characters and a terminating zero; Result the count.
      std::string text = GetText();
      if (Msg.WParam == 0 || !Msg.LParam) return;
      std::size_t n = std::min<std::size_t>(text.size(), Msg.WParam - 1);
      char* buf = reinterpret_cast<char*>(Msg.LParam);
      std::memcpy(buf, text.data(), n);
      buf[n] = '\0';
      Msg.Result = static_cast<intptr_t>(n);
      return;
    }
    default:
      inherited::Dispatch(Msg);
  }
}

void TControl::Invalidate() {
  ++FInvalidateCount;
  // On a display, the control's rectangle of its form's window needs painting (the
  // display is the main thread's).
  if (!Threads::IsMainThread()) return;
  if (Display::TDisplay* d = Display::Active(); d && Showing()) {
    TWinControl* root = GetParentForm(this);
    if (!root) return;
    TPoint at{};
    if (root != this) {
      at = OffsetIn(this, root);
      TPoint co = root->ClientOrigin();
      at.X += co.X;
      at.Y += co.Y;
    }
    d->Invalidate(root, Graphics::Bounds(at.X, at.Y, FWidth, FHeight));
  }
}

TPoint TControl::ClientToScreen(TPoint P) const {
  for (const TControl* c = this; c; c = c->FParent) {
    TPoint co = c->ClientOrigin();
    P.X += c->FLeft + co.X;
    P.Y += c->FTop + co.Y;
  }
  return P;
}

TPoint TControl::ScreenToClient(TPoint P) const {
  TPoint origin = ClientToScreen(TPoint{});
  return TPoint{P.X - origin.X, P.Y - origin.Y};
}

void TControl::BringToFront() {
  if (!FParent) return;
  auto& list = FParent->FControls;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  list.push_back(this);
  FParent->Invalidate();
}

void TControl::SendToBack() {
  if (!FParent) return;
  auto& list = FParent->FControls;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  list.insert(list.begin(), this);
  FParent->Invalidate();
}

namespace {

// Keeps a canvas's origin, clip, font, pen and brush, and gives them back.
class TCanvasKeeper {
 public:
  explicit TCanvasKeeper(TCanvas& ACanvas) : FCanvas(ACanvas) {
    FFont.Assign(ACanvas.Font());
    FPen.Assign(ACanvas.Pen());
    FBrush.Assign(ACanvas.Brush());
    ACanvas.SaveState();
  }
  ~TCanvasKeeper() {
    FCanvas.RestoreState();
    try {
      FCanvas.Font()->Assign(&FFont);
      FCanvas.Pen()->Assign(&FPen);
      FCanvas.Brush()->Assign(&FBrush);
    } catch (...) {
      std::fputs("TControl: could not restore a canvas\n", stderr);
    }
  }
  TCanvasKeeper(const TCanvasKeeper&) = delete;
  TCanvasKeeper& operator=(const TCanvasKeeper&) = delete;

 private:
  TCanvas& FCanvas;
  Graphics::TFont FFont;
  Graphics::TPen FPen;
  Graphics::TBrush FBrush;
};

// Moves the canvas to the control at (X, Y), clips it there and gives it the control's
// font, colour and a plain pen.
void PrepareCanvas(TCanvas& ACanvas, const TControl& C, TColor AColor, int32_t X, int32_t Y) {
  ACanvas.SetOrigin(TPoint{X, Y});
  ACanvas.IntersectClipRect(Graphics::Rect(0, 0, C.Width(), C.Height()));
  ACanvas.Font()->Assign(C.Font());
  ACanvas.Brush()->SetStyle(Graphics::bsSolid);
  ACanvas.Brush()->SetColor(AColor);
  ACanvas.Pen()->SetStyle(Graphics::psSolid);
  ACanvas.Pen()->SetMode(Graphics::pmCopy);
  ACanvas.Pen()->SetWidth(1);
  ACanvas.Pen()->SetColor(Graphics::clBlack);
}

}  // namespace

void TControl::PaintTo(TCanvas& ACanvas, int32_t X, int32_t Y) {
  TCanvasKeeper keep(ACanvas);
  PrepareCanvas(ACanvas, *this, EffectiveColor(), X, Y);
  Paint(ACanvas);
}

Graphics::TBitmap* TControl::RenderToBitmap() {
  TOwned<Graphics::TBitmap> bmp(Graphics::TBitmap::Create(FWidth, FHeight));
  PaintTo(*bmp->Canvas(), 0, 0);
  return bmp.release();
}

void TControl::SaveAsPNG(const std::string& FileName) {
  TOwned<Graphics::TBitmap> bmp(RenderToBitmap());
  bmp->SaveToFile(FileName);
}

void TControl::Click() { OnClick(this); }

void TControl::DblClick() { OnDblClick(this); }

void TControl::Paint(TCanvas& ACanvas) { (void)ACanvas; }

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) { OnMouseMove(this, Shift, X, Y); }

bool TControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  bool handled = false;
  OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  if (handled) return true;
  FWheelRest += WheelDelta;
  if (FWheelRest > -WHEEL_DELTA && FWheelRest < WHEEL_DELTA) return WheelScroll(0, Shift);
  // The control may go away while a notch scrolls it: the remainder is kept first.
  const int32_t notches = FWheelRest / WHEEL_DELTA;
  FWheelRest -= notches * WHEEL_DELTA;
  HWND self = 0;
  if (auto* w = dynamic_cast<TWinControl*>(this)) self = w->Handle();
  for (int32_t i = 0; i < (notches < 0 ? -notches : notches); ++i) {
    if (self && FindHandleObject(self) != this) break;
    handled = (notches > 0 ? DoMouseWheelUp(Shift, MousePos) : DoMouseWheelDown(Shift, MousePos)) || handled;
  }
  return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  OnMouseWheelDown(this, Shift, MousePos, handled);
  return handled || WheelScroll(-1, Shift);
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  OnMouseWheelUp(this, Shift, MousePos, handled);
  return handled || WheelScroll(1, Shift);
}

bool TControl::WheelScroll(int32_t Notches, TShiftState Shift) {
  (void)Notches;
  (void)Shift;
  return false;
}

// ---------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(Classes::TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  if (FHandle) ReleaseHandle(FHandle);
  FHandle = 0;
  for (TControl* c : FControls) c->FParent = nullptr;
  FControls.clear();
  FTabList.clear();
}

void TWinControl::BeforeDestruction() {
  if (FHandle) {
    ReleaseHandle(FHandle);
    FHandle = 0;
  }
  // The owned components go first (the owner's teardown), then the children that
  // somebody else owns: a windowed control frees every child it still holds.
  inherited::BeforeDestruction();
  FreeChildren();
}

void TWinControl::FreeChildren() noexcept {
  while (!FControls.empty()) {
    TControl* c = FControls.back();
    c->Free();  // leaves this list through RemoveControl
    if (!FControls.empty() && FControls.back() == c) {
      FControls.pop_back();
      c->FParent = nullptr;
    }
  }
}

HWND TWinControl::Handle() {
  if (!FHandle) FHandle = AllocateHandle(this);
  return FHandle;
}

TControl* TWinControl::Controls(int Index) const {
  if (Index < 0 || Index >= ControlCount())
    throw EListError("Control index out of bounds (" + std::to_string(Index) + ")");
  return FControls[static_cast<std::size_t>(Index)];
}

bool TWinControl::ContainsControl(const TControl* AControl) const noexcept {
  for (const TControl* c = AControl; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

TControl* TWinControl::ControlAtPos(TPoint P, bool AllowDisabled) const {
  // Windowed children lie above the graphic ones; within each kind the front comes first.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
      TControl* c = *it;
      bool windowed = Is<TWinControl>(c);
      if (windowed != (pass == 0)) continue;
      if (!c->Visible() || (!c->Enabled() && !AllowDisabled)) continue;
      if (!c->BoundsRect().Contains(P)) continue;
      if (windowed) {
        auto* w = static_cast<TWinControl*>(c);
        TPoint co = w->ClientOrigin();
        TPoint inner{P.X - c->Left() - co.X, P.Y - c->Top() - co.Y};
        if (w->ClientRect().Contains(inner))
          if (TControl* deeper = w->ControlAtPos(inner, AllowDisabled)) return deeper;
      }
      return c;
    }
  }
  return nullptr;
}

void TWinControl::InsertControl(TControl* AControl) {
  FControls.push_back(AControl);
  AControl->FParent = this;
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    int32_t wanted = w->FTabOrderWanted;
    w->FTabOrderWanted = -1;
    if (wanted >= 0 && wanted < static_cast<int32_t>(FTabList.size()))
      FTabList.insert(FTabList.begin() + wanted, w);
    else
      FTabList.push_back(w);
  }
  Invalidate();
  AlignControl(AControl);
}

void TWinControl::RemoveControl(TControl* AControl) {
  if (!IsDestroying())
    if (Forms::TForm* form = FormOf(this)) form->DefocusControl(AControl, true);
  FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), AControl), FTabList.end());
  AControl->FParent = nullptr;
  if (IsDestroying()) return;
  Invalidate();
  AlignControl(nullptr);
}

int32_t TWinControl::TabOrder() const noexcept {
  if (!Parent()) return FTabOrderWanted;
  const auto& tabs = Parent()->FTabList;
  auto it = std::find(tabs.begin(), tabs.end(), this);
  return it == tabs.end() ? -1 : static_cast<int32_t>(it - tabs.begin());
}

void TWinControl::SetTabOrder(int32_t Value) {
  // Without a parent, and while a form file is read (the later controls are not in the
  // tab list yet), the order waits: for the parent, and for the parent's Loaded.
  if (!Parent() || ComponentState().Contains(Classes::csReading)) {
    FTabOrderWanted = Value;
    return;
  }
  auto& tabs = Parent()->FTabList;
  tabs.erase(std::remove(tabs.begin(), tabs.end(), this), tabs.end());
  if (Value < 0 || Value >= static_cast<int32_t>(tabs.size()))
    tabs.push_back(this);
  else
    tabs.insert(tabs.begin() + Value, this);
}

void TWinControl::SetCtl3D(bool Value) {
  if (Value == FCtl3D) return;
  FCtl3D = Value;
  Invalidate();
}

bool TWinControl::CanFocus() const {
  Forms::TForm* form = FormOf(this);
  return form && ChainUsable(this, form) && form->Enabled();
}

bool TWinControl::Focused() const {
  Forms::TForm* form = FormOf(this);
  return form && form->ActiveControl() == this && Forms::Screen()->HoldsKeyboard(form);
}

void TWinControl::SetFocus() {
  Forms::TForm* form = FormOf(this);
  if (!form) throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  form->SetActiveControl(this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& AList) const {
  for (TWinControl* c : FTabList) {
    AList.push_back(c);
    c->GetTabOrderList(AList);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int count = static_cast<int>(list.size());
  auto found = std::find(list.begin(), list.end(), CurControl);
  int start = found == list.end() ? (GoForward ? count - 1 : 0) : static_cast<int>(found - list.begin());
  int i = start;
  do {
    i = GoForward ? (i + 1) % count : (i + count - 1) % count;
    TWinControl* c = list[static_cast<std::size_t>(i)];
    if (c->CanFocus() && (!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this)) return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  if (TWinControl* next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) next->SetFocus();
}

void TWinControl::AlignControl(TControl* AControl) {
  if (FAligning || IsDestroying()) return;
  if (FAlignLevel > 0 || IsLoading()) {
    FAlignPending = true;
    return;
  }
  FAligning = true;
  try {
    TRect r = AlignRect();
    AlignControls(AControl, r);
  } catch (...) {
    FAligning = false;
    FAlignPending = false;
    throw;
  }
  FAligning = false;
  FAlignPending = false;
  ControlsAligned();
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::EnableAlign() {
  if (FAlignLevel > 0 && --FAlignLevel == 0 && FAlignPending) Realign();
}

void TWinControl::Loaded() {
  inherited::Loaded();
  // The tab orders read for the children, all of them now read.
  if (std::any_of(FTabList.begin(), FTabList.end(), [](const TWinControl* w) { return w->FTabOrderWanted >= 0; })) {
    auto key = [](const TWinControl* w) { return w->FTabOrderWanted < 0 ? INT32_MAX : w->FTabOrderWanted; };
    std::stable_sort(FTabList.begin(), FTabList.end(),
                     [&](const TWinControl* a, const TWinControl* b) { return key(a) < key(b); });
    for (TWinControl* w : FTabList) w->FTabOrderWanted = -1;
  }
  Realign();
}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  std::vector<TControl*> group;
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    group.clear();
    if (AControl && AControl->FAlign == align && AControl->FVisible && AControl->FParent == this)
      group.push_back(AControl);
    for (TControl* c : FControls) {
      if (c == AControl || c->FAlign != align || !c->FVisible) continue;
      auto at = group.begin();
      while (at != group.end() && !InsertBefore(c, *at, align)) ++at;
      group.insert(at, c);
    }
    for (TControl* c : group) {
      int32_t w = Rect.Right - Rect.Left;
      if (w < 0 || align == alLeft || align == alRight) w = c->FWidth;
      int32_t h = Rect.Bottom - Rect.Top;
      if (h < 0 || align == alTop || align == alBottom) h = c->FHeight;
      int32_t x = Rect.Left;
      int32_t y = Rect.Top;
      switch (align) {
        case alTop: Rect.Top += h; break;
        case alBottom:
          Rect.Bottom -= h;
          y = Rect.Bottom;
          break;
        case alLeft: Rect.Left += w; break;
        case alRight:
          Rect.Right -= w;
          x = Rect.Right;
          break;
        default: break;
      }
      c->SetBounds(x, y, w, h);
      // A control that did not take the size leaves the rest of the room as it is.
      if (c->FWidth != w || c->FHeight != h) {
        switch (align) {
          case alTop: Rect.Top -= h - c->FHeight; break;
          case alBottom: Rect.Bottom += h - c->FHeight; break;
          case alLeft: Rect.Left -= w - c->FWidth; break;
          case alRight: Rect.Right += w - c->FWidth; break;
          default: break;
        }
      }
    }
  }
}

void TWinControl::Command(uint16_t Notification, TControl* Sender) {
  if (!Parent()) return;
  TWinControl* sender = dynamic_cast<TWinControl*>(Sender);
  HWND wnd = sender ? sender->Handle() : 0;
  Parent()->Perform(WM_COMMAND, MakeWParam(uint16_t(wnd & 0xFFFF), Notification), static_cast<intptr_t>(wnd));
}

bool TWinControl::DoKeyDown(uint16_t& Key, TShiftState Shift) {
  TWinControl* top = GetParentForm(this);
  if (top && top != this && top->WantsKeyPreview() && top->DoKeyDown(Key, Shift)) return true;
  OnKeyDown(this, Key, Shift);
  if (Key == 0) return true;
  KeyDown(Key, Shift);
  return Key == 0;
}

bool TWinControl::DoKeyUp(uint16_t& Key, TShiftState Shift) {
  TWinControl* top = GetParentForm(this);
  if (top && top != this && top->WantsKeyPreview() && top->DoKeyUp(Key, Shift)) return true;
  OnKeyUp(this, Key, Shift);
  if (Key == 0) return true;
  KeyUp(Key, Shift);
  return Key == 0;
}

bool TWinControl::DoKeyPress(char& Key) {
  TWinControl* top = GetParentForm(this);
  if (top && top != this && top->WantsKeyPreview() && top->DoKeyPress(Key)) return true;
  OnKeyPress(this, Key);
  if (Key == 0) return true;
  KeyPress(Key);
  return Key == 0;
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  (void)Key;
  (void)Shift;
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
  (void)Key;
  (void)Shift;
}

void TWinControl::KeyPress(char& Key) { (void)Key; }

void TWinControl::Dispatch(TMessage& Msg) {
  switch (Msg.Msg) {
    case WM_KEYDOWN: {
      uint16_t key = static_cast<uint16_t>(Msg.WParam & 0xFFFF);
      TShiftState shift = KeyDataToShiftState(Msg.LParam);
      Msg.Result = 0;
      // Menu shortcuts come before everything else, as on the desktop toolkit.
      if (TWinControl* form = GetParentForm(this); form && form->MenuKey(key, shift)) {
        Msg.Result = 1;
        return;
      }
      if (DoKeyDown(key, shift)) return;
      intptr_t mask = 0;
      switch (key) {
        case VK_TAB: mask = DLGC_WANTTAB; break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: mask = DLGC_WANTARROWS; break;
        case VK_RETURN:
        case VK_ESCAPE: mask = DLGC_WANTALLKEYS; break;
        default: break;
      }
      if (mask != 0 && (Perform(WM_GETDLGCODE) & mask) != 0) return;
      TWinControl* top = GetParentForm(this);
      if (top && top->DialogKey(key, shift)) Msg.Result = 1;
      return;
    }
    case WM_KEYUP: {
      uint16_t key = static_cast<uint16_t>(Msg.WParam & 0xFFFF);
      DoKeyUp(key, KeyDataToShiftState(Msg.LParam));
      Msg.Result = 0;
      return;
    }
    case WM_CHAR: {
      char ch = static_cast<char>(Msg.WParam & 0xFF);
      DoKeyPress(ch);
      Msg.Result = 0;
      return;
    }
    case WM_GETDLGCODE:
      Msg.Result = DialogCode();
      return;
    case CM_ENTER:
      DoEnter();
      return;
    case CM_EXIT:
      DoExit();
      return;
    case WM_LBUTTONDOWN:
      // A control that takes part in tab order takes the focus when it is pressed.
      if (FTabStop && !Focused() && CanFocus()) SetFocus();
      inherited::Dispatch(Msg);
      return;
    case WM_COMMAND: {
      auto* sender = dynamic_cast<TControl*>(FindHandleObject(static_cast<HWND>(Msg.LParam)));
      Command(static_cast<uint16_t>((Msg.WParam >> 16) & 0xFFFF), sender);
      return;
    }
    default:
      inherited::Dispatch(Msg);
  }
}

void TWinControl::PaintTo(TCanvas& ACanvas, int32_t X, int32_t Y) {
  TCanvasKeeper keep(ACanvas);
  TColor color = EffectiveColor();
  PrepareCanvas(ACanvas, *this, color, X, Y);
  // The background first, as the desktop erases a window before it paints.
  ACanvas.FillRect(Graphics::Rect(0, 0, Width(), Height()));
  Paint(ACanvas);
  TPoint co = ClientOrigin();
  TRect client = ClientRect();
  ACanvas.IntersectClipRect(Graphics::Bounds(co.X, co.Y, client.Width(), client.Height()));
  // Children wholly outside the clip would draw nothing: a repaint of a damaged part of a
  // window skips them.
  const bool drawing = ACanvas.HandleAllocated();
  const TRect clip = drawing ? ACanvas.ClipRect() : TRect{};
  for (int pass = 0; pass < 2; ++pass)
    for (TControl* c : FControls) {
      if (Is<TWinControl>(c) != (pass == 1) || !c->Visible()) continue;
      if (drawing) {
        const TRect r = Graphics::Bounds(co.X + c->Left(), co.Y + c->Top(), c->Width(), c->Height());
        if (r.Right <= clip.Left || r.Left >= clip.Right || r.Bottom <= clip.Top || r.Top >= clip.Bottom) continue;
      }
      c->PaintTo(ACanvas, X + co.X + c->Left(), Y + co.Y + c->Top());
    }
  if (!Parent() && !GHooks.empty()) {
    ACanvas.SetOrigin(TPoint{X + co.X, Y + co.Y});
    PaintHooks(this, ACanvas);
  }
}

// ---------------------------------------------------------------------------------------
// TCustomControl

TCustomControl::TCustomControl(Classes::TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {
  FCanvas->Font()->Assign(Font());
}

void TCustomControl::FontChanged() {
  if (FCanvas) FCanvas->Font()->Assign(Font());
  inherited::FontChanged();
}

void TCustomControl::PaintTo(TCanvas& ACanvas, int32_t X, int32_t Y) {
  TCanvas* saved = FPaintCanvas;
  FPaintCanvas = &ACanvas;
  try {
    inherited::PaintTo(ACanvas, X, Y);
  } catch (...) {
    FPaintCanvas = saved;
    throw;
  }
  FPaintCanvas = saved;
}

// ---------------------------------------------------------------------------------------
// Free functions

TWinControl* GetParentForm(const TControl* A) {
  if (!A) return nullptr;
  const TControl* c = A;
  while (c->Parent()) c = c->Parent();
  return Is<TWinControl>(c) ? const_cast<TWinControl*>(static_cast<const TWinControl*>(c)) : nullptr;
}

void SimulateKeyDown(TWinControl* Target, uint16_t Key, TShiftState Shift) {
  TKeyboardScope keys(Shift);
  KeyTarget(Target)->Perform(WM_KEYDOWN, Key, KeyDownData());
}

void SimulateKeyUp(TWinControl* Target, uint16_t Key, TShiftState Shift) {
  TKeyboardScope keys(Shift);
  KeyTarget(Target)->Perform(WM_KEYUP, Key, KeyUpData());
}

void SimulateChar(TWinControl* Target, char Ch) {
  KeyTarget(Target)->Perform(WM_CHAR, static_cast<unsigned char>(Ch), 1);
}

namespace {

// Key down and, unless it was consumed, the character Ch; each to the control focused at
// that moment, through handles, so a form or control freed by a handler receives nothing
// more.
void DeliverKeyDown(TWinControl* AForm, uint16_t Key, char Ch) {
  HWND form = AForm->Handle();
  auto target = [&]() -> HWND {
    auto* f = dynamic_cast<TWinControl*>(FindHandleObject(form));
    return f ? KeyTarget(f)->Handle() : 0;
  };
  LRESULT eaten = SendMessage(target(), WM_KEYDOWN, Key, KeyDownData());
  if (eaten == 0 && Ch != 0) SendMessage(target(), WM_CHAR, static_cast<unsigned char>(Ch), KeyDownData());
}

void DeliverKeyUp(TWinControl* AForm, uint16_t Key) {
  SendMessage(KeyTarget(AForm)->Handle(), WM_KEYUP, Key, KeyUpData());
}

}  // namespace

void SimulateKey(TWinControl* AForm, uint16_t Key, TShiftState Shift) {
  TKeyboardScope keys(Shift);
  HWND form = AForm->Handle();
  DeliverKeyDown(AForm, Key, KeyChar(Key, Shift));
  if (auto* f = dynamic_cast<TWinControl*>(FindHandleObject(form))) DeliverKeyUp(f, Key);
}

void KeyPressed(TWinControl* AForm, uint16_t Key, TShiftState Shift, char Ch) {
  TKeyboardScope keys(Shift);
  DeliverKeyDown(AForm, Key, Ch);
}

void KeyReleased(TWinControl* AForm, uint16_t Key, TShiftState Shift) {
  TKeyboardScope keys(Shift);
  DeliverKeyUp(AForm, Key);
}

void SimulateTyping(TWinControl* AForm, const std::string& Text) {
  for (char ch : Text) {
    unsigned char u = static_cast<unsigned char>(ch);
    if (u >= 'a' && u <= 'z')
      SimulateKey(AForm, static_cast<uint16_t>(std::toupper(u)));
    else if (u >= 'A' && u <= 'Z')
      SimulateKey(AForm, u, TShiftState{ssShift});
    else if (u >= '0' && u <= '9')
      SimulateKey(AForm, u);
    else if (ch == ' ')
      SimulateKey(AForm, VK_SPACE);
    else if (ch == '\r' || ch == '\n')
      SimulateKey(AForm, VK_RETURN);
    else if (ch == '\t')
      SimulateKey(AForm, VK_TAB);
    else if (ch == '\b')
      SimulateKey(AForm, VK_BACK);
    else if (ch == '\x1b')
      SimulateKey(AForm, VK_ESCAPE);
    else
      SimulateChar(AForm, ch);
  }
}

namespace {

// The control under P of AForm's client area (AForm itself when none) and P in its
// client coordinates.
TControl* MouseTarget(TWinControl* AForm, TPoint P, TPoint& Local) {
  TControl* target = AForm->ControlAtPos(P);
  if (!target) target = AForm;
  Local = RootToClient(AForm, target, P);
  return target;
}

void PressAndRelease(TControl* Target, TPoint Local, TMouseButton Button, TShiftState Shift, bool Double) {
  TMouseMsgs m = MouseMsgs(Button);
  uintptr_t keys = MouseKeys(Shift);
  intptr_t at = PointToLParam(Local.X, Local.Y);
  Target->Perform(WM_MOUSEMOVE, keys, at);
  Target->Perform(m.Down, keys | m.Bit, at);
  Target->Perform(m.Up, keys, at);
  if (Double) {
    Target->Perform(m.DblClk, keys | m.Bit, at);
    Target->Perform(m.Up, keys, at);
  }
}

}  // namespace

void SimulateClick(TWinControl* AForm, int32_t X, int32_t Y, TMouseButton Button, TShiftState Shift) {
  TKeyboardScope keys(Shift);
  TPoint local;
  TControl* target = MouseTarget(AForm, TPoint{X, Y}, local);
  PressAndRelease(target, local, Button, Shift, false);
}

void SimulateDblClick(TWinControl* AForm, int32_t X, int32_t Y) {
  TPoint local;
  TControl* target = MouseTarget(AForm, TPoint{X, Y}, local);
  PressAndRelease(target, local, mbLeft, {}, true);
}

void ClickControl(TControl* AControl) {
  TWinControl* root = GetParentForm(AControl);
  if (!root || root == AControl) {
    // A control on its own takes the click itself, at its centre.
    TPoint co = AControl->ClientOrigin();
    TPoint local{AControl->Width() / 2 - co.X, AControl->Height() / 2 - co.Y};
    PressAndRelease(AControl, local, mbLeft, {}, false);
    return;
  }
  TPoint p = OffsetIn(AControl, root);
  SimulateClick(root, p.X + AControl->Width() / 2, p.Y + AControl->Height() / 2);
}

// ---------------------------------------------------------------------------------------
// Dragging

TControl* MouseCapture() noexcept { return GCapture; }

void SimulateMouseDown(TWinControl* AForm, int32_t X, int32_t Y, TMouseButton Button, TShiftState Shift) {
  MouseButtonDown(AForm, X, Y, Button, Shift, false);
}

void MouseButtonDown(TWinControl* AForm, int32_t X, int32_t Y, TMouseButton Button, TShiftState Shift, bool Double) {
  TKeyboardScope keys(Shift);
  TPoint local;
  TControl* target = MouseTarget(AForm, TPoint{X, Y}, local);
  const TMouseMsgs m = MouseMsgs(Button);
  const intptr_t at = PointToLParam(local.X, local.Y);
  GCapture = target;
  GCaptureButton = m.Bit;
  target->Perform(WM_MOUSEMOVE, MouseKeys(Shift), at);
  // The move's handler may have freed the target (the capture is then gone too).
  if (GCapture == target) target->Perform(Double ? m.DblClk : m.Down, MouseKeys(Shift) | m.Bit, at);
}

namespace {

// Where a move or release at P of AForm goes, and P in its client coordinates.
TControl* DragTarget(TWinControl* AForm, TPoint P, TPoint& Local) {
  if (!GCapture || GetParentForm(GCapture) != AForm) return MouseTarget(AForm, P, Local);
  Local = RootToClient(AForm, GCapture, P);
  return GCapture;
}

}  // namespace

void SimulateMouseMove(TWinControl* AForm, int32_t X, int32_t Y, TShiftState Shift) {
  TKeyboardScope keys(Shift);
  TPoint local;
  TControl* target = DragTarget(AForm, TPoint{X, Y}, local);
  const uintptr_t held = GCapture == target ? GCaptureButton : 0;
  target->Perform(WM_MOUSEMOVE, MouseKeys(Shift) | held, PointToLParam(local.X, local.Y));
}

void SimulateMouseUp(TWinControl* AForm, int32_t X, int32_t Y, TShiftState Shift) {
  TKeyboardScope keys(Shift);
  TPoint local;
  TControl* target = DragTarget(AForm, TPoint{X, Y}, local);
  uint32_t up = WM_LBUTTONUP;
  if (GCapture == target) {
    if (GCaptureButton == MK_RBUTTON) up = WM_RBUTTONUP;
    if (GCaptureButton == MK_MBUTTON) up = WM_MBUTTONUP;
  }
  GCapture = nullptr;
  GCaptureButton = 0;
  target->Perform(up, MouseKeys(Shift), PointToLParam(local.X, local.Y));
}

bool SimulateMouseWheel(TWinControl* AForm, int32_t X, int32_t Y, int32_t Delta, TShiftState Shift) {
  TKeyboardScope keys(Shift);
  TPoint local;
  TControl* target = DragTarget(AForm, TPoint{X, Y}, local);
  const TPoint screen = AForm->ClientToScreen(TPoint{X, Y});
  const uintptr_t held = GCapture == target ? GCaptureButton : 0;
  const int16_t turn = static_cast<int16_t>(std::clamp<int32_t>(Delta, INT16_MIN, INT16_MAX));
  const uintptr_t wparam = ((MouseKeys(Shift) | held) & 0xFFFF) | (uintptr_t(uint16_t(turn)) << 16);
  return target->Perform(WM_MOUSEWHEEL, wparam, PointToLParam(screen.X, screen.Y)) != 0;
}

void SimulateDrag(TWinControl* AForm, TPoint From, TPoint To, int Steps, TShiftState Shift) {
  SimulateMouseDown(AForm, From.X, From.Y, mbLeft, Shift);
  Steps = std::max(Steps, 1);
  for (int i = 1; i <= Steps; ++i)
    SimulateMouseMove(AForm, From.X + (To.X - From.X) * i / Steps, From.Y + (To.Y - From.Y) * i / Steps, Shift);
  SimulateMouseUp(AForm, To.X, To.Y, Shift);
}

// ---------------------------------------------------------------------------------------
// Control hooks

void AddControlHook(TWinControl* Root, TControlHook* Hook) {
  if (!Root || !Hook) throw EInvalidOperation("A control hook needs a control and a hook");
  for (const THookEntry& e : GHooks)
    if (e.Root == Root && e.Hook == Hook) return;
  GHooks.push_back(THookEntry{Root, Hook});
}

void RemoveControlHook(TWinControl* Root, TControlHook* Hook) noexcept {
  std::erase_if(GHooks, [&](const THookEntry& e) { return e.Root == Root && e.Hook == Hook; });
}

namespace {

void PaintHooks(TWinControl* Root, TCanvas& ACanvas) {
  for (std::size_t i = 0; i < GHooks.size(); ++i) {
    const THookEntry e = GHooks[i];
    if (e.Root != Root) continue;
    TCanvasKeeper keep(ACanvas);
    e.Hook->HookPaint(Root, ACanvas);
  }
}

}  // namespace

TCursor CursorAt(TWinControl* AForm, TPoint P) {
  if (Forms::Screen()->Cursor() != crDefault) return Forms::Screen()->Cursor();
  TControl* target = AForm->ControlAtPos(P);
  if (!target) target = AForm;
  for (std::size_t i = GHooks.size(); i-- > 0;) {
    TCursor cursor = crDefault;
    if (GHooks[i].Root == AForm && GHooks[i].Hook->HookCursor(AForm, target, P, cursor)) return cursor;
  }
  return target->Cursor();
}

}  // namespace vexa::Controls
