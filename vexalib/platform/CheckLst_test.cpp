#include "vexalib/platform/CheckLst.h"

#include <gtest/gtest.h>

#include <string>

#include "vexalib/platform/Forms.h"

namespace {

using namespace vexa;
using namespace vexa::CheckLst;
using namespace vexa::StdCtrls;

struct TCounter {
  int Count = 0;
  void Notify(System::TObject*) { ++Count; }
};

class CheckLstTest : public ::testing::Test {
 protected:
  CheckLstTest() : Form(Forms::TForm::Create(nullptr)) {
    Form->SetBounds(0, 0, 300, 200);
    List = TCheckListBox::Create(Form.get());
    List->SetParent(Form.get());
    for (const char* s : {"Pump", "Valve", "Oven", "Detector"}) List->Items()->Add(s);
    List->OnClickCheck = System::MakeEvent<&TCounter::Notify>(&Checks);
  }
  void ClickAt(int Index, int XInItem) {
    const Graphics::TRect r = List->ItemRect(Index);
    Controls::SimulateClick(Form.get(), List->Left() + r.Left + XInItem, List->Top() + r.Top + r.Height() / 2);
  }
  std::string States() const {
    std::string s;
    for (int i = 0; i < List->Items()->Count(); ++i) s += "ux?"[List->State(i)];
    return s;
  }
  System::TOwned<Forms::TForm> Form;
  TCheckListBox* List;
  TCounter Checks;
};

TEST_F(CheckLstTest, ClickOnTheBoxOrSpaceTogglesTheItem) {
  ClickAt(1, 6);  // on the check box
  EXPECT_EQ(States(), "uxuu");
  EXPECT_EQ(List->ItemIndex(), 1);
  ClickAt(2, 60);  // on the text: selects only
  EXPECT_EQ(States(), "uxuu");
  EXPECT_EQ(List->ItemIndex(), 2);
  Controls::SimulateKey(Form.get(), Controls::VK_SPACE);
  EXPECT_EQ(States(), "uxxu");
  EXPECT_EQ(Checks.Count, 2);
  // Setting from code runs no event.
  List->SetChecked(0, true);
  EXPECT_EQ(States(), "xxxu");
  EXPECT_EQ(Checks.Count, 2);
}

TEST_F(CheckLstTest, GrayedStateAndDisabledItems) {
  List->SetAllowGrayed(true);
  std::string seen;
  for (int i = 0; i < 3; ++i) {
    ClickAt(0, 6);
    seen += States()[0];
  }
  EXPECT_EQ(seen, "x?u");
  List->SetItemEnabled(3, false);
  ClickAt(3, 6);
  EXPECT_FALSE(List->Checked(3));
  List->SetItemIndex(3);
  List->SetFocus();
  Controls::SimulateKey(Form.get(), Controls::VK_SPACE);
  EXPECT_FALSE(List->Checked(3));
  EXPECT_EQ(Checks.Count, 3);
  EXPECT_THROW(List->Checked(4), SysUtils::EStringListError);
}

TEST_F(CheckLstTest, ChecksFollowTheirItems) {
  List->SetChecked(2, true);  // Oven
  List->Items()->Delete(0);
  EXPECT_TRUE(List->Checked(1));
  List->SetSorted(true);  // Detector, Oven, Valve
  EXPECT_EQ(List->Items()->Strings(1), "Oven");
  EXPECT_EQ(States(), "uxu");
  // The box is drawn: a tick in the checked item's box.
  System::TOwned<Graphics::TBitmap> bmp(List->RenderToBitmap());
  const Graphics::TRect box = List->CheckRect(1);
  int ink = 0;
  for (int y = box.Top + 2; y < box.Bottom - 2; ++y)
    for (int x = box.Left + 2; x < box.Right - 2; ++x)
    {
      const Graphics::TColor p = bmp->Canvas()->Pixel(x, y);
      ink += (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) < 200;
    }
  EXPECT_GT(ink, 10);
  const Graphics::TRect empty = List->CheckRect(0);
  EXPECT_EQ(bmp->Canvas()->Pixel(empty.Left + 6, empty.Top + 6), Graphics::ColorToRGB(Graphics::clWindow));
}

}  // namespace
