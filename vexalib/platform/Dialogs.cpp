#include "vexalib/platform/Dialogs.h"

#include <algorithm>
#include <utility>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/SysUtils.h"

using namespace vexa::System;
using namespace vexa::Classes;
using namespace vexa::Interaction;

namespace vexa::Dialogs {

namespace {

// The name with "." + Ext when its name part has no extension.
std::string WithDefaultExt(const std::string& AName, const std::string& AExt) {
  if (AExt.empty() || !FileSys::ExtractFileExt(AName).empty()) return AName;
  return AName + "." + AExt;
}

std::string DirOf(const std::string& AName) { return FileSys::ExtractFileDir(AName); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Open and save dialogs

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFiles(TStringList::Create()) {}

void TOpenDialog::SetDefaultExt(const std::string& Value) {
  FDefaultExt = !Value.empty() && Value[0] == '.' ? Value.substr(1) : Value;
}

bool TOpenDialog::DoCanClose() {
  bool canClose = true;
  OnCanClose(this, canClose);
  return canClose;
}

bool TOpenDialog::Execute() {
  TFileDialogRequest request;
  request.Kind = Kind();
  request.Title = FTitle;
  request.FileName = FFileName;
  request.InitialDir = FInitialDir;
  request.Filter = FFilter;
  request.FilterIndex = FFilterIndex;
  request.DefaultExt = FDefaultExt;
  request.Options = FOptions;

  DoShow();
  TFileDialogAnswer answer = FileDialog(request);
  DoClose();
  if (!answer.Accepted) return false;

  std::vector<std::string> files = answer.Files;
  if (files.empty() && !answer.FileName.empty()) files.push_back(answer.FileName);
  if (files.empty() || files.front().empty()) return false;
  if (!FOptions.Contains(ofAllowMultiSelect)) files.resize(1);
  for (std::string& f : files) f = WithDefaultExt(f, FDefaultExt);

  for (const std::string& f : files) {
    if (FOptions.Contains(ofFileMustExist) && !FileSys::FileExists(f)) return false;
    if (FOptions.Contains(ofPathMustExist)) {
      std::string dir = DirOf(f);
      if (!dir.empty() && !FileSys::DirectoryExists(dir)) return false;
    }
  }
  const std::string caption = !FTitle.empty() ? FTitle : request.Kind == fdSave ? "Save As" : "Open";
  for (const std::string& f : files) {
    if (request.Kind == fdOpen && FOptions.Contains(ofCreatePrompt) && !FileSys::FileExists(f) &&
        MessageBox(f + "\nThis file does not exist.\nDo you want to create it?", caption,
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
      return false;
    const bool confirmed =
        std::find(answer.ReplaceConfirmed.begin(), answer.ReplaceConfirmed.end(), f) != answer.ReplaceConfirmed.end();
    if (request.Kind == fdSave && FOptions.Contains(ofOverwritePrompt) && !confirmed && FileSys::FileExists(f) &&
        MessageBox(f + " already exists.\nDo you want to replace it?", caption,
                   MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      return false;
  }

  if (answer.FilterIndex != FFilterIndex) {
    FFilterIndex = answer.FilterIndex;
    DoTypeChange();
  }

  std::string oldName = std::exchange(FFileName, files.front());
  std::vector<std::string> oldFiles;
  for (int i = 0; i < FFiles->Count(); ++i) oldFiles.push_back(FFiles->Strings(i));
  FFiles->Clear();
  for (const std::string& f : files) FFiles->Add(f);
  if (!DoCanClose()) {
    FFileName = oldName;
    FFiles->Clear();
    for (const std::string& f : oldFiles) FFiles->Add(f);
    return false;
  }

  std::string ext = FileSys::ExtractFileExt(FFileName);
  if (!FDefaultExt.empty() && !SysUtils::SameText(ext.empty() ? ext : ext.substr(1), FDefaultExt))
    FOptions.Include(ofExtensionDifferent);
  else
    FOptions.Exclude(ofExtensionDifferent);
  return true;
}

// ---------------------------------------------------------------------------------------
// Print dialog

bool TPrintDialog::Execute() {
  TPrintDialogRequest request;
  request.Copies = FCopies;
  request.FromPage = FFromPage;
  request.ToPage = FToPage;
  request.MinPage = FMinPage;
  request.MaxPage = FMaxPage;
  request.PrintRange = FPrintRange;
  request.PrinterName = FPrinterName;

  DoShow();
  TPrintDialogAnswer answer = PrintDialog(request);
  DoClose();
  if (!answer.Accepted) return false;

  TPrintRange range = answer.PrintRange;
  if ((range == prPageNums && !FOptions.Contains(poPageNums)) || (range == prSelection && !FOptions.Contains(poSelection)))
    range = prAllPages;
  if (range == prPageNums && FMaxPage > 0 &&
      (answer.FromPage < FMinPage || answer.ToPage > FMaxPage || answer.FromPage > answer.ToPage))
    return false;

  FCopies = answer.Copies < 1 ? 1 : answer.Copies;
  FPrintRange = range;
  if (range == prPageNums) {
    FFromPage = answer.FromPage;
    FToPage = answer.ToPage;
  }
  FPrinterName = answer.PrinterName;
  return true;
}

// ---------------------------------------------------------------------------------------
// Font dialog

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(Graphics::TFont::Create()) {}

void TFontDialog::SetFont(Graphics::TFont* Value) {
  if (Value && Value != FFont.get()) FFont->Assign(Value);
}

namespace {

unsigned StyleBits(Graphics::TFontStyles AStyle) {
  unsigned bits = 0;
  if (AStyle.Contains(Graphics::fsBold)) bits |= FS_BOLD;
  if (AStyle.Contains(Graphics::fsItalic)) bits |= FS_ITALIC;
  if (AStyle.Contains(Graphics::fsUnderline)) bits |= FS_UNDERLINE;
  if (AStyle.Contains(Graphics::fsStrikeOut)) bits |= FS_STRIKEOUT;
  return bits;
}

void SetStyleBit(Graphics::TFontStyles& AStyle, Graphics::TFontStyle AItem, bool AOn) {
  if (AOn)
    AStyle.Include(AItem);
  else
    AStyle.Exclude(AItem);
}

}  // namespace

bool TFontDialog::Execute() {
  TFontDialogRequest request;
  request.Name = FFont->Name();
  request.Size = FFont->Size();
  request.Style = StyleBits(FFont->Style());
  request.Color = FFont->Color();
  request.Options = FOptions.Mask();
  if (FOptions.Contains(fdLimitSize)) {
    request.MinFontSize = FMinFontSize;
    request.MaxFontSize = FMaxFontSize;
  }

  DoShow();
  TFontDialogAnswer answer = Interaction::FontDialog(request);
  DoClose();
  if (!answer.Accepted) return false;
  if (FOptions.Contains(fdLimitSize) && ((FMinFontSize > 0 && answer.Size < FMinFontSize) ||
                                         (FMaxFontSize > 0 && answer.Size > FMaxFontSize)))
    return false;

  if (!answer.Name.empty()) FFont->SetName(answer.Name);
  if (answer.Size > 0) FFont->SetSize(answer.Size);
  Graphics::TFontStyles style = FFont->Style();
  SetStyleBit(style, Graphics::fsBold, answer.Style & FS_BOLD);
  SetStyleBit(style, Graphics::fsItalic, answer.Style & FS_ITALIC);
  if (FOptions.Contains(fdEffects)) {
    SetStyleBit(style, Graphics::fsUnderline, answer.Style & FS_UNDERLINE);
    SetStyleBit(style, Graphics::fsStrikeOut, answer.Style & FS_STRIKEOUT);
    FFont->SetColor(answer.Color);
  }
  FFont->SetStyle(style);
  return true;
}

// ---------------------------------------------------------------------------------------
// Message dialogs

namespace {

unsigned ButtonSet(TMsgDlgButtons Buttons) {
  auto has = [&](TMsgDlgBtn b) { return Buttons.Contains(b); };
  if (has(mbYes) || has(mbNo)) return has(mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
  if (has(mbAbort) || has(mbIgnore)) return MB_ABORTRETRYIGNORE;
  if (has(mbRetry)) return MB_RETRYCANCEL;
  if (has(mbCancel)) return MB_OKCANCEL;
  return MB_OK;
}

int ResultOf(TMsgDlgBtn Button) {
  switch (Button) {
    case mbYes:
      return IDYES;
    case mbNo:
      return IDNO;
    case mbOK:
      return IDOK;
    case mbCancel:
      return IDCANCEL;
    case mbAbort:
      return IDABORT;
    case mbRetry:
      return IDRETRY;
    case mbIgnore:
      return IDIGNORE;
    default:
      return 0;
  }
}

unsigned IconOf(TMsgDlgType DlgType) {
  switch (DlgType) {
    case mtWarning:
      return MB_ICONWARNING;
    case mtError:
      return MB_ICONERROR;
    case mtInformation:
      return MB_ICONINFORMATION;
    case mtConfirmation:
      return MB_ICONQUESTION;
    case mtCustom:
      return 0;
  }
  return 0;
}

// The flags with the default button at the position of AResult in the set, or unchanged
// when the set has no such button.
unsigned WithDefault(unsigned AFlags, int AResult) {
  std::vector<int> results = MessageBoxButtonResults(AFlags & MB_TYPEMASK);
  for (std::size_t i = 0; i < results.size(); ++i)
    if (results[i] == AResult) return AFlags | (static_cast<unsigned>(i) << 8);
  return AFlags;
}

}  // namespace

unsigned MessageDlgFlags(TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  unsigned flags = ButtonSet(Buttons) | IconOf(DlgType);
  std::vector<int> results = MessageBoxButtonResults(flags & MB_TYPEMASK);
  for (int wanted : {IDOK, IDYES, IDRETRY})
    for (int r : results)
      if (r == wanted) return WithDefault(flags, wanted);
  return flags;
}

unsigned MessageDlgFlags(TMsgDlgType DlgType, TMsgDlgButtons Buttons, TMsgDlgBtn DefaultButton) {
  unsigned flags = ButtonSet(Buttons) | IconOf(DlgType);
  int wanted = ResultOf(DefaultButton);
  std::vector<int> results = MessageBoxButtonResults(flags & MB_TYPEMASK);
  for (int r : results)
    if (r == wanted) return WithDefault(flags, wanted);
  return MessageDlgFlags(DlgType, Buttons);
}

std::string MessageDlgCaption(TMsgDlgType DlgType) {
  switch (DlgType) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirm";
    case mtCustom:
      break;
  }
  return Forms::ApplicationTitle();
}

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t /*HelpCtx*/) {
  return MessageBox(Msg, MessageDlgCaption(DlgType), MessageDlgFlags(DlgType, Buttons));
}

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t /*HelpCtx*/,
               TMsgDlgBtn DefaultButton) {
  return MessageBox(Msg, MessageDlgCaption(DlgType), MessageDlgFlags(DlgType, Buttons, DefaultButton));
}

void ShowMessage(const std::string& Msg) { MessageBox(Msg, Forms::ApplicationTitle(), MB_OK); }

}  // namespace vexa::Dialogs
