// ControlsTestKit: a form to put controls on, and a PNG rendering that is read back for
// its pixels, for the tests of the controls. A rendering goes to the directory named by
// VEXA_CONTROLS_PNG (to look at it) or to a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Graphics.h"
#include "vexalib/platform/TestTemp.h"

namespace vexa::ControlsTestKit {

// Counts the calls of the notify event it hands out.
struct TNotifyCounter {
  int Count = 0;
  void Notify(System::TObject*) { ++Count; }
  System::TNotifyEvent Event() { return System::MakeEvent<&TNotifyCounter::Notify>(this); }
};

class TFormFixture : public ::testing::Test {
 protected:
  TFormFixture() : Form(Forms::TForm::Create(nullptr)) {
    Form->SetBounds(0, 0, 400, 300);
    Form->SetName("TestForm");
  }

  template <class T>
  T* Add(const char* Name, int X = 8, int Y = 8) {
    T* c = T::Create(Form.get());
    c->SetName(Name);
    c->SetParent(Form.get());
    c->SetLeft(X);
    c->SetTop(Y);
    return c;
  }

  // Saves AControl as Name.png and reads the file back.
  System::TOwned<Graphics::TBitmap> RenderPNG(Controls::TControl* AControl, const std::string& Name) {
    const char* wanted = std::getenv("VEXA_CONTROLS_PNG");
    const std::string dir = wanted && *wanted ? std::string(wanted) : Temp.Path();
    const std::string file = dir + "/" + Name + ".png";
    AControl->SaveAsPNG(file);
    System::TOwned<Graphics::TBitmap> bmp(Graphics::TBitmap::Create());
    bmp->LoadFromFile(file);
    return bmp;
  }

  // How many pixels of colour C lie in R of the image.
  static int CountColor(Graphics::TBitmap* B, const Graphics::TRect& R, Graphics::TColor C) {
    const Graphics::TColor rgb = Graphics::ColorToRGB(C);
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) n += B->Canvas()->Pixel(x, y) == rgb;
    return n;
  }
  // Pixels mostly red (anti-aliased red strokes included) in R.
  static int CountReddish(Graphics::TBitmap* B, const Graphics::TRect& R) {
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) {
        const Graphics::TColor p = B->Canvas()->Pixel(x, y);
        n += (p & 0xFF) > 150 && ((p >> 8) & 0xFF) < 140 && ((p >> 16) & 0xFF) < 140;
      }
    return n;
  }
  // Dark pixels (text, lines) in R.
  static int CountDark(Graphics::TBitmap* B, const Graphics::TRect& R) {
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) {
        const Graphics::TColor p = B->Canvas()->Pixel(x, y);
        n += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 200;
      }
    return n;
  }

  TestTemp::TTempDir Temp{"ctl"};
  System::TOwned<Forms::TForm> Form;
};

}  // namespace vexa::ControlsTestKit
