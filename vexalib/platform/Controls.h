// Controls: the control model. A control is a component with published properties, a
// parent, bounds, visibility, a font, events, and a way to paint itself on a canvas.
// Windowed controls (TWinControl) hold children, a message handle, focus and tab order,
// and lay out their aligned children whenever sizes change.
//
// Coordinates: Left/Top are relative to the parent's client area; a control paints in
// its own coordinates, (0, 0) being its top-left corner. Input reaches controls as
// messages (WM_KEYDOWN, WM_CHAR, WM_LBUTTONDOWN, ...) dispatched through Perform; the
// Simulate* functions produce them as a desktop toolkit would: keys go to the form first
// when its KeyPreview is on, then to the focused control; Enter and Escape that the
// focused control does not want press the form's default and cancel buttons; mouse
// presses go to the control under the point, and while a button is held its moves and
// release go to the control it was pressed on (the capture); the wheel goes to the
// control under the pointer and on up its parents until one takes it. A control hook installed on
// a form sees its controls' messages before they do (see the end of this file).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Graphics.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::Menus {
class TPopupMenu;
}

namespace vexa::Controls {

using Graphics::TCanvas;
using Graphics::TColor;
using Graphics::TFont;
using Graphics::TPoint;
using Graphics::TRect;
using Messages::HWND;
using Messages::TMessage;

VX_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)
VX_ENUM(TShiftStateItem, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble)
using TShiftState = System::TSet<TShiftStateItem>;
VX_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle)
using TModalResult = int32_t;  // mrNone ... mrAll of Interaction.h

using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = crSizeAll;

// Virtual key codes.
constexpr uint16_t VK_BACK = 0x08;
constexpr uint16_t VK_TAB = 0x09;
constexpr uint16_t VK_RETURN = 0x0D;
constexpr uint16_t VK_SHIFT = 0x10;
constexpr uint16_t VK_CONTROL = 0x11;
constexpr uint16_t VK_MENU = 0x12;
constexpr uint16_t VK_ESCAPE = 0x1B;
constexpr uint16_t VK_SPACE = 0x20;
constexpr uint16_t VK_PRIOR = 0x21;
constexpr uint16_t VK_NEXT = 0x22;
constexpr uint16_t VK_END = 0x23;
constexpr uint16_t VK_HOME = 0x24;
constexpr uint16_t VK_LEFT = 0x25;
constexpr uint16_t VK_UP = 0x26;
constexpr uint16_t VK_RIGHT = 0x27;
constexpr uint16_t VK_DOWN = 0x28;
constexpr uint16_t VK_INSERT = 0x2D;
constexpr uint16_t VK_DELETE = 0x2E;
constexpr uint16_t VK_F1 = 0x70;
constexpr uint16_t VK_F2 = 0x71;
constexpr uint16_t VK_F3 = 0x72;
constexpr uint16_t VK_F4 = 0x73;
constexpr uint16_t VK_F5 = 0x74;
constexpr uint16_t VK_F6 = 0x75;
constexpr uint16_t VK_F7 = 0x76;
constexpr uint16_t VK_F8 = 0x77;
constexpr uint16_t VK_F9 = 0x78;
constexpr uint16_t VK_F10 = 0x79;
constexpr uint16_t VK_F11 = 0x7A;
constexpr uint16_t VK_F12 = 0x7B;

// Mouse messages besides those of Messages.h, and the context-menu request a right
// button release sends (WParam the handle, LParam the screen point).
constexpr uint32_t WM_CONTEXTMENU = 0x007B;
// The mouse wheel: WParam holds the key bits (MK_*) in its low word and the wheel's
// turn in its high word (signed, WHEEL_DELTA a notch, positive away from the user);
// LParam the pointer's screen point. Result 1: a control handled it.
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr int32_t WHEEL_DELTA = 120;
// Lines a notch of the wheel scrolls (the desktop's default).
constexpr int32_t WheelScrollLines = 3;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
// Key state bits in WParam of mouse messages; LParam holds the point in the receiver's
// client coordinates, x in the low word and y in the high word, both signed 16-bit.
constexpr uintptr_t MK_LBUTTON = 0x0001;
constexpr uintptr_t MK_RBUTTON = 0x0002;
constexpr uintptr_t MK_SHIFT = 0x0004;
constexpr uintptr_t MK_CONTROL = 0x0008;
constexpr uintptr_t MK_MBUTTON = 0x0010;

// The library's own control messages. A form sends CM_EXIT to the controls focus leaves
// and CM_ENTER to those it enters; TWinControl answers with DoExit and DoEnter.
constexpr uint32_t CM_BASE = 0xB000;
constexpr uint32_t CM_ENTER = CM_BASE + 26;
constexpr uint32_t CM_EXIT = CM_BASE + 27;

inline uintptr_t MakeWParam(uint16_t Lo, uint16_t Hi) { return uintptr_t(Lo) | (uintptr_t(Hi) << 16); }
inline intptr_t PointToLParam(int32_t X, int32_t Y) {
  return static_cast<intptr_t>(uint32_t(uint16_t(X)) | (uint32_t(uint16_t(Y)) << 16));
}
inline TPoint LParamToPoint(intptr_t LParam) {
  return TPoint{int16_t(uint16_t(LParam & 0xFFFF)), int16_t(uint16_t((LParam >> 16) & 0xFFFF))};
}

// Notifications carried by WM_COMMAND (high word of WParam); the low word is the
// control's id, LParam its handle.
constexpr uint16_t BN_CLICKED = 0;
constexpr uint16_t EN_CHANGE = 0x0300;

// Answers to WM_GETDLGCODE: which keys a control keeps for itself.
constexpr intptr_t DLGC_WANTARROWS = 0x0001;
constexpr intptr_t DLGC_WANTTAB = 0x0002;
constexpr intptr_t DLGC_WANTALLKEYS = 0x0004;  // Enter and Escape included
constexpr intptr_t DLGC_WANTCHARS = 0x0080;
// A push button answers DLGC_UNDEFPUSHBUTTON (DLGC_DEFPUSHBUTTON when it is the default):
// Enter then clicks the focused button rather than the form's default button.
constexpr intptr_t DLGC_DEFPUSHBUTTON = 0x0010;
constexpr intptr_t DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr intptr_t DLGC_BUTTON = 0x2000;
constexpr uint32_t WM_GETDLGCODE = 0x0087;

// Fixed system metrics of this platform (GetSystemMetrics).
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
// Screen 1280 x 1024 (or the active display's size), scroll bars 16, caption 20, border 1, frame 4, edge 2.
int GetSystemMetrics(int AIndex) noexcept;

// The keyboard as the simulated input left it: negative while VK_SHIFT, VK_CONTROL or
// VK_MENU is held (the Simulate* functions hold the modifiers of their Shift argument
// while they deliver), else 0.
int16_t GetKeyState(int VirtKey) noexcept;
// The shift state of a key message: Alt from bit 29 of its LParam or the keyboard,
// Shift and Ctrl from the keyboard.
TShiftState KeyDataToShiftState(intptr_t KeyData) noexcept;
// The shift state of a mouse message's key bits (MK_*); Alt from the keyboard.
TShiftState KeysToShiftState(uintptr_t Keys) noexcept;

using TKeyEvent = System::TEvent<void(System::TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = System::TEvent<void(System::TObject* Sender, char& Key)>;
using TMouseEvent =
    System::TEvent<void(System::TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = System::TEvent<void(System::TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
// MousePos is the pointer's screen point; setting Handled stops the wheel there.
using TMouseWheelEvent = System::TEvent<void(System::TObject* Sender, TShiftState Shift, int32_t WheelDelta,
                                             TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    System::TEvent<void(System::TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;

class TWinControl;

class TControl : public Classes::TComponent {
  VX_CLASS(TControl, Classes::TComponent);

 public:
  ~TControl() override;
  void BeforeDestruction() override;

  TWinControl* Parent() const noexcept { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  int32_t Left() const noexcept { return FLeft; }
  int32_t Top() const noexcept { return FTop; }
  int32_t Width() const noexcept { return FWidth; }
  int32_t Height() const noexcept { return FHeight; }
  void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  // Moves and sizes the control; the parent realigns its aligned children.
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  TRect BoundsRect() const noexcept { return Graphics::Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  // The client area in client coordinates: (0, 0, ClientWidth, ClientHeight).
  virtual TRect ClientRect() const;
  int32_t ClientWidth() const { return ClientRect().Width(); }
  int32_t ClientHeight() const { return ClientRect().Height(); }
  // Sizes the control so that its client area gets the given size.
  void SetClientWidth(int32_t Value);
  void SetClientHeight(int32_t Value);
  // The offset of the client area within the bounds (a form's frame and caption).
  virtual TPoint ClientOrigin() const { return TPoint{}; }

  TAlign Align() const noexcept { return FAlign; }
  void SetAlign(TAlign Value);
  bool Visible() const noexcept { return FVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const noexcept { return FEnabled; }
  virtual void SetEnabled(bool Value);
  // Visible, and every parent visible too.
  bool Showing() const noexcept;

  // The control's text: shown as Caption by labels and buttons, as Text by edits.
  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string& Value) { SetText(Value); }
  std::string Text() const { return GetText(); }
  void SetText(const std::string& Value);
  const std::string& Hint() const noexcept { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  bool ShowHint() const noexcept { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor Value);
  bool ParentColor() const noexcept { return FParentColor; }
  void SetParentColor(bool Value);
  TFont* Font() const noexcept { return FFont.get(); }
  void SetFont(TFont* Value);  // copies Value
  bool ParentFont() const noexcept { return FParentFont; }
  void SetParentFont(bool Value);
  TCursor Cursor() const noexcept { return FCursor; }
  void SetCursor(TCursor Value) { FCursor = Value; }
  Menus::TPopupMenu* PopupMenu() const noexcept { return FPopupMenu; }
  void SetPopupMenu(Menus::TPopupMenu* Value);

  System::TNotifyEvent OnClick;
  System::TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  System::TNotifyEvent OnResize;

  // The wheel turned by WheelDelta over the control (MousePos on the screen); true when
  // the control handled it. OnMouseWheel comes first; unless it handled the turn, the
  // turn is counted in notches of WHEEL_DELTA (a remainder waits for the next turn),
  // and each notch is DoMouseWheelUp or DoMouseWheelDown. A turn short of a notch counts
  // as handled when the control would scroll.
  virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);

  // Sends a message to the control itself and returns its result.
  intptr_t Perform(uint32_t Msg, uintptr_t WParam = 0, intptr_t LParam = 0);
  void Dispatch(TMessage& Msg) override;

  // Asks for a repaint. Counted, so that tests can see it happen.
  virtual void Invalidate();
  void Repaint() { Invalidate(); }
  void Update() {}
  int InvalidateCount() const noexcept { return FInvalidateCount; }

  // Screen coordinates of a point of the client area, and back.
  TPoint ClientToScreen(TPoint P) const;
  TPoint ScreenToClient(TPoint P) const;
  // Moves the control to the end (front) or start (back) of its parent's z-order. Windowed
  // children always lie above the graphic children of the same parent, as on the
  // desktop: they paint after them and are hit first.
  void BringToFront();
  void SendToBack();

  // Paints the control with its top-left corner at (X, Y) of ACanvas: sets the canvas
  // origin and clip to the control, gives the canvas the control's font, its colour as
  // brush and a plain black pen, and calls Paint; windowed controls first fill their
  // bounds with their colour and paint their visible children after themselves. The
  // canvas's origin, clip, font, pen and brush are restored afterwards.
  virtual void PaintTo(TCanvas& ACanvas, int32_t X, int32_t Y);
  // The control painted into a new bitmap of its size.
  Graphics::TBitmap* RenderToBitmap();
  // Renders the control and saves the image as a PNG file.
  void SaveAsPNG(const std::string& FileName);

  // Presses the control as a click would (runs OnClick).
  virtual void Click();
  virtual void DblClick();

  static void DeclareProps(TypInfo::TPropDecl<TControl>& p) {
    p.Prop<&TControl::Left, &TControl::SetLeft>("Left");
    p.Prop<&TControl::Top, &TControl::SetTop>("Top");
    p.Prop<&TControl::Width, &TControl::SetWidth>("Width");
    p.Prop<&TControl::Height, &TControl::SetHeight>("Height");
    p.Prop<&TControl::Align, &TControl::SetAlign>("Align");
    p.Prop<&TControl::Color, &TControl::SetColor>("Color");
    p.Prop<&TControl::Cursor, &TControl::SetCursor>("Cursor");
    p.Prop<&TControl::Enabled, &TControl::SetEnabled>("Enabled");
    p.Prop<&TControl::Font, &TControl::SetFont>("Font");
    p.Prop<&TControl::Hint, &TControl::SetHint>("Hint");
    p.Prop<&TControl::ParentColor, &TControl::SetParentColor>("ParentColor");
    p.Prop<&TControl::ParentFont, &TControl::SetParentFont>("ParentFont");
    p.Prop<&TControl::ShowHint, &TControl::SetShowHint>("ShowHint");
    p.Prop<&TControl::Visible, &TControl::SetVisible>("Visible");
    p.Prop<&TControl::OnClick>("OnClick");
    p.Prop<&TControl::OnDblClick>("OnDblClick");
    p.Prop<&TControl::OnMouseDown>("OnMouseDown");
    p.Prop<&TControl::OnMouseMove>("OnMouseMove");
    p.Prop<&TControl::OnMouseUp>("OnMouseUp");
    p.Prop<&TControl::OnMouseWheel>("OnMouseWheel");
    p.Prop<&TControl::OnMouseWheelDown>("OnMouseWheelDown");
    p.Prop<&TControl::OnMouseWheelUp>("OnMouseWheelUp");
  }

 protected:
  explicit TControl(Classes::TComponent* AOwner);

  virtual std::string GetText() const { return FText; }
  // Stores the text; descendants react in TextChanged.
  virtual void TextChanged() { Invalidate(); }
  virtual void FontChanged() { Invalidate(); }
  virtual void Resized() { OnResize(this); }
  // Paints the control in its own coordinates; the canvas is clipped to its bounds and
  // carries the control's font.
  virtual void Paint(TCanvas& ACanvas);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  // One notch of the wheel: OnMouseWheelUp / OnMouseWheelDown, then, unless the event
  // handled it, WheelScroll.
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  // The control's own scrolling by Notches of the wheel (positive: up, towards the start;
  // with ssShift: horizontally, positive to the left); true when the control scrolls in
  // that direction at all (its content does not fit), even when already at the end.
  // Notches 0 only asks. The default scrolls nothing.
  virtual bool WheelScroll(int32_t Notches, TShiftState Shift);
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;
  // The colour painted behind the control: its own, or its parent's with ParentColor.
  TColor EffectiveColor() const;

  std::string FText;

 private:
  friend class TWinControl;
  void ParentFontChanged();
  void OwnFontChanged(System::TObject*);

  TWinControl* FParent = nullptr;
  int32_t FLeft = 0;
  int32_t FTop = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TAlign FAlign = alNone;
  bool FVisible = true;
  bool FEnabled = true;
  std::string FHint;
  bool FShowHint = false;
  TColor FColor = Graphics::clBtnFace;
  bool FParentColor = false;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  bool FSettingParentFont = false;
  TCursor FCursor = crDefault;
  Menus::TPopupMenu* FPopupMenu = nullptr;
  int FInvalidateCount = 0;
  bool FPressed = false;
  int32_t FWheelRest = 0;  // a turn of the wheel short of a notch
};

class TWinControl : public TControl {
  VX_CLASS(TWinControl, TControl);

 public:
  ~TWinControl() override;
  void BeforeDestruction() override;

  // The message handle, made on first use.
  HWND Handle();
  bool HandleAllocated() const noexcept { return FHandle != 0; }

  int ControlCount() const noexcept { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const;
  bool ContainsControl(const TControl* AControl) const noexcept;
  // The deepest visible, enabled child at P (client coordinates), or null.
  TControl* ControlAtPos(TPoint P, bool AllowDisabled = false) const;

  int32_t TabOrder() const noexcept;
  void SetTabOrder(int32_t Value);
  bool TabStop() const noexcept { return FTabStop; }
  void SetTabStop(bool Value) { FTabStop = Value; }
  bool Ctl3D() const noexcept { return FCtl3D; }
  void SetCtl3D(bool Value);
  // The focused control is kept by the parent form (ActiveControl). A control can focus
  // when it lies on a form and it and every parent below the form are visible and
  // enabled (the form's own visibility does not count: a form may choose its active
  // control before it is shown).
  virtual bool CanFocus() const;
  // The form's active control, while the form holds the keyboard (on a display, while
  // its window has it: Forms::TScreen::HoldsKeyboard).
  bool Focused() const;
  // Makes the control its form's active control (OnExit, OnEnter). Raises
  // EInvalidOperation when it has no form or cannot focus.
  virtual void SetFocus();
  // The next control in tab order after CurControl within this control (depth first,
  // wrapping round; CurControl itself when nothing else qualifies), or null.
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent) const;
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  // Which keys the control keeps for itself (WM_GETDLGCODE).
  virtual intptr_t DialogCode() const { return 0; }
  // Key routing. A key down is first offered to the top-level's MenuKey (menu shortcuts;
  // when taken, Result is 1 and nothing else sees it). Then WM_KEYDOWN (and WM_KEYUP,
  // WM_CHAR alike) reach the top-level's OnKeyDown and KeyDown when it WantsKeyPreview, then the control's OnKeyDown, then its
  // KeyDown; setting Key to 0 anywhere consumes it. A key down still not consumed goes to
  // the top-level's DialogKey unless the control's DialogCode keeps it (Enter and Escape:
  // DLGC_WANTALLKEYS, Tab: DLGC_WANTTAB, arrows: DLGC_WANTARROWS); when DialogKey handles
  // it, the message's Result is 1 and no WM_CHAR follows.
  // A top-level control (a form) sees keys before its focused control when this is true.
  virtual bool WantsKeyPreview() const { return false; }
  // A key offered to the top-level control before anything else sees it (menu
  // shortcuts); true when it was handled.
  virtual bool MenuKey(uint16_t Key, TShiftState Shift) {
    (void)Key;
    (void)Shift;
    return false;
  }
  // A key that the focused control did not keep (Enter, Escape, Tab, menu shortcuts)
  // offered to the top-level control; true when it was handled.
  virtual bool DialogKey(uint16_t Key, TShiftState Shift) {
    (void)Key;
    (void)Shift;
    return false;
  }

  // Lays out the aligned children in the client area: alTop, then alBottom, alLeft,
  // alRight and alClient, each group in the order of its current positions (top to
  // bottom, bottom to top, left to right, right to left), the control whose change
  // asked for the layout placed by its new position. Invisible children take no room.
  void Realign();
  void DisableAlign() noexcept { ++FAlignLevel; }
  void EnableAlign();

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  System::TNotifyEvent OnEnter;
  System::TNotifyEvent OnExit;

  void Dispatch(TMessage& Msg) override;
  void PaintTo(TCanvas& ACanvas, int32_t X, int32_t Y) override;

  static void DeclareProps(TypInfo::TPropDecl<TWinControl>& p) {
    p.Prop<&TWinControl::Ctl3D, &TWinControl::SetCtl3D>("Ctl3D");
    p.Prop<&TWinControl::TabOrder, &TWinControl::SetTabOrder>("TabOrder");
    p.Prop<&TWinControl::TabStop, &TWinControl::SetTabStop>("TabStop");
    p.Prop<&TWinControl::OnEnter>("OnEnter");
    p.Prop<&TWinControl::OnExit>("OnExit");
    p.Prop<&TWinControl::OnKeyDown>("OnKeyDown");
    p.Prop<&TWinControl::OnKeyPress>("OnKeyPress");
    p.Prop<&TWinControl::OnKeyUp>("OnKeyUp");
  }

 protected:
  explicit TWinControl(Classes::TComponent* AOwner);

  // Key handling of the control itself, after the form's key preview. Setting Key to 0
  // consumes it.
  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  virtual void DoEnter() { OnEnter(this); }
  virtual void DoExit() { OnExit(this); }
  // A child control reports a command (WM_COMMAND); the default passes it to the parent.
  virtual void Command(uint16_t Notification, TControl* Sender);
  void Loaded() override;
  // Lays out children with Align in Rect (client coordinates); may be refined.
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  // The area aligned children share; the client rect unless refined (panel bevels).
  virtual TRect AlignRect() const { return ClientRect(); }
  // Runs after each layout of the children, when alignment is no longer under way.
  virtual void ControlsAligned() {}

 private:
  friend class TControl;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool DoKeyDown(uint16_t& Key, TShiftState Shift);
  bool DoKeyUp(uint16_t& Key, TShiftState Shift);
  bool DoKeyPress(char& Key);
  // Lays out the children unless alignment is disabled, loading or under way.
  void AlignControl(TControl* AControl);
  void GetTabOrderList(std::vector<TWinControl*>& AList) const;
  void FreeChildren() noexcept;

  std::vector<TControl*> FControls;  // z-order, back first
  std::vector<TWinControl*> FTabList;
  HWND FHandle = 0;
  bool FTabStop = false;
  bool FCtl3D = true;
  int FAlignLevel = 0;
  bool FAligning = false;
  bool FAlignPending = false;
  int32_t FTabOrderWanted = -1;  // TabOrder set while the control had no parent
};

// A control without a handle that paints on its parent.
class TGraphicControl : public TControl {
  VX_CLASS(TGraphicControl, TControl);

 protected:
  using TControl::TControl;
};

// A windowed control with a canvas of its own (valid while it paints) and Paint.
class TCustomControl : public TWinControl {
  VX_CLASS(TCustomControl, TWinControl);

 public:
  // The canvas while the control paints, else a measuring canvas with its font.
  TCanvas* Canvas() const noexcept { return FPaintCanvas ? FPaintCanvas : FCanvas.get(); }
  void PaintTo(TCanvas& ACanvas, int32_t X, int32_t Y) override;

 protected:
  explicit TCustomControl(Classes::TComponent* AOwner);
  void FontChanged() override;

 private:
  std::unique_ptr<TCanvas> FCanvas;
  TCanvas* FPaintCanvas = nullptr;
};

// The top-level windowed control of A (its form; A itself when it has no parent), or null.
TWinControl* GetParentForm(const TControl* A);

// Input as a person gives it. When Target is a form, keys go to its active control (or to
// the form itself when none is focused); any other control gets them directly. Shift
// holds the modifiers while the message is delivered (no key messages for the modifier
// keys themselves).
void SimulateKeyDown(TWinControl* Target, uint16_t Key, TShiftState Shift = {});
void SimulateKeyUp(TWinControl* Target, uint16_t Key, TShiftState Shift = {});
void SimulateChar(TWinControl* Target, char Ch);
// Key down, the character (when the key gives one) and key up, to the focused control of
// AForm's tree (or AForm itself when nothing is focused), each to the control focused at
// that moment. Keys that give a character: letters (upper case with Shift), digits
// (US symbols with Shift), space, Enter '\r', Escape '\x1b', Backspace '\b' and Tab
// '\t', none of them with Ctrl or Alt. No character follows a key down that DialogKey
// handled.
void SimulateKey(TWinControl* AForm, uint16_t Key, TShiftState Shift = {});
// Types Text character by character into the focused control: letters, digits, space,
// '\r'/'\n' (Enter), '\t', '\b' and '\x1b' as their keys, other characters as WM_CHAR.
void SimulateTyping(TWinControl* AForm, const std::string& Text);
// A press and release at (X, Y) of AForm's client area: the deepest visible, enabled
// control under the point (or AForm) gets a mouse move, mouse down, mouse up and a
// click, in its own client coordinates. A windowed control with TabStop takes the
// focus on a left press.
void SimulateClick(TWinControl* AForm, int32_t X, int32_t Y, TMouseButton Button = mbLeft, TShiftState Shift = {});
// Down, up, double click, up: OnClick, then OnDblClick.
void SimulateDblClick(TWinControl* AForm, int32_t X, int32_t Y);
// Clicks the centre of AControl, through its top-level control (so a control covering it,
// or its being hidden or disabled, takes the click as it would on the desktop).
void ClickControl(TControl* AControl);

// ---------------------------------------------------------------------------------------
// Dragging: the mouse capture
//
// While a button is held, the control it was pressed on holds the mouse capture: the
// moves and the release go to it, in its client coordinates, wherever the pointer is, and
// the moves carry the held button in their key bits (MK_LBUTTON ...). A control that goes
// away releases the capture.

// The control holding the capture, or null.
TControl* MouseCapture() noexcept;
// A press at (X, Y) of AForm's client area: the control under the point (or AForm) gets a
// mouse move and the button down (a windowed control with TabStop takes the focus on a
// left press) and holds the capture until the release.
void SimulateMouseDown(TWinControl* AForm, int32_t X, int32_t Y, TMouseButton Button = mbLeft,
                       TShiftState Shift = {});
// A move to (X, Y): to the capturing control while a button is held, else to the control
// under the point.
void SimulateMouseMove(TWinControl* AForm, int32_t X, int32_t Y, TShiftState Shift = {});
// The release of the held button at (X, Y), to the capturing control (a click when it is
// still over the control, as on the desktop); without a held button, to the control under
// the point. Releases the capture.
void SimulateMouseUp(TWinControl* AForm, int32_t X, int32_t Y, TShiftState Shift = {});
// Input from a window system, through the same routing: a key pressed, with the character
// it gives (0 for none; none follows a key down the routing consumed), or released; a
// button pressed (Double: the second press of a double click) at (X, Y) of AForm's client
// area, taking the capture like SimulateMouseDown. Shift holds the modifiers meanwhile.
void KeyPressed(TWinControl* AForm, uint16_t Key, TShiftState Shift, char Ch);
void KeyReleased(TWinControl* AForm, uint16_t Key, TShiftState Shift);
void MouseButtonDown(TWinControl* AForm, int32_t X, int32_t Y, TMouseButton Button, TShiftState Shift, bool Double);
// The wheel turned by Delta (WHEEL_DELTA a notch, positive away from the user) with the
// pointer at (X, Y) of AForm's client area. The turn goes to the control under the pointer
// (as the window system sends it to the window there, whichever control has the focus),
// or to the capturing control while a button is held, and from there to each parent in
// turn until one handles it (WM_MOUSEWHEEL). Shift holds the modifiers meanwhile; with
// Shift the wheel scrolls horizontally. A horizontal wheel (tilted, or the window
// system's buttons 6 and 7) is the wheel with Shift: left a turn up, right a turn down.
// True when a control handled it.
bool SimulateMouseWheel(TWinControl* AForm, int32_t X, int32_t Y, int32_t Delta, TShiftState Shift = {});
// A left-button drag: the press at From, Steps moves evenly spaced up to To, the release
// at To.
void SimulateDrag(TWinControl* AForm, TPoint From, TPoint To, int Steps = 4, TShiftState Shift = {});

// ---------------------------------------------------------------------------------------
// Control hooks: the desktop's subclassing of window procedures, for a whole form
//
// A hook installed on a top-level control (a form) sees every message delivered through
// Perform to that control or to any control inside it (the mouse and key input of the
// Simulate* functions among them) before the control does, and may take it: the control
// then never sees it. A hook also paints over its form after the form and its children
// painted, and may decide the cursor shown at a point. Hooks are asked latest first.
// Controls added to the form later are hooked as well. Main thread only; the hook is not
// owned and must be removed before it or its form goes away.
class TControlHook {
 public:
  virtual ~TControlHook() = default;
  // Msg is about to reach Target (Root or a control inside it). True takes it: Target
  // does not see it, and Perform returns Msg.Result.
  virtual bool HookMessage(TWinControl* Root, TControl* Target, TMessage& Msg) = 0;
  // Paints over Root: the canvas origin is Root's client area, clipped to it.
  virtual void HookPaint(TWinControl* Root, TCanvas& ACanvas) {
    (void)Root;
    (void)ACanvas;
  }
  // The cursor at P of Root's client area, over Target (the control under P, or Root);
  // true when the hook decides it.
  virtual bool HookCursor(TWinControl* Root, TControl* Target, TPoint P, TCursor& Cursor) {
    (void)Root;
    (void)Target;
    (void)P;
    (void)Cursor;
    return false;
  }
};

// Installs Hook on Root (once; installing it again changes nothing).
void AddControlHook(TWinControl* Root, TControlHook* Hook);
// Removes Hook from Root; nothing when it is not installed there.
void RemoveControlHook(TWinControl* Root, TControlHook* Hook) noexcept;

// The cursor shown at P of AForm's client area: the screen's cursor when it is not
// crDefault, else what a hook of AForm decides, else the Cursor of the control under P
// (AForm itself where there is none).
TCursor CursorAt(TWinControl* AForm, TPoint P);

}  // namespace vexa::Controls
