#include "vexalib/platform/LsFileExplorer.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <string>
#include <vector>

#include "vexalib/platform/Forms.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using namespace vexa::LsFileExplorer;

// A small tree:  data/ (runs/ (day1/), empty/)  notes.txt  big.vxf  a.png  .hidden
class LsFileExplorerTest : public ::testing::Test {
 protected:
  LsFileExplorerTest() : Form(Forms::TForm::Create(nullptr)) {
    Form->SetBounds(0, 0, 640, 300);
    for (const char* d : {"data", "data/runs", "data/runs/day1", "data/empty", ".hidden"})
      std::filesystem::create_directory(Tmp.File(d));
    Put("notes.txt", 100, 3000);
    Put("big.vxf", 5000, 1000);
    Put("a.png", 2500, 2000);
  }
  void Put(const char* Name, std::size_t Size, time_t Time) {
    TestTemp::WriteAll(Tmp.File(Name), std::string(Size, 'x'));
    const utimbuf t{1700000000 + Time, 1700000000 + Time};
    ::utime(Tmp.File(Name).c_str(), &t);
  }
  template <class T>
  T* Add(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
    T* c = T::Create(Form.get());
    c->SetParent(Form.get());
    c->SetBounds(Left, Top, Width, Height);
    return c;
  }
  std::vector<std::string> Names(const TLsFileListView26* View) const {
    std::vector<std::string> out;
    for (const auto& e : View->Entries()) out.push_back(e.Name);
    return out;
  }
  TestTemp::TTempDir Tmp{"lsfe"};
  System::TOwned<Forms::TForm> Form;
};

TEST_F(LsFileExplorerTest, TreeReadsADirectoryOnlyWhenItsNodeIsExpanded) {
  auto* tree = Add<TLsDirTree10>(0, 0, 200, 200);
  tree->SetRoot(Tmp.Path());
  EXPECT_EQ(tree->ReadCount(), 0);
  const std::string root = std::filesystem::path(Tmp.Path()).filename();
  EXPECT_EQ(tree->Rows(), (std::vector<std::string>{"+ " + root}));
  tree->Expand(Tmp.Path());
  EXPECT_EQ(tree->ReadCount(), 1);
  EXPECT_EQ(tree->Rows(), (std::vector<std::string>{"- " + root, "  + data"}));  // no .hidden
  tree->SetDirectory(Tmp.File("data/runs"));
  EXPECT_EQ(tree->Directory(), Tmp.File("data/runs"));
  EXPECT_EQ(tree->ReadCount(), 2) << "data/runs itself is not read until expanded";
  EXPECT_EQ(tree->Rows(), (std::vector<std::string>{"- " + root, "  - data", "      empty", "    + runs"}));
  // Keys: Right expands, Right again goes to the child, Left goes back up, Left collapses.
  tree->SetFocus();
  Controls::SimulateKeyDown(tree, Controls::VK_RIGHT);
  EXPECT_TRUE(tree->Expanded(Tmp.File("data/runs")));
  Controls::SimulateKeyDown(tree, Controls::VK_RIGHT);
  EXPECT_EQ(tree->Directory(), Tmp.File("data/runs/day1"));
  Controls::SimulateKeyDown(tree, Controls::VK_LEFT);
  Controls::SimulateKeyDown(tree, Controls::VK_LEFT);
  EXPECT_EQ(tree->Directory(), Tmp.File("data/runs"));
  EXPECT_FALSE(tree->Expanded(Tmp.File("data/runs")));
  // A directory outside the root selects nothing.
  tree->SetDirectory("/");
  EXPECT_EQ(tree->Directory(), "");
}

TEST_F(LsFileExplorerTest, ListShowsFoldersFirstAndSortsByTheClickedColumn) {
  auto* view = Add<TLsFileListView26>(0, 0, 500, 200);
  view->SetDirectory(Tmp.Path());
  struct {
    TLsColumn Click;
    bool Descending;
    std::vector<std::string> Order;
  } cases[] = {
      {lcName, true, {"data", "notes.txt", "big.vxf", "a.png"}},  // the second click on Name
      {lcSize, false, {"data", "notes.txt", "a.png", "big.vxf"}},
      {lcSize, true, {"data", "big.vxf", "a.png", "notes.txt"}},
      {lcModified, false, {"data", "big.vxf", "a.png", "notes.txt"}},
      {lcType, false, {"data", "a.png", "notes.txt", "big.vxf"}},  // PNG, TXT, VXF
  };
  EXPECT_EQ(Names(view), (std::vector<std::string>{"data", "a.png", "big.vxf", "notes.txt"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Click);
    view->ClickColumn(c.Click);
    EXPECT_EQ(view->SortDescending(), c.Descending);
    EXPECT_EQ(Names(view), c.Order);
  }
  view->SetSort(lcName, false);
  EXPECT_EQ(view->CellText(1, lcSize), "3 KB");
  EXPECT_EQ(view->CellText(1, lcType), "PNG File");
  EXPECT_EQ(view->CellText(0, lcSize), "");
  EXPECT_EQ(view->Entries()[0].Icon, ikFolder);
  EXPECT_EQ(view->Entries()[1].Icon, ikImage);
  EXPECT_EQ(view->Entries()[2].Icon, ikData);
  EXPECT_EQ(view->Entries()[3].Icon, ikText);
  view->SetMask("*.TXT;*.png");
  EXPECT_EQ(Names(view), (std::vector<std::string>{"data", "a.png", "notes.txt"}));
}

TEST_F(LsFileExplorerTest, ListOpensFoldersByKeyAndClickSortsByHeader) {
  auto* view = Add<TLsFileListView26>(0, 0, 500, 200);
  view->SetDirectory(Tmp.Path());
  view->SetFocus();
  Controls::SimulateKeyDown(view, Controls::VK_HOME);
  EXPECT_EQ(view->SelectedPath(), Tmp.File("data"));
  Controls::SimulateKeyDown(view, Controls::VK_RETURN);
  EXPECT_EQ(view->Directory(), Tmp.File("data"));
  EXPECT_EQ(Names(view), (std::vector<std::string>{"empty", "runs"}));
  Controls::SimulateKeyDown(view, Controls::VK_BACK);
  EXPECT_EQ(view->Directory(), Tmp.Path());
  // The Size header is right of the Name column.
  Controls::SimulateClick(Form.get(), view->Left() + 2 + view->ColumnWidth(lcName) + 10, view->Top() + 10);
  EXPECT_EQ(view->SortColumn(), lcSize);
}

TEST_F(LsFileExplorerTest, ComboListsTheDirectoryAndItsAncestors) {
  auto* combo = Add<TLsDirTreeCombo26>(0, 0, 300, 21);
  ASSERT_TRUE(combo->SetDirectory(Tmp.File("data/runs")));
  const int n = combo->Items()->Count();
  ASSERT_GE(n, 3);
  EXPECT_EQ(combo->Items()->Strings(0), "/");
  EXPECT_EQ(combo->Items()->Strings(n - 1), std::string(2 * (n - 1), ' ') + "runs");
  EXPECT_EQ(combo->ItemIndex(), n - 1);
  EXPECT_FALSE(combo->SetDirectory(Tmp.File("missing")));
  EXPECT_EQ(combo->Directory(), Tmp.File("data/runs"));
  combo->SetFocus();
  Controls::SimulateKeyDown(combo, Controls::VK_UP);
  EXPECT_EQ(combo->Directory(), Tmp.File("data"));
}

// The three controls on one form, rendered: each leaves its texts and icons on the image.
TEST_F(LsFileExplorerTest, RendersToPNG) {
  auto* combo = Add<TLsDirTreeCombo26>(4, 4, 200, 21);
  combo->SetDirectory(Tmp.File("data"));
  auto* tree = Add<TLsDirTree10>(4, 30, 200, 200);
  tree->SetRoot(Tmp.Path());
  tree->SetDirectory(Tmp.File("data/runs"));
  auto* view = Add<TLsFileListView26>(210, 4, 420, 226);
  view->SetDirectory(Tmp.Path());
  view->SetItemIndex(1);
  const char* wanted = std::getenv("VEXA_LSFE_PNG");
  const std::string path = wanted && *wanted ? wanted : Tmp.File("explorer.png");
  Form->SaveAsPNG(path);
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  // The folder icon's yellow appears in the tree and in the list; the selection's
  // highlight colour in the list.
  const Graphics::TPoint o = Form->ClientOrigin();
  auto count = [&](Graphics::TRect R, uint32_t RGB) {
    const unsigned char* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x)
        if ((reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF) == RGB) ++n;
    return n;
  };
  const uint32_t yellow = 0xF0C040;
  EXPECT_GT(count(Graphics::Bounds(o.X + 4, o.Y + 30, 200, 200), yellow), 50);
  EXPECT_GT(count(Graphics::Bounds(o.X + 210, o.Y + 24, 420, 40), yellow), 20);
  const uint32_t h = uint32_t(Graphics::ColorToRGB(Graphics::clBtnFace));
  const uint32_t face = ((h & 0xFF) << 16) | (h & 0xFF00) | ((h >> 16) & 0xFF);
  EXPECT_GT(count(Graphics::Bounds(o.X + 212, o.Y + 6 + 20 + 18, 400, 18), face), 1000)
      << "the selected row (not focused) is not marked";
  cairo_surface_destroy(png);
}

}  // namespace
