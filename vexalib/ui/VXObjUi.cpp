// VXObjUi: the windows' answers to the object core.
#include "vexalib/ui/VXObjUi.h"

#include "vexalib/ui/VXEdFrm.h"
#include "vexalib/ui/VXPrnFrm.h"
#include "vexalib/ui/VXStringGrid.h"

namespace vexa::VXObjUi {

// Leaves the object core before the dialog is freed, so that no folder selection can reach an
// object that is being destroyed.
TVXWindowsUi::~TVXWindowsUi() {
  VXObju::RemoveVXObjUi(this);
  System::FreeAndNil(FFolderDialog);
}

FoldrDlg::TFolderDialog* TVXWindowsUi::FolderDialog() {
  if (!FFolderDialog) FFolderDialog = FoldrDlg::TFolderDialog::Create(nullptr);
  return FFolderDialog;
}

bool TVXWindowsUi::DirSelect(const std::string& Title, std::string& Dir) {
  FoldrDlg::TFolderDialog* dialog = FolderDialog();
  dialog->SetTitle(Title);
  dialog->SetDirectory(Dir);
  // An accepted dialog with an empty path counts as cancelled, so Dir keeps its old value.
  if (!dialog->Execute() || dialog->Directory().empty()) return false;
  Dir = dialog->Directory();
  return true;
}

void TVXWindowsUi::PrintOptionsEdit(TVXObj* Obj) { VXPrnFrm::PrintOptionsFormShow(Obj); }

// A null Control gives false: both casts yield null and the grid search is skipped.
bool TVXWindowsUi::IsBrowser(System::TObject* Control) {
  if (dynamic_cast<VXStringGrid::TVXStringGrid*>(Control)) return true;
  auto* form = dynamic_cast<Forms::TForm*>(Control);
  return form && VXStringGrid::FindBrowseGrid(form);
}

bool TVXWindowsUi::IsEditWindow(System::TObject* Control) { return dynamic_cast<VXEdFrm::TVXEditForm*>(Control); }

TVXWindowsUi* WindowsUi() {
  // Never destroyed: the answers stay valid while anything may still ask.
  static TVXWindowsUi* ui = new TVXWindowsUi;
  return ui;
}

TVXWindowsUi* Install() {
  VXObju::InstallVXObjUi(WindowsUi());
  return WindowsUi();
}

// WindowsUi() makes the instance if there is none yet, so calling this without an earlier Install
// is allowed.
void Uninstall() noexcept { VXObju::RemoveVXObjUi(WindowsUi()); }

}  // namespace vexa::VXObjUi
