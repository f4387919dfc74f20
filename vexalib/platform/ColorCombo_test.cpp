#include "vexalib/platform/ColorCombo.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include "vexalib/platform/Forms.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using namespace vexa::Graphics;
using ColorCombo::TColorComboBox;

TEST(ColorCombo, ChoosesAStandardColourByKeyAndAddsOthersWhenSelected) {
  System::TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
  form->SetBounds(0, 0, 300, 100);
  auto* combo = TColorComboBox::Create(form.get());
  combo->SetParent(form.get());
  combo->SetBounds(10, 10, 160, 21);
  EXPECT_EQ(combo->Items()->Count(), 16);
  EXPECT_EQ(combo->Selected(), clBlack);
  combo->SetFocus();
  Controls::SimulateKeyDown(combo, Controls::VK_DOWN);
  EXPECT_EQ(combo->Selected(), clMaroon);
  EXPECT_EQ(combo->Text(), "clMaroon");
  combo->SetSelected(clRed);
  EXPECT_EQ(combo->Text(), "clRed");
  EXPECT_EQ(combo->Items()->Count(), 16);
  combo->SetSelected(TColor(0x123456));
  EXPECT_EQ(combo->Items()->Count(), 17);
  EXPECT_EQ(combo->Selected(), TColor(0x123456));

  // The swatch shows the colour (0x123456 is BGR: red 0x56, green 0x34, blue 0x12).
  TestTemp::TTempDir tmp("color");
  form->SaveAsPNG(tmp.File("c.png"));
  cairo_surface_t* png = cairo_image_surface_create_from_png(tmp.File("c.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  const Graphics::TPoint o = form->ClientOrigin();
  const int x = o.X + 10 + 160 - 35, y = o.Y + 10 + 10;
  const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png) +
                                                      y * cairo_image_surface_get_stride(png));
  EXPECT_EQ(row[x] & 0xFFFFFF, 0x563412u);
  cairo_surface_destroy(png);
}

}  // namespace
