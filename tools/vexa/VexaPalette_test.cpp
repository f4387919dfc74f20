/*
 * Pins the whole output of the palette command: the pages, their order and the order of the
 * components on each. The test builds the expected text from Table in the command's own line
 * format and compares it in one piece, so a component that is added, dropped or moved in the
 * registration needs the same change in Table. It also checks that the command leaves no page
 * registered in the process.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/vexa/Vexa.h"
#include "vexalib/platform/Classes.h"

namespace vexa::VexaTool {
namespace {

// The library's design-time registration, page by page.
const std::vector<std::pair<std::string, std::vector<std::string>>> Table = {
    {"Lumivexa", {"TVXObjCtrl", "TValuePanel", "TLineConnector", "TOneEditPanel", "TBtnEdit"}},
    {"NonVis", {"TLanguage", "THiResTimer", "TOneInstance", "TBTBeeper", "TSubClasser"}},
    {"File Utils",
     {"TFileScanner", "TFileMenuHandler", "TFolderDialog", "TLsDirTree10", "TLsDirTreeCombo26", "TLsFileListView26"}},
    {"Samples", {"TIniObject", "TFnpNumericEdit", "TStringGridEx"}},
    {"Tesmar Freeware", {"TComm"}},
    {"AlRep",
     {"TAlReport", "TAlBand", "TAlField", "TAlLabel", "TAlSysField", "TAlShape", "tAlImage", "TAlDetailLink",
      "TAlPreview"}},
    {"PB", {"TPBBinHexEdit", "TPBSpinEdit"}},
    {"Dialogs", {"TEOpenDialog", "TESaveDialog"}},
    {"APP", {"TDalCtrl"}},
    {"XStringGrid",
     {"TXStringGrid", "TEditCellEditor", "TMaskEditCellEditor", "TComboCellEditor", "TButtonCellEditor",
      "TSpinCellEditor", "TColorComboBox"}},
};

TEST(VexaPalette, ListsEveryPageOfTheTableWithItsComponents) {
  std::ostringstream out, err;
  ASSERT_EQ(RunVexa({"palette"}, out, err), 0) << err.str();
  std::string expected;
  // The entry for "PB" gives the line "PB: TPBBinHexEdit TPBSpinEdit".
  for (const auto& [page, components] : Table) {
    expected += page + ":";
    for (const auto& c : components) expected += " " + c;
    expected += "\n";
  }
  EXPECT_EQ(out.str(), expected);
  // CmdPalette registers the palette only for its own listing and unregisters it before it
  // returns.
  EXPECT_TRUE(Classes::PalettePages().empty()) << "the command left the palette registered";
}

}  // namespace
}  // namespace vexa::VexaTool
