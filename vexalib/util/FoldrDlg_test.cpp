#include "vexalib/util/FoldrDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Printers.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/platform/TypInfo.h"

namespace {

using namespace vexa;
using namespace vexa::FoldrDlg;
using Interaction::TFolderDialogAnswer;
using Interaction::TFolderDialogRequest;
using System::TOwned;

// Answers folder questions through a function that may act on the open dialog window,
// and records every question.
class TFolderProvider : public Interaction::TDefaultProvider {
 public:
  std::function<TFolderDialogAnswer(TFolderBrowser&, const TFolderDialogRequest&)> OnFolder;
  std::vector<TFolderDialogRequest> Requests;
  std::vector<std::string> Messages;

  TFolderDialogAnswer FolderDialog(const TFolderDialogRequest& Request) override {
    Requests.push_back(Request);
    auto* browser = dynamic_cast<TFolderBrowser*>(Request.Dialog);
    if (!browser) throw System::Exception("no dialog window in the request");
    return OnFolder ? OnFolder(*browser, Request) : TFolderDialogAnswer{};
  }
  int MessageBox(const Interaction::TMessageBoxRequest& Request) override {
    Messages.push_back(Request.Text);
    return TDefaultProvider::MessageBox(Request);
  }
};

TFolderDialogAnswer Accept(std::string Folder = "") { return TFolderDialogAnswer{true, std::move(Folder)}; }

// A home directory in a temporary directory:
//   home/Desktop/Projects, home/Documents/{Alpha, Beta, .hidden, notes.txt}
class FoldrDlg : public ::testing::Test {
 protected:
  TestTemp::TTempDir Tmp{"foldr"};
  std::string Home = Tmp.File("home");
  std::string Documents = Home + "/Documents";
  std::string Alpha = Documents + "/Alpha";
  std::string Beta = Documents + "/Beta";
  std::string Notes = Documents + "/notes.txt";
  TFolderProvider Provider;
  Interaction::TProviderScope Scope{Provider};

  void SetUp() override {
    ASSERT_TRUE(FileSys::ForceDirectories(Home + "/Desktop/Projects"));
    ASSERT_TRUE(FileSys::ForceDirectories(Alpha));
    ASSERT_TRUE(FileSys::ForceDirectories(Beta));
    ASSERT_TRUE(FileSys::ForceDirectories(Documents + "/.hidden"));
    FileSys::AtomicWriteFile(Notes, "x");
    SetHomeDirectory(Home);
  }
  void TearDown() override { SetHomeDirectory(""); }

  static TOwned<TFolderDialog> NewDialog() { return TOwned<TFolderDialog>(TFolderDialog::Create(nullptr)); }

  static std::vector<std::string> Names(const std::vector<TShellItem>& Items) {
    std::vector<std::string> r;
    for (const TShellItem& it : Items) r.push_back(it.Name);
    return r;
  }
};

// ---------------------------------------------------------------------------------------
// Properties and option rules

TEST_F(FoldrDlg, DefaultsAndPublishedProperties) {
  auto dlg = NewDialog();
  EXPECT_EQ(dlg->Title(), "Browse for Folder");
  EXPECT_EQ(dlg->Text(), "");
  EXPECT_EQ(dlg->Directory(), "");
  EXPECT_EQ(dlg->Options().Mask(), 2949u);
  EXPECT_EQ(dlg->RootFolder(), sfoDesktopExpanded);
  EXPECT_EQ(dlg->CustomButton(), nullptr);
  EXPECT_TRUE(dlg->Ctl3D());
  EXPECT_EQ(BrowseFlags(dlg->Options()), BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT);
  EXPECT_EQ(BrowseFlags(TFolderDialogOptions::FromMask(0x7F)), 0x700Fu);
  for (const char* name : {"Title", "Text", "Directory", "Options", "RootFolder", "CustomButton", "OnChange",
                           "OnShow", "OnClose"})
    EXPECT_NE(TypInfo::GetPropInfo(dlg.get(), name), nullptr) << name;

  // Options and RootFolder through the type information, as a component stream sets them.
  TypInfo::SetOrdProp(dlg.get(), TypInfo::GetPropInfo(dlg.get(), "RootFolder"), sfoPersonal);
  EXPECT_EQ(dlg->RootFolder(), sfoPersonal);
  EXPECT_EQ(TypInfo::GetOrdProp(dlg.get(), TypInfo::GetPropInfo(dlg.get(), "Options")), 2949);
}

TEST_F(FoldrDlg, ShellFolderNumbers) {
  EXPECT_EQ(ShellFolderId(sfoDesktopExpanded), -1);
  EXPECT_EQ(ShellFolderId(sfoDesktop), 0);
  EXPECT_EQ(ShellFolderId(sfoPrograms), 2);
  EXPECT_EQ(ShellFolderId(sfoRecycleBin), 10);
  EXPECT_EQ(ShellFolderId(sfoStartMenu), 11);
  EXPECT_EQ(ShellFolderId(sfoDesktopDirectory), 16);
  EXPECT_EQ(ShellFolderId(sfoMyComputer), 17);
  EXPECT_EQ(ShellFolderId(sfoNetwork), 18);
  EXPECT_EQ(ShellFolderId(sfoPrintHood), 27);
}

TEST_F(FoldrDlg, OptionRules) {
  using O = TFolderDialogOptions;
  struct TCase {
    const char* What;
    O Before;
    O Set;
    O Expected;
    TShellFolder Root;  // RootFolder after (sfoPersonal before)
  };
  const O defaults = DefaultFolderDialogOptions;
  const TCase cases[] = {
      {"adding screen centring drops parent centring", defaults, defaults + O{bfScreenCenter},
       defaults - O{bfParentCenter} + O{bfScreenCenter}, sfoPersonal},
      {"adding parent centring drops screen centring", O{bfScreenCenter}, O{bfScreenCenter, bfParentCenter},
       O{bfParentCenter}, sfoPersonal},
      {"both centrings new keeps parent centring", O{}, O{bfScreenCenter, bfParentCenter}, O{bfParentCenter},
       sfoPersonal},
      {"browse for computer", defaults + O{bfFileSysAncestors, bfBrowseForPrinter},
       defaults + O{bfFileSysAncestors, bfBrowseForPrinter, bfBrowseForComputer},
       defaults - O{bfFileSysDirsOnly} + O{bfBrowseForComputer}, sfoNetwork},
      {"computer and printer added together: computer", O{bfFileSysDirsOnly},
       O{bfFileSysDirsOnly, bfBrowseForComputer, bfBrowseForPrinter}, O{bfBrowseForComputer}, sfoNetwork},
      {"computer kept, not added: no change", O{bfBrowseForComputer}, O{bfBrowseForComputer, bfFileSysDirsOnly},
       O{bfBrowseForComputer, bfFileSysDirsOnly}, sfoPersonal},
      {"browse for printer", O{bfFileSysDirsOnly, bfDontGoBelowDomain, bfFileSysAncestors, bfBrowseForComputer},
       O{bfFileSysDirsOnly, bfDontGoBelowDomain, bfFileSysAncestors, bfBrowseForComputer, bfBrowseForPrinter},
       O{bfBrowseForPrinter}, sfoPersonal},
      {"path in status area brings status text", O{}, O{bfShowPathInStatusArea},
       O{bfShowPathInStatusArea, bfStatusText}, sfoPersonal},
      {"removing status text removes the path", defaults, defaults - O{bfStatusText},
       defaults - O{bfStatusText, bfShowPathInStatusArea}, sfoPersonal},
      {"status text removed, path newly added: both stay", O{bfStatusText}, O{bfShowPathInStatusArea},
       O{bfShowPathInStatusArea, bfStatusText}, sfoPersonal},
  };
  for (const TCase& c : cases) {
    auto dlg = NewDialog();
    dlg->SetOptions(c.Before);
    dlg->SetRootFolder(sfoPersonal);
    dlg->SetOptions(c.Set);
    EXPECT_EQ(dlg->Options().Mask(), c.Expected.Mask()) << c.What;
    EXPECT_EQ(dlg->RootFolder(), c.Root) << c.What;
  }
}

// ---------------------------------------------------------------------------------------
// The namespace

TEST_F(FoldrDlg, SpecialFoldersMapToLinuxPlaces) {
  struct TCase {
    TShellFolder Folder;
    std::string Name;
    std::string Path;
  };
  const TCase cases[] = {
      {sfoDesktopExpanded, "shell:Desktop", Home + "/Desktop"},
      {sfoDesktop, "shell:Desktop", Home + "/Desktop"},
      {sfoDesktopDirectory, Home + "/Desktop", Home + "/Desktop"},
      {sfoPersonal, Documents, Documents},
      {sfoTemplates, Home + "/Templates", Home + "/Templates"},
      {sfoAppData, Home + "/.config", Home + "/.config"},
      {sfoStartup, Home + "/.config/autostart", Home + "/.config/autostart"},
      {sfoCommonPrograms, "/usr/share/applications", "/usr/share/applications"},
      {sfoMyComputer, "/", "/"},
      {sfoControlPanel, "shell:ControlPanel", ""},
      {sfoPrinters, "shell:Printers", ""},
      {sfoNetwork, "shell:Network", ""},
      {sfoRecycleBin, "shell:RecycleBin", ""},
  };
  for (const TCase& c : cases) {
    TShellItem it = SpecialFolder(c.Folder);
    EXPECT_EQ(it.Name, c.Name) << c.Folder;
    EXPECT_EQ(it.Path, c.Path) << c.Folder;
    EXPECT_TRUE(it.Assigned());
  }
  // Every root is an item; a trailing separator of $HOME does not leak into the paths.
  for (int i = 0; i < vxEnumCount(static_cast<TShellFolder*>(nullptr)); ++i)
    EXPECT_TRUE(SpecialFolder(static_cast<TShellFolder>(i)).Assigned()) << i;
  SetHomeDirectory(Home + "/");
  EXPECT_EQ(SpecialFolder(sfoPersonal).Path, Documents);
}

TEST_F(FoldrDlg, PathsBecomeItemsOnlyForExistingDirectories) {
  TShellItem it;
  ASSERT_TRUE(PathToItem(Alpha, it));
  EXPECT_EQ(it.Kind, ikFolder);
  EXPECT_EQ(it.Path, Alpha);
  EXPECT_EQ(it.DisplayName, "Alpha");
  EXPECT_EQ(it.ImageIndex, iiFolder);
  ASSERT_TRUE(PathToItem(Alpha + "/.", it));
  EXPECT_EQ(it.Path, Alpha);
  ASSERT_TRUE(PathToItem(Alpha + "\\.", it));
  EXPECT_EQ(it.Path, Alpha);
  ASSERT_TRUE(PathToItem(Documents + "\\Beta\\", it));
  EXPECT_EQ(it.Path, Beta);
  ASSERT_TRUE(PathToItem("/", it));
  EXPECT_EQ(it.Kind, ikComputer);
  EXPECT_EQ(it.DisplayName, "Computer");

  EXPECT_FALSE(PathToItem(Documents + "/Missing", it));
  EXPECT_FALSE(it.Assigned());
  EXPECT_FALSE(PathToItem(Notes, it));  // a file
  EXPECT_FALSE(PathToItem("", it));
  EXPECT_FALSE(PathToItem("shell:Network", it));
}

TEST_F(FoldrDlg, TheTreeOfTheNamespace) {
  const TShellItem desktop = SpecialFolder(sfoDesktopExpanded);
  const std::vector<std::string> top = Names(ItemChildren(desktop, false));
  const std::vector<std::string> expected{"/", Documents, "shell:Network", "shell:RecycleBin",
                                          Home + "/Desktop/Projects"};
  EXPECT_EQ(top, expected);

  const std::vector<TShellItem> computer = ItemChildren(SpecialFolder(sfoMyComputer), false);
  ASSERT_GE(computer.size(), 2u);
  EXPECT_EQ(computer[computer.size() - 2].Name, "shell:ControlPanel");
  EXPECT_EQ(computer.back().Name, "shell:Printers");
  EXPECT_FALSE(computer.back().HasPath());

  // Hidden entries are left out; files only when asked, after the folders.
  EXPECT_EQ(Names(ItemChildren(SpecialFolder(sfoPersonal), false)), (std::vector<std::string>{Alpha, Beta}));
  EXPECT_EQ(Names(ItemChildren(SpecialFolder(sfoPersonal), true)), (std::vector<std::string>{Alpha, Beta, Notes}));

  EXPECT_EQ(ItemChildren(SpecialFolder(sfoPrinters), false).front().Name,
            std::string("shell:Printers/") + Printers::PdfFilePrinterName);
  const std::vector<TShellItem> network = ItemChildren(SpecialFolder(sfoNetwork), false);
  ASSERT_EQ(network.size(), 1u);
  EXPECT_EQ(network[0].Kind, ikNetComputer);

  // Parents lead up to the desktop; "under" follows them.
  TShellItem alpha;
  ASSERT_TRUE(PathToItem(Alpha, alpha));
  EXPECT_TRUE(ItemIsUnder(alpha, SpecialFolder(sfoPersonal)));
  EXPECT_TRUE(ItemIsUnder(alpha, SpecialFolder(sfoMyComputer)));
  EXPECT_TRUE(ItemIsUnder(alpha, desktop));
  EXPECT_FALSE(ItemIsUnder(alpha, SpecialFolder(sfoDesktopDirectory)));
  EXPECT_FALSE(ItemIsUnder(SpecialFolder(sfoNetwork), SpecialFolder(sfoMyComputer)));
  EXPECT_TRUE(ItemIsUnder(SpecialFolder(sfoPrinters), SpecialFolder(sfoMyComputer)));
  EXPECT_EQ(ItemParent(SpecialFolder(sfoMyComputer)).Name, "shell:Desktop");
  EXPECT_FALSE(ItemParent(desktop).Assigned());

  TShellItem it;
  EXPECT_TRUE(FindItem(Notes, it));
  EXPECT_EQ(it.Kind, ikFile);
  EXPECT_TRUE(FindItem("shell:RecycleBin", it));
  EXPECT_FALSE(FindItem("shell:Printers/No such printer", it));
  EXPECT_FALSE(FindItem("shell:Elsewhere", it));
  EXPECT_FALSE(FindItem(Documents + "/Missing", it));
}

// ---------------------------------------------------------------------------------------
// Execute

TEST_F(FoldrDlg, OKGivesTheSelectedFolderAndRunsTheEventsInOrder) {
  auto dlg = NewDialog();
  std::vector<std::string> events;
  struct TListener : System::TObject {
    std::vector<std::string>* Events = nullptr;
    TFolderDialog* Dialog = nullptr;
    void Show(System::TObject*) { Events->push_back("show"); }
    void Change(System::TObject*) { Events->push_back("change " + Dialog->Directory()); }
    void Close(System::TObject*) { Events->push_back("close"); }
  } listener;
  listener.Events = &events;
  listener.Dialog = dlg.get();
  dlg->OnShow = System::MakeEvent<&TListener::Show>(&listener);
  dlg->OnChange = System::MakeEvent<&TListener::Change>(&listener);
  dlg->OnClose = System::MakeEvent<&TListener::Close>(&listener);
  dlg->SetText("Where are the runs?");
  dlg->SetDirectory(Alpha + "/.");

  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest&) {
    EXPECT_EQ(dlg->Browser(), &B);
    EXPECT_EQ(dlg->Directory(), Alpha);  // while open: the selection
    EXPECT_TRUE(B.PromptLabel()->Visible());
    EXPECT_EQ(B.PromptLabel()->Caption(), "Where are the runs?");
    return Accept();
  };
  ASSERT_TRUE(dlg->Execute());
  EXPECT_EQ(dlg->Directory(), Alpha);
  EXPECT_EQ(dlg->DisplayName(), "Alpha");
  EXPECT_EQ(dlg->ImageIndex(), iiFolder);
  EXPECT_EQ(dlg->ResultItem().Kind, ikFolder);
  EXPECT_EQ(dlg->Browser(), nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"change " + Alpha, "show", "close"}));

  ASSERT_EQ(Provider.Requests.size(), 1u);
  const TFolderDialogRequest& r = Provider.Requests[0];
  EXPECT_EQ(r.Title, "Browse for Folder");
  EXPECT_EQ(r.Root, "");
  EXPECT_EQ(r.InitialDir, Alpha + "/.");
  EXPECT_EQ(r.Text, "Where are the runs?");
  EXPECT_EQ(r.Flags, BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT);
  EXPECT_EQ(r.Selection, Alpha);
  // The path, or (in a long temporary directory) the path shortened in the middle.
  EXPECT_TRUE(r.StatusText == Alpha || r.StatusText.ends_with(".../Alpha")) << r.StatusText;
  EXPECT_TRUE(r.OKEnabled);
}

TEST_F(FoldrDlg, CancelLeavesDirectoryEmpty) {
  auto dlg = NewDialog();
  dlg->SetDirectory(Alpha);
  Provider.OnFolder = [](TFolderBrowser&, const TFolderDialogRequest&) { return TFolderDialogAnswer{}; };
  EXPECT_FALSE(dlg->Execute());
  EXPECT_EQ(dlg->Directory(), "");
  EXPECT_FALSE(dlg->ResultItem().Assigned());

  // The default provider cancels too; so does a scripted one.
  {
    Interaction::TDefaultProvider Default;
    Interaction::TProviderScope S(Default);
    dlg->SetDirectory(Alpha);
    EXPECT_FALSE(dlg->Execute());
    EXPECT_EQ(dlg->Directory(), "");
  }
  Interaction::TScriptedProvider Scripted;
  Interaction::TProviderScope S(Scripted);
  Scripted.Cancel(Interaction::qkFolderDialog).AnswerFolderDialog({true, Beta});
  dlg->SetDirectory(Alpha);
  EXPECT_FALSE(dlg->Execute());
  EXPECT_EQ(dlg->Directory(), "");
  EXPECT_TRUE(dlg->Execute());
  EXPECT_EQ(dlg->Directory(), Beta);
  EXPECT_EQ(Scripted.Questions()[1].FolderDialog.Selection, "shell:Desktop");  // no initial folder
}

TEST_F(FoldrDlg, TheAnswerChoosesItsItemWithinTheRoot) {
  auto dlg = NewDialog();
  dlg->SetRootFolder(sfoPersonal);
  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest& R) {
    EXPECT_EQ(R.Root, Documents);
    EXPECT_EQ(B.Selection().Name, Documents);  // the root, as nothing else was asked
    return Accept(Beta);
  };
  ASSERT_TRUE(dlg->Execute());
  EXPECT_EQ(dlg->Directory(), Beta);

  struct TCase {
    std::string Folder;
    const char* Why;
  };
  const TCase refused[] = {
      {Home + "/Desktop", "outside the root"},
      {Documents + "/Missing", "no such folder"},
      {Notes, "a file, without bfBrowseIncludeFiles"},
      {"shell:Network", "not under the root"},
  };
  for (const TCase& c : refused) {
    Provider.OnFolder = [&](TFolderBrowser&, const TFolderDialogRequest&) { return Accept(c.Folder); };
    EXPECT_FALSE(dlg->Execute()) << c.Why;
    EXPECT_EQ(dlg->Directory(), "") << c.Why;
  }
  // An initial folder outside the root selects nothing: the root stays selected.
  dlg->SetDirectory(Home + "/Desktop/Projects");
  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest&) {
    EXPECT_EQ(B.Selection().Name, Documents);
    return Accept();
  };
  EXPECT_TRUE(dlg->Execute());
  EXPECT_EQ(dlg->Directory(), Documents);
}

TEST_F(FoldrDlg, FileSysDirsOnlyEnablesOKOnlyForItemsWithAPath) {
  auto dlg = NewDialog();
  dlg->SetDirectory(Alpha);
  std::vector<std::string> changes;
  struct TListener : System::TObject {
    std::vector<std::string>* Changes = nullptr;
    TFolderDialog* Dialog = nullptr;
    void Change(System::TObject*) { Changes->push_back(Dialog->Directory()); }
  } listener;
  listener.Changes = &changes;
  listener.Dialog = dlg.get();
  dlg->OnChange = System::MakeEvent<&TListener::Change>(&listener);

  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest&) {
    EXPECT_TRUE(B.OKEnabled());
    for (const char* item : {"shell:Network", "shell:RecycleBin", "shell:ControlPanel", "shell:Printers"}) {
      EXPECT_TRUE(B.Choose(item)) << item;
      EXPECT_FALSE(B.OKEnabled()) << item;
      EXPECT_EQ(B.StatusText(), "") << item;
      EXPECT_EQ(dlg->Directory(), "") << item;
    }
    EXPECT_TRUE(B.Choose("/"));  // the computer is the root directory
    EXPECT_TRUE(B.OKEnabled());
    EXPECT_EQ(B.StatusText(), "/");
    EXPECT_TRUE(B.Choose("shell:Network"));
    return Accept();  // OK is disabled: cannot be pressed
  };
  EXPECT_FALSE(dlg->Execute());
  EXPECT_EQ(dlg->Directory(), "");
  EXPECT_EQ(changes, (std::vector<std::string>{Alpha, "/"}));  // only items with a path

  // Without the option OK stays enabled and the item without a path is chosen.
  dlg->SetOptions({bfStatusText});
  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest&) {
    EXPECT_TRUE(B.Choose("shell:RecycleBin"));
    EXPECT_TRUE(B.OKEnabled());
    return Accept();
  };
  EXPECT_TRUE(dlg->Execute());
  EXPECT_EQ(dlg->Directory(), "");
  EXPECT_EQ(dlg->DisplayName(), "Recycle Bin");
  EXPECT_EQ(dlg->ImageIndex(), iiRecycleBin);
}

TEST_F(FoldrDlg, WhileOpenTitleDirectoryAndOKFollowTheCalls) {
  auto dlg = NewDialog();
  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest& R) {
    EXPECT_EQ(R.Title, "Browse for Folder");
    EXPECT_EQ(B.Caption(), "Browse for Folder");
    dlg->SetTitle("Data folder");
    EXPECT_EQ(B.Caption(), "Data folder");

    dlg->SetDirectory(Beta);
    EXPECT_EQ(B.Selection().Path, Beta);
    EXPECT_EQ(dlg->Directory(), Beta);
    dlg->SetDirectory(Documents + "/Missing");  // nothing is selected
    dlg->SetDirectory(Notes);
    EXPECT_EQ(dlg->Directory(), Beta);

    dlg->EnableOK(false);
    EXPECT_FALSE(B.OKEnabled());
    dlg->EnableOK(true);
    dlg->SetStatusText("Looking at Beta");
    EXPECT_EQ(B.StatusText(), "Looking at Beta");
    return Accept();
  };
  ASSERT_TRUE(dlg->Execute());
  EXPECT_EQ(dlg->Directory(), Beta);
  EXPECT_EQ(dlg->Title(), "Data folder");
  // Closed, the calls change nothing.
  dlg->EnableOK(false);
  dlg->SetStatusText("x");
  EXPECT_EQ(dlg->Browser(), nullptr);
}

TEST_F(FoldrDlg, TheTreeShowsTheWayToTheSelectionAndTakesClicks) {
  auto dlg = NewDialog();
  dlg->SetRootFolder(sfoPersonal);
  dlg->SetDirectory(Alpha);
  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest&) {
    const std::vector<std::string> shown{Documents, Alpha, Beta};
    EXPECT_EQ(Names(B.TreeItems()), shown);
    if (B.Tree()->Items()->Count() != 3) return TFolderDialogAnswer{};
    EXPECT_EQ(B.Tree()->Items()->Strings(2), "   Beta");
    EXPECT_EQ(B.Tree()->ItemIndex(), 1);
    // A click on Beta's line selects it.
    const Graphics::TRect r = B.Tree()->ItemRect(2);
    Controls::SimulateClick(&B, B.Tree()->Left() + r.Left + 5, B.Tree()->Top() + r.Top + 2);
    EXPECT_EQ(B.Selection().Path, Beta);
    EXPECT_EQ(B.Tree()->ItemIndex(), 2);
    return Accept();
  };
  ASSERT_TRUE(dlg->Execute());
  EXPECT_EQ(dlg->Directory(), Beta);
}

TEST_F(FoldrDlg, ThePlacementOfTheWindow) {
  TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
  form->SetBounds(100, 50, 600, 400);
  auto* dlg = TFolderDialog::Create(form.get());  // owned by the form
  dlg->SetLeft(10);
  dlg->SetTop(20);
  EXPECT_EQ(dlg->DesignLeft(), 10);
  struct TCase {
    TFolderDialogOptions Options;
    int Left;
    int Top;
    const char* What;
  };
  const TCase cases[] = {
      {{bfParentCenter}, 100 + (600 - 328) / 2, 50 + 400 / 4, "centred on the parent, a quarter down"},
      {{bfScreenCenter}, (1280 - 320) / 2, (1024 - 360) / 3, "on the screen by the client size"},
      {{}, 100 + 4 + 10, 50 + 4 + 20 + 20, "Left, Top in the parent's client area"},
  };
  for (const TCase& c : cases) {
    dlg->SetOptions(c.Options);
    Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest& R) {
      EXPECT_EQ(B.ClientWidth(), TFolderBrowser::ClientWidthPx);
      EXPECT_EQ(B.ClientHeight(), TFolderBrowser::ClientHeightPx);
      EXPECT_EQ(B.Width(), 328);
      EXPECT_EQ(R.Left, B.Left());
      EXPECT_EQ(R.Top, B.Top());
      return TFolderDialogAnswer{};
    };
    dlg->Execute();
    ASSERT_EQ(Provider.Requests.size(), 1u);
    EXPECT_EQ(Provider.Requests[0].Left, c.Left) << c.What;
    EXPECT_EQ(Provider.Requests[0].Top, c.Top) << c.What;
    Provider.Requests.clear();
  }

  // A dialog whose owner is no windowed control takes the main form as its parent.
  TOwned<Forms::TForm> main(Forms::TForm::Create(nullptr));
  main->SetBounds(0, 0, 800, 600);
  Forms::SetMainForm(main.get());
  auto lone = NewDialog();
  lone->SetOptions({bfParentCenter});
  lone->Execute();
  Forms::SetMainForm(nullptr);
  ASSERT_EQ(Provider.Requests.size(), 1u);
  EXPECT_EQ(Provider.Requests[0].Left, (800 - 328) / 2);
  EXPECT_EQ(Provider.Requests[0].Top, 150);
}

TEST_F(FoldrDlg, ExecuteGivesTheFocusBackToTheParentForm) {
  TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
  form->Show();
  auto* dlg = TFolderDialog::Create(form.get());
  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest&) {
    EXPECT_EQ(Forms::Screen()->ActiveForm(), &B);
    return Accept();
  };
  EXPECT_TRUE(dlg->Execute());
  EXPECT_EQ(Forms::Screen()->ActiveForm(), form.get());
}

TEST_F(FoldrDlg, TheStatusLineShortensLongPaths) {
  std::string deep = Documents;
  for (const char* part : {"a-rather-long-folder-name-number-one", "another-long-folder-name-number-two",
                           "and-a-third-long-folder-name-here"})
    deep += std::string("/") + part;
  deep += "/leaf";
  ASSERT_TRUE(FileSys::ForceDirectories(deep));

  auto dlg = NewDialog();
  dlg->SetDirectory(deep);
  std::string end;
  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest&) {
    TOwned<Graphics::TCanvas> canvas(Graphics::TCanvas::Create());
    canvas->Font()->Assign(B.StatusLabel()->Font());
    EXPECT_GT(canvas->TextWidth(deep), B.StatusLabel()->Width());
    const std::string shown = B.StatusText();
    EXPECT_LE(canvas->TextWidth(shown), B.StatusLabel()->Width());
    EXPECT_NE(shown.find(".../leaf"), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 8), ".../leaf") << shown;
    EXPECT_EQ(shown.compare(0, 10, deep.substr(0, 10)), 0) << shown;
    // A short path is shown as it is.
    EXPECT_TRUE(B.Choose("/"));
    EXPECT_EQ(B.StatusText(), "/");
    // Without bfShowPathInStatusArea a long text gets an ellipsis at the end.
    dlg->SetOptions(dlg->Options() - TFolderDialogOptions{bfShowPathInStatusArea});
    dlg->SetStatusText(deep);
    end = B.StatusText();
    EXPECT_LE(canvas->TextWidth(end), B.StatusLabel()->Width());
    return Accept();
  };
  ASSERT_TRUE(dlg->Execute());
  ASSERT_GT(end.size(), 3u);
  EXPECT_EQ(end.substr(end.size() - 3), "...");
  EXPECT_EQ(deep.compare(0, end.size() - 3, end.substr(0, end.size() - 3)), 0) << end;

  // Without bfStatusText there is no status line.
  dlg->SetOptions({bfFileSysDirsOnly});
  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest& R) {
    EXPECT_FALSE(B.HasStatusLine());
    dlg->SetStatusText("ignored");
    EXPECT_EQ(B.StatusText(), "");
    EXPECT_EQ(R.StatusText, "");
    return Accept();
  };
  EXPECT_TRUE(dlg->Execute());
}

// ---------------------------------------------------------------------------------------
// The custom control

struct TClickCounter : System::TObject {
  int Clicks = 0;
  System::TObject* LastSender = nullptr;
  void Click(System::TObject* Sender) {
    ++Clicks;
    LastSender = Sender;
  }
};

TEST_F(FoldrDlg, ACheckBoxCloneIsAlignedSyncedAndMirroredBackOnOK) {
  TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
  auto* tmpl = StdCtrls::TCheckBox::Create(form.get());
  tmpl->SetParent(form.get());
  tmpl->SetBounds(40, 50, 150, 17);
  tmpl->SetCaption("Include sub-folders");
  tmpl->SetVisible(false);
  TClickCounter counter;
  tmpl->OnClick = System::MakeEvent<&TClickCounter::Click>(&counter);
  auto* dlg = TFolderDialog::Create(form.get());
  dlg->SetCustomButton(tmpl);
  dlg->SetDirectory(Alpha);

  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest&) {
    auto* clone = dynamic_cast<StdCtrls::TCheckBox*>(B.CustomControl());
    EXPECT_NE(clone, nullptr);
    if (!clone) return TFolderDialogAnswer{};
    EXPECT_NE(clone, tmpl);
    EXPECT_EQ(clone->Owner(), dlg);
    EXPECT_EQ(clone->Parent(), &B);
    EXPECT_EQ(clone->Caption(), "Include sub-folders");
    EXPECT_TRUE(clone->Visible());
    EXPECT_EQ(clone->BoundsRect(), Graphics::Bounds(B.StatusRect().Left, B.StatusRect().Top, 150, 17));
    EXPECT_TRUE(clone->Enabled());
    // Synced with OK.
    EXPECT_TRUE(B.Choose("shell:Network"));
    EXPECT_FALSE(clone->Enabled());
    EXPECT_TRUE(B.Choose(Alpha));
    EXPECT_TRUE(clone->Enabled());
    // A click checks the clone and runs the template's handler for the template.
    Controls::ClickControl(clone);
    EXPECT_TRUE(clone->Checked());
    EXPECT_EQ(counter.Clicks, 1);
    EXPECT_EQ(counter.LastSender, tmpl);
    EXPECT_FALSE(tmpl->Checked());
    return Accept();
  };
  ASSERT_TRUE(dlg->Execute());
  EXPECT_TRUE(tmpl->Checked());
  EXPECT_EQ(counter.Clicks, 1);  // taking the state ran no handler
  EXPECT_EQ(dlg->ComponentCount(), 0);  // the clone went with the window

  // Cancelled, the template keeps its state.
  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest&) {
    if (B.CustomControl()) B.CustomControl()->Click();
    return TFolderDialogAnswer{};
  };
  EXPECT_FALSE(dlg->Execute());
  EXPECT_TRUE(tmpl->Checked());

  // A freed template is forgotten.
  tmpl->Free();
  EXPECT_EQ(dlg->CustomButton(), nullptr);
}

TEST_F(FoldrDlg, CloneSizeAndPlaceFollowTheOptions) {
  TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
  auto* button = StdCtrls::TButton::Create(form.get());
  button->SetBounds(30, 200, 120, 40);
  button->SetCaption("Details");
  auto* radio = StdCtrls::TRadioButton::Create(form.get());
  radio->SetBounds(30, 250, 100, 30);
  radio->SetEnabled(false);
  auto* dlg = TFolderDialog::Create(form.get());
  struct TCase {
    StdCtrls::TButtonControl* Template;
    TFolderDialogOptions Options;
    Graphics::TRect Expected;  // with OK 75 x 23 at the status line (12, 42)
    bool Enabled;
  };
  const TCase cases[] = {
      {button, {}, Graphics::Bounds(30, 200, 120, 23), true},
      {button, {bfResizeCustomButton}, Graphics::Bounds(30, 200, 75, 23), true},
      {button, {bfAlignCustomButton}, Graphics::Bounds(12, 42, 120, 23), true},
      {radio, {}, Graphics::Bounds(30, 250, 100, 30), false},
      {radio, {bfAlignCustomButton, bfResizeCustomButton}, Graphics::Bounds(12, 42, 75, 23), false},
  };
  for (const TCase& c : cases) {
    dlg->SetCustomButton(c.Template);
    dlg->SetOptions(c.Options);
    Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest&) {
      EXPECT_EQ(B.OKButton()->Width(), 75);
      EXPECT_EQ(B.OKButton()->Height(), 23);
      EXPECT_EQ(B.StatusRect().Left, 12);
      EXPECT_EQ(B.StatusRect().Top, 42);
      Controls::TControl* clone = B.CustomControl();
      EXPECT_NE(clone, nullptr);
      if (clone) {
        EXPECT_EQ(clone->ClassType(), c.Template->ClassType());
        EXPECT_EQ(clone->BoundsRect(), c.Expected);
        EXPECT_EQ(clone->Enabled(), c.Enabled);
      }
      return TFolderDialogAnswer{};
    };
    dlg->Execute();
  }
}

TEST_F(FoldrDlg, AtDesignTimeTheCloneShowsTheCurrentPath) {
  TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
  auto* button = StdCtrls::TButton::Create(form.get());
  TClickCounter counter;
  button->OnClick = System::MakeEvent<&TClickCounter::Click>(&counter);
  auto* dlg = TFolderDialog::Create(form.get());
  dlg->SetCustomButton(button);
  dlg->SetDirectory(Beta);
  form->SetDesigning(true);
  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest&) {
    if (B.CustomControl()) B.CustomControl()->Click();
    return TFolderDialogAnswer{};
  };
  dlg->Execute();
  EXPECT_EQ(counter.Clicks, 0);
  EXPECT_EQ(Provider.Messages, (std::vector<std::string>{"Current path is " + Beta}));
}

// ---------------------------------------------------------------------------------------
// Browsing for printers, computers and files

TEST_F(FoldrDlg, BrowsingForAPrinterOrAComputer) {
  auto dlg = NewDialog();
  dlg->SetOptions(dlg->Options() + TFolderDialogOptions{bfBrowseForPrinter});
  const std::string pdf = std::string("shell:Printers/") + Printers::PdfFilePrinterName;
  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest& R) {
    EXPECT_EQ(R.Flags & BIF_BROWSEFORPRINTER, BIF_BROWSEFORPRINTER);
    EXPECT_FALSE(B.OKEnabled());  // the desktop is no printer
    EXPECT_TRUE(B.Choose(Alpha));
    EXPECT_FALSE(B.OKEnabled());
    EXPECT_TRUE(B.Choose(pdf));
    EXPECT_TRUE(B.OKEnabled());
    return Accept();
  };
  ASSERT_TRUE(dlg->Execute());
  EXPECT_EQ(dlg->Directory(), "");
  EXPECT_EQ(dlg->DisplayName(), Printers::PdfFilePrinterName);
  EXPECT_EQ(dlg->ImageIndex(), iiPrinter);

  auto computer = NewDialog();
  computer->SetOptions(computer->Options() + TFolderDialogOptions{bfBrowseForComputer});
  ASSERT_EQ(computer->RootFolder(), sfoNetwork);
  std::string host;
  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest& R) {
    EXPECT_EQ(R.Root, "shell:Network");
    EXPECT_FALSE(B.OKEnabled());
    EXPECT_FALSE(B.Choose(Alpha));  // not under the network
    EXPECT_EQ(B.TreeItems().size(), 2u);
    host = B.TreeItems().back().DisplayName;
    return Accept(B.TreeItems().back().Name);
  };
  ASSERT_TRUE(computer->Execute());
  EXPECT_EQ(computer->Directory(), "");
  EXPECT_EQ(computer->DisplayName(), host);
  EXPECT_EQ(computer->ResultItem().Kind, ikNetComputer);

  // Not below the domain: the network shows no computers.
  computer->SetOptions(computer->Options() + TFolderDialogOptions{bfDontGoBelowDomain});
  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest&) {
    EXPECT_EQ(B.TreeItems().size(), 1u);
    EXPECT_FALSE(B.Choose("shell:Network/" + host));
    return TFolderDialogAnswer{};
  };
  computer->Execute();
}

TEST_F(FoldrDlg, FilesOnlyWithIncludeFiles) {
  auto dlg = NewDialog();
  dlg->SetRootFolder(sfoPersonal);
  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest&) {
    EXPECT_FALSE(B.Choose(Notes));
    return Accept(Notes);
  };
  EXPECT_FALSE(dlg->Execute());

  dlg->SetOptions(dlg->Options() + TFolderDialogOptions{bfBrowseIncludeFiles});
  Provider.OnFolder = [&](TFolderBrowser& B, const TFolderDialogRequest&) {
    EXPECT_EQ(Names(B.TreeItems()), (std::vector<std::string>{Documents, Alpha, Beta, Notes}));
    return Accept(Notes);
  };
  ASSERT_TRUE(dlg->Execute());
  EXPECT_EQ(dlg->Directory(), Notes);
  EXPECT_EQ(dlg->ResultItem().Kind, ikFile);
}

TEST_F(FoldrDlg, AFailingQuestionClosesTheWindow) {
  auto dlg = NewDialog();
  Interaction::TScriptedProvider Scripted;  // nothing planned
  Interaction::TProviderScope S(Scripted);
  const int forms = Forms::Screen()->FormCount();
  EXPECT_THROW(dlg->Execute(), Interaction::EUnexpectedQuestion);
  EXPECT_EQ(dlg->Browser(), nullptr);
  EXPECT_EQ(Forms::Screen()->FormCount(), forms);
  Scripted.AnswerFolderDialog({true, Alpha});
  EXPECT_TRUE(dlg->Execute());
  EXPECT_EQ(dlg->Directory(), Alpha);
}

}  // namespace
