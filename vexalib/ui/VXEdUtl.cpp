// VXEdUtl: object to form and back.
#include "vexalib/ui/VXEdUtl.h"

#include "vexalib/controls/BtnEdit.h"
#include "vexalib/objects/PropUtl.h"
#include "vexalib/objects/VXObjDes.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/util/WinUtl.h"

namespace vexa::VXEdUtl {

using BtnEdit::TBtnEdit;
using namespace vexa::VXObju;
using VXObjDes::TVXObjFldDesc;

// FormToVXObj undoes this by cutting four characters off the control's name, so the suffix and
// that length must change together.
std::string FieldControlName(const std::string& FieldName) { return FieldName + "Edit"; }

Messages::LRESULT NotifyMainForm(uint32_t Code, Messages::LPARAM LParam) {
  Forms::TForm* main = Forms::MainForm();
  if (!main) return 0;
  return main->Perform(Messages::WM_VXOBJNOTIFY, Code, LParam);
}

namespace {

// The directory file names of the field are relative to: its own default directory, else
// the root directory.
std::string FileNameDir(const TVXObjFldDesc& Fd, const std::string& RootDir) {
  std::string d = Fd.GetDefDir();
  return d.empty() ? RootDir : d;
}

// Trailing separators are trimmed on both sides, so a directory part cut from a path matches a
// directory given without one. Otherwise the comparison is exact, including case.
bool SameDir(const std::string& A, const std::string& B) {
  return WinUtl::DelBackSlash(A) == WinUtl::DelBackSlash(B);
}

// The user value a file name typed into a button edit is stored as.
std::string TypedFileName(const TVXObjFldDesc& Fd, const std::string& Text, const std::string& RootDir) {
  const std::string own = Fd.GetDefDir();
  const std::string d = own.empty() ? RootDir : own;
  // With its own directory "/m", the text "/m/M3.MET" has the directory part "/m/", counts as the
  // same directory and gives "M3.MET"; "M2" has no directory part and stays "M2". A field without
  // its own directory skips this block, so even a file directly in RootDir gets an absolute name.
  if (!own.empty()) {
    const std::string dirPart = FileSys::ExtractFilePath(Text);
    if (dirPart.empty() || SameDir(dirPart, own)) return FileSys::ExtractFileName(Text);
  }
  return WinUtl::AbsoluteFileName(d, Text, Fd.GetDefExt());
}

void FillComboItems(TVXObj* Obj, int FieldIndex, const TVXObjFldDesc& Fd, Classes::TStrings* Items) {
  if (Fd.GetIsVXEnum())
    Obj->FillVXEnumNames(FieldIndex, Items);
  else if (Fd.GetIsEnum())
    Fd.FillComboBoxItems(Items);
  else {
    // Drops the items of an earlier fill, so filling the form again does not double the list.
    Items->Clear();
    PropUtl::FillEnumNames(Fd.GetProp(), Items);
  }
}

// The order of the casts matters: button edits and memos are also TCustomEdit, so they must be
// tried before the plain edit or they would be handled as one. Each branch returns, so one control
// is filled by one branch only.
void FieldToControl(TVXObj* Obj, int i, Classes::TComponent* C, TFormVXObjOptions Options,
                    const std::string& RootDir) {
  const TVXObjFldDesc& fd = *Obj->GetObjDesc()->GetField(i);
  const bool onlyFiles = Options.Contains(foOnlyFileNames);
  const bool readOnly = Obj->IsFlagSet(ofFieldsReadOnly);
  const std::string hint = fd.GetHint();
  if (auto* be = dynamic_cast<TBtnEdit*>(C)) {
    be->SetHint(hint);
    be->SetReadOnly(readOnly);
    // File names and sets are shown with or without foOnlyFileNames; for other fields that option
    // holds back the text, while hint and read-only state are already refreshed.
    if (fd.GetIsFileName())
      be->SetText(WinUtl::RelativeFileName(FileNameDir(fd, RootDir), Obj->GetFieldUsrValue(i), fd.GetDefExt()));
    else if (fd.GetIsSetType() || !onlyFiles)
      be->SetText(Obj->GetFieldUsrValue(i));
    return;
  }
  if (auto* memo = dynamic_cast<StdCtrls::TCustomMemo*>(C)) {
    if (onlyFiles) return;
    memo->SetHint(hint);
    memo->SetEnabled(!readOnly);
    memo->SetText(Obj->GetFieldUsrValue(i));
    return;
  }
  if (auto* edit = dynamic_cast<StdCtrls::TCustomEdit*>(C)) {
    edit->SetHint(hint);
    edit->SetReadOnly(readOnly);
    // A plain edit still gets its hint and read-only state under foOnlyFileNames, whereas memos,
    // combo boxes and check boxes are left wholly untouched.
    if (!onlyFiles) edit->SetText(Obj->GetFieldUsrValue(i));
    return;
  }
  if (auto* combo = dynamic_cast<StdCtrls::TCustomComboBox*>(C)) {
    if (onlyFiles) return;
    combo->SetHint(hint);
    combo->SetEnabled(!readOnly);
    // Must precede the selection below, which searches the items just filled in.
    FillComboItems(Obj, i, fd, combo->Items());
    const std::string v = Obj->GetFieldUsrValue(i);
    if (combo->Style() == StdCtrls::csDropDownList) {
      // The first item equal to the value (compared exactly); no match keeps the selection.
      for (int k = 0; k < combo->Items()->Count(); ++k)
        if (combo->Items()->Strings(k) == v) {
          combo->SetItemIndex(k);
          break;
        }
    } else {
      combo->SetText(v);
    }
    return;
  }
  if (auto* check = dynamic_cast<StdCtrls::TCustomCheckBox*>(C)) {
    if (onlyFiles) return;
    check->SetHint(hint);
    check->SetEnabled(!readOnly);
    // "True" is the same text ControlToField writes for a checked box; any other value, whatever
    // its case, clears the check.
    check->SetChecked(Obj->GetFieldUsrValue(i) == "True");
  }
}

// Writes one control back; true when the field's stored value changed.
bool ControlToField(TVXObjField* F, Classes::TComponent* C, TFormVXObjOptions Options, const std::string& RootDir) {
  const TVXObjFldDesc& fd = *F->GetFldDesc();
  const bool onlyFiles = Options.Contains(foOnlyFileNames);
  // The stored value is compared before and after, not the texts, so a text that the setter turns
  // into the same value counts as no change.
  const std::string before = F->GetValue();
  if (auto* be = dynamic_cast<TBtnEdit*>(C)) {
    const std::string text = be->Text();
    if (fd.GetIsFileName()) {
      // Rebuilds the text FieldToControl would show, with the same arguments, to tell an edit from
      // an untouched control. A stored "Q.MET" is shown as "Q"; finding "Q" again leaves "Q.MET"
      // in place instead of storing the shortened name. The two calls must stay alike.
      const std::string shown =
          WinUtl::RelativeFileName(FileNameDir(fd, RootDir), F->GetUsrValue(), fd.GetDefExt());
      if (text != shown) F->SetUsrValue(TypedFileName(fd, text, RootDir));
    } else if (fd.GetIsSetType()) {
      // Sets go through SetValue rather than SetUsrValue, and are written under foOnlyFileNames as
      // well.
      F->SetValue(text);
    } else if (!onlyFiles) {
      F->SetUsrValue(text);
    }
  } else if (onlyFiles) {
    return false;
  } else if (auto* memo = dynamic_cast<StdCtrls::TCustomMemo*>(C)) {
    F->SetUsrValue(memo->Text());
  } else if (auto* edit = dynamic_cast<StdCtrls::TCustomEdit*>(C)) {
    F->SetUsrValue(edit->Text());
  } else if (auto* combo = dynamic_cast<StdCtrls::TCustomComboBox*>(C)) {
    // A drop-down list without a selection shows nothing of the field: leave it alone.
    if (combo->Style() == StdCtrls::csDropDownList && combo->ItemIndex() < 0) return false;
    F->SetUsrValue(combo->Text());
  } else if (auto* check = dynamic_cast<StdCtrls::TCustomCheckBox*>(C)) {
    F->SetUsrValue(check->Checked() ? "True" : "False");
  } else {
    return false;
  }
  return F->GetValue() != before;
}

// Three base classes cover five kinds, because button edits and memos pass as TCustomEdit.
bool IsTransferred(const Classes::TComponent* C) {
  return dynamic_cast<const StdCtrls::TCustomEdit*>(C) || dynamic_cast<const StdCtrls::TCustomComboBox*>(C) ||
         dynamic_cast<const StdCtrls::TCustomCheckBox*>(C);
}

}  // namespace

void VXObjToForm(TVXObj* Obj, Classes::TComponent* Form, TFormVXObjOptions Options, const std::string& RootDir) {
  if (!Obj || !Form || !Obj->GetObjDesc()) return;
  if (Options.Contains(foCaption))
    if (auto* ctl = dynamic_cast<Controls::TControl*>(Form))
      ctl->SetCaption(Obj->GetObjDesc()->GetCaption() + " (" + VXObjFile::GetRootFileDir(Obj) + ") " +
                      FileSys::ExtractFileName(VXObjFile::GetRootFileName(Obj)));
  const VXObjDes::TVXObjFldDescs& fields = Obj->GetObjDesc()->GetFields();
  for (int i = 0; i < fields.Count(); ++i) {
    Classes::TComponent* c = Form->FindComponent(FieldControlName(fields[i]->GetName()));
    if (c && IsTransferred(c)) FieldToControl(Obj, i, c, Options, RootDir);
  }
}

void FormToVXObj(Classes::TComponent* Form, TVXObj* Obj, TFormVXObjOptions Options, const std::string& RootDir) {
  if (!Obj || !Form) return;
  // Held over all the writes so that users of the object see one update; its destructor also
  // releases it when a setter raises.
  TChangeLock lock(Obj);
  bool changed = false;
  try {
    // Runs over the controls, while VXObjToForm runs over the fields. The component order
    // therefore decides which fields are already written when a later text is rejected.
    for (int k = 0; k < Form->ComponentCount(); ++k) {
      Classes::TComponent* c = Form->Components(k);
      const std::string& name = c->Name();
      // A name of four characters or fewer would leave no field name once the suffix is cut;
      // "CountEdit" has nine and leaves "Count".
      if (name.size() <= 4 || !IsTransferred(c)) continue;
      TVXObjField* field = nullptr;
      if (!Obj->HasField(name.substr(0, name.size() - 4), field) || !field) continue;
      if (ControlToField(field, c, Options, RootDir)) changed = true;
    }
  } catch (...) {
    // Fields written before the failure keep their new values, so the change is reported before
    // the exception goes on. The main window is not told on this path.
    if (changed) Obj->DoChange();
    throw;
  }
  if (changed) Obj->DoChange();
  // Once written back the object is no longer new, so a later Cancel does not destroy it.
  if (Obj->GetJustCreated()) Obj->SetJustCreated(false);
  // Released before the message, so the main window's handler meets an object that is no longer
  // locked here.
  lock.Unlock();
  NotifyMainForm(ncFormToObj, reinterpret_cast<Messages::LPARAM>(Obj));
}

}  // namespace vexa::VXEdUtl
