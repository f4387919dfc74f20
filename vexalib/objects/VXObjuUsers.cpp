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
  if (!FUsers) FUsers = std::make_unique<std::vector<TObject*>>();
  FUsers->push_back(User);
  if (FLogUserRegUnreg && System::Is<TPersistent>(User))
    Links::ExeLogLine("UserRegister: " + User->ClassName() + " at " + GetClassCaption());
}

void TVXObj::UserUnregister(TObject* User) {
  auto it = FUsers ? std::find(FUsers->begin(), FUsers->end(), User) : std::vector<TObject*>::iterator();
  if (!FUsers || it == FUsers->end()) {
    if (FDestroying) return;
    RaiseError(erUnknownUser, Txt("VXObj: Trying unregister unregistered user."));
  }
  if (FUserIterDepth > 0) {
    *it = &GRemovedUser;
    FUsersDirty = true;
  } else {
    FUsers->erase(it);
  }
  if (FLogUserRegUnreg && System::Is<TPersistent>(User))
    Links::ExeLogLine("UserUnregister: " + User->ClassName() + " at " + GetClassCaption());
}

int TVXObj::GetUserCount() const noexcept {
  if (!FUsers) return 0;
  return static_cast<int>(FUsers->size() - static_cast<std::size_t>(std::count(FUsers->begin(), FUsers->end(), &GRemovedUser)));
}

TObject* TVXObj::GetUser(int i) const {
  if (FUsers)
    for (TObject* u : *FUsers)
      if (u != &GRemovedUser && i-- == 0) return u;
  throw SysUtils::EListError("List index out of bounds (" + std::to_string(i) + ")");
}

void TVXObj::CompactUsers() noexcept {
  if (!FUsersDirty || !FUsers) return;
  FUsers->erase(std::remove(FUsers->begin(), FUsers->end(), &GRemovedUser), FUsers->end());
  FUsersDirty = false;
}

void TVXObj::ReleaseUsers() noexcept { FUsers.reset(); }

LRESULT TVXObj::NotifyUsers(uint32_t Code) {
  if (Code == FNotifyCode) return 0;
  FNotifyCode = Code;
  System::TScopeExit end([this] { FNotifyCode = 0; });
  LRESULT answer = 0;
  auto send = [&](TObject* User) {
    TMessage msg;
    msg.Msg = WM_VXOBJNOTIFY;
    msg.WParam = Code;
    msg.LParam = reinterpret_cast<LPARAM>(this);
    msg.Result = 0;
    User->Dispatch(msg);
    if (msg.Result != 0) answer = msg.Result;
  };
  if (Code == ncObjDestroyed) {
    // A user that unregisters itself while handling it is not skipped over.
    std::size_t i = 0;
    while (FUsers && i < FUsers->size()) {
      TObject* user = (*FUsers)[i];
      const std::size_t before = FUsers->size();
      if (user && user != &GRemovedUser) {
        if (FLogUsersNotify && System::Is<TPersistent>(user))
          Links::ExeLogLine("UsersNotify.Destroyed " + GetClassCaption() + " -> " + user->ClassName());
        send(user);
      }
      if (!FUsers || FUsers->size() == before) ++i;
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
  ++FUserIterDepth;
  System::TScopeExit depth([this] {
    if (--FUserIterDepth == 0) CompactUsers();
  });
  const std::size_t n = FUsers->size();
  for (std::size_t i = 0; i < n && FUsers && i < FUsers->size(); ++i) {
    TObject* user = (*FUsers)[i];
    if (user && user != &GRemovedUser && Visit(user)) return true;
  }
  return false;
}

bool TVXObj::CanDestroy() {
  if (!FUsers || FUsers->empty()) return true;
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
    if (FPendingCount < std::numeric_limits<int32_t>::max()) ++FPendingCount;
    return;
  }
  SetModified(true);
  UsersUpdate();
  if (TVXObj* owner = GetOwnerObj()) owner->DoChange();
}

void TVXObj::DoChangeLock() {
  if (FLockCount == 0) UsersNotify(ncChangeLocked);
  ++FLockCount;
}

void TVXObj::DoChangeUnlock() {
  if (FLockCount <= 0) RaiseError(erUnlockWithoutLock, "TVXObj.UpdateUnlock");
  if (--FLockCount > 0) return;
  // No pending changes without a lock, whatever a handler below does.
  const int32_t pending = FPendingCount;
  FPendingCount = 0;
  if (pending > 0) SetModified(true);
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
    FRegistered = false;
    TVXObj* old = FObj;
    FObj = nullptr;
    old->UserUnregister(this);
  }
  FObj = Obj;
  if (FObj) {
    FObj->UserRegister(this);
    FRegistered = true;
  }
}

void TVXObjBasicUsr::ObjDestroyed() { Free(); }

void TVXObjBasicUsr::SetResult(int Code, const std::string& Text) const {
  throw EVXObjUsr("TVXObj(Basic)Usr " + std::to_string(Code) + " " + Text);
}

void TVXObjBasicUsr::ActionUpdate(TVXObjAction*& Action, System::TNotifyEvent OnExecute, const std::string& Caption) {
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
  if (!FObj || Msg.LParam != reinterpret_cast<LPARAM>(FObj)) return;
  switch (Msg.WParam) {
    case ncObjUpdated:
      ObjUpdated();
      break;
    case ncObjDestroyed: {
      TVXObj* obj = FObj;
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
