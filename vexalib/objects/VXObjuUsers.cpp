// VXObjuUsers.cpp: users and change notification: registration, UsersNotify and
// CanDestroy over the users list, change locks, and the basic user TVXObjBasicUsr.
#include <algorithm>
#include <limits>

#include "vexalib/objects/VXObju.h"
#include "vexalib/objects/internal/VXObjuImpl.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/util/Links.h"

namespace vexa::VXObju {

using namespace Impl;
using Classes::TPersistent;
using Messages::LPARAM;
using Messages::LRESULT;
using Messages::TMessage;
using Messages::WM_VXOBJNOTIFY;
using System::TObject;

// ---------------------------------------------------------------------------------------
// Users and change notification

void TVXObj::UserRegister(TObject* User) {
  // The list is created with the first user. Duplicates are not filtered out, so a user that
  // registers twice is notified twice and must unregister twice.
  if (!X().Users) X().Users = std::make_unique<std::vector<TObject*>>();
  X().Users->push_back(User);
  if (FLogUserRegUnreg && System::Is<TPersistent>(User))
    Links::ExeLogLine("UserRegister: " + User->ClassName() + " at " + GetClassCaption());
}

void TVXObj::UserUnregister(TObject* User) {
  auto it = X().Users ? std::find(X().Users->begin(), X().Users->end(), User) : std::vector<TObject*>::iterator();
  if (!X().Users || it == X().Users->end()) {
    // While the object is being destroyed its list may already be gone, so an unknown user is
    // accepted quietly; at other times it is an error.
    if (FDestroying) return;
    RaiseError(erUnknownUser, Txt("VXObj: Trying unregister unregistered user."));
  }
  // During a walk the entry is replaced rather than erased, so the walk's indexes still fit;
  // CompactUsers removes the placeholders later.
  if (X().UserIterDepth > 0) {
    *it = &GRemovedUser;
    X().UsersDirty = true;
  } else {
    X().Users->erase(it);
  }
  if (FLogUserRegUnreg && System::Is<TPersistent>(User))
    Links::ExeLogLine("UserUnregister: " + User->ClassName() + " at " + GetClassCaption());
}

int TVXObj::GetUserCount() const noexcept {
  const auto& users = XR().Users;
  if (!users) return 0;
  const auto removed = std::count(users->begin(), users->end(), &GRemovedUser);
  return static_cast<int>(users->size() - static_cast<std::size_t>(removed));
}

// The index counts live users only. With A, a placeholder and B, GetUser(1) counts down at A,
// skips the placeholder before touching i, and returns B.
TObject* TVXObj::GetUser(int i) const {
  if (XR().Users)
    for (TObject* u : *XR().Users)
      if (u != &GRemovedUser && i-- == 0) return u;
  throw SysUtils::EListError("List index out of bounds (" + std::to_string(i) + ")");
}

void TVXObj::CompactUsers() noexcept {
  if (!FExtra || !FExtra->UsersDirty || !FExtra->Users) return;
  X().Users->erase(std::remove(X().Users->begin(), X().Users->end(), &GRemovedUser), X().Users->end());
  X().UsersDirty = false;
}

// May run while a notification is under way, which is why the loops there test the list again at
// each step.
void TVXObj::ReleaseUsers() noexcept {
  if (FExtra) FExtra->Users.reset();
}

LRESULT TVXObj::NotifyUsers(uint32_t Code) {
  // Stops recursion: a handler that causes the same notification again gets 0 and the users are
  // not called a second time.
  if (Code == X().NotifyCode) return 0;
  X().NotifyCode = Code;
  System::TScopeExit end([this] { X().NotifyCode = 0; });
  LRESULT answer = 0;
  auto send = [&](TObject* User) {
    TMessage msg;
    msg.Msg = WM_VXOBJNOTIFY;
    msg.WParam = Code;
    msg.LParam = reinterpret_cast<LPARAM>(this);
    msg.Result = 0;
    User->Dispatch(msg);
    // The last nonzero answer wins; users that return 0 do not overwrite it.
    if (msg.Result != 0) answer = msg.Result;
  };
  if (Code == ncObjDestroyed) {
    // A user that unregisters itself while handling it is not skipped over.
    std::size_t i = 0;
    while (X().Users && i < X().Users->size()) {
      TObject* user = (*X().Users)[i];
      const std::size_t before = X().Users->size();
      if (user && user != &GRemovedUser) {
        if (FLogUsersNotify && System::Is<TPersistent>(user))
          Links::ExeLogLine("UsersNotify.Destroyed " + GetClassCaption() + " -> " + user->ClassName());
        send(user);
      }
      // When a user erases its own entry, the next one moves into slot i, so i advances only if
      // the size is unchanged. A basic user reaches this case through ObjDestroyed, which frees
      // it.
      if (!X().Users || X().Users->size() == before) ++i;
    }
  } else {
    // Every user registered at the start, in order; one that unregisters meanwhile is skipped.
    WalkUsers([&](TObject* User) {
      send(User);
      return false;
    });
  }
  return answer;
}

template <class F>
bool TVXObj::WalkUsers(F Visit) {
  // Unregistering leaves a placeholder while a walk runs; the outermost walk compacts.
  ++X().UserIterDepth;
  System::TScopeExit depth([this] {
    if (--X().UserIterDepth == 0) CompactUsers();
  });
  // The list must exist on entry, as CanDestroy makes sure. The count is fixed here, so users
  // registered during the walk are not visited.
  const std::size_t n = X().Users->size();
  for (std::size_t i = 0; i < n && X().Users && i < X().Users->size(); ++i) {
    TObject* user = (*X().Users)[i];
    if (user && user != &GRemovedUser && Visit(user)) return true;
  }
  return false;
}

bool TVXObj::CanDestroy() {
  if (!XR().Users || XR().Users->empty()) return true;
  // Any nonzero answer is a veto and ends the walk at once; without users nothing stands in the
  // way.
  return !WalkUsers([this](TObject* User) {
    TMessage msg;
    msg.Msg = WM_VXOBJNOTIFY;
    msg.WParam = ncCanDestroy;
    msg.LParam = reinterpret_cast<LPARAM>(this);
    User->Dispatch(msg);
    return msg.Result != 0;
  });
}

void TVXObj::DoChange() {
  if (FLockCount > 0) {
    // The count stops at its maximum instead of overflowing; what matters later is just whether it
    // is above zero.
    if (FPendingCount < std::numeric_limits<int32_t>::max()) ++FPendingCount;
    return;
  }
  SetModified(true);
  UsersUpdate();
  // The change climbs the owner chain, and an owner that is locked holds it back until its own
  // unlock.
  if (TVXObj* owner = GetOwnerObj()) owner->DoChange();
}

void TVXObj::DoChangeUnlockOuter() {
  if (FLockCount <= 0) RaiseError(erUnlockWithoutLock, "TVXObj.UpdateUnlock");
  // Only the outermost unlock reports. With two locks and three changes, the first unlock just
  // lowers the count to 1; the second finds pending = 3 and updates the users and the owner once.
  if (--FLockCount > 0) return;
  // No pending changes without a lock, whatever a handler below does.
  const int32_t pending = FPendingCount;
  FPendingCount = 0;
  if (pending > 0) SetModified(true);
  // Sent even when nothing changed, so users can react to the end of the lock itself.
  UsersNotify(ncChangeUnlocked);
  if (pending > 0) {
    UsersUpdate();
    if (TVXObj* owner = GetOwnerObj()) owner->DoChange();
  }
}

void TVXObj::Dispatch(TMessage& Msg) {
  if (Msg.Msg == WM_VXOBJNOTIFY) {
    if (Msg.WParam == ncUserRegister)
      UserRegister(reinterpret_cast<TObject*>(Msg.LParam));
    else if (Msg.WParam == ncUserUnregister)
      UserUnregister(reinterpret_cast<TObject*>(Msg.LParam));
    return;
  }
  inherited::Dispatch(Msg);
}

// ---------------------------------------------------------------------------------------
// TVXObjBasicUsr

void TVXObjBasicUsr::BeforeDestruction() {
  // An exception while unregistering is reported here and goes no further, so the inherited
  // teardown still runs.
  try {
    SetObj(nullptr);
  } catch (...) {
    ReportException("TVXObjBasicUsr.Destroy");
  }
  inherited::BeforeDestruction();
}

void TVXObjBasicUsr::SetObj(TVXObj* Obj) {
  if (Obj == FObj) return;
  if (FObj && FRegistered) {
    // Both fields are cleared before the call, so if unregistering raises or leads back here, this
    // user already counts as detached.
    FRegistered = false;
    TVXObj* old = FObj;
    FObj = nullptr;
    old->UserUnregister(this);
  }
  FObj = Obj;
  if (FObj) {
    FObj->UserRegister(this);
    // Set only after registration succeeded, so that a later SetObj does not unregister a user the
    // object does not know.
    FRegistered = true;
  }
}

// By default a user does not outlive its object. Freeing it runs BeforeDestruction, which
// unregisters it while NotifyUsers is still looping.
void TVXObjBasicUsr::ObjDestroyed() { Free(); }

void TVXObjBasicUsr::SetResult(int Code, const std::string& Text) const {
  throw EVXObjUsr("TVXObj(Basic)Usr " + std::to_string(Code) + " " + Text);
}

void TVXObjBasicUsr::ActionUpdate(TVXObjAction*& Action, System::TNotifyEvent OnExecute, const std::string& Caption) {
  // The action is made once, owned by this user, and its handler is set only then; later calls
  // refresh the caption and add it to the object's menu again.
  if (!Action) {
    Action = TVXObjAction::Create(this);
    Action->OnExecute = OnExecute;
  }
  Action->SetCaption(Txt(Caption));
  if (FObj) FObj->MenuActionAdd(Action);
}

void TVXObjBasicUsr::Dispatch(TMessage& Msg) {
  if (Msg.Msg != WM_VXOBJNOTIFY) {
    inherited::Dispatch(Msg);
    return;
  }
  // Messages from an object other than the current one are ignored, including those that arrive
  // after detaching.
  if (!FObj || Msg.LParam != reinterpret_cast<LPARAM>(FObj)) return;
  switch (Msg.WParam) {
    case ncObjUpdated:
      ObjUpdated();
      break;
    case ncObjDestroyed: {
      TVXObj* obj = FObj;
      // The owning user is told first, because after ObjDestroyed this object may no longer exist
      // and its Owner could not be read.
      if (auto* owner = dynamic_cast<TVXObjBasicUsr*>(Owner())) owner->ChildObjDestroyed(obj);
      ObjDestroyed();  // may free this user: nothing of it is touched afterwards
      return;
    }
    case ncObjMainPropUpdated:
      ObjMainPropUpdated();
      break;
    case ncMenuActionNeeded:
      MenuActionNeeded();
      break;
    case ncFirstMenuActionNeeded:
      FirstMenuActionNeeded();
      break;
    default:
      break;
  }
}

}  // namespace vexa::VXObju
