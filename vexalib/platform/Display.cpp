/*
 * Holds the one display of the process and the interaction provider that goes with it, and runs
 * modal forms and message boxes on that display. Active picks a display from the environment on
 * its first call and SetActive puts another in its place; both then install or withdraw the
 * provider kept in the same state. The provider's methods ask Active first and leave the question
 * to the default provider when there is no display. A message box is built as a form, run with
 * ShowModal, and its result is mapped back to one of the requested buttons.
 */
#include "vexalib/platform/Display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/StdCtrls.h"

namespace vexa::Display {

namespace {

struct TActive {
  std::unique_ptr<TDisplay> Display;
  bool Chosen = false;
  TDisplayProvider Provider;
};

// The display's provider answers while a display is active and no other was set.
void UseProvider(TActive& S) {
  Interaction::TInteractionProvider* current = &Interaction::CurrentProvider();
  bool ours = current == &S.Provider;
  // The exact type is compared, so a provider derived from the default one, set by the program, is
  // not replaced.
  bool isDefault = typeid(*current) == typeid(Interaction::TDefaultProvider);
  if (S.Display && isDefault) Interaction::SetProvider(&S.Provider);
  if (!S.Display && ours) Interaction::SetProvider(nullptr);
}

TActive& State() {
  // Lives as long as the process: forms freed late still ask for it.
  static TActive* state = new TActive;
  return *state;
}

// The display the environment asks for: headless without DISPLAY or with
// VEXA_DISPLAY=headless, else X11 (headless again when the server cannot be reached).
std::unique_ptr<TDisplay> Choose() {
  const char* want = std::getenv("VEXA_DISPLAY");
  if (want && std::strcmp(want, "headless") == 0) return nullptr;
  const char* display = std::getenv("DISPLAY");
  // With "x11" an empty DISPLAY does not stop the attempt, so a failed connection gets reported
  // below.
  bool insist = want && std::strcmp(want, "x11") == 0;
  if (!insist && (!display || !*display)) return nullptr;
  try {
    return OpenX11("");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vexalib: no display, running headless: %s\n", e.what());
    return nullptr;
  }
}

}  // namespace

TDisplay* Active() {
  TActive& s = State();
  if (!s.Chosen) {
    // Set before Choose runs: a nested call to Active while the display is being opened gets null
    // instead of choosing a second time.
    s.Chosen = true;
    s.Display = Choose();
    UseProvider(s);
  }
  return s.Display.get();
}

void SetActive(std::unique_ptr<TDisplay> ADisplay) {
  TActive& s = State();
  s.Chosen = true;
  // The old display lives until this function returns, so it closes only after the new one and the
  // provider are in place.
  std::unique_ptr<TDisplay> old = std::move(s.Display);
  s.Display = std::move(ADisplay);
  UseProvider(s);
}

int TDisplayProvider::RunModal(System::TObject& Form) {
  auto* form = dynamic_cast<Forms::TForm*>(&Form);
  if (!form || !Active()) return TDefaultProvider::RunModal(Form);
  // The other forms take no input while the modal one runs.
  std::vector<Messages::HWND> disabled;
  Forms::TScreen* screen = Forms::Screen();
  for (int i = 0; i < screen->FormCount(); ++i) {
    Forms::TForm* f = screen->Forms(i);
    if (f != form && f->Visible() && f->Enabled()) {
      f->SetEnabled(false);
      // Handles are kept rather than pointers, since a form may be freed while the loop runs;
      // restore looks each one up again. Forms that were disabled beforehand are not recorded and
      // so stay disabled.
      disabled.push_back(f->Handle());
    }
  }
  Messages::HWND self = form->Handle();
  // A handler may free the modal form. The lookup goes by handle and does not touch the form,
  // which is why alive() stands first in the loop's condition.
  auto alive = [&] { return Messages::FindHandleObject(self) == form; };
  auto restore = [&] {
    for (Messages::HWND h : disabled)
      if (auto* f = dynamic_cast<Forms::TForm*>(Messages::FindHandleObject(h))) f->SetEnabled(true);
  };
  try {
    while (alive() && form->Visible() && form->ModalResult() == Interaction::mrNone &&
           !Messages::Application()->Terminated())
      Messages::Application()->HandleMessage();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return alive() ? form->ModalResult() : Interaction::mrCancel;
}

namespace {

const char* ButtonCaption(int Result) {
  switch (Result) {
    case Interaction::IDOK: return "OK";
    case Interaction::IDCANCEL: return "Cancel";
    case Interaction::IDABORT: return "&Abort";
    case Interaction::IDRETRY: return "&Retry";
    case Interaction::IDIGNORE: return "&Ignore";
    case Interaction::IDYES: return "&Yes";
    case Interaction::IDNO: return "&No";
    default: return "?";
  }
}

}  // namespace

int TDisplayProvider::MessageBox(const Interaction::TMessageBoxRequest& Request) {
  if (!Active()) return TDefaultProvider::MessageBox(Request);
  const std::vector<int> results = Interaction::MessageBoxButtonResults(Request.Buttons);
  // What Escape and the close box answer: Cancel, the only button, or No.
  int escape = results.size() == 1 ? results.front() : 0;
  // With Yes, No, Cancel the answer is first No, then Cancel replaces it; with Yes, No it stays
  // No.
  for (int r : results)
    if (r == Interaction::IDCANCEL || (r == Interaction::IDNO && escape == 0)) escape = r;
  System::TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
  form->SetBorderStyle(Forms::bsDialog);
  form->SetPosition(Forms::poScreenCenter);
  form->SetCaption(Request.Caption);
  constexpr int Margin = 12, ButtonW = 80, ButtonH = 25, Gap = 8;
  auto* text = StdCtrls::TLabel::Create(form.get());
  text->SetParent(form.get());
  text->SetBounds(Margin, Margin, 360, 16);
  text->SetWordWrap(true);
  text->SetCaption(Request.Text);
  // Three buttons take 3 * 80 + 2 * 8 = 256 pixels.
  const int buttonsW = int(results.size()) * ButtonW + (int(results.size()) - 1) * Gap;
  const int clientW = std::max(text->Width(), buttonsW) + 2 * Margin;
  const int top = text->Top() + text->Height() + Margin;
  form->SetClientWidth(clientW);
  form->SetClientHeight(top + ButtonH + Margin);
  const std::size_t defaultIndex = std::size_t(Request.DefaultButton) < results.size() ? std::size_t(Request.DefaultButton) : 0;
  StdCtrls::TButton* focus = nullptr;
  for (std::size_t i = 0; i < results.size(); ++i) {
    auto* b = StdCtrls::TButton::Create(form.get());
    b->SetParent(form.get());
    // Centres the row: with a client width of 384 and two buttons (168 wide) they start at 108 and
    // 196.
    b->SetBounds((clientW - buttonsW) / 2 + int(i) * (ButtonW + Gap), top, ButtonW, ButtonH);
    b->SetCaption(ButtonCaption(results[i]));
    b->SetModalResult(results[i]);
    b->SetTabOrder(int(i));
    if (i == defaultIndex) {
      b->SetDefault(true);
      focus = b;
    }
    if (results[i] == escape) b->SetCancel(true);
  }
  form->SetActiveControl(focus);
  int answer = form->ShowModal();
  // The loop can end without a button, for example with mrNone when the application terminates;
  // the caller then gets the escape answer.
  if (std::find(results.begin(), results.end(), answer) == results.end()) answer = escape;
  return answer;
}

}  // namespace vexa::Display
