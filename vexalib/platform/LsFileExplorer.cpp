// LsFileExplorer: the directory tree, the directory combo and the file list view.
#include "vexalib/platform/LsFileExplorer.h"

#include <algorithm>
#include <cstdio>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/internal/StdCtrlsParts.h"

namespace vexa::LsFileExplorer {

using namespace Graphics;
using StdCtrls::Parts::Fill;
using StdCtrls::Parts::TextIn;

namespace {

// Implements three controls for browsing directories on top of a few shared path helpers and one
// directory enumerator. The tree keeps heap-allocated nodes that are filled in on demand;
// painting, keys and clicks all work from the flat row list that VisibleNodes rebuilds on each
// call. The combo keeps a vector of paths parallel to its items and rebuilds both together. The
// list view runs from Read to Sort to painting, and holds its selection as an index into the
// sorted entries, so that index must be found again by name after a reorder. Directories set from
// outside pass through CleanPath first, and the later prefix and equality tests rely on that form.
constexpr int32_t IconSize = 16;
constexpr int32_t Indent = 16;
constexpr int32_t HeaderHeight = 20;

// "/a/b/" -> "/a/b"; "" and "/" stay; '\' becomes '/'.
std::string CleanPath(std::string P) {
  // Separators are unified before the trimming loop, so a trailing '\' is removed as well: "a\b\"
  // becomes "a/b".
  std::replace(P.begin(), P.end(), '\\', '/');
  while (P.size() > 1 && P.back() == '/') P.pop_back();
  return P;
}

// The root already ends in '/', so it is a case of its own: "/" and "a" give "/a", not "//a",
// which would not compare equal to a cleaned path.
std::string JoinPath(const std::string& Dir, const std::string& Name) {
  return Dir == "/" ? "/" + Name : Dir + "/" + Name;
}

// "/a/b" gives "/a"; "/a" and a name without a slash give "/". The parent of "/" is "/" again, so
// a loop that climbs with this needs its own stop.
std::string ParentOf(const std::string& Path) {
  const auto slash = Path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return Path.substr(0, slash);
}

// The visible entries of Dir: subdirectories (Folders) or files matching one of Masks.
template <class F>
void ForEachEntry(const std::string& Dir, F&& Fn) {
  // The search record is local, so calls can nest: ReadChildren calls HasSubDirs, which starts a
  // second search, from inside its own callback.
  FileSys::TSearchRec rec;
  // A failed FindFirst counts as an empty directory: Fn is not called and the caller gets no
  // error.
  if (FileSys::FindFirst(JoinPath(Dir, "*"), FileSys::faDirectory, rec) != 0) return;
  do {
    // These two name the directory itself and its parent; as folders they would make HasSubDirs
    // true for a directory without subdirectories and let the tree descend into itself. Further
    // filtering is left to Fn.
    if (rec.Name == "." || rec.Name == "..") continue;
    Fn(rec);
  } while (FileSys::FindNext(rec) == 0);
  FileSys::FindClose(rec);
}

bool IsFolder(const FileSys::TSearchRec& R) { return (R.Attr & FileSys::faDirectory) != 0; }

// ForEachEntry has no early exit, so the whole directory is walked even after a folder has been
// found.
bool HasSubDirs(const std::string& Dir) {
  bool any = false;
  ForEachEntry(Dir, [&](const FileSys::TSearchRec& R) { any = any || IsFolder(R); });
  return any;
}

// Splits Masks at ';' and trims each piece. With "*.txt; *.log" (12 characters) the pieces are 0
// to 5 and 6 to 12, then start becomes 13 and the loop ends. Empty pieces are skipped, so an empty
// mask list matches nothing.
bool MatchesAnyMask(const std::string& Name, const std::string& Masks) {
  std::size_t start = 0;
  while (start <= Masks.size()) {
    // find gives npos for the last piece; min turns that into the end of the string.
    const std::size_t end = std::min(Masks.find(';', start), Masks.size());
    const std::string mask = SysUtils::Trim(Masks.substr(start, end - start));
    if (!mask.empty() && FileSys::MatchesMask(Name, mask)) return true;
    start = end + 1;
  }
  return false;
}

// Maps an extension to an icon kind. Ext must be lower case and include the dot, because
// IconKindOf compares it with a lowered extension that still has its dot.
struct TKindRow {
  const char* Ext;
  TLsIconKind Kind;
};
const TKindRow Kinds[] = {
    {".txt", ikText}, {".log", ikText}, {".ini", ikText}, {".asc", ikText}, {".lng", ikText},
    {".dfm", ikText}, {".csv", ikText}, {".png", ikImage}, {".bmp", ikImage}, {".jpg", ikImage},
    {".svg", ikImage}, {".sh", ikProgram}, {".exe", ikProgram}, {".so", ikProgram}, {".vxf", ikData},
    {".met", ikData}, {".seq", ikData}, {".smp", ikData}, {".chr", ikData},
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Icons

TLsIconKind IconKindOf(const std::string& Name, bool IsFolder) {
  // Folders are decided before the extension is looked at, so a folder called "a.txt" still gets
  // the folder icon. ikOpenFolder is not returned here; the tree picks it while painting.
  if (IsFolder) return ikFolder;
  const std::string ext = SysUtils::LowerCase(FileSys::ExtractFileExt(Name));
  for (const auto& k : Kinds)
    if (ext == k.Ext) return k.Kind;
  return ikFile;
}

std::string KindText(const std::string& Name, bool IsFolder) {
  if (IsFolder) return "Folder";
  std::string ext = FileSys::ExtractFileExt(Name);
  // Covers both no extension and a lone dot, so substr(1) below has at least one character to work
  // on.
  if (ext.size() < 2) return "File";
  return SysUtils::UpperCase(ext.substr(1)) + " File";
}

// Leaves the pen and brush colours of the canvas changed, so callers set their own before drawing
// further.
void DrawIcon(TCanvas& C, int32_t X, int32_t Y, TLsIconKind Kind) {
  C.Pen()->SetColor(clBlack);
  if (Kind == ikFolder || Kind == ikOpenFolder) {
    C.Brush()->SetColor(TColor(0x40C0F0));  // yellow (BGR)
    C.Polygon({{X + 1, Y + 3}, {X + 6, Y + 3}, {X + 7, Y + 5}, {X + 14, Y + 5}, {X + 14, Y + 13}, {X + 1, Y + 13}});
    if (Kind == ikOpenFolder) {
      C.Brush()->SetColor(TColor(0x80E0FF));
      // The front flap is drawn over the folder body, so it has to come second.
      C.Polygon({{X + 3, Y + 7}, {X + 15, Y + 7}, {X + 13, Y + 13}, {X + 1, Y + 13}});
    }
    return;
  }
  // A page with a folded corner; its band says the kind.
  C.Brush()->SetColor(clWhite);
  C.Polygon({{X + 3, Y + 1}, {X + 10, Y + 1}, {X + 13, Y + 4}, {X + 13, Y + 14}, {X + 3, Y + 14}});
  C.MoveTo(X + 10, Y + 1);
  C.LineTo(X + 10, Y + 4);
  C.LineTo(X + 13, Y + 4);
  TColor band = clNone;
  switch (Kind) {
    case ikText: band = TColor(0x808080); break;    // grey lines
    case ikImage: band = TColor(0x30A030); break;   // green
    case ikProgram: band = TColor(0x2020C0); break; // red
    case ikData: band = TColor(0xC06020); break;    // blue
    default: break;
  }
  // Plain files keep clNone and stay a blank page; the other kinds get four lines, at Y + 6, 8, 10
  // and 12.
  if (band != clNone) {
    for (int32_t y = Y + 6; y <= Y + 12; y += 2) StdCtrls::Parts::HLine(C, X + 5, X + 12, y, band);
  }
}

// ---------------------------------------------------------------------------------------
// TLsDirTree10

struct TLsDirTree10::TNode {
  std::string Name;
  // Full path, built with JoinPath from the parent's; SetDirectory compares it with its cleaned
  // target to know when it has arrived.
  std::string Path;
  TNode* Parent = nullptr;
  int32_t Level = 0;
  // Set once Children has been filled; false means the contents are unknown, not that there are
  // none.
  bool Read = false;
  bool CanExpand = true;  // until read: a peek at the parent's reading said so
  // Kept when an ancestor is collapsed, so expanding the ancestor again shows the subtree as it
  // was.
  bool IsExpanded = false;
  std::vector<std::unique_ptr<TNode>> Children;
};

TLsDirTree10::TLsDirTree10(Classes::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 200, 240);
  SetColor(clWindow);
  SetTabStop(true);
  SetRoot("/");
}

void TLsDirTree10::BeforeDestruction() {
  // FSelected points into the tree owned by FRoot, so it is cleared before the nodes are freed.
  FSelected = nullptr;
  FRoot.reset();
  inherited::BeforeDestruction();
}

// Replaces the whole tree, which invalidates every TNode pointer taken earlier. The new root is
// unread and collapsed, and shows "+" through the default of CanExpand until ReadChildren finds
// out. The selection is dropped without running OnChange, and FReadCount keeps counting across
// roots.
void TLsDirTree10::SetRoot(const std::string& Value) {
  FRootPath = CleanPath(Value.empty() ? "/" : Value);
  FRoot = std::make_unique<TNode>();
  FRoot->Path = FRootPath;
  FRoot->Name = FRootPath == "/" ? "/" : FileSys::ExtractFileName(FRootPath);
  FSelected = nullptr;
  FTopRow = 0;
  Invalidate();
}

// Fills Children at most once per node; later calls return at once and leave existing node
// pointers valid. Each subdirectory found is itself enumerated by HasSubDirs to decide its "+", so
// the cost grows with the number of children. Those peeks are not counted in FReadCount.
void TLsDirTree10::ReadChildren(TNode* Node) {
  if (Node->Read) return;
  Node->Read = true;
  ++FReadCount;
  ForEachEntry(Node->Path, [&](const FileSys::TSearchRec& R) {
    if (!IsFolder(R)) return;
    auto child = std::make_unique<TNode>();
    child->Name = R.Name;
    child->Path = JoinPath(Node->Path, R.Name);
    child->Parent = Node;
    child->Level = Node->Level + 1;
    child->CanExpand = HasSubDirs(child->Path);
    Node->Children.push_back(std::move(child));
  });
  // Replaces the earlier guess with the real result, so a directory that turns out to have no
  // subdirectories loses its "+".
  Node->CanExpand = !Node->Children.empty();
}

// Walks down one path component at a time through nodes already read, and reads nothing itself.
// With root "/" and "/a/b" it looks for "a" under the root, then for "b" under that. Gives null
// for a path outside the root or below a directory not yet read.
TLsDirTree10::TNode* TLsDirTree10::Find(const std::string& Path) const {
  const std::string p = CleanPath(Path);
  TNode* node = FRoot.get();
  if (p == node->Path) return node;
  // The trailing '/' makes the prefix stop at a component boundary; without it, root "/a" would
  // accept "/ab".
  const std::string prefix = node->Path == "/" ? "/" : node->Path + "/";
  if (p.compare(0, prefix.size(), prefix) != 0) return nullptr;
  std::size_t pos = prefix.size();
  while (node && pos <= p.size()) {
    const std::size_t end = std::min(p.find('/', pos), p.size());
    const std::string name = p.substr(pos, end - pos);
    TNode* next = nullptr;
    for (const auto& c : node->Children)
      if (c->Name == name) next = c.get();
    node = next;
    // The last component was just handled, so node is the answer, or null when no child had that
    // name.
    if (end == p.size()) return node;
    pos = end + 1;
  }
  return nullptr;
}

// Works only on a node that Find can reach, and does not open its ancestors; SetDirectory does
// that.
void TLsDirTree10::Expand(const std::string& Path) {
  TNode* node = Find(Path);
  if (!node) return;
  ReadChildren(node);
  // Follows CanExpand as ReadChildren left it, so an expanded node always has at least one child.
  node->IsExpanded = node->CanExpand;
  Invalidate();
}

void TLsDirTree10::Collapse(const std::string& Path) {
  TNode* node = Find(Path);
  if (!node || !node->IsExpanded) return;
  // Cleared before Select runs, so that Select computes the row positions from the collapsed tree.
  node->IsExpanded = false;
  // A selection inside the collapsed part moves up to the node.
  for (TNode* s = FSelected; s; s = s->Parent)
    if (s->Parent == node) {
      // Climbing from the selection finds it at any depth: with "/a/b/c" selected, collapsing "/a"
      // stops at "/a/b", whose parent is the node. OnChange runs through Select.
      Select(node);
      break;
    }
  Invalidate();
}

bool TLsDirTree10::Expanded(const std::string& Path) const {
  const TNode* node = Find(Path);
  return node && node->IsExpanded;
}

std::string TLsDirTree10::Directory() const { return FSelected ? FSelected->Path : ""; }

// Unlike Find, reads directories as it descends. The target itself is selected but not expanded.
// When the walk fails midway, the ancestors already opened stay open and the selection is cleared.
void TLsDirTree10::SetDirectory(const std::string& Value) {
  const std::string p = CleanPath(Value);
  if (!FileSys::DirectoryExists(p)) return Select(nullptr);
  // Expand each ancestor from the root down, reading only the directories on the way.
  TNode* node = FRoot.get();
  const std::string prefix = node->Path == "/" ? "/" : node->Path + "/";
  if (p != node->Path && p.compare(0, prefix.size(), prefix) != 0) return Select(nullptr);
  std::size_t pos = prefix.size();
  while (node->Path != p) {
    // The children must be read before they are searched; each ancestor is expanded so that the
    // target has a visible row by the time Select scrolls to it.
    ReadChildren(node);
    node->IsExpanded = node->CanExpand;
    const std::size_t end = std::min(p.find('/', pos), p.size());
    const std::string name = p.substr(pos, end - pos);
    TNode* next = nullptr;
    for (const auto& c : node->Children)
      if (c->Name == name) next = c.get();
    if (!next) return Select(nullptr);
    node = next;
    pos = end + 1;
  }
  Select(node);
}

// Walks the tree depth first with an explicit stack. Children are pushed last to first so that the
// first one is popped next, which gives top-to-bottom display order. The root is always included,
// so the result has at least one row.
std::vector<TLsDirTree10::TNode*> TLsDirTree10::VisibleNodes() const {
  std::vector<TNode*> out;
  std::vector<TNode*> stack{FRoot.get()};
  while (!stack.empty()) {
    TNode* n = stack.back();
    stack.pop_back();
    out.push_back(n);
    if (n->IsExpanded)
      for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) stack.push_back(it->get());
  }
  return out;
}

std::vector<std::string> TLsDirTree10::Rows() const {
  std::vector<std::string> rows;
  for (const TNode* n : VisibleNodes()) {
    const char* sign = n->IsExpanded ? "- " : n->CanExpand ? "+ " : "  ";
    rows.push_back(std::string(2 * n->Level, ' ') + sign + n->Name);
  }
  return rows;
}

// Every selection change ends here. Choosing the same node again does nothing, not even a scroll;
// null clears the selection and still runs OnChange.
void TLsDirTree10::Select(TNode* Node) {
  if (Node == FSelected) return;
  FSelected = Node;
  if (Node) {
    const auto rows = VisibleNodes();
    const auto it = std::find(rows.begin(), rows.end(), Node);
    if (it != rows.end()) MakeVisible(int32_t(it - rows.begin()));
  }
  Invalidate();
  OnChange(this);
}

// Scrolls by the least amount that shows Row. At a height of 240, (240 - 4) / 18 gives 13 full
// rows, so going to row 13 from the top sets FTopRow to 1. The 4 is the border above and below.
void TLsDirTree10::MakeVisible(int32_t Row) {
  const int32_t visible = std::max(1, (Height() - 4) / RowHeight());
  if (Row < FTopRow) FTopRow = Row;
  if (Row >= FTopRow + visible) FTopRow = Row - visible + 1;
}

void TLsDirTree10::KeyDown(uint16_t& Key, TShiftState Shift) {
  const auto rows = VisibleNodes();
  // Without a selection, find returns the end and at equals n; Up and Down test for that and start
  // at the first row.
  int32_t at = int32_t(std::find(rows.begin(), rows.end(), FSelected) - rows.begin());
  const int32_t n = int32_t(rows.size());
  switch (Key) {
    case Controls::VK_DOWN: Select(rows[std::min(n - 1, at == n ? 0 : at + 1)]); break;
    case Controls::VK_UP: Select(rows[at == n ? 0 : std::max(0, at - 1)]); break;
    case Controls::VK_HOME: Select(rows.front()); break;
    case Controls::VK_END: Select(rows.back()); break;
    case Controls::VK_RIGHT:
      if (!FSelected) break;
      if (!FSelected->IsExpanded) {
        Expand(FSelected->Path);
      } else if (!FSelected->Children.empty()) {
        Select(FSelected->Children.front().get());
      }
      break;
    case Controls::VK_LEFT:
      if (!FSelected) break;
      if (FSelected->IsExpanded)
        Collapse(FSelected->Path);
      else if (FSelected->Parent)
        Select(FSelected->Parent);
      break;
    default: return inherited::KeyDown(Key, Shift);
  }
  // Zero marks the key as handled; keys passed to the inherited method keep their value.
  Key = 0;
}

void TLsDirTree10::MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != Controls::mbLeft) return;
  if (CanFocus()) SetFocus();
  const auto rows = VisibleNodes();
  const int32_t row = FTopRow + (Y - 2) / RowHeight();
  // Y is tested as well as the row, because integer division rounds toward zero and would turn Y =
  // 0 or 1 into the first row.
  if (Y < 2 || row >= int32_t(rows.size())) return;
  TNode* node = rows[row];
  const int32_t signLeft = 2 + node->Level * Indent;
  // The sensitive zone is the whole indent column, wider than the box drawn in it. A press that is
  // part of a double click is not treated as a toggle and goes on to select the row.
  if (X >= signLeft && X < signLeft + Indent && !Shift.Contains(Controls::ssDouble)) {
    if (node->IsExpanded)
      Collapse(node->Path);
    else
      Expand(node->Path);
    return;
  }
  Select(node);
}

void TLsDirTree10::DblClick() {
  inherited::DblClick();
  if (!FSelected) return;
  if (FSelected->IsExpanded)
    Collapse(FSelected->Path);
  else
    Expand(FSelected->Path);
}

void TLsDirTree10::Paint(TCanvas& C) {
  TRect r = Rect(0, 0, Width(), Height());
  Fill(C, r, EffectiveColor());
  StdCtrls::DrawSunkenEdge(C, r, true);
  const auto rows = VisibleNodes();
  const TRect area = Rect(2, 2, Width() - 2, Height() - 2);
  for (int32_t i = FTopRow; i < int32_t(rows.size()); ++i) {
    const int32_t y = area.Top + (i - FTopRow) * RowHeight();
    if (y >= area.Bottom) break;
    const TNode* n = rows[i];
    const int32_t x = area.Left + n->Level * Indent;
    if (n->IsExpanded || n->CanExpand) {
      // The expand box with "+" or "-".
      const TRect box = Rect(x + 4, y + 5, x + 13, y + 14);
      C.Brush()->SetColor(clWindow);
      C.Pen()->SetColor(clGrayText);
      C.Rectangle(box);
      StdCtrls::Parts::HLine(C, box.Left + 2, box.Right - 2, y + 9, clWindowText);
      if (!n->IsExpanded) StdCtrls::Parts::VLine(C, x + 8, box.Top + 2, box.Bottom - 2, clWindowText);
    }
    DrawIcon(C, x + Indent, y + 1, n->IsExpanded ? ikOpenFolder : ikFolder);
    const int32_t tx = x + Indent + IconSize + 4;
    const std::string& name = n->Name;
    TRect tr = Rect(tx - 2, y, std::min(area.Right, tx + C.TextWidth(name) + 2), y + RowHeight());
    const bool selected = n == FSelected;
    // The selection stays visible without focus, in the button colour instead of the highlight
    // colour.
    if (selected) Fill(C, tr, Focused() ? clHighlight : clBtnFace);
    TextIn(C, IntersectRect(tr, area), tx, y + (RowHeight() - C.TextHeight(name)) / 2, name,
           selected && Focused() ? clHighlightText : clWindowText);
  }
}

// ---------------------------------------------------------------------------------------
// TLsDirTreeCombo26

TLsDirTreeCombo26::TLsDirTreeCombo26(Classes::TComponent* AOwner) : TCustomComboBox(AOwner) {
  SetStyle(StdCtrls::csDropDownList);
  SetBounds(0, 0, 200, 21);
  FDirectory = CleanPath(FileSys::GetCurrentDir());
  Fill();
}

// Rebuilds the list but does not run OnChange itself; that is done in Select, for a choice from
// the list.
bool TLsDirTreeCombo26::SetDirectory(const std::string& Value) {
  const std::string p = CleanPath(Value);
  if (p.empty() || !FileSys::DirectoryExists(p)) return false;
  FDirectory = p;
  Fill();
  return true;
}

// For "/a/b" FPaths becomes "/", "/a", "/a/b" and the items "/", "  a", "    b". The two lists
// must stay parallel, since Select uses the item index to look up the path.
void TLsDirTreeCombo26::Fill() {
  // The chain from "/" down to the directory, each item indented by its depth.
  FPaths.clear();
  for (std::string p = FDirectory;; p = ParentOf(p)) {
    FPaths.insert(FPaths.begin(), p);
    // ParentOf("/") is "/" again, so the loop has to end here; an empty path ends it too.
    if (p == "/" || p.empty()) break;
  }
  Items()->BeginUpdate();
  Items()->Clear();
  for (std::size_t i = 0; i < FPaths.size(); ++i)
    Items()->Add(std::string(2 * i, ' ') + (i == 0 ? "/" : FileSys::ExtractFileName(FPaths[i])));
  Items()->EndUpdate();
  // The directory itself is the deepest, and therefore last, item.
  SetItemIndex(int32_t(FPaths.size()) - 1);
}

void TLsDirTreeCombo26::Select() {
  const int32_t i = ItemIndex();
  // Choosing the directory already shown skips the rebuild and the OnChange call below.
  if (i >= 0 && i < int32_t(FPaths.size()) && FPaths[i] != FDirectory) {
    FDirectory = FPaths[i];
    // Drops the items below the chosen directory: picking "/a" while in "/a/b" leaves "/" and
    // "/a".
    Fill();
    inherited::Select();
    OnChange(this);
    return;
  }
  inherited::Select();
}

void TLsDirTreeCombo26::Paint(TCanvas& C) {
  inherited::Paint(C);
  // The folder icon in front of the text of the edit part.
  if (!DroppedDown()) DrawIcon(C, Width() - 36, (EditHeight() - IconSize) / 2, ikFolder);
}

// ---------------------------------------------------------------------------------------
// TLsFileListView26

TLsFileListView26::TLsFileListView26(Classes::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 400, 240);
  SetColor(clWindow);
  SetTabStop(true);
}

// The selection is reset before Read, so that Sort does not carry an old index over to the new
// entries. OnDirectory runs on each call, even for the same or a missing directory, once the
// entries are in place.
void TLsFileListView26::SetDirectory(const std::string& Value) {
  FDirectory = CleanPath(Value);
  FItemIndex = -1;
  FTopIndex = 0;
  Read();
  OnDirectory(this);
}

void TLsFileListView26::SetMask(const std::string& Value) {
  FMask = Value.empty() ? "*" : Value;
  Refresh();
}

void TLsFileListView26::SetShowFolders(bool Value) {
  FShowFolders = Value;
  Refresh();
}

void TLsFileListView26::Refresh() {
  // The name is saved before Read, because afterwards the old index would refer to a different
  // list. The loop below then overrides whatever selection Sort came up with; OnChange does not
  // run.
  const std::string keep = FItemIndex >= 0 ? FEntries[FItemIndex].Name : "";
  Read();
  FItemIndex = -1;
  for (std::size_t i = 0; i < FEntries.size(); ++i)
    if (FEntries[i].Name == keep) FItemIndex = int32_t(i);
}

void TLsFileListView26::Read() {
  FEntries.clear();
  if (!FDirectory.empty()) {
    ForEachEntry(FDirectory, [&](const FileSys::TSearchRec& R) {
      const bool folder = IsFolder(R);
      // The masks apply to files only; folders depend on FShowFolders alone.
      if (folder ? !FShowFolders : !MatchesAnyMask(R.Name, FMask)) return;
      FEntries.push_back({R.Name, folder, R.Size, double(R.TimeStamp), IconKindOf(R.Name, folder)});
    });
  }
  Sort();
}

// Reorders the entries, then finds the selected one again by name, so the selection follows its
// entry to the new position.
void TLsFileListView26::Sort() {
  const std::string selected = FItemIndex >= 0 && FItemIndex < int32_t(FEntries.size()) ? FEntries[FItemIndex].Name : "";
  auto key = [this](const TEntry& A, const TEntry& B) -> int {
    switch (FSortColumn) {
      case lcSize: return A.Size < B.Size ? -1 : A.Size > B.Size;
      case lcType: return SysUtils::CompareText(KindText(A.Name, A.IsFolder), KindText(B.Name, B.IsFolder));
      case lcModified: return A.Modified < B.Modified ? -1 : A.Modified > B.Modified;
      default: return 0;
    }
  };
  std::stable_sort(FEntries.begin(), FEntries.end(), [&](const TEntry& A, const TEntry& B) {
    // Decided before the direction is applied, so folders stay on top in descending order too.
    if (A.IsFolder != B.IsFolder) return A.IsFolder;
    int c = key(A, B);
    if (c == 0) c = SysUtils::CompareText(A.Name, B.Name);
    // Names that differ only in case compare equal above; this byte comparison gives them a fixed
    // order.
    if (c == 0) c = A.Name.compare(B.Name);
    // Both directions use a strict comparison, so equal entries give false, as std::stable_sort
    // requires.
    return FDescending ? c > 0 : c < 0;
  });
  FItemIndex = -1;
  for (std::size_t i = 0; i < FEntries.size(); ++i)
    if (!selected.empty() && FEntries[i].Name == selected) FItemIndex = int32_t(i);
  Invalidate();
}

void TLsFileListView26::SetSort(TLsColumn Column, bool Descending) {
  FSortColumn = Column;
  FDescending = Descending;
  Sort();
}

// Descending is chosen only when the column is already sorted ascending; a different column always
// starts ascending.
void TLsFileListView26::ClickColumn(TLsColumn Column) { SetSort(Column, Column == FSortColumn && !FDescending); }

void TLsFileListView26::SetItemIndex(int32_t Value) {
  // An index out of range clears the selection rather than moving to the nearest entry; KeyDown
  // does its own clamping.
  if (Value < -1 || Value >= int32_t(FEntries.size())) Value = -1;
  if (Value == FItemIndex) return;
  FItemIndex = Value;
  if (Value >= 0) MakeVisible(Value);
  Invalidate();
  OnChange(this);
}

std::string TLsFileListView26::SelectedPath() const {
  return FItemIndex >= 0 ? JoinPath(FDirectory, FEntries[FItemIndex].Name) : "";
}

std::string TLsFileListView26::CellText(int32_t Index, TLsColumn Column) const {
  // at throws std::out_of_range for a bad index, including the -1 that means no selection.
  const TEntry& e = FEntries.at(std::size_t(Index));
  switch (Column) {
    case lcName: return e.Name;
    case lcSize:
      if (e.IsFolder) return "";
      // Rounds up to whole kilobytes: 0 bytes give 0 KB, 1 byte gives 1 KB and 1025 bytes give 2
      // KB.
      return std::to_string((e.Size + 1023) / 1024) + " KB";
    case lcType: return KindText(e.Name, e.IsFolder);
    case lcModified: return DateTime::FormatDateTime("yyyy-mm-dd hh:nn", e.Modified);
  }
  return "";
}

int32_t TLsFileListView26::ColumnWidth(TLsColumn Column) const {
  switch (Column) {
    // The name column takes what the borders and the fixed columns leave: 126 at a width of 400.
    // Below a width of 354 it stays at 80 and the columns on the right are cut off.
    case lcName: return std::max(80, Width() - 4 - 70 - 90 - 110);
    case lcSize: return 70;
    case lcType: return 90;
    case lcModified: return 110;
  }
  return 0;
}

// At a height of 240 this is (240 - 4 - 20) / 18 = 12. The minimum of 1 keeps paging and scrolling
// working in a very low control.
int32_t TLsFileListView26::VisibleRows() const { return std::max(1, (Height() - 4 - HeaderHeight) / RowHeight()); }

void TLsFileListView26::MakeVisible(int32_t Index) {
  if (Index < FTopIndex) FTopIndex = Index;
  if (Index >= FTopIndex + VisibleRows()) FTopIndex = Index - VisibleRows() + 1;
}

void TLsFileListView26::Open(int32_t Index) {
  if (Index < 0 || Index >= int32_t(FEntries.size())) return;
  if (FEntries[Index].IsFolder)
    SetDirectory(JoinPath(FDirectory, FEntries[Index].Name));
  else
    OnOpenFile(this);
}

void TLsFileListView26::KeyDown(uint16_t& Key, TShiftState Shift) {
  const int32_t n = int32_t(FEntries.size());
  switch (Key) {
    // In an empty list n - 1 is -1, so the selection stays at none; with entries but no selection,
    // this goes to index 0.
    case Controls::VK_DOWN: SetItemIndex(std::min(n - 1, FItemIndex + 1)); break;
    // The lower bound is 0 when there are entries and -1 when there are none, so Up does not clear
    // an existing selection.
    case Controls::VK_UP: SetItemIndex(std::max(n ? 0 : -1, FItemIndex - 1)); break;
    case Controls::VK_HOME: SetItemIndex(n ? 0 : -1); break;
    case Controls::VK_END: SetItemIndex(n - 1); break;
    case Controls::VK_NEXT: SetItemIndex(std::min(n - 1, FItemIndex + VisibleRows())); break;
    case Controls::VK_PRIOR: SetItemIndex(std::max(n ? 0 : -1, FItemIndex - VisibleRows())); break;
    case Controls::VK_RETURN: Open(FItemIndex); break;
    case Controls::VK_BACK:
      if (FDirectory != "/" && !FDirectory.empty()) SetDirectory(ParentOf(FDirectory));
      break;
    default: return inherited::KeyDown(Key, Shift);
  }
  Key = 0;
}

void TLsFileListView26::MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != Controls::mbLeft) return;
  if (CanFocus()) SetFocus();
  if (Y < 2) return;
  if (Y < 2 + HeaderHeight) {
    int32_t left = 2;
    for (TLsColumn c : {lcName, lcSize, lcType, lcModified}) {
      if (X >= left && X < left + ColumnWidth(c)) return ClickColumn(c);
      left += ColumnWidth(c);
    }
    return;
  }
  const int32_t row = FTopIndex + (Y - 2 - HeaderHeight) / RowHeight();
  // A click below the last entry leaves the selection as it is.
  if (row < int32_t(FEntries.size())) SetItemIndex(row);
}

void TLsFileListView26::DblClick() {
  inherited::DblClick();
  Open(FItemIndex);
}

void TLsFileListView26::Paint(TCanvas& C) {
  TRect r = Rect(0, 0, Width(), Height());
  Fill(C, r, EffectiveColor());
  StdCtrls::DrawSunkenEdge(C, r, true);
  const TRect area = Rect(2, 2, Width() - 2, Height() - 2);
  // The header: a raised button per column, the sort column with its arrow.
  static const char* const Captions[] = {"Name", "Size", "Type", "Modified"};
  int32_t left = area.Left;
  for (TLsColumn c : {lcName, lcSize, lcType, lcModified}) {
    TRect h = IntersectRect(Rect(left, area.Top, left + ColumnWidth(c), area.Top + HeaderHeight), area);
    Fill(C, h, clBtnFace);
    TRect edge = h;
    StdCtrls::DrawRaisedEdge(C, edge);
    TextIn(C, h, h.Left + 6, h.Top + 3, Captions[c], clBtnText);
    if (c == FSortColumn)
      StdCtrls::Parts::Arrow(C, Rect(h.Right - 16, h.Top + 4, h.Right - 6, h.Bottom - 4),
                             FDescending ? StdCtrls::Parts::adDown : StdCtrls::Parts::adUp, clBtnShadow);
    left += ColumnWidth(c);
  }
  const TRect rows = Rect(area.Left, area.Top + HeaderHeight, area.Right, area.Bottom);
  for (int32_t i = FTopIndex; i < int32_t(FEntries.size()); ++i) {
    const int32_t y = rows.Top + (i - FTopIndex) * RowHeight();
    if (y >= rows.Bottom) break;
    const bool selected = i == FItemIndex;
    const TRect line = IntersectRect(Rect(rows.Left, y, rows.Right, y + RowHeight()), rows);
    if (selected) Fill(C, line, Focused() ? clHighlight : clBtnFace);
    const TColor text = selected && Focused() ? clHighlightText : clWindowText;
    DrawIcon(C, rows.Left + 2, y + 1, FEntries[i].Icon);
    int32_t x = rows.Left;
    for (TLsColumn c : {lcName, lcSize, lcType, lcModified}) {
      const TRect cell = IntersectRect(Rect(x, y, x + ColumnWidth(c) - 4, y + RowHeight()), line);
      const std::string s = CellText(i, c);
      // Sizes are aligned to the right edge of their cell, which ends 4 pixels before the next
      // column; names start after the icon.
      const int32_t tx = c == lcName ? x + IconSize + 6 : c == lcSize ? cell.Right - C.TextWidth(s) : x + 6;
      TextIn(C, cell, tx, y + (RowHeight() - C.TextHeight(s)) / 2, s, text);
      x += ColumnWidth(c);
    }
  }
}

// ---------------------------------------------------------------------------------------

void Register() {
  Classes::RegisterComponents("File Utils", {TLsDirTree10::StaticClass(), TLsDirTreeCombo26::StaticClass(),
                                             TLsFileListView26::StaticClass()});
}

}  // namespace vexa::LsFileExplorer
