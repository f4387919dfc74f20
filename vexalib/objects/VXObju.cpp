// VXObju.cpp: TVXObj's creation and destruction, record block and header, flags and
// state, descriptor reference, handles and errors, with the module's globals.
//
// Design notes. The core is split by concern: VXObjuTree.cpp (children, search, sorting,
// copying, captions, windows), VXObjuFields.cpp (field values and user text),
// VXObjuPath.cpp (object paths, the keeper), VXObjuUsers.cpp (users, change notification).
// 1. Users. The users list is made at the first registration. While a walk over it runs
//    (UserIterDepth > 0) UserUnregister does not erase: it puts the placeholder
//    GRemovedUser in the entry and sets UsersDirty, and the outermost walk compacts the
//    list as it ends. Every reader skips the placeholder. Code 7304 is walked by index,
//    re-reading the size after each dispatch, so a user leaving then is not skipped over.
// 2. Handles. "_Src_Ptr" fields hold a handle: a number in a process-wide table that is
//    never destroyed, so objects freed while statics go away can still leave it. Numbers
//    start at a random value: one stored by another run names nothing.
// 3. Layout cache. LayoutOf builds once per class the first field's property index, the
//    record length and the long-text fields; a one-entry cache in front of the map answers
//    the run of objects of one class that a load makes.
// 4. Sorted parents. A child made in an ofSorted parent is appended and only remembered
//    with the place its creation found (Unplaced, UnplacedAt); PlaceChildBySortStr, which
//    the readers call once the fields are in, puts it at its final place with one search
//    from the end. Whatever looks at the child list first puts the child where creation
//    placed it (Placed(), through Kids()), so the order seen is always the designed one.
// 5. Footprint. What most objects never use (file name, data stream, users, actions,
//    sorting, handle, notification state) lives in TVXObjExtra, made on first write (X());
//    readers take the shared defaults (XR()). The record block lives in the same allocation
//    as the object, right behind it, sized by the class (operator new takes the size that
//    BeforeNew reserved); only a block that grows past it gets an allocation of its own.
//    That allocation comes from the platform's small-object pool (System::SmallAlloc) when
//    it fits one of its blocks, else from the heap; operator delete tells them apart.
// 6. Modified marks. Every ancestor of an object whose modified bit is set carries the
//    core's own state bit stModifiedBelow (set on the way up by MarkModifiedBelow, cleared
//    only by SetModified(false) on the way down), so both walks of the modified state skip
//    the subtrees without it.
#include "vexalib/objects/VXObju.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstring>
#include <limits>
#include <random>
#include <unordered_map>
#include <utility>

#include "vexalib/objects/PropUtl.h"
#include "vexalib/objects/VXRecUtl.h"
#include "vexalib/objects/internal/VXObjuImpl.h"
#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/Msgu.h"
#include "vexalib/util/WinUtl.h"

namespace vexa::VXObju {

using namespace VXRecTyp;
using namespace Impl;
using Classes::TComponent;
using System::TObject;
using TypInfo::PPropInfo;
using VXObjDes::TVXObjDesc;

const TVXObj::TVXObjExtra TVXObj::NoExtra;
const std::vector<TVXObj*> TVXObj::NoChildren;

TVXObj* CurVXObj = nullptr;
TUserMode UserMode = umUser;
bool FLogUsersNotify = false;
bool FLogUserRegUnreg = false;
std::string RepFrmDir = "RepFrm";

// ---------------------------------------------------------------------------------------
// What the core's files share

namespace Impl {

TVXRecID GPendingID = 0;
bool GHasPendingID = false;
TObject GRemovedUser;
TVXObjUi* GUi = nullptr;
TVXFKeeper* GKeeper = nullptr;

const TClassLayout& LayoutOf(System::TClass AClass) {
  static System::TClass lastClass = nullptr;
  static const TClassLayout* lastLayout = nullptr;
  if (AClass == lastClass) return *lastLayout;
  static std::unordered_map<System::TClass, TClassLayout> layouts;
  auto it = layouts.find(AClass);
  if (it == layouts.end()) {
    const TypInfo::TPropList& props = AClass->Props();
    TClassLayout layout;
    for (int i = 0; i < props.Count(); ++i)
      if (props[i]->Name == "ChangeTime") {
        layout.FirstPropIndex = i + 1;
        break;
      }
    for (int i = layout.FirstPropIndex; i < props.Count(); ++i) {
      layout.MinRecLen += PropUtl::GetTypeSize(props[i]->PropType);
      if (props[i]->Kind() == TypInfo::tkLString) layout.LongStrings.push_back(props[i]);
    }
    it = layouts.emplace(AClass, std::move(layout)).first;
  }
  lastClass = AClass;
  lastLayout = &it->second;
  return it->second;
}

std::unordered_map<int32_t, TVXObj*>& Handles() {
  static auto* handles = new std::unordered_map<int32_t, TVXObj*>();
  return *handles;
}

void ReportException(const char* AWhere) noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    try {
      Msgu::SysError(std::string(AWhere) + ": " + e.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      Msgu::SysError(std::string(AWhere) + ": unknown exception");
    } catch (...) {
    }
  }
}

TVXObj* NearestFileObj(TVXObj* From) {
  for (TVXObj* o = From; o; o = o->GetOwnerObj())
    if (o->GetRecID() == VXFRecID) return o;
  return nullptr;
}

std::string ShortestFloatText(double X) {
  if (std::isnan(X)) return "NAN";
  if (std::isinf(X)) return X < 0 ? "-INF" : "INF";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, X);
  std::string s(buf, res.ptr);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '.') {
      out += SysUtils::FormatSettings.DecimalSeparator;
    } else if (c == 'e') {
      out += 'E';
      if (i + 1 < s.size() && s[i + 1] == '+') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string StoredText(const TObject* Obj, int PropIndex) {
  std::string t;
  if (!PropUtl::ClassGetPropStr(Obj, PropIndex, t)) return "";
  return t;
}

}  // namespace Impl

namespace {

int32_t GNextHandle = 0;

// The current date-time. The clock's local time is decoded once per second.
TDateTime ClockNow() {
  static time_t lastSecond = -1;
  static double lastDay = 0;
  static double lastMsOfDay = 0;
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec != lastSecond) {
    std::tm tm{};
    ::localtime_r(&ts.tv_sec, &tm);
    lastDay = DateTime::EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    lastMsOfDay = tm.tm_hour * 3600000.0 + tm.tm_min * 60000.0 + (tm.tm_sec > 59 ? 59 : tm.tm_sec) * 1000.0;
    lastSecond = ts.tv_sec;
  }
  const double time = (lastMsOfDay + static_cast<double>(ts.tv_nsec / 1000000)) / DateTime::MSecsPerDay;
  return lastDay >= 0 ? lastDay + time : DateTime::ComposeDateTime(lastDay, time);
}

// The time of the outermost TCreateTimeScope alive, and how many are.
int GCreateTimeScopes = 0;
TDateTime GCreateTime = 0;

TDateTime CreationTime() { return GCreateTimeScopes > 0 ? GCreateTime : ClockNow(); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Errors

std::string VXObjErrorText(TVXRecID AID, int Code, const std::string& Text) {
  return VXRecIDToStrStrip(AID) + " " + std::to_string(Code) + " " + Text;
}

void RaiseVXObjError(TVXRecID AID, int Code, const std::string& Text) {
  throw EVXObj(VXObjErrorText(AID, Code, Text), Code);
}

TVXObj* TakeCurVXObj() {
  if (!CurVXObj) throw EEmptyCurVXObj(Txt("EEmptyCurVXObj"));
  TVXObj* obj = CurVXObj;
  CurVXObj = nullptr;
  return obj;
}

void InstallVXObjUi(TVXObjUi* AUi) { GUi = AUi; }
void RemoveVXObjUi(TVXObjUi* AUi) {
  if (GUi == AUi) GUi = nullptr;
}
TVXObjUi* CurrentVXObjUi() { return GUi; }

bool FileNameOpenSelect(std::string& FileName, const std::string& Title, const std::string& Filter,
                        const std::string& InitialDir) {
  Interaction::TFileDialogRequest req;
  req.Kind = Interaction::fdOpen;
  req.FileName = FileName;
  req.Title = Title;
  req.Filter = Filter;
  std::string dir, name, ext;
  WinUtl::FileNameSplit(FileName, dir, name, ext);
  if (dir.empty()) req.InitialDir = InitialDir;
  req.Options.Include(Interaction::ofFileMustExist);
  Interaction::TFileDialogAnswer answer = Interaction::FileDialog(req);
  if (!answer.Accepted) return false;
  FileName = answer.FileName;
  return true;
}


// ---------------------------------------------------------------------------------------
// Handles

int32_t TVXObj::GetVXObjHandle() {
  if (X().Handle) return X().Handle;
  auto& handles = Handles();
  if (GNextHandle == 0) {
    // A start that differs from run to run: a number stored by another run names nothing.
    std::random_device rd;
    GNextHandle = static_cast<int32_t>(rd() % 0x3FFFFFFFu) + 1;
  }
  int32_t h = 0;
  do {
    h = GNextHandle;
    GNextHandle = GNextHandle == std::numeric_limits<int32_t>::max() ? 1 : GNextHandle + 1;
  } while (handles.count(h) != 0);
  handles.emplace(h, this);
  X().Handle = h;
  return h;
}

TVXObj* TVXObj::FindVXObjByHandle(int32_t Handle) noexcept {
  if (Handle == 0) return nullptr;
  auto& handles = Handles();
  auto it = handles.find(Handle);
  return it == handles.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------
// Raising

void TVXObj::SetResult(int Code, const std::string& Text) const {
  if (Code != 0) RaiseError(Code, Text);
}

void TVXObj::RaiseError(int Code, const std::string& Text) const {
  if (Code == erEmptyRec || !FRec || FRecSize < VXRecHeaderLen)
    throw EVXObj("id:None " + std::to_string(Code) + " " + Text, Code);
  RaiseVXObjError(LoadLE<int32_t>(FRec + rhRecID), Code, Text);
}

// ---------------------------------------------------------------------------------------
// TCreateTimeScope

TCreateTimeScope::TCreateTimeScope() {
  if (GCreateTimeScopes++ == 0) GCreateTime = ClockNow();
}

TCreateTimeScope::~TCreateTimeScope() { --GCreateTimeScopes; }

// ---------------------------------------------------------------------------------------
// TVXObj: creation and destruction

namespace {

// The record block storage asked for by BeforeNew, and the allocation operator new made
// with it, until the object's constructor takes it.
std::size_t GTailWanted = 0;
const void* GTailObj = nullptr;
std::size_t GTailAt = 0;
std::size_t GTailSize = 0;

}  // namespace

void TVXObj::ReserveRecTail(System::TClass AClass) noexcept {
  const int32_t len = LayoutOf(AClass).MinRecLen;
  GTailWanted = len <= 0xFFF8 ? (static_cast<std::size_t>(len) + 7) & ~std::size_t(7) : 0;
}

void* TVXObj::operator new(std::size_t Size) {
  const std::size_t tail = Size <= 0xFFFF ? GTailWanted : 0;
  GTailWanted = 0;
  // Objects come from the small-object pool when they fit: a load makes many of one size.
  void* p = System::SmallAlloc(Size + tail);
  if (!p) p = ::operator new(Size + tail);
  GTailObj = p;
  GTailAt = Size;
  GTailSize = tail;
  return p;
}

void TVXObj::operator delete(void* P) noexcept {
  if (System::SmallOwns(P))
    System::SmallFree(P);
  else
    ::operator delete(P);
}

TVXObj::TVXObj(TComponent* AOwner, TVXRecID AID) : TComponent(AOwner), FCreateID(AID) {
  SetFamilyMark(VXObjFamilyMark);
  // The storage behind this object, when it was allocated with some (the object is the
  // start of its allocation).
  if (GTailObj == static_cast<const void*>(this)) {
    FTailOffset = static_cast<uint16_t>(GTailAt);
    FTailSize = static_cast<uint16_t>(GTailSize);
  }
  GTailObj = nullptr;
  if (AID == 0 && GHasPendingID) FCreateID = GPendingID;
  GHasPendingID = false;
}

TVXObj::~TVXObj() { FreeRec(); }

void TVXObj::FreeRec() noexcept {
  if (FRec != RecTail()) delete[] FRec;
  FRec = nullptr;
}

void TVXObj::AfterConstruction() {
  inherited::AfterConstruction();
  TChangeLock lock(this);
  DoOnCreate(FCreateID);
  lock.Unlock();
}

void TVXObj::DoOnCreate(TVXRecID ID) {
  if (FChildren) FChildren->clear();
  SetRecLen(GetMinRecLen());
  // A reader sets FieldsLen from its input: until then it is 0, which GetFieldsLen counts.
  if (GCreateTimeScopes == 0) CountFieldsLen(false);
  SetFlags(ofNew);
  const TDateTime now = CreationTime();
  SetCreateTime(now);
  SetChangeTime(now);
  if (FExtra) {
    FExtra->ActiveChildFieldIndex = -1;
    FExtra->SortFieldIndex = -1;
  }
  SetRecID(ID);
  if (TVXObj* owner = GetOwnerObj())
    InsertIntoOwner(owner);
  else if (ID != VXFRecID && ID != VXRRecID)
    RaiseError(erMustHaveOwner, Txt("Must have owner ") + std::to_string(ID));
  AddRef();
}

void TVXObj::InsertIntoOwner(TVXObj* AOwner) {
  // A child made before and not placed yet goes where its creation put it.
  AOwner->Placed();
  std::vector<TVXObj*>& list = AOwner->ListW();
  std::size_t pos = list.size();
  if (AOwner->RawFlags() & ofSorted) {
    // New objects mostly sort first (their sort text from default values) or last.
    pos = SortedPlace(list, list.size(), GetSortStr(), false);
    // Appended now and moved there only when someone looks before PlaceChildBySortStr.
    list.push_back(this);
    FInOwnerList = true;
    if (pos + 1 < list.size()) {
      AOwner->X().Unplaced = this;
      AOwner->X().UnplacedAt = static_cast<int32_t>(pos);
    }
    return;
  } else if (AOwner->GetInsertNextChild()) {
    if (AOwner->FActiveChildIndex >= 0 && static_cast<std::size_t>(AOwner->FActiveChildIndex) <= list.size())
      pos = static_cast<std::size_t>(AOwner->FActiveChildIndex);
    AOwner->SetInsertNextChild(false);
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(pos), this);
  FInOwnerList = true;
  // The active child stays the same object.
  if (AOwner->FActiveChildIndex >= 0 && static_cast<std::size_t>(AOwner->FActiveChildIndex) >= pos)
    ++AOwner->FActiveChildIndex;
}

void TVXObj::PlaceNow() const noexcept {
  // The child is at the back; its place was found when it was made. Capacity is there.
  const auto pos = static_cast<std::size_t>(X().UnplacedAt);
  X().Unplaced = nullptr;
  std::vector<TVXObj*>& list = *FChildren;
  std::rotate(list.begin() + static_cast<std::ptrdiff_t>(pos), list.end() - 1, list.end());
  if (FActiveChildIndex >= 0 && static_cast<std::size_t>(FActiveChildIndex) >= pos) ++FActiveChildIndex;
}

void TVXObj::RemoveFromOwner() noexcept {
  TVXObj* owner = GetOwnerObj();
  if (!owner || !FInOwnerList) return;
  FInOwnerList = false;
  if (owner->FExtra && owner->FExtra->Unplaced == this) {
    owner->FExtra->Unplaced = nullptr;
    owner->FChildren->pop_back();
    return;
  }
  owner->Placed();
  if (!owner->FChildren) return;
  std::vector<TVXObj*>& list = *owner->FChildren;
  std::size_t k = list.size();
  while (k > 0 && list[k - 1] != this) --k;
  if (k == 0) return;
  const int idx = static_cast<int>(k - 1);
  list.erase(list.begin() + idx);
  if (owner->FActiveChildIndex == idx) {
    owner->FActiveChildIndex = -1;
    owner->NotifySafe(ncActiveChildChanged);
  } else if (owner->FActiveChildIndex > idx) {
    --owner->FActiveChildIndex;
  }
}

void TVXObj::NotifySafe(uint32_t Code) noexcept {
  try {
    UsersNotify(Code);
  } catch (...) {
    ReportException("TVXObj.UsersNotify");
  }
}

void TVXObj::DoChangeUnlockSafe() noexcept {
  try {
    DoChangeUnlock();
  } catch (...) {
    ReportException("TVXObj.DoChangeUnlock");
  }
}

void TVXObj::BeforeDestruction() {
  if (FDestroying) {
    inherited::BeforeDestruction();
    return;
  }
  FDestroying = true;
  TVXObj* owner = GetOwnerObj();
  const bool wasChild = FInOwnerList;
  // 1. Out of the owner's child list.
  RemoveFromOwner();
  // 2. The users are told while the object is whole.
  NotifySafe(ncObjDestroyed);
  // 3. Users that stayed registered: reported, never thrown.
  if (const int left = GetUserCount(); left > 0) {
    try {
      std::string text = GetClassCaption() + "(" + std::to_string(left) + "): ";
      for (TObject* u : *X().Users) {
        if (u == &GRemovedUser) continue;
        if (!u) {
          text += "nil,";
        } else if (auto* c = dynamic_cast<TComponent*>(u)) {
          text += c->Name().empty() ? std::string("TComponent,") : c->Name() + ",";
        } else {
          text += "TObject,";
        }
      }
      Links::ExeLogError(VXObjErrorText(FRec && FRecSize >= VXRecHeaderLen ? GetRecID() : 0, erUsersLeft, text));
    } catch (...) {
      ReportException("TVXObj.Destroy");
    }
  }
  // 4. The owner counts a change (not while it goes away itself).
  if (owner && wasChild && !owner->FDestroying) {
    try {
      owner->DoChange();
    } catch (...) {
      ReportException("TVXObj.Destroy");
    }
  }
  // 5. Users and descriptor reference.
  ReleaseUsers();
  DelRef();
  if (FExtra && FExtra->Handle) Handles().erase(FExtra->Handle);
  if (FExtra) FExtra->Handle = 0;
  if (GKeeper) GKeeper->CheckOut(this);
  if (CurVXObj == this) CurVXObj = nullptr;
  // 6. The children, the last first.
  DestroyChildren();
  // 7. Child list, data stream, record block, fields.
  FChildren.reset();
  if (FExtra) FExtra->DataStream.reset();
  FreeRec();
  FRecSize = 0;
  if (FExtra) System::FreeAndNil(FExtra->Fields);
  if (FExtra) System::FreeAndNil(FExtra->Actions);
  inherited::BeforeDestruction();
}

void TVXObj::DestroyChildren() {
  Placed();
  while (FChildren && !FChildren->empty()) {
    TVXObj* child = FChildren->back();
    child->Free();
    if (FChildren && !FChildren->empty() && FChildren->back() == child) FChildren->pop_back();
  }
}

void TVXObj::Notification(TComponent* AComponent, Classes::TOperation Operation) {
  if (!AComponent) return;
  if (Operation == Classes::opInsert) {
    // An object that comes with modified objects (a subtree moved here) marks its way up.
    if (AComponent->FamilyMark() == VXObjFamilyMark &&
        (static_cast<TVXObj*>(AComponent)->FState & (stModified | stModifiedBelow)))
      static_cast<TVXObj*>(AComponent)->MarkModifiedBelow();
    return;
  }
  if (Operation != Classes::opRemove) return;
  RemoveFreeNotification(AComponent);
  if (FExtra && AComponent == FExtra->Fields) FExtra->Fields = nullptr;
  if (FExtra && AComponent == FExtra->Actions) FExtra->Actions = nullptr;
}

// ---------------------------------------------------------------------------------------
// Record block and header

void TVXObj::RecSizeError(int32_t Size) const {
  if (!FRec) throw EVXObj("id:None " + std::to_string(erEmptyRec) + " " + Txt("EmptyRec"), erEmptyRec);
  RaiseVXObjError(FRecSize >= VXRecHeaderLen ? LoadLE<int32_t>(FRec + rhRecID) : 0, erInvalidRecSize,
                  Txt("InvalidRecSize ") + std::to_string(FRecSize) + " x " + std::to_string(Size));
}

void TVXObj::SetRecSize(int32_t Size) {
  if (Size < 0) RaiseError(erNegativeRecSize, std::to_string(Size));
  if (Size <= FRecSize) return;
  const bool hadBlock = FRec != nullptr;
  if (!hadBlock && Size <= FTailSize) {
    FRec = RecTail();
    std::memset(FRec, 0, static_cast<std::size_t>(Size));
  } else {
    auto* block = new uint8_t[static_cast<std::size_t>(Size)]();
    if (hadBlock) std::memcpy(block, FRec, static_cast<std::size_t>(FRecSize));
    FreeRec();
    FRec = block;
  }
  FRecSize = Size;
  if (!hadBlock && Size >= rhRecLen + 4) StoreLE<int32_t>(FRec + rhRecLen, Size);
}

TVXRecID TVXObj::GetRecID() const {
  CheckRecSize(VXRecHeaderLen);
  return LoadLE<int32_t>(FRec + rhRecID);
}

void TVXObj::SetRecID(TVXRecID ID) {
  CheckRecSize(VXRecHeaderLen);
  StoreLE<int32_t>(FRec + rhRecID, ID);
  if (ID == VXFRecID) SetFlags(GetFlags() | ofHasChildren);
}

int32_t TVXObj::GetRecLen() const {
  CheckRecSize(VXRecHeaderLen);
  return LoadLE<int32_t>(FRec + rhRecLen);
}

void TVXObj::SetRecLen(int32_t n) {
  SetRecSize(n);
  CheckRecSize(VXRecHeaderLen);
  StoreLE<int32_t>(FRec + rhRecLen, n);
}

uint32_t TVXObj::RawFlags() const noexcept {
  return FRec && FRecSize >= VXRecHeaderLen ? LoadLE<uint32_t>(FRec + rhFlags) : 0;
}

void TVXObj::SetFlags(uint32_t Value) {
  CheckRecSize(VXRecHeaderLen);
  StoreLE<uint32_t>(FRec + rhFlags, Value);
}

int32_t TVXObj::GetOptions() const {
  CheckRecSize(VXRecHeaderLen);
  return LoadLE<int32_t>(FRec + rhOptions);
}

void TVXObj::SetOptions(int32_t Value) {
  CheckRecSize(VXRecHeaderLen);
  StoreLE<int32_t>(FRec + rhOptions, Value);
}

TDateTime TVXObj::GetCreateTime() const {
  CheckRecSize(VXRecHeaderLen);
  return LoadLE<double>(FRec + rhCreateTime);
}

void TVXObj::SetCreateTime(TDateTime Value) {
  CheckRecSize(VXRecHeaderLen);
  StoreLE<double>(FRec + rhCreateTime, Value);
}

TDateTime TVXObj::GetChangeTime() const {
  CheckRecSize(VXRecHeaderLen);
  return LoadLE<double>(FRec + rhChangeTime);
}

void TVXObj::SetChangeTime(TDateTime Value) {
  CheckRecSize(VXRecHeaderLen);
  StoreLE<double>(FRec + rhChangeTime, Value);
}

std::string TVXObj::GetRecIDStr() const { return VXRecIDToStr(GetRecID()); }

std::string TVXObj::GetRecName() const {
  if (!(GetFlags() & ofHasRecName)) return "";
  CheckRecSize(rhRecName + 1);
  return VXRecUtl::GetRecShortStr(FRec, FRecSize, rhRecName);
}

void TVXObj::SetRecName(const std::string& Name) {
  if (!(GetFlags() & ofHasRecName) || GetFieldCount() == 0) return;
  GetFields()->GetField(0)->SetValue(Name);
}

int32_t TVXObj::GetRecInt32(int Offset) const {
  CheckRecSize(Offset + 4);
  return LoadLE<int32_t>(FRec + Offset);
}
void TVXObj::SetRecInt32(int Offset, int32_t Value) {
  CheckRecSize(Offset + 4);
  StoreLE<int32_t>(FRec + Offset, Value);
}
double TVXObj::GetRecDouble(int Offset) const {
  CheckRecSize(Offset + 8);
  return LoadLE<double>(FRec + Offset);
}
void TVXObj::SetRecDouble(int Offset, double Value) {
  CheckRecSize(Offset + 8);
  StoreLE<double>(FRec + Offset, Value);
}
std::string TVXObj::GetRecStr(int Offset) const {
  CheckRecSize(Offset + 1);
  return VXRecUtl::GetRecShortStr(FRec, FRecSize, Offset);
}
void TVXObj::SetRecStr(int Offset, std::string_view Text, int MaxLen) {
  CheckRecSize(Offset + 1);
  VXRecUtl::SetRecShortStr(FRec, FRecSize, Offset, Text, MaxLen);
}

int32_t TVXObj::GetFieldsLen() {
  CheckRecSize(VXRecHeaderLen);
  if (LoadLE<int32_t>(FRec + rhFieldsLen) == 0) CountFieldsLen(false);
  return LoadLE<int32_t>(FRec + rhFieldsLen);
}

void TVXObj::SetFieldsLen(int32_t n) {
  CheckRecSize(VXRecHeaderLen);
  StoreLE<int32_t>(FRec + rhFieldsLen, n);
}

void TVXObj::CountFieldsLen(bool Recursive) {
  const TClassLayout& layout = LayoutOf(ClassType());
  int64_t n = GetMinRecLen();
  // The length in place where the field lends its characters, without a copy.
  for (PPropInfo p : layout.LongStrings)
    n += static_cast<int64_t>(p->GetStrView ? p->GetStrView(this).size() : TypInfo::GetStrProp(this, p).size());
  SetFieldsLen(static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max())));
  if (Recursive && GetChildType() == ctObjChildren)
    for (TVXObj* c : List()) c->CountFieldsLen(true);
}

int32_t TVXObj::GetDataLen() {
  switch (GetChildType()) {
    case ctDataChild:
      return XR().DataStream ? static_cast<int32_t>(XR().DataStream->Size()) : 0;
    case ctObjChildren: {
      int64_t n = 0;
      for (TVXObj* c : List())
        if (!(c->RawFlags() & ofNotSaved)) n += int64_t(c->GetFieldsLen()) + c->GetDataLen();
      return static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
    }
    default:
      return 0;
  }
}

void TVXObj::SetDataLen(int32_t n) {
  CheckRecSize(VXRecHeaderLen);
  const int type = GetChildType();
  if (type == ctDataChild) {
    DataStreamInit();
    X().DataStream->SetSize(n);
  } else if (type == ctNoChildren && n != 0) {
    RaiseError(erNoChildren, Txt("SetDataLen ") + std::to_string(n));
  }
  StoreLE<int32_t>(FRec + rhDataLen, n);
}

void TVXObj::DataStreamInit() {
  if (X().DataStream) return;
  if (GetFlags() & ofDataInFile) {
    if (!(GetFlags() & ofHasRecName)) RaiseError(erDataStreamInit, "DataStreamInit");
    X().DataStream.reset(Classes::TFileStream::Create(GetRecName(), uint16_t(FileSys::fmOpenReadWrite)));
  } else {
    X().DataStream.reset(Classes::TMemoryStream::Create());
  }
}

Classes::TStream* TVXObj::GetData() {
  const int type = GetChildType();
  if (type != ctDataChild) RaiseError(erNoData, Txt("Data ") + std::to_string(type));
  DataStreamInit();
  return X().DataStream.get();
}

void TVXObj::SetData(Classes::TStream* Stream) {
  const int type = GetChildType();
  if (type != ctDataChild) RaiseError(erNoData, Txt("Data ") + std::to_string(type));
  X().DataStream.reset(Stream);
}

// ---------------------------------------------------------------------------------------
// Flags and state

bool TVXObj::IsFlagSet(uint32_t Mask) const {
  uint32_t f = GetFlags();
  if (Mask & ofBrowsable) {
    if (UserMode == umSysop) {
      f |= ofBrowsable;
    } else {
      TVXObj* owner = GetOwnerObj();
      if (owner && owner->FDesc && owner->FDesc->BrowseChildRecIDCount() > 0) {
        if (owner->FDesc->IsBrowseChildRecID(GetRecID())) f |= ofBrowsable;
      } else if (f & ofUserVisible) {
        f |= ofBrowsable;
      }
    }
  }
  return (f & Mask) == Mask;
}

void TVXObj::SetFlag(uint32_t Mask, bool On) {
  const uint32_t f = GetFlags();
  SetFlags(On ? f | Mask : f & ~Mask);
  if (Mask & ofSelected) DoChange();
}

void TVXObj::MarkModifiedBelow() noexcept {
  // An object already marked has its ancestors marked too.
  for (TVXObj* p = GetOwnerObj(); p && !(p->FState & stModifiedBelow); p = p->GetOwnerObj())
    p->FState |= stModifiedBelow;
}

bool TVXObj::GetModified() const {
  // Only the subtrees that may hold a modified object are searched.
  std::vector<const TVXObj*> stack{this};
  while (!stack.empty()) {
    const TVXObj* o = stack.back();
    stack.pop_back();
    if (o->FState & stModified) return true;
    if (o->FState & stModifiedBelow)
      for (const TVXObj* c : o->List()) stack.push_back(c);
  }
  return false;
}

void TVXObj::SetModified(bool Value) {
  if (Value) {
    FState |= stModified;
    MarkModifiedBelow();
    return;
  }
  // Only the subtrees that may hold a modified object are walked (a tree just loaded has
  // its modified objects among the parents, never among the leaves).
  const bool below = FState & stModifiedBelow;
  FState &= ~(stModified | stModifiedBelow);
  std::vector<TVXObj*> stack;
  if (below) stack.push_back(this);
  while (!stack.empty()) {
    TVXObj* o = stack.back();
    stack.pop_back();
    for (TVXObj* c : o->List()) {
      if (!(c->FState & (stModified | stModifiedBelow))) continue;
      if (c->FState & stModifiedBelow) stack.push_back(c);
      c->FState &= ~(stModified | stModifiedBelow);
    }
  }
  if (TVXObj* owner = GetOwnerObj(); owner && owner->GetRecID() == VXFRecID) owner->FState &= ~stModified;
}

void TVXObj::SetJustCreated(bool Value) {
  SetState(stJustCreated, Value);
  if (!Value) DoChange();
}

void TVXObj::SetJustLoadedFromFile(bool Value) {
  SetState(stJustLoadedFromFile, Value);
  if (!Value) DoChange();
}

// ---------------------------------------------------------------------------------------
// Descriptor

void TVXObj::AddRef() {
  FDesc = VXObjDes::ObjDescs.FindOrCreate(this);
  FDesc->IncRefCount();
  SetFlags(GetFlags() | FDesc->GetFlags());
}

void TVXObj::DelRef() noexcept {
  if (FDesc) FDesc->DecRefCount();
  FDesc = nullptr;
}

std::string TVXObj::GetClassCaption() const {
  if (FDesc) return FDesc->GetCaption();
  return VXRecIDToStrStrip(FRec && FRecSize >= VXRecHeaderLen ? GetRecID() : 0);
}

VXRecTyp::TVXRecDesc* TVXObj::GetVXRecDesc() { return nullptr; }

VXRecTyp::TVXRecDesc* TVXObj::GetVXRecDescOf(TVXRecID ID) {
  TVXObj* file = NearestFileObj(this);
  if (!file) RaiseError(erNoFileObj, "GetVXRecDescOF");
  if (file != this) return file->GetVXRecDescOf(ID);
  // A file object without its own registry: the descriptors built so far know their kinds.
  TVXObjDesc* desc = nullptr;
  return VXObjDes::ObjDescs.FindInfo(ID, desc) ? desc->GetRecDesc() : nullptr;
}

}  // namespace vexa::VXObju
