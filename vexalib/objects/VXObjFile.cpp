/*
 * Loads and saves object trees through VXObjVXF streams and puts the file dialogs and closing
 * questions around that. The dialog functions settle on a name and then hand over to LoadFromFile
 * or SaveToFile, which do the file work and update the object's file name last. Saving from the
 * dialogs writes the top owner, so saving one child writes the file it lives in. CanClose sits
 * above the rest: depending on the answers it saves, discards the changes through Reload, or
 * refuses to close.
 */
#include "vexalib/objects/VXObjFile.h"

#include <cstdlib>
#include <memory>

#include "vexalib/objects/VXObjDes.h"
#include "vexalib/objects/VXObjVXF.h"
#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/Msgu.h"
#include "vexalib/util/Showmsg.h"
#include "vexalib/util/WinUtl.h"

namespace vexa::VXObjFile {

using namespace vexa::VXObju;

namespace {

bool IsAscName(const std::string& Name) { return SysUtils::SameText(FileSys::ExtractFileExt(Name), ".ASC"); }

// Obj's place among the children of its kind under its owner (0-based), and whether its
// record name is set and no sibling of that kind has the same one.
void PlaceAmongKind(TVXObj* Obj, int& Place, bool& UniqueName) {
  Place = 0;
  UniqueName = !Obj->GetRecName().empty();
  TVXObj* Parent = Obj->GetOwnerObj();
  if (!Parent) return;
  bool Seen = false;
  for (TVXObj* Sibling : Parent->GetChildList()) {
    if (Sibling->GetRecID() != Obj->GetRecID()) continue;
    if (Sibling == Obj) {
      Seen = true;
      continue;
    }
    // Counting stops at Obj, but the loop runs on because a later sibling may still share the
    // name. With children of kinds X, Y, X and Obj the last of them, Place is 1: the Y is skipped.
    if (!Seen) ++Place;
    if (Sibling->GetRecName() == Obj->GetRecName()) UniqueName = false;
  }
}

// The child of Stored that is Obj's stored version, or none.
TVXObj* StoredVersion(TVXObj* Obj, TVXObj* Stored) {
  int Place = 0;
  bool UniqueName = false;
  PlaceAmongKind(Obj, Place, UniqueName);
  const std::string Name = Obj->GetRecName();
  int k = 0;
  for (TVXObj* c : Stored->GetChildList()) {
    if (c->GetRecID() != Obj->GetRecID()) continue;
    // The name decides when it is unique among the live siblings; otherwise position does, so with
    // Place 1 the second stored child of that kind is returned. An object renamed to a unique name
    // finds no match, even if its position fits.
    if (UniqueName ? c->GetRecName() == Name : k == Place) return c;
    ++k;
  }
  return nullptr;
}

}  // namespace

std::string SaveTempName(const std::string& FileName) {
  // Swapping the extension of a .TMP file would give back the target's own name, so "a.tmp"
  // becomes "a.tmp.TMP" instead.
  if (SysUtils::SameText(FileSys::ExtractFileExt(FileName), ".TMP")) return FileName + ".TMP";
  return WinUtl::ReplaceExt(FileName, ".TMP", true);
}

void LoadFromFile(TVXObj* Obj, const std::string& FileName) {
  const std::string Name = FileName.empty() ? Obj->GetFileName() : FileName;
  if (Name.empty()) Obj->SetResult(4001, "LoadFromFile");
  VXObjVXF::TStreamOptions Options;
  if (IsAscName(Name)) Options.Options = VXObjVXF::soAsc;
  Options.BaseDir = FileSys::ExtractFilePath(Name);

  // Opened before the children go: a file that cannot be opened changes nothing.
  System::TOwned<Classes::TFileStream> Stream(
      Classes::TFileStream::Create(Name, uint16_t(Classes::fmOpenRead | Classes::fmShareDenyWrite)));
  TChangeLock Lock(Obj);
  Obj->Clear();
  TVXObj* Child = nullptr;
  // The condition does the reading, one call after another until LoadFromStream returns false.
  while (VXObjVXF::LoadFromStream(Obj, *Stream, Options, Child)) {
  }
  // The file is closed before the unlock, so its deny-write share is not held while anything
  // reacts to the change.
  Stream.reset();
  Lock.Unlock();
  // Cleared after the clearing, reading and unlocking, so that whatever these do to the flag, a
  // fresh load ends unmodified.
  Obj->SetModified(false);
  Obj->SetFileName(Name);
}

void SaveToFile(TVXObj* Obj, const std::string& FileName) {
  const std::string Name = FileName.empty() ? Obj->GetFileName() : FileName;
  if (Name.empty()) Obj->SetResult(4001, "SaveToFile");
  const bool Asc = IsAscName(Name);
  VXObjVXF::TStreamOptions Options;
  if (Asc) Options.Options = VXObjVXF::soAsc;

  // The temporary file is "<name>.TMP" when no file has that name yet, else a private
  // name in the same directory: a file of that name belongs to someone else (the user,
  // or another save running now) and is left alone.
  FileSys::TFileReplacement Replacement(Name, SaveTempName(FileSys::ReplacedFileName(Name)));
  {
    // The inner block ends the stream's life, so the temporary file is closed by the time Commit
    // runs.
    System::TOwned<Classes::TFileStream> Stream(Classes::TFileStream::Create(Replacement.TempName(), Classes::fmCreate));
    // Commit syncs the file: the disk may start while the rest is being made.
    Stream->SetWriteBehind(true);
    VXObjVXF::SaveToStream(Obj, *Stream, Options);
    Stream->Flush();
  }
  Replacement.Commit();
  // A .ASC save leaves the modified flag as it was, yet the object still takes the new name, so a
  // later Save writes the .ASC file again.
  if (!Asc) Obj->SetModified(false);
  Obj->SetFileName(Name);
}

void Save(TVXObj* Obj) { SaveToFile(Obj, Obj->GetFileName()); }

// Reads the file into a clone of the top owner and assigns only the matching child back, so
// unsaved changes in Obj's siblings survive. Without a match Obj stays as it is; without a file on
// disk it is cleared.
void Reload(TVXObj* Obj) {
  TVXObj* Top = Obj->GetTopOwner();
  System::TOwned<TVXObj> Stored(Top->Clone());
  const std::string Name = Stored->GetFileName();
  if (!Name.empty() && FileSys::FileExists(Name)) {
    LoadFromFile(Stored.get(), Name);
    if (TVXObj* Match = StoredVersion(Obj, Stored.get())) Obj->Assign(Match);
  } else {
    Obj->Clear();
    Top->SetModified(false);
  }
}

// FileName is both the suggestion and the result, and keeps its value when the dialog is
// cancelled.
bool FileNameSaveSelect(std::string& FileName, const std::string& Title, const std::string& Filter,
                        const std::string& InitialDir) {
  Interaction::TFileDialogRequest Req;
  Req.Kind = Interaction::fdSave;
  Req.FileName = FileName;
  Req.Title = Title;
  Req.Filter = Filter;
  std::string Ext = WinUtl::GetExtFromFileDialogFilter(Filter, 1);
  if (!Ext.empty() && Ext[0] == '.') Ext.erase(0, 1);
  if (!Ext.empty()) Req.DefaultExt = Ext;
  // A name that already has a path brings its own directory; only a bare name starts in
  // InitialDir.
  if (FileSys::ExtractFilePath(FileName).empty()) Req.InitialDir = InitialDir;
  const Interaction::TFileDialogAnswer Answer = Interaction::FileDialog(Req);
  if (!Answer.Accepted) return false;
  FileName = Answer.FileName;
  return true;
}

bool DoFileOpen(TVXObj* Obj) {
  if (Obj->GetRecID() != VXRecTyp::VXFRecID) Obj->SetResult(4034, "");
  const VXObjDes::TVXObjDesc* Desc = Obj->GetObjDesc();
  std::string Name;
  if (!VXObju::FileNameOpenSelect(Name, Obj->GetClassCaption(), Desc->GetOpenFilter(), Desc->GetDefDir()))
    return false;
  LoadFromFile(Obj, Name);
  return true;
}

// Two objects are involved: the nearest one from Obj upwards with ofFileRoot, or else the topmost,
// supplies caption, filter and directory, while the top owner is what gets written.
bool DoFileSaveAs(TVXObj* Obj) {
  TVXObj* Top = Obj->GetTopOwner();
  std::string Name = Obj->GetFileName().empty() ? Top->GetFileName() : Obj->GetFileName();
  TVXObj* D = Obj;
  while (!(D->GetFlags() & ofFileRoot) && D->GetOwnerObj()) D = D->GetOwnerObj();
  const VXObjDes::TVXObjDesc* Desc = D->GetObjDesc();
  if (!FileNameSaveSelect(Name, D->GetClassCaption(), Desc->GetSaveFilter(), Desc->GetDefDir())) return false;
  SaveToFile(Top, Name);
  return true;
}

bool DoFileSave(TVXObj* Obj) {
  TVXObj* Top = Obj->GetTopOwner();
  const std::string Name = Top->GetFileName();
  // A placeholder name counts as no name, in any case and anywhere in the string: "Noname2.vxf"
  // leads to the dialog.
  if (Name.empty() || SysUtils::UpperCase(Name).find("NONAME") != std::string::npos) return DoFileSaveAs(Obj);
  SaveToFile(Top, Name);
  return true;
}

bool CanClose(TVXObj* Obj, System::TObject* Control) {
  TVXObj* Owner = Obj->GetOwnerObj();
  // Only an object directly under a VXFRecID owner can hold up closing.
  if (!Owner || Owner->GetRecID() != VXRecTyp::VXFRecID) return true;
  TVXObjUi* Ui = CurrentVXObjUi();
  const bool AutoClose = (Obj->GetBrowserAutoClose() && Ui && Ui->IsBrowser(Control)) ||
                         (Obj->GetEditorAutoClose() && Ui && Ui->IsEditWindow(Control));
  if (!(Obj->GetFlags() & ofSaveable) && !AutoClose) return true;

  const std::string RootName = GetRootFileName(Obj);
  // This comes before the modified test, so an unnamed object raises the dialog even when
  // unchanged. Cancelling it leads to the discard question, where anything but Yes keeps the
  // object open.
  if (RootName.empty() || SysUtils::UpperCase(RootName).find("NONAME") != std::string::npos) {
    if (DoFileSaveAs(Obj)) return true;
    if (Showmsg::ShowMessage(Links::GetTxt("Discard the file?"), Msgu::mkYesNoDefNo) != Msgu::rcYes) return false;
    Obj->SetModified(false);
    Obj->UsersNotify(ncDiscarded);
    return true;
  }
  if (!Obj->GetModified()) return true;

  if (Obj->GetTopOwner()->GetReadOnly()) {
    const std::string Question = RootName + " " + Links::GetTxt("was opened Read Only but modified.") + " " +
                                 Links::GetTxt("Save to other file?");
    switch (Showmsg::ShowMessage(Question, Msgu::mkYesNoCancel)) {
      case Msgu::rcYes:
        if (!DoFileSaveAs(Obj)) return false;
        Obj->SetModified(false);
        return true;
      case Msgu::rcNo:
        // Unlike No in the ordinary case below, this only drops the flag; the changes stay in
        // memory.
        Obj->SetModified(false);
        return true;
      default:
        return false;
    }
  }
  switch (Showmsg::ShowMessage(RootName, Msgu::mkSaveChanges)) {
    case Msgu::rcYes:
      return DoFileSave(Obj->GetTopOwner());
    case Msgu::rcNo:
      Reload(Obj);
      // Follows Reload so that the flag ends cleared even if assigning the stored version sets it.
      Obj->SetModified(false);
      return true;
    default:
      return false;
  }
}

bool CopyToClipboard(TVXObj* Obj) { return Obj->GetTopOwner()->ObjCopyToClipboard(Obj); }

bool CopyFromClipboard(TVXObj* Obj) { return Obj->GetTopOwner()->ObjCopyFromClipboard(Obj); }

std::string GetReportFileName(TVXObj* Obj) {
  std::string Dir = VXObju::RepFrmDir;
  // A bare directory name is placed beside the module: "Reports" with a module in C:\App gives
  // C:\App\Reports. One with a path part is used as it stands. The directory is created if needed,
  // so asking for the name can touch the disk.
  if (FileSys::ExtractFilePath(Dir).empty()) Dir = FileSys::ExtractFilePath(FileSys::GetModuleFileName()) + Dir;
  Dir = FileSys::IncludeTrailingPathDelimiter(Dir);
  if (!FileSys::ForceDirectories(Dir)) Obj->SetResult(4035, Dir);
  return Dir + VXRecTyp::VXRecIDToStrStrip(Obj->GetRecID()) + "Rep.dfm";
}

std::string GetRootFileName(TVXObj* Obj) { return Obj->GetRootObj()->GetFileName(); }

std::string GetRootFileDir(TVXObj* Obj) { return FileSys::ExtractFilePath(GetRootFileName(Obj)); }

}  // namespace vexa::VXObjFile
