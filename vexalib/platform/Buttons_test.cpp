#include "vexalib/platform/Buttons.h"

#include <gtest/gtest.h>

#include <string>

#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Interaction.h"

namespace {

using namespace vexa;
using namespace vexa::Buttons;

struct TCounter {
  int Count = 0;
  void Notify(System::TObject*) { ++Count; }
};

class ButtonsTest : public ::testing::Test {
 protected:
  ButtonsTest() : Form(Forms::TForm::Create(nullptr)) { Form->SetBounds(0, 0, 300, 200); }
  template <class T>
  T* Add(int X) {
    T* c = T::Create(Form.get());
    c->SetParent(Form.get());
    c->SetLeft(X);
    return c;
  }
  std::string DownOnes(const std::vector<TSpeedButton*>& Buttons) {
    std::string s;
    for (std::size_t i = 0; i < Buttons.size(); ++i) s += Buttons[i]->Down() ? char('0' + i) : '-';
    return s;
  }
  System::TOwned<Forms::TForm> Form;
};

TEST_F(ButtonsTest, SpeedButtonsOfAGroupAreDownOneAtATime) {
  std::vector<TSpeedButton*> b;
  for (int i = 0; i < 4; ++i) b.push_back(Add<TSpeedButton>(30 * i));
  for (int i = 0; i < 3; ++i) b[static_cast<std::size_t>(i)]->SetGroupIndex(1);
  TCounter clicks;
  b[0]->OnClick = System::MakeEvent<&TCounter::Notify>(&clicks);
  Controls::ClickControl(b[0]);
  EXPECT_EQ(DownOnes(b), "0---");
  Controls::ClickControl(b[2]);
  EXPECT_EQ(DownOnes(b), "--2-");
  Controls::ClickControl(b[2]);  // all up is not allowed: it stays down
  EXPECT_EQ(DownOnes(b), "--2-");
  b[2]->SetDown(false);
  EXPECT_EQ(DownOnes(b), "--2-");
  b[1]->SetAllowAllUp(true);  // for the whole group
  EXPECT_TRUE(b[2]->AllowAllUp());
  Controls::ClickControl(b[2]);
  EXPECT_EQ(DownOnes(b), "----");
  // Without a group a button only clicks.
  Controls::ClickControl(b[3]);
  b[3]->SetDown(true);
  EXPECT_EQ(DownOnes(b), "----");
  b[0]->SetDown(true);
  EXPECT_EQ(DownOnes(b), "0---");
  EXPECT_EQ(clicks.Count, 1);
}

TEST_F(ButtonsTest, BitBtnKindsSetCaptionResultAndRole) {
  auto* ok = Add<TBitBtn>(0);
  ok->SetKind(bkOK);
  EXPECT_EQ(ok->Caption(), "OK");
  EXPECT_EQ(ok->ModalResult(), Interaction::mrOk);
  EXPECT_TRUE(ok->Default());
  EXPECT_EQ(Form->DefaultButton(), ok);
  auto* no = Add<TBitBtn>(80);
  no->SetKind(bkNo);
  EXPECT_EQ(no->Caption(), "&No");
  EXPECT_EQ(Form->CancelButton(), no);
  Controls::SimulateKey(Form.get(), Controls::VK_ESCAPE);
  EXPECT_EQ(Form->ModalResult(), Interaction::mrNo);

  // bkClose closes the form without OnClick.
  auto* close = Add<TBitBtn>(160);
  close->SetKind(bkClose);
  TCounter clicks;
  close->OnClick = System::MakeEvent<&TCounter::Notify>(&clicks);
  Form->Show();
  Controls::ClickControl(close);
  EXPECT_FALSE(Form->Visible());
  EXPECT_EQ(clicks.Count, 0);

  // The kind's glyph is drawn beside the caption.
  ok->SetBounds(0, 0, 90, 30);
  System::TOwned<Graphics::TBitmap> bmp(ok->RenderToBitmap());
  int green = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 90; ++x) green += bmp->Canvas()->Pixel(x, y) == Graphics::clGreen;
  EXPECT_GT(green, 5);
}

TEST_F(ButtonsTest, GlyphStripsShowTheirFirstImage) {
  auto* b = Add<TSpeedButton>(0);
  b->SetBounds(0, 0, 40, 30);
  System::TOwned<Graphics::TBitmap> strip(Graphics::TBitmap::Create(32, 16));
  strip->Canvas()->Brush()->SetColor(Graphics::clRed);
  strip->Canvas()->FillRect(Graphics::Rect(0, 0, 16, 16));
  strip->Canvas()->Brush()->SetColor(Graphics::clBlue);
  strip->Canvas()->FillRect(Graphics::Rect(16, 0, 32, 16));
  b->SetGlyph(strip.get());
  b->SetNumGlyphs(2);
  auto count = [&](Graphics::TColor C) {
    System::TOwned<Graphics::TBitmap> bmp(b->RenderToBitmap());
    int n = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) n += bmp->Canvas()->Pixel(x, y) == C;
    return n;
  };
  EXPECT_EQ(count(Graphics::clRed), 256);
  EXPECT_EQ(count(Graphics::clBlue), 0);
  b->SetEnabled(false);  // the second image stands for the disabled button
  EXPECT_EQ(count(Graphics::clBlue), 256);
}

}  // namespace
