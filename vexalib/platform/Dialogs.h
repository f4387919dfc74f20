// Dialogs: the common dialogs (open and save, print, font) and message dialogs.
//
// Each dialog is a component that keeps its settings; Execute puts the question to the
// interaction provider and, when the user confirms, takes the answer into the settings.
// The default provider cancels every dialog, so Execute returns false and nothing
// changes. A message dialog is a message box with the buttons and icon of its type.
//
// Things a desktop dialog would do itself happen in Execute after the answer: the default
// extension is added, must-exist checks turn an answer down (Execute returns false, the
// settings keep their old values), the overwrite and create prompts are asked as message
// boxes. The current directory is never changed (as though ofNoChangeDir were always set).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Graphics.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::Dialogs {

using Interaction::TOpenOption;
using Interaction::TOpenOptions;
using enum Interaction::TOpenOption;
using Interaction::TPrintRange;
using enum Interaction::TPrintRange;

using TCanCloseEvent = System::TEvent<void(System::TObject* Sender, bool& CanClose)>;

// The base of the common dialogs.
class TCommonDialog : public Classes::TComponent {
  VX_CLASS(TCommonDialog, Classes::TComponent);

 public:
  // Asks the user; true when the user confirmed.
  virtual bool Execute() = 0;

  bool Ctl3D() const noexcept { return FCtl3D; }
  void SetCtl3D(bool Value) { FCtl3D = Value; }
  int32_t HelpContext() const noexcept { return FHelpContext; }
  void SetHelpContext(int32_t Value) { FHelpContext = Value; }

  // Just before the question is asked, and just after it was answered.
  System::TNotifyEvent OnShow;
  System::TNotifyEvent OnClose;

  static void DeclareProps(TypInfo::TPropDecl<TCommonDialog>& p) {
    p.Prop<&TCommonDialog::Ctl3D, &TCommonDialog::SetCtl3D>("Ctl3D");
    p.Prop<&TCommonDialog::HelpContext, &TCommonDialog::SetHelpContext>("HelpContext");
    p.Prop<&TCommonDialog::OnClose>("OnClose");
    p.Prop<&TCommonDialog::OnShow>("OnShow");
  }

 protected:
  explicit TCommonDialog(Classes::TComponent* AOwner) : TComponent(AOwner) {}
  virtual void DoShow() { OnShow(this); }
  virtual void DoClose() { OnClose(this); }

 private:
  bool FCtl3D = true;
  int32_t FHelpContext = 0;
};

// The open dialog. On a confirmed answer, in this order:
// - Files gets the chosen names (only the first without ofAllowMultiSelect); a name
//   whose name part has no extension gets "." + DefaultExt (when DefaultExt is set);
// - with ofFileMustExist every chosen file must exist, with ofPathMustExist every
//   chosen file's directory; otherwise Execute returns false;
// - ofCreatePrompt (open) asks whether to create a missing file, ofOverwritePrompt
//   (save) whether to replace an existing one, unless the dialog asked already (the
//   answer's ReplaceConfirmed); any answer but Yes returns false;
// - a filter index the user changed is taken and OnTypeChange runs;
// - FileName and Files take the names and OnCanClose may refuse them (Execute then
//   returns false and both get their old values back);
// - Options gets ofExtensionDifferent when FileName's extension is not DefaultExt.
class TOpenDialog : public TCommonDialog {
  VX_CLASS(TOpenDialog, TCommonDialog);

 public:
  bool Execute() override;

  const std::string& FileName() const noexcept { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  // The chosen files of the last confirmed Execute; FileName first.
  Classes::TStrings* Files() const noexcept { return FFiles.get(); }
  // Description and pattern pairs: "Runs (*.vxf)|*.vxf|All files|*.*".
  const std::string& Filter() const noexcept { return FFilter; }
  void SetFilter(const std::string& Value) { FFilter = Value; }
  // The selected filter, 1-based.
  int32_t FilterIndex() const noexcept { return FFilterIndex; }
  void SetFilterIndex(int32_t Value) { FFilterIndex = Value; }
  const std::string& InitialDir() const noexcept { return FInitialDir; }
  void SetInitialDir(const std::string& Value) { FInitialDir = Value; }
  // The extension added to a name without one, without its dot ("vxf").
  const std::string& DefaultExt() const noexcept { return FDefaultExt; }
  void SetDefaultExt(const std::string& Value);
  const std::string& Title() const noexcept { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  TOpenOptions Options() const noexcept { return FOptions; }
  void SetOptions(TOpenOptions Value) { FOptions = Value; }

  System::TNotifyEvent OnTypeChange;
  TCanCloseEvent OnCanClose;

  static void DeclareProps(TypInfo::TPropDecl<TOpenDialog>& p) {
    p.Prop<&TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt>("DefaultExt");
    p.Prop<&TOpenDialog::FileName, &TOpenDialog::SetFileName>("FileName");
    p.Prop<&TOpenDialog::Filter, &TOpenDialog::SetFilter>("Filter");
    p.Prop<&TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex>("FilterIndex");
    p.Prop<&TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir>("InitialDir");
    p.Prop<&TOpenDialog::Options, &TOpenDialog::SetOptions>("Options");
    p.Prop<&TOpenDialog::Title, &TOpenDialog::SetTitle>("Title");
    p.Prop<&TOpenDialog::OnCanClose>("OnCanClose");
    p.Prop<&TOpenDialog::OnTypeChange>("OnTypeChange");
  }

 protected:
  explicit TOpenDialog(Classes::TComponent* AOwner);
  virtual Interaction::TFileDialogKind Kind() const { return Interaction::fdOpen; }
  virtual void DoTypeChange() { OnTypeChange(this); }
  // Whether OnCanClose lets the dialog close with the names now in FileName and Files.
  virtual bool DoCanClose();

 private:
  std::string FFileName;
  System::TOwned<Classes::TStringList> FFiles;
  std::string FFilter;
  int32_t FFilterIndex = 1;
  std::string FInitialDir;
  std::string FDefaultExt;
  std::string FTitle;
  TOpenOptions FOptions{ofHideReadOnly};
};

// The save dialog: the open dialog asking a save question.
class TSaveDialog : public TOpenDialog {
  VX_CLASS(TSaveDialog, TOpenDialog);

 protected:
  using TOpenDialog::TOpenDialog;
  Interaction::TFileDialogKind Kind() const override { return Interaction::fdSave; }
};

VX_ENUM(TPrintDialogOption, poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile)
using TPrintDialogOptions = System::TSet<TPrintDialogOption>;

// The print dialog. A confirmed answer sets Copies, PrintRange, FromPage and ToPage; a
// page range (prPageNums) is taken only with poPageNums and a selection only with
// poSelection, else the range is all pages. With MaxPage set, a page range outside
// MinPage..MaxPage or running backwards is turned down (Execute returns false).
class TPrintDialog : public TCommonDialog {
  VX_CLASS(TPrintDialog, TCommonDialog);

 public:
  bool Execute() override;

  int32_t Copies() const noexcept { return FCopies; }
  void SetCopies(int32_t Value) { FCopies = Value; }
  int32_t FromPage() const noexcept { return FFromPage; }
  void SetFromPage(int32_t Value) { FFromPage = Value; }
  int32_t ToPage() const noexcept { return FToPage; }
  void SetToPage(int32_t Value) { FToPage = Value; }
  int32_t MinPage() const noexcept { return FMinPage; }
  void SetMinPage(int32_t Value) { FMinPage = Value; }
  int32_t MaxPage() const noexcept { return FMaxPage; }
  void SetMaxPage(int32_t Value) { FMaxPage = Value; }
  TPrintRange PrintRange() const noexcept { return FPrintRange; }
  void SetPrintRange(TPrintRange Value) { FPrintRange = Value; }
  TPrintDialogOptions Options() const noexcept { return FOptions; }
  void SetOptions(TPrintDialogOptions Value) { FOptions = Value; }
  bool Collate() const noexcept { return FCollate; }
  void SetCollate(bool Value) { FCollate = Value; }
  // The printer the user chose in the last confirmed Execute ("" for the default one).
  const std::string& PrinterName() const noexcept { return FPrinterName; }

  static void DeclareProps(TypInfo::TPropDecl<TPrintDialog>& p) {
    p.Prop<&TPrintDialog::Collate, &TPrintDialog::SetCollate>("Collate");
    p.Prop<&TPrintDialog::Copies, &TPrintDialog::SetCopies>("Copies");
    p.Prop<&TPrintDialog::FromPage, &TPrintDialog::SetFromPage>("FromPage");
    p.Prop<&TPrintDialog::MaxPage, &TPrintDialog::SetMaxPage>("MaxPage");
    p.Prop<&TPrintDialog::MinPage, &TPrintDialog::SetMinPage>("MinPage");
    p.Prop<&TPrintDialog::Options, &TPrintDialog::SetOptions>("Options");
    p.Prop<&TPrintDialog::PrintRange, &TPrintDialog::SetPrintRange>("PrintRange");
    p.Prop<&TPrintDialog::ToPage, &TPrintDialog::SetToPage>("ToPage");
  }

 protected:
  using TCommonDialog::TCommonDialog;

 private:
  int32_t FCopies = 1;
  int32_t FFromPage = 0;
  int32_t FToPage = 0;
  int32_t FMinPage = 0;
  int32_t FMaxPage = 0;
  TPrintRange FPrintRange = prAllPages;
  TPrintDialogOptions FOptions;
  bool FCollate = false;
  std::string FPrinterName;
};

VX_ENUM(TFontDialogOption, fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel,
        fdNoOEMFonts, fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, fdWysiwyg, fdLimitSize,
        fdScalableOnly, fdApplyButton)
using TFontDialogOptions = System::TSet<TFontDialogOption>;

// The font dialog. A confirmed answer sets the font's name, size, bold and italic, and
// with fdEffects (on by default) also underline, strike-out and colour. With fdLimitSize
// a size outside MinFontSize..MaxFontSize is turned down (Execute returns false).
class TFontDialog : public TCommonDialog {
  VX_CLASS(TFontDialog, TCommonDialog);

 public:
  bool Execute() override;

  Graphics::TFont* Font() const noexcept { return FFont.get(); }
  // Copies Value.
  void SetFont(Graphics::TFont* Value);
  TFontDialogOptions Options() const noexcept { return FOptions; }
  void SetOptions(TFontDialogOptions Value) { FOptions = Value; }
  int32_t MinFontSize() const noexcept { return FMinFontSize; }
  void SetMinFontSize(int32_t Value) { FMinFontSize = Value; }
  int32_t MaxFontSize() const noexcept { return FMaxFontSize; }
  void SetMaxFontSize(int32_t Value) { FMaxFontSize = Value; }

  static void DeclareProps(TypInfo::TPropDecl<TFontDialog>& p) {
    p.Prop<&TFontDialog::Font, &TFontDialog::SetFont>("Font");
    p.Prop<&TFontDialog::MaxFontSize, &TFontDialog::SetMaxFontSize>("MaxFontSize");
    p.Prop<&TFontDialog::MinFontSize, &TFontDialog::SetMinFontSize>("MinFontSize");
    p.Prop<&TFontDialog::Options, &TFontDialog::SetOptions>("Options");
  }

 protected:
  explicit TFontDialog(Classes::TComponent* AOwner);

 private:
  System::TOwned<Graphics::TFont> FFont;
  TFontDialogOptions FOptions{fdEffects};
  int32_t FMinFontSize = 0;
  int32_t FMaxFontSize = 0;
};

// ---------------------------------------------------------------------------------------
// Message dialogs

VX_ENUM(TMsgDlgType, mtWarning, mtError, mtInformation, mtConfirmation, mtCustom)
VX_ENUM(TMsgDlgBtn, mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp)
using TMsgDlgButtons = System::TSet<TMsgDlgBtn>;

constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// The message box flags of a message dialog: the box's button set that holds the buttons
// asked for (Yes or No: Yes/No, with Cancel Yes/No/Cancel; Abort or Ignore:
// Abort/Retry/Ignore; Retry: Retry/Cancel; Cancel: OK/Cancel; else OK), the icon of the
// type (none for mtCustom) and the default button: DefaultButton when the set has it,
// else OK, Yes or Retry, the first that the set has. mbAll, mbNoToAll, mbYesToAll and
// mbHelp have no message box button and are left out.
unsigned MessageDlgFlags(TMsgDlgType DlgType, TMsgDlgButtons Buttons);
unsigned MessageDlgFlags(TMsgDlgType DlgType, TMsgDlgButtons Buttons, TMsgDlgBtn DefaultButton);
// The caption of a message dialog: "Warning", "Error", "Information", "Confirm", or the
// application's title for mtCustom.
std::string MessageDlgCaption(TMsgDlgType DlgType);
// Asks the message box and returns the modal result of the button chosen (mrYes ...:
// the box's results are the same numbers). HelpCtx is kept for the interface; there is
// no help system.
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx);
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx,
               TMsgDlgBtn DefaultButton);
// A message box with an OK button and the application's title as caption.
void ShowMessage(const std::string& Msg);

}  // namespace vexa::Dialogs
