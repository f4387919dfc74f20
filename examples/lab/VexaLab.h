// VexaLab: the desktop program of the lab example. Its main form holds a bar with the File
// and View menus: File is the file menu handler's (New, Open, Save, Save As, Exit and the
// recent files), View opens the log window and the instrument panel. Opening a method or
// sequence file shows a browse window of each method and sequence it holds; Enter or a
// double click on a row opens the row's edit form; the browse window's local menu (right
// click) prints its object through the report preview.
//
// One lab file is open at a time; it is checked in with the keeper of open files while it
// is open, so object paths find it. Opening a file points the report layout directory
// (VXObju::RepFrmDir) at its data set's (Lab::LabReportDir of the file's directory), where
// Print reads the layout of each record kind and Print options saves it; the main form
// puts the directory back when it goes. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "examples/lab/Lab.h"
#include "vexalib/controls/FileMenuHdl.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Menus.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/report/AlPrevFr.h"
#include "vexalib/ui/VXStringGrid.h"

namespace vexa::VexaLab {

class TLabMainForm : public Forms::TForm {
  VX_CLASS(TLabMainForm, Forms::TForm);

 public:
  void BeforeDestruction() override;
  // The file menu handler asks to save an open file with unsaved changes first.
  bool CloseQuery() override;

  FileMenuHdl::TFileMenuHandler* FileHandler() const noexcept { return FFileHandler; }
  Menus::TPopupMenu* FileMenu() const noexcept { return FFileMenu; }
  Menus::TPopupMenu* ViewMenu() const noexcept { return FViewMenu; }
  StdCtrls::TButton* FileButton() const noexcept { return FFileButton; }
  StdCtrls::TButton* ViewButton() const noexcept { return FViewButton; }
  // The open lab file, or none.
  Lab::TLabFile* Document() const noexcept { return FDocument.get(); }
  // The browse windows of the open file.
  std::vector<Forms::TForm*> BrowseForms() const;

  // The file menu handler's operations: open FileName (a VXF or ASC lab file) and browse
  // its methods and sequences; an empty new file; save to FileName. False (with an error
  // box) when the file cannot be read or written.
  bool OpenDocument(std::string& FileName);
  bool NewDocument(std::string& FileName);
  bool SaveDocument(std::string& FileName);
  // Opens the edit form of the grid's current row (nothing on a header row).
  void EditRow(VXStringGrid::TVXStringGrid* Grid);

  void ShowLog(System::TObject* Sender);
  void ShowInstrumentPanel(System::TObject* Sender);
  // The instrument panel once View opened it, else none.
  Forms::TForm* InstrumentPanel() const noexcept { return FPanel; }

 protected:
  explicit TLabMainForm(Classes::TComponent* AOwner);
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  void CloseDocument();
  // The handler's Modified follows the open file's (edits in grids and edit forms).
  void SyncModified();
  void BrowseDocument();
  void MenuButtonClick(System::TObject* Sender);
  void NewClick(System::TObject* Sender);
  void OpenClick(System::TObject* Sender);
  void SaveClick(System::TObject* Sender);
  void SaveAsClick(System::TObject* Sender);
  void ExitClick(System::TObject* Sender);
  void GridDblClick(System::TObject* Sender);
  void GridKeyDown(System::TObject* Sender, uint16_t& Key, Controls::TShiftState Shift);
  void SetCaptionFor(const std::string& FileName);

  FileMenuHdl::TFileMenuHandler* FFileHandler = nullptr;
  Menus::TPopupMenu* FFileMenu = nullptr;
  Menus::TPopupMenu* FViewMenu = nullptr;
  StdCtrls::TButton* FFileButton = nullptr;
  StdCtrls::TButton* FViewButton = nullptr;
  StdCtrls::TLabel* FStatus = nullptr;
  Forms::TForm* FPanel = nullptr;
  System::TOwned<Lab::TLabFile> FDocument;
  // The report layout directory before the first file was opened, restored at the end.
  std::string FRepFrmDir = VXObju::RepFrmDir;
};

// Writes the demo method (Methods/GradientA.MET), sequence (run1.SEQ) and the sequence
// report's layout (RepFrm/SEQRep.dfm, examples/lab/reports) into Dir; the sequence file's
// name.
std::string WriteDemoFiles(const std::string& Dir);
// Writes what the X server Display ("" for DISPLAY) shows on its screen as a PNG file;
// raises Display::EDisplayError when the server cannot be reached.
void ScreenshotToPng(const std::string& Display, const std::string& Png);

// The item of Grid's local menu (or of one of its submenus) bound to the object action
// Caption ("Print", "Autosize Columns", ...), the menu built as a right click on the grid
// builds it; none when the menu has no such item.
Menus::TMenuItem* LocalMenuItem(VXStringGrid::TVXStringGrid* Grid, const std::string& Caption);

// Where the windows of a screenshot were on the screen: each one's client area, in screen
// pixels (empty for a window that was not open).
struct TScreenshotWindows {
  Graphics::TRect Main, Browse, Edit, Log, Panel, Preview;
};
// The screenshot of the program: with a file open on Main, opens the log window, the
// instrument panel, the edit form of the first browse window's first row and, through
// that browse window's local menu Print, the report preview (modal), lays them out side by
// side on the screen and, while the preview is open and painted, writes the screen of the
// X server Display ("" for DISPLAY) to Png; WhileShown then runs with the preview still
// open, which is closed afterwards. Raises SysUtils::Exception when no file with a browse
// window is open or the preview did not open.
TScreenshotWindows TakeScreenshot(TLabMainForm* Main, const std::string& Display, const std::string& Png,
                                  const std::function<void(AlPrevFr::TfrmPreview* Preview)>& WhileShown = {});
// The program: vexa-lab [--screenshot OUT.png] [--demo DIR] [FILE]. Without a display it
// says so on standard error and returns 1.
int Main(int argc, char** argv);

}  // namespace vexa::VexaLab
