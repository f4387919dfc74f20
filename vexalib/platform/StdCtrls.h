// StdCtrls: the standard controls — label, edit, memo, button, check box, radio button,
// list box, combo box, group box and scroll bar.
//
// Edits keep their text in the control's text; the caret and the selection are character
// positions 0..Length (SelStart is where the selection starts, the caret sits at one of its
// ends). Typing replaces the selection; MaxLength (0: no limit) bounds what typing and
// SelText may add, not what Text is set to. Every change of an edit's text, typed or set,
// runs OnChange and sends WM_COMMAND EN_CHANGE to the parent.
//
// A memo keeps "\n" line ends in its text (a text set with "\r\n" or "\r" is stored with
// "\n"); Lines is a view of that text, so the two never disagree: a last line end starts
// no further line, Lines->Add appends the line with its line end.
//
// Buttons, check boxes and radio buttons are pressed with Click(): a button sends
// WM_COMMAND BN_CLICKED to its parent, sets its form's ModalResult when its own is not
// mrNone, then runs OnClick; a check box moves to its next state and a radio button
// checks itself. Setting Checked or State runs OnClick when the value changes, as the
// desktop library does.
//
// List boxes and combo boxes keep their items in a TListBoxStrings: each item carries its
// selection and check state, so they follow the item through inserts, deletes and sorting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexalib/platform/Controls.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Graphics.h"
#include "vexalib/platform/Lists.h"

namespace vexa::StdCtrls {

using Controls::TCanvas;
using Controls::TShiftState;
using Graphics::TColor;
using Graphics::TRect;

VX_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)
using TLeftRight = TAlignment;  // taLeftJustify or taRightJustify
VX_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)
VX_ENUM(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase)
VX_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
VX_ENUM(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)
VX_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)
VX_ENUM(TScrollBarKind, sbHorizontal, sbVertical)
VX_ENUM(TScrollCode, scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll)
// Only bsNone and bsSingle apply to controls; the other values draw as bsSingle.
using TBorderStyle = Forms::TFormBorderStyle;

using TScrollEvent = System::TEvent<void(System::TObject* Sender, TScrollCode ScrollCode, int32_t& ScrollPos)>;

// Notifications carried by WM_COMMAND besides BN_CLICKED and EN_CHANGE.
constexpr uint16_t LBN_SELCHANGE = 1;
constexpr uint16_t LBN_DBLCLK = 2;
constexpr uint16_t CBN_SELCHANGE = 1;
constexpr uint16_t CBN_EDITCHANGE = 5;
constexpr uint16_t CBN_DROPDOWN = 7;
constexpr uint16_t CBN_CLOSEUP = 8;

// Sends WM_COMMAND with Notification from Sender to Sender's parent (nothing without one):
// the low word of WParam is the low word of Sender's handle, the high word Notification,
// LParam the handle.
void SendCommand(Controls::TWinControl* Sender, uint16_t Notification);

// Draws a frame Width pixels wide just inside R, TopColor on the top and left, BottomColor
// on the bottom and right, and shrinks R by it.
void Frame3D(TCanvas& ACanvas, TRect& R, TColor TopColor, TColor BottomColor, int Width);
// The two-pixel sunken edge of edits and list boxes (one grey pixel without Ctl3D); shrinks R.
void DrawSunkenEdge(TCanvas& ACanvas, TRect& R, bool Ctl3D);
// The two-pixel raised edge of buttons; shrinks R.
void DrawRaisedEdge(TCanvas& ACanvas, TRect& R);
// The dotted rectangle of the focused control, just inside R.
void DrawFocusRect(TCanvas& ACanvas, const TRect& R);
// A check box square of 13 x 13 pixels at (X, Y).
void DrawCheckBox(TCanvas& ACanvas, int32_t X, int32_t Y, TCheckBoxState State, bool Enabled);
// The text colour of a control: its font's colour, or clGrayText when it is disabled.
TColor TextColor(const Controls::TControl* AControl);

// ---------------------------------------------------------------------------------------
// Label

class TCustomLabel : public Controls::TGraphicControl {
  VX_CLASS(TCustomLabel, Controls::TGraphicControl);

 public:
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TTextLayout Layout() const noexcept { return FLayout; }
  void SetLayout(TTextLayout Value);
  // With AutoSize the label takes the size of its text (the width stays with WordWrap).
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool Value);
  // "&" marks the accelerator character (drawn underlined, "&&" is one "&").
  bool ShowAccelChar() const noexcept { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);
  // The control that the label's accelerator focuses.
  Controls::TWinControl* FocusControl() const noexcept { return FFocusControl; }
  void SetFocusControl(Controls::TWinControl* Value);
  // Sizes the label to its text now.
  void AdjustBounds();

 protected:
  explicit TCustomLabel(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;
  void TextChanged() override;
  void FontChanged() override;
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;
  uint32_t DrawTextFormat() const;

 private:
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FAutoSize = true;
  bool FWordWrap = false;
  bool FTransparent = false;
  bool FShowAccelChar = true;
  Controls::TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
  VX_CLASS(TLabel, TCustomLabel);

 public:
  static void DeclareProps(TypInfo::TPropDecl<TLabel>& p) {
    p.Prop<&TCustomLabel::Alignment, &TCustomLabel::SetAlignment>("Alignment");
    p.Prop<&TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize>("AutoSize");
    p.Prop<&Controls::TControl::Caption, &Controls::TControl::SetCaption>("Caption");
    p.Prop<&TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl>("FocusControl");
    p.Prop<&TCustomLabel::Layout, &TCustomLabel::SetLayout>("Layout");
    p.Prop<&TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar>("ShowAccelChar");
    p.Prop<&TCustomLabel::Transparent, &TCustomLabel::SetTransparent>("Transparent");
    p.Prop<&TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap>("WordWrap");
  }

 protected:
  using TCustomLabel::TCustomLabel;
};

// ---------------------------------------------------------------------------------------
// Edit

class TCustomEdit : public Controls::TWinControl {
  VX_CLASS(TCustomEdit, Controls::TWinControl);

 public:
  int32_t MaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(int32_t Value) { FMaxLength = Value < 0 ? 0 : Value; }
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool Value);
  // Entering the edit by the keyboard or SetFocus selects all its text.
  bool AutoSelect() const noexcept { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }
  // With AutoSize the height follows the font.
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool HideSelection() const noexcept { return FHideSelection; }
  void SetHideSelection(bool Value);
  // Shown in place of every character when not #0.
  char PasswordChar() const noexcept { return FPasswordChar; }
  void SetPasswordChar(char Value);
  TEditCharCase CharCase() const noexcept { return FCharCase; }
  // Changes the case of the current text too.
  void SetCharCase(TEditCharCase Value);
  TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment Value);
  // Set by typing, cleared by setting Text.
  bool Modified() const noexcept { return FModified; }
  void SetModified(bool Value) noexcept { FModified = Value; }

  // The selection: SelStart 0..Length; setting it puts the caret there and selects nothing.
  int32_t SelStart() const noexcept;
  void SetSelStart(int32_t Value);
  int32_t SelLength() const noexcept;
  // Selects Value characters from SelStart (cut at the end of the text).
  void SetSelLength(int32_t Value);
  std::string SelText() const;
  // Replaces the selection with Value (cut to MaxLength) and puts the caret after it.
  void SetSelText(const std::string& Value);
  // The caret: the end of the selection that moves with Shift and the arrow keys.
  int32_t CaretPosition() const noexcept { return FCaret; }
  // Selects from Anchor to Caret (each clamped to the text).
  void Select(int32_t Anchor, int32_t Caret);
  void SelectAll();
  void ClearSelection();
  void Clear();
  // One level of undo: the text before the last typed change.
  bool CanUndo() const noexcept { return FCanUndo; }
  void Undo();
  void ClearUndo() noexcept { FCanUndo = false; }
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  // The area the text is drawn in (control coordinates); by default inside the border.
  TRect EditRect() const;
  // Keeps the text inside R (for a button placed inside the edit); an empty R restores the default.
  void SetEditRect(const TRect& R);

  System::TNotifyEvent OnChange;

  intptr_t DialogCode() const override;
  void Dispatch(Controls::TMessage& Msg) override;
  // Selects the word at the caret.
  void DblClick() override;

 protected:
  explicit TCustomEdit(Classes::TComponent* AOwner);
  // Runs OnChange and tells the parent (EN_CHANGE).
  virtual void Change();
  // A text was set: the caret goes to the start and nothing is selected.
  void TextChanged() override;
  void FontChanged() override;
  void DoEnter() override;
  void DoExit() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Paint(TCanvas& ACanvas) override;
  // The edit's own handling of a key and a character, after OnKeyDown and OnKeyPress.
  virtual void EditKeyDown(uint16_t& Key, TShiftState Shift);
  virtual void EditChar(char& Key);

  // Whether typing Key may go in (the mask and spin edits refine it).
  virtual bool IsValidChar(char Key) const;
  // Replaces the selection with S as typing does: ReadOnly refuses, MaxLength cuts, the
  // case follows CharCase. Returns false when nothing changed. Typing, pasting and
  // SelText go through it.
  virtual bool InsertText(const std::string& S);
  // Deletes the selection, or one character before (Backward) or after the caret, as
  // Backspace, Delete and cutting do.
  virtual bool DeleteText(bool Backward);
  // The text as it is shown (PasswordChar).
  virtual std::string DisplayText() const;
  // The character position nearest to X (control coordinates) on the single line.
  int32_t PosFromX(int32_t X);
  // Stores a changed text as an edit of the user: undo, Modified, OnChange.
  void TextEdited(const std::string& OldText);
  void SetCaretInternal(int32_t Anchor, int32_t Caret);
  bool Multiline() const noexcept { return FMultiline; }
  void SetMultiline(bool Value) noexcept { FMultiline = Value; }
  int32_t Anchor() const noexcept { return FAnchor; }
  // Moves the caret for the navigation keys of a single line; true when the key was used.
  virtual bool NavigateKey(uint16_t Key, TShiftState Shift);
  void AdjustHeight();
  int32_t FScrollX = 0;  // pixels of the single line scrolled out to the left

 private:
  int32_t FMaxLength = 0;
  bool FReadOnly = false;
  bool FAutoSelect = true;
  bool FAutoSize = true;
  bool FHideSelection = true;
  char FPasswordChar = '\0';
  TEditCharCase FCharCase = ecNormal;
  TBorderStyle FBorderStyle = Forms::bsSingle;
  TAlignment FAlignment = taLeftJustify;
  bool FModified = false;
  bool FMultiline = false;
  int32_t FAnchor = 0;
  int32_t FCaret = 0;
  bool FCanUndo = false;
  std::string FUndoText;
  bool FMouseSelecting = false;
  TRect FEditRect{};
  bool FHasEditRect = false;
};

class TEdit : public TCustomEdit {
  VX_CLASS(TEdit, TCustomEdit);

 public:
  static void DeclareProps(TypInfo::TPropDecl<TEdit>& p) {
    p.Prop<&TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect>("AutoSelect");
    p.Prop<&TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize>("AutoSize");
    p.Prop<&TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle>("BorderStyle");
    p.Prop<&TCustomEdit::CharCase, &TCustomEdit::SetCharCase>("CharCase");
    p.Prop<&TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection>("HideSelection");
    p.Prop<&TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength>("MaxLength");
    p.Prop<&TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar>("PasswordChar");
    p.Prop<&TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly>("ReadOnly");
    p.Prop<&Controls::TControl::Text, &Controls::TControl::SetText>("Text");
    p.Prop<&TCustomEdit::OnChange>("OnChange");
  }

 protected:
  using TCustomEdit::TCustomEdit;
};

// ---------------------------------------------------------------------------------------
// Memo

class TCustomMemo;

// The lines of a memo: a view of its text.
class TMemoStrings : public Classes::TStrings {
  VX_CLASS(TMemoStrings, Classes::TStrings);

 public:
  explicit TMemoStrings(TCustomMemo* AMemo) : FMemo(AMemo) {}
  void InsertObject(int Index, const std::string& S, System::TObject* AObject) override;
  void Delete(int Index) override;
  void Clear() override;

 protected:
  std::string Get(int Index) const override;
  int GetCount() const override;
  System::TObject* GetObject(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void PutObject(int Index, System::TObject* AObject) override;
  void SetTextStr(std::string_view Value) override;

 private:
  TCustomMemo* FMemo;
};

class TCustomMemo : public TCustomEdit {
  VX_CLASS(TCustomMemo, TCustomEdit);

 public:
  Classes::TStrings* Lines() const noexcept { return FLines.get(); }
  // Copies the lines of Value.
  void SetLines(Classes::TStrings* Value);
  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool Value);
  TScrollStyle ScrollBars() const noexcept { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  // Enter starts a new line (else it goes to the form's default button).
  bool WantReturns() const noexcept { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  bool WantTabs() const noexcept { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }
  // The caret as column (X) and line (Y), both 0-based.
  Graphics::TPoint CaretPos() const;
  void SetCaretPos(Graphics::TPoint Value);
  // The first visible line (of the wrapped display).
  int32_t TopLine() const noexcept { return FTopLine; }

  intptr_t DialogCode() const override;

 protected:
  explicit TCustomMemo(Classes::TComponent* AOwner);
  void TextChanged() override;
  void EditKeyDown(uint16_t& Key, TShiftState Shift) override;
  void EditChar(char& Key) override;
  bool NavigateKey(uint16_t Key, TShiftState Shift) override;
  void MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void Paint(TCanvas& ACanvas) override;
  // The wheel scrolls WheelScrollLines lines a notch; the caret stays where it is, and
  // the view goes back to it when it moves or the text changes.
  bool WheelScroll(int32_t Notches, TShiftState Shift) override;

 private:
  friend class TMemoStrings;
  struct TVisLine {
    int32_t Start;  // character position in the text
    int32_t Length;
    bool EndsLine;  // the visual line ends a line of the text
  };
  std::vector<TVisLine> Layout(TCanvas& ACanvas) const;
  void PaintLine(TCanvas& ACanvas, const TVisLine& Line, const TRect& Area, int32_t Y, int32_t LineH, bool ShowSel,
                 bool Caret);
  void PaintScrollBars(TCanvas& ACanvas, const TRect& Area, int32_t LineCount, int32_t LineH);
  TRect TextArea() const;
  int32_t LineHeight(TCanvas& ACanvas) const;
  int32_t PosFromPoint(int32_t X, int32_t Y);
  void ScrollToCaret(TCanvas& ACanvas);
  // Line starts of the text (logical lines).
  std::vector<int32_t> LineStarts() const;
  // Replaces the whole text from a Lines operation.
  void SetLinesText(const std::string& S);

  std::unique_ptr<TMemoStrings, System::TFreeDeleter> FLines;
  bool FWordWrap = true;
  TScrollStyle FScrollBars = ssNone;
  bool FWantReturns = true;
  bool FWantTabs = false;
  int32_t FTopLine = 0;
  // The caret, anchor and text length when the wheel last scrolled (Scrolled: since the
  // caret last moved).
  struct TWheelMark {
    bool Scrolled = false;
    int32_t Caret = 0;
    int32_t Anchor = 0;
    std::size_t Length = 0;
  } FWheelMark;
};

class TMemo : public TCustomMemo {
  VX_CLASS(TMemo, TCustomMemo);

 public:
  static void DeclareProps(TypInfo::TPropDecl<TMemo>& p) {
    p.Prop<&TCustomEdit::Alignment, &TCustomEdit::SetAlignment>("Alignment");
    p.Prop<&TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle>("BorderStyle");
    p.Prop<&TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection>("HideSelection");
    p.Prop<&TCustomMemo::Lines, &TCustomMemo::SetLines>("Lines");
    p.Prop<&TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength>("MaxLength");
    p.Prop<&TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly>("ReadOnly");
    p.Prop<&TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars>("ScrollBars");
    p.Prop<&TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns>("WantReturns");
    p.Prop<&TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs>("WantTabs");
    p.Prop<&TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap>("WordWrap");
    p.Prop<&TCustomEdit::OnChange>("OnChange");
  }

 protected:
  using TCustomMemo::TCustomMemo;
};

// ---------------------------------------------------------------------------------------
// Buttons, check boxes, radio buttons

// The base of controls pressed by a click, Space (on release) or, for buttons, Enter.
class TButtonControl : public Controls::TWinControl {
  VX_CLASS(TButtonControl, Controls::TWinControl);

 public:
  intptr_t DialogCode() const override { return Controls::DLGC_BUTTON; }

 protected:
  explicit TButtonControl(Classes::TComponent* AOwner);
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DoExit() override;
  // Draws the focus rectangle and the caption at the text area R.
  void PaintCaption(TCanvas& ACanvas, TRect R, uint32_t Format);
  bool FSpaceDown = false;
};

class TButton : public TButtonControl {
  VX_CLASS(TButton, TButtonControl);

 public:
  void BeforeDestruction() override;
  Controls::TModalResult ModalResult() const noexcept { return FModalResult; }
  void SetModalResult(Controls::TModalResult Value) { FModalResult = Value; }
  // Enter on the form presses a default button; Escape presses a cancel button.
  bool Default() const noexcept { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel() const noexcept { return FCancel; }
  void SetCancel(bool Value);
  void SetParent(Controls::TWinControl* AParent) override;
  // Sends BN_CLICKED to the parent, sets the form's ModalResult (when not mrNone) and runs
  // OnClick. A click that arrives while the button is still being clicked is ignored.
  void Click() override;
  // A push button: Enter on the form presses the focused button, else the default one.
  intptr_t DialogCode() const override {
    return Controls::DLGC_BUTTON | (FDefault ? Controls::DLGC_DEFPUSHBUTTON : Controls::DLGC_UNDEFPUSHBUTTON);
  }

  static void DeclareProps(TypInfo::TPropDecl<TButton>& p) {
    p.Prop<&TButton::Cancel, &TButton::SetCancel>("Cancel");
    p.Prop<&Controls::TControl::Caption, &Controls::TControl::SetCaption>("Caption");
    p.Prop<&TButton::Default, &TButton::SetDefault>("Default");
    p.Prop<&TButton::ModalResult, &TButton::SetModalResult>("ModalResult");
  }

 protected:
  explicit TButton(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;
  // Registers the button with its form as default and cancel button.
  void UpdateFormButtons(Forms::TForm* OldForm);

 private:
  Controls::TModalResult FModalResult = 0;
  bool FDefault = false;
  bool FCancel = false;
  bool FClicking = false;
  Forms::TForm* FForm = nullptr;  // the form the button is registered with
};

class TCustomCheckBox : public TButtonControl {
  VX_CLASS(TCustomCheckBox, TButtonControl);

 public:
  bool Checked() const noexcept { return FState == cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const noexcept { return FState; }
  // Runs OnClick (and tells the parent) when the state changes.
  void SetState(TCheckBoxState Value);
  // The grayed state is one of the states a click goes through.
  bool AllowGrayed() const noexcept { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  // taRightJustify: the box on the left, the caption on its right (the default).
  TLeftRight Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TLeftRight Value);
  // Moves to the next state: unchecked, checked, then grayed when allowed.
  void Toggle();
  // A press: the next state.
  void Click() override;

 protected:
  explicit TCustomCheckBox(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;

 private:
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
  TLeftRight FAlignment = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
  VX_CLASS(TCheckBox, TCustomCheckBox);

 public:
  static void DeclareProps(TypInfo::TPropDecl<TCheckBox>& p) {
    p.Prop<&TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment>("Alignment");
    p.Prop<&TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed>("AllowGrayed");
    p.Prop<&Controls::TControl::Caption, &Controls::TControl::SetCaption>("Caption");
    p.Prop<&TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked>("Checked");
    p.Prop<&TCustomCheckBox::State, &TCustomCheckBox::SetState>("State");
  }

 protected:
  using TCustomCheckBox::TCustomCheckBox;
};

class TRadioButton : public TButtonControl {
  VX_CLASS(TRadioButton, TButtonControl);

 public:
  bool Checked() const noexcept { return FChecked; }
  // Checking unchecks the other radio buttons of the same parent; runs OnClick when it
  // becomes checked.
  void SetChecked(bool Value);
  TLeftRight Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TLeftRight Value);
  // A press checks the button.
  void Click() override;

  static void DeclareProps(TypInfo::TPropDecl<TRadioButton>& p) {
    p.Prop<&TRadioButton::Alignment, &TRadioButton::SetAlignment>("Alignment");
    p.Prop<&Controls::TControl::Caption, &Controls::TControl::SetCaption>("Caption");
    p.Prop<&TRadioButton::Checked, &TRadioButton::SetChecked>("Checked");
  }

 protected:
  explicit TRadioButton(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;
  // Arrow keys move the check to the next radio button of the parent.
  void KeyDown(uint16_t& Key, TShiftState Shift) override;

 public:
  intptr_t DialogCode() const override { return Controls::DLGC_BUTTON | Controls::DLGC_WANTARROWS; }

 private:
  bool FChecked = false;
  TLeftRight FAlignment = taRightJustify;
};

// ---------------------------------------------------------------------------------------
// Items of list and combo boxes

// A string list whose items also carry a selection mark, a check state and an enabled
// flag. OnChange runs after every change (after the last EndUpdate of a group).
class TListBoxStrings : public Classes::TStrings {
  VX_CLASS(TListBoxStrings, Classes::TStrings);

 public:
  TListBoxStrings() = default;
  int AddObject(const std::string& S, System::TObject* AObject) override;
  void InsertObject(int Index, const std::string& S, System::TObject* AObject) override;
  void Delete(int Index) override;
  void Clear() override;
  void Exchange(int Index1, int Index2) override;
  void Move(int CurIndex, int NewIndex) override;

  // Sorted lists keep their items in order (ignoring ASCII case); Add inserts in order.
  bool Sorted() const noexcept { return FSorted; }
  void SetSorted(bool Value);

  // Item marks; indices are checked (EStringListError).
  bool Selected(int Index) const;
  void SetSelected(int Index, bool Value);
  TCheckBoxState State(int Index) const;
  void SetState(int Index, TCheckBoxState Value);
  bool ItemEnabled(int Index) const;
  void SetItemEnabled(int Index, bool Value);
  // The first selected item, or -1.
  int FirstSelected() const noexcept;
  int SelCount() const noexcept;
  void ClearSelection();

  System::TNotifyEvent OnChange;

 protected:
  std::string Get(int Index) const override;
  int GetCount() const override { return static_cast<int>(FItems.size()); }
  System::TObject* GetObject(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void PutObject(int Index, System::TObject* AObject) override;
  void SetUpdateState(bool Updating) override;

 private:
  struct TItem {
    std::string S;
    System::TObject* Object = nullptr;
    bool Selected = false;
    TCheckBoxState State = cbUnchecked;
    bool Enabled = true;
  };
  void CheckIndex(int Index) const;
  void Changed();
  // The mark Field of the item at Index, and setting it (a change only when it differs).
  template <class T>
  T ItemMark(int Index, T TItem::*Field) const {
    CheckIndex(Index);
    return FItems[static_cast<std::size_t>(Index)].*Field;
  }
  template <class T>
  void SetItemMark(int Index, T TItem::*Field, T Value) {
    CheckIndex(Index);
    T& mark = FItems[static_cast<std::size_t>(Index)].*Field;
    if (mark == Value) return;
    mark = Value;
    Changed();
  }
  std::vector<TItem> FItems;
  bool FSorted = false;
};

// ---------------------------------------------------------------------------------------
// List box

class TCustomListBox : public Controls::TWinControl {
  VX_CLASS(TCustomListBox, Controls::TWinControl);

 public:
  Classes::TStrings* Items() const noexcept { return FItems.get(); }
  TListBoxStrings* ItemList() const noexcept { return FItems.get(); }
  // Copies the items of Value.
  void SetItems(Classes::TStrings* Value);
  // Single selection: the selected item (-1: none). Multiple selection: the focused item.
  int32_t ItemIndex() const noexcept;
  void SetItemIndex(int32_t Value);
  bool MultiSelect() const noexcept { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  // With MultiSelect: Shift selects ranges and Ctrl toggles (else a click toggles).
  bool ExtendedSelect() const noexcept { return FExtendedSelect; }
  void SetExtendedSelect(bool Value) { FExtendedSelect = Value; }
  bool Selected(int Index) const { return FItems->Selected(Index); }
  void SetSelected(int Index, bool Value);
  int32_t SelCount() const noexcept;
  bool Sorted() const noexcept { return FItems->Sorted(); }
  void SetSorted(bool Value) { FItems->SetSorted(Value); }
  // Item height in pixels; 0 (the default) follows the font.
  int32_t ItemHeight() const;
  void SetItemHeight(int32_t Value);
  int32_t TopIndex() const noexcept { return FTopIndex; }
  void SetTopIndex(int32_t Value);
  TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  // The item at a point (control coordinates), or -1.
  int32_t ItemAtPos(Graphics::TPoint P, bool Existing = true) const;
  // The rectangle of an item in control coordinates.
  TRect ItemRect(int32_t Index) const;
  void Clear() { FItems->Clear(); }
  void SelectAll();
  void ClearSelection();

  intptr_t DialogCode() const override { return Controls::DLGC_WANTARROWS | Controls::DLGC_WANTCHARS; }
  void BeforeDestruction() override;

 protected:
  explicit TCustomListBox(Classes::TComponent* AOwner);
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void DblClick() override;
  void Paint(TCanvas& ACanvas) override;
  // The wheel scrolls WheelScrollLines items a notch.
  bool WheelScroll(int32_t Notches, TShiftState Shift) override;
  // Draws one item in R (the check list box draws its check box first).
  virtual void DrawItem(TCanvas& ACanvas, int32_t Index, TRect R);
  // The user moved the selection: OnClick and LBN_SELCHANGE.
  virtual void SelectionChanged();
  // The area items are drawn in (inside the border, left of a scroll bar).
  TRect ItemArea() const;
  int32_t VisibleCount() const;
  void MakeVisible(int32_t Index);
  // Moves the focus to Index as a user action (Shift extends, Ctrl keeps the others).
  void MoveTo(int32_t Index, TShiftState Shift, bool Toggle);
  virtual void ItemsChanged(System::TObject* Sender);

 private:
  void SetFocusIndex(int32_t Index);

  std::unique_ptr<TListBoxStrings, System::TFreeDeleter> FItems;
  bool FMultiSelect = false;
  bool FExtendedSelect = true;
  int32_t FItemHeight = 0;
  int32_t FTopIndex = 0;
  int32_t FFocusIndex = -1;  // multiple selection: the focused item
  int32_t FAnchorIndex = -1;
  TBorderStyle FBorderStyle = Forms::bsSingle;
};

class TListBox : public TCustomListBox {
  VX_CLASS(TListBox, TCustomListBox);

 public:
  static void DeclareProps(TypInfo::TPropDecl<TListBox>& p) {
    p.Prop<&TCustomListBox::BorderStyle, &TCustomListBox::SetBorderStyle>("BorderStyle");
    p.Prop<&TCustomListBox::ExtendedSelect, &TCustomListBox::SetExtendedSelect>("ExtendedSelect");
    p.Prop<&TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight>("ItemHeight");
    p.Prop<&TCustomListBox::Items, &TCustomListBox::SetItems>("Items");
    p.Prop<&TCustomListBox::ItemIndex, &TCustomListBox::SetItemIndex>("ItemIndex");
    p.Prop<&TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect>("MultiSelect");
    p.Prop<&TCustomListBox::Sorted, &TCustomListBox::SetSorted>("Sorted");
  }

 protected:
  using TCustomListBox::TCustomListBox;
};

// ---------------------------------------------------------------------------------------
// Combo box

class TCustomComboBox : public Controls::TWinControl {
  VX_CLASS(TCustomComboBox, Controls::TWinControl);

 public:
  TComboBoxStyle Style() const noexcept { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  Classes::TStrings* Items() const noexcept { return FItems.get(); }
  void SetItems(Classes::TStrings* Value);
  // The selected item, or -1. Setting it puts the item's text in the edit part and runs
  // no event.
  int32_t ItemIndex() const noexcept { return FItems->FirstSelected(); }
  void SetItemIndex(int32_t Value);
  bool Sorted() const noexcept { return FItems->Sorted(); }
  void SetSorted(bool Value) { FItems->SetSorted(Value); }
  int32_t DropDownCount() const noexcept { return FDropDownCount; }
  void SetDropDownCount(int32_t Value) { FDropDownCount = Value < 1 ? 1 : Value; }
  int32_t MaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(int32_t Value) { FMaxLength = Value < 0 ? 0 : Value; }
  // Dropping down runs OnDropDown (which may fill the items), then shows the list on a
  // display; closing up hides it, then runs OnCloseUp.
  bool DroppedDown() const noexcept { return FDroppedDown; }
  void SetDroppedDown(bool Value);
  // The user chose Index from the dropped-down list: it is selected as the arrow keys
  // select it (OnClick, then OnSelect or else OnChange; nothing for the current item), and
  // the list closes up.
  void ChooseFromList(int32_t Index);
  // The selection of the edit part.
  int32_t SelStart() const noexcept { return FAnchor < FCaret ? FAnchor : FCaret; }
  void SetSelStart(int32_t Value);
  int32_t SelLength() const noexcept { return FAnchor < FCaret ? FCaret - FAnchor : FAnchor - FCaret; }
  void SetSelLength(int32_t Value);
  std::string SelText() const;
  void SelectAll();
  void Clear();

  // The edit part changed (typed, or the selection changed with no OnSelect).
  System::TNotifyEvent OnChange;
  // The user chose an item (keys, list or typed text matching an item).
  System::TNotifyEvent OnSelect;
  System::TNotifyEvent OnDropDown;
  System::TNotifyEvent OnCloseUp;

  intptr_t DialogCode() const override;
  void BeforeDestruction() override;

 protected:
  explicit TCustomComboBox(Classes::TComponent* AOwner);
  // csDropDownList: Text selects the first item equal to it (none: no selection).
  void TextChanged() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DoEnter() override;
  void Paint(TCanvas& ACanvas) override;
  virtual void Change();
  virtual void Select();
  // The user moved the selection to Index: text, OnClick, OnSelect (else OnChange).
  void UserSelect(int32_t Index);
  bool HasEdit() const noexcept { return FStyle == csDropDown || FStyle == csSimple; }
  int32_t EditHeight() const;
  void ItemsChanged(System::TObject* Sender);

 private:
  void EditChanged(const std::string& OldText);

  std::unique_ptr<TListBoxStrings, System::TFreeDeleter> FItems;
  TComboBoxStyle FStyle = csDropDown;
  int32_t FDropDownCount = 8;
  int32_t FMaxLength = 0;
  bool FDroppedDown = false;
  int32_t FAnchor = 0;
  int32_t FCaret = 0;
  bool FSettingText = false;
};

class TComboBox : public TCustomComboBox {
  VX_CLASS(TComboBox, TCustomComboBox);

 public:
  static void DeclareProps(TypInfo::TPropDecl<TComboBox>& p) {
    p.Prop<&TCustomComboBox::Style, &TCustomComboBox::SetStyle>("Style");
    p.Prop<&TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount>("DropDownCount");
    p.Prop<&TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength>("MaxLength");
    p.Prop<&TCustomComboBox::Sorted, &TCustomComboBox::SetSorted>("Sorted");
    p.Prop<&Controls::TControl::Text, &Controls::TControl::SetText>("Text");
    p.Prop<&TCustomComboBox::Items, &TCustomComboBox::SetItems>("Items");
    p.Prop<&TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex>("ItemIndex");
    p.Prop<&TCustomComboBox::OnChange>("OnChange");
    p.Prop<&TCustomComboBox::OnCloseUp>("OnCloseUp");
    p.Prop<&TCustomComboBox::OnDropDown>("OnDropDown");
    p.Prop<&TCustomComboBox::OnSelect>("OnSelect");
  }

 protected:
  using TCustomComboBox::TCustomComboBox;
};

// ---------------------------------------------------------------------------------------
// Group box

class TCustomGroupBox : public Controls::TCustomControl {
  VX_CLASS(TCustomGroupBox, Controls::TCustomControl);

 protected:
  explicit TCustomGroupBox(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;
  // Below the caption and inside the frame.
  TRect AlignRect() const override;
  int32_t CaptionHeight() const;
};

class TGroupBox : public TCustomGroupBox {
  VX_CLASS(TGroupBox, TCustomGroupBox);

 public:
  static void DeclareProps(TypInfo::TPropDecl<TGroupBox>& p) {
    p.Prop<&Controls::TControl::Caption, &Controls::TControl::SetCaption>("Caption");
  }

 protected:
  using TCustomGroupBox::TCustomGroupBox;
};

// ---------------------------------------------------------------------------------------
// Scroll bar

class TScrollBar : public Controls::TWinControl {
  VX_CLASS(TScrollBar, Controls::TWinControl);

 public:
  TScrollBarKind Kind() const noexcept { return FKind; }
  // Swaps width and height when the kind changes.
  void SetKind(TScrollBarKind Value);
  int32_t Position() const noexcept { return FPosition; }
  // Kept within Min..Max - max(PageSize - 1, 0); runs OnChange when it changes.
  void SetPosition(int32_t Value);
  int32_t Min() const noexcept { return FMin; }
  void SetMin(int32_t Value) { SetParams(FPosition, Value, FMax < Value ? Value : FMax); }
  int32_t Max() const noexcept { return FMax; }
  void SetMax(int32_t Value) { SetParams(FPosition, FMin > Value ? Value : FMin, Value); }
  int32_t SmallChange() const noexcept { return FSmallChange; }
  void SetSmallChange(int32_t Value) { FSmallChange = Value; }
  int32_t LargeChange() const noexcept { return FLargeChange; }
  void SetLargeChange(int32_t Value) { FLargeChange = Value; }
  int32_t PageSize() const noexcept { return FPageSize; }
  void SetPageSize(int32_t Value);
  void SetParams(int32_t APosition, int32_t AMin, int32_t AMax);

  System::TNotifyEvent OnChange;
  TScrollEvent OnScroll;

  intptr_t DialogCode() const override { return Controls::DLGC_WANTARROWS; }

  static void DeclareProps(TypInfo::TPropDecl<TScrollBar>& p) {
    p.Prop<&TScrollBar::Kind, &TScrollBar::SetKind>("Kind");
    p.Prop<&TScrollBar::LargeChange, &TScrollBar::SetLargeChange>("LargeChange");
    p.Prop<&TScrollBar::Max, &TScrollBar::SetMax>("Max");
    p.Prop<&TScrollBar::Min, &TScrollBar::SetMin>("Min");
    p.Prop<&TScrollBar::PageSize, &TScrollBar::SetPageSize>("PageSize");
    p.Prop<&TScrollBar::Position, &TScrollBar::SetPosition>("Position");
    p.Prop<&TScrollBar::SmallChange, &TScrollBar::SetSmallChange>("SmallChange");
    p.Prop<&TScrollBar::OnChange>("OnChange");
    p.Prop<&TScrollBar::OnScroll>("OnScroll");
  }

 protected:
  explicit TScrollBar(Classes::TComponent* AOwner);
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Paint(TCanvas& ACanvas) override;
  // A user scroll: OnScroll may change the position, then it is set.
  void Scroll(TScrollCode Code, int32_t Pos);

 private:
  int32_t MaxPosition() const noexcept;
  // The thumb's extent along the bar in pixels (start, length) and the track's.
  void ThumbGeometry(int32_t& TrackStart, int32_t& TrackLength, int32_t& ThumbStart, int32_t& ThumbLength) const;

  TScrollBarKind FKind = sbHorizontal;
  int32_t FPosition = 0;
  int32_t FMin = 0;
  int32_t FMax = 100;
  int32_t FSmallChange = 1;
  int32_t FLargeChange = 1;
  int32_t FPageSize = 0;
  bool FDragging = false;
  int32_t FDragOffset = 0;
};

}  // namespace vexa::StdCtrls
