// VXObjUi: the windows' answers to what the object core asks of them (VXObju::TVXObjUi):
// folder selections go to one shared folder dialog (FoldrDlg, which asks the interaction
// provider's folder dialog with its window), the print options are the print options
// window (VXPrnFrm), browse grids and the forms holding them are browsers, and the object
// edit forms (VXEdFrm) are edit windows; so closing a browse window or an edit form asks to
// save when its object's BrowserAutoClose or EditorAutoClose state is set.
//
// Nothing is installed by loading the library: the application calls Install at start.
// Main thread only.
#pragma once

#include <string>

#include "vexalib/objects/VXObju.h"
#include "vexalib/util/FoldrDlg.h"

namespace vexa::VXObjUi {

using VXObju::TVXObj;

class TVXWindowsUi : public VXObju::TVXObjUi {
 public:
  TVXWindowsUi() = default;
  ~TVXWindowsUi() override;
  TVXWindowsUi(const TVXWindowsUi&) = delete;
  TVXWindowsUi& operator=(const TVXWindowsUi&) = delete;

  // The shared folder dialog titled Title, showing Dir at first; true with the chosen
  // folder's path in Dir (Dir unchanged when cancelled).
  bool DirSelect(const std::string& Title, std::string& Dir) override;
  // The print options window of Obj, modal (VXPrnFrm::PrintOptionsFormShow).
  void PrintOptionsEdit(TVXObj* Obj) override;
  // A browse grid (VXStringGrid::TVXStringGrid), or a form holding one.
  bool IsBrowser(System::TObject* Control) override;
  // An object edit form (VXEdFrm::TVXEditForm).
  bool IsEditWindow(System::TObject* Control) override;

  // The shared folder dialog, made on first use.
  FoldrDlg::TFolderDialog* FolderDialog();

 private:
  FoldrDlg::TFolderDialog* FFolderDialog = nullptr;
};

// The windows' answers of the process (one instance, made on first call).
TVXWindowsUi* WindowsUi();
// Installs WindowsUi() with the object core and returns it.
TVXWindowsUi* Install();
// Takes WindowsUi() out of the object core again (nothing when another is installed).
void Uninstall() noexcept;

}  // namespace vexa::VXObjUi
