// CheckListFrm: set values as the check marks of a check list box, and the small form
// that holds such a list.
//
// A set value is a bit field of at most 32 bits kept little-endian in a buffer of a
// given size: bit i is element i of the set's element type and item i of the check list
// box. Only the first 4 bytes of a buffer take part (missing bytes count as 0); elements
// beyond the 32nd and items beyond the list's count are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vexalib/platform/CheckLst.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::CheckListFrm {

using CheckLst::TCheckListBox;

// Item i gets its check mark exactly when bit i of the value in the first min(4, Size)
// bytes of Buffer is set (i from 0 to 31, below the item count).
void CheckListBoxSetFlags(TCheckListBox* Box, const void* Buffer, int Size);
// Zero-fills Size bytes of Buffer, then writes the first min(4, Size) bytes of the value
// whose bit i is set for each checked item i (i from 0 to 31, below the item count).
void CheckListBoxGetFlags(TCheckListBox* Box, void* Buffer, int Size);

// The element names of a set type, lowest first: an enumeration's value names, an
// integer subrange's numbers. Raises EPropertyError when SetType is not a set.
std::vector<std::string> SetElementNames(TypInfo::PTypeInfo SetType);
// The items become the element names of the set property's type and the check marks its
// current value. Raises EPropertyError when the property is not a set.
void SETPropToCheckListBox(TCheckListBox* Box, System::TObject* Instance, TypInfo::PPropInfo Prop);
void SETPropToCheckListBox(TCheckListBox* Box, System::TObject* Instance, std::string_view PropName);
// The set property's value becomes the set of the checked items. Raises EPropertyError
// when the property is not a writable set.
void CheckListBoxToSETProp(TCheckListBox* Box, System::TObject* Instance, TypInfo::PPropInfo Prop);
void CheckListBoxToSETProp(TCheckListBox* Box, System::TObject* Instance, std::string_view PropName);

// The form "CheckListForm", 347 x 274: CheckListBox fills the client area above Panel1,
// a bottom panel 32 high holding Button1 "&OK" (modal result OK, the default button) at
// 128, 5 and Button2 "Cancel" (modal result Cancel, the cancel button) at 208, 5, both
// 75 x 22.
class TCheckListForm : public Forms::TForm {
  VX_CLASS(TCheckListForm, Forms::TForm);

 public:
  TCheckListBox* CheckListBox() const noexcept { return FCheckListBox; }
  ExtCtrls::TPanel* Panel1() const noexcept { return FPanel1; }
  StdCtrls::TButton* Button1() const noexcept { return FButton1; }
  StdCtrls::TButton* Button2() const noexcept { return FButton2; }

  // The items become a copy of Strings.
  void SetList(const Classes::TStrings* Strings);
  Classes::TStrings* GetList() const;
  void SetFlags(const void* Buffer, int Size) { CheckListBoxSetFlags(FCheckListBox, Buffer, Size); }
  void GetFlags(void* Buffer, int Size) const { CheckListBoxGetFlags(FCheckListBox, Buffer, Size); }

  static void DeclareProps(TypInfo::TPropDecl<TCheckListForm>& p) {
    p.Prop<&TCheckListForm::CheckListBox, nullptr>("CheckListBox");
    p.Prop<&TCheckListForm::Panel1, nullptr>("Panel1");
    p.Prop<&TCheckListForm::Button1, nullptr>("Button1");
    p.Prop<&TCheckListForm::Button2, nullptr>("Button2");
  }

 protected:
  explicit TCheckListForm(Classes::TComponent* AOwner);

 private:
  TCheckListBox* FCheckListBox = nullptr;
  ExtCtrls::TPanel* FPanel1 = nullptr;
  StdCtrls::TButton* FButton1 = nullptr;
  StdCtrls::TButton* FButton2 = nullptr;
};

// The modal set editor of a set field: the form titled Caption, centred on the screen,
// the check list holding Items, checked for the bits of Mask, and below it the button
// panel three text lines high (the height of "M" in the form's font) with Button1
// captioned OkCaption centred on it and Button2 "Cancel" beside it. True, and Mask the
// checked bits, when the user confirms; false and Mask unchanged otherwise.
bool ExecuteSetDialog(const std::string& Caption, const std::string& OkCaption, const Classes::TStrings& Items,
                      int32_t& Mask);

}  // namespace vexa::CheckListFrm
