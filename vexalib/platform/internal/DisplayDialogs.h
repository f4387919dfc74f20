// DisplayDialogs: the file, folder, font and print dialogs of a display, each a form of
// its own made from the platform's controls, which the display provider runs modally.
//
// A form is set up from its question (Setup), takes input like any form and, once its
// modal result is mrOk, gives its answer (Answer). OK checks what the user entered
// first and keeps the form open when it is refused, telling why in a message box (which
// goes through the current provider, like every question). Tests build and drive the
// forms without a display.
#pragma once

#include <string>
#include <vector>

#include "vexalib/platform/ColorCombo.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/LsFileExplorer.h"
#include "vexalib/platform/Spin.h"
#include "vexalib/platform/StdCtrls.h"

namespace vexa::Display {

// One entry of a dialog filter: its description and its masks ("*.txt;*.log").
struct TFilterEntry {
  std::string Description;
  std::string Masks;
};
// "Text files|*.txt|All|*.*" as its entries; a description without a pattern gets "*".
std::vector<TFilterEntry> ParseFilter(const std::string& Filter);
// Whether Name matches one of the ';'-separated masks (ignoring ASCII case).
bool MatchesMasks(const std::string& Name, const std::string& Masks);
// The font families the text layout knows, sorted ignoring case, without duplicates.
std::vector<std::string> FontFamilies();

// ---------------------------------------------------------------------------------------
// Open and save

class TFileDialogForm;

// The entries of the folder shown: folders first, then files, each with its icon. Enter
// on a folder and a double click open it; Backspace goes up a level.
class TFileEntryList : public StdCtrls::TCustomListBox {
  VX_CLASS(TFileEntryList, StdCtrls::TCustomListBox);

 public:
  // Whether the item at Index is a folder.
  bool IsFolder(int32_t Index) const;
  void SetEntries(const std::vector<std::string>& Folders, const std::vector<std::string>& Files);

 protected:
  explicit TFileEntryList(Classes::TComponent* AOwner);
  void DrawItem(Graphics::TCanvas& ACanvas, int32_t Index, Graphics::TRect R) override;
  void KeyDown(uint16_t& Key, Controls::TShiftState Shift) override;
  void DblClick() override;

 private:
  TFileDialogForm* Dialog() const;
  std::vector<bool> FFolder;
};

class TFileDialogForm : public Forms::TForm {
  VX_CLASS(TFileDialogForm, Forms::TForm);

 public:
  // Lays the form out for the question: the title ("Open" or "Save As" when it has
  // none), the first folder (FileName's when it names one, else InitialDir, else the
  // current directory), FileName's name in the name field, the filter and its index.
  void Setup(const Interaction::TFileDialogRequest& Request);
  // The answer after OK: the chosen files with their full paths, the filter index.
  Interaction::TFileDialogAnswer Answer() const { return FAnswer; }

  // The folder shown, and going to another (false when it does not exist).
  const std::string& Directory() const noexcept { return FDirectory; }
  bool OpenFolder(const std::string& Dir);
  void GoUp();
  // The entry at Index of the list is opened: a folder is entered, a file chosen.
  void OpenEntry(int32_t Index);
  // OK: the names in the name field (several in double quotes with multiple
  // selection), a folder entered, a mask shown, or the files checked and accepted.
  void Accept();
  // The names listed, top first; folders end in '/'.
  std::vector<std::string> ListedNames() const;

  LsFileExplorer::TLsDirTreeCombo26* LookIn() const noexcept { return FLookIn; }
  StdCtrls::TButton* UpButton() const noexcept { return FUp; }
  TFileEntryList* List() const noexcept { return FList; }
  StdCtrls::TEdit* NameEdit() const noexcept { return FName; }
  StdCtrls::TComboBox* TypeCombo() const noexcept { return FType; }
  StdCtrls::TButton* OkButton() const noexcept { return FOk; }
  StdCtrls::TButton* CancelButton() const noexcept { return FCancel; }

 protected:
  explicit TFileDialogForm(Classes::TComponent* AOwner);

 private:
  void Fill();
  std::string CurrentMasks() const;
  std::vector<std::string> TypedNames() const;
  std::string FullName(const std::string& Name) const;
  // Asks a refusal's or a prompt's message box with the dialog's title.
  int Ask(const std::string& Text, unsigned Flags) const;
  // Turns the names down: tells why in a warning (when Text is not empty) and selects the
  // name field to be typed over.
  void Refuse(const std::string& Text);
  void LookInChange(System::TObject* Sender);
  void UpClick(System::TObject* Sender);
  void ListClick(System::TObject* Sender);
  void TypeChange(System::TObject* Sender);
  void OkClick(System::TObject* Sender);

  Interaction::TFileDialogRequest FRequest;
  Interaction::TFileDialogAnswer FAnswer;
  std::vector<TFilterEntry> FFilter;
  std::string FDirectory;
  std::string FMaskOverride;  // a mask typed into the name field, until the type changes
  LsFileExplorer::TLsDirTreeCombo26* FLookIn = nullptr;
  StdCtrls::TButton* FUp = nullptr;
  TFileEntryList* FList = nullptr;
  StdCtrls::TEdit* FName = nullptr;
  StdCtrls::TComboBox* FType = nullptr;
  StdCtrls::TButton* FOk = nullptr;
  StdCtrls::TButton* FCancel = nullptr;
};

// ---------------------------------------------------------------------------------------
// Folder

class TFolderDialogForm : public Forms::TForm {
  VX_CLASS(TFolderDialogForm, Forms::TForm);

 public:
  // The title ("Browse for Folder" when it has none), the prompt, the tree under Root
  // (when it is a folder of the file system, else "/"), InitialDir selected (else
  // Selection, else the root; relative paths from the current directory), the status line, and OK enabled as OKEnabled says until another folder is
  // selected.
  void Setup(const Interaction::TFolderDialogRequest& Request);
  Interaction::TFolderDialogAnswer Answer() const;

  StdCtrls::TLabel* Prompt() const noexcept { return FPrompt; }
  StdCtrls::TLabel* Status() const noexcept { return FStatus; }
  LsFileExplorer::TLsDirTree10* Tree() const noexcept { return FTree; }
  StdCtrls::TButton* OkButton() const noexcept { return FOk; }
  StdCtrls::TButton* CancelButton() const noexcept { return FCancel; }

 protected:
  explicit TFolderDialogForm(Classes::TComponent* AOwner);

 private:
  void TreeChange(System::TObject* Sender);
  StdCtrls::TLabel* FPrompt = nullptr;
  StdCtrls::TLabel* FStatus = nullptr;
  LsFileExplorer::TLsDirTree10* FTree = nullptr;
  StdCtrls::TButton* FOk = nullptr;
  StdCtrls::TButton* FCancel = nullptr;
  bool FSettingUp = false;
};

// ---------------------------------------------------------------------------------------
// Font

// A framed sample text painted in the chosen font.
class TFontSample : public Controls::TGraphicControl {
  VX_CLASS(TFontSample, Controls::TGraphicControl);

 protected:
  using TGraphicControl::TGraphicControl;
  void Paint(Graphics::TCanvas& ACanvas) override;
};

class TFontDialogForm : public Forms::TForm {
  VX_CLASS(TFontDialogForm, Forms::TForm);

 public:
  // The families, the request's font selected (its name kept when no family has it),
  // the sizes within MinFontSize..MaxFontSize, the style, underline, strike-out and
  // colour (those three when the question's options have the effects bit, or no
  // options at all).
  void Setup(const Interaction::TFontDialogRequest& Request);
  // The font as the form shows it; after OK, Accepted is set.
  Interaction::TFontDialogAnswer Answer() const;
  // OK: the size must be a whole number within the limits.
  void Accept();

  StdCtrls::TEdit* NameEdit() const noexcept { return FName; }
  StdCtrls::TListBox* Families() const noexcept { return FFamilies; }
  StdCtrls::TListBox* Styles() const noexcept { return FStyles; }
  StdCtrls::TEdit* SizeEdit() const noexcept { return FSize; }
  StdCtrls::TListBox* Sizes() const noexcept { return FSizes; }
  StdCtrls::TCheckBox* Underline() const noexcept { return FUnderline; }
  StdCtrls::TCheckBox* StrikeOut() const noexcept { return FStrikeOut; }
  ColorCombo::TColorComboBox* ColorBox() const noexcept { return FColor; }
  TFontSample* Sample() const noexcept { return FSample; }
  StdCtrls::TButton* OkButton() const noexcept { return FOk; }
  StdCtrls::TButton* CancelButton() const noexcept { return FCancel; }

 protected:
  explicit TFontDialogForm(Classes::TComponent* AOwner);

 private:
  // The sample takes the font shown.
  void UpdateSample(System::TObject* Sender = nullptr);
  void NameChange(System::TObject* Sender);
  void FamilyClick(System::TObject* Sender);
  void SizeChange(System::TObject* Sender);
  void SizeClick(System::TObject* Sender);
  void OkClick(System::TObject* Sender);
  bool SizeValue(int& Size) const;
  // Scrolls the families so that the one at Index shows.
  void ShowFamily(int Index);

  Interaction::TFontDialogRequest FRequest;
  bool FAccepted = false;
  bool FSyncing = false;
  StdCtrls::TEdit* FName = nullptr;
  StdCtrls::TListBox* FFamilies = nullptr;
  StdCtrls::TListBox* FStyles = nullptr;
  StdCtrls::TEdit* FSize = nullptr;
  StdCtrls::TListBox* FSizes = nullptr;
  StdCtrls::TCheckBox* FUnderline = nullptr;
  StdCtrls::TCheckBox* FStrikeOut = nullptr;
  ColorCombo::TColorComboBox* FColor = nullptr;
  TFontSample* FSample = nullptr;
  StdCtrls::TButton* FOk = nullptr;
  StdCtrls::TButton* FCancel = nullptr;
};

// ---------------------------------------------------------------------------------------
// Print

class TPrintDialogForm : public Forms::TForm {
  VX_CLASS(TPrintDialogForm, Forms::TForm);

 public:
  // The printers (the request's printer chosen, else the current one), the range, the
  // pages From..To and the copies.
  void Setup(const Interaction::TPrintDialogRequest& Request);
  // The settings as the form shows them; after OK, Accepted is set.
  Interaction::TPrintDialogAnswer Answer() const;
  // OK: a page range must be whole numbers, From not after To, within MinPage..MaxPage
  // (1 and no upper limit when they are not set).
  void Accept();

  StdCtrls::TComboBox* PrinterBox() const noexcept { return FPrinter; }
  StdCtrls::TRadioButton* AllPages() const noexcept { return FAll; }
  StdCtrls::TRadioButton* Selection() const noexcept { return FSelection; }
  StdCtrls::TRadioButton* Pages() const noexcept { return FPages; }
  StdCtrls::TEdit* FromEdit() const noexcept { return FFrom; }
  StdCtrls::TEdit* ToEdit() const noexcept { return FTo; }
  Spin::TSpinEdit* CopiesEdit() const noexcept { return FCopies; }
  StdCtrls::TButton* OkButton() const noexcept { return FOk; }
  StdCtrls::TButton* CancelButton() const noexcept { return FCancel; }

 protected:
  explicit TPrintDialogForm(Classes::TComponent* AOwner);

 private:
  void OkClick(System::TObject* Sender);
  void PageEdited(System::TObject* Sender);

  Interaction::TPrintDialogRequest FRequest;
  bool FAccepted = false;
  StdCtrls::TComboBox* FPrinter = nullptr;
  StdCtrls::TRadioButton* FAll = nullptr;
  StdCtrls::TRadioButton* FSelection = nullptr;
  StdCtrls::TRadioButton* FPages = nullptr;
  StdCtrls::TEdit* FFrom = nullptr;
  StdCtrls::TEdit* FTo = nullptr;
  Spin::TSpinEdit* FCopies = nullptr;
  StdCtrls::TButton* FOk = nullptr;
  StdCtrls::TButton* FCancel = nullptr;
};

}  // namespace vexa::Display
