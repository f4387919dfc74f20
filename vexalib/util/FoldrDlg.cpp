#include "vexalib/util/FoldrDlg.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Printers.h"
#include "vexalib/platform/SysUtils.h"

using namespace vexa::System;
using namespace vexa::Graphics;
using namespace vexa::StdCtrls;
using vexa::Classes::TComponent;
using vexa::Classes::TOperation;
using vexa::Controls::TControl;
using vexa::Controls::TWinControl;

namespace vexa::FoldrDlg {

namespace {

std::string GHomeDirectory;  // set by SetHomeDirectory; "" for $HOME

constexpr const char* DesktopName = "shell:Desktop";
constexpr const char* ControlPanelName = "shell:ControlPanel";
constexpr const char* PrintersName = "shell:Printers";
constexpr const char* NetworkName = "shell:Network";
constexpr const char* RecycleBinName = "shell:RecycleBin";
constexpr const char* Ellipsis = "...";

// The absolute form of a path: '\' as '/', relative to the current directory, "." and
// ".." resolved, no doubled or trailing separators ("/" for the root).
std::string NormalizePath(const std::string& APath) {
  std::string s = FileSys::ToOsPath(APath);
  if (s.empty()) return s;
  if (s[0] != '/') s = FileSys::GetCurrentDir() + "/" + s;
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = s.find('/', i);
    if (j == std::string::npos) j = s.size();
    std::string part = s.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    i = j + 1;
  }
  std::string r;
  for (const std::string& p : parts) r += "/" + p;
  return r.empty() ? "/" : r;
}

std::string Home() { return NormalizePath(HomeDirectory()); }

std::string InHome(const char* ARelative) {
  std::string home = Home();
  return home == "/" ? std::string("/") + ARelative : home + "/" + ARelative;
}

std::string LastPart(const std::string& APath) {
  std::size_t p = APath.rfind('/');
  return p == std::string::npos ? APath : APath.substr(p + 1);
}

TShellItem MakeItem(TShellItemKind AKind, std::string AName, std::string APath, std::string ADisplay, int32_t AImage) {
  TShellItem it;
  it.Kind = AKind;
  it.Name = std::move(AName);
  it.Path = std::move(APath);
  it.DisplayName = std::move(ADisplay);
  it.ImageIndex = AImage;
  return it;
}

TShellItem DesktopItem() { return MakeItem(ikDesktop, DesktopName, InHome("Desktop"), "Desktop", iiDesktop); }
TShellItem ComputerItem() { return MakeItem(ikComputer, "/", "/", "Computer", iiComputer); }
TShellItem ControlPanelItem() { return MakeItem(ikControlPanel, ControlPanelName, "", "Control Panel", iiControlPanel); }
TShellItem PrintersItem() { return MakeItem(ikPrinters, PrintersName, "", "Printers", iiPrinter); }
TShellItem NetworkItem() { return MakeItem(ikNetwork, NetworkName, "", "Network", iiNetwork); }
TShellItem RecycleBinItem() { return MakeItem(ikRecycleBin, RecycleBinName, "", "Recycle Bin", iiRecycleBin); }

// A file-system item of a normalized path.
TShellItem PathItem(const std::string& APath, bool ADirectory) {
  if (APath == "/") return ComputerItem();
  return ADirectory ? MakeItem(ikFolder, APath, APath, LastPart(APath), iiFolder)
                    : MakeItem(ikFile, APath, APath, LastPart(APath), iiFile);
}

std::vector<std::string> PrinterNames() {
  std::vector<std::string> names{Printers::PdfFilePrinterName};
  const std::string& queue = Printers::Printer()->Queue();
  if (!queue.empty() && queue != names.front()) names.push_back(queue);
  return names;
}

TShellItem PrinterItem(const std::string& AName) {
  return MakeItem(ikPrinter, std::string(PrintersName) + "/" + AName, "", AName, iiPrinter);
}

std::string HostName() {
  char buf[HOST_NAME_MAX + 1] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0 || !buf[0]) return "localhost";
  return buf;
}

TShellItem NetComputerItem(const std::string& AHost) {
  return MakeItem(ikNetComputer, std::string(NetworkName) + "/" + AHost, "", AHost, iiNetComputer);
}

// The folders (then, when asked, the files) of a directory, leaving out hidden entries.
std::vector<TShellItem> ListDirectory(const std::string& ADir, bool AIncludeFiles) {
  std::vector<TShellItem> folders;
  std::vector<TShellItem> files;
  const std::string base = ADir == "/" ? std::string() : ADir;
  FileSys::TSearchRec rec;
  if (FileSys::FindFirst(base + "/*", FileSys::faDirectory, rec) == 0) {
    do {
      if (rec.Name == "." || rec.Name == "..") continue;
      if (rec.Attr & FileSys::faDirectory)
        folders.push_back(PathItem(base + "/" + rec.Name, true));
      else if (AIncludeFiles)
        files.push_back(PathItem(base + "/" + rec.Name, false));
    } while (FileSys::FindNext(rec) == 0);
    FileSys::FindClose(rec);
  }
  folders.insert(folders.end(), files.begin(), files.end());
  return folders;
}

// Cuts S to at most N bytes without splitting a UTF-8 sequence.
std::string Prefix(const std::string& S, std::size_t N) {
  while (N > 0 && N < S.size() && (static_cast<unsigned char>(S[N]) & 0xC0) == 0x80) --N;
  return S.substr(0, N);
}

// The longest Prefix(Head, n) + Tail that fits (Fits is monotonic in n), or "" when even
// Tail alone does not fit.
template <class F>
std::string LongestFitting(const std::string& Head, const std::string& Tail, F Fits) {
  if (!Fits(Tail)) return {};
  std::size_t lo = 0;
  std::size_t hi = Head.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi + 1) / 2;
    if (Fits(Prefix(Head, mid) + Tail))
      lo = mid;
    else
      hi = mid - 1;
  }
  return Prefix(Head, lo) + Tail;
}

// Text shortened to fit Width pixels of ACanvas's font.
std::string Shorten(TCanvas& ACanvas, const std::string& Text, int32_t Width, bool PathEllipsis) {
  auto fits = [&](const std::string& s) { return ACanvas.TextWidth(s) <= Width; };
  if (fits(Text)) return Text;
  if (PathEllipsis) {
    std::size_t sep = Text.find_last_of("/\\");
    if (sep != std::string::npos && sep > 0) {
      std::string r = LongestFitting(Text.substr(0, sep), Ellipsis + Text.substr(sep), fits);
      if (!r.empty()) return r;
    }
  }
  std::string r = LongestFitting(Text, Ellipsis, fits);
  return r.empty() ? std::string(Ellipsis) : r;
}

// The screen rectangle of a control.
TRect ScreenRect(const TWinControl* AControl) {
  TPoint p = AControl->Parent() ? AControl->Parent()->ClientToScreen(Point(AControl->Left(), AControl->Top()))
                                : Point(AControl->Left(), AControl->Top());
  return Bounds(p.X, p.Y, AControl->Width(), AControl->Height());
}

bool IsScreenForm(const Forms::TForm* AForm) {
  Forms::TScreen* screen = Forms::Screen();
  for (int i = 0; i < screen->FormCount(); ++i)
    if (screen->Forms(i) == AForm) return true;
  return false;
}

// Runs Action on a control with its OnClick put aside.
template <class C, class A>
void WithoutClick(C* AControl, A Action) {
  TNotifyEvent saved = AControl->OnClick;
  AControl->OnClick = nullptr;
  try {
    Action(AControl);
  } catch (...) {
    AControl->OnClick = saved;
    throw;
  }
  AControl->OnClick = saved;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Flags, special folders, the home directory

unsigned BrowseFlags(TFolderDialogOptions Options) noexcept {
  static constexpr unsigned Bits[] = {BIF_RETURNONLYFSDIRS,  BIF_DONTGOBELOWDOMAIN, BIF_STATUSTEXT,
                                      BIF_RETURNFSANCESTORS, BIF_BROWSEFORCOMPUTER, BIF_BROWSEFORPRINTER,
                                      BIF_BROWSEINCLUDEFILES};
  unsigned r = 0;
  for (int i = 0; i < 7; ++i)
    if (Options.Contains(static_cast<TFolderDialogOption>(i))) r |= Bits[i];
  return r;
}

int ShellFolderId(TShellFolder Folder) noexcept {
  const int i = static_cast<int>(Folder);
  if (i == 0) return -1;
  if (i == 1) return 0;
  if (i <= 11) return i;  // sfoPrograms (2) .. sfoStartMenu (11)
  return i + 4;           // sfoDesktopDirectory (16) .. sfoPrintHood (27)
}

std::string HomeDirectory() {
  if (!GHomeDirectory.empty()) return GHomeDirectory;
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/";
}

void SetHomeDirectory(const std::string& Dir) { GHomeDirectory = Dir; }

// ---------------------------------------------------------------------------------------
// The namespace

TShellItem SpecialFolder(TShellFolder Folder) {
  auto folder = [](const std::string& APath) { return PathItem(NormalizePath(APath), true); };
  switch (Folder) {
    case sfoDesktopExpanded:
    case sfoDesktop: return DesktopItem();
    case sfoDesktopDirectory: return folder(InHome("Desktop"));
    case sfoPersonal: return folder(InHome("Documents"));
    case sfoPrograms:
    case sfoStartMenu: return folder(InHome(".local/share/applications"));
    case sfoFavorites: return folder(InHome(".local/share/favorites"));
    case sfoStartup: return folder(InHome(".config/autostart"));
    case sfoRecent: return folder(InHome(".local/share/recent"));
    case sfoSendto: return folder(InHome(".local/share/sendto"));
    case sfoNetworkNeighborhood: return folder(InHome(".local/share/network"));
    case sfoFonts: return folder(InHome(".local/share/fonts"));
    case sfoTemplates: return folder(InHome("Templates"));
    case sfoAppData: return folder(InHome(".config"));
    case sfoPrintHood: return folder(InHome(".local/share/printers"));
    case sfoCommonStartMenu:
    case sfoCommonPrograms: return folder("/usr/share/applications");
    case sfoCommonStartup: return folder("/etc/xdg/autostart");
    case sfoCommonDesktopDirectory: return folder("/etc/skel/Desktop");
    case sfoMyComputer: return ComputerItem();
    case sfoControlPanel: return ControlPanelItem();
    case sfoPrinters: return PrintersItem();
    case sfoNetwork: return NetworkItem();
    case sfoRecycleBin: return RecycleBinItem();
  }
  return DesktopItem();
}

bool PathToItem(const std::string& Path, TShellItem& Item) {
  Item = TShellItem();
  if (Path.empty()) return false;
  std::string p = NormalizePath(Path);
  if (!FileSys::DirectoryExists(p)) return false;
  Item = PathItem(p, true);
  return true;
}

bool FindItem(const std::string& Name, TShellItem& Item) {
  Item = TShellItem();
  if (Name.empty()) return false;
  auto take = [&](const TShellItem& AItem) {
    Item = AItem;
    return true;
  };
  if (Name == DesktopName) return take(DesktopItem());
  if (Name == ControlPanelName) return take(ControlPanelItem());
  if (Name == PrintersName) return take(PrintersItem());
  if (Name == NetworkName) return take(NetworkItem());
  if (Name == RecycleBinName) return take(RecycleBinItem());
  const std::string printers = std::string(PrintersName) + "/";
  if (Name.compare(0, printers.size(), printers) == 0) {
    const std::string printer = Name.substr(printers.size());
    for (const std::string& n : PrinterNames())
      if (n == printer) return take(PrinterItem(n));
    return false;
  }
  const std::string network = std::string(NetworkName) + "/";
  if (Name.compare(0, network.size(), network) == 0)
    return Name.substr(network.size()) == HostName() ? take(NetComputerItem(HostName())) : false;
  if (Name.compare(0, 6, "shell:") == 0) return false;
  const std::string p = NormalizePath(Name);
  if (FileSys::DirectoryExists(p)) return take(PathItem(p, true));
  if (FileSys::FileExists(p)) return take(PathItem(p, false));
  return false;
}

std::vector<TShellItem> ItemChildren(const TShellItem& Item, bool IncludeFiles) {
  std::vector<TShellItem> r;
  switch (Item.Kind) {
    case ikDesktop: {
      r.push_back(ComputerItem());
      const std::string documents = InHome("Documents");
      if (FileSys::DirectoryExists(documents)) r.push_back(PathItem(documents, true));
      r.push_back(NetworkItem());
      r.push_back(RecycleBinItem());
      std::vector<TShellItem> own = ListDirectory(Item.Path, IncludeFiles);
      r.insert(r.end(), own.begin(), own.end());
      break;
    }
    case ikComputer:
      r = ListDirectory("/", IncludeFiles);
      r.push_back(ControlPanelItem());
      r.push_back(PrintersItem());
      break;
    case ikFolder: r = ListDirectory(Item.Path, IncludeFiles); break;
    case ikPrinters:
      for (const std::string& n : PrinterNames()) r.push_back(PrinterItem(n));
      break;
    case ikNetwork: r.push_back(NetComputerItem(HostName())); break;
    default: break;
  }
  return r;
}

TShellItem ItemParent(const TShellItem& Item) {
  switch (Item.Kind) {
    case ikComputer:
    case ikNetwork:
    case ikRecycleBin: return DesktopItem();
    case ikControlPanel:
    case ikPrinters: return ComputerItem();
    case ikPrinter: return PrintersItem();
    case ikNetComputer: return NetworkItem();
    case ikFolder:
    case ikFile: {
      std::size_t p = Item.Path.rfind('/');
      if (p == std::string::npos || p == 0) return ComputerItem();
      return PathItem(Item.Path.substr(0, p), true);
    }
    default: return TShellItem();
  }
}

bool ItemIsUnder(const TShellItem& Item, const TShellItem& Root) {
  if (!Item.Assigned() || !Root.Assigned()) return false;
  if (Root.Kind == ikDesktop) return true;
  for (TShellItem it = Item; it.Assigned(); it = ItemParent(it))
    if (it == Root) return true;
  return false;
}

// ---------------------------------------------------------------------------------------
// The dialog component

TFolderDialog::TFolderDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

void TFolderDialog::BeforeDestruction() {
  CloseBrowser();
  inherited::BeforeDestruction();
}

void TFolderDialog::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != Classes::opRemove) return;
  if (AComponent == FCustomButton) FCustomButton = nullptr;
  if (AComponent == FClone) FClone = nullptr;
}

void TFolderDialog::SetTitle(const std::string& Value) {
  FTitle = Value;
  if (FBrowser) FBrowser->SetCaption(Value);
}

std::string TFolderDialog::Directory() const { return FBrowser ? FBrowser->Selection().Path : FDirectory; }

void TFolderDialog::SetDirectory(const std::string& Value) {
  if (FBrowser)
    FBrowser->SelectPath(Value);
  else
    FDirectory = Value;
}

void TFolderDialog::SetOptions(TFolderDialogOptions Value) {
  const TFolderDialogOptions added = Value - FOptions;
  const TFolderDialogOptions removed = FOptions - Value;
  if (Value.Contains(bfScreenCenter) && Value.Contains(bfParentCenter))
    Value.Exclude(added.Contains(bfScreenCenter) && !added.Contains(bfParentCenter) ? bfParentCenter : bfScreenCenter);
  if (added.Contains(bfBrowseForComputer)) {
    FRootFolder = sfoNetwork;
    Value = Value - TFolderDialogOptions{bfFileSysDirsOnly, bfFileSysAncestors, bfBrowseForPrinter};
  } else if (added.Contains(bfBrowseForPrinter)) {
    Value = Value - TFolderDialogOptions{bfFileSysDirsOnly, bfDontGoBelowDomain, bfFileSysAncestors,
                                         bfBrowseForComputer};
  }
  if (removed.Contains(bfStatusText) && !added.Contains(bfShowPathInStatusArea)) Value.Exclude(bfShowPathInStatusArea);
  if (Value.Contains(bfShowPathInStatusArea)) Value.Include(bfStatusText);
  FOptions = Value;
}

void TFolderDialog::SetCustomButton(TButtonControl* Value) {
  if (Value == FCustomButton) return;
  if (FCustomButton) FCustomButton->RemoveFreeNotification(this);
  FCustomButton = Value;
  if (Value) Value->FreeNotification(this);
}

void TFolderDialog::EnableOK(bool Value) {
  if (!FBrowser) return;
  FBrowser->FOK->SetEnabled(Value);
  if (FClone && FOptions.Contains(bfSyncCustomButton))
    FClone->SetEnabled(Value && (!FCustomButton || FCustomButton->Enabled()));
}

void TFolderDialog::SetStatusText(const std::string& Value) {
  if (FBrowser) FBrowser->SetStatus(Value, FOptions.Contains(bfShowPathInStatusArea));
}

TWinControl* TFolderDialog::ParentControl() const {
  if (auto* w = dynamic_cast<TWinControl*>(Owner())) return w;
  return Forms::MainForm();
}

void TFolderDialog::Initialized() {
  TFolderBrowser& b = *FBrowser;
  const TWinControl* parent = ParentControl();
  Forms::TScreen* screen = Forms::Screen();
  TPoint at;
  if (FOptions.Contains(bfScreenCenter)) {
    at = Point((screen->Width() - b.ClientWidth()) / 2, (screen->Height() - b.ClientHeight()) / 3);
  } else if (FOptions.Contains(bfParentCenter)) {
    const TRect pr = parent ? ScreenRect(parent) : Rect(0, 0, screen->Width(), screen->Height());
    at = Point(pr.Left + (pr.Width() - b.Width()) / 2, pr.Top + pr.Height() / 4);
  } else {
    at = parent ? parent->ClientToScreen(Point(Left(), Top())) : Point(Left(), Top());
  }
  b.SetBounds(at.X, at.Y, b.Width(), b.Height());

  if (!FDirectory.empty()) b.SelectPath(FDirectory);
  MakeClone();
  b.SetCaption(FTitle);
  DoShow();
}

void TFolderDialog::SelectionChanged(const TShellItem& Item) {
  const bool dirsOnly = FOptions.Contains(bfFileSysDirsOnly);
  const bool showPath = FOptions.Contains(bfShowPathInStatusArea);
  if (dirsOnly) EnableOK(Item.HasPath());
  if (Item.HasPath()) {
    if (showPath) SetStatusText(Item.Path);
    OnChange(this);
  } else if (dirsOnly || showPath) {
    SetStatusText("");
  }
}

void TFolderDialog::MakeClone() {
  if (!FCustomButton) return;
  TObject* made = FCustomButton->ClassType()->CreateInstance(this);
  auto* clone = dynamic_cast<TControl*>(made);
  if (!clone) {
    FreeObject(made);
    return;
  }
  FClone = clone;
  // The template's published properties, values first so that setting them runs no
  // handler, then its events; the clone's click is the dialog's.
  const TypInfo::TPropList& props = TypInfo::GetPropList(FCustomButton);
  for (TypInfo::PPropInfo p : props) {
    if (!p->Writable() || p->Name == "Name" || p->Kind() == TypInfo::tkMethod) continue;
    if (p->GetOrd)
      TypInfo::SetOrdProp(clone, p, TypInfo::GetOrdProp(FCustomButton, p));
    else if (p->GetFloat)
      TypInfo::SetFloatProp(clone, p, TypInfo::GetFloatProp(FCustomButton, p));
    else if (p->GetStr)
      TypInfo::SetStrProp(clone, p, TypInfo::GetStrProp(FCustomButton, p));
    else if (p->GetObject)
      TypInfo::SetObjectProp(clone, p, TypInfo::GetObjectProp(FCustomButton, p));
  }
  for (TypInfo::PPropInfo p : props)
    if (p->Kind() == TypInfo::tkMethod && p->Writable() && p->Name != "OnClick")
      TypInfo::SetMethodProp(clone, p, TypInfo::GetMethodProp(FCustomButton, p));
  clone->OnClick = MakeEvent<&TFolderDialog::CloneClick>(this);

  TFolderBrowser& b = *FBrowser;
  clone->SetParent(&b);
  const TRect status = b.StatusRect();
  const TPoint at = FOptions.Contains(bfAlignCustomButton) ? Point(status.Left, status.Top)
                                                           : Point(FCustomButton->Left(), FCustomButton->Top());
  int32_t w = FCustomButton->Width();
  int32_t h = FCustomButton->Height();
  if (FOptions.Contains(bfResizeCustomButton)) {
    w = b.FOK->Width();
    h = b.FOK->Height();
  } else if (Is<TButton>(FCustomButton)) {
    h = b.FOK->Height();
  }
  clone->SetBounds(at.X, at.Y, w, h);
  clone->SetVisible(true);
  clone->SetEnabled(FCustomButton->Enabled() && (!FOptions.Contains(bfSyncCustomButton) || b.FOK->Enabled()));
}

void TFolderDialog::CloneClick(TObject* /*Sender*/) {
  if (IsDesigning()) {
    Dialogs::ShowMessage("Current path is " + Directory());
    return;
  }
  if (FCustomButton) FCustomButton->OnClick(FCustomButton);
}

void TFolderDialog::CloseBrowser() noexcept {
  if (FClone) {
    TControl* clone = FClone;
    FClone = nullptr;
    clone->Free();
  }
  if (FBrowser) {
    TFolderBrowser* b = FBrowser;
    FBrowser = nullptr;
    b->Free();
  }
}

bool TFolderDialog::Execute() {
  if (FBrowser) throw SysUtils::EInvalidOperation("The folder dialog is already open");
  Forms::TForm* previous = Forms::Screen()->ActiveForm();
  FResult = TShellItem();
  bool accepted = false;
  try {
    FBrowser = TFolderBrowser::Create(nullptr);
    const TShellItem root = SpecialFolder(FRootFolder);
    FBrowser->Setup(this, root);
    Initialized();
    if (!FBrowser->Selection().Assigned()) FBrowser->SetSelection(root);
    FBrowser->Show();

    Interaction::TFolderDialogRequest request;
    request.Title = FBrowser->Caption();
    request.Root = FRootFolder == sfoDesktopExpanded ? std::string() : root.Name;
    request.InitialDir = FDirectory;
    request.Text = FText;
    request.Flags = FBrowser->Flags();
    request.Selection = FBrowser->Selection().Name;
    request.StatusText = FBrowser->StatusText();
    request.OKEnabled = FBrowser->OKEnabled();
    request.Left = FBrowser->Left();
    request.Top = FBrowser->Top();
    request.Dialog = FBrowser;
    const Interaction::TFolderDialogAnswer answer = Interaction::FolderDialog(request);

    accepted = answer.Accepted;
    if (accepted && !answer.Folder.empty() && answer.Folder != FBrowser->Selection().Name)
      accepted = FBrowser->Choose(answer.Folder);
    if (accepted) accepted = FBrowser->OKEnabled();
    if (accepted) {
      FResult = FBrowser->Selection();
      if (auto* box = dynamic_cast<TCustomCheckBox*>(FCustomButton)) {
        if (auto* c = dynamic_cast<TCustomCheckBox*>(FClone))
          WithoutClick(box, [&](TCustomCheckBox* t) { t->SetState(c->State()); });
      } else if (auto* radio = dynamic_cast<TRadioButton*>(FCustomButton)) {
        if (auto* c = dynamic_cast<TRadioButton*>(FClone))
          WithoutClick(radio, [&](TRadioButton* t) { t->SetChecked(c->Checked()); });
      }
    }
  } catch (...) {
    CloseBrowser();
    throw;
  }
  CloseBrowser();
  DoClose();

  TWinControl* parent = ParentControl();
  if (auto* form = dynamic_cast<Forms::TForm*>(parent)) {
    if (IsScreenForm(form) && form->Visible() && form->Enabled()) form->SetFocus();
  } else if (parent && parent->CanFocus()) {
    parent->SetFocus();
  }
  if (previous && IsScreenForm(previous) && previous->Visible()) previous->BringToFront();

  FDirectory = accepted ? FResult.Path : std::string();
  return accepted;
}

// ---------------------------------------------------------------------------------------
// The dialog window

namespace {
constexpr int32_t Margin = 12;
constexpr int32_t PromptTop = 8;
constexpr int32_t PromptHeight = 30;
constexpr int32_t StatusTop = 42;
constexpr int32_t StatusHeight = 16;
constexpr int32_t TreeTop = 62;
constexpr int32_t ButtonWidth = 75;
constexpr int32_t ButtonHeight = 23;
constexpr int32_t ButtonGap = 8;
}  // namespace

TFolderBrowser::TFolderBrowser(TComponent* AOwner) : TForm(AOwner) {}

void TFolderBrowser::Setup(TFolderDialog* ADialog, const TShellItem& ARoot) {
  FDialog = ADialog;
  FRoot = ARoot;
  FFlags = BrowseFlags(ADialog->Options());
  SetBorderStyle(Forms::bsDialog);
  SetClientWidth(ClientWidthPx);
  SetClientHeight(ClientHeightPx);
  const int32_t inner = ClientWidthPx - 2 * Margin;

  FPrompt = TLabel::Create(this);
  FPrompt->SetParent(this);
  FPrompt->SetAutoSize(false);
  FPrompt->SetWordWrap(true);
  FPrompt->SetBounds(Margin, PromptTop, inner, PromptHeight);
  FPrompt->SetCaption(ADialog->Text());
  FPrompt->SetVisible(!ADialog->Text().empty());

  if (FFlags & BIF_STATUSTEXT) {
    FStatus = TLabel::Create(this);
    FStatus->SetParent(this);
    FStatus->SetAutoSize(false);
    FStatus->SetShowAccelChar(false);
    FStatus->SetBounds(Margin, StatusTop, inner, StatusHeight);
  }

  const int32_t buttonTop = ClientHeightPx - Margin - ButtonHeight;
  FTree = TListBox::Create(this);
  FTree->SetParent(this);
  FTree->SetBounds(Margin, TreeTop, inner, buttonTop - Margin - TreeTop);
  FTree->SetTabStop(true);
  FTree->OnClick = MakeEvent<&TFolderBrowser::TreeClick>(this);

  FOK = TButton::Create(this);
  FOK->SetParent(this);
  FOK->SetCaption("OK");
  FOK->SetBounds(ClientWidthPx - Margin - 2 * ButtonWidth - ButtonGap, buttonTop, ButtonWidth, ButtonHeight);
  FOK->SetDefault(true);
  FOK->SetModalResult(Interaction::mrOk);
  FOK->SetTabStop(true);

  FCancel = TButton::Create(this);
  FCancel->SetParent(this);
  FCancel->SetCaption("Cancel");
  FCancel->SetBounds(ClientWidthPx - Margin - ButtonWidth, buttonTop, ButtonWidth, ButtonHeight);
  FCancel->SetCancel(true);
  FCancel->SetModalResult(Interaction::mrCancel);
  FCancel->SetTabStop(true);

  RebuildTree();
}

TRect TFolderBrowser::StatusRect() const {
  return Bounds(Margin, StatusTop, ClientWidthPx - 2 * Margin, StatusHeight);
}

bool TFolderBrowser::OKEnabled() const { return FOK && FOK->Enabled(); }

std::string TFolderBrowser::StatusText() const { return FStatus ? FStatus->Caption() : std::string(); }

bool TFolderBrowser::Shows(const TShellItem& Item) const {
  if (Item.Kind == ikFile) return (FFlags & BIF_BROWSEINCLUDEFILES) != 0;
  if (Item.Kind == ikNetComputer) return (FFlags & BIF_DONTGOBELOWDOMAIN) == 0;
  return Item.Assigned();
}

bool TFolderBrowser::Choose(const std::string& Name) {
  TShellItem item;
  if (!FindItem(Name, item) || !Shows(item) || !ItemIsUnder(item, FRoot)) return false;
  SetSelection(item);
  return true;
}

bool TFolderBrowser::SelectPath(const std::string& Path) {
  TShellItem item;
  if (!PathToItem(Path, item) || !ItemIsUnder(item, FRoot)) return false;
  SetSelection(item);
  return true;
}

void TFolderBrowser::SetSelection(TShellItem Item) {
  FSelection = Item;
  RebuildTree();
  bool ok = true;
  if (FFlags & BIF_BROWSEFORCOMPUTER)
    ok = Item.Kind == ikComputer || Item.Kind == ikNetComputer;
  else if (FFlags & BIF_BROWSEFORPRINTER)
    ok = Item.Kind == ikPrinter;
  else if (FFlags & (BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS))
    ok = Item.HasPath();
  FOK->SetEnabled(ok);
  if (FDialog) FDialog->SelectionChanged(Item);
}

void TFolderBrowser::SetStatus(const std::string& Text, bool PathEllipsis) {
  if (!FStatus) return;
  TOwned<TCanvas> canvas(TCanvas::Create());
  canvas->Font()->Assign(FStatus->Font());
  FStatus->SetCaption(Shorten(*canvas, Text, FStatus->Width(), PathEllipsis));
}

void TFolderBrowser::RebuildTree() {
  // The way from the root down to the selection is expanded.
  std::vector<TShellItem> way;
  if (FSelection.Assigned())
    for (TShellItem it = FSelection; it.Assigned(); it = ItemParent(it)) {
      way.push_back(it);
      if (it == FRoot) break;
    }
  if (way.empty() || !(way.back() == FRoot)) way.assign(1, FRoot);
  std::reverse(way.begin(), way.end());

  std::vector<TShellItem> rows;
  std::vector<int> depths;
  int selected = -1;
  // Adds Item's line and, when it is on the way, its children's.
  auto add = [&](auto& self, const TShellItem& Item, std::size_t Depth) -> void {
    if (Item == FSelection) selected = static_cast<int>(rows.size());
    rows.push_back(Item);
    depths.push_back(static_cast<int>(Depth));
    if (Depth >= way.size() || !(way[Depth] == Item)) return;
    const TShellItem* next = Depth + 1 < way.size() ? &way[Depth + 1] : nullptr;
    bool nextListed = false;
    for (const TShellItem& child : ItemChildren(Item, (FFlags & BIF_BROWSEINCLUDEFILES) != 0)) {
      if (!Shows(child)) continue;
      if (next && child == *next) nextListed = true;
      self(self, child, Depth + 1);
    }
    if (next && !nextListed) self(self, *next, Depth + 1);  // a hidden folder on the way
  };
  add(add, FRoot, 0);

  FRows = std::move(rows);
  FRebuilding = true;
  try {
    Classes::TStrings* lines = FTree->Items();
    lines->BeginUpdate();
    lines->Clear();
    for (std::size_t i = 0; i < FRows.size(); ++i)
      lines->Add(std::string(static_cast<std::size_t>(depths[i]) * 3, ' ') + FRows[i].DisplayName);
    lines->EndUpdate();
    FTree->SetItemIndex(selected);
  } catch (...) {
    FRebuilding = false;
    throw;
  }
  FRebuilding = false;
}

void TFolderBrowser::TreeClick(TObject* /*Sender*/) {
  if (FRebuilding) return;
  const int i = FTree->ItemIndex();
  if (i < 0 || i >= static_cast<int>(FRows.size()) || FRows[static_cast<std::size_t>(i)] == FSelection) return;
  SetSelection(FRows[static_cast<std::size_t>(i)]);
}

}  // namespace vexa::FoldrDlg
