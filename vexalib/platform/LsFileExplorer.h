// LsFileExplorer: the file-explorer kit for the application's forms: a directory tree
// (TLsDirTree10), a directory combo (TLsDirTreeCombo26) and a file list view
// (TLsFileListView26), all over the file functions of FileSys.
//
// - Directories are read on demand: the tree reads a directory's subdirectories when the
//   node is first expanded (and peeks one level below, to know which of them get a "+"),
//   the list view when its Directory is set or Refresh is called. Nothing is watched: a
//   change on disk shows after Refresh (tree: Collapse and Expand again).
// - Hidden entries (names starting with '.') and system entries (devices, sockets, links
//   that loop) are left out.
// - Every entry carries an icon by its kind (TLsIconKind): folders, and files by their
//   extension ignoring case; the icons are drawn, not loaded.
// - The list view has the columns Name, Size, Type and Modified. Folders always come
//   before files; within each, the entries are sorted by the sort column (clicking a
//   column header sorts by it, clicking it again reverses the order); names compare
//   ignoring ASCII case, equal keys fall back to the name.
// - Paths handed out have '/' separators and no trailing '/' (except the root "/").
//
// Main thread only, like all controls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexalib/platform/Controls.h"
#include "vexalib/platform/StdCtrls.h"

namespace vexa::LsFileExplorer {

using Controls::TShiftState;
using Graphics::TCanvas;
using Graphics::TRect;

VX_ENUM(TLsIconKind, ikFolder, ikOpenFolder, ikFile, ikText, ikImage, ikProgram, ikData)

// The icon of an entry: a folder, or a file's kind by its extension.
TLsIconKind IconKindOf(const std::string& Name, bool IsFolder);
// Draws the 16 x 16 icon with its top-left corner at (X, Y).
void DrawIcon(TCanvas& ACanvas, int32_t X, int32_t Y, TLsIconKind Kind);
// The text of the Type column ("Folder", "PNG File", "File").
std::string KindText(const std::string& Name, bool IsFolder);

// ---------------------------------------------------------------------------------------
// Directory tree

class TLsDirTree10 : public Controls::TWinControl {
  VX_CLASS(TLsDirTree10, Controls::TWinControl);

 public:
  // The directory at the top of the tree ("/" at first). Setting it starts a new tree
  // with only the root node read.
  const std::string& Root() const noexcept { return FRootPath; }
  void SetRoot(const std::string& Value);
  // The selected directory ("" when none). Setting it expands the way down to it from
  // the root and selects it; a directory outside the root or missing selects nothing.
  std::string Directory() const;
  void SetDirectory(const std::string& Value);
  // Reads the node's subdirectories when it has not yet, and shows them.
  void Expand(const std::string& Path);
  void Collapse(const std::string& Path);
  bool Expanded(const std::string& Path) const;
  // The shown rows, top first: two blanks of indent per level, "+ " (can expand),
  // "- " (expanded) or "  " (no subdirectories), then the name ("/" for the root).
  std::vector<std::string> Rows() const;
  // How many directories the tree has read so far (for checking that it reads on demand).
  int32_t ReadCount() const noexcept { return FReadCount; }
  int32_t RowHeight() const noexcept { return 18; }

  // The selection changed.
  System::TNotifyEvent OnChange;

  intptr_t DialogCode() const override { return Controls::DLGC_WANTARROWS; }
  void BeforeDestruction() override;

  static void DeclareProps(TypInfo::TPropDecl<TLsDirTree10>& p) {
    p.Prop<&TLsDirTree10::Root, &TLsDirTree10::SetRoot>("Root");
    p.Prop<&TLsDirTree10::OnChange>("OnChange");
  }

  struct TNode;

 protected:
  explicit TLsDirTree10(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;
  // Up and Down move the selection; Right expands (or goes to the first child), Left
  // collapses (or goes to the parent); Home and End go to the first and last row.
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  // A click on "+"/"-" expands or collapses; on the row, selects it.
  void MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DblClick() override;

 private:
  void ReadChildren(TNode* Node);
  TNode* Find(const std::string& Path) const;
  std::vector<TNode*> VisibleNodes() const;
  void Select(TNode* Node);
  void MakeVisible(int32_t Row);

  std::unique_ptr<TNode> FRoot;
  std::string FRootPath = "/";
  TNode* FSelected = nullptr;
  int32_t FTopRow = 0;
  int32_t FReadCount = 0;
};

// ---------------------------------------------------------------------------------------
// Directory combo

// A drop-down list of the current directory and every directory above it, each indented
// by its depth; choosing one makes it the Directory and runs OnChange.
class TLsDirTreeCombo26 : public StdCtrls::TCustomComboBox {
  VX_CLASS(TLsDirTreeCombo26, StdCtrls::TCustomComboBox);

 public:
  // The chosen directory (the current directory of the process at first).
  const std::string& Directory() const noexcept { return FDirectory; }
  // A missing directory changes nothing and gives false.
  bool SetDirectory(const std::string& Value);
  void SetDirectoryProp(const std::string& Value) { SetDirectory(Value); }

  static void DeclareProps(TypInfo::TPropDecl<TLsDirTreeCombo26>& p) {
    p.Prop<&TLsDirTreeCombo26::Directory, &TLsDirTreeCombo26::SetDirectoryProp>("Directory");
    p.Prop<&StdCtrls::TCustomComboBox::OnChange>("OnChange");
  }

 protected:
  explicit TLsDirTreeCombo26(Classes::TComponent* AOwner);
  void Select() override;
  void Paint(TCanvas& ACanvas) override;

 private:
  void Fill();
  std::string FDirectory;
  std::vector<std::string> FPaths;  // the directory of each item
};

// ---------------------------------------------------------------------------------------
// File list view

VX_ENUM(TLsColumn, lcName, lcSize, lcType, lcModified)

class TLsFileListView26 : public Controls::TWinControl {
  VX_CLASS(TLsFileListView26, Controls::TWinControl);

 public:
  struct TEntry {
    std::string Name;
    bool IsFolder = false;
    int64_t Size = 0;
    double Modified = 0;  // local date-time
    TLsIconKind Icon = ikFile;
  };

  // The directory shown; setting it reads it (a missing directory shows nothing).
  const std::string& Directory() const noexcept { return FDirectory; }
  void SetDirectory(const std::string& Value);
  // Files shown: a mask such as "*.vxf" or "*.txt;*.log" (ignoring case); "*" for all.
  const std::string& Mask() const noexcept { return FMask; }
  void SetMask(const std::string& Value);
  bool ShowFolders() const noexcept { return FShowFolders; }
  void SetShowFolders(bool Value);
  // Reads the directory again, keeping the selected name when it is still there.
  void Refresh();

  TLsColumn SortColumn() const noexcept { return FSortColumn; }
  bool SortDescending() const noexcept { return FDescending; }
  void SetSort(TLsColumn Column, bool Descending);
  // As a click on the column's header: that column ascending, or the order reversed
  // when it is already the sort column.
  void ClickColumn(TLsColumn Column);

  const std::vector<TEntry>& Entries() const noexcept { return FEntries; }
  // The selected entry (-1: none) and its full path ("" when none).
  int32_t ItemIndex() const noexcept { return FItemIndex; }
  void SetItemIndex(int32_t Value);
  std::string SelectedPath() const;
  // The text of a cell: the name, the size ("12 KB", "" for folders), the type, the
  // modification time ("yyyy-mm-dd hh:nn").
  std::string CellText(int32_t Index, TLsColumn Column) const;
  int32_t ColumnWidth(TLsColumn Column) const;
  int32_t RowHeight() const noexcept { return 18; }

  System::TNotifyEvent OnChange;     // the selection changed
  System::TNotifyEvent OnDirectory;  // the directory changed (a folder was opened)
  System::TNotifyEvent OnOpenFile;   // Enter or a double click on a file

  intptr_t DialogCode() const override { return Controls::DLGC_WANTARROWS; }

  static void DeclareProps(TypInfo::TPropDecl<TLsFileListView26>& p) {
    p.Prop<&TLsFileListView26::Directory, &TLsFileListView26::SetDirectory>("Directory");
    p.Prop<&TLsFileListView26::Mask, &TLsFileListView26::SetMask>("Mask");
    p.Prop<&TLsFileListView26::ShowFolders, &TLsFileListView26::SetShowFolders>("ShowFolders");
    p.Prop<&TLsFileListView26::OnChange>("OnChange");
    p.Prop<&TLsFileListView26::OnDirectory>("OnDirectory");
    p.Prop<&TLsFileListView26::OnOpenFile>("OnOpenFile");
  }

 protected:
  explicit TLsFileListView26(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;
  // Up, Down, Home, End, Page Up and Page Down move the selection; Enter opens a folder
  // (or runs OnOpenFile for a file); Backspace opens the parent directory.
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  // A click on a header sorts; on a row, selects it.
  void MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DblClick() override;

 private:
  void Read();
  void Sort();
  void Open(int32_t Index);
  void MakeVisible(int32_t Index);
  int32_t VisibleRows() const;

  std::string FDirectory;
  std::string FMask = "*";
  bool FShowFolders = true;
  TLsColumn FSortColumn = lcName;
  bool FDescending = false;
  std::vector<TEntry> FEntries;
  int32_t FItemIndex = -1;
  int32_t FTopIndex = 0;
};

// Registers the three controls on the palette page "File Utils".
void Register();

}  // namespace vexa::LsFileExplorer
