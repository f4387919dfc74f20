// The platform's component classes as the component stream finds them: the class
// registry, the form tree of controls, menus and actions, and a picture's image data.
#include <mutex>

#include "vexalib/platform/ActnList.h"
#include "vexalib/platform/Buttons.h"
#include "vexalib/platform/CheckLst.h"
#include "vexalib/platform/ComCtrls.h"
#include "vexalib/platform/Dialogs.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Filer.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Grids.h"
#include "vexalib/platform/Mask.h"
#include "vexalib/platform/Menus.h"
#include "vexalib/platform/Spin.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/XStrGrid.h"

namespace vexa::Forms {

namespace {

using Classes::TComponent;

// Finds the place of Child in the form tree by trying it as a control, then a menu item, then an
// action. A component that fits none of these gives nullptr, and so does a TBasicAction that is
// not a TAction. SetFormParent makes the links that are read here.
TComponent* FormParent(TComponent* Child) {
  if (auto* c = dynamic_cast<Controls::TControl*>(Child)) return c->Parent();
  if (auto* m = dynamic_cast<Menus::TMenuItem*>(Child)) {
    Menus::TMenuItem* p = m->Parent();
    // An item put straight into a popup menu has the menu's root item as parent, and that root has
    // no parent, so the menu is returned. An item of a submenu gets the item above it.
    if (p && !p->Parent()) return p->Menu();  // the root item stands for its menu
    return p;
  }
  if (auto* a = dynamic_cast<ActnList::TBasicAction*>(Child)) {
    if (auto* action = dynamic_cast<ActnList::TAction*>(a)) return action->ActionList();
  }
  return nullptr;
}

[[noreturn]] void CannotHold(TComponent* Child, TComponent* Parent) {
  throw Classes::EFilerError(Parent->ClassName() + " cannot hold a " + Child->ClassName());
}

void SetFormParent(TComponent* Child, TComponent* Parent) {
  // When the parent is also the owner, a mismatch is let through: a timer directly under its form
  // is no control and needs no link beyond ownership. A label inside a timer that the form owns
  // throws instead.
  const bool parentIsRoot = Child->Owner() == Parent;
  if (auto* c = dynamic_cast<Controls::TControl*>(Child)) {
    if (auto* w = dynamic_cast<Controls::TWinControl*>(Parent))
      c->SetParent(w);
    else if (!parentIsRoot)
      CannotHold(Child, Parent);
    return;
  }
  if (auto* m = dynamic_cast<Menus::TMenuItem*>(Child)) {
    if (auto* menu = dynamic_cast<Menus::TMenu*>(Parent))
      menu->Items()->Add(m);
    else if (auto* item = dynamic_cast<Menus::TMenuItem*>(Parent))
      item->Add(m);
    else if (!parentIsRoot)
      CannotHold(Child, Parent);
    return;
  }
  if (auto* a = dynamic_cast<ActnList::TAction*>(Child)) {
    if (auto* list = dynamic_cast<ActnList::TActionList*>(Parent))
      a->SetActionList(list);
    else if (!parentIsRoot)
      CannotHold(Child, Parent);
    return;
  }
  // Reached by components such as timers and whole menus, which may stand only directly under
  // their owner.
  if (!parentIsRoot) CannotHold(Child, Parent);
}

std::string PictureData(const System::TObject* O) {
  auto* picture = static_cast<const Graphics::TPicture*>(O);
  // The cast gives null both when there is no graphic and when it is of another kind, so either
  // case yields an empty string.
  auto* bitmap = dynamic_cast<const Graphics::TBitmap*>(picture->Graphic());
  return bitmap ? bitmap->PngData() : std::string();
}

void SetPictureData(System::TObject* O, std::string_view Data) {
  auto* picture = static_cast<Graphics::TPicture*>(O);
  // The bitmap is filled before the picture is touched, so an exception while loading leaves the
  // former graphic in place. It is freed on return, so the picture must not depend on this object
  // afterwards.
  System::TOwned<Graphics::TBitmap> bitmap(Graphics::TBitmap::Create());
  bitmap->LoadFromPngData(Data);
  picture->SetGraphic(bitmap.get());
}

}  // namespace

void RegisterFormClasses() {
  static std::once_flag once;
  // Repeated calls run the body once, and a thread that arrives meanwhile waits until it is done.
  // If the body throws, the next call tries again.
  std::call_once(once, [] {
    Classes::RegisterClasses({
        TForm::StaticClass(),
        StdCtrls::TLabel::StaticClass(),
        StdCtrls::TEdit::StaticClass(),
        StdCtrls::TMemo::StaticClass(),
        StdCtrls::TButton::StaticClass(),
        StdCtrls::TCheckBox::StaticClass(),
        StdCtrls::TRadioButton::StaticClass(),
        StdCtrls::TListBox::StaticClass(),
        StdCtrls::TComboBox::StaticClass(),
        StdCtrls::TGroupBox::StaticClass(),
        StdCtrls::TScrollBar::StaticClass(),
        ExtCtrls::TPanel::StaticClass(),
        ExtCtrls::TSplitter::StaticClass(),
        ExtCtrls::TPaintBox::StaticClass(),
        ExtCtrls::TRadioGroup::StaticClass(),
        ExtCtrls::TTimer::StaticClass(),
        ExtCtrls::TBevel::StaticClass(),
        ExtCtrls::TImage::StaticClass(),
        Buttons::TSpeedButton::StaticClass(),
        Buttons::TBitBtn::StaticClass(),
        ComCtrls::TTrackBar::StaticClass(),
        ComCtrls::TProgressBar::StaticClass(),
        ComCtrls::TStatusBar::StaticClass(),
        CheckLst::TCheckListBox::StaticClass(),
        Spin::TSpinEdit::StaticClass(),
        Mask::TMaskEdit::StaticClass(),
        Grids::TDrawGrid::StaticClass(),
        Grids::TStringGrid::StaticClass(),
        XStrGrid::TXStringGrid::StaticClass(),
        Menus::TMainMenu::StaticClass(),
        Menus::TPopupMenu::StaticClass(),
        Menus::TMenuItem::StaticClass(),
        ActnList::TActionList::StaticClass(),
        ActnList::TAction::StaticClass(),
        Dialogs::TOpenDialog::StaticClass(),
        Dialogs::TSaveDialog::StaticClass(),
        Dialogs::TPrintDialog::StaticClass(),
        Dialogs::TFontDialog::StaticClass(),
    });
    Classes::SetFormTreeHooks({&FormParent, &SetFormParent});
    // Appears in form text as Picture.Data, the image bytes written in hexadecimal between braces.
    Classes::RegisterBinaryProperty(Graphics::TPicture::StaticClass(), "Data", {&PictureData, &SetPictureData});
  });
}

}  // namespace vexa::Forms
