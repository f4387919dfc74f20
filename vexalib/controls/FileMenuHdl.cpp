// FileMenuHdl: the File menu handler.
//
// The recent items: a separator "-" made on first use at the end of FileMenu (visible
// only while the list is not empty), then one item per entry J (0-based): with
// AddShortcut the caption "&K name" and the shortcut Alt+K, K being "1".."9" for J =
// 0..8 and "A".."Z" for J = 9..34; otherwise the name alone. Every rebuild frees the
// items after the separator and makes them anew. The handler owns the separator and the
// items.
#include "vexalib/controls/FileMenuHdl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/util/MyLib.h"

namespace vexa::FileMenuHdl {

namespace FS = vexa::FileSys;

namespace {

// The handler now alive, or null. AfterConstruction sets it; BeforeDestruction clears it just for
// the instance that has FRegistered set.
TFileMenuHandler* gHandler = nullptr;

const char* const cSection = "RecentFiles";

// The directory of the recent list: the executable's when it is writable, else the
// user's configuration directory for this program.
std::string RecentListDir() {
  // Example: /opt/lab/lab.bin in a folder that is not writable, with HOME=/home/u and no
  // XDG_CONFIG_HOME, gives /home/u/.config/lab/. The result keeps its trailing separator, since
  // IniFilePath appends the file name directly.
  const std::string exe = FS::GetModuleFileName();
  const std::string dir = FS::ExtractFilePath(exe);
  // AT_EACCESS checks with the effective user and group, which also decide when the file is
  // written later; without it the real ones would be used.
  if (::faccessat(AT_FDCWD, FS::ToOsPath(dir.empty() ? "." : dir).c_str(), W_OK, AT_EACCESS) == 0) return dir;
  std::string base;
  // A relative value is passed over, here and for HOME: the list's place would then depend on the
  // current directory.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    base = std::string(home) + "/.config";
  } else {
    return dir;
  }
  const std::string own = FS::IncludeTrailingPathDelimiter(base) + FS::ChangeFileExt(FS::ExtractFileName(exe), "");
  if (!FS::DirectoryExists(own) && !FS::ForceDirectories(own)) return dir;
  return FS::IncludeTrailingPathDelimiter(own);
}

// The accelerator of recent entry J: "1".."9", then "A".."Z".
char EntryKey(int J) { return J < 9 ? static_cast<char>('1' + J) : static_cast<char>('A' + (J - 9)); }

}  // namespace

TFileMenuHandler::TFileMenuHandler(Classes::TComponent* AOwner)
    : TComponent(AOwner), FRecent(Classes::TStringList::Create()) {}

TFileMenuHandler::~TFileMenuHandler() = default;

// The check comes before any takeover, so a rejected second handler has FRegistered false and
// FForm null, and its end leaves gHandler and the form's events alone. With an owner that is no
// form, or at design time, no events are taken.
void TFileMenuHandler::AfterConstruction() {
  inherited::AfterConstruction();
  if (gHandler) throw EFileMenuHandler("Only one TFileMenuHandler instance allowed");
  gHandler = this;
  FRegistered = true;
  if (auto* form = dynamic_cast<Forms::TForm*>(Owner()); form && !IsDesigning()) {
    FForm = form;
    FOldOnShow = form->OnShow;
    FOldOnCloseQuery = form->OnCloseQuery;
    form->OnShow = System::MakeEvent<&TFileMenuHandler::FormShow>(this);
    form->OnCloseQuery = System::MakeEvent<&TFileMenuHandler::FormCloseQuery>(this);
  }
}

void TFileMenuHandler::BeforeDestruction() {
  // FIni is set by a LoadRecentList that succeeded and stays open until here; without it nothing
  // is written.
  if (FIni) {
    try {
      // Erasing first drops the keys of a longer old list: five entries shrunk to two would
      // otherwise leave File2 to File4 behind.
      FIni->EraseSection(cSection);
      for (int i = 0; i < FRecent->Count(); ++i) FIni->WriteString(cSection, "File" + std::to_string(i), FRecent->Strings(i));
      FIni->UpdateFile();
    } catch (...) {
      // A list that cannot be written is lost; closing goes on.
    }
    FIni.reset();
  }
  if (FForm) {
    // An event is given back just where the form still points to this handler; one assigned by
    // others since then is kept.
    if (FForm->OnShow == System::MakeEvent<&TFileMenuHandler::FormShow>(this)) FForm->OnShow = FOldOnShow;
    if (FForm->OnCloseQuery == System::MakeEvent<&TFileMenuHandler::FormCloseQuery>(this))
      FForm->OnCloseQuery = FOldOnCloseQuery;
    FForm = nullptr;
  }
  if (FRegistered) gHandler = nullptr;
  FRegistered = false;
  inherited::BeforeDestruction();
}

// Drops each pointer to a component that is being freed, so that the null checks in the other
// methods hold. The setters ask for this call with FreeNotification.
void TFileMenuHandler::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != Classes::opRemove) return;
  if (AComponent == FSaveDialog) FSaveDialog = nullptr;
  if (AComponent == FOpenDialog) FOpenDialog = nullptr;
  if (AComponent == FFileMenu) FFileMenu = nullptr;
  if (AComponent == FSeparator) FSeparator = nullptr;
  if (AComponent == FForm) FForm = nullptr;
}

// ---------------------------------------------------------------------------------------
// Properties

void TFileMenuHandler::SetSaveDialog(Dialogs::TSaveDialog* Value) {
  if (FSaveDialog == Value) return;
  if (FSaveDialog) FSaveDialog->RemoveFreeNotification(this);
  FSaveDialog = Value;
  if (Value) Value->FreeNotification(this);
}

void TFileMenuHandler::SetOpenDialog(Dialogs::TOpenDialog* Value) {
  if (FOpenDialog == Value) return;
  if (FOpenDialog) FOpenDialog->RemoveFreeNotification(this);
  FOpenDialog = Value;
  if (Value) Value->FreeNotification(this);
}

void TFileMenuHandler::SetFileMenu(Menus::TMenuItem* Value) {
  if (FFileMenu == Value) return;
  // The separator sits in the old menu. If it stayed, UpdateList would take it as already added
  // and use its index on the wrong menu.
  RemoveMenuList();
  if (FFileMenu) FFileMenu->RemoveFreeNotification(this);
  FFileMenu = Value;
  if (Value) Value->FreeNotification(this);
}

// A negative value is stored as it is and counts as 0 in UpdateList. Lowering the limit at run
// time deletes the surplus entries; raising it again does not bring them back.
void TFileMenuHandler::SetMaxList(int32_t Value) {
  FMaxList = Value > MaxRecentFiles ? MaxRecentFiles : Value;
  if (Running()) UpdateList();
}

void TFileMenuHandler::SetEnableMenuList(bool Value) {
  FEnableMenuList = Value;
  if (!Running()) return;
  if (Value)
    UpdateList();
  else
    RemoveMenuList();
}

std::string TFileMenuHandler::IniFilePath() const {
  if (FIniFileName.empty()) return {};
  if (FS::IsAbsolutePath(FIniFileName)) return FIniFileName;
  // FIniDir is empty before the first show, and the directory is then worked out on each call.
  return (FIniDir.empty() ? RecentListDir() : FIniDir) + FIniFileName;
}

// ---------------------------------------------------------------------------------------
// The recent list and its menu

void TFileMenuHandler::RemoveMenuList() {
  if (!FSeparator) return;
  if (Menus::TMenuItem* parent = FSeparator->Parent()) {
    // Back to front, as each Free takes an item out of the menu and would shift the indexes of
    // those behind it.
    for (int i = parent->Count() - 1; i > FSeparator->MenuIndex(); --i) parent->Items(i)->Free();
  }
  Menus::TMenuItem* sep = FSeparator;
  // Cleared before the Free, so nothing that runs during it can reach the dying separator through
  // FSeparator.
  FSeparator = nullptr;
  sep->Free();
}

void TFileMenuHandler::UpdateList() {
  while (FRecent->Count() > (FMaxList < 0 ? 0 : FMaxList)) FRecent->Delete(FRecent->Count() - 1);
  // The trimming above comes before this return, so the list keeps within MaxList even when no
  // menu shows it. MaxList is at most 35, which keeps EntryKey in range: entry 8 gets "9", entry 9
  // "A", entry 34 "Z".
  if (!FFileMenu || !FEnableMenuList) return;
  if (!FSeparator) {
    FSeparator = Menus::TMenuItem::Create(this);
    FSeparator->SetCaption(Menus::cLineCaption);
    FFileMenu->Add(FSeparator);
  }
  FSeparator->SetVisible(FRecent->Count() > 0);
  // Whatever stands behind the separator is freed, also an item the program put there, so the
  // program's own items must stay before it.
  for (int i = FFileMenu->Count() - 1; i > FSeparator->MenuIndex(); --i) FFileMenu->Items(i)->Free();
  for (int j = 0; j < FRecent->Count(); ++j) {
    Menus::TMenuItem* item = Menus::TMenuItem::Create(this);
    const std::string name = FRecent->Strings(j);
    if (FAddShortcut) {
      const char key = EntryKey(j);
      item->SetCaption(std::string("&") + key + " " + name);
      // The virtual key codes of digits and capital letters equal their characters, so key serves
      // the caption and the shortcut alike.
      item->SetShortCut(Menus::ShortCut(static_cast<uint16_t>(key), Controls::TShiftState{Controls::ssAlt}));
    } else {
      item->SetCaption(name);
    }
    item->SetImageIndex(FNewItemImageIndex);
    item->OnClick = System::MakeEvent<&TFileMenuHandler::FileItemClick>(this);
    FFileMenu->Add(item);
  }
}

void TFileMenuHandler::LoadRecentList() {
  const std::string path = IniFilePath();
  if (path.empty()) return;
  try {
    FIni.reset(IniFiles::TIniFile::Create(path));
    std::vector<std::string> keys;
    FIni->ReadSection(cSection, keys);
    FRecent->Clear();
    // The number of keys bounds the index. Empty names and files that are gone are skipped and the
    // rest close up: File0=b, File1=missing, File2=a gives b, a.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string name = FIni->ReadString(cSection, "File" + std::to_string(i), "");
      if (!name.empty() && FS::FileExists(name)) FRecent->Add(name);
    }
  } catch (...) {
    // An unreadable list is no list, and it is not written back.
    FIni.reset();
  }
  UpdateList();
}

// The old entry goes first, so a name that differs just in case is replaced, not listed twice. The
// list may be one over MaxList until the UpdateList that OpenFile and DoSaveAs run next.
void TFileMenuHandler::InsertFilename() {
  for (int i = 0; i < FRecent->Count(); ++i) {
    if (SysUtils::SameText(FRecent->Strings(i), FFileName)) {
      FRecent->Delete(i);
      break;
    }
  }
  FRecent->Insert(0, FFileName);
}

void TFileMenuHandler::NotFoundDialog(const std::string& Name) {
  Interaction::MessageBox(SysUtils::Format(FNotFoundString, Name), Forms::ApplicationTitle(),
                          Interaction::MB_OK | Interaction::MB_ICONERROR);
}

void TFileMenuHandler::FileItemClick(System::TObject* Sender) {
  auto* item = dynamic_cast<Menus::TMenuItem*>(Sender);
  if (!item || !FSeparator || item->Parent() != FSeparator->Parent()) return;
  // With the separator at 1, the item at 3 is entry 3 - 1 - 1 = 1. The separator itself would give
  // -1, which is refused below.
  const int entry = item->MenuIndex() - FSeparator->MenuIndex() - 1;
  if (entry < 0 || entry >= FRecent->Count()) return;
  // The item may be freed by the rebuild below: nothing of it is used after this.
  const std::string name = FRecent->Strings(entry);
  if (!SaveQuery()) return;
  if (!FS::FileExists(name)) {
    NotFoundDialog(name);
    FRecent->Delete(entry);
    UpdateList();
    return;
  }
  std::string opened = name;
  if (!OnOpen(opened)) return;
  FFileName = opened;
  FModified = false;
  if (FMoveToTop) FRecent->Move(entry, 0);
  UpdateList();
  FIsNew = false;
  NewCaption();
}

// ---------------------------------------------------------------------------------------
// The document operations

bool TFileMenuHandler::SaveQuery() {
  // A cancel left from an earlier question must not count against this one.
  FSaveCancelled = false;
  if (!FModified) return true;
  const int answer = Interaction::MessageBox(SysUtils::Format(FFileChangedString, FFileName), FFileChangedCaption,
                                             Interaction::MB_YESNOCANCEL | Interaction::MB_ICONWARNING);
  if (answer == Interaction::IDCANCEL) return false;
  // A Yes lets the caller go on only when the document was saved.
  if (answer == Interaction::IDYES) return Save();
  return true;
}

// OnNew works on a copy, so a refusal leaves FFileName alone. FIsNew sends the first Save of the
// new document to the Save As dialog, and the recent list is not touched, as there is no file yet.
bool TFileMenuHandler::New() {
  if (!SaveQuery() || !OnNew) return false;
  std::string name = FFileName;
  if (!OnNew(name)) return false;
  FFileName = FDefaultFileName;
  FIsNew = true;
  FModified = false;
  NewCaption();
  return true;
}

// Does not ask about unsaved changes itself: Open calls SaveQuery before it.
bool TFileMenuHandler::OpenFile(const std::string& Name, bool ShowNotFound) {
  if (!FS::FileExists(Name)) {
    if (ShowNotFound) NotFoundDialog(Name);
    return false;
  }
  std::string opened = Name;
  if (!OnOpen(opened)) return false;
  if (FOpenDialog) FOpenDialog->SetFileName(opened);
  // Set before the calls below, as InsertFilename and NewCaption both read FFileName.
  FFileName = opened;
  FModified = false;
  InsertFilename();
  UpdateList();
  FIsNew = false;
  NewCaption();
  return true;
}

bool TFileMenuHandler::Open() {
  if (!SaveQuery()) return false;
  if (FSaveCancelled) {
    FSaveCancelled = false;
    return false;
  }
  if (!FOpenDialog) throw EFileMenuHandler("TFileMenuHandler: OpenDialog is not assigned");
  if (!FOpenDialog->Execute()) return false;
  if (!FOpenDialog->Options().Contains(Dialogs::ofAllowMultiSelect)) return OpenFile(FOpenDialog->FileName(), true);
  std::vector<std::string> names;
  // Copied before the first open, because OpenFile sets the dialog's FileName while the loop runs.
  for (int i = 0; i < FOpenDialog->Files()->Count(); ++i) names.push_back(FOpenDialog->Files()->Strings(i));
  bool any = false;
  // The files are opened in turn, so the last one that succeeds ends as FileName and at the top of
  // the list.
  for (const std::string& n : names)
    if (OpenFile(n, false)) any = true;
  return any;
}

bool TFileMenuHandler::Save() {
  if (FIsNew) return DoSaveAs();
  // OnBeforeSave gets FFileName itself, so a name it sets is the one saved; OnSave gets a copy,
  // kept on success.
  if (OnBeforeSave && !OnBeforeSave(false, FFileName)) return false;
  if (!OnSave) return false;
  std::string name = FFileName;
  if (!OnSave(name)) return false;
  FFileName = name;
  FModified = false;
  FIsNew = false;
  return true;
}

bool TFileMenuHandler::SaveAs() {
  FExplicitSaveAs = true;
  // Runs also when DoSaveAs throws, as it does without a SaveDialog. Left set, the flag would keep
  // later cancels from being recorded in FSaveCancelled.
  System::TScopeExit done([this]() noexcept { FExplicitSaveAs = false; });
  return DoSaveAs();
}

bool TFileMenuHandler::DoSaveAs() {
  if (OnBeforeSave && !OnBeforeSave(FIsNew, FFileName)) return false;
  // Checked before the dialog, so the user is not asked for a name that nothing would save.
  if (!OnSave) return false;
  if (!FSaveDialog) throw EFileMenuHandler("TFileMenuHandler: SaveDialog is not assigned");
  FSaveDialog->SetFileName(FFileName);
  if (!FSaveDialog->Execute()) {
    if (!FExplicitSaveAs) FSaveCancelled = true;
    return false;
  }
  std::string name = FSaveDialog->FileName();
  if (!OnSave(name)) return false;
  FSaveDialog->SetFileName(name);
  FFileName = name;
  FModified = false;
  FIsNew = false;
  NewCaption();
  InsertFilename();
  UpdateList();
  return true;
}

void TFileMenuHandler::Exit(bool& CanClose) {
  CanClose = SaveQuery() && !FSaveCancelled;
  FSaveCancelled = false;
}

// ---------------------------------------------------------------------------------------
// The owner form

void TFileMenuHandler::FormShow(System::TObject* Sender) {
  const bool first = !FShown;
  if (first) {
    // Set before the form's own handler runs, so a nested or later show does not load the list and
    // start a document again.
    FShown = true;
    FIniDir = RecentListDir();
  }
  // At the first show this runs before the list is read, so an IniFileName set in the form's own
  // OnShow still counts.
  FOldOnShow(Sender);
  if (!first) return;
  // Must come before the open below: LoadRecentList clears FRecent and would drop the name
  // OpenFile puts on top.
  if (!FIniFileName.empty()) LoadRecentList();
  // The index of the argument to try; 0 turns this off. A missing file or a refused open falls
  // through to New.
  if (FParamCountLook != 0) {
    const std::string name = MyLib::ParamStr(FParamCountLook);
    if (!name.empty() && FS::FileExists(name) && OnOpen && OpenFile(name, false)) return;
  }
  if (FLoadNewOnStart) New();
}

void TFileMenuHandler::FormCloseQuery(System::TObject* Sender, bool& CanClose) {
  // Exit sets CanClose first; the form's earlier handler then runs even when it is false, and has
  // the last word.
  Exit(CanClose);
  FOldOnCloseQuery(Sender, CanClose);
}

void Register() { Classes::RegisterComponents("File Utils", {TFileMenuHandler::StaticClass()}); }

}  // namespace vexa::FileMenuHdl
