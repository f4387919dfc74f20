// Every module of the controls puts its components on their palette page.
#include <gtest/gtest.h>

#include "vexalib/controls/ExtComDl.h"
#include "vexalib/controls/FnpNumericEdit.h"
#include "vexalib/controls/LineConnector.h"
#include "vexalib/controls/OneEditPanel.h"
#include "vexalib/controls/PBBinHexEdit.h"
#include "vexalib/controls/PBSpinEdit.h"
#include "vexalib/controls/StrGrdEx.h"
#include "vexalib/controls/ValuePanel.h"

namespace {

using namespace vexa;

TEST(ControlsPalette, EachModuleRegistersItsComponentsOnTheirPage) {
  // The palette is shared by the whole process, so registrations left by an earlier test would
  // fail the empty-page check below.
  Classes::ClearPalette();
  struct {
    void (*Register)();
    System::TClass Class;
    const char* Page;
  } cases[] = {
      {ValuePanel::Register, ValuePanel::TValuePanel::StaticClass(), "Lumivexa"},
      {LineConnector::Register, LineConnector::TLineConnector::StaticClass(), "Lumivexa"},
      {OneEditPanel::Register, OneEditPanel::TOneEditPanel::StaticClass(), "Lumivexa"},
      {FnpNumericEdit::Register, FnpNumericEdit::TFnpNumericEdit::StaticClass(), "Samples"},
      {StrGrdEx::Register, StrGrdEx::TStringGridEx::StaticClass(), "Samples"},
      {PBBinHexEdit::Register, PBBinHexEdit::TPBBinHexEdit::StaticClass(), "PB"},
      {PBSpinEdit::Register, PBSpinEdit::TPBSpinEdit::StaticClass(), "PB"},
      {ExtComDl::Register, ExtComDl::TEOpenDialog::StaticClass(), "Dialogs"},
      {ExtComDl::Register, ExtComDl::TESaveDialog::StaticClass(), "Dialogs"},
  };
  // This check needs its own loop before any Register call: ExtComDl::Register covers two rows, so
  // checking and registering row by row would find the second dialog already on its page.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Class->Name);
    EXPECT_EQ(Classes::PalettePageOf(c.Class), "") << "registered before its Register ran";
  }
  // ExtComDl::Register runs twice here, so the test also requires that repeating a registration
  // leaves page and class unchanged.
  for (const auto& c : cases) c.Register();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Class->Name);
    EXPECT_EQ(Classes::PalettePageOf(c.Class), c.Page);
    // Registration must also make the class known by its name, not only place it on a page.
    EXPECT_EQ(Classes::GetClass(c.Class->Name), c.Class);
  }
  // Leaves no registrations behind for tests that run later in the same process.
  Classes::ClearPalette();
}

}  // namespace
