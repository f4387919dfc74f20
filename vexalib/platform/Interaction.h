// Interaction: the provider that answers modal questions — message boxes, open/save,
// folder, print and font dialogs, popup menus and modal forms.
//
// Every question goes through the current provider, on the thread that asks it. The
// default provider never blocks and never reads standard input: a message box answers its
// default button, dialogs are cancelled, a popup menu closes with nothing chosen, a modal
// form answers mrCancel. Tests install a
// TScriptedProvider (with a TProviderScope) that records each question and gives the
// planned answers in order.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "vexalib/platform/System.h"

namespace vexa::Interaction {

// ---------------------------------------------------------------------------------------
// Message boxes

// Button sets (the low four bits of the flags).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_TYPEMASK = 0xF;
// Icons.
constexpr unsigned MB_ICONHAND = 0x10;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONSTOP = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONASTERISK = 0x40;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONMASK = 0xF0;
// The default button.
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_DEFBUTTON4 = 0x300;
constexpr unsigned MB_DEFMASK = 0xF00;

// Message box results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The results of the buttons of a button set, left to right; an unknown set is MB_OK's.
std::vector<int> MessageBoxButtonResults(unsigned Buttons);
// The result of the button at Index (0-based) of a button set; an index past the last
// button gives the first button's.
int MessageBoxButtonResult(unsigned Buttons, int Index);

// A message box question, decoded from the flags.
struct TMessageBoxRequest {
  std::string Text;
  std::string Caption;
  unsigned Flags = 0;
  unsigned Buttons = MB_OK;  // MB_OK .. MB_RETRYCANCEL
  unsigned Icon = 0;         // 0 or one of the MB_ICON values
  int DefaultButton = 0;     // 0..3, from MB_DEFBUTTON1..4

  static TMessageBoxRequest Decode(const std::string& Text, const std::string& Caption, unsigned Flags);
  // The answer of the default button.
  int DefaultResult() const { return MessageBoxButtonResult(Buttons, DefaultButton); }
};

// ---------------------------------------------------------------------------------------
// File, folder and print dialogs

VX_ENUM(TFileDialogKind, fdOpen, fdSave)

VX_ENUM(TOpenOption, ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
        ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware,
        ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog,
        ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden)
using TOpenOptions = System::TSet<TOpenOption>;

struct TFileDialogRequest {
  TFileDialogKind Kind = fdOpen;
  std::string Title;
  std::string FileName;
  std::string InitialDir;
  std::string Filter;   // "Text files|*.txt|All|*.*": description and pattern pairs
  int FilterIndex = 1;  // 1-based
  std::string DefaultExt;
  TOpenOptions Options;
};

struct TFileDialogAnswer {
  bool Accepted = false;
  std::string FileName;            // the (first) chosen file
  std::vector<std::string> Files;  // every chosen file (ofAllowMultiSelect); FileName first
  int FilterIndex = 1;
  // The chosen files that the dialog itself asked about replacing (ofOverwritePrompt)
  // and the user agreed to: nobody asks again.
  std::vector<std::string> ReplaceConfirmed{};
};

struct TFolderDialogRequest {
  std::string Title;
  std::string Root;        // the browsing root ("" for the whole file system)
  std::string InitialDir;  // the folder selected at first
  // The open dialog as it stands when the question is asked. Folders and items are named
  // by their shell names: a file-system item by its path, others as "shell:Network" ...
  std::string Text{};      // the prompt above the tree ("" for none)
  unsigned Flags = 0;      // the asking dialog's browse option bits, passed on as they are
  std::string Selection{}; // the item selected now
  std::string StatusText{};  // the status line ("" for none)
  bool OKEnabled = true;   // whether OK can be pressed for the selection
  int Left = 0;            // the dialog window's place on the screen
  int Top = 0;
  // The dialog window, on which a provider may act (select items, click its controls)
  // before it answers; valid only while the question is open.
  System::TObject* Dialog = nullptr;
};

struct TFolderDialogAnswer {
  bool Accepted = false;
  // The item chosen; "" for the one selected when the user pressed OK.
  std::string Folder;
};

VX_ENUM(TPrintRange, prAllPages, prSelection, prPageNums)

struct TPrintDialogRequest {
  int Copies = 1;
  int FromPage = 0;
  int ToPage = 0;
  int MinPage = 0;
  int MaxPage = 0;
  TPrintRange PrintRange = prAllPages;
  std::string PrinterName;
};

// The dialog's settings as the user left them.
struct TPrintDialogAnswer : TPrintDialogRequest {
  bool Accepted = false;
};

// Font style bits of a font question.
constexpr unsigned FS_BOLD = 0x1;
constexpr unsigned FS_ITALIC = 0x2;
constexpr unsigned FS_UNDERLINE = 0x4;
constexpr unsigned FS_STRIKEOUT = 0x8;

struct TFontDialogRequest {
  std::string Name;
  int Size = 0;              // points
  unsigned Style = 0;        // FS_BOLD ...
  int32_t Color = 0;         // $00BBGGRR
  unsigned Options = 0;      // the asking dialog's option bits, passed on as they are
  int MinFontSize = 0;       // 0: no lower limit
  int MaxFontSize = 0;       // 0: no upper limit
};

// The font as the user left it.
struct TFontDialogAnswer : TFontDialogRequest {
  bool Accepted = false;
};

// ---------------------------------------------------------------------------------------
// Modal results

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrAll = 8;

// ---------------------------------------------------------------------------------------
// Providers

class TInteractionProvider : public System::TObject {
 public:
  // The result of the button chosen (IDOK ...).
  virtual int MessageBox(const TMessageBoxRequest& Request) = 0;
  virtual TFileDialogAnswer FileDialog(const TFileDialogRequest& Request) = 0;
  virtual TFolderDialogAnswer FolderDialog(const TFolderDialogRequest& Request) = 0;
  virtual TPrintDialogAnswer PrintDialog(const TPrintDialogRequest& Request) = 0;
  // Runs Form modally and returns its modal result (mrOk ...).
  virtual int RunModal(System::TObject& Form) = 0;
  // The font question; unless refined, cancelled with the font asked.
  virtual TFontDialogAnswer FontDialog(const TFontDialogRequest& Request);
  // Shows the popup menu Menu at screen point (X, Y) and returns the item the user chose,
  // or nullptr when the menu closed with nothing chosen (unless refined, nothing is).
  virtual System::TObject* ChooseMenuItem(System::TObject& Menu, int X, int Y);
};

// Answers at once: the default button, every dialog cancelled, modal forms mrCancel.
class TDefaultProvider : public TInteractionProvider {
 public:
  int MessageBox(const TMessageBoxRequest& Request) override;
  TFileDialogAnswer FileDialog(const TFileDialogRequest& Request) override;
  TFolderDialogAnswer FolderDialog(const TFolderDialogRequest& Request) override;
  TPrintDialogAnswer PrintDialog(const TPrintDialogRequest& Request) override;
  int RunModal(System::TObject& Form) override;
};

// The provider questions go to now; the default provider when none is set.
TInteractionProvider& CurrentProvider();
// Makes AProvider current (it is not owned); nullptr restores the default provider.
void SetProvider(TInteractionProvider* AProvider);

// Makes a provider current for its lifetime, then restores the one current before.
class TProviderScope {
 public:
  explicit TProviderScope(TInteractionProvider& AProvider);
  ~TProviderScope();
  TProviderScope(const TProviderScope&) = delete;
  TProviderScope& operator=(const TProviderScope&) = delete;

 private:
  TInteractionProvider* FPrevious;
};

// ---------------------------------------------------------------------------------------
// The scripted provider of tests

VX_EXCEPTION(EUnexpectedQuestion, System::Exception);

VX_ENUM(TQuestionKind, qkMessageBox, qkFileDialog, qkFolderDialog, qkPrintDialog, qkModalForm, qkFontDialog,
        qkPopupMenu)

// One question as it was asked. Text and Caption: a message box's text and caption, a
// dialog's title as Caption, a modal form's or popup menu's class name as Text. Only the
// request of the question's kind is filled in.
struct TQuestion {
  TQuestionKind Kind = qkMessageBox;
  std::string Text;
  std::string Caption;
  unsigned Flags = 0;
  TMessageBoxRequest MessageBox;
  TFileDialogRequest FileDialog;
  TFolderDialogRequest FolderDialog;
  TPrintDialogRequest PrintDialog;
  TFontDialogRequest FontDialog;
  System::TObject* Form = nullptr;  // valid only while the form lives
  System::TObject* Menu = nullptr;  // a popup menu, valid only while it lives
  int X = 0;                        // where the popup menu was shown
  int Y = 0;
};

// Gives planned answers in the order they were planned; each must match the kind of the
// question it answers. A question with no planned answer, or whose next planned answer is
// for another kind, raises EUnexpectedQuestion ("Unexpected message box: <text>"), as does
// a message box answer that none of the box's buttons gives. Every question is recorded
// first, answered or not. Safe to use from several threads; a modal-form action runs
// without the lock held, so it may ask further questions.
class TScriptedProvider : public TInteractionProvider {
 public:
  using TFormAction = std::function<int(System::TObject& Form)>;
  using TMenuAction = std::function<System::TObject*(System::TObject& Menu)>;

  TScriptedProvider& AnswerMessageBox(int Result);
  TScriptedProvider& AnswerFileDialog(TFileDialogAnswer Answer);
  // Accepts the file dialog with one file and the request's filter index.
  TScriptedProvider& AcceptFile(std::string FileName);
  TScriptedProvider& AnswerFolderDialog(TFolderDialogAnswer Answer);
  // Accepts the print dialog with the request's settings.
  TScriptedProvider& AcceptPrint();
  TScriptedProvider& AnswerPrintDialog(TPrintDialogAnswer Answer);
  // Cancels the next dialog of that kind (a popup menu: closed with nothing chosen).
  TScriptedProvider& Cancel(TQuestionKind Kind);
  TScriptedProvider& AnswerModal(int ModalResult);
  // Runs Action on the form (it may set the form's controls) and answers what it returns.
  TScriptedProvider& AnswerModal(TFormAction Action);
  TScriptedProvider& AnswerFontDialog(TFontDialogAnswer Answer);
  // Chooses the item Action returns from the popup menu it is given (nullptr: nothing).
  TScriptedProvider& AnswerPopupMenu(TMenuAction Action);

  std::vector<TQuestion> Questions() const;
  // The number of planned answers not given yet.
  int Pending() const;

  int MessageBox(const TMessageBoxRequest& Request) override;
  TFileDialogAnswer FileDialog(const TFileDialogRequest& Request) override;
  TFolderDialogAnswer FolderDialog(const TFolderDialogRequest& Request) override;
  TPrintDialogAnswer PrintDialog(const TPrintDialogRequest& Request) override;
  int RunModal(System::TObject& Form) override;
  TFontDialogAnswer FontDialog(const TFontDialogRequest& Request) override;
  System::TObject* ChooseMenuItem(System::TObject& Menu, int X, int Y) override;

 private:
  struct TPlanned {
    TQuestionKind Kind = qkMessageBox;
    bool Cancel = false;       // a dialog cancelled
    bool AcceptAsked = false;  // a dialog accepted with what was asked
    int Result = 0;
    TFileDialogAnswer File;
    TFolderDialogAnswer Folder;
    TPrintDialogAnswer Print;
    TFontDialogAnswer Font;
    TFormAction Action;
    TMenuAction MenuAction;
  };
  TScriptedProvider& Plan(TPlanned P);
  // Records the question and takes its planned answer; raises EUnexpectedQuestion.
  TPlanned Take(TQuestion Q);

  mutable std::mutex FMutex;
  std::deque<TPlanned> FPlanned;
  std::vector<TQuestion> FQuestions;
};

// ---------------------------------------------------------------------------------------
// Questions to the current provider

// Shows a message box and returns the result of the button chosen (IDOK ...).
int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags = MB_OK);
TFileDialogAnswer FileDialog(const TFileDialogRequest& Request);
TFolderDialogAnswer FolderDialog(const TFolderDialogRequest& Request);
TPrintDialogAnswer PrintDialog(const TPrintDialogRequest& Request);
// Runs Form modally and returns its modal result.
int RunModal(System::TObject& Form);
TFontDialogAnswer FontDialog(const TFontDialogRequest& Request);
// The item chosen from the popup menu Menu shown at (X, Y), or nullptr.
System::TObject* ChooseMenuItem(System::TObject& Menu, int X, int Y);

}  // namespace vexa::Interaction
