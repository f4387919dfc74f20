// ExtComDl: open and save dialogs that replace the extension of the typed file name
// whenever the user picks another file type.
//
// The type change runs once when the dialog starts and again each time the user picks
// another type: with AutoExtention the extension of the name in the dialog's name field
// becomes the selected type's (the pattern of the selected filter pair from its first "."
// on, when that has at most 4 characters and no "*" or "?"; else "." + DefaultExt when
// set; else the name stays), then OnTypeChange runs. While the dialog is open, FileName
// reads and writes its name field.
// Example: filter "Text|*.txt|Data|*.dat", picking "Data" turns "run1.txt" into "run1.dat".
//
// Headless, the interaction provider answers the whole dialog at once: an answer whose
// filter index differs from the one asked is the user's type change, made before OK.
#pragma once

#include <string>

#include "vexalib/platform/Dialogs.h"

namespace vexa::ExtComDl {

// The extension the filter pair at FilterIndex (1-based) gives, with its dot, or
// "." + DefaultExt, or "".
std::string FilterExtension(const std::string& Filter, int32_t FilterIndex, const std::string& DefaultExt);

class TEOpenDialog : public Dialogs::TOpenDialog {
  VX_CLASS(TEOpenDialog, Dialogs::TOpenDialog);

 public:
  bool Execute() override;

  bool AutoExtention() const noexcept { return FAutoExtention; }
  void SetAutoExtention(bool Value) { FAutoExtention = Value; }
  // The name field while the dialog is open, else the chosen name.
  std::string FileName() const { return FOpen ? FNameField : inherited::FileName(); }
  void SetFileName(const std::string& Value);
  bool IsOpen() const noexcept { return FOpen; }

  static void DeclareProps(TypInfo::TPropDecl<TEOpenDialog>& p) {
    p.Prop<&TEOpenDialog::AutoExtention, &TEOpenDialog::SetAutoExtention>("AutoExtention");
  }

 protected:
  explicit TEOpenDialog(Classes::TComponent* AOwner) : TOpenDialog(AOwner) {}
  // The file-type change: the extension of the name field, then OnTypeChange.
  void TypeChanged();

 private:
  class TTypeChangeProvider;
  bool FAutoExtention = false;
  bool FOpen = false;
  std::string FNameField;
};

class TESaveDialog : public TEOpenDialog {
  VX_CLASS(TESaveDialog, TEOpenDialog);

 protected:
  explicit TESaveDialog(Classes::TComponent* AOwner) : TEOpenDialog(AOwner) { SetAutoExtention(true); }
  Interaction::TFileDialogKind Kind() const override { return Interaction::fdSave; }
};

// Registers TEOpenDialog and TESaveDialog on the palette page "Dialogs".
void Register();

}  // namespace vexa::ExtComDl
