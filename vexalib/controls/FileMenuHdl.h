// FileMenuHdl: TFileMenuHandler, the File menu of a single-document window: New, Open,
// Save, Save As and Exit with the "save changes?" question, the recent-files list shown
// at the end of the File menu, the file named on the command line, and the caption.
//
// The handler does no file input or output itself: the owner's OnNew, OnOpen and OnSave
// create, open and save the document (true = success; they may change the name). A
// handler that returns false leaves FileName, Modified and the recent list as they were.
// SaveQuery lets the caller go on only when nothing unsaved is lost: a Yes whose save
// fails, or whose Save As dialog is cancelled, gives false like Cancel.
//
// The recent list (most recent first) is kept in the INI file IniFileName, section
// "RecentFiles", keys File0, File1, ...: read at the owner form's first show, written
// (atomically, by the INI file) when the handler is freed. The file lies in the
// executable's directory; when that directory is not writable, in the user's
// configuration directory $XDG_CONFIG_HOME/<executable name>/ (~/.config/... when the
// variable is not set).
//
// At construction (run time) the handler takes over the owner form's OnShow and
// OnCloseQuery; the previous handlers still run after its own, and get their places
// back when the handler is freed. Only one handler may exist at a time. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Dialogs.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/IniFiles.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/platform/Menus.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::FileMenuHdl {

VX_EXCEPTION(EFileMenuHandler, SysUtils::Exception);

using TIOFunction = System::TEvent<bool(std::string& AFilename)>;
using TOnBeforeSave = System::TEvent<bool(bool AIsNew, std::string& FileName)>;
using TSetCaption = System::TEvent<void(const std::string& AFileName)>;

// The most entries of the recent list.
inline constexpr int32_t MaxRecentFiles = 35;

class TFileMenuHandler : public Classes::TComponent {
  VX_CLASS(TFileMenuHandler, Classes::TComponent);

 public:
  ~TFileMenuHandler() override;
  // Raises EFileMenuHandler "Only one TFileMenuHandler instance allowed" when another
  // handler exists; takes over the owner form's OnShow and OnCloseQuery (run time).
  void AfterConstruction() override;
  // Writes the recent list (errors are ignored) and gives the form its handlers back.
  void BeforeDestruction() override;

  // ---- The document operations (true on success)
  bool New();
  bool Open();
  bool Save();
  bool SaveAs();
  // CanClose: SaveQuery gave true and no Save As dialog was cancelled meanwhile.
  void Exit(bool& CanClose);
  // True when the caller may go on: nothing modified, No, or Yes with a save that
  // succeeded. Cancel, or a Yes whose save failed, gives false.
  bool SaveQuery();
  // Rebuilds the recent items of FileMenu (see the header comment of the .cpp).
  void UpdateList();
  // Reads the recent list from the INI file and rebuilds the menu; a file that cannot
  // be read gives no list, and the list is then not saved.
  void LoadRecentList();
  // Moves FileName to the top of the recent list (inserts it when absent; names compare
  // ignoring case).
  void InsertFilename();
  // An error box: NotFoundString with Name.
  void NotFoundDialog(const std::string& Name);
  // The click handler of every recent item.
  void FileItemClick(System::TObject* Sender);

  // ---- Run-time state
  const std::string& FileName() const noexcept { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  bool Modified() const noexcept { return FModified; }
  void SetModified(bool Value) noexcept { FModified = Value; }
  bool IsNew() const noexcept { return FIsNew; }
  Classes::TStringList* RecentList() const noexcept { return FRecent.get(); }
  // The directory of the INI file (with its trailing separator), "" before first show.
  const std::string& IniDir() const noexcept { return FIniDir; }
  // The INI file the list is read from and written to ("" without one).
  std::string IniFilePath() const;

  // ---- Published properties
  const std::string& IniFileName() const noexcept { return FIniFileName; }
  void SetIniFileName(const std::string& Value) { FIniFileName = Value; }
  Dialogs::TSaveDialog* SaveDialog() const noexcept { return FSaveDialog; }
  void SetSaveDialog(Dialogs::TSaveDialog* Value);
  Dialogs::TOpenDialog* OpenDialog() const noexcept { return FOpenDialog; }
  void SetOpenDialog(Dialogs::TOpenDialog* Value);
  int32_t MaxList() const noexcept { return FMaxList; }
  // Values above 35 are stored as 35; at run time the menu is rebuilt.
  void SetMaxList(int32_t Value);
  const std::string& DefaultFileName() const noexcept { return FDefaultFileName; }
  void SetDefaultFileName(const std::string& Value) { FDefaultFileName = Value; }
  Menus::TMenuItem* FileMenu() const noexcept { return FFileMenu; }
  void SetFileMenu(Menus::TMenuItem* Value);
  const std::string& NotFoundString() const noexcept { return FNotFoundString; }
  void SetNotFoundString(const std::string& Value) { FNotFoundString = Value; }
  const std::string& FileChangedString() const noexcept { return FFileChangedString; }
  void SetFileChangedString(const std::string& Value) { FFileChangedString = Value; }
  const std::string& FileChangedCaption() const noexcept { return FFileChangedCaption; }
  void SetFileChangedCaption(const std::string& Value) { FFileChangedCaption = Value; }
  bool AddShortcut() const noexcept { return FAddShortcut; }
  void SetAddShortcut(bool Value) noexcept { FAddShortcut = Value; }
  int32_t NewItemImageIndex() const noexcept { return FNewItemImageIndex; }
  void SetNewItemImageIndex(int32_t Value) noexcept { FNewItemImageIndex = Value; }
  bool EnableMenuList() const noexcept { return FEnableMenuList; }
  // At run time: true rebuilds the menu, false removes the separator and the items after it.
  void SetEnableMenuList(bool Value);
  bool MoveToTop() const noexcept { return FMoveToTop; }
  void SetMoveToTop(bool Value) noexcept { FMoveToTop = Value; }
  int32_t ParamCountLook() const noexcept { return FParamCountLook; }
  void SetParamCountLook(int32_t Value) noexcept { FParamCountLook = Value; }
  bool LoadNewOnStart() const noexcept { return FLoadNewOnStart; }
  void SetLoadNewOnStart(bool Value) noexcept { FLoadNewOnStart = Value; }

  TIOFunction OnOpen;
  TIOFunction OnSave;
  TIOFunction OnNew;
  TOnBeforeSave OnBeforeSave;
  TSetCaption OnNewFormCaption;

  static void DeclareProps(TypInfo::TPropDecl<TFileMenuHandler>& p) {
    p.Prop<&TFileMenuHandler::IniFileName, &TFileMenuHandler::SetIniFileName>("IniFileName");
    p.Prop<&TFileMenuHandler::SaveDialog, &TFileMenuHandler::SetSaveDialog>("SaveDialog");
    p.Prop<&TFileMenuHandler::OpenDialog, &TFileMenuHandler::SetOpenDialog>("OpenDialog");
    p.Prop<&TFileMenuHandler::MaxList, &TFileMenuHandler::SetMaxList>("MaxList");
    p.Prop<&TFileMenuHandler::DefaultFileName, &TFileMenuHandler::SetDefaultFileName>("DefaultFileName");
    p.Prop<&TFileMenuHandler::FileMenu, &TFileMenuHandler::SetFileMenu>("FileMenu");
    p.Prop<&TFileMenuHandler::NotFoundString, &TFileMenuHandler::SetNotFoundString>("NotFoundString");
    p.Prop<&TFileMenuHandler::FileChangedString, &TFileMenuHandler::SetFileChangedString>("FileChangedString");
    p.Prop<&TFileMenuHandler::FileChangedCaption, &TFileMenuHandler::SetFileChangedCaption>("FileChangedCaption");
    p.Prop<&TFileMenuHandler::OnOpen>("OnOpen");
    p.Prop<&TFileMenuHandler::OnSave>("OnSave");
    p.Prop<&TFileMenuHandler::OnNew>("OnNew");
    p.Prop<&TFileMenuHandler::OnBeforeSave>("OnBeforeSave");
    p.Prop<&TFileMenuHandler::OnNewFormCaption>("OnNewFormCaption");
    p.Prop<&TFileMenuHandler::AddShortcut, &TFileMenuHandler::SetAddShortcut>("AddShortcut");
    p.Prop<&TFileMenuHandler::NewItemImageIndex, &TFileMenuHandler::SetNewItemImageIndex>("NewItemImageIndex");
    p.Prop<&TFileMenuHandler::EnableMenuList, &TFileMenuHandler::SetEnableMenuList>("EnableMenuList");
    p.Prop<&TFileMenuHandler::MoveToTop, &TFileMenuHandler::SetMoveToTop>("MoveToTop");
    p.Prop<&TFileMenuHandler::ParamCountLook, &TFileMenuHandler::SetParamCountLook>("ParamCountLook");
    p.Prop<&TFileMenuHandler::LoadNewOnStart, &TFileMenuHandler::SetLoadNewOnStart>("LoadNewOnStart");
  }

 protected:
  explicit TFileMenuHandler(Classes::TComponent* AOwner);
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  void FormShow(System::TObject* Sender);
  void FormCloseQuery(System::TObject* Sender, bool& CanClose);
  // The Save As procedure; Explicit for SaveAs itself.
  bool DoSaveAs();
  // Opens Name as the current document (ShowNotFound: the error box for a missing file).
  bool OpenFile(const std::string& Name, bool ShowNotFound);
  void RemoveMenuList();
  void NewCaption() { OnNewFormCaption(FFileName); }
  bool Running() const noexcept { return !IsDesigning() && !IsLoading(); }

  std::string FIniFileName = "Options.ini";
  Dialogs::TSaveDialog* FSaveDialog = nullptr;
  Dialogs::TOpenDialog* FOpenDialog = nullptr;
  int32_t FMaxList = 4;
  std::string FDefaultFileName;
  Menus::TMenuItem* FFileMenu = nullptr;
  std::string FNotFoundString = "File %s not found.";
  std::string FFileChangedString = "File %s has changed. Save Changes?";
  std::string FFileChangedCaption = "Save changes";
  bool FAddShortcut = true;
  int32_t FNewItemImageIndex = -1;
  bool FEnableMenuList = true;
  bool FMoveToTop = true;
  int32_t FParamCountLook = 1;
  bool FLoadNewOnStart = true;

  std::string FFileName;
  bool FModified = false;
  bool FIsNew = false;
  bool FExplicitSaveAs = false;
  bool FSaveCancelled = false;
  bool FShown = false;
  bool FRegistered = false;
  System::TOwned<Classes::TStringList> FRecent;
  System::TOwned<IniFiles::TIniFile> FIni;
  std::string FIniDir;
  Menus::TMenuItem* FSeparator = nullptr;
  Forms::TForm* FForm = nullptr;
  System::TNotifyEvent FOldOnShow;
  Forms::TCloseQueryEvent FOldOnCloseQuery;
};

// Registers TFileMenuHandler on the palette page "File Utils".
void Register();

}  // namespace vexa::FileMenuHdl
