/*
 * Implements forms, the screen object that keeps track of them, and scroll boxes with their bars.
 * A new form adds itself to the screen; SetVisible then places it, runs its handlers, shows its
 * window and makes it the active form, and hiding passes activity to the form used before. The
 * screen and its forms call each other, so several methods store new state before running handlers
 * and check afterwards whether a handler changed it. With no active display the window calls are
 * skipped and fixed screen measures apply. The main form, the title and the hint pauses are shared
 * by the whole process.
 */
#include "vexalib/platform/Forms.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "vexalib/platform/Display.h"
#include "vexalib/platform/internal/DisplayPopups.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Filer.h"
#include "vexalib/platform/Menus.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/Threads.h"

using namespace vexa::Controls;
using namespace vexa::Graphics;
using namespace vexa::System;
using vexa::SysUtils::EInvalidOperation;

namespace vexa::Forms {

namespace {

// Not owned. Both ways of destroying a form reset it, and closing this form ends the application.
TForm* GMainForm = nullptr;
std::string GTitle;
// Tells a title set to the empty string from one not set at all, for which the executable's name
// is used.
bool GTitleSet = false;

// Runs a handler while the form goes away; what it raises is reported, not passed on.
template <class F>
void Guarded(const char* AWhat, F&& Fn) noexcept {
  // The function is noexcept, so an exception leaving it would end the process. The second handler
  // is there for thrown objects that don't derive from std::exception.
  try {
    Fn();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "TForm: exception in %s ignored: %s\n", AWhat, e.what());
  } catch (...) {
    std::fprintf(stderr, "TForm: exception in %s ignored\n", AWhat);
  }
}

// A button Enter or Escape may press: on this form, it and its parents below the form
// visible and enabled.
bool Pressable(const TControl* AButton, const TForm* AForm) {
  // A null button is allowed and gives false, which covers forms without a default or cancel
  // button.
  if (!AButton || Forms::GetParentForm(AButton) != AForm) return false;
  // Stops below the form, so the form's own state isn't looked at. A button in a hidden or
  // disabled panel is refused even if it is itself visible and enabled.
  for (const TControl* c = AButton; c && c != AForm; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

// A control counts as containing itself. A null inner control gives false.
bool Contains(const TControl* AOuter, const TControl* AInner) {
  for (const TControl* c = AInner; c; c = c->Parent())
    if (c == AOuter) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TForm

TForm::TForm(Classes::TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {
  // Called by its class name so that TForm::SetVisible, with its hide handler and screen calls,
  // doesn't run on a half-built form.
  TControl::SetVisible(false);
  SetParentFont(false);
  SetBounds(0, 0, 320, 240);
  // The canvas gets a copy of the font, which FontChanged must renew after every change.
  FCanvas->Font()->Assign(Font());
}

TForm::~TForm() {
  // Freed without Free: leave the screen without calling anything virtual.
  if (Display::TDisplay* d = Display::Active()) d->DestroyForm(this);
  // These steps repeat those of BeforeDestruction. That does no harm, since removing a form that
  // is no longer listed changes nothing.
  Display::WatchHints(this, false);
  Screen()->RemoveForm(this);
  if (GMainForm == this) GMainForm = nullptr;
}

namespace {
// Set while a form is to be loaded from a file, so that its create handler waits for the
// properties. It is kept per thread, and the next form constructed on that thread uses it up.
thread_local bool GDeferCreate = false;
}

namespace detail {
TDeferFormCreate::TDeferFormCreate() { GDeferCreate = true; }
// Clears the flag even if no form took it, for example when construction threw, so that it can't
// delay some later form.
TDeferFormCreate::~TDeferFormCreate() { GDeferCreate = false; }

// Reads the form's properties and only then runs the delayed create handler, which thus sees the
// values from the file. If reading fails the form is freed and the exception goes on, so the
// caller must not use the pointer afterwards.
void FinishFormFromFile(TForm* AForm, const std::string& FileName) {
  try {
    Classes::ReadComponentFile(FileName, AForm);
  } catch (...) {
    AForm->Free();
    throw;
  }
  // Cleared before the handler runs, so the handler is run at most once for each construction.
  if (AForm->FCreatePending) {
    AForm->FCreatePending = false;
    AForm->DoCreate();
  }
}
}  // namespace detail

void TForm::AfterConstruction() {
  RegisterFormClasses();
  inherited::AfterConstruction();
  // Comes before the create handler, so the form is already in the screen's list when that handler
  // runs.
  Screen()->AddForm(this);
  // The flag is reset at once so that it delays this form alone. Forms made later, such as in this
  // one's handlers, run their create handler directly.
  if (GDeferCreate) {
    GDeferCreate = false;
    FCreatePending = true;
  } else {
    DoCreate();
  }
}

// The hide and destroy handlers run first, while the window and the screen entry still exist. An
// exception in either is reported and the rest of the clean-up goes on.
void TForm::BeforeDestruction() {
  Guarded("OnHide", [&] {
    if (Visible()) SetVisible(false);
  });
  Guarded("OnDestroy", [&] { DoDestroy(); });
  if (Display::TDisplay* d = Display::Active()) d->DestroyForm(this);
  Screen()->RemoveForm(this);
  if (GMainForm == this) GMainForm = nullptr;
  // Cleared before the inherited part takes the form apart: DefocusControl returns early without
  // an active control, so no focus messages go out.
  FActiveControl = nullptr;
  inherited::BeforeDestruction();
}

void TForm::SetBorderStyle(TFormBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // The border decides the frame width and caption height, so a change alters the client area. The
  // form is painted again and its controls are aligned to the new area.
  Invalidate();
  Realign();
}

void TForm::SetAutoSize(bool Value) {
  FAutoSize = Value;
  if (Value) AdjustSize();
}

// Fits the client area to the farthest right and bottom edges of the visible controls. With one at
// 10, 10 of 100 by 20 and another at 50, 40 of 80 by 30, it becomes 130 by 70.
void TForm::AdjustSize() {
  // Changing the size can align the controls, and ControlsAligned calls back into this method. The
  // flag ends that circle.
  if (!FAutoSize || FAdjusting) return;
  int32_t right = 0;
  int32_t bottom = 0;
  bool any = false;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible()) continue;
    any = true;
    right = std::max(right, c->Left() + c->Width());
    bottom = std::max(bottom, c->Top() + c->Height());
  }
  // Without a visible control the form keeps its size instead of shrinking to nothing.
  if (!any) return;
  FAdjusting = true;
  try {
    SetClientWidth(right);
    SetClientHeight(bottom);
  } catch (...) {
    // The flag must be reset on this way out too, or the form would not adjust its size again.
    FAdjusting = false;
    throw;
  }
  FAdjusting = false;
}

void TForm::ControlsAligned() { AdjustSize(); }

int TForm::FrameWidth() const noexcept { return FBorderStyle == bsNone ? 0 : 4; }

// The height depends on the border style alone: none without a border, less for the two tool
// window styles.
int TForm::CaptionHeight() const noexcept {
  switch (FBorderStyle) {
    case bsNone: return 0;
    case bsToolWindow:
    case bsSizeToolWin: return 16;
    default: return 20;
  }
}

// Takes the frame off both sides and the caption off the height, and stops at zero for tiny forms.
// With a frame of 4 and a caption of 20, a form of 320 by 240 has a client area of 312 by 212.
TRect TForm::ClientRect() const {
  int f = FrameWidth();
  return Rect(0, 0, std::max(0, Width() - 2 * f), std::max(0, Height() - 2 * f - CaptionHeight()));
}

// Where the client area begins inside the form: 4, 24 with a frame of 4 and a caption of 20.
TPoint TForm::ClientOrigin() const { return TPoint{FrameWidth(), FrameWidth() + CaptionHeight()}; }

// Moves the focus within the form and tells the controls on the way. Going from an edit in one
// panel to an edit in another, the old edit and its panel get CM_EXIT, then the new panel and its
// edit get CM_ENTER. Null takes the focus away.
void TForm::SetActiveControl(TWinControl* Value) {
  if (Value == FActiveControl) return;
  // The control has to lie on this form and can't be the form itself. During loading CanFocus
  // isn't asked, since the form is not shown yet.
  if (Value && (Value == this || Forms::GetParentForm(Value) != this || !(IsLoading() || Value->CanFocus())))
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  TWinControl* old = FActiveControl;
  // Stored before any message goes out, so that handlers see the new control and the checks below
  // can notice if one of them changes it.
  FActiveControl = Value;
  if (IsLoading()) return;
  // Leave the controls that do not hold the new one, innermost first.
  for (TWinControl* c = old; c && c != this; c = c->Parent()) {
    // A parent that also holds the new control isn't being left, and neither are the parents above
    // it.
    if (Value && c->ContainsControl(Value)) break;
    c->Perform(CM_EXIT);
    if (FActiveControl != Value) return;  // a handler moved the focus on
  }
  std::vector<TWinControl*> entered;
  for (TWinControl* c = Value; c && c != this; c = c->Parent()) {
    // The first parent that already held the old control was entered before, so collecting stops
    // there.
    if (old && Contains(c, old)) break;
    entered.push_back(c);
  }
  // The controls were gathered from the inside out. Going through them backwards enters a
  // container before what it holds.
  for (auto it = entered.rbegin(); it != entered.rend(); ++it) {
    (*it)->Perform(CM_ENTER);
    if (FActiveControl != Value) return;
  }
}

// Acts only if the focus is on the control or inside it. When the control is being removed or the
// form destroyed, the pointer is just cleared, so no exit message reaches a control on its way
// out.
void TForm::DefocusControl(TControl* AControl, bool Removing) {
  if (!AControl || !FActiveControl || !Contains(AControl, FActiveControl)) return;
  if (Removing || IsDestroying())
    FActiveControl = nullptr;
  else
    SetActiveControl(nullptr);
}

void TForm::SetDefaultButton(TControl* Value) {
  FDefaultButton = Value;
  // Asks the button to announce its destruction. Notification then clears the pointer, which would
  // otherwise dangle if the button went before the form.
  if (Value) Value->FreeNotification(this);
}

void TForm::SetCancelButton(TControl* Value) {
  FCancelButton = Value;
  if (Value) Value->FreeNotification(this);
}

// One component may hold more than one of these roles, so each pointer is compared on its own.
void TForm::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  if (Operation == Classes::opRemove && AComponent) {
    if (AComponent == FDefaultButton) FDefaultButton = nullptr;
    if (AComponent == FCancelButton) FCancelButton = nullptr;
    if (AComponent == FActiveControl) FActiveControl = nullptr;
  }
  inherited::Notification(AComponent, Operation);
}

void TForm::FontChanged() {
  if (FCanvas) FCanvas->Font()->Assign(Font());
  inherited::FontChanged();
}

// Moves the form according to FPosition and keeps its size. Positions not listed here leave the
// bounds as they are.
void TForm::PlaceForm() {
  const int32_t ScreenWidth = Screen()->Width();
  const int32_t ScreenHeight = Screen()->Height();
  int32_t w = Width();
  int32_t h = Height();
  switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter: SetBounds((ScreenWidth - w) / 2, (ScreenHeight - h) / 2, w, h); break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      // An owner that isn't a form, or no owner, falls back to the main form. If that is missing
      // too, or is this form, the screen's centre is used.
      TForm* on = FPosition == poOwnerFormCenter ? dynamic_cast<TForm*>(Owner()) : nullptr;
      if (!on) on = GMainForm;
      if (!on || on == this) {
        SetBounds((ScreenWidth - w) / 2, (ScreenHeight - h) / 2, w, h);
        break;
      }
      // Half the difference in size is added to the other form's corner: at left 100 and width
      // 400, a form 200 wide goes to 200.
      int32_t x = on->Left() + (on->Width() - w) / 2;
      int32_t y = on->Top() + (on->Height() - h) / 2;
      // The lower limit is applied last, so a form larger than the screen starts at 0 and its top
      // left corner stays in sight.
      x = std::max(0, std::min(x, ScreenWidth - w));
      y = std::max(0, std::min(y, ScreenHeight - h));
      SetBounds(x, y, w, h);
      break;
    }
    default: break;
  }
}

void TForm::SetVisible(bool Value) {
  if (Value == Visible()) return;
  if (Value) {
    // Placing happens on the first showing only, so a form that was moved and hidden comes back
    // where it was.
    if (!FPlaced) {
      PlaceForm();
      FPlaced = true;
    }
    AdjustSize();
    // The show handler runs while Visible is still false. If it throws, the form stays hidden and
    // no window is shown.
    DoShow();
    inherited::SetVisible(true);
    if (Display::TDisplay* d = Display::Active()) {
      d->ShowForm(this);
      Display::WatchHints(this, true);
    }
    // Comes after the window is shown, because activating the form may ask the display to give
    // that window the keyboard.
    Screen()->SetActiveForm(this);
  } else {
    DoHide();
    inherited::SetVisible(false);
    if (Display::TDisplay* d = Display::Active()) d->HideForm(this);
    Display::WatchHints(this, false);
    // Runs after the form has become invisible, and lets the screen choose the next active form.
    Screen()->FormHidden(this);
  }
}

void TForm::Show() {
  SetVisible(true);
  // Needed for a form that is already visible, where SetVisible returns without doing anything.
  BringToFront();
}

void TForm::BringToFront() {
  if (Visible()) Screen()->SetActiveForm(this);
}

void TForm::SetFocus() {
  // Unlike BringToFront, which ignores a hidden form, this treats one as an error.
  if (!Visible() || !Enabled()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  Screen()->SetActiveForm(this);
}

// Called by the screen when the active form changes. The caption's colour depends on FActive,
// hence the repaint; on activation a control gets the focus, if one can, before OnActivate runs.
void TForm::SetActive(bool Value) {
  FActive = Value;
  Invalidate();
  if (Value) {
    if (!FActiveControl)
      if (TWinControl* first = FindNextControl(nullptr, true, true, false)) SetActiveControl(first);
    OnActivate(this);
  } else {
    OnDeactivate(this);
  }
}

// Asks both handlers and returns whether the form may close. It doesn't hide the form; ShowModal
// does that with the action handed back.
bool TForm::CloseModal(TCloseAction& Action) {
  if (!CloseQuery()) return false;
  Action = caHide;
  DoClose(Action);
  return Action != caNone;
}

TModalResult TForm::ShowModal() {
  // A visible or already modal form is refused, so a form can't run two modal loops at once.
  if (Visible() || FModal) throw EInvalidOperation("Cannot make a visible window modal");
  FModalResult = Interaction::mrNone;
  FModal = true;
  TCloseAction action = caHide;
  TModalResult result = Interaction::mrCancel;
  try {
    Show();
    for (int refusals = 0;;) {
      int answer = Interaction::RunModal(*this);
      // A result set on the form outranks the loop's answer. If both are mrNone the outcome is
      // mrCancel, so callers don't get mrNone back.
      result = FModalResult != Interaction::mrNone ? FModalResult : answer;
      if (result == Interaction::mrNone) result = Interaction::mrCancel;
      // Stored before CloseModal, so the close handlers can read the result they are asked to
      // accept.
      FModalResult = result;
      if (CloseModal(action)) break;
      // Limits how often the handlers may refuse. At MaxModalRefusals the form closes as
      // cancelled, so a handler that always refuses can't keep the loop going for ever.
      if (++refusals >= MaxModalRefusals) {
        result = Interaction::mrCancel;
        FModalResult = result;
        action = caHide;
        break;
      }
      // Reset after a refusal, or the old result would count as the answer in the next round.
      FModalResult = Interaction::mrNone;
    }
  } catch (...) {
    FModal = false;
    // Hiding is guarded so that a failing hide handler can't replace the exception being passed
    // on.
    Guarded("OnHide", [&] {
      if (Visible()) SetVisible(false);
    });
    throw;
  }
  FModal = false;
  SetVisible(false);
  // Release only posts a message, so the form still exists while this method returns.
  if (action == caFree) Release();
  return result;
}

bool TForm::CloseQuery() {
  bool canClose = true;
  OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Close() {
  // A modal form just gets a result here. The loop in ShowModal asks the close handlers and hides
  // the form.
  if (FModal) {
    FModalResult = Interaction::mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  // Closing the main form ends the application whatever the action, unless a handler chose caNone.
  if (GMainForm == this) {
    Messages::Application()->Terminate();
    return;
  }
  switch (action) {
    case caHide: SetVisible(false); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
  }
}

// The form is freed when the message is handled, not here, so one of its own handlers may call
// this and still finish.
void TForm::Release() { Messages::PostMessage(Handle(), CM_RELEASE); }

void TForm::Dispatch(Messages::TMessage& Msg) {
  if (Msg.Msg == CM_RELEASE) {
    // The form is gone after this call, so the method must return without touching any member.
    Free();
    return;
  }
  inherited::Dispatch(Msg);
}

bool TForm::IsShortCut(uint16_t Key, TShiftState Shift) { return Menus::IsShortCut(this, Key, Shift); }

bool TForm::MenuKey(uint16_t Key, TShiftState Shift) { return IsShortCut(Key, Shift); }

// Returns true if the key was used. Anything with Alt is left to others, and Enter and Escape
// count only without Shift and Ctrl.
bool TForm::DialogKey(uint16_t Key, TShiftState Shift) {
  if (Shift.Contains(ssAlt)) return false;
  bool plain = !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl);
  switch (Key) {
    case VK_TAB:
      if (Shift.Contains(ssCtrl)) return false;
      // Shift reverses the direction. Ctrl with Tab was turned away above, so it stays free for
      // other uses.
      SelectNext(FActiveControl, !Shift.Contains(ssShift), true);
      return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      if (!FActiveControl || !FActiveControl->Parent()) return false;
      // Arrows move among the controls of the focused one's parent: right and down go forward,
      // left and up go back.
      FActiveControl->Parent()->SelectNext(FActiveControl, Key == VK_RIGHT || Key == VK_DOWN, false);
      return true;
    case VK_RETURN: {
      if (!plain) return false;
      TControl* button = FDefaultButton;
      // A focused control that says it is a push button takes Enter in place of the form's default
      // button.
      if (FActiveControl && (FActiveControl->Perform(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
        button = FActiveControl;
      if (!Pressable(button, this)) return false;
      button->Click();
      return true;
    }
    case VK_ESCAPE:
      if (!plain || !Pressable(FCancelButton, this)) return false;
      FCancelButton->Click();
      return true;
    default: return false;
  }
}

// Draws the frame, the caption and the close box, then lets OnPaint draw in the client area. All
// measures come from FrameWidth and CaptionHeight, the same ones that ClientRect uses.
void TForm::Paint(TCanvas& ACanvas) {
  const int f = FrameWidth();
  const int ch = CaptionHeight();
  const TRect all = Rect(0, 0, Width(), Height());
  // PaintTo has erased the form in its colour: the client area stays so.
  if (f > 0) {
    // A raised frame: light outside top-left, dark outside bottom-right, face between.
    ACanvas.Brush()->SetColor(clBtnFace);
    // Four strips make up the frame. The side strips leave out the corners, which the top and
    // bottom ones already cover.
    ACanvas.FillRect(Rect(0, 0, all.Right, f));
    ACanvas.FillRect(Rect(0, all.Bottom - f, all.Right, all.Bottom));
    ACanvas.FillRect(Rect(0, f, f, all.Bottom - f));
    ACanvas.FillRect(Rect(all.Right - f, f, all.Right, all.Bottom - f));
    ACanvas.Pen()->SetColor(cl3DLight);
    ACanvas.Polyline({Point(0, all.Bottom - 1), Point(0, 0), Point(all.Right - 1, 0)});
    ACanvas.Pen()->SetColor(cl3DDkShadow);
    ACanvas.Polyline({Point(0, all.Bottom - 1), Point(all.Right - 1, all.Bottom - 1), Point(all.Right - 1, -1)});
    ACanvas.Pen()->SetColor(clBtnHighlight);
    ACanvas.Polyline({Point(1, all.Bottom - 2), Point(1, 1), Point(all.Right - 2, 1)});
    ACanvas.Pen()->SetColor(clBtnShadow);
    ACanvas.Polyline({Point(1, all.Bottom - 2), Point(all.Right - 2, all.Bottom - 2), Point(all.Right - 2, 0)});
  }
  if (ch > 0) {
    TRect bar = Rect(f, f, Width() - f, f + ch);
    ACanvas.Brush()->SetStyle(bsSolid);
    ACanvas.Brush()->SetColor(FActive ? clActiveCaption : clInactiveCaption);
    ACanvas.FillRect(bar);
    // The close box at the right end of the bar.
    int box = ch - 4;
    // A square two pixels inside the bar. For a form 320 wide with a frame of 4 and a caption of
    // 20, it runs from 298 to 314 across and from 6 to 22 down.
    TRect close = Rect(bar.Right - box - 2, bar.Top + 2, bar.Right - 2, bar.Top + 2 + box);
    // On a very narrow form the box would reach the bar's left end, so it is left out.
    if (close.Left > bar.Left + 4) {
      ACanvas.Brush()->SetColor(clBtnFace);
      ACanvas.FillRect(close);
      ACanvas.Pen()->SetColor(clBtnText);
      ACanvas.MoveTo(close.Left + 4, close.Top + 4);
      ACanvas.LineTo(close.Right - 4, close.Bottom - 4);
      ACanvas.MoveTo(close.Right - 5, close.Top + 4);
      ACanvas.LineTo(close.Left + 3, close.Bottom - 4);
    }
    // The right edge is held at or beyond the left one, so a narrow form gives an empty rectangle
    // and not a reversed one.
    TRect text = Rect(bar.Left + 4, bar.Top, std::max(bar.Left + 4, close.Left - 4), bar.Bottom);
    ACanvas.Font()->SetStyle(ACanvas.Font()->Style() + TFontStyles{fsBold});
    ACanvas.Font()->SetColor(FActive ? clCaptionText : clInactiveCaptionText);
    ACanvas.Brush()->SetStyle(bsClear);
    ACanvas.DrawText(Caption(), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    // Takes back the bold style and caption colour, so that OnPaint starts with the form's own
    // font.
    ACanvas.Font()->Assign(Font());
  }
  const TPoint co = ClientOrigin();
  const TRect client = ClientRect();
  if (OnPaint) {
    ACanvas.SaveState();
    TPoint origin = ACanvas.Origin();
    // Moves the origin to the client area, so the handler's 0, 0 is its top left corner. Clipping
    // then keeps it off the frame and caption.
    ACanvas.SetOrigin(TPoint{origin.X + co.X, origin.Y + co.Y});
    ACanvas.IntersectClipRect(client);
    // FPaintCanvas points at the given canvas only while the handler runs. The old value is put
    // back on both ways out, which also suits nested painting.
    TCanvas* saved = FPaintCanvas;
    FPaintCanvas = &ACanvas;
    try {
      OnPaint(this);
    } catch (...) {
      FPaintCanvas = saved;
      ACanvas.RestoreState();
      throw;
    }
    FPaintCanvas = saved;
    ACanvas.RestoreState();
  }
}

// Gives null if the topmost parent isn't a TForm.
TForm* GetParentForm(const TControl* AControl) {
  return dynamic_cast<TForm*>(Controls::GetParentForm(AControl));
}

// ---------------------------------------------------------------------------------------
// TScreen

TForm* TScreen::Forms(int Index) const {
  if (Index < 0 || Index >= FormCount())
    throw SysUtils::EListError("Form index out of bounds (" + std::to_string(Index) + ")");
  return FForms[static_cast<std::size_t>(Index)];
}

TWinControl* TScreen::ActiveControl() const { return FActiveForm ? FActiveForm->ActiveControl() : nullptr; }

int32_t TScreen::Width() const {
  Display::TDisplay* d = Display::Active();
  // Without a display the screen counts as 1280 by 1024 at 96 pixels per inch, so forms can still
  // be placed.
  return d ? d->Metrics().Width : 1280;
}

int32_t TScreen::Height() const {
  Display::TDisplay* d = Display::Active();
  return d ? d->Metrics().Height : 1024;
}

int32_t TScreen::PixelsPerInch() const {
  Display::TDisplay* d = Display::Active();
  return d ? d->Metrics().PixelsPerInch : 96;
}

TRect TScreen::WorkAreaRect() const {
  Display::TDisplay* d = Display::Active();
  return d ? d->Metrics().WorkArea : Rect(0, 0, 1280, 1024);
}

void TScreen::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  // The value is stored on whatever thread calls, but only the main thread passes the change on.
  FCursor = Value;
  // The display is the main thread's.
  if (!Threads::IsMainThread()) return;
  if (Display::TDisplay* d = Display::Active()) d->CursorChanged();
}

std::string TScreen::CursorName(TCursor Value) const {
  // A registered image comes first, so it can replace the name of a built-in cursor.
  for (const auto& C : FCursorImages)
    if (C.Index == Value) return C.Name;
  static const char* const Names[] = {"crDefault",   "crNone",     "crArrow",     "crCross",   "crIBeam",
                                      "",            "crSizeNESW", "crSizeNS",    "crSizeNWSE", "crSizeWE",
                                      "crUpArrow",   "crHourGlass", "crDrag",     "crNoDrop",  "crHSplit",
                                      "crVSplit",    "crMultiDrag", "crSQLWait",  "crNo",      "crAppStart",
                                      "crHelp",      "crHandPoint", "crSizeAll"};
  // Built-in cursors have values from zero downwards, so the sign is turned to get the index: -2
  // gives crArrow and -11 gives crHourGlass. Positive or too low values give an empty name.
  int index = -Value;
  if (index < 0 || index >= int(std::size(Names))) return "";
  return Names[index];
}

void TScreen::SetCursorImage(TCursor Value, const std::string& Name, Graphics::TBitmap* Image,
                             Graphics::TPoint HotSpot) {
  // Works on a copy, so the caller keeps its own bitmap. A null image is stored as an empty
  // bitmap.
  System::TOwned<Graphics::TBitmap> Copy(Graphics::TBitmap::Create());
  if (Image) Copy->Assign(Image);
  for (auto& C : FCursorImages)
    if (C.Index == Value) {
      C.Name = Name;
      C.Image = std::move(Copy);
      C.HotSpot = HotSpot;
      return;
    }
  FCursorImages.push_back(TCursorImage{Value, Name, std::move(Copy), HotSpot});
}

Graphics::TPoint TScreen::CursorHotSpot(TCursor Value) const {
  for (const auto& C : FCursorImages)
    if (C.Index == Value) return C.HotSpot;
  return Graphics::TPoint{};
}

// The bitmap stays the screen's property. A value that was not registered gives null.
Graphics::TBitmap* TScreen::CursorImage(TCursor Value) const {
  for (const auto& C : FCursorImages)
    if (C.Index == Value) return C.Image.get();
  return nullptr;
}

void TScreen::AddForm(TForm* AForm) {
  if (std::find(FForms.begin(), FForms.end(), AForm) == FForms.end()) FForms.push_back(AForm);
}

// Drops every pointer the screen holds to the form. No other form is activated and no handler
// runs, which suits a form in the middle of its destruction.
void TScreen::RemoveForm(TForm* AForm) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), AForm), FForms.end());
  FActivation.erase(std::remove(FActivation.begin(), FActivation.end(), AForm), FActivation.end());
  if (FActiveForm == AForm) FActiveForm = nullptr;
  if (FKeyboardForm == AForm) FKeyboardForm = nullptr;
}

void TScreen::SetActiveForm(TForm* AForm) {
  if (AForm == FActiveForm) return;
  TForm* previous = FActiveForm;
  // Set before any handler runs, so a nested call sees the new form as the active one.
  FActiveForm = AForm;
  if (AForm) {
    // Taken out and added again at the end, so the list runs from the longest unused form to the
    // latest and holds each form once.
    FActivation.erase(std::remove(FActivation.begin(), FActivation.end(), AForm), FActivation.end());
    FActivation.push_back(AForm);
  }
  if (previous) previous->SetActive(false);
  // The deactivate handler of the previous form may have activated yet another form. In that case
  // this one is passed over.
  if (AForm && FActiveForm == AForm) AForm->SetActive(true);
  OnActiveFormChange(this);
  // Activated by the program rather than by the window system: its window takes the
  // keyboard (a form hidden hands it to the one active before it).
  if (AForm && FActiveForm == AForm && AForm != FKeyboardForm)
    if (Display::TDisplay* d = Display::Active()) d->FormActivated(AForm);
}

// Handles a window gaining the keyboard. The keyboard form is recorded before SetActiveForm is
// called, so for ordinary forms that call doesn't ask the display to activate the window again.
void TScreen::WindowFocused(TForm* AForm) {
  if (!AForm) return;
  // A borderless form that stays on top may become active, but it leaves the keyboard with the
  // form that had it.
  const bool popup = AForm->BorderStyle() == bsNone && AForm->FormStyle() == fsStayOnTop;
  TForm* had = FKeyboardForm;
  const bool wasActive = Messages::Application()->Active();
  if (!popup) FKeyboardForm = AForm;
  // The focused controls of the forms that gain or lose the keyboard paint anew.
  if (had && (had != FKeyboardForm || !wasActive)) had->Invalidate();
  if (FKeyboardForm && FKeyboardForm != had) FKeyboardForm->Invalidate();
  Messages::Application()->SetActive(true);
  if (FindForm(AForm)) SetActiveForm(AForm);
}

void TScreen::WindowFocusLost() {
  // FKeyboardForm is kept when the focus goes, and only the application becomes inactive. The
  // repaint lets the focused control show the change.
  if (FKeyboardForm) FKeyboardForm->Invalidate();
  Messages::Application()->SetActive(false);
}

bool TScreen::HoldsKeyboard(const TForm* AForm) const noexcept {
  // Until some window has gained the keyboard, FKeyboardForm is null and the answer is true for
  // any form while the application is active.
  return Messages::Application()->Active() && (!FKeyboardForm || FKeyboardForm == AForm);
}

bool TScreen::FindForm(const TForm* AForm) const noexcept {
  return std::find(FForms.begin(), FForms.end(), AForm) != FForms.end();
}

void TScreen::FormHidden(TForm* AForm) {
  if (AForm != FActiveForm) return;
  TForm* next = nullptr;
  // Searches from the latest activation backwards for a form that is still visible. If there is
  // none, no form is active.
  for (auto it = FActivation.rbegin(); it != FActivation.rend(); ++it)
    if (*it != AForm && (*it)->Visible()) {
      next = *it;
      break;
    }
  SetActiveForm(next);
}

TScreen* Screen() {
  // Lives as long as the process, like the application object.
  static TScreen* screen = TScreen::Create(nullptr);
  return screen;
}

TForm* MainForm() { return GMainForm; }

void SetMainForm(TForm* AForm) { GMainForm = AForm; }

std::string ApplicationTitle() {
  if (GTitleSet) return GTitle;
  // With no title set, the executable's file name without its folder and extension serves:
  // demo.exe gives demo.
  return FileSys::ChangeFileExt(FileSys::ExtractFileName(FileSys::GetModuleFileName()), "");
}

void SetApplicationTitle(const std::string& ATitle) {
  GTitle = ATitle;
  GTitleSet = true;
}

std::string ApplicationExeName() { return FileSys::GetModuleFileName(); }

namespace {
int32_t GHintPause = 500;
int32_t GHintHidePause = 2500;
}  // namespace

int32_t HintPause() { return GHintPause; }
// Negative pauses become zero, here and for the hide pause.
void SetHintPause(int32_t Value) { GHintPause = std::max(0, Value); }
int32_t HintHidePause() { return GHintHidePause; }
void SetHintHidePause(int32_t Value) { GHintHidePause = std::max(0, Value); }

// A hint may hold two texts with a bar between them: "Save|Saves the file" gives "Save". Without a
// bar the whole hint is returned.
std::string GetShortHint(const std::string& Hint) { return Hint.substr(0, Hint.find('|')); }

std::string GetLongHint(const std::string& Hint) {
  const std::size_t bar = Hint.find('|');
  // The same example gives "Saves the file". A hint without a bar serves as both the short and the
  // long text.
  return bar == std::string::npos ? Hint : Hint.substr(bar + 1);
}


// ---------------------------------------------------------------------------------------
// TScrollBox

namespace {
// The width that ClientRect takes off for a visible bar, which is the strip that Paint fills.
constexpr int32_t ScrollBarSize = 16;
}

void TControlScrollBar::SetRange(int32_t Value) {
  FRange = std::max(0, Value);
  // A smaller range can leave the position beyond the new end, and this call pulls it back.
  FControl->UpdateScrollBars();
}

// How far the content can move: a range of 300 in a client area 100 high gives 200. Content that
// fits gives 0.
int32_t TControlScrollBar::MaxPosition() const noexcept {
  const Graphics::TRect C = FControl->ClientRect();
  return std::max(0, FRange - (FHorizontal ? C.Width() : C.Height()));
}

bool TControlScrollBar::IsScrollBarVisible() const noexcept {
  // Compares with the outer size and not the client area, because ClientRect itself asks whether
  // the bars are visible and the two would call each other without end.
  const int32_t Size = FHorizontal ? FControl->Width() : FControl->Height();
  return FRange > Size;
}

void TControlScrollBar::SetPosition(int32_t Value) {
  Value = std::clamp(Value, 0, MaxPosition());
  if (Value == FPosition) return;
  // Old minus new, because the controls move against the position: scrolling from 0 to 30 shifts
  // them by -30.
  const int32_t Delta = FPosition - Value;
  FPosition = Value;
  if (FHorizontal)
    FControl->ScrollBy(Delta, 0);
  else
    FControl->ScrollBy(0, Delta);
  FControl->Invalidate();
}

TScrollBox::TScrollBox(Classes::TComponent* AOwner)
    : TWinControl(AOwner),
      FHorz(TControlScrollBar::Create(this, true)),
      FVert(TControlScrollBar::Create(this, false)) {
  SetBounds(0, 0, 185, 41);
  SetColor(Graphics::clBtnFace);
}

TScrollBox::~TScrollBox() = default;

Graphics::TRect TScrollBox::ClientRect() const {
  Graphics::TRect R = Graphics::Rect(0, 0, Width(), Height());
  if (FVert && FVert->IsScrollBarVisible()) R.Right = std::max(0, R.Right - ScrollBarSize);
  if (FHorz && FHorz->IsScrollBarVisible()) R.Bottom = std::max(0, R.Bottom - ScrollBarSize);
  return R;
}

void TScrollBox::ScrollBy(int32_t DeltaX, int32_t DeltaY) {
  if (DeltaX == 0 && DeltaY == 0) return;
  // Aligning is held off while the controls move, so it doesn't work on a half-moved set.
  DisableAlign();
  for (int I = 0; I < ControlCount(); ++I) {
    Controls::TControl* C = Controls(I);
    C->SetBounds(C->Left() + DeltaX, C->Top() + DeltaY, C->Width(), C->Height());
  }
  EnableAlign();
}

// Shift selects the horizontal bar. Returns false if that bar has nowhere to go, and true
// otherwise, even when the position is already at its end.
bool TScrollBox::WheelScroll(int32_t Notches, Controls::TShiftState Shift) {
  TControlScrollBar* bar = Shift.Contains(Controls::ssShift) ? FHorz.get() : FVert.get();
  if (bar->MaxPosition() == 0) return false;
  // Positive notches lower the position, which moves towards the start. SetPosition limits the
  // result to the valid range.
  bar->SetPosition(bar->Position() - Notches * Controls::WheelScrollLines * bar->Increment());
  return true;
}

// Pulls the positions back after the range shrank or the box grew. With a range of 300 and
// position 200, a client height growing from 100 to 150 makes the last position 150, so the
// controls move down by 50.
void TScrollBox::UpdateScrollBars() {
  if (FHorz->FPosition > FHorz->MaxPosition()) FHorz->SetPosition(FHorz->MaxPosition());
  if (FVert->FPosition > FVert->MaxPosition()) FVert->SetPosition(FVert->MaxPosition());
  Invalidate();
}

void TScrollBox::Resized() {
  // Does nothing with the bars until both have been made.
  if (FHorz && FVert) UpdateScrollBars();
  inherited::Resized();
}

void TScrollBox::Paint(Controls::TCanvas& ACanvas) {
  const Graphics::TRect C = ClientRect();
  auto Bar = [&](const TControlScrollBar& B, Graphics::TRect Track) {
    ACanvas.Brush()->SetStyle(Graphics::bsSolid);
    ACanvas.Brush()->SetColor(Graphics::clScrollBar);
    ACanvas.FillRect(Track);
    const int32_t Length = B.FHorizontal ? Track.Width() : Track.Height();
    const int32_t Visible = B.FHorizontal ? C.Width() : C.Height();
    // The thumb takes the same share of the track as the client area takes of the range, but at
    // least 8 pixels. A track and client area of 100 with a range of 400 give 25.
    const int32_t Thumb = std::max(8, Length * Visible / std::max(1, B.Range()));
    // Spreads the position over the track left free by the thumb. In that example the last
    // position is 300, so 150 gives 75 * 150 / 300 = 37. Multiplying first keeps the integer
    // division from losing the fraction early.
    const int32_t Start = (Length - Thumb) * B.Position() / std::max(1, B.MaxPosition());
    Graphics::TRect T = Track;
    if (B.FHorizontal) {
      T.Left += Start;
      T.Right = T.Left + Thumb;
    } else {
      T.Top += Start;
      T.Bottom = T.Top + Thumb;
    }
    ACanvas.Brush()->SetColor(Graphics::clBtnFace);
    ACanvas.Pen()->SetColor(Graphics::clBtnShadow);
    ACanvas.Rectangle(T);
  };
  // Each bar ends where the client area does, so they don't overlap in the corner when both are
  // visible.
  if (FVert->IsScrollBarVisible()) Bar(*FVert, Graphics::Rect(C.Right, 0, Width(), C.Bottom));
  if (FHorz->IsScrollBarVisible()) Bar(*FHorz, Graphics::Rect(0, C.Bottom, C.Right, Height()));
}


// ---------------------------------------------------------------------------------------
// Beeps

namespace {
// Atomic, so beeps from several threads are all counted.
std::atomic<int> Beeps{0};
}

// Makes no sound. It only raises the count that MessageBeepCount returns, whatever the type.
void MessageBeep(unsigned Type) {
  (void)Type;
  ++Beeps;
}

int MessageBeepCount() noexcept { return Beeps.load(); }

}  // namespace vexa::Forms
