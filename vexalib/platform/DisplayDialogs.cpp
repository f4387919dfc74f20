// The display provider's dialogs: open and save, folder, font and print, each a form of
// its own (internal/DisplayDialogs.h) run modally in the application's nested loop.
#include "vexalib/platform/internal/DisplayDialogs.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>

#include "vexalib/platform/Dialogs.h"
#include "vexalib/platform/Display.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Printers.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/internal/XcbKeys.h"

namespace vexa::Display {

using Interaction::mrCancel;
using Interaction::mrNone;
using Interaction::mrOk;
using StdCtrls::TButton;
using StdCtrls::TLabel;

namespace {

constexpr int ButtonW = 80;
constexpr int ButtonH = 23;

// Owner and parent are separate because a control inside a group box is placed in the group, with
// coordinates relative to it, while the form owns it.
template <class T>
T* Add(Controls::TWinControl* Parent, Classes::TComponent* Owner, int Left, int Top, int Width, int Height) {
  T* c = T::Create(Owner);
  c->SetParent(Parent);
  c->SetBounds(Left, Top, Width, Height);
  return c;
}

TLabel* AddLabel(Controls::TWinControl* Parent, Classes::TComponent* Owner, int Left, int Top,
                 const std::string& Caption) {
  TLabel* l = Add<TLabel>(Parent, Owner, Left, Top, 80, 16);
  l->SetCaption(Caption);
  return l;
}

// A button given mrNone does not end the dialog by itself: its OnClick handler checks the input
// and sets the form's result when it is accepted. A button given mrCancel also becomes the one
// that Escape presses.
TButton* AddButton(Forms::TForm* Form, int Left, int Top, const std::string& Caption, int ModalResult) {
  TButton* b = Add<TButton>(Form, Form, Left, Top, ButtonW, ButtonH);
  b->SetCaption(Caption);
  b->SetModalResult(ModalResult);
  b->SetTabStop(true);
  if (ModalResult == mrCancel) b->SetCancel(true);
  return b;
}

void SetUpDialogForm(Forms::TForm* Form, const std::string& Caption, int ClientW, int ClientH) {
  Form->SetBorderStyle(Forms::bsDialog);
  Form->SetPosition(Forms::poScreenCenter);
  Form->SetCaption(Caption);
  Form->SetClientWidth(ClientW);
  Form->SetClientHeight(ClientH);
}

// Paths as the file explorer hands them out: '/' separators, no trailing '/' but "/".
std::string CleanPath(const std::string& Path) {
  // The loop below stops at one character, so the root keeps its slash while "/tmp/" becomes
  // "/tmp".
  std::string p = FileSys::ExpandFileName(Path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// Expects a path as CleanPath leaves it: "/a/b" gives "/a" and "/a" gives "/", but with a trailing
// slash "/a/" would give "/a". A name without any slash gives "/".
std::string ParentOf(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return Path.substr(0, slash);
}

// The root already ends in its separator, so it is handled apart to avoid "//name".
std::string Join(const std::string& Dir, const std::string& Name) {
  return Dir == "/" ? "/" + Name : Dir + "/" + Name;
}

bool HasWildcard(const std::string& S) { return S.find_first_of("*?") != std::string::npos; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Helpers

std::vector<TFilterEntry> ParseFilter(const std::string& Filter) {
  // Splits at each '|' first and pairs the parts afterwards: "Text|*.txt|All|*" gives four parts
  // and two entries.
  std::vector<std::string> parts;
  std::size_t start = 0;
  // An empty filter must give no parts at all, hence the second test. The <= lets a trailing '|'
  // yield a last, empty part: in "Text|" the start is then 5, the size of the string.
  while (start <= Filter.size() && !Filter.empty()) {
    const std::size_t bar = Filter.find('|', start);
    const std::size_t end = bar == std::string::npos ? Filter.size() : bar;
    parts.push_back(Filter.substr(start, end - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::vector<TFilterEntry> entries;
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    // A description at the end without masks still makes an entry, which lists everything through
    // "*". A pair with both halves empty is dropped.
    std::string masks = i + 1 < parts.size() ? SysUtils::Trim(parts[i + 1]) : std::string();
    if (parts[i].empty() && masks.empty()) continue;
    entries.push_back({parts[i], masks.empty() ? "*" : masks});
  }
  return entries;
}

// True when any one of the masks separated by ';' matches. "*.c; *.h" is tried as "*.c" and then
// "*.h", as the blanks are trimmed. Empty masks are skipped, so an empty list matches nothing, and
// callers pass "*" to get every file.
bool MatchesMasks(const std::string& Name, const std::string& Masks) {
  std::size_t start = 0;
  while (start <= Masks.size()) {
    const std::size_t semi = Masks.find(';', start);
    const std::size_t end = semi == std::string::npos ? Masks.size() : semi;
    const std::string mask = SysUtils::Trim(std::string_view(Masks).substr(start, end - start));
    if (!mask.empty() && FileSys::MatchesMask(Name, mask)) return true;
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return false;
}

// Asks Pango for the families of its default Cairo font map and returns their names sorted without
// regard to case, each spelling variant once.
std::vector<std::string> FontFamilies() {
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoFontFamily** families = nullptr;
  int n = 0;
  pango_font_map_list_families(map, &families, &n);
  std::vector<std::string> names;
  names.reserve(std::size_t(n));
  for (int i = 0; i < n; ++i) names.push_back(Xcb::TextFromUtf8(pango_font_family_get_name(families[i])));
  // Only the array belongs to the caller; the families in it are owned by the font map and must
  // not be freed.
  g_free(families);
  // The sort and the removal of duplicates both ignore case. std::unique drops only neighbours, so
  // it relies on this order to bring "Arial" and "ARIAL" together.
  std::sort(names.begin(), names.end(),
            [](const std::string& A, const std::string& B) { return SysUtils::CompareText(A, B) < 0; });
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::string& A, const std::string& B) { return SysUtils::SameText(A, B); }),
              names.end());
  return names;
}

// ---------------------------------------------------------------------------------------
// Open and save

TFileEntryList::TFileEntryList(Classes::TComponent* AOwner) : TCustomListBox(AOwner) {
  SetColor(Graphics::clWindow);
  SetTabStop(true);
  SetItemHeight(18);
}

// Takes any index, including the -1 of a list without a selection, and answers false outside the
// rows. Callers can therefore pass ItemIndex() unchecked.
bool TFileEntryList::IsFolder(int32_t Index) const {
  return Index >= 0 && std::size_t(Index) < FFolder.size() && FFolder[std::size_t(Index)];
}

// FFolder runs parallel to the rows, folders first: two folders and three files give true, true,
// false, false, false. Rows must not be added, removed or sorted by another way, or the flags
// would describe the wrong names. The flags are replaced before the items, so they are ready as
// the rows come in.
void TFileEntryList::SetEntries(const std::vector<std::string>& Folders, const std::vector<std::string>& Files) {
  FFolder.assign(Folders.size(), true);
  FFolder.resize(Folders.size() + Files.size(), false);
  Items()->BeginUpdate();
  Items()->Clear();
  for (const std::string& f : Folders) Items()->Add(f);
  for (const std::string& f : Files) Items()->Add(f);
  Items()->EndUpdate();
  SetTopIndex(0);
}

void TFileEntryList::DrawItem(Graphics::TCanvas& ACanvas, int32_t Index, Graphics::TRect R) {
  const std::string name = Items()->Strings(Index);
  const bool folder = IsFolder(Index);
  // The icon stands on the list's colour; the name is drawn as every item is.
  ACanvas.Brush()->SetColor(EffectiveColor());
  ACanvas.FillRect(Graphics::Rect(R.Left, R.Top, R.Left + 20, R.Bottom));
  // The icon is 16 pixels high and is centred in the row; at the item height of 18 it starts one
  // pixel down.
  LsFileExplorer::DrawIcon(ACanvas, R.Left + 2, R.Top + (R.Height() - 16) / 2,
                           LsFileExplorer::IconKindOf(name, folder));
  // Moves the text past the 20 pixels that the icon has just used; the inherited drawing then
  // works within what is left of the row.
  R.Left += 20;
  inherited::DrawItem(ACanvas, Index, R);
}

// Null when the list is owned by something other than a file dialog; the callers test for that and
// then act as a plain list.
TFileDialogForm* TFileEntryList::Dialog() const { return dynamic_cast<TFileDialogForm*>(Owner()); }

// Handles Enter on a folder and Backspace itself, only without modifier keys. Clearing Key, which
// is passed by reference, tells the caller that the key is used up. Enter on a file is not taken
// here and goes to the inherited handling.
void TFileEntryList::KeyDown(uint16_t& Key, Controls::TShiftState Shift) {
  TFileDialogForm* d = Dialog();
  if (d && Shift.Empty()) {
    if (Key == Controls::VK_RETURN && IsFolder(ItemIndex())) {
      Key = 0;
      d->OpenEntry(ItemIndex());
      return;
    }
    if (Key == Controls::VK_BACK) {
      Key = 0;
      d->GoUp();
      return;
    }
  }
  inherited::KeyDown(Key, Shift);
}

// A double click on a folder opens it and one on a file accepts the dialog, both through
// OpenEntry. Without a selected row nothing more happens.
void TFileEntryList::DblClick() {
  inherited::DblClick();
  if (TFileDialogForm* d = Dialog(); d && ItemIndex() >= 0) d->OpenEntry(ItemIndex());
}

TFileDialogForm::TFileDialogForm(Classes::TComponent* AOwner) : TForm(AOwner) {
  constexpr int W = 560, H = 362, M = 10;
  SetUpDialogForm(this, "Open", W, H);
  AddLabel(this, this, M, 13, "Look in:");
  FLookIn = Add<LsFileExplorer::TLsDirTreeCombo26>(this, this, 100, 10, 350, 21);
  FLookIn->SetTabStop(true);
  FLookIn->OnChange = System::MakeEvent<&TFileDialogForm::LookInChange>(this);
  // The Up, Open and Cancel buttons share the left edge 560 - 10 - 80 = 470, which leaves the
  // margin of 10 at the right.
  FUp = Add<TButton>(this, this, W - M - ButtonW, 9, ButtonW, ButtonH);
  FUp->SetCaption("Up");
  FUp->SetTabStop(true);
  FUp->OnClick = System::MakeEvent<&TFileDialogForm::UpClick>(this);
  FList = Add<TFileEntryList>(this, this, M, 40, W - 2 * M, 250);
  FList->OnClick = System::MakeEvent<&TFileDialogForm::ListClick>(this);
  AddLabel(this, this, M, 303, "File name:");
  FName = Add<StdCtrls::TEdit>(this, this, 100, 300, 350, 21);
  FName->SetTabStop(true);
  FOk = AddButton(this, W - M - ButtonW, 299, "Open", mrNone);
  FOk->SetDefault(true);
  FOk->OnClick = System::MakeEvent<&TFileDialogForm::OkClick>(this);
  AddLabel(this, this, M, 333, "Files of type:");
  FType = Add<StdCtrls::TComboBox>(this, this, 100, 330, 350, 21);
  FType->SetStyle(StdCtrls::csDropDownList);
  FType->SetTabStop(true);
  // TypeChange hangs on both events. It rebuilds the list from the current state, so a choice that
  // raises both ends with the same rows.
  FType->OnChange = System::MakeEvent<&TFileDialogForm::TypeChange>(this);
  FType->OnSelect = System::MakeEvent<&TFileDialogForm::TypeChange>(this);
  FCancel = AddButton(this, W - M - ButtonW, 329, "Cancel", mrCancel);
  // Tab goes down the form as it reads.
  FLookIn->SetTabOrder(0);
  FUp->SetTabOrder(1);
  FList->SetTabOrder(2);
  FName->SetTabOrder(3);
  FOk->SetTabOrder(4);
  FType->SetTabOrder(5);
  FCancel->SetTabOrder(6);
}

// Fills the form from the request, and is called between Create and ShowModal. The order matters:
// the request's options and the selected file type must stand before OpenFolder, because Fill
// reads both to decide what is listed.
void TFileDialogForm::Setup(const Interaction::TFileDialogRequest& Request) {
  FRequest = Request;
  const bool save = Request.Kind == Interaction::fdSave;
  SetCaption(!Request.Title.empty() ? Request.Title : save ? "Save As" : "Open");
  FOk->SetCaption(save ? "Save" : "Open");
  FList->SetMultiSelect(Request.Options.Contains(Interaction::ofAllowMultiSelect));
  FFilter = ParseFilter(Request.Filter);
  // There is at least one entry from here on, so falling back to the first one below is possible.
  if (FFilter.empty()) FFilter.push_back({"All files", "*"});
  FType->Items()->BeginUpdate();
  FType->Items()->Clear();
  for (const TFilterEntry& e : FFilter) FType->Items()->Add(e.Description);
  FType->Items()->EndUpdate();
  // FilterIndex counts from 1 and the combo box from 0. With three filters, 2 selects row 1, while
  // 0 or 5 falls back to 1 and so to row 0.
  const int index = Request.FilterIndex >= 1 && std::size_t(Request.FilterIndex) <= FFilter.size() ? Request.FilterIndex : 1;
  FType->SetItemIndex(index - 1);

  // FileName's own folder comes first, then InitialDir, then the current directory.
  const std::string nameDir = FileSys::ExtractFileDir(Request.FileName);
  std::string dir = FileSys::GetCurrentDir();
  if (!nameDir.empty() && FileSys::DirectoryExists(CleanPath(nameDir)))
    dir = nameDir;
  else if (!Request.InitialDir.empty() && FileSys::DirectoryExists(CleanPath(Request.InitialDir)))
    dir = Request.InitialDir;
  FDirectory.clear();
  // The folder picked above may be unusable, such as a current directory that has been removed;
  // the root then takes its place.
  if (!OpenFolder(dir)) OpenFolder("/");
  FName->SetText(FileSys::ExtractFileName(Request.FileName));
  SetActiveControl(FName);
}

// Makes Dir the dialog's folder and lists it. A folder that does not exist gives false and leaves
// the dialog as it was. FDirectory is set before the combo box and the list are updated, since
// Fill reads the folder from there.
bool TFileDialogForm::OpenFolder(const std::string& Dir) {
  const std::string p = CleanPath(Dir);
  if (!FileSys::DirectoryExists(p)) return false;
  FDirectory = p;
  FLookIn->SetDirectory(p);
  Fill();
  return true;
}

// At the root there is nothing above, so the list stays as it is.
void TFileDialogForm::GoUp() {
  if (FDirectory != "/") OpenFolder(ParentOf(FDirectory));
}

// A mask typed into the name field wins over the selected file type and stays in force across
// folder changes until TypeChange clears it. Without a valid type everything is listed.
std::string TFileDialogForm::CurrentMasks() const {
  if (!FMaskOverride.empty()) return FMaskOverride;
  const int i = FType->ItemIndex();
  return i >= 0 && std::size_t(i) < FFilter.size() ? FFilter[std::size_t(i)].Masks : "*";
}

// Reads FDirectory anew and replaces all rows. The masks apply to files only: folders are listed
// whatever the mask is, so that one can still move through them.
void TFileDialogForm::Fill() {
  const bool hidden = FRequest.Options.Contains(Interaction::ofForceShowHidden);
  const std::string masks = CurrentMasks();
  std::vector<std::string> folders, files;
  FileSys::TSearchRec rec;
  // Hidden entries are asked for only when the request has ofForceShowHidden.
  const int attr = FileSys::faDirectory | FileSys::faReadOnly | FileSys::faArchive | (hidden ? FileSys::faHidden : 0);
  // FindFirst and FindNext answer 0 while there is an entry. The search is closed only inside this
  // branch, once it has been opened.
  if (FileSys::FindFirst(Join(FDirectory, "*"), attr, rec) == 0) {
    do {
      // The folder itself and its parent are no entries of the list; GoUp does the moving up.
      if (rec.Name == "." || rec.Name == "..") continue;
      if (rec.Attr & FileSys::faDirectory)
        folders.push_back(rec.Name);
      else if (MatchesMasks(rec.Name, masks))
        files.push_back(rec.Name);
    } while (FileSys::FindNext(rec) == 0);
    FileSys::FindClose(rec);
  }
  FList->SetEntries(folders, files);
}

// The rows as text, with a '/' after each folder: a folder src and a file a.txt give "src/" and
// "a.txt".
std::vector<std::string> TFileDialogForm::ListedNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < FList->Items()->Count(); ++i)
    names.push_back(FList->Items()->Strings(i) + (FList->IsFolder(i) ? "/" : ""));
  return names;
}

// Opens a folder in place, or accepts the dialog with a file. The name is copied out of the list
// first, because OpenFolder refills the rows it came from.
void TFileDialogForm::OpenEntry(int32_t Index) {
  if (Index < 0 || Index >= FList->Items()->Count()) return;
  const std::string name = FList->Items()->Strings(Index);
  if (FList->IsFolder(Index)) {
    OpenFolder(Join(FDirectory, name));
    return;
  }
  // Accept reads its names from the field, so the file goes there before the call, replacing what
  // was typed.
  FName->SetText(name);
  Accept();
}

// Quotes separate names only when several files may be chosen; otherwise the whole trimmed text,
// quotes included, is one name. Blank text gives an empty list, which Accept takes as nothing
// typed.
std::vector<std::string> TFileDialogForm::TypedNames() const {
  const std::string text = SysUtils::Trim(FName->Text());
  std::vector<std::string> names;
  if (FList->MultiSelect() && text.find('"') != std::string::npos) {
    // "a.txt" "b.txt": every quoted name.
    for (std::size_t open = text.find('"'); open != std::string::npos; open = text.find('"', open)) {
      // For "a.txt" "b.txt" the first pair of quotes is at 0 and 6, giving the five characters
      // from 1; the search goes on at 7 and finds the next pair at 8 and 14.
      const std::size_t close = text.find('"', open + 1);
      // A last quote that is never closed ends the search, and the text after it is dropped.
      if (close == std::string::npos) break;
      // An empty pair of quotes yields no name.
      if (close > open + 1) names.push_back(text.substr(open + 1, close - open - 1));
      open = close + 1;
    }
  } else if (!text.empty()) {
    names.push_back(text);
  }
  return names;
}

// Relative names count from the folder shown, not from the process's current directory: with /tmp
// shown, "sub/" becomes "/tmp/sub". An absolute name is only cleaned.
std::string TFileDialogForm::FullName(const std::string& Name) const {
  return CleanPath(FileSys::IsAbsolutePath(Name) ? Name : Join(FDirectory, Name));
}

int TFileDialogForm::Ask(const std::string& Text, unsigned Flags) const {
  return Interaction::MessageBox(Text, Caption(), Flags);
}

// Called when a name is not accepted. Since no modal result is set, the dialog stays open for
// another try. An empty Text skips the message, as after a declined replacement, where the user
// has already been asked.
void TFileDialogForm::Refuse(const std::string& Text) {
  if (!Text.empty()) Ask(Text, Interaction::MB_OK | Interaction::MB_ICONWARNING);
  // The name stays selected, to be typed over.
  if (FName->CanFocus()) SetActiveControl(FName);
  FName->SelectAll();
}

// Runs in stages: an empty field, a single folder, a single mask, the checks of each name, the
// questions about replacing, and last the answer. Only the last stage sets mrOk; each earlier
// return leaves the dialog open. FAnswer is written in one go at the end, so a refused attempt
// does not leave half an answer behind.
void TFileDialogForm::Accept() {
  using namespace Interaction;
  const std::vector<std::string> names = TypedNames();
  if (names.empty()) {
    // Nothing typed: OK on a folder of the list opens it.
    if (FList->IsFolder(FList->ItemIndex())) OpenEntry(FList->ItemIndex());
    return;
  }
  // Folders and masks are handled only for a name on its own; several names go straight to the
  // checks for files.
  if (names.size() == 1) {
    const std::string full = FullName(names.front());
    if (FileSys::DirectoryExists(full)) {
      OpenFolder(full);
      // The name has done its work. Left in the field, a relative "sub" would be looked up inside
      // sub itself at the next OK.
      FName->SetText("");
      return;
    }
    if (HasWildcard(FileSys::ExtractFileName(names.front()))) {
      // A mask lists what it matches, in the folder it names.
      const std::string dir = FileSys::ExtractFileDir(names.front());
      if (!dir.empty() && !OpenFolder(FullName(dir))) return;
      // Set after OpenFolder succeeded; the list it made still used the former masks, hence the
      // second Fill.
      FMaskOverride = FileSys::ExtractFileName(names.front());
      Fill();
      return;
    }
  }
  const bool save = FRequest.Kind == fdSave;
  const TOpenOptions opts = FRequest.Options;
  std::vector<std::string> files, confirmed;
  for (const std::string& n : names) {
    std::string full = FullName(n);
    // The default extension is added only when saving and only to a name without one: "notes"
    // becomes "notes.txt" whether the request says "txt" or ".txt", while "notes.md" keeps its
    // own.
    if (save && !FRequest.DefaultExt.empty() && FileSys::ExtractFileExt(FileSys::ExtractFileName(full)).empty()) {
      const std::string& ext = FRequest.DefaultExt;
      full += ext.front() == '.' ? ext : "." + ext;
    }
    // Requiring the file implies requiring its folder. The folder is tested first, so the message
    // names the path when that is what is missing.
    if ((opts.Contains(ofPathMustExist) || opts.Contains(ofFileMustExist)) &&
        !FileSys::DirectoryExists(ParentOf(full))) {
      Refuse(ParentOf(full) + "\nPath does not exist.\nCheck the path and try again.");
      return;
    }
    if (opts.Contains(ofFileMustExist) && !FileSys::FileExists(full)) {
      Refuse(FileSys::ExtractFileName(full) + "\nFile not found.\nCheck the file name and try again.");
      return;
    }
    files.push_back(full);
  }
  // A separate pass after all names were checked: nobody is asked about replacing one file when
  // another name of the same choice is then refused.
  if (save && opts.Contains(ofOverwritePrompt))
    for (const std::string& f : files) {
      if (!FileSys::FileExists(f)) continue;
      // The second button, No, is the default, so Enter alone keeps the file. Any answer but Yes
      // gives up the whole attempt, including files already agreed to.
      if (Ask(f + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) !=
          IDYES) {
        Refuse("");
        return;
      }
      confirmed.push_back(f);
    }
  FAnswer = TFileDialogAnswer{};
  FAnswer.Accepted = true;
  FAnswer.Files = files;
  // The loop above ran over at least one name and returned on each refusal, so files is not empty
  // here and its first element is the single name of the answer.
  FAnswer.FileName = files.front();
  // Back to counting from 1, as the request does.
  FAnswer.FilterIndex = FType->ItemIndex() + 1;
  // Lists just the files that existed and that the user agreed to replace. It stays empty when
  // ofOverwritePrompt is not set.
  FAnswer.ReplaceConfirmed = confirmed;
  SetModalResult(mrOk);
}

void TFileDialogForm::LookInChange(System::TObject*) { OpenFolder(FLookIn->Directory()); }

void TFileDialogForm::UpClick(System::TObject*) { GoUp(); }

void TFileDialogForm::ListClick(System::TObject*) {
  // The chosen files go into the name field; several as "a" "b".
  std::vector<std::string> chosen;
  // Selected folders are left out. When nothing but folders is selected, the name field keeps what
  // it had, so a typed file name survives browsing.
  for (int i = 0; i < FList->Items()->Count(); ++i)
    if (FList->Selected(i) && !FList->IsFolder(i)) chosen.push_back(FList->Items()->Strings(i));
  if (chosen.size() == 1) {
    FName->SetText(chosen.front());
  } else if (chosen.size() > 1) {
    std::string text;
    // The first name gets no blank before it, the later ones do. The result has the form that
    // TypedNames splits again; a single file is written without quotes above.
    for (const std::string& c : chosen) text += (text.empty() ? "\"" : " \"") + c + "\"";
    FName->SetText(text);
  }
}

void TFileDialogForm::TypeChange(System::TObject*) {
  // Without this, CurrentMasks would go on returning the typed mask and the newly chosen type
  // would have no effect.
  FMaskOverride.clear();
  Fill();
}

void TFileDialogForm::OkClick(System::TObject*) {
  // Enter with the list focused on a folder opens it (the list has done that already).
  Accept();
}

// ---------------------------------------------------------------------------------------
// Folder

TFolderDialogForm::TFolderDialogForm(Classes::TComponent* AOwner) : TForm(AOwner) {
  SetUpDialogForm(this, "Browse for Folder", 360, 400);
  FPrompt = Add<TLabel>(this, this, 12, 10, 336, 32);
  // Without automatic sizing the label keeps its height of 32, on which Setup's layout counts, and
  // longer prompts wrap within it.
  FPrompt->SetAutoSize(false);
  FPrompt->SetWordWrap(true);
  FStatus = Add<TLabel>(this, this, 12, 46, 336, 16);
  FStatus->SetAutoSize(false);
  // A status line often shows a path, where '&' is to appear as itself and not to mark an access
  // key.
  FStatus->SetShowAccelChar(false);
  FTree = Add<LsFileExplorer::TLsDirTree10>(this, this, 12, 66, 336, 290);
  FTree->SetTabStop(true);
  FTree->OnChange = System::MakeEvent<&TFolderDialogForm::TreeChange>(this);
  // OK ends the dialog directly, without a handler that checks: TreeChange keeps the button
  // disabled while no folder is selected. It stands at 360 - 12 - 160 - 8 = 180 and Cancel at 268,
  // both at top 365.
  FOk = AddButton(this, 360 - 12 - 2 * ButtonW - 8, 400 - 12 - ButtonH, "OK", mrOk);
  FOk->SetDefault(true);
  FCancel = AddButton(this, 360 - 12 - ButtonW, 400 - 12 - ButtonH, "Cancel", mrCancel);
}

void TFolderDialogForm::Setup(const Interaction::TFolderDialogRequest& Request) {
  // Selecting the start folder below may raise the tree's change event. The flag keeps TreeChange
  // from touching the OK button, whose state the request decides at first.
  FSettingUp = true;
  if (!Request.Title.empty()) SetCaption(Request.Title);
  // The prompt and the status line take room only when they have text.
  int top = 10;
  FPrompt->SetCaption(Request.Text);
  FPrompt->SetVisible(!Request.Text.empty());
  // With both texts shown, top goes from 10 to 10 + 32 + 4 = 46 and then to 46 + 16 + 4 = 66.
  if (FPrompt->Visible()) top += FPrompt->Height() + 4;
  FStatus->SetCaption(Request.StatusText);
  FStatus->SetTop(top);
  FStatus->SetVisible(!Request.StatusText.empty());
  if (FStatus->Visible()) top += FStatus->Height() + 4;
  // The tree takes what remains down to 10 pixels above the buttons: 365 - 10 - 66 = 289 high with
  // both texts, 345 with neither.
  FTree->SetBounds(FTree->Left(), top, FTree->Width(), FOk->Top() - 10 - top);

  // A folder of the file system by its path (relative ones from the current directory);
  // "" for shell names ("shell:Desktop") and what does not exist.
  const auto folder = [](const std::string& P) {
    if (P.empty() || P.rfind("shell:", 0) == 0) return std::string();
    const std::string p = CleanPath(P);
    return FileSys::DirectoryExists(p) ? p : std::string();
  };
  const std::string root = folder(Request.Root);
  FTree->SetRoot(root.empty() ? "/" : root);
  FTree->Expand(FTree->Root());
  // The first start folder that the tree accepts wins. One that exists but leaves the tree without
  // a directory is passed over, and the tree's own root comes last.
  for (const std::string& start : {Request.InitialDir, Request.Selection, FTree->Root()}) {
    if (folder(start).empty()) continue;
    FTree->SetDirectory(folder(start));
    if (!FTree->Directory().empty()) break;
  }
  FOk->SetEnabled(Request.OKEnabled);
  SetActiveControl(FTree);
  FSettingUp = false;
}

// The folder is reported whether or not the dialog was accepted; FolderDialog clears it after a
// cancel.
Interaction::TFolderDialogAnswer TFolderDialogForm::Answer() const {
  Interaction::TFolderDialogAnswer a;
  a.Accepted = ModalResult() == mrOk;
  a.Folder = FTree->Directory();
  return a;
}

// Once Setup is over, OK follows the selection and is enabled only while a folder is selected.
void TFolderDialogForm::TreeChange(System::TObject*) {
  if (!FSettingUp) FOk->SetEnabled(!FTree->Directory().empty());
}

// ---------------------------------------------------------------------------------------
// Font

namespace {
constexpr int StandardSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The position encodes the style: 2 for bold plus 1 for italic, so "Bold Italic" is 3. Setup and
// Answer both count on this order.
const char* const StyleNames[] = {"Regular", "Italic", "Bold", "Bold Italic"};
constexpr const char* SampleText = "AaBbYyZz";
}  // namespace

void TFontSample::Paint(Graphics::TCanvas& C) {
  Graphics::TRect r = Graphics::Rect(0, 0, Width(), Height());
  C.Brush()->SetColor(Graphics::clWindow);
  C.FillRect(r);
  StdCtrls::DrawSunkenEdge(C, r, true);
  // Keeps a large font size from painting the sample beyond its box.
  C.IntersectClipRect(r);
  // A clear brush lets the text be drawn without a background of its own; the solid style is put
  // back afterwards for later drawing with the same canvas.
  C.Brush()->SetStyle(Graphics::bsClear);
  C.DrawText(SampleText, r, Graphics::DT_CENTER | Graphics::DT_VCENTER | Graphics::DT_SINGLELINE | Graphics::DT_NOPREFIX);
  C.Brush()->SetStyle(Graphics::bsSolid);
}

TFontDialogForm::TFontDialogForm(Classes::TComponent* AOwner) : TForm(AOwner) {
  SetUpDialogForm(this, "Font", 490, 310);
  AddLabel(this, this, 10, 8, "Font:");
  FName = Add<StdCtrls::TEdit>(this, this, 10, 24, 180, 21);
  FName->SetTabStop(true);
  FName->OnChange = System::MakeEvent<&TFontDialogForm::NameChange>(this);
  FFamilies = Add<StdCtrls::TListBox>(this, this, 10, 48, 180, 140);
  FFamilies->SetTabStop(true);
  FFamilies->OnClick = System::MakeEvent<&TFontDialogForm::FamilyClick>(this);
  AddLabel(this, this, 200, 8, "Font style:");
  FStyles = Add<StdCtrls::TListBox>(this, this, 200, 24, 110, 164);
  FStyles->SetTabStop(true);
  for (const char* s : StyleNames) FStyles->Items()->Add(s);
  FStyles->OnClick = System::MakeEvent<&TFontDialogForm::UpdateSample>(this);
  AddLabel(this, this, 320, 8, "Size:");
  FSize = Add<StdCtrls::TEdit>(this, this, 320, 24, 60, 21);
  FSize->SetTabStop(true);
  FSize->OnChange = System::MakeEvent<&TFontDialogForm::SizeChange>(this);
  FSizes = Add<StdCtrls::TListBox>(this, this, 320, 48, 60, 140);
  FSizes->SetTabStop(true);
  FSizes->OnClick = System::MakeEvent<&TFontDialogForm::SizeClick>(this);
  FOk = AddButton(this, 400, 24, "OK", mrNone);
  FOk->SetDefault(true);
  FOk->OnClick = System::MakeEvent<&TFontDialogForm::OkClick>(this);
  FCancel = AddButton(this, 400, 54, "Cancel", mrCancel);

  // The three effects controls share this box as their parent. Setup hides the box to withdraw
  // them all at once, and Answer reads the visibility of the same box.
  auto* effects = Add<StdCtrls::TGroupBox>(this, this, 10, 198, 180, 100);
  effects->SetCaption("Effects");
  FStrikeOut = Add<StdCtrls::TCheckBox>(effects, this, 10, 20, 150, 18);
  FStrikeOut->SetCaption("Strikeout");
  FStrikeOut->SetTabStop(true);
  FStrikeOut->OnClick = System::MakeEvent<&TFontDialogForm::UpdateSample>(this);
  FUnderline = Add<StdCtrls::TCheckBox>(effects, this, 10, 42, 150, 18);
  FUnderline->SetCaption("Underline");
  FUnderline->SetTabStop(true);
  FUnderline->OnClick = System::MakeEvent<&TFontDialogForm::UpdateSample>(this);
  AddLabel(effects, this, 10, 71, "Color:");
  FColor = Add<ColorCombo::TColorComboBox>(effects, this, 56, 68, 114, 21);
  FColor->SetTabStop(true);
  FColor->OnChange = System::MakeEvent<&TFontDialogForm::UpdateSample>(this);
  FColor->OnSelect = System::MakeEvent<&TFontDialogForm::UpdateSample>(this);

  auto* sample = Add<StdCtrls::TGroupBox>(this, this, 200, 198, 280, 100);
  sample->SetCaption("Sample");
  FSample = Add<TFontSample>(sample, this, 10, 20, 260, 70);
}

// Loads the request into the controls before the dialog is shown. While FSyncing is set, the
// change handlers do nothing, so they do not work on lists that are only half filled. The sample
// is updated once at the end, when all fields stand.
void TFontDialogForm::Setup(const Interaction::TFontDialogRequest& Request) {
  FRequest = Request;
  FAccepted = false;
  FSyncing = true;
  FFamilies->Items()->BeginUpdate();
  FFamilies->Items()->Clear();
  for (const std::string& f : FontFamilies()) FFamilies->Items()->Add(f);
  FFamilies->Items()->EndUpdate();
  const std::string name = Request.Name.empty() ? std::string(Graphics::DefaultFontName) : Request.Name;
  FName->SetText(name);
  // Selects the family that is asked for, in whatever case it is written. A name that is not
  // installed selects no row but stays in the edit field and can be accepted from there.
  for (int i = 0; i < FFamilies->Items()->Count(); ++i)
    if (SysUtils::SameText(FFamilies->Items()->Strings(i), name)) {
      FFamilies->SetItemIndex(i);
      ShowFamily(i);
      break;
    }
  // Turns the flags into a row of StyleNames: bold and italic together give 2 + 1 = 3, neither
  // gives 0.
  FStyles->SetItemIndex(int((Request.Style & Interaction::FS_BOLD) ? 2 : 0) +
                        int((Request.Style & Interaction::FS_ITALIC) ? 1 : 0));
  // A bound of 0 or less means no bound. With a minimum of 10 and a maximum of 20 the list keeps
  // 10, 11, 12, 14, 16, 18 and 20.
  const auto within = [&](int S) {
    return (Request.MinFontSize <= 0 || S >= Request.MinFontSize) &&
           (Request.MaxFontSize <= 0 || S <= Request.MaxFontSize);
  };
  FSizes->Items()->Clear();
  for (int s : StandardSizes)
    if (within(s)) FSizes->Items()->Add(SysUtils::IntToStr(s));
  // Ended before the size is written, so that SizeChange can act on it and select the matching row
  // of the size list.
  FSyncing = false;
  FSize->SetText(SysUtils::IntToStr(Request.Size > 0 ? Request.Size : Graphics::DefaultFontSize));
  FUnderline->SetChecked((Request.Style & Interaction::FS_UNDERLINE) != 0);
  FStrikeOut->SetChecked((Request.Style & Interaction::FS_STRIKEOUT) != 0);
  FColor->SetSelected(Request.Color);
  // Underline, strike-out and colour belong to the effects, which the asking dialog may
  // leave out; a question without options has them.
  const bool effects =
      Request.Options == 0 || (Request.Options & (1u << unsigned(Dialogs::fdEffects))) != 0;
  // Hiding the box also changes what Answer does: it then returns the colour, underline and
  // strike-out of the request.
  FUnderline->Parent()->SetVisible(effects);
  SetActiveControl(FName);
  UpdateSample();
}

// Scrolls only when the row is out of view, and then brings it to about the middle. With ten
// visible rows, row 50 sets the top to 45 and row 3 sets it to 0. The inner max avoids a division
// by zero when the item height is 0, the outer one keeps at least one row.
void TFontDialogForm::ShowFamily(int Index) {
  const int rows = std::max(1, FFamilies->ClientHeight() / std::max(1, FFamilies->ItemHeight()));
  const int top = FFamilies->TopIndex();
  if (Index < top || Index >= top + rows) FFamilies->SetTopIndex(std::max(0, Index - rows / 2));
}

// Accepts a positive whole number with blanks around it, such as " 12 ". For "", "abc", "0" or
// "-3" it returns false and leaves Size as the caller had it.
bool TFontDialogForm::SizeValue(int& Size) const {
  int32_t v = 0;
  if (!SysUtils::TryStrToInt(SysUtils::Trim(FSize->Text()), v) || v <= 0) return false;
  Size = v;
  return true;
}

// Reads the controls as they are now, accepted or not. UpdateSample calls it after changes too, so
// it must cope with half-typed input: a field that cannot be read keeps the value of the request.
Interaction::TFontDialogAnswer TFontDialogForm::Answer() const {
  Interaction::TFontDialogAnswer a;
  // Copies the request into the request part of the answer, so whatever is not overwritten below
  // comes back as it was asked.
  static_cast<Interaction::TFontDialogRequest&>(a) = FRequest;
  // The family typed, or the one the typing selected, in its own spelling.
  const std::string name = SysUtils::Trim(FName->Text());
  const int family = FFamilies->ItemIndex();
  const std::string selected = family >= 0 ? FFamilies->Items()->Strings(family) : std::string();
  // The selected family counts only while the typed text is its beginning: "ari" with Arial
  // selected gives "Arial", but "Foo" with Arial still selected gives "Foo". An empty field keeps
  // the name of the request.
  if (!name.empty())
    a.Name = selected.size() >= name.size() && SysUtils::SameText(std::string_view(selected).substr(0, name.size()), name)
                 ? selected
                 : name;
  int size = 0;
  if (SizeValue(size)) a.Size = size;
  const int style = FStyles->ItemIndex();
  const bool effects = FUnderline->Parent()->Visible();
  a.Style = (style == 2 || style == 3 ? Interaction::FS_BOLD : 0u) | (style == 1 || style == 3 ? Interaction::FS_ITALIC : 0u);
  if (effects) {
    if (FUnderline->Checked()) a.Style |= Interaction::FS_UNDERLINE;
    if (FStrikeOut->Checked()) a.Style |= Interaction::FS_STRIKEOUT;
    a.Color = FColor->Selected();
  } else {
    // With the effects hidden the user could not change these two flags, so they are carried over.
    // The colour needs no line here, as it came with the copied request.
    a.Style |= FRequest.Style & (Interaction::FS_UNDERLINE | Interaction::FS_STRIKEOUT);
  }
  a.Accepted = FAccepted;
  return a;
}

// Builds the sample's font from Answer, so the sample shows what OK would return at this moment. A
// missing name or size falls back to the library's defaults.
void TFontDialogForm::UpdateSample(System::TObject*) {
  if (FSyncing) return;
  const Interaction::TFontDialogAnswer a = Answer();
  Graphics::TFont* f = FSample->Font();
  f->SetName(a.Name.empty() ? std::string(Graphics::DefaultFontName) : a.Name);
  f->SetSize(a.Size > 0 ? a.Size : Graphics::DefaultFontSize);
  Graphics::TFontStyles s;
  if (a.Style & Interaction::FS_BOLD) s.Include(Graphics::fsBold);
  if (a.Style & Interaction::FS_ITALIC) s.Include(Graphics::fsItalic);
  if (a.Style & Interaction::FS_UNDERLINE) s.Include(Graphics::fsUnderline);
  if (a.Style & Interaction::FS_STRIKEOUT) s.Include(Graphics::fsStrikeOut);
  f->SetStyle(s);
  f->SetColor(a.Color);
}

void TFontDialogForm::NameChange(System::TObject*) {
  if (FSyncing) return;
  // Typing selects the first family that starts with the text.
  const std::string text = FName->Text();
  // The list is sorted, so the first hit is the alphabetically first family with that beginning.
  // Text that fits no family leaves the old selection, which Answer then ignores.
  for (int i = 0; !text.empty() && i < FFamilies->Items()->Count(); ++i) {
    const std::string& f = FFamilies->Items()->Strings(i);
    if (f.size() >= text.size() && SysUtils::SameText(std::string_view(f).substr(0, text.size()), text)) {
      FFamilies->SetItemIndex(i);
      ShowFamily(i);
      break;
    }
  }
  UpdateSample();
}

void TFontDialogForm::FamilyClick(System::TObject*) {
  const int i = FFamilies->ItemIndex();
  if (i < 0) return;
  // Writing the name raises the field's change event; the flag stops NameChange from searching the
  // list again for a family that was just picked in it. The sample is updated once afterwards.
  FSyncing = true;
  FName->SetText(FFamilies->Items()->Strings(i));
  FSyncing = false;
  UpdateSample();
}

void TFontDialogForm::SizeChange(System::TObject*) {
  if (FSyncing) return;
  FSyncing = true;
  // Shows the typed size in the list too. A size that is not listed, such as 13, gives -1 and so
  // clears the selection, yet it can still be accepted.
  FSizes->SetItemIndex(FSizes->Items()->IndexOf(SysUtils::Trim(FSize->Text())));
  FSyncing = false;
  UpdateSample();
}

void TFontDialogForm::SizeClick(System::TObject*) {
  const int i = FSizes->ItemIndex();
  // Only the field is written here. Its change event leads to SizeChange, which updates the
  // sample.
  if (i >= 0) FSize->SetText(FSizes->Items()->Strings(i));
}

// Checks the size against the bounds of the request; the name and the style are not checked. On a
// refusal no result is set, so the dialog stays open with the size field active.
void TFontDialogForm::Accept() {
  int size = 0;
  const int lo = FRequest.MinFontSize, hi = FRequest.MaxFontSize;
  // SizeValue comes first, so size is compared only after it has been read. With a minimum of 8
  // and a maximum of 0, 7 is refused and 200 passes.
  const bool ok = SizeValue(size) && (lo <= 0 || size >= lo) && (hi <= 0 || size <= hi);
  if (!ok) {
    std::string text = "The size must be a whole number";
    if (lo > 0 && hi > 0)
      text += " between " + SysUtils::IntToStr(lo) + " and " + SysUtils::IntToStr(hi);
    else if (lo > 0)
      text += " of at least " + SysUtils::IntToStr(lo);
    else if (hi > 0)
      text += " of at most " + SysUtils::IntToStr(hi);
    Interaction::MessageBox(text + ".", Caption(), Interaction::MB_OK | Interaction::MB_ICONWARNING);
    if (FSize->CanFocus()) SetActiveControl(FSize);
    return;
  }
  // Answer copies this flag, so it has to be set before the dialog ends and the provider asks for
  // the answer.
  FAccepted = true;
  SetModalResult(mrOk);
}

void TFontDialogForm::OkClick(System::TObject*) { Accept(); }

// ---------------------------------------------------------------------------------------
// Print

TPrintDialogForm::TPrintDialogForm(Classes::TComponent* AOwner) : TForm(AOwner) {
  SetUpDialogForm(this, "Print", 420, 244);
  auto* printer = Add<StdCtrls::TGroupBox>(this, this, 10, 8, 400, 56);
  printer->SetCaption("Printer");
  AddLabel(printer, this, 12, 26, "Name:");
  FPrinter = Add<StdCtrls::TComboBox>(printer, this, 60, 22, 326, 21);
  // A list-only combo box: the printer is picked from the names given and cannot be typed.
  FPrinter->SetStyle(StdCtrls::csDropDownList);
  FPrinter->SetTabStop(true);

  auto* range = Add<StdCtrls::TGroupBox>(this, this, 10, 72, 220, 124);
  range->SetCaption("Print range");
  FAll = Add<StdCtrls::TRadioButton>(range, this, 12, 22, 120, 18);
  FAll->SetCaption("All");
  FSelection = Add<StdCtrls::TRadioButton>(range, this, 12, 46, 120, 18);
  FSelection->SetCaption("Selection");
  FPages = Add<StdCtrls::TRadioButton>(range, this, 12, 70, 60, 18);
  FPages->SetCaption("Pages");
  AddLabel(range, this, 28, 97, "from:");
  FFrom = Add<StdCtrls::TEdit>(range, this, 64, 94, 50, 21);
  FFrom->SetTabStop(true);
  FFrom->OnChange = System::MakeEvent<&TPrintDialogForm::PageEdited>(this);
  AddLabel(range, this, 124, 97, "to:");
  FTo = Add<StdCtrls::TEdit>(range, this, 148, 94, 50, 21);
  FTo->SetTabStop(true);
  FTo->OnChange = System::MakeEvent<&TPrintDialogForm::PageEdited>(this);

  auto* copies = Add<StdCtrls::TGroupBox>(this, this, 240, 72, 170, 124);
  copies->SetCaption("Copies");
  AddLabel(copies, this, 12, 26, "Number of copies:");
  FCopies = Add<Spin::TSpinEdit>(copies, this, 12, 46, 70, 22);
  FCopies->SetMinValue(1);
  FCopies->SetMaxValue(9999);
  FCopies->SetTabStop(true);

  // OK carries mrNone, so Accept can refuse a page range without closing the dialog. The buttons
  // stand at 242 and 330, with their top at 211.
  FOk = AddButton(this, 420 - 10 - 2 * ButtonW - 8, 244 - 10 - ButtonH, "OK", mrNone);
  FOk->SetDefault(true);
  FOk->OnClick = System::MakeEvent<&TPrintDialogForm::OkClick>(this);
  FCancel = AddButton(this, 420 - 10 - ButtonW, 244 - 10 - ButtonH, "Cancel", mrCancel);
}

void TPrintDialogForm::Setup(const Interaction::TPrintDialogRequest& Request) {
  FRequest = Request;
  FAccepted = false;
  Printers::TPrinter* p = Printers::Printer();
  FPrinter->Items()->Assign(p->Printers());
  // The printer is looked for in three steps: the name asked for, then the printer list's current
  // one, then the first row.
  int index = Request.PrinterName.empty() ? -1 : FPrinter->Items()->IndexOf(Request.PrinterName);
  if (index < 0) index = p->PrinterIndex();
  FPrinter->SetItemIndex(index >= 0 ? index : 0);
  // Each end of the range falls back in steps: the page asked for, the limit of the document, then
  // 1 for the first page and the first page itself for the last. Limits of 1 and 20 alone give 1
  // to 20; nothing at all gives 1 to 1.
  const int from = Request.FromPage > 0 ? Request.FromPage : (Request.MinPage > 0 ? Request.MinPage : 1);
  const int to = Request.ToPage > 0 ? Request.ToPage : (Request.MaxPage > 0 ? Request.MaxPage : from);
  FFrom->SetText(SysUtils::IntToStr(from));
  FTo->SetText(SysUtils::IntToStr(to));
  // Set after the pages, which check Pages as they change.
  (Request.PrintRange == Interaction::prPageNums  ? FPages
   : Request.PrintRange == Interaction::prSelection ? FSelection
                                                    : FAll)
      ->SetChecked(true);
  FCopies->SetValue(Request.Copies > 0 ? Request.Copies : 1);
  // The number of copies is active and selected, so typing replaces it at once.
  SetActiveControl(FCopies);
  FCopies->SelectAll();
}

Interaction::TPrintDialogAnswer TPrintDialogForm::Answer() const {
  Interaction::TPrintDialogAnswer a;
  static_cast<Interaction::TPrintDialogRequest&>(a) = FRequest;
  a.Copies = FCopies->Value();
  a.PrintRange = FPages->Checked()       ? Interaction::prPageNums
                 : FSelection->Checked() ? Interaction::prSelection
                                         : Interaction::prAllPages;
  // For the other ranges the page numbers of the request are returned unchanged, whatever the two
  // fields hold.
  if (a.PrintRange == Interaction::prPageNums) {
    // The default matters only before the dialog is accepted, since Accept lets no unreadable
    // number through while Pages is selected.
    a.FromPage = SysUtils::StrToIntDef(SysUtils::Trim(FFrom->Text()), FRequest.FromPage);
    a.ToPage = SysUtils::StrToIntDef(SysUtils::Trim(FTo->Text()), FRequest.ToPage);
  }
  // Without a selected row, as when there are no printers, the name of the request is kept.
  a.PrinterName = FPrinter->ItemIndex() >= 0 ? FPrinter->Items()->Strings(FPrinter->ItemIndex()) : FRequest.PrinterName;
  a.Accepted = FAccepted;
  return a;
}

void TPrintDialogForm::PageEdited(System::TObject*) {
  // The focus tells typing from writing by the program: an edit by the user selects Pages, while
  // text set in an unfocused field leaves the range alone.
  if (FFrom->Focused() || FTo->Focused()) FPages->SetChecked(true);
}

// The page numbers are checked only when Pages is selected, so leftover text in the fields does
// not block the other ranges.
void TPrintDialogForm::Accept() {
  if (FPages->Checked()) {
    int32_t from = 0, to = 0;
    const int lo = FRequest.MinPage > 0 ? FRequest.MinPage : 1;
    // A missing limit becomes INT_MAX, which the message below recognises and leaves out of its
    // wording.
    const int hi = FRequest.MaxPage > 0 ? FRequest.MaxPage : INT_MAX;
    // With limits 1 and 20, 3 to 5 passes, while 0 to 5, 18 to 25 and 5 to 3 are refused. Testing
    // from against the lower limit and to against the upper one is enough, as from must not exceed
    // to.
    const bool ok = SysUtils::TryStrToInt(SysUtils::Trim(FFrom->Text()), from) &&
                    SysUtils::TryStrToInt(SysUtils::Trim(FTo->Text()), to) && from >= lo && to <= hi && from <= to;
    if (!ok) {
      const std::string text =
          hi == INT_MAX ? "Enter page numbers from " + SysUtils::IntToStr(lo) + " on, the first not after the last."
                        : "Enter page numbers between " + SysUtils::IntToStr(lo) + " and " + SysUtils::IntToStr(hi) +
                              ", the first not after the last.";
      Interaction::MessageBox(text, Caption(), Interaction::MB_OK | Interaction::MB_ICONWARNING);
      if (FFrom->CanFocus()) SetActiveControl(FFrom);
      return;
    }
  }
  FAccepted = true;
  SetModalResult(mrOk);
}

void TPrintDialogForm::OkClick(System::TObject*) { Accept(); }

// ---------------------------------------------------------------------------------------
// The display provider's dialogs

Interaction::TFileDialogAnswer TDisplayProvider::FileDialog(const Interaction::TFileDialogRequest& Request) {
  if (!Active()) return TDefaultProvider::FileDialog(Request);
  // The form has no owner component and is held by TOwned, which frees it on every way out; the
  // answer is returned by value and outlives it.
  System::TOwned<TFileDialogForm> form(TFileDialogForm::Create(nullptr));
  form->Setup(Request);
  if (form->ShowModal() == mrOk) return form->Answer();
  Interaction::TFileDialogAnswer cancelled;
  // A cancelled question still hands back the filter index it came with.
  cancelled.FilterIndex = Request.FilterIndex;
  return cancelled;
}

Interaction::TFolderDialogAnswer TDisplayProvider::FolderDialog(const Interaction::TFolderDialogRequest& Request) {
  if (!Active()) return TDefaultProvider::FolderDialog(Request);
  // The asking dialog's own window, already on the screen, is run as it is: OK keeps the
  // folder selected in it.
  if (auto* window = dynamic_cast<Forms::TForm*>(Request.Dialog); window && window->Visible()) {
    // A result left over from an earlier run would end the loop in RunModal at once, so it is
    // cleared first.
    window->SetModalResult(mrNone);
    Interaction::TFolderDialogAnswer a;
    // RunModal is called directly because the window is shown already. The answer's Folder is not
    // filled in here: the selection stays in the window itself.
    a.Accepted = RunModal(*window) == mrOk;
    return a;
  }
  System::TOwned<TFolderDialogForm> form(TFolderDialogForm::Create(nullptr));
  form->Setup(Request);
  const int result = form->ShowModal();
  Interaction::TFolderDialogAnswer a = form->Answer();
  // The result returned by ShowModal decides, replacing what Answer read from the form.
  a.Accepted = result == mrOk;
  if (!a.Accepted) a.Folder.clear();
  return a;
}

Interaction::TFontDialogAnswer TDisplayProvider::FontDialog(const Interaction::TFontDialogRequest& Request) {
  if (!Active()) return TDefaultProvider::FontDialog(Request);
  System::TOwned<TFontDialogForm> form(TFontDialogForm::Create(nullptr));
  form->Setup(Request);
  if (form->ShowModal() == mrOk) return form->Answer();
  Interaction::TFontDialogAnswer cancelled;
  // After a cancel the caller gets the font it asked with, not what was last picked in the dialog.
  static_cast<Interaction::TFontDialogRequest&>(cancelled) = Request;
  return cancelled;
}

Interaction::TPrintDialogAnswer TDisplayProvider::PrintDialog(const Interaction::TPrintDialogRequest& Request) {
  if (!Active()) return TDefaultProvider::PrintDialog(Request);
  System::TOwned<TPrintDialogForm> form(TPrintDialogForm::Create(nullptr));
  form->Setup(Request);
  if (form->ShowModal() == mrOk) return form->Answer();
  // A cancelled print dialog hands the question to the default provider, whose answer is returned.
  return TDefaultProvider::PrintDialog(Request);
}

}  // namespace vexa::Display
