/*
 * Tests how a touch ID travels through the component: from its text or a registry broadcast into
 * the stored ID, then on to the event, the shown text, the memo and the log file. The fixture
 * points the module name at a temporary directory and makes a form that owns the components under
 * test. The registry is shared by the whole process, so teardown destroys it and each test starts
 * with an empty one. Log files are read back only after the log has been closed.
 */
#include "vexalib/controls/DalCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexalib/logging/ExeLogu.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/Msgu.h"

namespace vexa::DalCtrl {
namespace {

using TestTemp::ReadAll;

// Stores the text form of each announced ID, so a test can compare both the values and the number
// of calls.
struct TListener {
  std::vector<std::string> Seen;
  void Changed(const TTouchID& ID) { Seen.push_back(Dalutl::GetTouchIDStr(ID).Str()); }
};

// The executable lives in a fresh directory, so the logs' INI and files stay there.
class DalCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The module name is process-wide, so the old one is kept here and put back in TearDown.
    FOldModule = FileSys::GetModuleFileName();
    FileSys::SetModuleFileName(Tmp.File("lab"));
    Form.reset(Forms::TForm::Create(nullptr));
  }
  void TearDown() override {
    // The form goes first: freeing its components unregisters them and closes their logs while the
    // registry and the temporary directory still exist.
    Form.reset();
    DalCtrlsDone();
    FileSys::SetModuleFileName(FOldModule);
  }
  // The form owns the new component, so a test need not free it. The name matters because the log
  // is named after it.
  TDalCtrl* NewCtrl(const std::string& Name) {
    TDalCtrl* c = TDalCtrl::Create(Form.get());
    c->SetName(Name);
    return c;
  }

  TestTemp::TTempDir Tmp{"dalctrl"};
  System::TOwned<Forms::TForm> Form;

 private:
  std::string FOldModule;
};

TEST_F(DalCtrlTest, ANewIdIsAnnouncedShownAndLoggedOnce) {
  TDalCtrl* c = NewCtrl("Reader");
  auto* edit = StdCtrls::TEdit::Create(Form.get());
  auto* memo = StdCtrls::TMemo::Create(Form.get());
  TListener l;
  c->OnChange = System::MakeEvent<&TListener::Changed>(&l);
  c->SetControl(edit);
  c->SetLogMemo(memo);
  c->SetLogFileName(Tmp.File("touch.log"));
  c->SetLogActive(true);
  ASSERT_NE(c->ExeLog(), nullptr);
  EXPECT_EQ(c->ExeLog()->Name(), "ReaderLog");

  c->SetTouchIDStr("0102030405060C");
  c->SetTouchIDStr("0102030405060C");  // the same ID again: nothing new
  EXPECT_EQ(l.Seen, (std::vector<std::string>{"0102030405060C"}));
  EXPECT_EQ(edit->Text(), "0102030405060C");
  EXPECT_EQ(memo->Lines()->Count(), 1);
  // Frees the log, which closes the file before ReadAll looks at it.
  c->SetLogActive(false);
  EXPECT_EQ(c->ExeLog(), nullptr);
  // No opening or closing block: just the line.
  EXPECT_EQ(ReadAll(Tmp.File("touch.log")), "0102030405060C\r\n");
}

TEST_F(DalCtrlTest, AnAllZeroIdIsStoredButNotShownLoggedOrAnnounced) {
  TDalCtrl* c = NewCtrl("Reader");
  auto* panel = StdCtrls::TEdit::Create(Form.get());
  auto* memo = StdCtrls::TMemo::Create(Form.get());
  TListener l;
  c->OnChange = System::MakeEvent<&TListener::Changed>(&l);
  c->SetControl(panel);
  c->SetLogMemo(memo);
  c->SetTouchIDStr("1A");
  // The zero ID differs from the stored one, so it replaces it, but the steps after the store are
  // skipped: the edit keeps the old text and the memo its one line.
  c->SetTouchID(TTouchID{});
  EXPECT_EQ(c->GetTouchIDStr(), "00000000000000");
  EXPECT_EQ(l.Seen, (std::vector<std::string>{"0000000000001A"}));
  EXPECT_EQ(panel->Text(), "0000000000001A");
  EXPECT_EQ(memo->Lines()->Count(), 1);
  // The stored zero ID makes the earlier one new again.
  c->SetTouchIDStr("1A");
  // The sequence 1A, zero, 1A gives two announcements; without the zero between them the second 1A
  // would be ignored as unchanged.
  EXPECT_EQ(l.Seen.size(), 2u);
}

TEST_F(DalCtrlTest, ChangingTheFileWhileActiveReopensTheLogThere) {
  TDalCtrl* c = NewCtrl("Reader");
  c->SetLogFileName(Tmp.File("a.log"));
  c->SetLogActive(true);
  c->Log("first");
  // The component closes a.log and opens b.log within this call, so the two lines end up in
  // different files.
  c->SetLogFileName(Tmp.File("b.log"));
  EXPECT_TRUE(c->LogActive());
  c->Log("second");
  c->SetLogActive(false);
  EXPECT_EQ(ReadAll(Tmp.File("a.log")), "first\r\n");
  EXPECT_EQ(ReadAll(Tmp.File("b.log")), "second\r\n");
  // Without a file name there is no log to open.
  TDalCtrl* quiet = NewCtrl("Quiet");
  quiet->SetLogActive(true);
  EXPECT_FALSE(quiet->LogActive());
}

TEST_F(DalCtrlTest, TheRegistryBroadcastsInOrderAndForgetsFreedComponents) {
  TDalCtrl* a = NewCtrl("A");
  TDalCtrl* b = NewCtrl("B");
  EXPECT_EQ(DalCtrls().Count(), 2);
  // Loading registers again, without a duplicate.
  Form->BeginLoading();
  Form->EndLoading();
  EXPECT_EQ(DalCtrls().Count(), 2);
  EXPECT_EQ(DalCtrls().Items(0), a);

  std::vector<std::string> order;
  // Both listeners write to one vector, which shows the order between the components and not just
  // that each was called.
  struct TOrder {
    std::vector<std::string>* Out;
    std::string Who;
    void Changed(const TTouchID&) { Out->push_back(Who); }
  } oa{&order, "A"}, ob{&order, "B"};
  a->OnChange = System::MakeEvent<&TOrder::Changed>(&oa);
  b->OnChange = System::MakeEvent<&TOrder::Changed>(&ob);
  DalCtrls().TouchIDDetected(TTouchID{12, 1, 0, 0, 0, 0, 0});
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B"}));
  // Byte 0 is 12, hex 0C, and byte 1 is 1. The text runs from byte 6 down, so these two come last,
  // as "010C".
  EXPECT_EQ(b->GetTouchIDStr(), "0000000000010C");

  // Freed ahead of the form: BeforeDestruction takes A off the list, and B moves up to index 0.
  a->Free();
  EXPECT_EQ(DalCtrls().Count(), 1);
  EXPECT_EQ(DalCtrls().Items(0), b);
}

TEST_F(DalCtrlTest, IsRegisteredOnTheAppPage) {
  // The palette is shared by the process, so it is cleared afterwards only if this test found it
  // empty; other registrations survive.
  const bool empty = Classes::PalettePages().empty();
  Register();
  EXPECT_EQ(Classes::PalettePageOf(TDalCtrl::StaticClass()), "APP");
  if (empty) Classes::ClearPalette();
  Classes::UnRegisterClass(TDalCtrl::StaticClass());
}

}  // namespace
}  // namespace vexa::DalCtrl
