// Forms: forms, the screen and the application's form-level state.
//
// A form is a top-level windowed control with a frame and a caption bar (none for
// bsNone). Show makes it visible and active; ShowModal runs it through the interaction
// provider, which may act on its controls before the run ends: the result is the form's
// ModalResult when a button (or the provider) set one, else the provider's answer. The
// default provider ends every modal run with mrCancel. Close asks CloseQuery, then runs
// OnClose with the close action (hide, free, minimize or none).
//
// Metrics: the caption bar is 20 pixels high (16 for tool windows), the frame 4 pixels
// wide on each side; bsNone has neither. ClientOrigin is (frame, frame + caption).
// The screen is 1280 x 1024 at 96 pixels per inch, or what the active display says.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vexalib/platform/Controls.h"
#include "vexalib/platform/Interaction.h"

namespace vexa::Forms {

using Controls::TModalResult;
using Controls::TWinControl;

VX_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
        poMainFormCenter, poOwnerFormCenter)
VX_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)
VX_ENUM(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)
VX_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize)
VX_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized)

// Posted to a form's handle by Release; the form frees itself when it arrives.
constexpr uint32_t CM_RELEASE = Controls::CM_BASE + 33;

class TForm;
namespace detail {
void FinishFormFromFile(TForm* AForm, const std::string& FileName);
}

using TCloseEvent = System::TEvent<void(System::TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = System::TEvent<void(System::TObject* Sender, bool& CanClose)>;

class TForm : public TWinControl {
  VX_CLASS(TForm, TWinControl);

 public:
  ~TForm() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TPosition Position() const noexcept { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  TFormStyle FormStyle() const noexcept { return FFormStyle; }
  void SetFormStyle(TFormStyle Value) { FFormStyle = Value; }
  TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TWindowState WindowState() const noexcept { return FWindowState; }
  void SetWindowState(TWindowState Value) { FWindowState = Value; }
  bool KeyPreview() const noexcept { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool Value);
  TModalResult ModalResult() const noexcept { return FModalResult; }
  // Buttons set it; in a modal run it becomes the run's result.
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  bool Modal() const noexcept { return FModal; }
  bool Active() const noexcept { return FActive; }
  // The focused control of the form, or null. Setting it runs OnExit of the controls
  // focus leaves (innermost first) and OnEnter of those it enters (outermost first).
  // Raises EInvalidOperation for a control of another form or one that cannot focus
  // (unless the form is loading).
  TWinControl* ActiveControl() const noexcept { return FActiveControl; }
  void SetActiveControl(TWinControl* Value);
  // A control of the form is hidden or disabled (Removing false) or leaves the form
  // (Removing true): when it holds the focus the form has no active control any more;
  // OnExit runs only when it is not being removed.
  void DefocusControl(Controls::TControl* AControl, bool Removing);
  // The buttons Enter and Escape press (set by TButton's Default and Cancel). The form
  // forgets a button that is freed.
  Controls::TControl* DefaultButton() const noexcept { return FDefaultButton; }
  Controls::TControl* CancelButton() const noexcept { return FCancelButton; }
  void SetDefaultButton(Controls::TControl* Value);
  void SetCancelButton(Controls::TControl* Value);

  // Places the form (first time only), runs OnShow, makes it visible and the screen's
  // active form; showing a visible form only activates it.
  void Show();
  // Visible true is Show; false hides the form (OnHide) and activates the form that
  // was active before it.
  void SetVisible(bool Value) override;
  // Runs the form modally and returns the modal result. Resets ModalResult, shows the
  // form and asks the provider; the result is ModalResult when set, else the provider's
  // answer (mrCancel when that is mrNone). Then CloseQuery and OnClose (caHide) run;
  // when either refuses, ModalResult is reset and the provider gets the form again, up
  // to MaxModalRefusals times, after which the run ends with mrCancel. Then the form is
  // hidden (caFree releases it). Raises EInvalidOperation for a visible form.
  TModalResult ShowModal();
  static constexpr int MaxModalRefusals = 16;
  // Modal: sets ModalResult to mrCancel. Otherwise asks CloseQuery, then OnClose with
  // caHide: hides (caHide), releases (caFree), minimizes (caMinimize) or keeps the form
  // (caNone). Closing the main form terminates the application.
  void Close();
  virtual bool CloseQuery();
  // Frees the form from the application's message loop, after the current message.
  void Release();
  // Activates a visible form.
  void BringToFront();
  // Activates the form; raises EInvalidOperation when it is hidden or disabled.
  void SetFocus() override;

  Graphics::TRect ClientRect() const override;
  Graphics::TPoint ClientOrigin() const override;
  // The canvas while the form paints (origin at the client area, for OnPaint), else a
  // measuring canvas with the form's font.
  Graphics::TCanvas* Canvas() const noexcept { return FPaintCanvas ? FPaintCanvas : FCanvas.get(); }

  bool WantsKeyPreview() const override { return FKeyPreview; }
  // Without Alt: Tab and Shift+Tab select the next or
  // previous control in tab order (not with Ctrl), arrows the next or previous sibling
  // of the active control, Enter (no modifiers) clicks the focused push button or else
  // the default button, Escape (no modifiers) the cancel button; a button is clicked only
  // when it and its parents are visible and enabled.
  bool DialogKey(uint16_t Key, Controls::TShiftState Shift) override;
  // Whether Key is a shortcut the form ran: the default offers it to the menus the form
  // owns (Menus::IsShortCut).
  virtual bool IsShortCut(uint16_t Key, Controls::TShiftState Shift);
  // Menu shortcuts, offered before the focused control sees the key.
  bool MenuKey(uint16_t Key, Controls::TShiftState Shift) override;
  void Dispatch(Messages::TMessage& Msg) override;

  System::TNotifyEvent OnCreate;
  System::TNotifyEvent OnDestroy;
  System::TNotifyEvent OnShow;
  System::TNotifyEvent OnHide;
  System::TNotifyEvent OnActivate;
  System::TNotifyEvent OnDeactivate;
  System::TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  static void DeclareProps(TypInfo::TPropDecl<TForm>& p) {
    p.Prop<&TForm::GetCaptionProp, &TForm::SetCaptionProp>("Caption");
    p.Prop<&TForm::AutoSize, &TForm::SetAutoSize>("AutoSize");
    p.Prop<&TForm::BorderStyle, &TForm::SetBorderStyle>("BorderStyle");
    p.Prop<&TForm::FormStyle, &TForm::SetFormStyle>("FormStyle");
    p.Prop<&TForm::KeyPreview, &TForm::SetKeyPreview>("KeyPreview");
    p.Prop<&TForm::Position, &TForm::SetPosition>("Position");
    p.Prop<&TForm::WindowState, &TForm::SetWindowState>("WindowState");
    p.Prop<&TForm::OnActivate>("OnActivate");
    p.Prop<&TForm::OnClose>("OnClose");
    p.Prop<&TForm::OnCloseQuery>("OnCloseQuery");
    p.Prop<&TForm::OnCreate>("OnCreate");
    p.Prop<&TForm::OnDeactivate>("OnDeactivate");
    p.Prop<&TForm::OnDestroy>("OnDestroy");
    p.Prop<&TForm::OnHide>("OnHide");
    p.Prop<&TForm::OnPaint>("OnPaint");
    p.Prop<&TForm::OnShow>("OnShow");
  }

 protected:
  explicit TForm(Classes::TComponent* AOwner);
  virtual void DoCreate() { OnCreate(this); }
  virtual void DoDestroy() { OnDestroy(this); }
  virtual void DoShow() { OnShow(this); }
  virtual void DoHide() { OnHide(this); }
  virtual void DoClose(TCloseAction& Action) { OnClose(this, Action); }
  // The frame, the caption bar with the caption (active or inactive colours), the client
  // background, then OnPaint with Canvas set to the client area.
  void Paint(Controls::TCanvas& ACanvas) override;
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;
  void FontChanged() override;
  // Sizes the client area to the children after each layout when AutoSize is on.
  void ControlsAligned() override;
  // Places the form as Position says when it is first shown: centred on the screen
  // (poScreenCenter, poDesktopCenter), on the main form (poMainFormCenter) or on the
  // owner form, else the main form (poOwnerFormCenter), kept on the screen; others keep
  // the designed position.
  void PlaceForm();

 private:
  friend class TScreen;
  std::string GetCaptionProp() const { return Caption(); }
  void SetCaptionProp(const std::string& Value) { SetCaption(Value); }
  int FrameWidth() const noexcept;
  int CaptionHeight() const noexcept;
  // Activation by the screen: the first control in tab order takes the focus when none
  // has it, then OnActivate; or OnDeactivate.
  void SetActive(bool Value);
  void AdjustSize();
  // Asks CloseQuery and OnClose; false when either refuses.
  bool CloseModal(TCloseAction& Action);

  TPosition FPosition = poDesigned;
  TFormStyle FFormStyle = fsNormal;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TWindowState FWindowState = wsNormal;
  bool FKeyPreview = false;
  bool FAutoSize = false;
  TModalResult FModalResult = 0;
  bool FModal = false;
  bool FActive = false;
  bool FPlaced = false;
  TWinControl* FActiveControl = nullptr;
  Controls::TControl* FDefaultButton = nullptr;
  Controls::TControl* FCancelButton = nullptr;
  std::unique_ptr<Graphics::TCanvas> FCanvas;
  Graphics::TCanvas* FPaintCanvas = nullptr;
  bool FAdjusting = false;
  bool FCreatePending = false;  // OnCreate held back until the form file is read
  friend void detail::FinishFormFromFile(TForm* AForm, const std::string& FileName);
};

// The form that owns a control (its top-level parent), or null.
TForm* GetParentForm(const Controls::TControl* AControl);

// The screen: its forms (in creation order), the active one, and fixed metrics.
class TScreen : public Classes::TComponent {
  VX_CLASS(TScreen, Classes::TComponent);

 public:
  int FormCount() const noexcept { return static_cast<int>(FForms.size()); }
  TForm* Forms(int Index) const;
  TForm* ActiveForm() const noexcept { return FActiveForm; }
  Controls::TWinControl* ActiveControl() const;
  // The display's metrics when one is active (Display.h), else 1280 x 1024 at 96 pixels
  // per inch.
  int32_t Width() const;
  int32_t Height() const;
  int32_t PixelsPerInch() const;
  // The desktop work area (the screen less the panels a window manager reserves).
  Graphics::TRect WorkAreaRect() const;
  Controls::TCursor Cursor() const noexcept { return FCursor; }
  // Not crDefault: the cursor over every form, whatever lies under the pointer (a display
  // shows it at once when it is set on the main thread).
  void SetCursor(Controls::TCursor Value);
  // Names of the known cursors by number ("crHourGlass"), or "" when unknown; a cursor
  // installed with SetCursorImage has the name it was given.
  std::string CursorName(Controls::TCursor Value) const;
  // Installs an application cursor (a positive number) with its name and image (copied;
  // black and white on a transparent ground, HotSpot the point that aims). An image
  // without transparent pixels has the colour of its bottom-left pixel as its ground.
  void SetCursorImage(Controls::TCursor Value, const std::string& Name, Graphics::TBitmap* Image,
                      Graphics::TPoint HotSpot);
  // The image of an installed cursor, or null; and its hot spot ((0, 0) when none).
  Graphics::TBitmap* CursorImage(Controls::TCursor Value) const;
  Graphics::TPoint CursorHotSpot(Controls::TCursor Value) const;
  System::TNotifyEvent OnActiveFormChange;

  // The keyboard focus of the window system, as a display reports it. AForm's window took
  // it: AForm becomes the active form (OnDeactivate of the form active before it, then
  // its OnActivate), and the application becomes active when another program had the
  // keyboard (the application's OnActivate). A popup form (bsNone and fsStayOnTop)
  // becomes active but leaves the keyboard with the form that held it.
  void WindowFocused(TForm* AForm);
  // Another program took the keyboard: the application is no longer active (its
  // OnDeactivate). The active form stays the active form and keeps its focused control,
  // which paints as unfocused (Focused is false) until the keyboard comes back.
  void WindowFocusLost();
  // Whether AForm holds the keyboard: the application is active and AForm's window took
  // the keyboard last, or no display has reported the focus yet (headless, every form
  // does). A control is Focused only on such a form.
  bool HoldsKeyboard(const TForm* AForm) const noexcept;

 protected:
  using TComponent::TComponent;

 private:
  friend class TForm;
  void AddForm(TForm* AForm);
  void RemoveForm(TForm* AForm);
  void SetActiveForm(TForm* AForm);
  bool FindForm(const TForm* AForm) const noexcept;
  // AForm was hidden or goes away: when it was active, the form active before it (if
  // still visible) becomes active.
  void FormHidden(TForm* AForm);
  std::vector<TForm*> FForms;
  std::vector<TForm*> FActivation;  // forms in the order they were last active, latest last
  TForm* FActiveForm = nullptr;
  TForm* FKeyboardForm = nullptr;  // the form whose window took the keyboard last
  Controls::TCursor FCursor = Controls::crDefault;
  struct TCursorImage {
    Controls::TCursor Index;
    std::string Name;
    System::TOwned<Graphics::TBitmap> Image;
    Graphics::TPoint HotSpot;
  };
  std::vector<TCursorImage> FCursorImages;
};

// The one screen of the process.
TScreen* Screen();

// The warning sound of a message type (MB_ICONEXCLAMATION ...). Headless there is no
// sound; every call is counted so that tests can see it.
void MessageBeep(unsigned Type);
int MessageBeepCount() noexcept;

// The application's main form (the first form created through CreateForm), its title
// (the executable's name without extension until set) and the executable's name
// (FileSys::GetModuleFileName); the message loop itself is Messages::TApplication.
TForm* MainForm();
void SetMainForm(TForm* AForm);
std::string ApplicationTitle();
void SetApplicationTitle(const std::string& ATitle);
std::string ApplicationExeName();
// Hints on a display: the pointer rests HintPause milliseconds on a control with ShowHint
// and a Hint before the hint shows below it, and the hint goes after HintHidePause
// (500 and 2500 at first; a negative value counts as 0).
int32_t HintPause();
void SetHintPause(int32_t Value);
int32_t HintHidePause();
void SetHintHidePause(int32_t Value);
// A hint "Short|Long" in its two parts: the short one is shown under the pointer, the long
// one is for a status line; a hint without "|" is both.
std::string GetShortHint(const std::string& Hint);
std::string GetLongHint(const std::string& Hint);
// Registers the platform's component classes with the class registry and tells the
// component stream how controls, menu items and actions nest and how a picture keeps its
// image. Runs once; every form calls it when it is made.
void RegisterFormClasses();

namespace detail {
// While one exists on this thread, the next form made holds its OnCreate back.
class TDeferFormCreate {
 public:
  TDeferFormCreate();
  ~TDeferFormCreate();
  TDeferFormCreate(const TDeferFormCreate&) = delete;
  TDeferFormCreate& operator=(const TDeferFormCreate&) = delete;
};
// FinishFormFromFile (declared above TForm) reads the form file into AForm, then runs
// the OnCreate held back; on failure it frees AForm and passes the error on.
}  // namespace detail

// Creates a form of class T owned by AOwner from its form file: the form's components are
// read from the file (Classes::ReadComponentFile) into a new T, whose class is the file's
// root class or a descendant of it; OnCreate runs once they are read. A file that cannot
// be read raises (EFOpenError, Classes::EParserError) and leaves no form.
template <class T>
T* CreateFormFromFile(const std::string& FileName, Classes::TComponent* AOwner = nullptr) {
  T* form;
  {
    detail::TDeferFormCreate defer;
    form = T::Create(AOwner);
  }
  detail::FinishFormFromFile(form, FileName);
  return form;
}

// Creates a form of class T owned by nothing; the first one becomes the main form.
template <class T>
T* CreateForm() {
  T* form = T::Create(nullptr);
  if (!MainForm()) SetMainForm(form);
  return form;
}


// ---------------------------------------------------------------------------------------
// Scroll box

// A scroll bar of a scroll box. Range is the extent of the content (0: no bar); the bar
// shows when the range exceeds the client size, and Position runs from 0 to Range less
// the client size (kept there). Moving the position moves the box's children the other
// way, so that a child's Left and Top are where it shows in the client area.
class TControlScrollBar : public Classes::TPersistent {
  VX_CLASS(TControlScrollBar, Classes::TPersistent);

 public:
  int32_t Range() const noexcept { return FRange; }
  void SetRange(int32_t Value);
  int32_t Position() const noexcept { return FPosition; }
  void SetPosition(int32_t Value);
  int32_t Increment() const noexcept { return FIncrement; }
  void SetIncrement(int32_t Value) { FIncrement = Value < 1 ? 1 : Value; }
  // The largest position: the range less the client size, at least 0.
  int32_t MaxPosition() const noexcept;
  bool IsScrollBarVisible() const noexcept;

 protected:
  TControlScrollBar(class TScrollBox* AControl, bool AHorizontal) : FControl(AControl), FHorizontal(AHorizontal) {}

 private:
  friend class TScrollBox;
  class TScrollBox* FControl;
  bool FHorizontal;
  int32_t FRange = 0;
  int32_t FPosition = 0;
  int32_t FIncrement = 8;
};

// A windowed control whose children scroll. The bars are 16 pixels and take their room
// from the client area.
class TScrollBox : public TWinControl {
  VX_CLASS(TScrollBox, TWinControl);

 public:
  ~TScrollBox() override;
  TControlScrollBar* HorzScrollBar() const noexcept { return FHorz.get(); }
  TControlScrollBar* VertScrollBar() const noexcept { return FVert.get(); }
  // Moves every child by (DeltaX, DeltaY).
  void ScrollBy(int32_t DeltaX, int32_t DeltaY);
  Graphics::TRect ClientRect() const override;

 protected:
  explicit TScrollBox(Classes::TComponent* AOwner);
  // The background and the visible bars (a track with its thumb).
  void Paint(Controls::TCanvas& ACanvas) override;
  void Resized() override;
  // The wheel scrolls WheelScrollLines increments of the bar a notch, with Shift the
  // horizontal bar.
  bool WheelScroll(int32_t Notches, Controls::TShiftState Shift) override;

 private:
  friend class TControlScrollBar;
  // Keeps both positions within their ranges.
  void UpdateScrollBars();
  System::TOwned<TControlScrollBar> FHorz;
  System::TOwned<TControlScrollBar> FVert;
};

}  // namespace vexa::Forms
