// ExtComDl: the extension follows the file type in the open and save dialogs.
#include "vexalib/controls/ExtComDl.h"

#include "vexalib/platform/FileSys.h"

namespace vexa::ExtComDl {

using namespace vexa::Interaction;

// Finds the extension for a 1-based filter index. With "Text|*.txt|All|*.*", index 1 wants part 1,
// "*.txt", and gives ".txt"; index 2 wants part 3, "*.*", whose wildcard extension falls back to
// DefaultExt.
std::string FilterExtension(const std::string& Filter, int32_t FilterIndex, const std::string& DefaultExt) {
  // The pattern is the second part of the pair: part 2 x FilterIndex - 1 (0-based).
  std::string pattern;
  const int32_t wanted = 2 * FilterIndex - 1;
  int32_t part = 0;
  std::size_t start = 0;
  // An index below 1 skips the loop, and one past the last pair runs out of bars; both leave the
  // pattern empty, so DefaultExt answers.
  while (FilterIndex >= 1) {
    const std::size_t bar = Filter.find('|', start);
    if (part == wanted) {
      pattern = Filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
      break;
    }
    if (bar == std::string::npos) break;
    start = bar + 1;
    ++part;
  }
  const std::size_t dot = pattern.find('.');
  if (dot != std::string::npos) {
    const std::string ext = pattern.substr(dot);
    // The limit of 4 includes the dot. "*.html" and a list such as "*.txt;*.csv" are longer from
    // their first dot on and also fall back to DefaultExt.
    if (ext.size() <= 4 && ext.find_first_of("*?") == std::string::npos) return ext;
  }
  return DefaultExt.empty() ? std::string() : "." + DefaultExt;
}

// Stands in front of the current provider while the dialog runs: an answer with another
// filter index is the user's type change, which renames the name field before OK.
class TEOpenDialog::TTypeChangeProvider : public TInteractionProvider {
 public:
  TTypeChangeProvider(TEOpenDialog& ADialog, TInteractionProvider& APrevious)
      : FDialog(ADialog), FPrevious(APrevious) {}

  TFileDialogAnswer FileDialog(const TFileDialogRequest& Request) override {
    TFileDialogAnswer answer = FPrevious.FileDialog(Request);
    if (!answer.Accepted || answer.FilterIndex == Request.FilterIndex) return answer;
    // TypeChanged reads the name field and the filter index, so both must hold the user's answer
    // before it runs.
    FDialog.FNameField = answer.FileName;
    FDialog.SetFilterIndex(answer.FilterIndex);
    FDialog.TypeChanged();
    // Read back because TypeChanged, or a handler it runs, may have changed the name. The first
    // entry of Files has to follow it.
    answer.FileName = FDialog.FNameField;
    if (!answer.Files.empty()) answer.Files.front() = answer.FileName;
    return answer;
  }
  int MessageBox(const TMessageBoxRequest& Request) override { return FPrevious.MessageBox(Request); }
  TFolderDialogAnswer FolderDialog(const TFolderDialogRequest& Request) override {
    return FPrevious.FolderDialog(Request);
  }
  TPrintDialogAnswer PrintDialog(const TPrintDialogRequest& Request) override {
    return FPrevious.PrintDialog(Request);
  }
  int RunModal(System::TObject& Form) override { return FPrevious.RunModal(Form); }
  TFontDialogAnswer FontDialog(const TFontDialogRequest& Request) override { return FPrevious.FontDialog(Request); }
  System::TObject* ChooseMenuItem(System::TObject& Menu, int X, int Y) override {
    return FPrevious.ChooseMenuItem(Menu, X, Y);
  }

 private:
  // Both are references, so the dialog and the previous provider must outlive this object; Execute
  // keeps it as a local.
  TEOpenDialog& FDialog;
  TInteractionProvider& FPrevious;
};

void TEOpenDialog::SetFileName(const std::string& Value) {
  // While the dialog runs, a name set by a handler goes to the name field and not to the stored
  // file name.
  if (FOpen)
    FNameField = Value;
  else
    inherited::SetFileName(Value);
}

void TEOpenDialog::TypeChanged() {
  // A field that is empty or holds only a directory has no name to extend and stays as it is. With
  // ".csv" chosen, "a.txt" becomes "a.csv".
  if (FAutoExtention && !FileSys::ExtractFileName(FNameField).empty()) {
    const std::string ext = FilterExtension(Filter(), FilterIndex(), DefaultExt());
    if (!ext.empty()) FNameField = FileSys::ChangeFileExt(FNameField, ext);
  }
  // Runs after the renaming, so a name set by the handler is the one that stays.
  DoTypeChange();
}

bool TEOpenDialog::Execute() {
  const std::string before = inherited::FileName();
  // Set before the first TypeChanged, so that a handler's SetFileName already reaches FNameField.
  FOpen = true;
  FNameField = before;
  bool ok = false;
  try {
    TypeChanged();  // once as the dialog starts
    // Calls the base directly, because the override would only write the name field while FOpen is
    // true.
    inherited::SetFileName(FNameField);
    // CurrentProvider() is read before the scope installs the new provider, so requests are passed
    // on to the earlier one and not back to itself.
    TTypeChangeProvider provider(*this, CurrentProvider());
    TProviderScope scope(provider);
    ok = inherited::Execute();
  } catch (...) {
    FOpen = false;
    inherited::SetFileName(before);
    throw;
  }
  FOpen = false;
  // A cancelled dialog gets its old name back, as a failed one does above, undoing the renaming
  // done at the start.
  if (!ok) inherited::SetFileName(before);
  return ok;
}

void Register() {
  Classes::RegisterComponents("Dialogs", {TEOpenDialog::StaticClass(), TESaveDialog::StaticClass()});
}

}  // namespace vexa::ExtComDl
