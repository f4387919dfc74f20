// vexa-lab's main form: opening a file, its browse windows, the edit forms they open and
// the View menu, on an X server of the test's own (Xvfb), with real input (xdotool).
#include "examples/lab/VexaLab.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "examples/lab/LabForms.h"
#include "examples/lab/forms/InstrumentPanel.h"
#include "tests/support/DisplayLoop.h"
#include "tests/support/XvfbServer.h"
#include "vexalib/platform/Display.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/ui/LogFrm.h"
#include "vexalib/util/MyLib.h"

namespace {

using namespace vexa;
using vexa::VexaLab::TLabMainForm;
using vexa_test::OnPath;
using vexa_test::PumpUntil;
using vexa_test::Settle;

void RegisterAll() {
  Lab::RegisterLabClasses();
  LabForms::RegisterLabForms();
  InstrumentPanel::RegisterPanelClasses();
}

// The main form as the program makes it, with FileName on the command line.
class TMainFormFixture {
 public:
  explicit TMainFormFixture(const std::string& FileName) : FFile(FileName) {
    RegisterAll();
    const char* params[] = {"vexa-lab", FFile.c_str()};
    MyLib::SetParams(FFile.empty() ? 1 : 2, params);
    Form = TLabMainForm::Create(nullptr);
    Forms::SetMainForm(Form);
  }
  ~TMainFormFixture() {
    Forms::SetMainForm(nullptr);
    Form->Free();
    MyLib::SetParams(0, nullptr);
  }
  TLabMainForm* Form;

 private:
  std::string FFile;
};

class VexaLabXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    ASSERT_TRUE(FServer.Start("1280x900x24")) << "Xvfb did not start";
    Display::SetActive(Display::OpenX11(FServer.Name()));
    Sequence = VexaLab::WriteDemoFiles(Temp.Path());
  }
  void TearDown() override {
    Display::SetActive(nullptr);
    FServer.Stop();
  }

  void Xdotool(const std::string& Args) {
    std::string cmd = "DISPLAY=" + FServer.Name() + " xdotool " + Args;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  // The screen point of the middle of the grid's cell (ACol, ARow).
  static std::string CellPoint(VXStringGrid::TVXStringGrid* Grid, int ACol, int ARow) {
    const Graphics::TRect r = Grid->CellRect(ACol, ARow);
    const Graphics::TPoint p = Grid->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    return std::to_string(p.X) + " " + std::to_string(p.Y);
  }

  vexa_test::TXvfbServer FServer;
  TestTemp::TTempDir Temp{"vexalab"};
  std::string Sequence;
};

TEST_F(VexaLabXTest, TheCommandLinesFileIsBrowsedAndARowDoubleClickedOrEnteredIsEdited) {
  TMainFormFixture m(Sequence);
  m.Form->Show();
  // The file menu handler opened the file named on the command line: one browse window of
  // its sequence, on the screen, and the file heads the recent list.
  ASSERT_NE(m.Form->Document(), nullptr);
  EXPECT_EQ(m.Form->FileHandler()->FileName(), Sequence);
  ASSERT_GE(m.Form->FileHandler()->RecentList()->Count(), 1);
  EXPECT_EQ(m.Form->FileHandler()->RecentList()->Strings(0), Sequence);
  ASSERT_EQ(m.Form->BrowseForms().size(), 1u);
  Forms::TForm* browse = m.Form->BrowseForms().front();
  VXStringGrid::TVXStringGrid* grid = VXStringGrid::FindBrowseGrid(browse);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->Obj()->GetRecID(), Lab::SEQRecID);
  EXPECT_NE(Display::Active()->WindowOf(browse), 0u);
  Settle();

  // A double click on the second sample's row opens that sample's edit form.
  VXObju::TVXObj* second = grid->GetBrowseChilds()->GetChild(2);
  ASSERT_NE(second, nullptr);
  Xdotool("mousemove --sync " + CellPoint(grid, 1, 2) + " click --repeat 2 --delay 50 1");
  ASSERT_TRUE(PumpUntil([&] { return m.Form->Document()->EditForms().size() == 1; }));
  auto* edit = dynamic_cast<VXEdFrm::TVXEditForm*>(m.Form->Document()->EditForms().back());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetObj(), second);
  EXPECT_NE(Display::Active()->WindowOf(edit), 0u);

  // Enter on another row edits that row; the cell editor stays closed.
  VXObju::TVXObj* fourth = grid->GetBrowseChilds()->GetChild(4);
  Xdotool("mousemove --sync " + CellPoint(grid, 1, 4) + " click 1");
  ASSERT_TRUE(PumpUntil([&] { return grid->Row() == 4; }));
  Settle();
  Xdotool("key Return");
  ASSERT_TRUE(PumpUntil([&] { return m.Form->Document()->EditForms().size() == 2; }));
  EXPECT_EQ(dynamic_cast<VXEdFrm::TVXEditForm*>(m.Form->Document()->EditForms().back())->GetObj(), fourth);
  EXPECT_FALSE(grid->EditorMode());
}

TEST_F(VexaLabXTest, TheViewMenusShortcutsOpenTheLogWindowAndTheInstrumentPanel) {
  TMainFormFixture m("");
  m.Form->Show();
  Settle();
  EXPECT_EQ(m.Form->Document(), nullptr);
  const Graphics::TPoint p = m.Form->ClientToScreen({200, 60});
  const std::string onMain = "mousemove --sync " + std::to_string(p.X) + " " + std::to_string(p.Y) + " click 1";
  Xdotool("key ctrl+i");
  ASSERT_TRUE(PumpUntil([&] { return m.Form->InstrumentPanel() && m.Form->InstrumentPanel()->Visible(); }));
  EXPECT_NE(Display::Active()->WindowOf(m.Form->InstrumentPanel()), 0u);
  // The shown panel has the keyboard; a click gives it back to the main form.
  Settle();
  Xdotool(onMain);
  Settle();
  Xdotool("key ctrl+l");
  ASSERT_TRUE(PumpUntil([&] { return LogFrm::LogForm()->Visible(); }));
  LogFrm::LogForm()->Hide();
}

// Without a display (ctest runs these tests headless) nothing is shown.
TEST(VexaLab, WithoutADisplayItSaysSoAndExits) {
  if (Display::Active()) GTEST_SKIP() << "a display is active";
  char name[] = "vexa-lab";
  char* argv[] = {name, nullptr};
  testing::internal::CaptureStderr();
  EXPECT_EQ(VexaLab::Main(1, argv), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no display"), std::string::npos);
}

// A file that cannot be read leaves the open one as it was.
TEST(VexaLab, AMalformedFileKeepsTheOpenDocument) {
  TestTemp::TTempDir temp{"vexalab"};
  std::string seq = VexaLab::WriteDemoFiles(temp.Path());
  const std::string bad = temp.File("bad.SEQ");
  std::ofstream(bad) << "not a lab file";
  TMainFormFixture m("");
  ASSERT_TRUE(m.Form->OpenDocument(seq));
  Lab::TLabFile* before = m.Form->Document();
  std::string name = bad;
  EXPECT_FALSE(m.Form->OpenDocument(name));
  EXPECT_EQ(m.Form->Document(), before);
  EXPECT_EQ(m.Form->BrowseForms().size(), 1u);
}

// Closing with unsaved changes in the open file asks first; Cancel keeps the program open.
TEST(VexaLab, ClosingWithUnsavedChangesAsksToSave) {
  TestTemp::TTempDir temp{"vexalab"};
  std::string seq = VexaLab::WriteDemoFiles(temp.Path());
  Interaction::TScriptedProvider script;
  Interaction::TProviderScope scope{script};
  TMainFormFixture m("");
  ASSERT_TRUE(m.Form->OpenDocument(seq));
  m.Form->FileHandler()->SetFileName(seq);
  EXPECT_TRUE(m.Form->CloseQuery());  // nothing changed: no question
  EXPECT_TRUE(script.Questions().empty());
  m.Form->Document()->GetChild(0)->GetChild(0)->SetModified(true);
  script.AnswerMessageBox(Interaction::mrCancel);
  EXPECT_FALSE(m.Form->CloseQuery());
  ASSERT_EQ(script.Questions().size(), 1u);
  EXPECT_NE(script.Questions()[0].Text.find("run1.SEQ"), std::string::npos) << script.Questions()[0].Text;
}

}  // namespace
