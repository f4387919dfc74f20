// VexaLab: the desktop program of the lab example. Its main form holds a bar with the File
// and View menus: File is the file menu handler's (New, Open, Save, Save As, Exit and the
// recent files), View opens the log window and the instrument panel. Opening a method or
// sequence file shows a browse window of each method and sequence it holds; Enter or a
// double click on a row opens the row's edit form.
//
// One lab file is open at a time; it is checked in with the keeper of open files while it
// is open, so object paths find it. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "examples/lab/Lab.h"
#include "vexalib/controls/FileMenuHdl.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Menus.h"
#include "vexalib/platform/StdCtrls.h"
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
};

// Writes the demo method (Methods/GradientA.MET) and sequence (run1.SEQ) into Dir; the
// sequence file's name.
std::string WriteDemoFiles(const std::string& Dir);
// Writes what the X server Display ("" for DISPLAY) shows on its screen as a PNG file;
// raises Display::EDisplayError when the server cannot be reached.
void ScreenshotToPng(const std::string& Display, const std::string& Png);
// The program: vexa-lab [--screenshot OUT.png] [--demo DIR] [FILE]. Without a display it
// says so on standard error and returns 1.
int Main(int argc, char** argv);

}  // namespace vexa::VexaLab
