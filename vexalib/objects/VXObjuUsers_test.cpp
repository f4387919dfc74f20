/*
 * Tests how record objects report changes, locking and destruction to their registered users. A
 * change sets the modified state and is passed as a numeric code to the users of the object and
 * then to those of the objects above it; a change lock holds this back until the outermost unlock.
 * Most tests build a small tree under the fixture's File, attach recording users, trigger one
 * event and compare the order or count of codes received. Users held by a test are detached before
 * the body ends, because File outlives them.
 */
#include "vexalib/objects/VXObju.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexalib/objects/VXObju_test.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/Msgu.h"

namespace {

using namespace vexa;
using namespace vexa::VXObju;
using namespace vexa::VXObjuTest;
using Messages::TMessage;
using System::TOwned;

// ---------------------------------------------------------------------------------------
// Users and change notification

// A modified object deep down is seen from every ancestor, however its bit was set, and
// SetModified(false) at the top clears it; a sibling's subtree stays unmodified.
TEST_F(TVXObjTest, AModifiedDescendantIsSeenAndClearedFromAnyAncestor) {
  TTstSample* s = AddSample(File.get(), "S");
  TTstSample* t = AddSample(File.get(), "T");
  TVXObj* c = s->Add(CHR);
  TVXObj* deep = c->Add(CHR);
  t->Add(CHR);
  const struct {
    const char* What;
    void (*Mark)(TVXObj*);
  } ways[] = {
      {"SetModified", [](TVXObj* o) { o->SetModified(true); }},
      {"SetState", [](TVXObj* o) { o->SetState(stModified, true); }},
      {"DoChange", [](TVXObj* o) { o->DoChange(); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.What);
    // Each pass has to start from an unmodified tree, or the bit left by the previous way of
    // marking would satisfy the checks below.
    File->SetModified(false);
    ASSERT_FALSE(File->GetModified());
    w.Mark(deep);
    EXPECT_TRUE(File->GetModified());
    EXPECT_TRUE(s->GetModified());
    EXPECT_FALSE(t->GetModified());
    // Clearing every state bit of an ancestor leaves the descendant's modified bit alone.
    s->SetState(~0u, false);
    EXPECT_TRUE(File->GetModified());
    File->SetModified(false);
    EXPECT_FALSE(deep->GetState(stModified));
    EXPECT_FALSE(File->GetModified());
    // Modified again and cleared below the sample: the sample's subtree is clean again.
    w.Mark(deep);
    c->SetModified(false);
    // SetState touches only the bit of s itself, unlike SetModified(false), which also clears
    // descendants. So s reads as unmodified only because c's subtree was cleared first.
    s->SetState(stModified, false);
    EXPECT_FALSE(s->GetModified());
  }
}

TEST_F(TVXObjTest, ChangesInsideALockEndInOneUpdatePerLevel) {
  std::vector<std::string> log;
  TTstSample* s = AddSample(File.get(), "S");
  TOwned<TTstUser> fileUser = NewUser("F", File.get(), &log);
  TOwned<TTstUser> sampleUser = NewUser("S", s, &log);
  // Creating the sample marked the tree as modified; both are reset so that the checks on File
  // below see only what happens under the lock.
  s->SetModified(false);
  File->SetModified(false);
  s->DoChangeLock();
  s->Add(CHR);
  for (int i = 0; i < 1000000; ++i) s->DoChange();
  // One pending change comes from Add and 1,000,000 from the loop. They are only counted while the
  // lock is held, so File still reads as unmodified.
  EXPECT_EQ(s->GetPendingChangeCount(), 1000001);
  EXPECT_FALSE(File->GetModified());
  s->DoChangeUnlock();
  // Entries are the user's name and the code: 7328 is ncChangeUnlocked and 7303 is ncObjUpdated.
  // The 1,000,001 changes end in a single 7303 at the sample and one at the file object above.
  EXPECT_EQ(log, (std::vector<std::string>{"S:7327", "S:7328", "S:7303", "F:7303"}));
  EXPECT_EQ(s->GetPendingChangeCount(), 0);
  EXPECT_TRUE(File->GetModified());
  // SetModified(false) clears the descendants and the file object above.
  s->GetChild(0)->SetModified(true);
  s->SetModified(false);
  EXPECT_FALSE(File->GetModified());

  // Nested locks: only the outermost pair notifies.
  log.clear();
  s->DoChangeLock();
  s->DoChangeLock();
  s->DoChange();
  s->DoChangeUnlock();
  EXPECT_TRUE(s->DoChangeLocked());
  s->DoChangeUnlock();
  EXPECT_EQ(log, (std::vector<std::string>{"S:7327", "S:7328", "S:7303", "F:7303"}));

  // Without a lock a change goes up at once.
  log.clear();
  s->GetChild(0)->DoChange();
  EXPECT_EQ(log, (std::vector<std::string>{"S:7303", "F:7303"}));
  // The users die at the end of this body while File lives on in the fixture, so the registrations
  // are removed while both sides still exist.
  fileUser->Obj = sampleUser->Obj = nullptr;
  File->UserUnregister(fileUser.get());
  s->UserUnregister(sampleUser.get());
}

TEST_F(TVXObjTest, UnlockLeavesNoPendingChangesWhenAHandlerThrows) {
  TTstSample* s = AddSample(File.get(), "S");
  TOwned<TTstUser> u = NewUser("U", s);
  u->ThrowOn = ncChangeUnlocked;
  s->DoChangeLock();
  s->DoChange();
  EXPECT_THROW(s->DoChangeUnlock(), System::Exception);
  EXPECT_EQ(s->GetChangeLockCount(), 0);
  EXPECT_EQ(s->GetPendingChangeCount(), 0);
  EXPECT_TRUE(s->GetModified());
  // A code left in place here would make the object treat that notification as still in progress
  // and swallow the next one with the same code.
  EXPECT_EQ(s->GetNotifyCode(), 0u);
  u->ThrowOn = 0;
  s->DoChange();
  // The count covers the whole test, so 1 means the failed unlock never delivered its
  // ncObjUpdated; only the DoChange just above did.
  EXPECT_EQ(u->Count(ncObjUpdated), 1);

  // A lock released on the way out of an exception never throws: the handler's error goes
  // to SysError and the first error reaches the caller.
  u->ThrowOn = ncChangeUnlocked;
  // EAR cannot be created, so Add fails while it holds its own change lock, and that lock is
  // released during unwinding with a handler that throws as well.
  EXPECT_EQ(ErrorOf([&] { s->Add(EAR); }), "id:None 4002 EmptyRec");
  EXPECT_EQ(s->GetChangeLockCount(), 0);
  ASSERT_EQ(SysErrors.size(), 1u);
  EXPECT_NE(SysErrors[0].find("handler 7328"), std::string::npos);
  u->Obj = nullptr;
  u->ThrowOn = 0;
  s->UserUnregister(u.get());
}

TEST_F(TVXObjTest, NotificationInProgressIsNotRepeatedAndANestedOneClearsIt) {
  TTstSample* s = AddSample(File.get(), "S");
  TOwned<TTstUser> u = NewUser("U", s);
  int depth = 0;
  u->OnNotify = [&](uint32_t code) {
    // Other codes return before depth is touched, so only the first ncObjUpdated runs the body.
    // The nested one sent at the end is counted but does not recurse.
    if (code != ncObjUpdated || depth++ > 0) return;
    EXPECT_EQ(s->GetNotifyCode(), ncObjUpdated);
    s->UsersNotify(ncObjUpdated);  // the same code: nothing
    EXPECT_EQ(u->Count(ncObjUpdated), 1);
    s->UsersNotify(ncUpdateNow);  // another code clears the one in progress
    EXPECT_EQ(s->GetNotifyCode(), 0u);
    s->UsersNotify(ncObjUpdated);  // and so this one goes out
  };
  u->Answers[ncObjUpdated] = 5;
  // The outer call still returns the user's answer of 5, although nested notifications ran and
  // reset the code in progress.
  EXPECT_EQ(s->UsersNotify(ncObjUpdated), 5);
  EXPECT_EQ(u->Count(ncObjUpdated), 2);
  EXPECT_EQ(u->Count(ncUpdateNow), 1);
  EXPECT_EQ(s->GetNotifyCode(), 0u);
  u->Obj = nullptr;
  s->UserUnregister(u.get());
}

TEST_F(TVXObjTest, UsersLeavingDuringANotificationAreSkippedSafely) {
  TTstSample* s = AddSample(File.get(), "S");
  TOwned<TTstUser> a = NewUser("A", s);
  TOwned<TTstUser> b = NewUser("B", s);
  TOwned<TTstUser> late = NewUser("L", nullptr);
  a->OnNotify = [&](uint32_t code) {
    if (code != ncObjUpdated) return;
    s->UserUnregister(b.get());
    b->Obj = nullptr;
    b.reset();  // gone while the walk is on
    late->Use(s);  // registered meanwhile: not told this time
  };
  s->UsersUpdate();
  EXPECT_EQ(a->Count(ncObjUpdated), 1);
  EXPECT_EQ(late->Count(ncObjUpdated), 0);
  // Three users were involved, but b has left and late has joined, which leaves a and late.
  EXPECT_EQ(s->GetUserCount(), 2);
  // The handler must go before the next update: b is empty by now, and b->Obj would go through a
  // null pointer.
  a->OnNotify = nullptr;
  s->UsersUpdate();
  EXPECT_EQ(late->Count(ncObjUpdated), 1);
  // Registration by message, and a user registered twice is removed once per call.
  TMessage msg;
  msg.Msg = Messages::WM_VXOBJNOTIFY;
  msg.WParam = ncUserRegister;
  // The cast to TObject* comes first so that the integer holds the address of the TObject part,
  // whatever the layout of the derived class.
  msg.LParam = reinterpret_cast<Messages::LPARAM>(static_cast<System::TObject*>(late.get()));
  s->Dispatch(msg);
  EXPECT_EQ(s->GetUserCount(), 3);
  msg.WParam = ncUserUnregister;
  s->Dispatch(msg);
  s->Dispatch(msg);
  // late was registered twice, by Use and by message, so the count goes from 3 to 2 to 1 and only
  // a remains.
  EXPECT_EQ(s->GetUserCount(), 1);
  EXPECT_EQ(s->GetUser(0), a.get());
  System::TObject* user = nullptr;
  TypInfo::PPropInfo prop = nullptr;
  EXPECT_TRUE(s->HasUsrWithProp("Tag", user, prop));
  EXPECT_EQ(user, a.get());
  EXPECT_FALSE(s->HasUsrWithProp("Volume", user, prop));
  a->Obj = late->Obj = nullptr;
  s->UserUnregister(a.get());
}

TEST_F(TVXObjTest, DestructionTellsUsersWhileWholeAndReportsThoseLeft) {
  std::vector<std::string> log;
  TTstSample* s = AddSample(File.get(), "S");
  s->Add(CHR);
  TOwned<TTstUser> fileUser = NewUser("F", File.get(), &log);
  TOwned<TTstUser> leaving = NewUser("Leaving", s, &log);
  TOwned<TTstUser> staying = NewUser("Grid1", s, &log);
  // This user ignores the chance to leave when told of the destruction, so it is among those
  // reported afterwards.
  staying->UnregisterOnDestroyed = false;
  System::TObject plainUser;
  s->UserRegister(&plainUser);
  s->UserRegister(nullptr);
  TOwned<TTstUser> unnamed = NewUser("", s, &log);
  unnamed->UnregisterOnDestroyed = false;
  // No real child count is -1, so the later check for 1 also proves that the handler ran.
  int childrenSeen = -1;
  std::string nameSeen;
  leaving->OnNotify = [&](uint32_t code) {
    if (code != ncObjDestroyed) return;
    childrenSeen = s->GetChildCount();  // still whole
    nameSeen = s->GetRecName();
  };
  FLogUsersNotify = true;
  File->SetModified(false);
  s->Free();
  // s is freed, and these two users never detached from it, so their pointers are cleared before
  // anything can follow them.
  staying->Obj = unnamed->Obj = nullptr;
  EXPECT_EQ(childrenSeen, 1);
  EXPECT_EQ(nameSeen, "S");
  EXPECT_EQ(leaving->Count(ncObjDestroyed), 1);
  EXPECT_EQ(staying->Count(ncObjDestroyed), 1);
  EXPECT_EQ(unnamed->Count(ncObjDestroyed), 1);
  ASSERT_EQ(Log.Errors.size(), 1u);
  // The four left are listed by name, or by a class name when they have none, with nil for the
  // null user. Leaving is absent because it unregistered when told.
  EXPECT_EQ(Log.Errors[0], "SMP 4030 Sample(4): Grid1,TObject,nil,TComponent,");
  // The users are told before the owner counts the change.
  EXPECT_EQ(log, (std::vector<std::string>{"Leaving:7304", "Grid1:7304", ":7304", "F:7303"}));
  EXPECT_TRUE(File->GetModified());
  EXPECT_EQ(File->GetChildCount(), 0);
  EXPECT_EQ(std::count_if(Log.Lines.begin(), Log.Lines.end(),
                          [](const std::string& l) { return l.rfind("UsersNotify.Destroyed Sample -> TTstUser", 0) == 0; }),
            3);
  fileUser->Obj = nullptr;
  File->UserUnregister(fileUser.get());
}

class TRecorder : public TVXObjBasicUsr {
  VX_CLASS(TRecorder, TVXObjBasicUsr);

 public:
  // Must be set before any event or destruction, since the overrides write through it without a
  // check.
  std::vector<std::string>* Log = nullptr;
  void ObjUpdated() override { Log->push_back(Name() + " updated"); }
  void ObjMainPropUpdated() override { Log->push_back(Name() + " main"); }
  void ChildObjDestroyed(TVXObj*) override { Log->push_back(Name() + " child lost its object"); }
  void MenuActionNeeded() override {
    ActionUpdate(Action, System::TNotifyEvent(), "Do it");
    Log->push_back(Name() + " menu");
  }
  void BeforeDestruction() override {
    Log->push_back(Name() + " freed");
    inherited::BeforeDestruction();
  }
  TVXObjAction* Action = nullptr;

 protected:
  using TVXObjBasicUsr::TVXObjBasicUsr;
};
TEST_F(TVXObjTest, BasicUsersFollowTheirObjectAndFreeThemselvesWithIt) {
  // Declared before parent so that it is destroyed after it: parent still writes its own "freed"
  // entry when it goes out of scope.
  std::vector<std::string> log;
  TTstSample* s = AddSample(File.get(), "S");
  TTstSample* t = AddSample(File.get(), "T");
  TOwned<TRecorder> parent(TRecorder::Create(nullptr));
  parent->SetName("Parent");
  parent->Log = &log;
  TRecorder* child = TRecorder::Create(parent.get());
  child->SetName("Child");
  child->Log = &log;
  child->SetObj(s);
  EXPECT_TRUE(child->GetRegistered());
  // Moving to another object drops the old registration and makes the new one, so the child is
  // never registered with both.
  child->SetObj(t);
  EXPECT_EQ(s->GetUserCount(), 0);
  EXPECT_EQ(t->GetUserCount(), 1);
  t->UsersUpdate();
  t->DoMainPropUpdated();
  t->UsersNotify(ncMenuActionNeeded);
  ASSERT_NE(child->Action, nullptr);
  EXPECT_EQ(child->Action->Caption(), "Do it");
  ASSERT_EQ(t->GetActions()->MenuActionCount(), 1);
  EXPECT_EQ(t->GetActions()->MenuAction(0), child->Action);
  s->UsersUpdate();  // another object: not its business
  // This frees the child too, although parent owns it, so child dangles from here on. Parent hears
  // of the loss before the child is destroyed.
  t->Free();
  EXPECT_EQ(log, (std::vector<std::string>{"Child updated", "Child main", "Child menu", "Parent child lost its object",
                                           "Child freed"}));
  EXPECT_EQ(parent->ComponentCount(), 0);
  EXPECT_TRUE(Log.Errors.empty());  // nobody left behind
  EXPECT_THROW(parent->SetResult(7, "x"), EVXObjUsr);
  try {
    parent->SetResult(7, "x");
  } catch (const EVXObjUsr& e) {
    EXPECT_EQ(e.Message(), "TVXObj(Basic)Usr 7 x");
  }
}

TEST_F(TVXObjTest, RegistrationIsLoggedWhenAskedFor) {
  TTstSample* s = AddSample(File.get(), "S");
  FLogUserRegUnreg = true;
  TOwned<TTstUser> u = NewUser("U", s);
  u->Obj = nullptr;
  s->UserUnregister(u.get());
  // The whole log is compared, so nothing else may be written. The object appears by its kind's
  // caption, "Sample", not by its record name "S".
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"UserRegister: TTstUser at Sample", "UserUnregister: TTstUser at Sample"}));
}


}  // namespace
