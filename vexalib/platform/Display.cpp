#include "vexalib/platform/Display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Menus.h"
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
    s.Chosen = true;
    s.Display = Choose();
    UseProvider(s);
  }
  return s.Display.get();
}

void SetActive(std::unique_ptr<TDisplay> ADisplay) {
  TActive& s = State();
  s.Chosen = true;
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
      disabled.push_back(f->Handle());
    }
  }
  Messages::HWND self = form->Handle();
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
  if (std::find(results.begin(), results.end(), answer) == results.end()) answer = escape;
  return answer;
}

namespace {

// The rows of a popup menu: a click on an enabled item chooses it and ends the run.
class TMenuRows : public Controls::TCustomControl {
  VX_CLASS(TMenuRows, Controls::TCustomControl);

 public:
  static constexpr int RowHeight = 20;
  std::vector<Menus::TMenuItem*> Entries;
  Menus::TMenuItem* Chosen = nullptr;

 protected:
  explicit TMenuRows(Classes::TComponent* AOwner) : TCustomControl(AOwner) {}

  void Paint(Graphics::TCanvas& C) override {
    C.Brush()->SetColor(Graphics::clMenu);
    C.FillRect(Graphics::Rect(0, 0, Width(), Height()));
    for (std::size_t i = 0; i < Entries.size(); ++i) {
      Menus::TMenuItem* item = Entries[i];
      const int top = int(i) * RowHeight;
      if (item->IsLine()) {
        C.Pen()->SetColor(Graphics::clBtnShadow);
        C.MoveTo(4, top + RowHeight / 2);
        C.LineTo(Width() - 4, top + RowHeight / 2);
        continue;
      }
      const bool hot = int(i) == FHot && item->Enabled();
      C.Brush()->SetColor(hot ? Graphics::clHighlight : Graphics::clMenu);
      C.FillRect(Graphics::Rect(0, top, Width(), top + RowHeight));
      C.Font()->SetColor(!item->Enabled() ? Graphics::clGrayText
                                          : (hot ? Graphics::clHighlightText : Graphics::clMenuText));
      C.Brush()->SetStyle(Graphics::bsClear);
      Graphics::TRect r = Graphics::Rect(16, top, Width() - 8, top + RowHeight);
      C.DrawText(item->Caption(), r, Graphics::DT_LEFT | Graphics::DT_VCENTER | Graphics::DT_SINGLELINE);
      C.Brush()->SetStyle(Graphics::bsSolid);
    }
  }

  void MouseMove(Controls::TShiftState Shift, int32_t X, int32_t Y) override {
    int hot = X >= 0 && X < Width() && Y >= 0 ? Y / RowHeight : -1;
    if (hot != FHot) {
      FHot = hot;
      Invalidate();
    }
    inherited::MouseMove(Shift, X, Y);
  }

  void MouseUp(Controls::TMouseButton Button, Controls::TShiftState Shift, int32_t X, int32_t Y) override {
    inherited::MouseUp(Button, Shift, X, Y);
    Forms::TForm* form = Forms::GetParentForm(this);
    if (!form) return;
    if (X < 0 || X >= Width() || Y < 0 || Y >= Height()) {
      form->SetModalResult(Interaction::mrCancel);
      return;
    }
    std::size_t row = std::size_t(Y / RowHeight);
    if (row >= Entries.size() || Entries[row]->IsLine() || !Entries[row]->Enabled()) return;
    Chosen = Entries[row];
    form->SetModalResult(Interaction::mrOk);
  }

 private:
  int FHot = -1;
};

// Closes a popup on Escape and on a press outside it, and grabs the pointer once the
// popup is on the screen.
struct TPopupGuard {
  Forms::TForm* Form = nullptr;
  void Activated(System::TObject*) {
    if (TDisplay* d = Active()) d->SetCapture(Form, true);
  }
  void Key(System::TObject*, uint16_t& Key, Controls::TShiftState) {
    if (Key == Controls::VK_ESCAPE) Form->SetModalResult(Interaction::mrCancel);
  }
  void Press(System::TObject*, Controls::TMouseButton, Controls::TShiftState, int32_t X, int32_t Y) {
    if (!Form->ClientRect().Contains(Graphics::Point(X, Y))) Form->SetModalResult(Interaction::mrCancel);
  }
};

}  // namespace

System::TObject* TDisplayProvider::ChooseMenuItem(System::TObject& Menu, int X, int Y) {
  auto* menu = dynamic_cast<Menus::TMenu*>(&Menu);
  TDisplay* d = Active();
  if (!menu || !d) return TDefaultProvider::ChooseMenuItem(Menu, X, Y);
  System::TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
  form->SetBorderStyle(Forms::bsNone);
  form->SetFormStyle(Forms::fsStayOnTop);
  form->SetKeyPreview(true);
  auto* rows = TMenuRows::Create(form.get());
  int width = 80;
  for (int i = 0; i < menu->Items()->Count(); ++i) {
    Menus::TMenuItem* item = menu->Items()->Items(i);
    if (!item->Visible()) continue;
    rows->Entries.push_back(item);
    if (!item->IsLine()) width = std::max(width, form->Canvas()->TextWidth(item->Caption()) + 40);
  }
  if (rows->Entries.empty()) return nullptr;
  const int height = int(rows->Entries.size()) * TMenuRows::RowHeight;
  // On the screen, below and right of the point where there is room.
  const TScreenMetrics m = d->Metrics();
  int left = X + width <= m.Width ? X : std::max(0, X - width);
  int top = Y + height <= m.Height ? Y : std::max(0, Y - height);
  form->SetBounds(left, top, width, height);
  rows->SetParent(form.get());
  rows->SetBounds(0, 0, width, height);
  TPopupGuard guard{form.get()};
  form->OnActivate = System::MakeEvent<&TPopupGuard::Activated>(&guard);
  form->OnKeyDown = System::MakeEvent<&TPopupGuard::Key>(&guard);
  form->OnMouseDown = System::MakeEvent<&TPopupGuard::Press>(&guard);
  Menus::TMenuItem* chosen = nullptr;
  try {
    if (form->ShowModal() == Interaction::mrOk) chosen = rows->Chosen;
  } catch (...) {
    d->SetCapture(form.get(), false);
    throw;
  }
  d->SetCapture(form.get(), false);
  return chosen;
}

}  // namespace vexa::Display
