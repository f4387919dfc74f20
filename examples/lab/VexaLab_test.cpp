// vexa-lab's main form: opening a file, its browse windows, the edit forms they open and
// the View menu, on an X server of the test's own (Xvfb), with real input (xdotool).
#include "examples/lab/VexaLab.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "examples/lab/LabForms.h"
#include "examples/lab/forms/InstrumentPanel.h"
#include "tests/support/DisplayLoop.h"
#include "tests/support/XvfbServer.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/platform/Display.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/Printers.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/report/AlPrevFr.h"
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

// The captions (_NET_WM_NAME) of the mapped top-level windows of the X server Name.
std::vector<std::string> MappedWindowCaptions(const std::string& Name) {
  std::vector<std::string> out;
  xcb_connection_t* c = xcb_connect(Name.c_str(), nullptr);
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> conn(c, &xcb_disconnect);
  if (xcb_connection_has_error(c)) return out;
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  auto atom = [c](const char* A) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(A)), A), nullptr), &free);
    return r ? r->atom : xcb_atom_t(XCB_NONE);
  };
  const xcb_atom_t netName = atom("_NET_WM_NAME"), utf8 = atom("UTF8_STRING");
  std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr),
                                                                &free);
  if (!tree) return out;
  const xcb_window_t* kids = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attrs(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr), &free);
    if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> name(
        xcb_get_property_reply(c, xcb_get_property(c, 0, kids[i], netName, utf8, 0, 256), nullptr), &free);
    if (name && xcb_get_property_value_length(name.get()) > 0)
      out.emplace_back(static_cast<const char*>(xcb_get_property_value(name.get())),
                       xcb_get_property_value_length(name.get()));
  }
  return out;
}

// The pixel (x, y) of an RGB24 image surface.
uint32_t PixelAt(cairo_surface_t* S, int X, int Y) {
  const unsigned char* data = cairo_image_surface_get_data(S);
  return reinterpret_cast<const uint32_t*>(data + Y * cairo_image_surface_get_stride(S))[X] & 0xFFFFFF;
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
    ASSERT_TRUE(FServer.Start("1920x1080x24")) << "Xvfb did not start";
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

// The screenshot: the browse window, the edit form and the preview opened by the browse
// window's local menu Print are all on the screen, side by side, and the PNG shows the
// preview exactly as it renders itself.
TEST_F(VexaLabXTest, TheScreenshotShowsTheBrowseWindowTheEditFormAndThePreviewOfPrint) {
  TMainFormFixture m(Sequence);
  m.Form->Show();
  ASSERT_EQ(m.Form->BrowseForms().size(), 1u);
  const std::string png = Temp.File("lab.png");
  std::vector<std::string> captions;
  std::unique_ptr<Graphics::TBitmap> rendering;
  Graphics::TPoint origin{};
  Graphics::TRect page{};
  int pages = 0;
  const VexaLab::TScreenshotWindows at =
      VexaLab::TakeScreenshot(m.Form, FServer.Name(), png, [&](AlPrevFr::TfrmPreview* Preview) {
        captions = MappedWindowCaptions(FServer.Name());
        rendering.reset(Preview->RenderToBitmap());
        origin = Preview->ClientOrigin();
        pages = Preview->Previewer->GetPageCount();
        ExtCtrls::TPaintBox* box = Preview->Previewer->PaintBox();
        const Graphics::TPoint p = box->ClientToScreen({0, 0});
        page = Graphics::Bounds(p.X, p.Y, box->Width(), box->Height());
      });
  ASSERT_EQ(m.Form->Document()->EditForms().size(), 1u);
  for (const std::string& caption : {std::string("Preview"), m.Form->BrowseForms().front()->Caption(),
                                     m.Form->Document()->EditForms().front()->Caption()})
    EXPECT_NE(std::find(captions.begin(), captions.end(), caption), captions.end()) << caption;
  EXPECT_EQ(pages, 1);

  // Each of the three lies on the screen, and none covers another.
  const Graphics::TRect screen = Graphics::Bounds(0, 0, 1920, 1080);
  const Graphics::TRect shown[] = {at.Browse, at.Edit, at.Preview};
  for (const Graphics::TRect& r : shown) {
    EXPECT_FALSE(r.IsEmpty());
    EXPECT_EQ(Graphics::IntersectRect(r, screen), r);
  }
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) EXPECT_TRUE(Graphics::IntersectRect(shown[i], shown[j]).IsEmpty()) << i << j;

  // The PNG holds the preview's own rendering at its place, and its page shows text.
  Graphics::TBitmap shot;
  shot.LoadFromFile(png);
  ASSERT_EQ(shot.Width(), 1920);
  ASSERT_NE(rendering, nullptr);
  cairo_surface_flush(shot.Surface());
  cairo_surface_flush(rendering->Surface());
  int differ = 0;
  for (int y = 0; y < at.Preview.Height(); ++y)
    for (int x = 0; x < at.Preview.Width(); ++x)
      if (PixelAt(shot.Surface(), at.Preview.Left + x, at.Preview.Top + y) !=
          PixelAt(rendering->Surface(), origin.X + x, origin.Y + y))
        ++differ;
  EXPECT_EQ(differ, 0);
  const Graphics::TRect visiblePage = Graphics::IntersectRect(page, at.Preview);
  ASSERT_FALSE(visiblePage.IsEmpty());
  int dark = 0;
  for (int y = visiblePage.Top; y < visiblePage.Bottom; ++y)
    for (int x = visiblePage.Left; x < visiblePage.Right; ++x) dark += (PixelAt(shot.Surface(), x, y) & 0xFF) < 0x80;
  EXPECT_GT(dark, 500) << "the page of the sequence's report";
  // The preview is gone again.
  for (int i = 0; i < Forms::Screen()->FormCount(); ++i)
    EXPECT_EQ(dynamic_cast<AlPrevFr::TfrmPreview*>(Forms::Screen()->Forms(i)), nullptr);
}

// The browse window's local menu Print shows the sequence's report in the preview, modal,
// at its first page; the preview's print button prints the pages to a PDF file.
TEST(VexaLab, PrintOfTheLocalMenuShowsThePreviewWhosePrintButtonWritesThePdf) {
  TestTemp::TTempDir temp{"vexalab"};
  std::string seq = VexaLab::WriteDemoFiles(temp.Path());
  const std::string pdf = temp.File("printed.pdf");
  Printers::TPrinter* printer = Printers::Printer();
  const std::string oldFile = printer->FileName();
  printer->SetFileName(pdf);
  System::TScopeExit restore([&] { printer->SetFileName(oldFile); });
  const std::string repFrmDir = VXObju::RepFrmDir;
  std::unique_ptr<TMainFormFixture> m(new TMainFormFixture(""));
  ASSERT_TRUE(m->Form->OpenDocument(seq));
  // The layouts are the data set's: the demo's sequence layout is there.
  EXPECT_EQ(VXObju::RepFrmDir, FileSys::ExcludeTrailingPathDelimiter(Lab::LabReportDir(temp.Path())));
  EXPECT_TRUE(FileSys::FileExists(VXObjFile::GetReportFileName(m->Form->Document()->GetChild(0))));
  VXStringGrid::TVXStringGrid* grid = VXStringGrid::FindBrowseGrid(m->Form->BrowseForms().front());
  Menus::TMenuItem* print = VexaLab::LocalMenuItem(grid, "Print");
  ASSERT_NE(print, nullptr);

  Interaction::TScriptedProvider script;
  Interaction::TProviderScope scope{script};
  int pages = 0;
  std::string number;
  script
      .AnswerModal([&](System::TObject& Form) {
        auto& preview = dynamic_cast<AlPrevFr::TfrmPreview&>(Form);
        pages = preview.Previewer->GetPageCount();
        number = preview.Panel1->Caption();
        Controls::ClickControl(preview.btnPrintNow);
        return Interaction::mrCancel;
      })
      .AcceptPrint();
  print->Click();
  ASSERT_EQ(script.Questions().size(), 2u);
  EXPECT_EQ(script.Questions()[0].Kind, Interaction::qkModalForm);
  EXPECT_EQ(script.Questions()[0].Text, "TfrmPreview");
  EXPECT_EQ(script.Questions()[1].Kind, Interaction::qkPrintDialog);
  EXPECT_EQ(script.Questions()[1].PrintDialog.MaxPage, 1);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(number, "1/1");
  std::ifstream in(pdf, std::ios::binary);
  ASSERT_TRUE(in) << pdf;
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().rfind("%PDF", 0), 0u);
  int printed = 0;
  for (std::size_t at = text.str().find("/Type /Page"); at != std::string::npos;
       at = text.str().find("/Type /Page", at + 1))
    printed += text.str().compare(at, 12, "/Type /Pages") != 0;
  EXPECT_EQ(printed, 1);
  m.reset();
  EXPECT_EQ(VXObju::RepFrmDir, repFrmDir);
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
