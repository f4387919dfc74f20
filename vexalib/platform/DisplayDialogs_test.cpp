// The display's dialog forms, driven without a display; and run for real through the
// display provider on an X server of the test's own.
#include "vexalib/platform/internal/DisplayDialogs.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vexalib/platform/Dialogs.h"
#include "vexalib/platform/Display.h"
#include "vexalib/platform/Printers.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"
#include "tests/support/DisplaySteps.h"
#include "tests/support/XvfbServer.h"

namespace {

using namespace vexa;
using namespace vexa::Interaction;
using Controls::TShiftState;
using Display::TFileDialogForm;
using Display::TFolderDialogForm;
using Display::TFontDialogForm;
using Display::TPrintDialogForm;

template <class T>
using TOwned = System::TOwned<T>;

// Clicks the centre of a control, as a person would.
void Click(Controls::TControl* C) { Controls::ClickControl(C); }

// Replaces an edit's text as typing does: the edit takes the focus, its text is selected
// and the keys typed.
void TypeInto(Forms::TForm* Form, StdCtrls::TCustomEdit* Edit, const std::string& Text) {
  // The keys are sent to the form, not to the edit, so the edit has to be the active control
  // first. Selecting everything makes the first key replace the old text. A "\r" at the end of
  // Text acts as Enter, and "\b" as Backspace.
  Form->SetActiveControl(Edit);
  Edit->SelectAll();
  Controls::SimulateTyping(Form, Text);
}

// A folder:  data/ (day1/)  runs/  .hidden/  .dot.txt  notes.txt  readme.txt  a.png
struct TSampleFolder {
  // Tmp has a default member initializer, so the folder exists before this body runs, although the
  // member is declared below it.
  TSampleFolder() {
    // create_directory makes one level and throws when the parent is missing, so "data" has to
    // come before "data/day1".
    for (const char* d : {"data", "data/day1", "runs", ".hidden"}) std::filesystem::create_directory(Tmp.File(d));
    for (const char* f : {".dot.txt", "notes.txt", "readme.txt", "a.png"}) TestTemp::WriteAll(Tmp.File(f), "x");
  }
  TestTemp::TTempDir Tmp{"dialogs"};
};

// The forms without a display; their message boxes go to a scripted provider.
class DialogFormsTest : public ::testing::Test, protected TSampleFolder {
 protected:
  // Builds a form from a request as a provider would, but doesn't show it; the tests send it keys
  // and clicks directly. The filter holds two types, "*.txt" first and "*.*" second, so one Down
  // in the type combo moves from text files to all files.
  TOwned<TFileDialogForm> FileForm(TFileDialogKind Kind, TOpenOptions Options = {}) {
    TOwned<TFileDialogForm> f(TFileDialogForm::Create(nullptr));
    TFileDialogRequest r;
    r.Kind = Kind;
    r.InitialDir = Tmp.Path();
    r.Filter = "Text files|*.txt|All files|*.*";
    r.DefaultExt = "txt";
    r.Options = Options;
    f->Setup(r);
    return f;
  }
  // Clicks the row of the list that shows Name.
  static void ClickRow(TFileDialogForm* F, const std::string& Name, TShiftState Shift = {}) {
    // Items hold the bare name, "data", while ListedNames() writes folders as "data/". IndexOf
    // gives -1 for a name that is not listed; the assertion then leaves this helper, but the
    // calling test goes on.
    const int i = F->List()->Items()->IndexOf(Name);
    ASSERT_GE(i, 0) << Name;
    // ItemRect is relative to the list and the click is given in the form's coordinates, so the
    // list's own Left and Top are added. The small offsets put the point inside the row, clear of
    // its edge.
    const Graphics::TRect r = F->List()->ItemRect(i);
    Controls::SimulateClick(F, F->List()->Left() + r.Left + 30, F->List()->Top() + r.Top + 4, Controls::mbLeft, Shift);
  }
  // The messages asked so far.
  std::vector<std::string> Asked() const {
    std::vector<std::string> texts;
    for (const TQuestion& q : Provider.Questions()) texts.push_back(q.Text);
    return texts;
  }

  // Scope refers to Provider, so Provider is declared first: members are destroyed in reverse
  // order, and the scope ends while its provider still exists.
  TScriptedProvider Provider;
  TProviderScope Scope{Provider};
};

using Names = std::vector<std::string>;

// The first two cases differ in the chosen type: "*.txt" leaves out a.png and one Down to "*.*"
// brings it in, still without the dot names. The third forces hidden entries to show, and they
// sort within their own group: .hidden/ among the folders, .dot.txt among the files.
TEST_F(DialogFormsTest, FileListShowsFoldersFirstThenTheFilesOfTheChosenType) {
  const struct {
    TOpenOptions Options;
    int TypeDowns;  // Down presses in the type combo
    Names Listed;
  } cases[] = {
      {{}, 0, {"data/", "runs/", "notes.txt", "readme.txt"}},
      {{}, 1, {"data/", "runs/", "a.png", "notes.txt", "readme.txt"}},
      {{ofForceShowHidden}, 0, {".hidden/", "data/", "runs/", ".dot.txt", "notes.txt", "readme.txt"}},
  };
  for (const auto& c : cases) {
    TOwned<TFileDialogForm> f = FileForm(fdOpen, c.Options);
    EXPECT_EQ(f->Caption(), "Open");
    EXPECT_EQ(f->OkButton()->Caption(), "Open");
    // The form passes keys to its active control, so the combo must be active before Down can
    // change the type.
    f->SetActiveControl(f->TypeCombo());
    for (int i = 0; i < c.TypeDowns; ++i) Controls::SimulateKey(f.get(), Controls::VK_DOWN);
    EXPECT_EQ(f->ListedNames(), c.Listed) << c.TypeDowns;
    // The answer carries the type chosen.
    TypeInto(f.get(), f->NameEdit(), "notes.txt\r");
    ASSERT_EQ(f->ModalResult(), mrOk);
    // FilterIndex counts from 1: no Down answers 1, one Down answers 2.
    EXPECT_EQ(f->Answer().FilterIndex, 1 + c.TypeDowns);
    EXPECT_EQ(f->Answer().FileName, Tmp.File("notes.txt"));
  }
}

TEST_F(DialogFormsTest, FileDialogGoesIntoFoldersAndUpAgain) {
  TOwned<TFileDialogForm> f = FileForm(fdOpen);
  // A double click on a folder opens it; Up goes back.
  const int data = f->List()->Items()->IndexOf("data");
  // The same conversion from list to form coordinates as in ClickRow, needed here because that
  // helper sends a single click.
  const Graphics::TRect r = f->List()->ItemRect(data);
  Controls::SimulateDblClick(f.get(), f->List()->Left() + r.Left + 30, f->List()->Top() + r.Top + 4);
  EXPECT_EQ(f->Directory(), Tmp.File("data"));
  // The folder data holds no files, so its one subfolder is the whole listing.
  EXPECT_EQ(f->ListedNames(), Names{"day1/"});
  EXPECT_EQ(f->LookIn()->Directory(), Tmp.File("data"));
  Click(f->UpButton());
  EXPECT_EQ(f->Directory(), Tmp.Path());
  // Enter on a folder of the list opens it; Backspace goes up.
  f->SetActiveControl(f->List());
  // The two Downs must end on runs/, the second row after data/, so this step depends on where the
  // list's selection stands after Up.
  Controls::SimulateKey(f.get(), Controls::VK_DOWN);
  Controls::SimulateKey(f.get(), Controls::VK_DOWN);
  Controls::SimulateKey(f.get(), Controls::VK_RETURN);
  EXPECT_EQ(f->Directory(), Tmp.File("runs"));
  Controls::SimulateKey(f.get(), Controls::VK_BACK);
  EXPECT_EQ(f->Directory(), Tmp.Path());
  // A folder typed as the name is entered, relative or absolute; a mask lists its files.
  TypeInto(f.get(), f->NameEdit(), "data/day1\r");
  EXPECT_EQ(f->Directory(), Tmp.File("data/day1"));
  // Entering a folder by name empties the edit, so the folder's name is not left there to be taken
  // as a file name.
  EXPECT_EQ(f->NameEdit()->Text(), "");
  TypeInto(f.get(), f->NameEdit(), Tmp.Path() + "/*.png\r");
  EXPECT_EQ(f->Directory(), Tmp.Path());
  // The typed mask takes the place of the chosen type: a.png is listed and the text files are
  // gone, though the combo was not touched. Folders stay listed whatever the mask.
  EXPECT_EQ(f->ListedNames(), (Names{"data/", "runs/", "a.png"}));
  // All of the moves so far, including the Enters in the name edit, were navigation: none of them
  // may end the dialog or raise a message.
  EXPECT_EQ(f->ModalResult(), mrNone);
  EXPECT_TRUE(Provider.Questions().empty());
  // Escape cancels.
  Controls::SimulateKey(f.get(), Controls::VK_ESCAPE);
  EXPECT_EQ(f->ModalResult(), mrCancel);
}

TEST_F(DialogFormsTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
  TOwned<TFileDialogForm> f = FileForm(fdSave, {ofOverwritePrompt});
  EXPECT_EQ(f->Caption(), "Save As");
  EXPECT_EQ(f->OkButton()->Caption(), "Save");
  TypeInto(f.get(), f->NameEdit(), "report\r");
  ASSERT_EQ(f->ModalResult(), mrOk);
  EXPECT_EQ(f->Answer().FileName, Tmp.File("report.txt"));
  // ReplaceConfirmed names files whose replacement the user agreed to. report.txt does not exist,
  // so nothing was asked and the list stays empty.
  EXPECT_TRUE(f->Answer().ReplaceConfirmed.empty());
  EXPECT_TRUE(Provider.Questions().empty());

  // An existing file: No keeps the dialog open, Yes takes it.
  f->SetModalResult(mrNone);
  // The replies are used in the order they are queued, and the message box is asked while the keys
  // are being handled, so both must be queued before the typing. The modal result was reset above
  // because the form still held mrOk from the first save.
  Provider.AnswerMessageBox(IDNO).AnswerMessageBox(IDYES);
  TypeInto(f.get(), f->NameEdit(), "notes\r");
  EXPECT_EQ(f->ModalResult(), mrNone);
  // After No the name is still in the edit, so a click on Save repeats the same question and meets
  // the queued Yes. That is why the text appears twice in Asked().
  Click(f->OkButton());
  ASSERT_EQ(f->ModalResult(), mrOk);
  EXPECT_EQ(Asked(), (Names{Tmp.File("notes.txt") + " already exists.\nDo you want to replace it?",
                            Tmp.File("notes.txt") + " already exists.\nDo you want to replace it?"}));
  EXPECT_EQ(Provider.Questions()[0].Caption, "Save As");
  EXPECT_EQ(f->Answer().FileName, Tmp.File("notes.txt"));
  // The confirmed name is the full path with the extension added, the same string as FileName, so
  // that whoever receives the answer can match the two.
  EXPECT_EQ(f->Answer().ReplaceConfirmed, Names{Tmp.File("notes.txt")});
}

// Each option is tried alone on a fresh form. The file message repeats the name as typed, while
// the path message gives the full folder, without the file: "nowhere/x.txt" reports the path of
// "nowhere".
TEST_F(DialogFormsTest, OpenRefusesAMissingFileOrPathWithAMessage) {
  const struct {
    TOpenOption Option;
    std::string Typed;
    std::string Message;
  } cases[] = {
      {ofFileMustExist, "missing.txt", "missing.txt\nFile not found.\nCheck the file name and try again."},
      {ofPathMustExist, "nowhere/x.txt", Tmp.File("nowhere") + "\nPath does not exist.\nCheck the path and try again."},
  };
  for (const auto& c : cases) {
    TOwned<TFileDialogForm> f = FileForm(fdOpen, {c.Option});
    // The reply has to be waiting before the Enter, because the box is asked during the typing
    // call.
    Provider.AnswerMessageBox(IDOK);
    TypeInto(f.get(), f->NameEdit(), c.Typed + "\r");
    EXPECT_EQ(f->ModalResult(), mrNone) << c.Typed;
    ASSERT_FALSE(Provider.Questions().empty());
    EXPECT_EQ(Provider.Questions().back().Text, c.Message);
    // A refusal returns the focus to the name with all of its text selected, so a corrected name
    // can be typed straight over the wrong one.
    EXPECT_EQ(f->ActiveControl(), f->NameEdit());
    EXPECT_EQ(f->NameEdit()->SelText(), c.Typed);
    // What exists is taken.
    TypeInto(f.get(), f->NameEdit(), "readme.txt\r");
    EXPECT_EQ(f->ModalResult(), mrOk);
    EXPECT_EQ(f->Answer().FileName, Tmp.File("readme.txt"));
  }
}

TEST_F(DialogFormsTest, MultipleSelectionAnswersEveryChosenFile) {
  TOwned<TFileDialogForm> f = FileForm(fdOpen, {ofAllowMultiSelect, ofFileMustExist});
  ClickRow(f.get(), "notes.txt");
  // With ofAllowMultiSelect, Ctrl adds this row to the selection instead of replacing it.
  ClickRow(f.get(), "readme.txt", {Controls::ssCtrl});
  // The names are quoted and separated by a space, which keeps names that contain spaces apart. OK
  // then turns them into full paths in Files.
  EXPECT_EQ(f->NameEdit()->Text(), "\"notes.txt\" \"readme.txt\"");
  Click(f->OkButton());
  ASSERT_EQ(f->ModalResult(), mrOk);
  EXPECT_EQ(f->Answer().Files, (Names{Tmp.File("notes.txt"), Tmp.File("readme.txt")}));
  // FileName repeats the first entry of Files, for callers that expect one file.
  EXPECT_EQ(f->Answer().FileName, Tmp.File("notes.txt"));
  // Without multiple selection, a click chooses one.
  TOwned<TFileDialogForm> single = FileForm(fdOpen);
  ClickRow(single.get(), "notes.txt");
  ClickRow(single.get(), "readme.txt", {Controls::ssCtrl});
  // Without the option Ctrl has no effect: the second click replaces the first choice, and a
  // single name is shown without quotes.
  EXPECT_EQ(single->NameEdit()->Text(), "readme.txt");
}

// Here the save dialog component is run, with the scripted provider standing in for the form. The
// file exists and ofOverwritePrompt is set, so whether a prompt follows depends on
// ReplaceConfirmed alone.
TEST_F(DialogFormsTest, TheDialogsOwnReplacePromptIsNotAskedAgain) {
  TestTemp::WriteAll(Tmp.File("run.txt"), "x");
  TOwned<Dialogs::TSaveDialog> d(Dialogs::TSaveDialog::Create(nullptr));
  d->SetOptions({ofOverwritePrompt});
  TFileDialogAnswer a;
  a.Accepted = true;
  a.FileName = Tmp.File("run.txt");
  a.Files = {a.FileName};
  a.ReplaceConfirmed = {a.FileName};
  Provider.AnswerFileDialog(a);
  EXPECT_TRUE(d->Execute());
  // The file dialog itself counts as a question, so a count of 1 means no message box followed it.
  EXPECT_EQ(Provider.Questions().size(), 1u);
  // A name the dialog did not ask about is asked.
  a.ReplaceConfirmed.clear();
  Provider.AnswerFileDialog(a).AnswerMessageBox(IDYES);
  EXPECT_TRUE(d->Execute());
  // With the confirmation gone, the component has to ask by itself, so the last question recorded
  // is a message box and no longer the file dialog.
  EXPECT_EQ(Provider.Questions().back().Kind, qkMessageBox);
}

TEST_F(DialogFormsTest, FolderDialogStartsAtTheInitialFolderAndAnswersTheChosenOne) {
  TOwned<TFolderDialogForm> f(TFolderDialogForm::Create(nullptr));
  TFolderDialogRequest r;
  r.Title = "Run folder";
  r.Root = Tmp.Path();
  r.InitialDir = Tmp.File("runs");
  r.Text = "Choose the folder the runs are kept in.";
  r.StatusText = "runs";
  // OK starts disabled for the initial folder and becomes available once the choice moves to
  // another one.
  r.OKEnabled = false;
  f->Setup(r);
  EXPECT_EQ(f->Caption(), "Run folder");
  EXPECT_EQ(f->Prompt()->Caption(), r.Text);
  EXPECT_TRUE(f->Status()->Visible());
  EXPECT_EQ(f->Tree()->Directory(), Tmp.File("runs"));
  EXPECT_EQ(f->Tree()->Root(), Tmp.Path());
  // OK waits for another folder when it was not enabled for the first.
  Click(f->OkButton());
  EXPECT_EQ(f->ModalResult(), mrNone);
  // runs and data are neighbours under the root, so Up moves to data. That change enables OK, and
  // the Return that follows can accept the form.
  Controls::SimulateKey(f.get(), Controls::VK_UP);
  EXPECT_EQ(f->Tree()->Directory(), Tmp.File("data"));
  Controls::SimulateKey(f.get(), Controls::VK_RETURN);
  EXPECT_EQ(f->ModalResult(), mrOk);
  EXPECT_EQ(f->Answer().Folder, Tmp.File("data"));
  EXPECT_TRUE(f->Answer().Accepted);

  // A root that is no file-system folder browses from "/"; no prompt or status takes room.
  // The first folder may end in a separator, as the field editors hand it over.
  TOwned<TFolderDialogForm> g(TFolderDialogForm::Create(nullptr));
  TFolderDialogRequest s;
  s.Root = "shell:Desktop";
  s.InitialDir = Tmp.File("data") + "/";
  g->Setup(s);
  EXPECT_EQ(g->Caption(), "Browse for Folder");
  EXPECT_EQ(g->Tree()->Root(), "/");
  // The trailing "/" is dropped, so the tree's folder compares equal to the plain path.
  EXPECT_EQ(g->Tree()->Directory(), Tmp.File("data"));
  EXPECT_FALSE(g->Prompt()->Visible());
  // With the prompt hidden, the tree moves up to the top margin rather than leaving a gap.
  EXPECT_EQ(g->Tree()->Top(), 10);
  // This request leaves OKEnabled at its default, so OK is usable without first choosing another
  // folder.
  EXPECT_TRUE(g->OkButton()->Enabled());
}

// The pixels of a control as it paints now.
std::vector<uint32_t> Pixels(Controls::TControl* C) {
  // The bitmap that RenderToBitmap returns is owned here and freed when the function ends; the
  // pixels are copied out before that.
  std::unique_ptr<Graphics::TBitmap> bmp(C->RenderToBitmap());
  // Cairo may hold back drawing, so the surface must be flushed before its memory is read
  // directly.
  cairo_surface_flush(bmp->Surface());
  const auto* data = cairo_image_surface_get_data(bmp->Surface());
  // The stride is the length of a row in bytes and may exceed the width times four. The row's
  // start is therefore computed in bytes, data + y * stride, and only then read as 32-bit pixels.
  const int stride = cairo_image_surface_get_stride(bmp->Surface());
  std::vector<uint32_t> px;
  for (int y = 0; y < C->Height(); ++y)
    for (int x = 0; x < C->Width(); ++x) px.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
  return px;
}

TEST_F(DialogFormsTest, FontDialogListsTheFamiliesAndAnswersTheFontShown) {
  const std::vector<std::string> families = Display::FontFamilies();
  ASSERT_FALSE(families.empty());
  // Strictly less, not merely ordered: the list is sorted without regard to case, and two names
  // that differ only in case would fail as duplicates.
  for (std::size_t i = 1; i < families.size(); ++i) EXPECT_LT(SysUtils::CompareText(families[i - 1], families[i]), 0);
  TOwned<TFontDialogForm> f(TFontDialogForm::Create(nullptr));
  TFontDialogRequest r;
  // The last family is asked for so that typing the first one's name later has to move the
  // selection.
  r.Name = families.back();
  r.Size = 10;
  r.Color = Graphics::clNavy;
  f->Setup(r);
  ASSERT_EQ(f->Families()->Items()->Count(), int(families.size()));
  EXPECT_EQ(f->Families()->ItemIndex(), int(families.size()) - 1);
  EXPECT_EQ(f->Styles()->ItemIndex(), 0);
  EXPECT_EQ(f->SizeEdit()->Text(), "10");
  EXPECT_EQ(f->Sizes()->Items()->Strings(f->Sizes()->ItemIndex()), "10");
  // Kept for comparison: the sample must paint differently once the family, style and size have
  // changed.
  const std::vector<uint32_t> regular = Pixels(f->Sample());

  // Typing a name selects the family it starts; bold italic, underline, 14 points.
  TypeInto(f.get(), f->NameEdit(), SysUtils::LowerCase(families.front().substr(0, 3)));
  EXPECT_EQ(f->Families()->ItemIndex(), 0);
  f->SetActiveControl(f->Styles());
  // End goes to the last style of the list, bold italic.
  Controls::SimulateKey(f.get(), Controls::VK_END);
  Click(f->Underline());
  TypeInto(f.get(), f->SizeEdit(), "14");
  EXPECT_NE(Pixels(f->Sample()), regular);
  EXPECT_TRUE(f->Sample()->Font()->Style().Contains(Graphics::fsBold));
  EXPECT_EQ(f->Sample()->Font()->Size(), 14);
  Click(f->OkButton());
  ASSERT_EQ(f->ModalResult(), mrOk);
  const TFontDialogAnswer a = f->Answer();
  EXPECT_TRUE(a.Accepted);
  EXPECT_EQ(a.Name, families.front());
  EXPECT_EQ(a.Size, 14);
  // The answer joins two sources: bold and italic from the style list, underline from its check
  // box.
  EXPECT_EQ(a.Style, FS_BOLD | FS_ITALIC | FS_UNDERLINE);
  EXPECT_EQ(a.Color, Graphics::clNavy);

  // A question whose options leave out the effects shows none and keeps its own.
  TOwned<TFontDialogForm> g(TFontDialogForm::Create(nullptr));
  // Options is a set of bits, one for each dialog option at the position of its enum value.
  // Setting just fdLimitSize leaves the effects option out.
  r.Options = 1u << unsigned(Dialogs::fdLimitSize);
  r.Style = FS_STRIKEOUT;
  g->Setup(r);
  EXPECT_FALSE(g->Underline()->Showing());
  // The box is not showing, so the click changes nothing and the strikeout given in the request
  // comes back untouched.
  Click(g->Underline());
  EXPECT_EQ(g->Answer().Style, FS_STRIKEOUT);
}

TEST_F(DialogFormsTest, FontSizeOutsideTheLimitsIsRefused) {
  TOwned<TFontDialogForm> f(TFontDialogForm::Create(nullptr));
  TFontDialogRequest r;
  r.Size = 10;
  r.MinFontSize = 8;
  r.MaxFontSize = 12;
  f->Setup(r);
  Names sizes;
  for (int i = 0; i < f->Sizes()->Items()->Count(); ++i) sizes.push_back(f->Sizes()->Items()->Strings(i));
  // The list offers just the sizes within the limits, both ends included.
  EXPECT_EQ(sizes, (Names{"8", "9", "10", "11", "12"}));
  // One value above the range, one below it, one that is no number, and an empty edit: "\b"
  // deletes the selected text and types nothing in its place.
  for (const char* typed : {"20", "7", "big", "\b"}) {
    // A refusal uses up one reply, so one is queued for each round.
    Provider.AnswerMessageBox(IDOK);
    TypeInto(f.get(), f->SizeEdit(), typed);
    Click(f->OkButton());
    EXPECT_EQ(f->ModalResult(), mrNone) << typed;
    EXPECT_EQ(Provider.Questions().back().Text, "The size must be a whole number between 8 and 12.");
    EXPECT_EQ(f->ActiveControl(), f->SizeEdit());
  }
  // The upper limit itself is accepted.
  TypeInto(f.get(), f->SizeEdit(), "12\r");
  EXPECT_EQ(f->ModalResult(), mrOk);
  EXPECT_EQ(f->Answer().Size, 12);
}

TEST_F(DialogFormsTest, PrintDialogAnswersThePrinterTheCopiesAndThePages) {
  TOwned<TPrintDialogForm> f(TPrintDialogForm::Create(nullptr));
  TPrintDialogRequest r;
  r.MinPage = 1;
  r.MaxPage = 12;
  f->Setup(r);
  Classes::TStrings* printers = Printers::Printer()->Printers();
  ASSERT_EQ(f->PrinterBox()->Items()->Count(), printers->Count());
  EXPECT_EQ(f->PrinterBox()->Text(), printers->Strings(0));
  EXPECT_TRUE(f->AllPages()->Checked());
  // The page edits start with the document's bounds, 1 and 12, although the range is still All.
  EXPECT_EQ(f->FromEdit()->Text(), "1");
  EXPECT_EQ(f->ToEdit()->Text(), "12");
  // The copies are focused with their number selected: typing replaces it.
  Controls::SimulateTyping(f.get(), "3");
  // Typing a page checks Pages.
  TypeInto(f.get(), f->FromEdit(), "2");
  EXPECT_TRUE(f->Pages()->Checked());
  TypeInto(f.get(), f->ToEdit(), "5\r");
  ASSERT_EQ(f->ModalResult(), mrOk);
  const TPrintDialogAnswer a = f->Answer();
  EXPECT_TRUE(a.Accepted);
  EXPECT_EQ(a.Copies, 3);
  EXPECT_EQ(a.PrintRange, prPageNums);
  EXPECT_EQ(a.FromPage, 2);
  EXPECT_EQ(a.ToPage, 5);
  EXPECT_EQ(a.PrinterName, printers->Strings(0));
  // The page bounds of the request are carried over into the answer.
  EXPECT_EQ(a.MaxPage, 12);
  EXPECT_TRUE(Provider.Questions().empty());
}

TEST_F(DialogFormsTest, PageRangeOutsideTheDocumentIsRefused) {
  TOwned<TPrintDialogForm> f(TPrintDialogForm::Create(nullptr));
  TPrintDialogRequest r;
  r.MinPage = 1;
  r.MaxPage = 12;
  r.PrintRange = prPageNums;
  f->Setup(r);
  // Each pair breaks one rule: 0 lies before the first page, 13 after the last, 6 to 5 runs
  // backwards, and x is no number.
  const struct {
    const char* From;
    const char* To;
  } refused[] = {{"0", "5"}, {"2", "13"}, {"6", "5"}, {"x", "3"}};
  for (const auto& c : refused) {
    Provider.AnswerMessageBox(IDOK);
    TypeInto(f.get(), f->FromEdit(), c.From);
    TypeInto(f.get(), f->ToEdit(), c.To);
    Click(f->OkButton());
    EXPECT_EQ(f->ModalResult(), mrNone) << c.From << ".." << c.To;
    EXPECT_EQ(Provider.Questions().back().Text, "Enter page numbers between 1 and 12, the first not after the last.");
  }
  // All pages need no range.
  Click(f->AllPages());
  // The edits still hold "x" and "3" from the last round. OK succeeds all the same, because with
  // All chosen they are not checked.
  Click(f->OkButton());
  EXPECT_EQ(f->ModalResult(), mrOk);
  EXPECT_EQ(f->Answer().PrintRange, prAllPages);
}

// ---------------------------------------------------------------------------------------
// On an X server

using vexa_test::OnPath;

using vexa_test::TSteps;

// Whether the active form is of class Name (and has the caption, when one is given).
bool ActiveIs(const std::string& Name, const std::string& Caption = "") {
  // There may be no active form at a given moment, so the pointer is tested before its class is
  // read. An empty Caption accepts any caption.
  Forms::TForm* f = Forms::Screen()->ActiveForm();
  return f && f->ClassName() == Name && (Caption.empty() || f->Caption() == Caption);
}

// The dialogs through the display's provider, which is current while the display is.
class DisplayDialogsTest : public ::testing::Test, protected TSampleFolder {
 protected:
  // A skip or a failed assertion here returns at once and the test body is not run, but TearDown
  // still is. The server must be running before the display is opened, since the display connects
  // to it by name.
  void SetUp() override {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    ASSERT_TRUE(FServer.Start("1280x1024x24")) << "Xvfb did not start";
    Display::SetActive(Display::OpenX11(FServer.Name()));
  }
  void TearDown() override {
    // The display is given up before the server it is connected to stops.
    Display::SetActive(nullptr);
    FServer.Stop();
  }
  // Runs xdotool against the test's server; false when it failed.
  bool Xdotool(const std::string& Args) {
    // The assignment in front of the command sets DISPLAY for that xdotool alone, not for the test
    // process. The shell splits Args, so one string can carry several arguments.
    const std::string cmd = "DISPLAY=" + FServer.Name() + " xdotool " + Args;
    return std::system(cmd.c_str()) == 0;
  }
  // Sends each xdotool command; Sent tells whether they all ran.
  void Send(const std::vector<std::string>& Commands) {
    // Once a command has failed, the && keeps the later ones from running and Sent stays false.
    for (const std::string& c : Commands) Sent = Sent && Xdotool(c);
  }
  // The commands run from steps while a dialog is waiting, so a failure is noted here and checked
  // by the test after the dialog returns.
  bool Sent = true;
  vexa_test::TXvfbServer FServer;
};

TEST_F(DisplayDialogsTest, TheFileDialogTakesATypedNameAndEnter) {
  TFileDialogRequest r;
  r.Title = "Open a run";
  r.InitialDir = Tmp.Path();
  r.Filter = "Text files|*.txt";
  r.Options = {ofFileMustExist};
  // A missing name is refused by a message box of its own; the name typed next replaces it.
  TSteps steps({
      {[] { return ActiveIs("TFileDialogForm"); }, [&] { Send({"type --delay 20 missing.txt", "key Return"}); }},
      {[] { return ActiveIs("TForm", "Open a run"); }, [&] { Send({"key Return"}); }},
      {[] { return ActiveIs("TFileDialogForm"); }, [&] { Send({"type --delay 20 notes.txt", "key Return"}); }},
  });
  // The call returns when the dialog has ended, so the steps that drive it must be set up
  // beforehand. The message box is a plain TForm that carries the dialog's title, which is how the
  // second step recognises it.
  const TFileDialogAnswer a = FileDialog(r);
  EXPECT_TRUE(Sent);
  EXPECT_EQ(steps.Done(), 3u);
  EXPECT_TRUE(a.Accepted);
  EXPECT_EQ(a.FileName, Tmp.File("notes.txt"));
  EXPECT_EQ(a.FilterIndex, 1);
}

TEST_F(DisplayDialogsTest, TheFolderDialogAnswersTheFolderChosenByKeys) {
  TFolderDialogRequest r;
  r.Root = Tmp.Path();
  r.InitialDir = Tmp.Path();
  {
    // The tree starts on the root itself, so Down moves to its first visible folder, data, and
    // Return accepts it.
    TSteps steps({{[] { return ActiveIs("TFolderDialogForm"); }, [&] { Send({"key Down Return"}); }}});
    const TFolderDialogAnswer a = FolderDialog(r);
    EXPECT_TRUE(Sent);
    EXPECT_EQ(steps.Done(), 1u);
    EXPECT_TRUE(a.Accepted);
    EXPECT_EQ(a.Folder, Tmp.File("data"));
  }
  // The asking dialog's own window, shown already, runs instead; Escape cancels it.
  TOwned<Forms::TForm> window(Forms::TForm::Create(nullptr));
  window->SetBounds(100, 100, 300, 200);
  // The window owns the button, so it is not freed here. SetCancel makes Escape press it, and its
  // modal result mrCancel ends the run.
  auto* cancel = StdCtrls::TButton::Create(window.get());
  cancel->SetParent(window.get());
  cancel->SetBounds(20, 20, 80, 25);
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  window->Show();
  r.Dialog = window.get();
  // The window is a plain TForm, so it is recognised by its address and not by its class name.
  TSteps steps({{[&] { return Forms::Screen()->ActiveForm() == window.get(); },
                 [&] { Send({"key Escape"}); }}});
  const TFolderDialogAnswer a = FolderDialog(r);
  EXPECT_TRUE(Sent);
  EXPECT_EQ(steps.Done(), 1u);
  EXPECT_FALSE(a.Accepted);
  // The window was shown before the call, so the dialog leaves it visible afterwards.
  EXPECT_TRUE(window->Visible());
}

TEST_F(DisplayDialogsTest, TheFontDialogTakesATypedFamily) {
  TFontDialogRequest r;
  r.Size = 11;
  // The keys are sent as soon as the form is active, without a click first, so the family name
  // must have the focus when the form opens.
  TSteps steps({{[] { return ActiveIs("TFontDialogForm"); }, [&] { Send({"type --delay 20 Serif", "key Return"}); }}});
  const TFontDialogAnswer a = FontDialog(r);
  EXPECT_TRUE(Sent);
  EXPECT_EQ(steps.Done(), 1u);
  EXPECT_TRUE(a.Accepted);
  EXPECT_EQ(a.Name, "Serif");
  EXPECT_EQ(a.Size, 11);
}

TEST_F(DisplayDialogsTest, ThePrintDialogTakesTypedCopies) {
  TPrintDialogRequest r;
  r.MinPage = 1;
  r.MaxPage = 4;
  TSteps steps({{[] { return ActiveIs("TPrintDialogForm"); }, [&] { Send({"type 3", "key Return"}); }}});
  const TPrintDialogAnswer a = PrintDialog(r);
  EXPECT_TRUE(Sent);
  EXPECT_EQ(steps.Done(), 1u);
  EXPECT_TRUE(a.Accepted);
  // The number typed replaces the selected one; had it been added to the old number, the answer
  // would not be 3.
  EXPECT_EQ(a.Copies, 3);
  EXPECT_EQ(a.PrintRange, prAllPages);
  // Escape cancels.
  TSteps cancel({{[] { return ActiveIs("TPrintDialogForm"); }, [&] { Send({"key Escape"}); }}});
  // The same request is asked again, and Escape must make the answer come back as not accepted.
  EXPECT_FALSE(PrintDialog(r).Accepted);
}

}  // namespace
