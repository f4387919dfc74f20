// VexaLab: the desktop program of the lab example.
#include "examples/lab/VexaLab.h"

#include <cairo.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>

#include "examples/lab/forms/InstrumentPanel.h"
#include "examples/lab/LabForms.h"
#include "vexalib/logging/ExeLogu.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/platform/Dialogs.h"
#include "vexalib/platform/Display.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/ui/LogFrm.h"
#include "vexalib/ui/VXObjAct.h"
#include "vexalib/ui/VXObjUi.h"
#include "vexalib/util/MyLib.h"

using namespace vexa::System;

namespace vexa::VexaLab {

namespace {

// Owner and Parent are separate on purpose: the owner is the component the item is created under,
// Parent is the menu level it shows in. OnClick may be empty, as it is for the dividing line of
// the File menu, and without a Key the item gets no shortcut.
Menus::TMenuItem* AddItem(Classes::TComponent* Owner, Menus::TMenuItem* Parent, const std::string& Caption,
                          TNotifyEvent OnClick, Menus::TShortCut Key = Menus::scNone) {
  auto* item = Menus::TMenuItem::Create(Owner);
  item->SetCaption(Caption);
  item->SetShortCut(Key);
  item->OnClick = OnClick;
  Parent->Add(item);
  return item;
}

// Each button is 64 wide and 22 high, 2 below the bar's top. The constructor passes X = 2 and X =
// 68: the first button ends at 2 + 64 = 66, which leaves a gap of 2, and a third would go at 134.
StdCtrls::TButton* AddMenuButton(Forms::TForm* Form, Controls::TWinControl* Bar, const std::string& Caption, int X) {
  auto* b = StdCtrls::TButton::Create(Form);
  b->SetParent(Bar);
  b->SetBounds(X, 2, 64, 22);
  b->SetCaption(Caption);
  return b;
}

// Does nothing while there is no ExeLog, so the form's methods can log without asking whether Main
// has started the log.
void Log(const std::string& Text) {
  if (ExeLogu::ExeLog) ExeLogu::ExeLog->Log(Text);
}

}  // namespace

// Builds the window in code, without a form file. The order matters at the end: the handler takes
// the dialogs and the root item of the File menu, so these have to exist first. The form does the
// loading, saving and captions, and the handler calls back for them through its four events.
TLabMainForm::TLabMainForm(Classes::TComponent* AOwner) : TForm(AOwner) {
  SetName("LabMainForm");
  SetCaption("vexa-lab");
  SetBounds(20, 20, 420, 120);

  auto* bar = ExtCtrls::TPanel::Create(this);
  bar->SetParent(this);
  bar->SetAlign(Controls::alTop);
  bar->SetHeight(26);
  bar->SetCaption("");
  FFileButton = AddMenuButton(this, bar, "&File", 2);
  FViewButton = AddMenuButton(this, bar, "&View", 68);
  FFileButton->OnClick = MakeEvent<&TLabMainForm::MenuButtonClick>(this);
  FViewButton->OnClick = MakeEvent<&TLabMainForm::MenuButtonClick>(this);

  FStatus = StdCtrls::TLabel::Create(this);
  FStatus->SetParent(this);
  FStatus->SetBounds(8, 40, 400, 16);
  FStatus->SetCaption("File > Open: a method (.MET) or a sequence (.SEQ)");

  FFileMenu = Menus::TPopupMenu::Create(this);
  Menus::TMenuItem* file = FFileMenu->Items();
  AddItem(this, file, "&New", MakeEvent<&TLabMainForm::NewClick>(this), Menus::scCtrl | 'N');
  AddItem(this, file, "&Open...", MakeEvent<&TLabMainForm::OpenClick>(this), Menus::scCtrl | 'O');
  AddItem(this, file, "&Save", MakeEvent<&TLabMainForm::SaveClick>(this), Menus::scCtrl | 'S');
  AddItem(this, file, "Save &As...", MakeEvent<&TLabMainForm::SaveAsClick>(this));
  // A divider: the caption alone makes the line, so the click handler is empty.
  AddItem(this, file, Menus::cLineCaption, {});
  AddItem(this, file, "E&xit", MakeEvent<&TLabMainForm::ExitClick>(this));

  FViewMenu = Menus::TPopupMenu::Create(this);
  AddItem(this, FViewMenu->Items(), "&Log", MakeEvent<&TLabMainForm::ShowLog>(this), Menus::scCtrl | 'L');
  AddItem(this, FViewMenu->Items(), "&Instrument panel", MakeEvent<&TLabMainForm::ShowInstrumentPanel>(this),
          Menus::scCtrl | 'I');

  auto* open = Dialogs::TOpenDialog::Create(this);
  open->SetFilter("Lab files (*.SEQ;*.MET;*.VXF;*.ASC)|*.SEQ;*.MET;*.VXF;*.ASC|All files (*)|*");
  auto* save = Dialogs::TSaveDialog::Create(this);
  save->SetFilter(open->Filter());
  save->SetDefaultExt("SEQ");

  FFileHandler = FileMenuHdl::TFileMenuHandler::Create(this);
  FFileHandler->SetIniFileName("vexa-lab.ini");
  FFileHandler->SetOpenDialog(open);
  FFileHandler->SetSaveDialog(save);
  FFileHandler->SetFileMenu(file);
  // No document is made at the start, so FDocument stays null until a file is opened or New is
  // chosen. The methods that use it test for that.
  FFileHandler->SetLoadNewOnStart(false);
  FFileHandler->SetDefaultFileName("Untitled.SEQ");
  // OpenDocument, NewDocument and SaveDocument answer with a bool: false tells the handler that
  // the step did not happen. They show their own error messages.
  FFileHandler->OnOpen = MakeEvent<&TLabMainForm::OpenDocument>(this);
  FFileHandler->OnNew = MakeEvent<&TLabMainForm::NewDocument>(this);
  FFileHandler->OnSave = MakeEvent<&TLabMainForm::SaveDocument>(this);
  FFileHandler->OnNewFormCaption = MakeEvent<&TLabMainForm::SetCaptionFor>(this);
}

// The document goes first, with its windows, while the form is still whole. The panel is loaded
// without this form as its owner, so it has to be freed by hand. RepFrmDir is a global that
// OpenDocument overwrites, so it gets back the value held in FRepFrmDir.
void TLabMainForm::BeforeDestruction() {
  CloseDocument();
  if (FPanel) FPanel->Free();
  VXObju::RepFrmDir = FRepFrmDir;
  inherited::BeforeDestruction();
}

// The panel can be destroyed by others than this form. Clearing the pointer lets
// ShowInstrumentPanel load a new one and keeps BeforeDestruction from freeing it a second time. It
// depends on the FreeNotification call made when the panel is loaded.
void TLabMainForm::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  if (Operation == Classes::opRemove && AComponent == FPanel) FPanel = nullptr;
  inherited::Notification(AComponent, Operation);
}

bool TLabMainForm::CloseQuery() {
  // Before the inherited query, so that the handler's flag shows the document's present state when
  // closing is decided.
  SyncModified();
  return inherited::CloseQuery();
}

// The handler keeps a modified flag of its own, which edits in the document's windows do not set
// here. It is therefore copied just before each command that reaches the handler; a new command of
// that kind has to call this too. No document counts as unmodified.
void TLabMainForm::SyncModified() { FFileHandler->SetModified(FDocument && FDocument->GetModified()); }

std::vector<Forms::TForm*> TLabMainForm::BrowseForms() const {
  return FDocument ? FDocument->BrowseForms() : std::vector<Forms::TForm*>{};
}

// Open, New and the form's destruction all come through here. It asks no question about unsaved
// changes, so that has to be settled before the call.
void TLabMainForm::CloseDocument() {
  if (!FDocument) return;
  FDocument.reset();  // its browse and edit windows go with it, and it leaves the keeper
}

void TLabMainForm::BrowseDocument() {
  // Only sequence and method children get a window; children with other record IDs are passed
  // over. Each window is reached as the last of BrowseForms, so this relies on BrowseObj having
  // just added it there.
  for (VXObju::TVXObj* child : FDocument->GetChildList()) {
    const auto id = child->GetRecID();
    if (id != Lab::SEQRecID && id != Lab::METRecID) continue;
    FDocument->BrowseObj(child);
    // Below the main form, each further one a little down and to the right.
    Forms::TForm* form = FDocument->BrowseForms().back();
    // The first window has n = 0. With the main form at 20, 20 and 120 high it goes to 20, 160;
    // the second, with n = 1, goes to 44, 184.
    const int n = static_cast<int>(FDocument->BrowseForms().size()) - 1;
    form->SetBounds(Left() + 24 * n, Top() + Height() + 20 + 24 * n, form->Width(), form->Height());
    if (VXStringGrid::TVXStringGrid* grid = VXStringGrid::FindBrowseGrid(form)) {
      grid->OnDblClick = MakeEvent<&TLabMainForm::GridDblClick>(this);
      grid->OnKeyDown = MakeEvent<&TLabMainForm::GridKeyDown>(this);
    }
  }
}

bool TLabMainForm::OpenDocument(std::string& FileName) {
  // Loads into a file object of its own. When loading throws, the document open until now and its
  // windows stay as they were, and the half-loaded object is dropped on return.
  TOwned<Lab::TLabFile> file(Lab::NewLabFile());
  try {
    VXObjFile::LoadFromFile(file.get(), FileName);
  } catch (const std::exception& e) {
    Log("cannot open " + FileName + ": " + e.what());
    Dialogs::ShowMessage("Cannot open " + FileName + ": " + e.what());
    return false;
  }
  // The old document is closed only now that the new one has loaded. The keeper is given the
  // pointer after the move, when FDocument owns the object.
  CloseDocument();
  FDocument = std::move(file);
  VXObju::VXFKeeper()->CheckIn(FDocument.get());
  // The report layouts of a data set lie beside its files, as vexa print keeps them.
  VXObju::RepFrmDir = FileSys::ExcludeTrailingPathDelimiter(
      Lab::LabReportDir(FileSys::ExtractFilePath(FileSys::ExpandFileName(FileName))));
  Log("opened " + FileName);
  BrowseDocument();
  return true;
}

// The new file gets no browse window, and nothing is written to disk until it is saved.
bool TLabMainForm::NewDocument(std::string& FileName) {
  CloseDocument();
  FDocument.reset(Lab::NewLabFile());
  Log("new file " + FileName);
  return true;
}

// A failed save is reported and answered with false; the document stays open with its changes.
bool TLabMainForm::SaveDocument(std::string& FileName) {
  if (!FDocument) return false;
  try {
    VXObjFile::SaveToFile(FDocument.get(), FileName);
  } catch (const std::exception& e) {
    Dialogs::ShowMessage("Cannot save " + FileName + ": " + e.what());
    return false;
  }
  Log("saved " + FileName);
  return true;
}

// The grid's current row is used unchanged as the index into its browse children, and a row
// without a child is ignored. A null Grid is allowed: the event handlers pass one when the sender
// is no grid, and TakeScreenshot when the form has none.
void TLabMainForm::EditRow(VXStringGrid::TVXStringGrid* Grid) {
  if (!FDocument || !Grid) return;
  VXObju::TVXObj* row = Grid->GetBrowseChilds()->GetChild(Grid->Row());
  if (row) FDocument->EditObj(row, false);
}

void TLabMainForm::GridDblClick(TObject* Sender) { EditRow(dynamic_cast<VXStringGrid::TVXStringGrid*>(Sender)); }

void TLabMainForm::GridKeyDown(TObject* Sender, uint16_t& Key, Controls::TShiftState Shift) {
  auto* grid = dynamic_cast<VXStringGrid::TVXStringGrid*>(Sender);
  // Only a plain Enter opens the edit form. With a shift key down, or while a cell is being
  // edited, the key is left as it came, so the grid can still use it.
  if (Key != Controls::VK_RETURN || !Shift.Empty() || !grid || grid->EditorMode()) return;
  Key = 0;  // F2 still opens the cell editor
  EditRow(grid);
}

void TLabMainForm::MenuButtonClick(TObject* Sender) {
  // The unchecked cast holds because only the two menu buttons are wired to this handler. A
  // further button would need its own case below, since whatever is not FFileButton opens the View
  // menu.
  auto* button = static_cast<StdCtrls::TButton*>(Sender);
  SyncModified();  // the recent items open through the handler
  // The button's lower left corner in screen coordinates, so that the menu drops down from under
  // it.
  const Graphics::TPoint p = button->ClientToScreen({0, button->Height()});
  (button == FFileButton ? FFileMenu : FViewMenu)->Popup(p.X, p.Y);
}

void TLabMainForm::NewClick(TObject*) {
  SyncModified();
  FFileHandler->New();
}
void TLabMainForm::OpenClick(TObject*) {
  SyncModified();
  FFileHandler->Open();
}
void TLabMainForm::SaveClick(TObject*) {
  SyncModified();
  FFileHandler->Save();
}
void TLabMainForm::SaveAsClick(TObject*) {
  SyncModified();
  FFileHandler->SaveAs();
}
void TLabMainForm::ExitClick(TObject*) { Close(); }

// The title has the bare name and the status line the full one: "/data/run1.SEQ" gives "vexa-lab -
// run1.SEQ" above and "/data/run1.SEQ" below.
void TLabMainForm::SetCaptionFor(const std::string& FileName) {
  SetCaption(FileName.empty() ? std::string("vexa-lab") : "vexa-lab - " + FileSys::ExtractFileName(FileName));
  FStatus->SetCaption(FileName.empty() ? std::string("no file open") : FileName);
}

void TLabMainForm::ShowLog(TObject*) {
  LogFrm::TLogForm* log = LogFrm::LogForm();
  // Placed only when it is hidden, so a log window already open stays where the user moved it.
  if (!log->Visible()) log->SetBounds(Left(), Top() + Height() + 40, 520, 240);
  log->Show();
  Log("log window opened");
}

void TLabMainForm::ShowInstrumentPanel(TObject*) {
  // Loaded at the first use and then kept. The position is set only here, so showing the panel
  // again leaves it where it was.
  if (!FPanel) {
    FPanel = InstrumentPanel::LoadInstrumentPanel();
    FreeNotification(FPanel);
    FPanel->SetBounds(Left() + Width() + 20, Top(), FPanel->Width(), FPanel->Height());
  }
  FPanel->Show();
  Log("instrument panel opened");
}

// ---------------------------------------------------------------------------------------

std::string WriteDemoFiles(const std::string& Dir) {
  // Made absolute, so the returned path does not depend on the current directory: "demo" under
  // /home/lab gives "/home/lab/demo/run1.SEQ".
  const std::string dir = FileSys::IncludeTrailingPathDelimiter(FileSys::ExpandFileName(Dir));
  // Creating Methods creates the folder above it as well, which the sequence file needs further
  // down.
  if (!FileSys::ForceDirectories(dir + "Methods")) throw SysUtils::Exception("cannot create " + dir + "Methods");
  TOwned<Lab::TLabFile> method(Lab::NewLabFile());
  Lab::BuildDemoMethod(method.get());
  VXObjFile::SaveToFile(method.get(), dir + "Methods/GradientA.MET");
  TOwned<Lab::TLabFile> sequence(Lab::NewLabFile());
  Lab::BuildDemoSequence(sequence.get());
  VXObjFile::SaveToFile(sequence.get(), dir + "run1.SEQ");
  // The sequence report's layout, arranged for the demo's texts.
  const std::string layouts = FileSys::IncludeTrailingPathDelimiter(Lab::LabReportDir(dir));
  // OpenDocument points RepFrmDir at this same LabReportDir, so the layout is in place when
  // run1.SEQ is opened.
  if (!FileSys::ForceDirectories(layouts)) throw SysUtils::Exception("cannot create " + layouts);
  FileSys::AtomicWriteFile(layouts + "SEQRep.dfm", LabForms::LabFormText("SEQRep"));
  return dir + "run1.SEQ";
}

// Reads the pixels of the root window over a connection of its own, so what other programs show on
// that screen is in the picture too. An empty Display lets xcb take the one named in the
// environment.
void ScreenshotToPng(const std::string& Display, const std::string& Png) {
  int screenNo = 0;
  xcb_connection_t* c = xcb_connect(Display.empty() ? nullptr : Display.c_str(), &screenNo);
  // xcb_connect gives back an object even when it fails, and that one has to be disconnected as
  // well. The guard therefore comes before the error check.
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> conn(c, &xcb_disconnect);
  if (xcb_connection_has_error(c)) throw Display::EDisplayError("cannot connect to the X server " + Display);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // One display can have several screens; this steps to the one the display name selects.
  for (int i = 0; i < screenNo && it.rem; ++i) xcb_screen_next(&it);
  xcb_screen_t* screen = it.data;
  // The copy below reads one 32-bit word for each pixel, which is why other depths are refused.
  if (screen->root_depth != 24 && screen->root_depth != 32)
    throw Display::EDisplayError("the screen's depth is not 24 bits");
  const int w = screen->width_in_pixels, h = screen->height_in_pixels;
  auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, uint16_t(w), uint16_t(h), ~0u);
  // The reply is allocated with malloc and belongs to the caller, hence free.
  std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> image(xcb_get_image_reply(c, cookie, nullptr), &free);
  if (!image) throw Display::EDisplayError("the X server gave no image of its screen");
  const auto* src = xcb_get_image_data(image.get());
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  // Cairo wants a flush before its pixels are touched directly, and mark_dirty afterwards, so that
  // it does not work from an older state.
  cairo_surface_flush(s);
  unsigned char* dst = cairo_image_surface_get_data(s);
  // The two sides count differently: cairo's rows are stride bytes apart, the server's follow each
  // other as w words. With w = 1920, pixel x = 5 of row y = 2 is source word 3845. The mask clears
  // the top byte, which is no colour.
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      reinterpret_cast<uint32_t*>(dst + y * stride)[x] = reinterpret_cast<const uint32_t*>(src)[y * w + x] & 0xFFFFFF;
  cairo_surface_mark_dirty(s);
  // Written beside the target and then renamed, so a failed write does not leave half a picture
  // under the final name. The rename is tried only after a good write, and the temporary file is
  // removed on either failure.
  const std::string tmp = Png + ".tmp";
  const cairo_status_t st = cairo_surface_write_to_png(s, tmp.c_str());
  cairo_surface_destroy(s);
  if (st != CAIRO_STATUS_SUCCESS || std::rename(tmp.c_str(), Png.c_str()) != 0) {
    std::remove(tmp.c_str());
    throw SysUtils::Exception("cannot write " + Png);
  }
}

namespace {

// Runs the loop until nothing has been handled for a while: what was shown is painted.
void Settle() {
  // Three calls in a row have to find nothing to handle. One handled message sets the count back
  // to 0, so painting that causes more painting is waited for as well.
  for (int quiet = 0; quiet < 3;) quiet = Messages::Application()->HandleMessage(50) ? 0 : quiet + 1;
  if (Display::TDisplay* d = Display::Active()) d->Flush();
}

// The form's window on the screen: its client area (the screen shows no frames of ours).
Graphics::TRect ScreenRectOf(const Forms::TForm* Form) {
  // No form gives an empty rectangle; TakeScreenshot relies on this when no edit form opened.
  if (!Form) return {};
  const Graphics::TPoint co = Form->ClientOrigin();
  return Graphics::Bounds(Form->Left() + co.X, Form->Top() + co.Y, Form->ClientWidth(), Form->ClientHeight());
}

// The preview form shown now, or none.
AlPrevFr::TfrmPreview* ShownPreview() {
  Forms::TScreen* screen = Forms::Screen();
  for (int i = 0; i < screen->FormCount(); ++i)
    if (auto* p = dynamic_cast<AlPrevFr::TfrmPreview*>(screen->Forms(i)); p && p->Visible()) return p;
  return nullptr;
}

// Waits for the modal preview in its loop (a timer that fires there until the preview is
// shown): places the preview, lets everything paint, writes the screenshot, runs
// WhileShown and closes the preview.
class TPreviewShot : public Classes::TComponent {
  VX_CLASS(TPreviewShot, Classes::TComponent);

 public:
  // Has to be called before the preview starts, since the caller is then held in the modal loop.
  // AOnShown runs inside that loop, so it may refer to the caller's local variables.
  void Arm(std::function<void(AlPrevFr::TfrmPreview*)> AOnShown) {
    FOnShown = std::move(AOnShown);
    FTimer->SetEnabled(true);
  }
  // True as soon as a preview was found, even if the callback then failed. The caller therefore
  // looks at Error first.
  bool Fired() const noexcept { return FFired; }
  std::exception_ptr Error() const noexcept { return FError; }

 protected:
  explicit TPreviewShot(Classes::TComponent* AOwner) : TComponent(AOwner) {
    FTimer = ExtCtrls::TTimer::Create(this);
    // Off until Arm: a tick before that would find no callback to run.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(10);
    FTimer->SetOnTimer(MakeEvent<&TPreviewShot::Tick>(this));
  }

 private:
  void Tick(TObject*) {
    AlPrevFr::TfrmPreview* preview = ShownPreview();
    if (!preview) return;  // not yet; when Print shows none, the caller finds nothing fired
    // Stopped before the callback, which handles messages itself through Settle: a timer still
    // running would enter Tick again from there.
    FTimer->SetEnabled(false);
    FFired = true;
    try {
      FOnShown(preview);
    } catch (...) {
      // Kept for the caller instead of being thrown through the modal loop, so that the preview is
      // closed in either case.
      FError = std::current_exception();
    }
    // Ends the modal loop, and with it the click on Print that TakeScreenshot is waiting in.
    preview->Close();
  }

  ExtCtrls::TTimer* FTimer = nullptr;
  std::function<void(AlPrevFr::TfrmPreview*)> FOnShown;
  bool FFired = false;
  std::exception_ptr FError;
};

}  // namespace

// Finds a local menu item without popping the menu up. The caption only selects the action; the
// item is then matched by its action, so its own text does not matter. Null when the grid, its
// object, its menu or the action is missing.
Menus::TMenuItem* LocalMenuItem(VXStringGrid::TVXStringGrid* Grid, const std::string& Caption) {
  if (!Grid || !Grid->Obj() || !Grid->LocalMenu()) return nullptr;
  VXObjAct::TVXObjActions* actions = VXObjAct::GetActions(Grid->Obj());
  actions->LocalMenuBuild(Grid, Grid->LocalMenu());
  // Set by hand, because the menu is not opened over the grid here.
  Grid->LocalMenu()->SetPopupComponent(Grid);
  ActnList::TAction* action = actions->FindAction(Caption);
  if (!action) return nullptr;
  // The item is on the menu or on one of its submenus (the grid options).
  auto find = [action](auto& Self, Menus::TMenuItem* Items) -> Menus::TMenuItem* {
    // Depth first: each item is tested before the items below it. The lambda gets itself as Self,
    // since it cannot call itself by name.
    for (int i = 0; i < Items->Count(); ++i) {
      Menus::TMenuItem* item = Items->Items(i);
      if (item->Action() == action) return item;
      if (Menus::TMenuItem* below = Self(Self, item)) return below;
    }
    return nullptr;
  };
  return find(find, Grid->LocalMenu()->Items());
}

TScreenshotWindows TakeScreenshot(TLabMainForm* Main, const std::string& Display, const std::string& Png,
                                  const std::function<void(AlPrevFr::TfrmPreview*)>& WhileShown) {
  // The list is taken before anything is moved or hidden; its first window is the one shown in the
  // picture.
  std::vector<Forms::TForm*> browse = Main->BrowseForms();
  if (!Main->Document() || browse.empty()) throw SysUtils::Exception("no file with a browse window is open");
  Settle();
  Main->ShowLog(Main);
  Main->ShowInstrumentPanel(Main);

  Forms::TForm* first = browse.front();
  for (Forms::TForm* b : browse)
    if (b != first) b->Hide();
  VXStringGrid::TVXStringGrid* grid = VXStringGrid::FindBrowseGrid(first);
  // Row 1 has to be current before EditRow, which edits whatever row the grid is on. A grid with
  // no second row is left alone.
  if (grid && grid->RowCount() > 1) grid->FocusCell(1, 1);
  Main->EditRow(grid);
  // The form just opened is the last in the list. There may be none, so edit is tested wherever it
  // is used.
  Forms::TForm* edit = Main->Document()->EditForms().empty() ? nullptr : Main->Document()->EditForms().back();
  // The columns fitted to their texts from the browse window's local menu, and the window
  // as wide as they are.
  if (Menus::TMenuItem* fit = LocalMenuItem(grid, "Autosize Columns")) fit->Click();
  // Lets the new column widths take effect before they are added up.
  Settle();
  if (grid) {
    // Three columns of 80 with lines of 1 need 4 + 3 * 81 = 247. The window is only ever widened
    // to that, not narrowed.
    int32_t cells = 4;  // the grid's border
    for (int32_t c = 0; c < grid->ColCount(); ++c) cells += grid->ColWidths(c) + grid->GridLineWidth();
    first->SetClientWidth(std::max(first->ClientWidth(), cells));
  }

  // Three columns: the main form, the browse window and the log window; the preview; the
  // instrument panel and the edit form.
  constexpr int gap = 20;
  const Display::TScreenMetrics screen =
      Display::Active() ? Display::Active()->Metrics() : Display::TScreenMetrics{};
  TScreenshotWindows at;
  // Each position is worked out from the windows placed before it, so this order has to stay: main
  // form, browse window, log window, then the columns to their right.
  Main->SetBounds(gap, gap, Main->Width(), Main->Height());
  first->SetBounds(gap, Main->Top() + Main->Height() + gap, first->Width(), first->Height());
  LogFrm::TLogForm* log = LogFrm::LogForm();
  log->SetBounds(gap, first->Top() + first->Height() + gap, log->Width(), log->Height());
  Forms::TForm* panel = Main->InstrumentPanel();
  const int previewLeft = std::max(first->Left() + first->Width(), log->Left() + log->Width()) + gap;
  // What is left between the first column and the panel, held between 480 and 660. With
  // previewLeft = 500 and a panel 300 wide, a screen of 1600 leaves 760 and gives 660; one of 1280
  // leaves 440 and gives 480, and the panel then ends 20 past the screen's edge.
  const int previewWidth = std::max(480, std::min(660, screen.Width - previewLeft - panel->Width() - 2 * gap));
  panel->SetBounds(previewLeft + previewWidth + gap, gap, panel->Width(), panel->Height());
  if (edit) edit->SetBounds(panel->Left(), panel->Top() + panel->Height() + gap, edit->Width(), edit->Height());
  Settle();

  // Print from the browse window's local menu: the preview runs modally, and the shot is
  // taken from inside its loop.
  Menus::TMenuItem* print = LocalMenuItem(grid, "Print");
  if (!print) throw SysUtils::Exception("the browse window's local menu has no Print");
  TOwned<TPreviewShot> shot(TPreviewShot::Create(nullptr));
  shot->Arm([&](AlPrevFr::TfrmPreview* Preview) {
    Preview->SetBounds(previewLeft, gap, previewWidth, std::max(300, screen.Height - 2 * gap));
    // The preview has just been moved, so it has to paint before the rectangles are read and the
    // screen is copied. Both happen with no messages handled in between, so the rectangles fit the
    // picture.
    Settle();
    at.Main = ScreenRectOf(Main);
    at.Browse = ScreenRectOf(first);
    at.Edit = ScreenRectOf(edit);
    at.Log = ScreenRectOf(log);
    at.Panel = ScreenRectOf(panel);
    at.Preview = ScreenRectOf(Preview);
    ScreenshotToPng(Display, Png);
    // Runs after the picture is written and while the preview is still open.
    if (WhileShown) WhileShown(Preview);
  });
  // Returns only when the modal preview has closed, so the results can be checked right after it.
  print->Click();
  if (shot->Error()) std::rethrow_exception(shot->Error());
  if (!shot->Fired()) throw SysUtils::Exception("Print showed no preview");
  return at;
}

// Returns 0 on success, 1 without a display or after an exception, and 2 for a wrong command line.
int Main(int argc, char** argv) {
  std::string screenshot, demo, file;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option needs a value after it: "--demo" as the last argument falls through to the usage
    // text. Of several file names the last one counts.
    if ((a == "--screenshot" || a == "--demo") && i + 1 < argc)
      (a == "--screenshot" ? screenshot : demo) = argv[++i];
    else if (!a.empty() && a[0] == '-') {
      std::cerr << "usage: vexa-lab [--screenshot OUT.png] [--demo DIR] [FILE]\n";
      return 2;
    } else
      file = a;
  }
  if (!Display::Active()) {
    std::cerr << "vexa-lab: no display (DISPLAY is not set, or VEXA_DISPLAY is \"headless\"): "
                 "vexa-lab needs an X server\n";
    return 1;
  }
  try {
    if (!demo.empty()) {
      const std::string seq = WriteDemoFiles(demo);
      // A file named on the command line wins; the demo files are written all the same.
      if (file.empty()) file = seq;
    }
    // The classes and forms are registered before the main form is shown, because that first show
    // may already load a file.
    Lab::RegisterLabClasses();
    LabForms::RegisterLabForms();
    InstrumentPanel::RegisterPanelClasses();
    ExeLogu::ExeLogStart();
    // Folder selections, the print options window and the save questions of closing
    // browse and edit windows come from the windows.
    VXObjUi::Install();
    // The file menu handler opens the file named on the command line at the first show.
    const char* params[] = {argv[0], file.c_str()};
    // A count of 1 hides the empty second entry, so without a file the handler sees only the
    // program name.
    MyLib::SetParams(file.empty() ? 1 : 2, params);
    TLabMainForm* main = Forms::CreateForm<TLabMainForm>();
    main->Show();
    if (!screenshot.empty()) {
      // The program with a browse window, an edit form of its first row, the log window,
      // the instrument panel and the preview of the browse window's Print open, as the
      // screen shows it.
      TakeScreenshot(main, "", screenshot);
      std::cout << "vexa-lab: wrote " << screenshot << "\n";
    } else {
      Messages::Application()->Run();
    }
    // The form goes while the log is still running, and the parameters are withdrawn last, before
    // the local array they point to goes out of scope.
    main->Free();
    ExeLogu::ExeLogStop();
    MyLib::SetParams(0, nullptr);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "vexa-lab: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace vexa::VexaLab
