#include "vexalib/objects/VXObju.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "vexalib/objects/PropUtl.h"
#include "vexalib/objects/VXRecUtl.h"
#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/Msgu.h"
#include "vexalib/util/Stru.h"
#include "vexalib/util/WinUtl.h"

namespace vexa::VXObju {

using namespace VXRecTyp;
using Classes::TComponent;
using Classes::TPersistent;
using Messages::LPARAM;
using Messages::LRESULT;
using Messages::TMessage;
using Messages::WM_VXOBJNOTIFY;
using System::TObject;
using TypInfo::PPropInfo;
using VXObjDes::TVXObjDesc;
using VXObjDes::TVXObjFldDesc;

TVXObj* CurVXObj = nullptr;
TUserMode UserMode = umUser;
bool FLogUsersNotify = false;
bool FLogUserRegUnreg = false;
std::string RepFrmDir = "RepFrm";

namespace {

std::string Txt(const std::string& S) { return Links::GetTxt(S); }

// What the core keeps of a class's property list: where its fields start, its record
// length and its long-text fields. Built once per class.
struct TClassLayout {
  int FirstPropIndex = 0;
  int32_t MinRecLen = VXRecHeaderLen;
  std::vector<PPropInfo> LongStrings;
};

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

// Pending record ID of a clone made through the class's factory.
TVXRecID GPendingID = 0;
bool GHasPendingID = false;

// The entry of an unregistered user while the users list is walked.
TObject GRemovedUser;

TVXObjUi* GUi = nullptr;
TVXFKeeper* GKeeper = nullptr;

// Never destroyed: objects that outlive the statics of this module may still go away.
std::unordered_map<int32_t, TVXObj*>& Handles() {
  static auto* handles = new std::unordered_map<int32_t, TVXObj*>();
  return *handles;
}
int32_t GNextHandle = 0;

// The shortest text that reads back as the same double, with the current decimal
// separator and the platform's exponent form ("1.5", "434.99999999999994", "1E20").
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

bool IsOrdinalKind(TypInfo::TTypeKind K) {
  return K == TypInfo::tkInteger || K == TypInfo::tkChar || K == TypInfo::tkEnumeration || K == TypInfo::tkSet ||
         K == TypInfo::tkWChar;
}
bool IsTextKind(TypInfo::TTypeKind K) {
  return K == TypInfo::tkString || K == TypInfo::tkLString || K == TypInfo::tkWString;
}

// The user text of a stored value of the field described by D.
std::string UsrValueFromStored(const TVXObjFldDesc& D, const std::string& V) {
  const float coef = D.GetUserCoef();
  if (coef != 0) {
    const double x = static_cast<double>(SysUtils::StrToFloat(V)) / static_cast<double>(coef);
    if (D.GetNumDec() != 0) {
      const int precision = D.GetBrowseWidth() != 0 ? D.GetBrowseWidth() : 10;
      return SysUtils::FloatToStrF(x, SysUtils::ffFixed, precision, D.GetNumDec());
    }
    return ShortestFloatText(x);
  }
  if (D.GetIsFileDateTime()) {
    if (V.empty()) return "";
    const int32_t n = Stru::StrToInt(V);
    if (n == 0) return "";
    return DateTime::DateTimeToStr(DateTime::FileDateToDateTime(n));
  }
  if (D.UseStripPrefix()) {
    const std::string prefix = D.GetStripPrefix();
    if (V.compare(0, prefix.size(), prefix) == 0) return V.substr(prefix.size());
  }
  if (D.GetIsFileName()) return WinUtl::RelativeFileName(D.GetDefDir(), V, D.GetDefExt());
  return V;
}

std::string StoredText(const TObject* Obj, int PropIndex) {
  std::string t;
  if (!PropUtl::ClassGetPropStr(Obj, PropIndex, t)) return "";
  return t;
}

int CompareFloats(long double A, long double B) {
  const bool na = std::isnan(A), nb = std::isnan(B);
  if (na || nb) return (na ? 0 : 1) - (nb ? 0 : 1);
  return A < B ? -1 : (A > B ? 1 : 0);
}

// The field comparison of SortByField: the two children's fields at the owner's sort
// field index. A child without that field, and NaN, compare lowest.
int ChildCompareField(TVXObj* A, TVXObj* B) {
  TVXObj* owner = A->GetOwnerObj();
  if (!owner) A->SetResult(4029, "ChildCompareField");
  const int idx = owner->GetSortFieldIndex();
  if (idx < 0) return 0;
  const TVXObjFldDesc* fa = idx < A->GetFieldCount() ? A->GetObjDesc()->GetField(idx) : nullptr;
  const TVXObjFldDesc* fb = idx < B->GetFieldCount() ? B->GetObjDesc()->GetField(idx) : nullptr;
  if (!fa || !fb) return (fa ? 1 : 0) - (fb ? 1 : 0);
  const PPropInfo pa = fa->GetProp(), pb = fb->GetProp();
  const TypInfo::TTypeKind ka = pa->Kind(), kb = pb->Kind();
  if (IsOrdinalKind(ka) && IsOrdinalKind(kb)) {
    const int32_t va = TypInfo::GetOrdProp(A, pa), vb = TypInfo::GetOrdProp(B, pb);
    return va < vb ? -1 : (va > vb ? 1 : 0);
  }
  const bool numA = ka == TypInfo::tkFloat || IsOrdinalKind(ka), numB = kb == TypInfo::tkFloat || IsOrdinalKind(kb);
  if (numA && numB) {
    auto value = [](TVXObj* O, PPropInfo P) -> long double {
      return P->Kind() == TypInfo::tkFloat ? TypInfo::GetFloatProp(O, P) : TypInfo::GetOrdProp(O, P);
    };
    return CompareFloats(value(A, pa), value(B, pb));
  }
  const std::string ta = StoredText(A, fa->GetPropIndex()), tb = StoredText(B, fb->GetPropIndex());
  const int c = ta.compare(tb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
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

// The header's values, little-endian at their offsets.
template <class T>
T LoadLE(const uint8_t* P) noexcept {
  if constexpr (std::is_same_v<T, int32_t>)
    return VXRecUtl::GetRecInt32(P, 0);
  else if constexpr (std::is_same_v<T, uint32_t>)
    return VXRecUtl::GetRecUInt32(P, 0);
  else
    return VXRecUtl::GetRecDouble(P, 0);
}

template <class T>
void StoreLE(uint8_t* P, T V) noexcept {
  if constexpr (std::is_same_v<T, int32_t>)
    VXRecUtl::SetRecInt32(P, 0, V);
  else if constexpr (std::is_same_v<T, uint32_t>)
    VXRecUtl::SetRecUInt32(P, 0, V);
  else
    VXRecUtl::SetRecDouble(P, 0, V);
}

// ".." + rest, "/" + rest and one step of an object path.
struct TPathStep {
  bool HasRecID = false;
  std::string_view RecID;
  bool HasField = false;
  std::string_view Field;
  std::string_view Value;
  std::string_view Rest;
};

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
// TChangeLock

TChangeLock::TChangeLock(TVXObj* AObj) : FObj(AObj) { FObj->DoChangeLock(); }

TChangeLock::~TChangeLock() {
  if (FObj) FObj->DoChangeUnlockSafe();
}

void TChangeLock::Unlock() {
  TVXObj* obj = FObj;
  FObj = nullptr;
  if (obj) obj->DoChangeUnlock();
}

// ---------------------------------------------------------------------------------------
// TCreateTimeScope

TCreateTimeScope::TCreateTimeScope() {
  if (GCreateTimeScopes++ == 0) GCreateTime = ClockNow();
}

TCreateTimeScope::~TCreateTimeScope() { --GCreateTimeScopes; }

// ---------------------------------------------------------------------------------------
// TVXObjAction, TVXObjActions

bool TVXObjAction::Execute() {
  if (!OnExecute.Assigned()) return false;
  OnExecute(this);
  return true;
}

void TVXObjActions::MenuActionAdd(TComponent* Action) {
  if (!Action) return;
  FMenuActions.push_back(Action);
  FreeNotification(Action);
}

TComponent* TVXObjActions::MenuAction(int i) const {
  if (i < 0 || i >= MenuActionCount())
    throw SysUtils::EListError("List index out of bounds (" + std::to_string(i) + ")");
  return FMenuActions[static_cast<std::size_t>(i)];
}

void TVXObjActions::MenuActionsClear() noexcept {
  std::vector<TComponent*> actions;
  actions.swap(FMenuActions);
  for (TComponent* a : actions) RemoveFreeNotification(a);
}

void TVXObjActions::BeforeDestruction() {
  MenuActionsClear();
  inherited::BeforeDestruction();
}

void TVXObjActions::Notification(TComponent* AComponent, Classes::TOperation Operation) {
  if (Operation == Classes::opRemove)
    FMenuActions.erase(std::remove(FMenuActions.begin(), FMenuActions.end(), AComponent), FMenuActions.end());
  inherited::Notification(AComponent, Operation);
}

// ---------------------------------------------------------------------------------------
// TVXObj: creation and destruction

TVXObj::TVXObj(TComponent* AOwner, TVXRecID AID) : TComponent(AOwner), FCreateID(AID) {
  if (AID == 0 && GHasPendingID) FCreateID = GPendingID;
  GHasPendingID = false;
}

TVXObj::~TVXObj() = default;

void TVXObj::AfterConstruction() {
  inherited::AfterConstruction();
  TChangeLock lock(this);
  DoOnCreate(FCreateID);
  lock.Unlock();
}

void TVXObj::DoOnCreate(TVXRecID ID) {
  FChildList.clear();
  SetRecLen(GetMinRecLen());
  CountFieldsLen(false);
  SetFlags(ofNew);
  const TDateTime now = CreationTime();
  SetCreateTime(now);
  SetChangeTime(now);
  FActiveChildFieldIndex = -1;
  FSortFieldIndex = -1;
  SetRecID(ID);
  if (TVXObj* owner = GetOwnerObj())
    InsertIntoOwner(owner);
  else if (ID != VXFRecID && ID != VXRRecID)
    SetResult(4012, Txt("Must have owner ") + std::to_string(ID));
  AddRef();
}

void TVXObj::InsertIntoOwner(TVXObj* AOwner) {
  std::vector<TVXObj*>& list = AOwner->FChildList;
  std::size_t pos = list.size();
  if (AOwner->RawFlags() & ofSorted) {
    const std::string key = GetSortStr();
    pos = static_cast<std::size_t>(
        std::upper_bound(list.begin(), list.end(), key,
                         [](const std::string& k, TVXObj* c) { return k < c->GetSortStr(); }) -
        list.begin());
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

void TVXObj::RemoveFromOwner() noexcept {
  TVXObj* owner = GetOwnerObj();
  if (!owner || !FInOwnerList) return;
  FInOwnerList = false;
  std::vector<TVXObj*>& list = owner->FChildList;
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
      for (TObject* u : *FUsers) {
        if (u == &GRemovedUser) continue;
        if (!u) {
          text += "nil,";
        } else if (auto* c = dynamic_cast<TComponent*>(u)) {
          text += c->Name().empty() ? std::string("TComponent,") : c->Name() + ",";
        } else {
          text += "TObject,";
        }
      }
      Links::ExeLogError(VXObjErrorText(FRec && FRecSize >= VXRecHeaderLen ? GetRecID() : 0, 4030, text));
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
  if (FHandle) Handles().erase(FHandle);
  FHandle = 0;
  if (GKeeper) GKeeper->CheckOut(this);
  if (CurVXObj == this) CurVXObj = nullptr;
  // 6. The children, the last first.
  DestroyChildren();
  // 7. Child list, data stream, record block, fields.
  std::vector<TVXObj*>().swap(FChildList);
  FDataStream.reset();
  FRecHeap.reset();
  FRec = nullptr;
  FRecSize = 0;
  System::FreeAndNil(FFields);
  System::FreeAndNil(FActions);
  inherited::BeforeDestruction();
}

void TVXObj::DestroyChildren() {
  while (!FChildList.empty()) {
    TVXObj* child = FChildList.back();
    child->Free();
    if (!FChildList.empty() && FChildList.back() == child) FChildList.pop_back();
  }
}

void TVXObj::Notification(TComponent* AComponent, Classes::TOperation Operation) {
  if (Operation != Classes::opRemove || !AComponent) return;
  RemoveFreeNotification(AComponent);
  if (AComponent == FFields) FFields = nullptr;
  if (AComponent == FActions) FActions = nullptr;
}

// ---------------------------------------------------------------------------------------
// Record block and header

void TVXObj::RecSizeError(int32_t Size) const {
  if (!FRec) throw EVXObj("id:None 4002 " + Txt("EmptyRec"), 4002);
  RaiseVXObjError(FRecSize >= VXRecHeaderLen ? LoadLE<int32_t>(FRec + rhRecID) : 0, 4004,
                  Txt("InvalidRecSize ") + std::to_string(FRecSize) + " x " + std::to_string(Size));
}

void TVXObj::SetRecSize(int32_t Size) {
  if (Size < 0) {
    SetResult(4005, std::to_string(Size));
    return;
  }
  if (Size <= FRecSize) return;
  const bool hadBlock = FRec != nullptr;
  if (!hadBlock && Size <= InlineRecSize) {
    std::memset(FRecInline, 0, static_cast<std::size_t>(Size));
    FRec = FRecInline;
  } else {
    std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<std::size_t>(Size)]());
    if (hadBlock) std::memcpy(block.get(), FRec, static_cast<std::size_t>(FRecSize));
    FRecHeap = std::move(block);
    FRec = FRecHeap.get();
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
  for (PPropInfo p : layout.LongStrings) n += static_cast<int64_t>(TypInfo::GetStrProp(this, p).size());
  SetFieldsLen(static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max())));
  if (Recursive && GetChildType() == ctObjChildren)
    for (TVXObj* c : FChildList) c->CountFieldsLen(true);
}

int32_t TVXObj::GetDataLen() {
  switch (GetChildType()) {
    case ctDataChild:
      return FDataStream ? static_cast<int32_t>(FDataStream->Size()) : 0;
    case ctObjChildren: {
      int64_t n = 0;
      for (TVXObj* c : FChildList)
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
    FDataStream->SetSize(n);
  } else if (type == ctNoChildren && n != 0) {
    SetResult(4006, Txt("SetDataLen ") + std::to_string(n));
  }
  StoreLE<int32_t>(FRec + rhDataLen, n);
}

void TVXObj::DataStreamInit() {
  if (FDataStream) return;
  if (GetFlags() & ofDataInFile) {
    if (!(GetFlags() & ofHasRecName)) SetResult(4016, "DataStreamInit");
    FDataStream.reset(Classes::TFileStream::Create(GetRecName(), uint16_t(FileSys::fmOpenReadWrite)));
  } else {
    FDataStream.reset(Classes::TMemoryStream::Create());
  }
}

Classes::TStream* TVXObj::GetData() {
  const int type = GetChildType();
  if (type != ctDataChild) SetResult(4007, Txt("Data ") + std::to_string(type));
  DataStreamInit();
  return FDataStream.get();
}

void TVXObj::SetData(Classes::TStream* Stream) {
  const int type = GetChildType();
  if (type != ctDataChild) SetResult(4007, Txt("Data ") + std::to_string(type));
  FDataStream.reset(Stream);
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

bool TVXObj::GetModified() const {
  std::vector<const TVXObj*> stack{this};
  while (!stack.empty()) {
    const TVXObj* o = stack.back();
    stack.pop_back();
    if (o->FState & stModified) return true;
    for (const TVXObj* c : o->FChildList) stack.push_back(c);
  }
  return false;
}

void TVXObj::SetModified(bool Value) {
  if (Value) {
    FState |= stModified;
    return;
  }
  // Only objects with children of their own wait on the stack.
  FState &= ~stModified;
  std::vector<TVXObj*> stack{this};
  while (!stack.empty()) {
    TVXObj* o = stack.back();
    stack.pop_back();
    for (TVXObj* c : o->FChildList) {
      c->FState &= ~stModified;
      if (!c->FChildList.empty()) stack.push_back(c);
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
  if (!file) SetResult(4010, "GetVXRecDescOF");
  if (file != this) return file->GetVXRecDescOf(ID);
  // A file object without its own registry: the descriptors built so far know their kinds.
  TVXObjDesc* desc = nullptr;
  return VXObjDes::ObjDescs.FindInfo(ID, desc) ? desc->GetRecDesc() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Children

TVXObj* TVXObj::GetChild(int i) const {
  if (i < 0 || i >= GetChildCount())
    throw SysUtils::EListError("List index out of bounds (" + std::to_string(i) + ")");
  return FChildList[static_cast<std::size_t>(i)];
}

TVXObj* TVXObj::GetOwnerObj() const noexcept {
  TComponent* owner = Owner();
  if (owner != FOwnerSeen) {
    FOwnerSeen = owner;
    FOwnerObj = System::Is<TVXObj>(owner) ? static_cast<TVXObj*>(owner) : nullptr;
  }
  return FOwnerObj;
}

TVXObj* TVXObj::Add(TVXRecID ID) {
  if (GetChildType() == ctNoChildren) SetResult(4006, Txt("Add ") + VXRecIDToStr(ID));
  TChangeLock lock(this);
  TVXObj* obj = AddObj(this, ID);
  DoChange();
  lock.Unlock();
  return obj;
}

TVXObj* TVXObj::AddObj(TVXObj* Parent, TVXRecID ID) {
  for (TVXObj* o = this; o; o = o->GetOwnerObj()) {
    const TVXRecID id = o->GetRecID();
    if (id == VXFRecID || id == VXRRecID) return o->CreateObj(Parent, ID);
  }
  SetResult(4010, "AddObj");
  return nullptr;
}

TVXObj* TVXObj::FindOrAdd(TVXRecID ID, const std::string& Name) {
  TVXObj* found = nullptr;
  if (FindObj(ID, foSkipStart | foDirectChildren, found, Name)) return found;
  TVXObj* obj = Add(ID);
  if (obj->GetFieldCount() > 0 && (obj->GetFlags() & ofHasRecName)) obj->GetFields()->GetField(0)->SetValue(Name);
  return obj;
}

void TVXObj::PlaceChildBySortStr(TVXObj* Child) {
  auto it = std::find(FChildList.begin(), FChildList.end(), Child);
  if (it == FChildList.end()) return;
  TVXObj* active = GetActiveChild();
  FChildList.erase(it);
  const std::string key = Child->GetSortStr();
  auto pos = std::upper_bound(FChildList.begin(), FChildList.end(), key,
                              [](const std::string& k, TVXObj* c) { return k < c->GetSortStr(); });
  FChildList.insert(pos, Child);
  if (active) {
    auto a = std::find(FChildList.begin(), FChildList.end(), active);
    FActiveChildIndex = static_cast<int>(a - FChildList.begin());
  }
}

void TVXObj::Clear() {
  TChangeLock lock(this);
  DestroyChildren();
  lock.Unlock();
}

void TVXObj::ChildsDelete(TVXRecID ID, uint32_t Mask) {
  TChangeLock lock(this);
  bool any = false;
  for (int k = GetChildCount() - 1; k >= 0; --k) {
    if (k >= GetChildCount()) continue;
    TVXObj* c = FChildList[static_cast<std::size_t>(k)];
    if ((ID == 0 || c->GetRecID() == ID) && (Mask == 0 || c->IsFlagSet(Mask)) && !(c->GetFlags() & ofNoDelete) &&
        c->CanDestroy()) {
      c->Free();
      any = true;
    }
  }
  if (any) DoChange();
  lock.Unlock();
}

bool TVXObj::OwnsObj(const TVXObj* Obj) const noexcept {
  for (const TVXObj* o = Obj ? Obj->GetOwnerObj() : nullptr; o; o = o->GetOwnerObj())
    if (o == this) return true;
  return false;
}

bool TVXObj::IsChildRecID(TVXRecID ID) const {
  if (!FDesc) return false;
  for (int i = 0; i < FDesc->GetChildRecIDCount(); ++i)
    if (FDesc->GetChildRecID(i) == ID) return true;
  return false;
}

bool TVXObj::GetBrowseChild(TVXObj*& Child) const {
  Child = nullptr;
  for (TVXObj* c : FChildList)
    if (!FDesc || FDesc->IsBrowseChildRecID(c->GetRecID())) {
      Child = c;
      return true;
    }
  return false;
}

bool TVXObj::CanAddChildInBrowser(TVXRecID ID, VXRecTyp::TVXRecDesc*& RecDesc) {
  RecDesc = GetVXRecDescOf(ID);
  if (!RecDesc) return true;
  return (RecDesc->Flags & ofUserVisible) && FDesc && FDesc->IsBrowseChildRecID(ID);
}

TVXObj* TVXObj::GetActiveChild() const noexcept {
  if (FActiveChildIndex < 0 || FActiveChildIndex >= GetChildCount()) return nullptr;
  return FChildList[static_cast<std::size_t>(FActiveChildIndex)];
}

void TVXObj::SetActiveChild(TVXObj* Child) {
  int idx = -1;
  if (Child) {
    auto it = std::find(FChildList.begin(), FChildList.end(), Child);
    if (it != FChildList.end()) idx = static_cast<int>(it - FChildList.begin());
  }
  if (idx == FActiveChildIndex) return;
  FActiveChildIndex = idx;
  UsersNotify(ncActiveChildChanged);
}

void TVXObj::SetActiveChildFieldIndex(int i) {
  if (i == FActiveChildFieldIndex) return;
  if (i < -1) SetResult(4028, std::to_string(i));
  if (i >= 0 && !FChildList.empty()) {
    const TVXObj* c = GetActiveChild();
    if (!c) c = FChildList.front();
    if (i >= c->GetFieldCount()) i = -1;
  }
  FActiveChildFieldIndex = i;
}

int TVXObj::ChildWithFlagCount(uint32_t Mask) const {
  int n = 0;
  for (const TVXObj* c : FChildList)
    if (c->IsFlagSet(Mask)) ++n;
  return n;
}

bool TVXObj::ChildWithFlagNext(uint32_t Mask, int& i) const {
  i = i < 0 ? 0 : i + 1;
  for (int k = i; k < GetChildCount(); ++k)
    if (FChildList[static_cast<std::size_t>(k)]->IsFlagSet(Mask)) {
      i = k;
      return true;
    }
  return false;
}

void TVXObj::ToggleSelectChild(int i, uint32_t Shift) {
  if (i < 0 || i >= GetChildCount()) return;
  TChangeLock lock(this);
  auto selected = [this](int k) { return k < GetChildCount() && GetChild(k)->IsFlagSet(ofSelected); };
  auto select = [this](int k, bool On) {
    if (k < GetChildCount() && GetChild(k)->IsFlagSet(ofSelected) != On) GetChild(k)->SetFlag(ofSelected, On);
  };
  if (Shift & vsShift) {
    int j = -1;
    for (int k = 0; k < GetChildCount(); ++k)
      if (k != i && selected(k)) {
        j = k;
        break;
      }
    if (j < 0) {
      select(i, !selected(i));
    } else {
      const int lo = std::min(i, j), hi = std::max(i, j);
      for (int k = 0; k < GetChildCount(); ++k) select(k, k >= lo && k <= hi);
    }
  } else {
    if (!(Shift & vsCtrl))
      for (int k = 0; k < GetChildCount(); ++k)
        if (k != i) select(k, false);
    select(i, !selected(i));
  }
  lock.Unlock();
}

bool TVXObj::HasChildWithFieldUsrValue(const std::string& FieldName, const std::string& Value, TVXObj*& Child) {
  for (TVXObj* c : FChildList) {
    TVXObjField* f = nullptr;
    if (c->HasField(FieldName, f) && f->GetUsrValue() == Value) {
      Child = c;
      return true;
    }
  }
  return false;
}

TVXObj* TVXObj::GetTopOwner() {
  TVXObj* file = NearestFileObj(this);
  if (!file) SetResult(4010, "GetTopOwner");
  return file;
}

TVXObj* TVXObj::GetRootObj() noexcept {
  TVXObj* o = this;
  while (TVXObj* owner = o->GetOwnerObj()) o = owner;
  return o;
}

// ---------------------------------------------------------------------------------------
// Search

bool TVXObj::FindObj(TVXRecID ID, int Options, TVXObj*& Found, const std::string& Name) {
  TVXObj* start = this;
  if (Options & foOwner) {
    if (TVXObj* owner = GetOwnerObj()) start = owner;
  } else if (Options & foTopOwner) {
    start = GetRootObj();
  }
  bool passing = (Options & foNext) && Found;
  TVXObj* const previous = Found;
  auto visit = [&](TVXObj* c) {
    if (passing) {
      if (c == previous) {
        passing = false;
        Found = nullptr;
      }
      return false;
    }
    if (c->GetRecID() != ID || (!Name.empty() && c->GetRecName() != Name)) return false;
    Found = c;
    return true;
  };
  if (!((Options & foSkipStart) && start == this) && visit(start)) return true;
  if (Options & foDirectChildren) {
    for (TVXObj* c : start->FChildList)
      if (visit(c)) return true;
    return false;
  }
  // Depth-first pre-order below start, without recursion.
  std::vector<std::pair<TVXObj*, std::size_t>> stack;
  stack.emplace_back(start, 0);
  while (!stack.empty()) {
    TVXObj* node = stack.back().first;
    const std::size_t idx = stack.back().second;
    if (idx >= node->FChildList.size()) {
      stack.pop_back();
      continue;
    }
    ++stack.back().second;
    TVXObj* c = node->FChildList[idx];
    if (visit(c)) return true;
    if (!c->FChildList.empty()) stack.emplace_back(c, 0);
  }
  return false;
}

bool TVXObj::FindInChildren(const std::string& Path, int Opt, TVXObj*& Obj) {
  for (std::size_t i = 0; i < FChildList.size(); ++i)
    if (FChildList[i]->FindByVXObjPath(Path, Opt, Obj)) return true;
  return false;
}

bool TVXObj::FindByVXObjPath(const std::string& Path, int Opt, TVXObj*& Obj) {
  if (!Path.empty() && Path[0] == '/') {
    TVXObj* top = GetRootObj();
    if (top != this) return top->FindByVXObjPath(Path, Opt, Obj);
    // At the top, the rest names an object at or below it.
    if (Path.size() == 1) {
      Obj = this;
      return true;
    }
    return FindByVXObjPath(Path.substr(1), Opt, Obj);
  }
  if (Path.size() > 1 && Path[0] == '.' && Path[1] == '.') {
    TVXObj* owner = GetOwnerObj();
    if (!owner) SetResult(4011, Path);
    if (Path.size() == 2) {
      Obj = owner;
      return true;
    }
    return owner->FindByVXObjPath(Path.substr(2), Opt, Obj);
  }
  return MatchObjPath(Path, Opt, Obj);
}

bool TVXObj::MatchObjPath(const std::string& PathText, int Opt, TVXObj*& Obj) {
  const std::string_view Path(PathText);
  // Split off the first step: [RecID ":"] [Field "="] Value ["." Rest].
  TPathStep step;
  std::size_t i = 0;
  std::size_t stop = Path.find_first_of(":=.\"");
  if (stop != std::string_view::npos && Path[stop] == ':') {
    step.HasRecID = true;
    step.RecID = Path.substr(0, stop);
    i = stop + 1;
  }
  stop = Path.find_first_of("=.\"", i);
  if (stop != std::string_view::npos && Path[stop] == '=') {
    step.HasField = true;
    step.Field = Path.substr(i, stop - i);
    i = stop + 1;
  }
  if (i < Path.size() && Path[i] == '"') {
    const std::size_t close = Path.find('"', i + 1);
    if (close == std::string_view::npos) SetResult(4033, std::string(Path.substr(i)));
    step.Value = Path.substr(i + 1, close - i - 1);
    const std::size_t after = close + 1;
    if (after < Path.size()) {
      if (Path[after] != '.') SetResult(4033, std::string(Path.substr(after)));
      step.Rest = Path.substr(after + 1);
    }
  } else {
    const std::size_t dot = Path.find('.', i);
    step.Value = Path.substr(i, dot == std::string_view::npos ? std::string_view::npos : dot - i);
    if (step.Value.find('"') != std::string_view::npos) SetResult(4032, std::string(Path.substr(i)));
    if (dot != std::string_view::npos) step.Rest = Path.substr(dot + 1);
  }
  if (step.Value.empty()) {
    step.Value = step.Rest;
    step.Rest = std::string_view();
  }

  // The text a step compares: the component name for "Name", else the field's user value.
  auto text = [this](std::string_view FieldName) -> std::string {
    if (FieldName == "Name") return Name();
    if (FDesc)
      for (int k = 0; k < FDesc->GetFieldCount(); ++k)
        if (FDesc->GetField(k)->IsFldName(FieldName)) return GetFieldUsrValue(k);
    SetResult(4019, std::string(FieldName));
    return std::string();
  };
  auto efName = [this]() { return FDesc ? FDesc->GetEfNameProp() : std::string("Name"); };

  const std::string& wholePath = PathText;
  if (step.HasRecID) {
    if (step.RecID != VXRecIDToStrStrip(GetRecID())) return FindInChildren(wholePath, Opt, Obj);
    if (!step.Value.empty()) {
      const std::string field = step.HasField ? std::string(step.Field) : efName();
      if (text(field) != step.Value) return false;
    }
  } else if (step.HasField) {
    if (text(step.Field) != step.Value) return false;
  } else {
    if (step.Value.empty()) return FindInChildren(wholePath, Opt, Obj);
    if (text(efName()) != step.Value) return FindInChildren(wholePath, Opt, Obj);
  }
  if (step.Rest.empty()) {
    Obj = this;
    return true;
  }
  return FindInChildren(std::string(step.Rest), Opt, Obj);
}

// ---------------------------------------------------------------------------------------
// Sorting

void TVXObj::Sort() {
  if (FChildList.empty()) return;
  TVXObj* active = GetActiveChild();
  // Sorted into a copy: a comparison that raises leaves the child list as it was.
  std::vector<TVXObj*> list = FChildList;
  if (FSortProc) {
    TVXObjCompare proc = FSortProc;
    std::stable_sort(list.begin(), list.end(), [proc](TVXObj* a, TVXObj* b) { return proc(a, b) < 0; });
  } else if (GetFlags() & ofSorted) {
    if (GetFlags() & ofSortByNum) {
      std::vector<std::pair<double, TVXObj*>> keys;
      keys.reserve(list.size());
      for (TVXObj* c : list) keys.emplace_back(c->GetSortNum(), c);
      std::stable_sort(keys.begin(), keys.end(),
                       [](const auto& a, const auto& b) { return CompareFloats(a.first, b.first) < 0; });
      for (std::size_t k = 0; k < keys.size(); ++k) list[k] = keys[k].second;
    } else {
      std::vector<std::pair<std::string, TVXObj*>> keys;
      keys.reserve(list.size());
      for (TVXObj* c : list) keys.emplace_back(c->GetSortStr(), c);
      std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (std::size_t k = 0; k < keys.size(); ++k) list[k] = keys[k].second;
    }
  } else {
    return;
  }
  FChildList.swap(list);
  if (active) {
    auto it = std::find(FChildList.begin(), FChildList.end(), active);
    FActiveChildIndex = it == FChildList.end() ? -1 : static_cast<int>(it - FChildList.begin());
  }
  UsersNotify(ncSorted);
}

void TVXObj::SetSortProc(TVXObjCompare Proc) {
  FSortProc = Proc;
  if (Proc) Sort();
}

void TVXObj::SortByField(int i) {
  SetActiveChildFieldIndex(i);
  FSortFieldIndex = FActiveChildFieldIndex;
  if (FSortFieldIndex >= 0)
    SetSortProc(&ChildCompareField);
  else if (FSortProc == &ChildCompareField)
    FSortProc = nullptr;
}

std::string TVXObj::NumToSortStr(double x) { return SysUtils::FloatToStrF(x, SysUtils::ffFixed, 7, 0); }

bool TVXObj::FindIndexBySortStr(const std::string& Text, int& i) const {
  int lo = 0, hi = GetChildCount() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = FChildList[static_cast<std::size_t>(mid)]->GetSortStr().compare(Text);
    if (c < 0) {
      lo = mid + 1;
    } else if (c == 0) {
      i = mid;
      return true;
    } else {
      hi = mid - 1;
    }
  }
  i = lo;
  return false;
}

bool TVXObj::FindBySortStr(const std::string& Text, TVXObj*& Obj) const {
  int i = 0;
  const bool found = FindIndexBySortStr(Text, i);
  Obj = i < GetChildCount() ? FChildList[static_cast<std::size_t>(i)] : nullptr;
  return found;
}

std::string TVXObj::GetSortStr() const { return ""; }
double TVXObj::GetSortNum() const { return 0; }

// ---------------------------------------------------------------------------------------
// Fields

TVXObjFields* TVXObj::GetFields() {
  if (!FFields) {
    TVXObjFields* fields = TVXObjFields::Create(this);
    try {
      for (int i = 0; i < GetFieldCount(); ++i) TVXObjField::Create(fields, FDesc->GetField(i)->GetName());
    } catch (...) {
      fields->Free();
      throw;
    }
    FFields = fields;
  }
  return FFields;
}

int TVXObj::GetFieldCount() const { return FDesc ? FDesc->GetFieldCount() : 0; }

bool TVXObj::HasField(const std::string& Name, TVXObjField*& Field) {
  Field = nullptr;
  if (!FDesc) return false;
  for (int i = 0; i < FDesc->GetFieldCount(); ++i)
    if (FDesc->GetField(i)->IsFldName(Name)) {
      Field = GetFields()->GetField(i);
      return true;
    }
  return false;
}

TVXObjField* TVXObj::FindField(const std::string& Name) {
  TVXObjField* field = nullptr;
  if (!HasField(Name, field)) SetResult(4019, Name);
  return field;
}

TVXObjField* TVXObj::GetEfNameField() {
  if (!FDesc) return nullptr;
  const std::string name = FDesc->GetEfNameProp();
  if (name == "Name") return nullptr;
  TVXObjField* field = nullptr;
  return HasField(name, field) ? field : nullptr;
}

bool TVXObj::ValuesSourceFieldFind(const std::string& Name, TVXObjField*& Field) {
  return HasField(Name + "_Src_Ptr", Field);
}

TVXObj* TVXObj::GetValuesSourceField(const std::string& Name) {
  TVXObjField* field = nullptr;
  if (!ValuesSourceFieldFind(Name, field)) return nullptr;
  const int32_t handle = field->GetInteger();
  return handle ? FindVXObjByHandle(handle) : nullptr;
}

void TVXObj::SetValuesSourceField(const std::string& Name, TVXObj* Obj) {
  FindField(Name + "_Src_Ptr")->SetInteger(Obj ? Obj->GetVXObjHandle() : 0);
}

std::string TVXObj::GetFieldUsrValue(int i) {
  if (FFields) return FFields->GetField(i)->GetUsrValue();
  const TVXObjFldDesc* d = FDesc->GetField(i);
  return UsrValueFromStored(*d, StoredText(this, d->GetPropIndex()));
}

void TVXObj::FillVXEnumNames(int i, Classes::TStrings* Names) {
  TVXObjFldDesc* d = FDesc ? FDesc->GetField(i) : nullptr;
  if (!d) SetResult(4024, Txt("TVXObj.FillVXEnumNames "));
  const std::string text = Txt("TVXObj.FillVXEnumNames ") + d->GetName();
  if (!d->GetIsVXEnum()) SetResult(4024, text);
  UsersNotify(ncValuesSourceNeeded);
  TVXObj* source = GetValuesSourceField(d->GetName());
  if (!source) source = d->GetValuesSource();
  if (!source) {
    TVXObj* found = nullptr;
    if (VXFKeeper()->FindByVXObjPath(VXRecIDToStrStrip(d->GetValuesSourceRecID()) + ":", 0, found) && found) {
      d->SetValuesSource(found);
      source = found;
    }
  }
  if (!source) SetResult(4025, text);
  if (!Names) return;
  Names->Clear();
  for (TVXObj* c : source->FChildList) {
    TVXObjField* f = nullptr;
    if (c->HasField(d->GetName(), f)) Names->Add(f->GetUsrValue());
  }
}

// ---------------------------------------------------------------------------------------
// Copying

void TVXObj::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TVXObj*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  if (source == this) return;
  if (source->OwnsObj(this)) {
    // This object lies inside the source: copy from a copy of the source as it is now, or
    // the copy would contain itself.
    System::TOwned<TVXObj> frozen(source->Clone());
    Assign(frozen.get());
    return;
  }
  TChangeLock lock(this);
  if (source->GetRecID() == GetRecID()) {
    SetRecSize(source->GetRecLen());
    std::memcpy(FRec, source->FRec, VXRecHeaderLen);
    const int first = LayoutOf(source->ClassType()).FirstPropIndex;
    System::TOwned<Classes::TMemoryStream> buffer(Classes::TMemoryStream::Create());
    const int written = PropUtl::ClassWritePropsToStream(source, first, *buffer);
    buffer->SetPosition(0);
    // The limit is what was just written, not a stored FieldsLen that may be stale.
    const int read = written > 0 ? PropUtl::ClassReadPropsFromStream(this, first, written, *buffer) : 0;
    SetFieldsLen(VXRecHeaderLen + read);
  } else {
    const TypInfo::TPropList& props = TypInfo::GetPropList(source);
    for (int k = LayoutOf(source->ClassType()).FirstPropIndex; k < props.Count(); ++k) {
      if (!TypInfo::GetPropInfo(this, props[k]->Name)) continue;
      PropUtl::ClassSetPropStr(this, props[k]->Name, StoredText(source, k));
    }
  }
  const int type = GetChildType();
  if (type == ctDataChild) {
    Classes::TStream* data = GetData();
    data->SetSize(0);
    data->SetPosition(0);
    if (source->GetChildType() == ctDataChild) {
      Classes::TStream* from = source->GetData();
      const int64_t pos = from->Position();
      if (from->Size() > 0) data->CopyFrom(from, 0);
      from->SetPosition(pos);
    }
  } else if (type == ctObjChildren) {
    TChangeLock inner(this);
    const std::vector<TVXObj*> sourceChildren = source->FChildList;
    if (OwnsObj(source)) {
      // The source lives among the children: copy first, then drop the old ones.
      const std::vector<TVXObj*> old = FChildList;
      for (TVXObj* c : sourceChildren) Add(c->GetRecID())->Assign(c);
      for (TVXObj* c : old) c->Free();
    } else {
      Clear();
      for (TVXObj* c : sourceChildren) Add(c->GetRecID())->Assign(c);
    }
    inner.Unlock();
  }
  lock.Unlock();
}

void TVXObj::AssignTo(TPersistent* Dest) { inherited::AssignTo(Dest); }

void TVXObj::AssignClass(TObject* Source) {
  if (!Source) return;
  const TypInfo::TPropList& props = TypInfo::GetPropList(Source);
  for (int k = 0; k < props.Count(); ++k) {
    if (!TypInfo::GetPropInfo(this, props[k]->Name)) continue;
    PropUtl::ClassSetPropStr(this, props[k]->Name, StoredText(Source, k));
  }
}

TVXObj* TVXObj::Clone() {
  TComponent* owner = Owner();
  TVXObj* clone = nullptr;
  GPendingID = GetRecID();
  GHasPendingID = true;
  try {
    TObject* made = ClassType()->CreateInstance(owner);
    GHasPendingID = false;
    clone = dynamic_cast<TVXObj*>(made);
    if (!clone) {
      System::FreeObject(made);
      throw EVXObj("TVXObj.Clone: " + ClassName());
    }
  } catch (...) {
    GHasPendingID = false;
    throw;
  }
  try {
    clone->Assign(this);
  } catch (...) {
    clone->Free();
    throw;
  }
  return clone;
}

// ---------------------------------------------------------------------------------------
// Texts

void TVXObj::GetWindowCaption(TObject* Form, std::string& Caption) {
  Caption = GetClassCaption();
  for (TVXObj* o = GetOwnerObj(); o; o = o->GetOwnerObj()) {
    if (o->GetRecID() == VXFRecID) {
      std::string name = o->GetRelFileName();
      if (GUi) name = GUi->FitCaptionText(Form, name);
      Caption = name + ":" + Caption;
      break;
    }
    Caption = o->GetClassCaption() + "/" + Caption;
  }
  if (OnGetWindowCaption) OnGetWindowCaption(Caption);
}

std::string TVXObj::GetBrowseLine() {
  std::string line;
  if (!FDesc) return line;
  for (int i = 0; i < FDesc->GetBrowseFieldCount(); ++i) {
    line += ' ';
    line += GetFieldUsrValue(FDesc->GetBrowseField(i)->GetVXIndex());
  }
  return line;
}

bool TVXObj::HasUsrWithProp(const std::string& PropName, TObject*& User, PPropInfo& Prop) {
  if (FUsers)
    for (TObject* u : *FUsers) {
      if (!u || u == &GRemovedUser) continue;
      if (PPropInfo p = TypInfo::GetPropInfo(u, PropName)) {
        User = u;
        Prop = p;
        return true;
      }
    }
  return false;
}

void TVXObj::SetFileName(const std::string& Name) {
  if (FFileName == Name) return;
  FFileName = Name;
  UsersNotify(ncFileNameChanged);
  const std::vector<TVXObj*> children = FChildList;
  for (TVXObj* c : children) c->UsersNotify(ncFileNameChanged);
}

std::string TVXObj::GetRelFileName() const {
  if (!FDesc) return FFileName;
  return WinUtl::RelativeFileName(FDesc->GetDefDir(), FFileName, FDesc->GetDefExt());
}

// ---------------------------------------------------------------------------------------
// Windows and menus

void TVXObj::Browse() {
  TVXObj* file = NearestFileObj(this);
  if (!file) SetResult(4010, "Browse");
  file->BrowseObj(this);
}

void TVXObj::Edit() {
  TVXObj* file = NearestFileObj(this);
  if (!file) SetResult(4010, "Edit");
  file->EditObj(this, IsFlagSet(ofEditModal));
}

void TVXObj::EditModal() {
  TVXObj* file = NearestFileObj(this);
  if (!file) SetResult(4010, "EditModal");
  file->EditObj(this, true);
}

TVXObjActions* TVXObj::GetActions() {
  if (!FActions) FActions = TVXObjActions::Create(this);
  return FActions;
}

void TVXObj::ActionsFree() noexcept { System::FreeAndNil(FActions); }

void TVXObj::MenuActionAdd(TComponent* Action) { GetActions()->MenuActionAdd(Action); }

void TVXObj::PrintOptionsEdit() {
  CurVXObj = this;
  try {
    if (GUi) GUi->PrintOptionsEdit(this);
  } catch (...) {
    if (CurVXObj == this) CurVXObj = nullptr;
    throw;
  }
  if (CurVXObj == this) CurVXObj = nullptr;
}

TVXObj* TVXObj::CreateObj(TVXObj* Parent, TVXRecID ID) {
  (void)Parent;
  (void)ID;
  SetResult(4011, Txt("Only TVXFObj.CreateObj should be used."));
  return nullptr;
}

void TVXObj::BrowseObj(TVXObj* Obj) {
  (void)Obj;
  SetResult(4014, Txt("Only TVXFObj.BrowseObj should be used."));
}

void TVXObj::EditObj(TVXObj* Obj, bool Modal) {
  (void)Obj;
  (void)Modal;
  SetResult(4015, Txt("Only TVXFObj.EditObj should be used."));
}

bool TVXObj::ObjCopyToClipboard(TVXObj* Obj) {
  (void)Obj;
  return false;
}

bool TVXObj::ObjCopyFromClipboard(TVXObj* Obj) {
  (void)Obj;
  return false;
}

bool TVXObj::IsValidInput(TObject* Form) {
  (void)Form;
  return true;
}

int32_t TVXObj::GetMinRecLen() const { return LayoutOf(ClassType()).MinRecLen; }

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
    SetResult(4018, Txt("VXObj: Trying unregister unregistered user."));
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
  struct TEnd {
    TVXObj* Obj;
    ~TEnd() { Obj->FNotifyCode = 0; }
  } end{this};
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
    ++FUserIterDepth;
    struct TDepth {
      TVXObj* Obj;
      ~TDepth() {
        if (--Obj->FUserIterDepth == 0) Obj->CompactUsers();
      }
    } depth{this};
    const std::size_t n = FUsers->size();
    for (std::size_t i = 0; i < n && FUsers && i < FUsers->size(); ++i) {
      TObject* user = (*FUsers)[i];
      if (user && user != &GRemovedUser) send(user);
    }
  }
  return answer;
}

bool TVXObj::CanDestroy() {
  if (!FUsers || FUsers->empty()) return true;
  ++FUserIterDepth;
  struct TDepth {
    TVXObj* Obj;
    ~TDepth() {
      if (--Obj->FUserIterDepth == 0) Obj->CompactUsers();
    }
  } depth{this};
  const std::size_t n = FUsers->size();
  for (std::size_t i = 0; i < n && FUsers && i < FUsers->size(); ++i) {
    TObject* user = (*FUsers)[i];
    if (!user || user == &GRemovedUser) continue;
    TMessage msg;
    msg.Msg = WM_VXOBJNOTIFY;
    msg.WParam = ncCanDestroy;
    msg.LParam = reinterpret_cast<LPARAM>(this);
    user->Dispatch(msg);
    if (msg.Result != 0) return false;
  }
  return true;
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
  if (FLockCount <= 0) SetResult(4021, "TVXObj.UpdateUnlock");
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
// Handles

int32_t TVXObj::GetVXObjHandle() {
  if (FHandle) return FHandle;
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
  FHandle = h;
  return h;
}

TVXObj* TVXObj::FindVXObjByHandle(int32_t Handle) noexcept {
  if (Handle == 0) return nullptr;
  auto& handles = Handles();
  auto it = handles.find(Handle);
  return it == handles.end() ? nullptr : it->second;
}

void TVXObj::SetResult(int Code, const std::string& Text) const {
  if (Code == 0) return;
  if (Code == 4002 || !FRec || FRecSize < VXRecHeaderLen)
    throw EVXObj("id:None " + std::to_string(Code) + " " + Text, Code);
  RaiseVXObjError(LoadLE<int32_t>(FRec + rhRecID), Code, Text);
}

// ---------------------------------------------------------------------------------------
// TVXObjFields, TVXObjField

TVXObjFields::TVXObjFields(TVXObj* AObj) : TComponent(AObj), FObj(AObj) {}

TVXObjField* TVXObjFields::GetField(int i) const { return static_cast<TVXObjField*>(Components(i)); }

TVXObjField::TVXObjField(TVXObjFields* AFields, const std::string& AName) : TComponent(AFields) {
  if (!AFields) throw EVXObj(Txt("TVXObjField.Create: nil AOwner"));
  FObj = AFields->GetObj();
  TVXObjDesc* desc = FObj->GetObjDesc();
  const int index = PropUtl::GetPropIndex(FObj, AName);
  const int first = desc ? desc->GetFirstPropIndex() : 0;
  if (!desc || index < first || index - first >= desc->GetFieldCount()) FObj->SetResult(4019, AName);
  FPropIndex = index;
  FFldDesc = desc->GetField(index - first);
  FProp = FFldDesc->GetProp();
}

TVXObjFields* TVXObjField::GetFields() const noexcept { return static_cast<TVXObjFields*>(Owner()); }

bool TVXObjField::IsOrdinal() const noexcept { return IsOrdinalKind(FProp->Kind()); }

std::string TVXObjField::GetValue() const { return StoredText(FObj, FPropIndex); }

void TVXObjField::SetValue(const std::string& Text) {
  PropUtl::ClassSetPropStr(FObj, FPropIndex, FProp->Kind() == TypInfo::tkFloat ? WinUtl::FixDecSep(Text) : Text);
  if (FFldDesc->GetIsSortField())
    if (TVXObj* owner = FObj->GetOwnerObj()) owner->Sort();
}

std::string TVXObjField::GetUsrValue() const {
  if (OnGetUsrValue) return OnGetUsrValue(GetValue());
  return UsrValueFromStored(*FFldDesc, GetValue());
}

void TVXObjField::SetUsrValue(const std::string& Text) {
  std::string v = Text;
  const float coef = FFldDesc->GetUserCoef();
  if (coef != 0) {
    const double x = static_cast<double>(SysUtils::StrToFloat(Text)) * static_cast<double>(coef);
    // An ordinal field takes the scaled value rounded, halves to even.
    v = IsOrdinal() ? std::to_string(SysUtils::Round(x)) : ShortestFloatText(x);
  } else {
    if (FFldDesc->UseStripPrefix()) v = FFldDesc->GetStripPrefix() + Text;
    if (!v.empty() && FFldDesc->GetIsFileDateTime())
      v = std::to_string(DateTime::DateTimeToFileDate(DateTime::StrToDateTime(v)));
    else if (FFldDesc->GetIsFileName())
      v = WinUtl::RelativeFileName(FFldDesc->GetDefDir(), v, FFldDesc->GetDefExt());
  }
  SetValue(OnSetUsrValue ? OnSetUsrValue(v) : v);
}

int32_t TVXObjField::GetInteger() const {
  const TypInfo::TTypeKind k = FProp->Kind();
  if (IsOrdinalKind(k)) return TypInfo::GetOrdProp(FObj, FProp);
  if (IsTextKind(k)) return Stru::StrToInt(GetValue());
  FObj->SetResult(4031, "GetInteger Fld: " + GetName());
  return 0;
}

void TVXObjField::SetInteger(int32_t n) {
  const TypInfo::TTypeKind k = FProp->Kind();
  if (IsOrdinalKind(k))
    TypInfo::SetOrdProp(FObj, FProp, n);
  else if (IsTextKind(k))
    PropUtl::ClassSetPropStr(FObj, FPropIndex, std::to_string(n));
  else
    FObj->SetResult(4031, "SetInteger " + GetName() + " Fld: " + GetName());
}

long double TVXObjField::GetFloat() const {
  const TypInfo::TTypeKind k = FProp->Kind();
  if (k == TypInfo::tkFloat) return TypInfo::GetFloatProp(FObj, FProp);
  if (k == TypInfo::tkInteger) return TypInfo::GetOrdProp(FObj, FProp);
  if (IsTextKind(k)) return SysUtils::StrToFloat(GetValue());
  FObj->SetResult(4031, "GetFloat Fld: " + GetName());
  return 0;
}

void TVXObjField::SetFloat(long double x) {
  const TypInfo::TTypeKind k = FProp->Kind();
  if (k == TypInfo::tkFloat)
    TypInfo::SetFloatProp(FObj, FProp, x);
  else if (k == TypInfo::tkInteger)
    TypInfo::SetOrdProp(FObj, FProp, static_cast<int32_t>(SysUtils::Round(x)));
  else if (IsTextKind(k))
    PropUtl::ClassSetPropStr(FObj, FPropIndex, ShortestFloatText(static_cast<double>(x)));
  else
    FObj->SetResult(4031, "SetFloat Fld: " + GetName());
}

int32_t TVXObjField::GetColorCount() const noexcept { return FFldDesc->GetColorCount(); }

TColor TVXObjField::GetColor(int i, TColorType ColorType) const noexcept { return FFldDesc->GetColor(i, ColorType); }

void TVXObjField::DoGetColor(int32_t State, TColor& Pen, TColor& Brush) const {
  (void)State;
  if (FProp->Kind() != TypInfo::tkEnumeration) return;
  const int32_t v = TypInfo::GetOrdProp(FObj, FProp);
  if (v < 0 || v >= GetColorCount()) return;
  Pen = GetColor(v, ctPen);
  Brush = GetColor(v, ctBrush);
}

void TVXObjField::UpdateNow() { FObj->UsersNotify(ncUpdateNow); }

System::TMethod TVXObjField::GetMethod() const noexcept {
  if (!FFldDesc->GetIsMethod() || !FAction) return System::TMethod{};
  return FAction->OnExecute.Method();
}

void TVXObjField::SetMethod(const System::TMethod& Method) {
  if (!FFldDesc->GetIsMethod()) return;
  if (!FAction) {
    FAction = TVXObjAction::Create(this);
    FAction->SetCaption(FFldDesc->GetCaption());
  }
  FAction->OnExecute = System::TNotifyEvent(Method);
}

std::string TVXObjField::GetAsFullFileName() const {
  return WinUtl::AbsoluteFileName(FFldDesc->GetDefDir(), GetValue(), FFldDesc->GetDefExt());
}

bool TVXObjField::FieldFileNameOpenSelect(std::string& Name) {
  return FileNameOpenSelect(Name, FFldDesc->GetCaption(), FFldDesc->GetFilter(), FFldDesc->GetDefDir());
}

void TVXObjField::DoFieldFileNameOpenSelect() {
  const std::string current = GetAsFullFileName();
  std::string name = current;
  if (!FieldFileNameOpenSelect(name) || name == current) return;
  SetValue(WinUtl::RelativeFileName(FFldDesc->GetDefDir(), name, FFldDesc->GetDefExt()));
  FObj->UsersNotify(ncFileNameSelected);
}

bool TVXObjField::DirSelect(std::string& Dir) {
  std::string chosen = Dir;
  bool ok = false;
  if (GUi) {
    ok = GUi->DirSelect(FFldDesc->GetCaption(), chosen);
  } else {
    Interaction::TFolderDialogRequest req;
    req.Title = FFldDesc->GetCaption();
    req.InitialDir = Dir;
    Interaction::TFolderDialogAnswer answer = Interaction::FolderDialog(req);
    ok = answer.Accepted;
    chosen = answer.Folder;
  }
  if (!ok) return false;
  Dir = WinUtl::AddBackSlash(chosen);
  return true;
}

void TVXObjField::DoDirSelect() {
  const std::string current = GetValue();
  std::string dir = current;
  if (!DirSelect(dir) || dir == current) return;
  SetValue(dir);
  FObj->UsersNotify(ncDirSelected);
}

void TVXObjField::DoCheckListBoxFormExecute() {
  int32_t mask = GetInteger();
  if (FFldDesc->CheckListBoxFormExecute(mask)) SetInteger(mask);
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

// ---------------------------------------------------------------------------------------
// TVXFKeeper

int TVXFKeeper::CheckIn(TVXObj* Obj) {
  auto it = std::find(FItems.begin(), FItems.end(), Obj);
  if (it != FItems.end()) return static_cast<int>(it - FItems.begin());
  FItems.push_back(Obj);
  return Count() - 1;
}

void TVXFKeeper::CheckOut(TVXObj* Obj) noexcept {
  auto it = std::find(FItems.begin(), FItems.end(), Obj);
  if (it != FItems.end()) FItems.erase(it);
}

bool TVXFKeeper::FindByVXObjPath(const std::string& Path, int Opt, TVXObj*& Obj) {
  const std::vector<TVXObj*> items = FItems;
  for (TVXObj* o : items)
    if (o->FindByVXObjPath(Path, Opt, Obj)) return true;
  return false;
}

TVXObj* TVXFKeeper::Items(int i) const {
  if (i < 0 || i >= Count()) throw SysUtils::EListError("List index out of bounds (" + std::to_string(i) + ")");
  return FItems[static_cast<std::size_t>(i)];
}

TVXFKeeper* VXFKeeper() {
  // Lives as long as the process (objects may check out while statics go away).
  if (!GKeeper) GKeeper = TVXFKeeper::Create();
  return GKeeper;
}

}  // namespace vexa::VXObju
