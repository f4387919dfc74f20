#include "vexalib/platform/Interaction.h"

#include <algorithm>
#include <atomic>

using namespace vexa::System;

namespace vexa::Interaction {

namespace {

std::atomic<TInteractionProvider*> GProvider{nullptr};

TDefaultProvider& DefaultProvider() {
  static TDefaultProvider provider;
  return provider;
}

const char* KindName(TQuestionKind Kind) {
  switch (Kind) {
    case qkMessageBox:
      return "message box";
    case qkFileDialog:
      return "file dialog";
    case qkFolderDialog:
      return "folder dialog";
    case qkPrintDialog:
      return "print dialog";
    case qkModalForm:
      return "modal form";
    case qkFontDialog:
      return "font dialog";
    case qkPopupMenu:
      return "popup menu";
  }
  return "question";
}

std::string Describe(const TQuestion& Q) {
  std::string s = std::string("Unexpected ") + KindName(Q.Kind);
  const std::string& what =
      Q.Kind == qkMessageBox || Q.Kind == qkModalForm || Q.Kind == qkPopupMenu ? Q.Text : Q.Caption;
  if (!what.empty()) s += ": " + what;
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Message boxes

std::vector<int> MessageBoxButtonResults(unsigned Buttons) {
  switch (Buttons & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

int MessageBoxButtonResult(unsigned Buttons, int Index) {
  std::vector<int> results = MessageBoxButtonResults(Buttons);
  if (Index < 0 || Index >= static_cast<int>(results.size())) Index = 0;
  return results[static_cast<std::size_t>(Index)];
}

TMessageBoxRequest TMessageBoxRequest::Decode(const std::string& Text, const std::string& Caption, unsigned Flags) {
  TMessageBoxRequest r;
  r.Text = Text;
  r.Caption = Caption;
  r.Flags = Flags;
  r.Buttons = Flags & MB_TYPEMASK;
  r.Icon = Flags & MB_ICONMASK;
  r.DefaultButton = static_cast<int>((Flags & MB_DEFMASK) >> 8);
  return r;
}

// ---------------------------------------------------------------------------------------
// The default provider

int TDefaultProvider::MessageBox(const TMessageBoxRequest& Request) { return Request.DefaultResult(); }

TFileDialogAnswer TDefaultProvider::FileDialog(const TFileDialogRequest& Request) {
  TFileDialogAnswer a;
  a.FilterIndex = Request.FilterIndex;
  return a;
}

TFolderDialogAnswer TDefaultProvider::FolderDialog(const TFolderDialogRequest& /*Request*/) { return {}; }

TPrintDialogAnswer TDefaultProvider::PrintDialog(const TPrintDialogRequest& Request) {
  TPrintDialogAnswer a;
  static_cast<TPrintDialogRequest&>(a) = Request;
  return a;
}

int TDefaultProvider::RunModal(TObject& /*Form*/) { return mrCancel; }

// ---------------------------------------------------------------------------------------
// Questions every provider answers alike unless it knows better

TFontDialogAnswer TInteractionProvider::FontDialog(const TFontDialogRequest& Request) {
  TFontDialogAnswer a;
  static_cast<TFontDialogRequest&>(a) = Request;
  return a;
}

TObject* TInteractionProvider::ChooseMenuItem(TObject& /*Menu*/, int /*X*/, int /*Y*/) { return nullptr; }

// ---------------------------------------------------------------------------------------
// The current provider

TInteractionProvider& CurrentProvider() {
  TInteractionProvider* p = GProvider.load();
  return p ? *p : DefaultProvider();
}

void SetProvider(TInteractionProvider* AProvider) { GProvider.store(AProvider); }

TProviderScope::TProviderScope(TInteractionProvider& AProvider) : FPrevious(GProvider.exchange(&AProvider)) {}

TProviderScope::~TProviderScope() { GProvider.store(FPrevious); }

// ---------------------------------------------------------------------------------------
// The scripted provider

TScriptedProvider& TScriptedProvider::Plan(TPlanned P) {
  std::lock_guard lock(FMutex);
  FPlanned.push_back(std::move(P));
  return *this;
}

TScriptedProvider& TScriptedProvider::AnswerMessageBox(int Result) {
  TPlanned p;
  p.Kind = qkMessageBox;
  p.Result = Result;
  return Plan(std::move(p));
}

TScriptedProvider& TScriptedProvider::AnswerFileDialog(TFileDialogAnswer Answer) {
  TPlanned p;
  p.Kind = qkFileDialog;
  p.File = std::move(Answer);
  return Plan(std::move(p));
}

TScriptedProvider& TScriptedProvider::AcceptFile(std::string FileName) {
  TPlanned p;
  p.Kind = qkFileDialog;
  p.AcceptAsked = true;
  p.File.Accepted = true;
  p.File.Files = {FileName};
  p.File.FileName = std::move(FileName);
  return Plan(std::move(p));
}

TScriptedProvider& TScriptedProvider::AnswerFolderDialog(TFolderDialogAnswer Answer) {
  TPlanned p;
  p.Kind = qkFolderDialog;
  p.Folder = std::move(Answer);
  return Plan(std::move(p));
}

TScriptedProvider& TScriptedProvider::AcceptPrint() {
  TPlanned p;
  p.Kind = qkPrintDialog;
  p.AcceptAsked = true;
  return Plan(std::move(p));
}

TScriptedProvider& TScriptedProvider::AnswerPrintDialog(TPrintDialogAnswer Answer) {
  TPlanned p;
  p.Kind = qkPrintDialog;
  p.Print = std::move(Answer);
  return Plan(std::move(p));
}

TScriptedProvider& TScriptedProvider::Cancel(TQuestionKind Kind) {
  TPlanned p;
  p.Kind = Kind;
  p.Cancel = true;
  p.Result = Kind == qkModalForm ? mrCancel : IDCANCEL;
  return Plan(std::move(p));
}

TScriptedProvider& TScriptedProvider::AnswerModal(int ModalResult) {
  TPlanned p;
  p.Kind = qkModalForm;
  p.Result = ModalResult;
  return Plan(std::move(p));
}

TScriptedProvider& TScriptedProvider::AnswerModal(TFormAction Action) {
  TPlanned p;
  p.Kind = qkModalForm;
  p.Action = std::move(Action);
  return Plan(std::move(p));
}

TScriptedProvider& TScriptedProvider::AnswerFontDialog(TFontDialogAnswer Answer) {
  TPlanned p;
  p.Kind = qkFontDialog;
  p.Font = std::move(Answer);
  return Plan(std::move(p));
}

TScriptedProvider& TScriptedProvider::AnswerPopupMenu(TMenuAction Action) {
  TPlanned p;
  p.Kind = qkPopupMenu;
  p.MenuAction = std::move(Action);
  return Plan(std::move(p));
}

std::vector<TQuestion> TScriptedProvider::Questions() const {
  std::lock_guard lock(FMutex);
  return FQuestions;
}

int TScriptedProvider::Pending() const {
  std::lock_guard lock(FMutex);
  return static_cast<int>(FPlanned.size());
}

TScriptedProvider::TPlanned TScriptedProvider::Take(TQuestion Q) {
  std::lock_guard lock(FMutex);
  std::string unexpected = Describe(Q);
  TQuestionKind kind = Q.Kind;
  FQuestions.push_back(std::move(Q));
  if (FPlanned.empty()) throw EUnexpectedQuestion(unexpected);
  if (FPlanned.front().Kind != kind)
    throw EUnexpectedQuestion(unexpected + " (the next planned answer is for a " + KindName(FPlanned.front().Kind) +
                              ")");
  TPlanned p = std::move(FPlanned.front());
  FPlanned.pop_front();
  return p;
}

int TScriptedProvider::MessageBox(const TMessageBoxRequest& Request) {
  TQuestion q;
  q.Kind = qkMessageBox;
  q.Text = Request.Text;
  q.Caption = Request.Caption;
  q.Flags = Request.Flags;
  q.MessageBox = Request;
  TPlanned p = Take(std::move(q));
  std::vector<int> results = MessageBoxButtonResults(Request.Buttons);
  if (std::find(results.begin(), results.end(), p.Result) == results.end())
    throw EUnexpectedQuestion("The message box \"" + Request.Text + "\" has no button that answers " +
                              std::to_string(p.Result));
  return p.Result;
}

TFileDialogAnswer TScriptedProvider::FileDialog(const TFileDialogRequest& Request) {
  TQuestion q;
  q.Kind = qkFileDialog;
  q.Caption = Request.Title;
  q.FileDialog = Request;
  TPlanned p = Take(std::move(q));
  if (p.Cancel) return TDefaultProvider().FileDialog(Request);
  if (p.AcceptAsked) p.File.FilterIndex = Request.FilterIndex;
  return p.File;
}

TFolderDialogAnswer TScriptedProvider::FolderDialog(const TFolderDialogRequest& Request) {
  TQuestion q;
  q.Kind = qkFolderDialog;
  q.Caption = Request.Title;
  q.FolderDialog = Request;
  TPlanned p = Take(std::move(q));
  if (p.Cancel) return TFolderDialogAnswer();
  return p.Folder;
}

TPrintDialogAnswer TScriptedProvider::PrintDialog(const TPrintDialogRequest& Request) {
  TQuestion q;
  q.Kind = qkPrintDialog;
  q.PrintDialog = Request;
  TPlanned p = Take(std::move(q));
  if (p.Cancel || p.AcceptAsked) {
    TPrintDialogAnswer a = TDefaultProvider().PrintDialog(Request);
    a.Accepted = p.AcceptAsked;
    return a;
  }
  return p.Print;
}

int TScriptedProvider::RunModal(TObject& Form) {
  TQuestion q;
  q.Kind = qkModalForm;
  q.Text = Form.ClassName();
  q.Form = &Form;
  TPlanned p = Take(std::move(q));
  if (p.Action) return p.Action(Form);
  return p.Result;
}

TFontDialogAnswer TScriptedProvider::FontDialog(const TFontDialogRequest& Request) {
  TQuestion q;
  q.Kind = qkFontDialog;
  q.FontDialog = Request;
  TPlanned p = Take(std::move(q));
  if (p.Cancel) return TInteractionProvider::FontDialog(Request);
  return p.Font;
}

TObject* TScriptedProvider::ChooseMenuItem(TObject& Menu, int X, int Y) {
  TQuestion q;
  q.Kind = qkPopupMenu;
  q.Text = Menu.ClassName();
  q.Menu = &Menu;
  q.X = X;
  q.Y = Y;
  TPlanned p = Take(std::move(q));
  if (p.Cancel || !p.MenuAction) return nullptr;
  return p.MenuAction(Menu);
}

// ---------------------------------------------------------------------------------------
// Questions to the current provider

int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  return CurrentProvider().MessageBox(TMessageBoxRequest::Decode(Text, Caption, Flags));
}

TFileDialogAnswer FileDialog(const TFileDialogRequest& Request) { return CurrentProvider().FileDialog(Request); }

TFolderDialogAnswer FolderDialog(const TFolderDialogRequest& Request) {
  return CurrentProvider().FolderDialog(Request);
}

TPrintDialogAnswer PrintDialog(const TPrintDialogRequest& Request) { return CurrentProvider().PrintDialog(Request); }

int RunModal(TObject& Form) { return CurrentProvider().RunModal(Form); }

TFontDialogAnswer FontDialog(const TFontDialogRequest& Request) { return CurrentProvider().FontDialog(Request); }

TObject* ChooseMenuItem(TObject& Menu, int X, int Y) { return CurrentProvider().ChooseMenuItem(Menu, X, Y); }

}  // namespace vexa::Interaction
