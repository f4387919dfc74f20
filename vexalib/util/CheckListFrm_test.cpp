#include "vexalib/util/CheckListFrm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vexalib/platform/Controls.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/platform/TypInfo.h"

namespace {

using namespace vexa;
using namespace vexa::CheckListFrm;
using System::TOwned;

VX_ENUM(TSampleColor, scRed, scGreen, scBlue, scCyan, scMagenta, scYellow, scBlack, scWhite, scGray, scOrange)
using TSampleColors = System::TSet<TSampleColor>;
using TChannels = System::TSet<System::TSubrange<3, 10>>;

class TSetHolder : public System::TObject {
  VX_CLASS(TSetHolder, System::TObject);

 public:
  TSampleColors FColors;
  TChannels FChannels;
  int32_t FCount = 0;
  static void DeclareProps(TypInfo::TPropDecl<TSetHolder>& p) {
    p.Prop<&TSetHolder::FColors>("Colors");
    p.Prop<&TSetHolder::FChannels>("Channels");
    p.Prop<&TSetHolder::FCount>("Count");
  }
};

class CheckListFrm : public ::testing::Test {
 protected:
  TOwned<TCheckListForm> Form{TCheckListForm::Create(nullptr)};
  TCheckListBox* Box = Form->CheckListBox();

  void SetItems(int N) {
    Box->Items()->Clear();
    for (int i = 0; i < N; ++i) Box->Items()->Add("item " + std::to_string(i));
  }
  std::string Marks() const {
    std::string r;
    for (int i = 0; i < Box->Items()->Count(); ++i) r += Box->Checked(i) ? 'x' : '.';
    return r;
  }
};

// ---------------------------------------------------------------------------------------
// The conversions

TEST_F(CheckListFrm, SetFlagsChecksTheItemsOfTheSetBits) {
  struct TCase {
    std::vector<uint8_t> Buffer;
    int Size;
    int Items;
    std::string Expected;
    const char* What;
  };
  const TCase cases[] = {
      {{0x08, 0, 0, 0}, 4, 6, "...x..", "bit 3 checks the fourth item"},
      {{0xFF, 0, 0, 0}, 4, 3, "xxx", "bits beyond the items are not shown"},
      {{0x01, 0x03, 0, 0}, 1, 10, "x.........", "a buffer of size 1 gives only elements 0 to 7"},
      {{0x01, 0x03}, 2, 10, "x.......xx", "two bytes"},
      {{0x05, 0, 0, 0x80, 0xFF, 0xFF}, 6, 32, "x.x" + std::string(28, '.') + "x", "only the first 4 bytes count"},
      {{0xFF}, 0, 4, "....", "size 0 is the empty set"},
  };
  for (const TCase& c : cases) {
    SetItems(c.Items);
    for (int i = 0; i < c.Items; ++i) Box->SetChecked(i, true);  // unset bits clear marks
    CheckListBoxSetFlags(Box, c.Buffer.data(), c.Size);
    EXPECT_EQ(Marks(), c.Expected) << c.What;
  }
  // Items beyond the 32nd keep their marks.
  SetItems(34);
  Box->SetChecked(33, true);
  const uint32_t all = 0xFFFFFFFFu;
  CheckListBoxSetFlags(Box, &all, 4);
  EXPECT_EQ(Marks(), std::string(32, 'x') + ".x");
}

TEST_F(CheckListFrm, GetFlagsZeroFillsAndWritesTheCheckedItems) {
  SetItems(12);
  for (int i : {0, 3, 9}) Box->SetChecked(i, true);
  std::vector<uint8_t> buf(8, 0xAA);
  CheckListBoxGetFlags(Box, buf.data(), 8);
  EXPECT_EQ(buf, (std::vector<uint8_t>{0x09, 0x02, 0, 0, 0, 0, 0, 0}));

  std::vector<uint8_t> one{0xAA, 0xAA};
  CheckListBoxGetFlags(Box, one.data(), 1);  // element 9 does not fit
  EXPECT_EQ(one, (std::vector<uint8_t>{0x09, 0xAA}));

  // Items beyond the 32nd are ignored.
  SetItems(40);
  Box->SetChecked(31, true);
  Box->SetChecked(35, true);
  uint8_t four[4] = {1, 2, 3, 4};
  CheckListBoxGetFlags(Box, four, 4);
  EXPECT_EQ(four[0], 0);
  EXPECT_EQ(four[3], 0x80);

  // Round trip through the form's own functions; an item without a check mark is 0.
  SetItems(5);
  const uint8_t in[2] = {0x35, 0x01};  // bit 8 has no item
  Form->SetFlags(in, 2);
  uint8_t out[2] = {0xFF, 0xFF};
  Form->GetFlags(out, 2);
  EXPECT_EQ(out[0], 0x15);
  EXPECT_EQ(out[1], 0x00);
}

TEST_F(CheckListFrm, SetPropertiesOfAnEnumerationAndOfASubrange) {
  TSetHolder holder;
  holder.FColors = {scGreen, scOrange};
  SETPropToCheckListBox(Box, &holder, "Colors");
  const std::vector<std::string> colors{"scRed",   "scGreen", "scBlue",  "scCyan", "scMagenta",
                                        "scYellow", "scBlack", "scWhite", "scGray", "scOrange"};
  ASSERT_EQ(Box->Items()->Count(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Box->Items()->Strings(i), colors[static_cast<std::size_t>(i)]);
  EXPECT_EQ(Marks(), ".x.......x");

  Box->SetChecked(1, false);
  Box->SetChecked(2, true);
  CheckListBoxToSETProp(Box, &holder, "Colors");
  EXPECT_EQ(holder.FColors, (TSampleColors{scBlue, scOrange}));

  holder.FChannels = {4, 10};
  SETPropToCheckListBox(Box, &holder, TypInfo::GetPropInfo(&holder, "Channels"));
  EXPECT_EQ(SetElementNames(TypInfo::GetPropInfo(&holder, "Channels")->PropType),
            (std::vector<std::string>{"3", "4", "5", "6", "7", "8", "9", "10"}));
  EXPECT_EQ(Marks(), ".x.....x");
  Box->SetChecked(0, true);
  Box->SetChecked(7, false);
  CheckListBoxToSETProp(Box, &holder, "Channels");
  EXPECT_EQ(holder.FChannels, (TChannels{3, 4}));

  EXPECT_THROW(SETPropToCheckListBox(Box, &holder, "Count"), TypInfo::EPropertyError);
  EXPECT_THROW(CheckListBoxToSETProp(Box, &holder, "Count"), TypInfo::EPropertyError);
  EXPECT_THROW(SETPropToCheckListBox(Box, &holder, "NoSuch"), TypInfo::EPropertyError);
  EXPECT_EQ(holder.FCount, 0);
}

// ---------------------------------------------------------------------------------------
// The form

TEST_F(CheckListFrm, TheFormsLayout) {
  EXPECT_EQ(Form->Name(), "CheckListForm");
  EXPECT_EQ(Form->Caption(), "CheckListForm");
  EXPECT_EQ(Form->Width(), 347);
  EXPECT_EQ(Form->Height(), 274);

  ExtCtrls::TPanel* panel = Form->Panel1();
  EXPECT_EQ(panel->Parent(), Form.get());
  EXPECT_EQ(panel->Align(), Controls::alBottom);
  EXPECT_EQ(panel->BoundsRect(),
            Graphics::Bounds(0, Form->ClientHeight() - 32, Form->ClientWidth(), 32));
  EXPECT_EQ(Box->Align(), Controls::alClient);
  EXPECT_EQ(Box->BoundsRect(), Graphics::Bounds(0, 0, Form->ClientWidth(), Form->ClientHeight() - 32));

  StdCtrls::TButton* ok = Form->Button1();
  EXPECT_EQ(ok->Parent(), panel);
  EXPECT_EQ(ok->Caption(), "&OK");
  EXPECT_EQ(ok->ModalResult(), Interaction::mrOk);
  EXPECT_EQ(ok->BoundsRect(), Graphics::Bounds(128, 5, 75, 22));
  EXPECT_EQ(Form->Button2()->ModalResult(), Interaction::mrCancel);
  EXPECT_EQ(Form->DefaultButton(), ok);
  EXPECT_EQ(Form->CancelButton(), Form->Button2());

  // The components are found by name and published.
  EXPECT_EQ(Form->FindComponent("CheckListBox"), Box);
  EXPECT_EQ(Form->FindComponent("Panel1"), panel);
  EXPECT_EQ(Form->FindComponent("Button1"), ok);
  TypInfo::PPropInfo p = TypInfo::GetPropInfo(Form.get(), "CheckListBox");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(TypInfo::GetObjectProp(Form.get(), p), Box);
}

TEST_F(CheckListFrm, SetListCopiesTheStrings) {
  TOwned<Classes::TStringList> list(Classes::TStringList::Create());
  list->Add("one");
  list->Add("two");
  Box->Items()->Add("old");
  Form->SetList(list.get());
  list->Add("three");
  ASSERT_EQ(Form->GetList()->Count(), 2);
  EXPECT_EQ(Form->GetList()->Strings(1), "two");
  EXPECT_EQ(Form->GetList(), Box->Items());
}

// The set editor's way: fill from the property, show modally, write back on OK only.
bool EditSet(TSetHolder& Holder, const char* Prop) {
  TOwned<TCheckListForm> form(TCheckListForm::Create(nullptr));
  SETPropToCheckListBox(form->CheckListBox(), &Holder, Prop);
  if (form->ShowModal() != Interaction::mrOk) return false;
  CheckListBoxToSETProp(form->CheckListBox(), &Holder, Prop);
  return true;
}

// Clicks the check box of item Index as a user would.
void ClickCheck(TCheckListForm& AForm, int Index) {
  TCheckListBox* box = AForm.CheckListBox();
  const Graphics::TRect r = box->CheckRect(Index);
  Controls::SimulateClick(&AForm, box->Left() + (r.Left + r.Right) / 2, box->Top() + (r.Top + r.Bottom) / 2);
}

TEST_F(CheckListFrm, AUserChecksItemsAndConfirmsOrCancels) {
  TSetHolder holder;
  holder.FColors = {scRed};
  Interaction::TScriptedProvider provider;
  Interaction::TProviderScope scope(provider);

  provider.AnswerModal([](System::TObject& F) {
    auto& form = dynamic_cast<TCheckListForm&>(F);
    ClickCheck(form, 2);
    ClickCheck(form, 0);
    Controls::ClickControl(form.Button1());
    return Interaction::mrNone;
  });
  EXPECT_TRUE(EditSet(holder, "Colors"));
  EXPECT_EQ(holder.FColors, (TSampleColors{scBlue}));

  // Cancel, by the button or by Escape, leaves the value.
  provider.AnswerModal([](System::TObject& F) {
    auto& form = dynamic_cast<TCheckListForm&>(F);
    ClickCheck(form, 5);
    Controls::ClickControl(form.Button2());
    return Interaction::mrNone;
  });
  EXPECT_FALSE(EditSet(holder, "Colors"));
  provider.AnswerModal([](System::TObject& F) {
    auto& form = dynamic_cast<TCheckListForm&>(F);
    ClickCheck(form, 5);
    Controls::SimulateKey(&form, Controls::VK_ESCAPE);
    return Interaction::mrNone;
  });
  EXPECT_FALSE(EditSet(holder, "Colors"));
  EXPECT_EQ(holder.FColors, (TSampleColors{scBlue}));

  // A subrange set; Space toggles the focused item and Enter confirms.
  holder.FChannels = {10};
  provider.AnswerModal([](System::TObject& F) {
    auto& form = dynamic_cast<TCheckListForm&>(F);
    form.CheckListBox()->SetItemIndex(1);
    Controls::SimulateKey(&form, Controls::VK_SPACE);
    Controls::SimulateKey(&form, Controls::VK_RETURN);
    return Interaction::mrNone;
  });
  EXPECT_TRUE(EditSet(holder, "Channels"));
  EXPECT_EQ(holder.FChannels, (TChannels{4, 10}));
  EXPECT_EQ(provider.Pending(), 0);
}

TEST_F(CheckListFrm, TheSetEditorIsCentredWithAPanelOfThreeLines) {
  TOwned<Classes::TStringList> items(Classes::TStringList::Create());
  for (const char* name : {"chA", "chB", "chC"}) items->Add(name);
  Interaction::TScriptedProvider provider;
  Interaction::TProviderScope scope(provider);
  struct {
    std::string Caption, Ok, Marks;
    Graphics::TRect Bounds, Panel, Button;
    int32_t Line = 0, PanelWidth = 0;
  } seen;
  auto answer = [&](bool Confirm) {
    provider.AnswerModal([&seen, Confirm](System::TObject& F) {
      auto& form = dynamic_cast<TCheckListForm&>(F);
      seen.Caption = form.Caption();
      seen.Ok = form.Button1()->Caption();
      seen.Marks.clear();
      for (int i = 0; i < form.CheckListBox()->Items()->Count(); ++i)
        seen.Marks += form.CheckListBox()->Checked(i) ? 'x' : '.';
      seen.Bounds = form.BoundsRect();
      seen.Panel = form.Panel1()->BoundsRect();
      seen.PanelWidth = form.Panel1()->ClientWidth();
      seen.Button = form.Button1()->BoundsRect();
      seen.Line = form.Canvas()->TextHeight("M");
      form.CheckListBox()->SetChecked(1, true);
      Controls::ClickControl(Confirm ? form.Button1() : form.Button2());
      return Interaction::mrNone;
    });
  };
  answer(true);
  int32_t mask = 0b100;
  EXPECT_TRUE(ExecuteSetDialog("Channels", "&Ok!", *items, mask));
  EXPECT_EQ(mask, 0b110);
  EXPECT_EQ(seen.Caption, "Channels");
  EXPECT_EQ(seen.Ok, "&Ok!");
  EXPECT_EQ(seen.Marks, "..x");
  // Centred on the 1280 x 1024 screen.
  EXPECT_EQ(seen.Bounds, Graphics::Bounds((1280 - 347) / 2, (1024 - 274) / 2, 347, 274));
  ASSERT_GT(seen.Line, 0);
  EXPECT_EQ(seen.Panel.Height(), 3 * seen.Line);
  EXPECT_EQ(seen.Button.Left + seen.Button.Width() / 2, seen.PanelWidth / 2);
  EXPECT_EQ(seen.Button.Top + seen.Button.Height() / 2, seen.Panel.Height() / 2);

  answer(false);
  EXPECT_FALSE(ExecuteSetDialog("Channels", "&OK", *items, mask));
  EXPECT_EQ(mask, 0b110);
  EXPECT_EQ(seen.Marks, ".xx");
}

}  // namespace
