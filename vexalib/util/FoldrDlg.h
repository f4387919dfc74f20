// FoldrDlg: the folder dialog — a non-visual component that lets the user pick a folder
// (or, by option, a computer, a printer or a file) from the shell namespace, starting at
// a chosen root, with a caption, a prompt, a status line and an optional extra control
// cloned from a template on the owner's form.
//
// The shell namespace of this platform is a tree over the file system:
//
//   Desktop                 $HOME/Desktop
//     Computer              /            (the root directory's folders, then:)
//       Control Panel       -
//       Printers            -            (the PDF file printer and the printer's queue)
//     Documents             $HOME/Documents (when it exists)
//     Network               -            (this computer, by its host name)
//     Recycle Bin           -
//     ...                   the folders of $HOME/Desktop
//
// Every item has a shell name: a file-system item its path ("/" for the computer), the
// others "shell:Desktop", "shell:ControlPanel", "shell:Printers", "shell:Printers/<name>",
// "shell:Network", "shell:Network/<host>", "shell:RecycleBin". Folder listings leave out
// hidden entries (names starting with "."). The home directory comes from $HOME unless
// SetHomeDirectory points it elsewhere.
//
// Execute opens the dialog window (TFolderBrowser, a form holding the prompt, the status
// line, the tree as an indented list, OK, Cancel and the custom control's clone), lets
// the window and the component run their opening steps, then asks the interaction
// provider's FolderDialog question with the dialog window in the request. The provider
// may act on the window (Choose an item, click the clone) and answers; an accepted answer
// chooses its item (or keeps the selection for "") and presses OK, which counts only
// when OK is enabled for that item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vexalib/platform/Controls.h"
#include "vexalib/platform/Dialogs.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::FoldrDlg {

VX_ENUM(TFolderDialogOption, bfFileSysDirsOnly, bfDontGoBelowDomain, bfStatusText, bfFileSysAncestors,
        bfBrowseForComputer, bfBrowseForPrinter, bfBrowseIncludeFiles, bfShowPathInStatusArea, bfSyncCustomButton,
        bfAlignCustomButton, bfScreenCenter, bfParentCenter, bfResizeCustomButton)
using TFolderDialogOptions = System::TSet<TFolderDialogOption>;

// The default options (the set value 2949).
constexpr TFolderDialogOptions DefaultFolderDialogOptions{bfFileSysDirsOnly,   bfStatusText,        bfShowPathInStatusArea,
                                                          bfSyncCustomButton, bfAlignCustomButton, bfParentCenter};

VX_ENUM(TShellFolder, sfoDesktopExpanded, sfoDesktop, sfoPrograms, sfoControlPanel, sfoPrinters, sfoPersonal,
        sfoFavorites, sfoStartup, sfoRecent, sfoSendto, sfoRecycleBin, sfoStartMenu, sfoDesktopDirectory,
        sfoMyComputer, sfoNetwork, sfoNetworkNeighborhood, sfoFonts, sfoTemplates, sfoCommonStartMenu,
        sfoCommonPrograms, sfoCommonStartup, sfoCommonDesktopDirectory, sfoAppData, sfoPrintHood)

// The browser's flags, made from the first seven options.
constexpr unsigned BIF_RETURNONLYFSDIRS = 0x0001;
constexpr unsigned BIF_DONTGOBELOWDOMAIN = 0x0002;
constexpr unsigned BIF_STATUSTEXT = 0x0004;
constexpr unsigned BIF_RETURNFSANCESTORS = 0x0008;
constexpr unsigned BIF_BROWSEFORCOMPUTER = 0x1000;
constexpr unsigned BIF_BROWSEFORPRINTER = 0x2000;
constexpr unsigned BIF_BROWSEINCLUDEFILES = 0x4000;
unsigned BrowseFlags(TFolderDialogOptions Options) noexcept;

// The shell's special-folder number of a root: 0, 2..11 and 16..27 in the order of
// TShellFolder; -1 for sfoDesktopExpanded.
int ShellFolderId(TShellFolder Folder) noexcept;

// The home directory: the one set with SetHomeDirectory, else $HOME, else "/".
std::string HomeDirectory();
// Points the home directory elsewhere; "" goes back to $HOME.
void SetHomeDirectory(const std::string& Dir);

// ---------------------------------------------------------------------------------------
// Items of the shell namespace

VX_ENUM(TShellItemKind, ikNone, ikDesktop, ikComputer, ikFolder, ikFile, ikControlPanel, ikPrinters, ikPrinter,
        ikNetwork, ikNetComputer, ikRecycleBin)

// Icon numbers of the kinds.
constexpr int32_t iiFile = 0;
constexpr int32_t iiFolder = 3;
constexpr int32_t iiComputer = 15;
constexpr int32_t iiPrinter = 16;
constexpr int32_t iiNetwork = 17;
constexpr int32_t iiNetComputer = 18;
constexpr int32_t iiControlPanel = 21;
constexpr int32_t iiRecycleBin = 31;
constexpr int32_t iiDesktop = 34;

struct TShellItem {
  TShellItemKind Kind = ikNone;
  std::string Name;  // the shell name
  std::string Path;  // the file-system path; "" for an item without one
  std::string DisplayName;
  int32_t ImageIndex = -1;

  bool Assigned() const noexcept { return Kind != ikNone; }
  bool HasPath() const noexcept { return !Path.empty(); }
  friend bool operator==(const TShellItem& A, const TShellItem& B) noexcept { return A.Name == B.Name; }
};

// The item of a special folder. Folders with a path are items for that path whether it
// exists or not:
//   Desktop, DesktopExpanded    the desktop (shell:Desktop, $HOME/Desktop)
//   DesktopDirectory            $HOME/Desktop
//   Personal                    $HOME/Documents
//   Programs, StartMenu         $HOME/.local/share/applications
//   Favorites                   $HOME/.local/share/favorites
//   Startup                     $HOME/.config/autostart
//   Recent                      $HOME/.local/share/recent
//   Sendto                      $HOME/.local/share/sendto
//   NetworkNeighborhood         $HOME/.local/share/network
//   Fonts                       $HOME/.local/share/fonts
//   Templates                   $HOME/Templates
//   AppData                     $HOME/.config
//   PrintHood                   $HOME/.local/share/printers
//   CommonStartMenu, CommonPrograms  /usr/share/applications
//   CommonStartup               /etc/xdg/autostart
//   CommonDesktopDirectory      /etc/skel/Desktop
//   MyComputer                  the computer (/)
//   ControlPanel, Printers, Network, RecycleBin: their items without a path.
TShellItem SpecialFolder(TShellFolder Folder);
// The item of a path that names an existing directory ("/" is the computer). '\' counts
// as '/', a relative path is taken from the current directory, a final "/." or "\." is
// dropped. False (and Item unassigned) otherwise.
bool PathToItem(const std::string& Path, TShellItem& Item);
// The item of a shell name: a path of an existing directory or file, or one of the
// "shell:" names. False (and Item unassigned) when there is none.
bool FindItem(const std::string& Name, TShellItem& Item);
// The items the tree shows below Item, in order (folders by name ignoring case, files
// after folders when IncludeFiles).
std::vector<TShellItem> ItemChildren(const TShellItem& Item, bool IncludeFiles);
// The item above Item in the tree (the desktop for the computer and the desktop's
// own items); unassigned for the desktop.
TShellItem ItemParent(const TShellItem& Item);
// Whether Item is Root or lies below it.
bool ItemIsUnder(const TShellItem& Item, const TShellItem& Root);

// ---------------------------------------------------------------------------------------
// The dialog component

class TFolderBrowser;

class TFolderDialog : public Dialogs::TCommonDialog {
  VX_CLASS(TFolderDialog, Dialogs::TCommonDialog);

 public:
  void BeforeDestruction() override;

  // Shows the dialog over its parent (the owner when it is a windowed control, else the
  // main form); true when the user chose OK. Raises EInvalidOperation while it is open.
  bool Execute() override;

  const std::string& Title() const noexcept { return FTitle; }
  // While open, the caption changes at once.
  void SetTitle(const std::string& Value);
  const std::string& Text() const noexcept { return FText; }
  void SetText(const std::string& Value) { FText = Value; }
  // Before Execute the folder selected at first; while open the selection's path; after
  // Execute the chosen item's path ("" when cancelled or when the item has no path).
  std::string Directory() const;
  // While open, selects the folder (nothing happens for a path that is not a folder of
  // the tree).
  void SetDirectory(const std::string& Value);
  TFolderDialogOptions Options() const noexcept { return FOptions; }
  // Applies the option rules: of the two centring options the one newly added stays;
  // newly adding bfBrowseForComputer sets RootFolder to sfoNetwork and drops
  // bfFileSysDirsOnly, bfFileSysAncestors and bfBrowseForPrinter; otherwise newly adding
  // bfBrowseForPrinter drops bfFileSysDirsOnly, bfDontGoBelowDomain, bfFileSysAncestors and
  // bfBrowseForComputer; bfShowPathInStatusArea brings bfStatusText, and removing
  // bfStatusText removes bfShowPathInStatusArea.
  void SetOptions(TFolderDialogOptions Value);
  TShellFolder RootFolder() const noexcept { return FRootFolder; }
  void SetRootFolder(TShellFolder Value) { FRootFolder = Value; }
  // The template of the extra control (a button, check box or radio button).
  StdCtrls::TButtonControl* CustomButton() const noexcept { return FCustomButton; }
  void SetCustomButton(StdCtrls::TButtonControl* Value);
  // The designed place of the dialog in the parent's client area: the component's
  // design position.
  int32_t Left() const noexcept { return DesignLeft(); }
  int32_t Top() const noexcept { return DesignTop(); }
  void SetLeft(int32_t Value) noexcept { SetDesignPos(Value, DesignTop()); }
  void SetTop(int32_t Value) noexcept { SetDesignPos(DesignLeft(), Value); }

  // While open: enables or disables OK (and with bfSyncCustomButton the clone); sets the
  // status line, shortened to fit with an ellipsis in the middle of the path
  // (bfShowPathInStatusArea) or at the end. Nothing happens while closed.
  void EnableOK(bool Value);
  void SetStatusText(const std::string& Value);
  // The dialog window while open, else null.
  TFolderBrowser* Browser() const noexcept { return FBrowser; }

  // The item chosen by the last Execute that ended with OK (unassigned otherwise).
  const TShellItem& ResultItem() const noexcept { return FResult; }
  const std::string& DisplayName() const noexcept { return FResult.DisplayName; }
  int32_t ImageIndex() const noexcept { return FResult.ImageIndex; }

  // The selection changed to an item with a path.
  System::TNotifyEvent OnChange;

  static void DeclareProps(TypInfo::TPropDecl<TFolderDialog>& p) {
    p.Prop<&TFolderDialog::CustomButton, &TFolderDialog::SetCustomButton>("CustomButton");
    p.Prop<&TFolderDialog::Directory, &TFolderDialog::SetDirectory>("Directory");
    p.Prop<&TFolderDialog::Options, &TFolderDialog::SetOptions>("Options");
    p.Prop<&TFolderDialog::RootFolder, &TFolderDialog::SetRootFolder>("RootFolder");
    p.Prop<&TFolderDialog::Text, &TFolderDialog::SetText>("Text");
    p.Prop<&TFolderDialog::Title, &TFolderDialog::SetTitle>("Title");
    p.Prop<&TFolderDialog::OnChange>("OnChange");
  }

 protected:
  explicit TFolderDialog(Classes::TComponent* AOwner);
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  friend class TFolderBrowser;
  // The window's opening steps: placement, the initial selection, the clone, the caption,
  // OnShow.
  void Initialized();
  // The selection moved to Item.
  void SelectionChanged(const TShellItem& Item);
  void MakeClone();
  void CloneClick(System::TObject* Sender);
  void CloseBrowser() noexcept;
  Controls::TWinControl* ParentControl() const;

  std::string FTitle = "Browse for Folder";
  std::string FText;
  std::string FDirectory;
  TFolderDialogOptions FOptions = DefaultFolderDialogOptions;
  TShellFolder FRootFolder = sfoDesktopExpanded;
  StdCtrls::TButtonControl* FCustomButton = nullptr;
  TFolderBrowser* FBrowser = nullptr;
  Controls::TControl* FClone = nullptr;
  TShellItem FResult;
};

// ---------------------------------------------------------------------------------------
// The dialog window

// The folder browser's window while a folder dialog is open. Its client area is
// ClientWidthPx x ClientHeightPx: the prompt at the top, the status line below it (with
// bfStatusText), the tree, then OK and Cancel at the bottom right.
class TFolderBrowser : public Forms::TForm {
  VX_CLASS(TFolderBrowser, Forms::TForm);

 public:
  static constexpr int32_t ClientWidthPx = 320;
  static constexpr int32_t ClientHeightPx = 360;

  TFolderDialog* Dialog() const noexcept { return FDialog; }
  const TShellItem& Root() const noexcept { return FRoot; }
  const TShellItem& Selection() const noexcept { return FSelection; }
  // The user selects the item of that shell name when the tree holds it (it lies under
  // the root and the tree shows such items); false otherwise.
  bool Choose(const std::string& Name);
  // The browser's flags (BIF_*).
  unsigned Flags() const noexcept { return FFlags; }
  bool OKEnabled() const;
  // The status line as shown; "" without one.
  std::string StatusText() const;
  bool HasStatusLine() const noexcept { return FStatus != nullptr; }

  StdCtrls::TLabel* PromptLabel() const noexcept { return FPrompt; }
  StdCtrls::TLabel* StatusLabel() const noexcept { return FStatus; }
  // The tree: one line per shown item, indented by its depth below the root.
  StdCtrls::TListBox* Tree() const noexcept { return FTree; }
  // The items of the tree's lines.
  const std::vector<TShellItem>& TreeItems() const noexcept { return FRows; }
  // OK is the window's default button, Cancel its cancel button (CancelButton()).
  StdCtrls::TButton* OKButton() const noexcept { return FOK; }
  // The clone of the dialog's custom control, or null.
  Controls::TControl* CustomControl() const noexcept { return FDialog ? FDialog->FClone : nullptr; }
  // Where the status line is (also without one): the place of an aligned clone.
  Graphics::TRect StatusRect() const;

 protected:
  explicit TFolderBrowser(Classes::TComponent* AOwner);

 private:
  friend class TFolderDialog;
  // Builds the window for ADialog's settings, with ARoot at the top of the tree.
  void Setup(TFolderDialog* ADialog, const TShellItem& ARoot);
  // Moves the selection to Item (which lies under the root): the tree shows it, the
  // browser's own OK rule runs, then the dialog hears of it. Item is taken by value: it
  // may be a line of the tree, which the move rebuilds.
  void SetSelection(TShellItem Item);
  // Selects the folder of a path, as the dialog asks; false when nothing was selected.
  bool SelectPath(const std::string& Path);
  // Shows Text on the status line, shortened to fit: an ellipsis in the middle of a path
  // keeps its last part (PathEllipsis), otherwise it ends the text.
  void SetStatus(const std::string& Text, bool PathEllipsis);
  void RebuildTree();
  void TreeClick(System::TObject* Sender);
  // Whether the tree shows items of Item's kind.
  bool Shows(const TShellItem& Item) const;

  TFolderDialog* FDialog = nullptr;
  TShellItem FRoot;
  TShellItem FSelection;
  unsigned FFlags = 0;
  StdCtrls::TLabel* FPrompt = nullptr;
  StdCtrls::TLabel* FStatus = nullptr;
  StdCtrls::TListBox* FTree = nullptr;
  StdCtrls::TButton* FOK = nullptr;
  StdCtrls::TButton* FCancel = nullptr;
  std::vector<TShellItem> FRows;
  bool FRebuilding = false;
};

}  // namespace vexa::FoldrDlg
