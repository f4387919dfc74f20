#include "vexalib/util/CheckListFrm.h"

#include <algorithm>
#include <cstring>

#include "vexalib/platform/Interaction.h"

using namespace vexa::System;
using namespace vexa::TypInfo;

namespace vexa::CheckListFrm {

namespace {

constexpr int MaxBits = 32;

// The number of items that take part: at most 32.
int FlagCount(const TCheckListBox* Box) { return std::min(Box->Items()->Count(), MaxBits); }

PPropInfo SetProp(const TObject* Instance, std::string_view PropName) {
  PPropInfo p = Instance ? GetPropInfo(Instance, PropName) : nullptr;
  if (!p) throw EPropertyError("Unknown property: " + std::string(PropName));
  return p;
}

void CheckSetProp(PPropInfo Prop) {
  if (!Prop || Prop->Kind() != tkSet) throw EPropertyError("Property " + (Prop ? Prop->Name : std::string("(none)")) +
                                                          " is not a set");
}

}  // namespace

void CheckListBoxSetFlags(TCheckListBox* Box, const void* Buffer, int Size) {
  if (!Box) return;
  uint32_t value = 0;
  const auto* bytes = static_cast<const uint8_t*>(Buffer);
  for (int i = 0; i < std::min(Size, 4) && bytes; ++i) value |= uint32_t(bytes[i]) << (8 * i);
  const int n = FlagCount(Box);
  for (int i = 0; i < n; ++i) Box->SetChecked(i, (value >> i) & 1u);
}

void CheckListBoxGetFlags(TCheckListBox* Box, void* Buffer, int Size) {
  if (!Buffer || Size <= 0) return;
  std::memset(Buffer, 0, static_cast<std::size_t>(Size));
  if (!Box) return;
  uint32_t value = 0;
  const int n = FlagCount(Box);
  for (int i = 0; i < n; ++i)
    if (Box->Checked(i)) value |= 1u << i;
  auto* bytes = static_cast<uint8_t*>(Buffer);
  for (int i = 0; i < std::min(Size, 4); ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<std::string> SetElementNames(PTypeInfo SetType) {
  if (!SetType || SetType->Kind != tkSet || !SetType->CompType)
    throw EPropertyError("Type " + (SetType ? SetType->Name : std::string("(none)")) + " is not a set");
  PTypeInfo elem = SetType->CompType;
  std::vector<std::string> names;
  for (int64_t v = elem->MinValue; v <= elem->MaxValue; ++v) {
    const int32_t value = static_cast<int32_t>(v);
    names.push_back(elem->Kind == tkEnumeration ? GetEnumName(elem, value) : std::to_string(value));
  }
  return names;
}

void SETPropToCheckListBox(TCheckListBox* Box, TObject* Instance, PPropInfo Prop) {
  CheckSetProp(Prop);
  if (!Box || !Instance) return;
  const uint32_t value = static_cast<uint32_t>(GetOrdProp(Instance, Prop));
  Classes::TStrings* items = Box->Items();
  items->BeginUpdate();
  try {
    items->Clear();
    for (const std::string& name : SetElementNames(Prop->PropType)) items->Add(name);
  } catch (...) {
    items->EndUpdate();
    throw;
  }
  items->EndUpdate();
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  CheckListBoxSetFlags(Box, bytes, 4);
}

void SETPropToCheckListBox(TCheckListBox* Box, TObject* Instance, std::string_view PropName) {
  SETPropToCheckListBox(Box, Instance, SetProp(Instance, PropName));
}

void CheckListBoxToSETProp(TCheckListBox* Box, TObject* Instance, PPropInfo Prop) {
  CheckSetProp(Prop);
  if (!Box || !Instance) return;
  uint8_t bytes[4];
  CheckListBoxGetFlags(Box, bytes, 4);
  const uint32_t value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                         uint32_t(bytes[3]) << 24;
  SetOrdProp(Instance, Prop, static_cast<int32_t>(value));
}

void CheckListBoxToSETProp(TCheckListBox* Box, TObject* Instance, std::string_view PropName) {
  CheckListBoxToSETProp(Box, Instance, SetProp(Instance, PropName));
}

// ---------------------------------------------------------------------------------------
// The form

TCheckListForm::TCheckListForm(Classes::TComponent* AOwner) : TForm(AOwner) {
  SetName("CheckListForm");
  SetCaption("CheckListForm");
  SetBounds(0, 0, 347, 274);

  FPanel1 = ExtCtrls::TPanel::Create(this);
  FPanel1->SetName("Panel1");
  FPanel1->SetParent(this);
  FPanel1->SetCaption("");
  FPanel1->SetHeight(32);
  FPanel1->SetAlign(Controls::alBottom);

  FButton1 = StdCtrls::TButton::Create(this);
  FButton1->SetName("Button1");
  FButton1->SetParent(FPanel1);
  FButton1->SetBounds(128, 5, 75, 22);
  FButton1->SetCaption("&OK");
  FButton1->SetModalResult(Interaction::mrOk);
  FButton1->SetDefault(true);
  FButton1->SetTabStop(true);

  FButton2 = StdCtrls::TButton::Create(this);
  FButton2->SetName("Button2");
  FButton2->SetParent(FPanel1);
  FButton2->SetBounds(208, 5, 75, 22);
  FButton2->SetCaption("Cancel");
  FButton2->SetModalResult(Interaction::mrCancel);
  FButton2->SetCancel(true);
  FButton2->SetTabStop(true);

  FCheckListBox = TCheckListBox::Create(this);
  FCheckListBox->SetName("CheckListBox");
  FCheckListBox->SetParent(this);
  FCheckListBox->SetAlign(Controls::alClient);
  FCheckListBox->SetTabStop(true);
  FCheckListBox->SetTabOrder(0);
}

void TCheckListForm::SetList(const Classes::TStrings* Strings) {
  Classes::TStrings* items = FCheckListBox->Items();
  items->BeginUpdate();
  try {
    items->Clear();
    if (Strings)
      for (int i = 0; i < Strings->Count(); ++i) items->Add(Strings->Strings(i));
  } catch (...) {
    items->EndUpdate();
    throw;
  }
  items->EndUpdate();
}

Classes::TStrings* TCheckListForm::GetList() const { return FCheckListBox->Items(); }

// ---------------------------------------------------------------------------------------
// The set editor

namespace {

constexpr int ButtonGap = 8;

// The button panel three lines of "M" high, OK centred on it and Cancel to its right.
void LayOutSetDialog(TCheckListForm& Form) {
  ExtCtrls::TPanel* panel = Form.Panel1();
  panel->SetHeight(3 * Form.Canvas()->TextHeight("M"));
  StdCtrls::TButton* ok = Form.Button1();
  const int32_t top = (panel->ClientHeight() - ok->Height()) / 2;
  const int32_t left = (panel->ClientWidth() - ok->Width()) / 2;
  ok->SetBounds(left, top, ok->Width(), ok->Height());
  StdCtrls::TButton* cancel = Form.Button2();
  cancel->SetBounds(left + ok->Width() + ButtonGap, top, cancel->Width(), cancel->Height());
}

}  // namespace

bool ExecuteSetDialog(const std::string& Caption, const std::string& OkCaption, const Classes::TStrings& Items,
                      int32_t& Mask) {
  TOwned<TCheckListForm> form(TCheckListForm::Create(nullptr));
  form->SetCaption(Caption);
  form->SetPosition(Forms::poScreenCenter);
  form->Button1()->SetCaption(OkCaption);
  LayOutSetDialog(*form);
  form->SetList(&Items);
  uint32_t bits = static_cast<uint32_t>(Mask);
  form->SetFlags(&bits, sizeof bits);
  if (form->ShowModal() != Interaction::mrOk) return false;
  form->GetFlags(&bits, sizeof bits);
  Mask = static_cast<int32_t>(bits);
  return true;
}

}  // namespace vexa::CheckListFrm
