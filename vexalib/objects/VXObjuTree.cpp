// VXObjuTree.cpp: the object tree of TVXObj: children, search by kind and name, sorting,
// copying, captions and the dispatch to windows, menus and the base class's hooks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "vexalib/objects/PropUtl.h"
#include "vexalib/objects/VXObju.h"
#include "vexalib/objects/internal/VXObjuImpl.h"
#include "vexalib/platform/Controls.h"
#include "vexalib/platform/Graphics.h"
#include "vexalib/util/WinUtl.h"

namespace vexa::VXObju {

using namespace VXRecTyp;
using namespace Impl;
using Classes::TComponent;
using Classes::TPersistent;
using System::TObject;
using TypInfo::PPropInfo;
using VXObjDes::TVXObjFldDesc;

namespace {

// Orders NaN below numbers and equal to another NaN, so std::stable_sort gets a consistent order
// even when keys are not numbers. NaN against 3 gives 0 - 1 = -1, 3 against NaN gives 1, and NaN
// against NaN gives 0.
int CompareFloats(long double A, long double B) {
  const bool na = std::isnan(A), nb = std::isnan(B);
  if (na || nb) return (na ? 0 : 1) - (nb ? 0 : 1);
  return A < B ? -1 : (A > B ? 1 : 0);
}

// The field comparison of SortByField: the two children's fields at the owner's sort
// field index. A child without that field, and NaN, compare lowest.
int ChildCompareField(TVXObj* A, TVXObj* B) {
  // The sort field index is read from A's owner alone, so both children are expected to be under
  // the same owner. A negative index makes them equal, which leaves their order to the stable
  // sort.
  TVXObj* owner = A->GetOwnerObj();
  if (!owner) A->RaiseError(erCompareWithoutOwner, "ChildCompareField");
  const int idx = owner->GetSortFieldIndex();
  if (idx < 0) return 0;
  const TVXObjFldDesc* fa = idx < A->GetFieldCount() ? A->GetObjDesc()->GetField(idx) : nullptr;
  const TVXObjFldDesc* fb = idx < B->GetFieldCount() ? B->GetObjDesc()->GetField(idx) : nullptr;
  if (!fa || !fb) return (fa ? 1 : 0) - (fb ? 1 : 0);
  const PPropInfo pa = fa->GetProp(), pb = fb->GetProp();
  const TypInfo::TTypeKind ka = pa->Kind(), kb = pb->Kind();
  // Two ordinals compare as integers, and a float against a float or an ordinal goes through long
  // double. Other pairs fall back to comparing their stored texts, where "10" comes before "9".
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

}  // namespace

// ---------------------------------------------------------------------------------------
// TVXObjAction, TVXObjActions

bool TVXObjAction::Execute() {
  if (!OnExecute.Assigned()) return false;
  OnExecute(this);
  return true;
}

// The list holds plain pointers, so a free notification is requested for each action; Notification
// then drops the entry when the action is destroyed. Null is ignored. An action added twice has
// two entries, and Notification removes both.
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

// Swaps the list out first, so the member is already empty while the notifications are withdrawn.
// The actions themselves are not freed here.
void TVXObjActions::MenuActionsClear() noexcept {
  std::vector<TComponent*> actions;
  actions.swap(FMenuActions);
  for (TComponent* a : actions) RemoveFreeNotification(a);
}

// The notifications must be withdrawn while this object is still whole, hence before the inherited
// teardown.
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
// Children

TVXObj* TVXObj::GetChild(int i) const {
  if (i < 0 || i >= GetChildCount())
    throw SysUtils::EListError("List index out of bounds (" + std::to_string(i) + ")");
  return Kids()[static_cast<std::size_t>(i)];
}

TVXObj* TVXObj::GetOwnerObj() const noexcept {
  // Objects carry their family's mark: no class walk.
  TComponent* owner = Owner();
  // The mark check is what makes the static_cast valid. An owner outside the family counts as no
  // owner, so the upward walks that use this method end there.
  return owner && owner->FamilyMark() == VXObjFamilyMark ? static_cast<TVXObj*>(owner) : nullptr;
}

// Raises when this object takes no children. The change is reported inside the lock, so DoChange
// can defer its work until the unlock, when the new child already exists.
TVXObj* TVXObj::Add(TVXRecID ID) {
  if (GetChildType() == ctNoChildren) RaiseError(erNoChildren, Txt("Add ") + VXRecIDToStr(ID));
  TChangeLock lock(this);
  TVXObj* obj = AddObj(this, ID);
  DoChange();
  lock.Unlock();
  return obj;
}

// Creation is delegated to the nearest object, starting with this one, whose ID is VXFRecID or
// VXRRecID, since the base CreateObj just raises. Parent is passed on separately because the
// creating object may lie several levels above it.
TVXObj* TVXObj::AddObj(TVXObj* Parent, TVXRecID ID) {
  for (TVXObj* o = this; o; o = o->GetOwnerObj()) {
    const TVXRecID id = o->GetRecID();
    if (id == VXFRecID || id == VXRRecID) return o->CreateObj(Parent, ID);
  }
  RaiseError(erNoFileObj, "AddObj");
}

// Looks among the direct children only. The name is written to field 0 of a new object just when
// it has fields and carries ofHasRecName; otherwise it is returned without the name.
TVXObj* TVXObj::FindOrAdd(TVXRecID ID, const std::string& Name) {
  TVXObj* found = nullptr;
  if (FindObj(ID, foSkipStart | foDirectChildren, found, Name)) return found;
  TVXObj* obj = Add(ID);
  if (obj->GetFieldCount() > 0 && (obj->GetFlags() & ofHasRecName)) obj->GetFields()->GetField(0)->SetValue(Name);
  return obj;
}

namespace Impl {

// Returns the index at which Key belongs among the first N entries, which must already be in
// ascending sort string order. The place is after any equal keys, so insertion keeps their order
// of arrival. Steps that double from one end bracket the place, and a binary search finishes the
// job, which is cheap when the place is near that end.
std::size_t SortedPlace(const std::vector<TVXObj*>& List, std::size_t N, const std::string& Key, bool FromEnd) {
  auto greater = [&](std::size_t i) { return List[i]->GetSortStr() > Key; };
  // The place lies in (lo, hi]: List[lo] is not greater (lo == -1: none known), List[hi]
  // is greater or hi == N.
  std::ptrdiff_t lo = -1;
  std::size_t hi = N;
  if (N == 0) return 0;
  if (FromEnd) {
    if (!greater(N - 1)) return N;
    hi = N - 1;
    // Example with N = 10 and place 5: entries 9, 8 and 6 are greater, so hi falls to 6, then step
    // 4 probes entry 2, which is not, so lo = 2. If a step would pass the front, lo stays -1 and
    // the search covers everything below hi.
    for (std::size_t step = 1;; step *= 2) {
      if (step > hi) break;
      const std::size_t probe = hi - step;
      if (!greater(probe)) {
        lo = static_cast<std::ptrdiff_t>(probe);
        break;
      }
      hi = probe;
    }
  } else {
    if (greater(0)) return 0;
    lo = 0;
    for (std::size_t step = 1;; step *= 2) {
      const std::size_t probe = static_cast<std::size_t>(lo) + step;
      if (probe >= N) break;
      if (greater(probe)) {
        hi = probe;
        break;
      }
      lo = static_cast<std::ptrdiff_t>(probe);
    }
  }
  // Only the entries strictly between lo and hi are still undecided. With lo = 2 and hi = 6 these
  // are 3, 4 and 5; if none is greater than Key, upper_bound returns the end of the range, which
  // is hi.
  auto first = List.begin() + (lo + 1), last = List.begin() + static_cast<std::ptrdiff_t>(hi);
  return static_cast<std::size_t>(
      std::upper_bound(first, last, Key, [](const std::string& k, TVXObj* c) { return k < c->GetSortStr(); }) -
      List.begin());
}

}  // namespace Impl

void TVXObj::PlaceChildBySortStr(TVXObj* Child) {
  if (Child && FExtra && Child == FExtra->Unplaced) {
    // Made last and not placed yet: it is at the back, and one search from there puts it
    // where it belongs (a reader's children come in sort order, so mostly right there).
    X().Unplaced = nullptr;
    std::vector<TVXObj*>& list = *FChildren;
    list.pop_back();
    const std::size_t pos = SortedPlace(list, list.size(), Child->GetSortStr(), true);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(pos), Child);
    // Inserting at pos moves the children from pos onward up by one, so the active index follows
    // its child: with pos 3, active index 4 becomes 5, while index 2 stays.
    if (FActiveChildIndex >= 0 && static_cast<std::size_t>(FActiveChildIndex) >= pos) ++FActiveChildIndex;
    return;
  }
  Placed();
  if (!FChildren) return;
  std::vector<TVXObj*>& list = *FChildren;
  auto it = std::find(list.begin(), list.end(), Child);
  if (it == list.end()) return;
  // The active child is remembered by pointer, because the erase and the insert can each shift its
  // index; the index is looked up again afterwards.
  TVXObj* active = GetActiveChild();
  list.erase(it);
  const std::size_t pos = SortedPlace(list, list.size(), Child->GetSortStr(), true);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(pos), Child);
  if (active) {
    auto a = std::find(list.begin(), list.end(), active);
    FActiveChildIndex = static_cast<int>(a - list.begin());
  }
}

void TVXObj::Clear() {
  TChangeLock lock(this);
  DestroyChildren();
  lock.Unlock();
}

// An ID of 0 matches any kind and a Mask of 0 any flags. Children marked ofNoDelete, or whose
// users object through CanDestroy, stay. One change is reported however many children go.
void TVXObj::ChildsDelete(TVXRecID ID, uint32_t Mask) {
  TChangeLock lock(this);
  bool any = false;
  for (int k = GetChildCount() - 1; k >= 0; --k) {
    // Going backwards keeps the lower indexes valid after a removal. Freeing a child may remove
    // others too, so the index is checked again against the current count.
    if (k >= GetChildCount()) continue;
    TVXObj* c = Kids()[static_cast<std::size_t>(k)];
    if ((ID == 0 || c->GetRecID() == ID) && (Mask == 0 || c->IsFlagSet(Mask)) && !(c->GetFlags() & ofNoDelete) &&
        c->CanDestroy()) {
      c->Free();
      any = true;
    }
  }
  if (any) DoChange();
  lock.Unlock();
}

// True for a descendant at any depth, but not for the object itself. Assign relies on this to
// detect that source and target overlap.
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

// Takes the first child in list order that the descriptor lists for browsing; without a descriptor
// the first child of any kind will do. Child is null when the result is false.
bool TVXObj::GetBrowseChild(TVXObj*& Child) const {
  Child = nullptr;
  for (TVXObj* c : Kids())
    if (!FDesc || FDesc->IsBrowseChildRecID(c->GetRecID())) {
      Child = c;
      return true;
    }
  return false;
}

bool TVXObj::CanAddChildInBrowser(TVXRecID ID, VXRecTyp::TVXRecDesc*& RecDesc) {
  // A kind without a record description is allowed, and RecDesc is then null although the result
  // is true, so callers must check it before use.
  RecDesc = GetVXRecDescOf(ID);
  if (!RecDesc) return true;
  return (RecDesc->Flags & ofUserVisible) && FDesc && FDesc->IsBrowseChildRecID(ID);
}

TVXObj* TVXObj::GetActiveChild() const noexcept {
  // A newly made child still waiting at the back is placed first, because its insertion can shift
  // the active index.
  Placed();
  if (FActiveChildIndex < 0 || FActiveChildIndex >= GetChildCount()) return nullptr;
  return List()[static_cast<std::size_t>(FActiveChildIndex)];
}

// Null, or an object that is not a direct child, means no active child (index -1). Users are told
// only when the index really changes.
void TVXObj::SetActiveChild(TVXObj* Child) {
  int idx = -1;
  if (Child) {
    auto it = std::find(Kids().begin(), Kids().end(), Child);
    if (it != Kids().end()) idx = static_cast<int>(it - Kids().begin());
  }
  if (idx == FActiveChildIndex) return;
  FActiveChildIndex = idx;
  UsersNotify(ncActiveChildChanged);
}

// -1 means no field and anything lower raises. The upper bound is taken from the active child, or
// the first child if none is active, and an index past its fields becomes -1. With no children a
// nonnegative index is stored unchecked.
void TVXObj::SetActiveChildFieldIndex(int i) {
  if (i == XR().ActiveChildFieldIndex) return;
  if (i < -1) RaiseError(erActiveChildFieldIndex, std::to_string(i));
  if (i >= 0 && !Kids().empty()) {
    const TVXObj* c = GetActiveChild();
    if (!c) c = Kids().front();
    if (i >= c->GetFieldCount()) i = -1;
  }
  X().ActiveChildFieldIndex = i;
}

int TVXObj::ChildWithFlagCount(uint32_t Mask) const {
  int n = 0;
  for (const TVXObj* c : Kids())
    if (c->IsFlagSet(Mask)) ++n;
  return n;
}

// Iterates by passing i back in: start with a negative value, and the search resumes after the
// last hit, so i = 3 continues at 4. Use i only after a true result, since it has moved on even
// when nothing was found.
bool TVXObj::ChildWithFlagNext(uint32_t Mask, int& i) const {
  i = i < 0 ? 0 : i + 1;
  for (int k = i; k < GetChildCount(); ++k)
    if (Kids()[static_cast<std::size_t>(k)]->IsFlagSet(Mask)) {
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
  // With Shift, the lowest selected child other than i is the anchor, and exactly the range
  // between it and i ends up selected. With 2 and 7 selected and i = 5, children 2 to 5 are
  // selected and 7 is cleared. Without an anchor, i is simply toggled.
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
    // A plain click clears the others and Ctrl keeps them; in both cases child i itself is
    // toggled, so a plain click on a selected child deselects it.
    if (!(Shift & vsCtrl))
      for (int k = 0; k < GetChildCount(); ++k)
        if (k != i) select(k, false);
    select(i, !selected(i));
  }
  lock.Unlock();
}

// Compares the text shown to the user, not the stored value. Child is left unchanged when nothing
// matches.
bool TVXObj::HasChildWithFieldUsrValue(const std::string& FieldName, const std::string& Value, TVXObj*& Child) {
  for (TVXObj* c : Kids()) {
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
  if (!file) RaiseError(erNoFileObj, "GetTopOwner");
  return file;
}

// Follows owners to the very top, whatever kind that object is; GetTopOwner instead stops at the
// nearest file object and raises if there is none.
TVXObj* TVXObj::GetRootObj() noexcept {
  TVXObj* o = this;
  while (TVXObj* owner = o->GetOwnerObj()) o = owner;
  return o;
}

// ---------------------------------------------------------------------------------------
// Search

bool TVXObj::FindObj(TVXRecID ID, int Options, TVXObj*& Found, const std::string& Name) {
  // foOwner takes precedence over foTopOwner. An object without an owner starts the search at
  // itself.
  TVXObj* start = this;
  if (Options & foOwner) {
    if (TVXObj* owner = GetOwnerObj()) start = owner;
  } else if (Options & foTopOwner) {
    start = GetRootObj();
  }
  // With foNext, Found holds the previous hit on entry, and objects are passed over until that one
  // is met again; matching begins after it. If it is not met within the searched range, the result
  // is false and Found stays as it was.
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
  // foSkipStart leaves out the start only if it is this object; a start reached through foOwner or
  // foTopOwner is still tested.
  if (!((Options & foSkipStart) && start == this) && visit(start)) return true;
  if (Options & foDirectChildren) {
    for (TVXObj* c : start->Kids())
      if (visit(c)) return true;
    return false;
  }
  // Depth-first pre-order below start, without recursion.
  std::vector<std::pair<TVXObj*, std::size_t>> stack;
  stack.emplace_back(start, 0);
  while (!stack.empty()) {
    TVXObj* node = stack.back().first;
    const std::size_t idx = stack.back().second;
    if (idx >= node->Kids().size()) {
      stack.pop_back();
      continue;
    }
    // Each entry holds a node and the index of its next child. The index is advanced before the
    // child is pushed, because emplace_back may reallocate the stack. A root with A (holding A1)
    // and B is visited as root, A, A1, B.
    ++stack.back().second;
    TVXObj* c = node->Kids()[idx];
    if (visit(c)) return true;
    if (!c->Kids().empty()) stack.emplace_back(c, 0);
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Sorting

void TVXObj::Sort() {
  if (Kids().empty()) return;
  TVXObj* active = GetActiveChild();
  // Sorted into a copy: a comparison that raises leaves the child list as it was.
  std::vector<TVXObj*> list = Kids();
  // A sort procedure takes precedence over the ofSorted flags. With neither set, the order stays
  // and no user is notified.
  if (XR().SortProc) {
    TVXObjCompare proc = XR().SortProc;
    std::stable_sort(list.begin(), list.end(), [proc](TVXObj* a, TVXObj* b) { return proc(a, b) < 0; });
  } else if (GetFlags() & ofSorted) {
    if (GetFlags() & ofSortByNum) {
      // The keys are fetched once per child, not once per comparison, since GetSortNum and
      // GetSortStr are virtual calls that may have to compute their result.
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
  ListW().swap(list);
  // The active child keeps its role at its new position, so its index is looked up again in the
  // sorted list.
  if (active) {
    auto it = std::find(Kids().begin(), Kids().end(), active);
    FActiveChildIndex = it == Kids().end() ? -1 : static_cast<int>(it - Kids().begin());
  }
  UsersNotify(ncSorted);
}

// Setting a procedure sorts at once; passing null just removes it and leaves the present order.
void TVXObj::SetSortProc(TVXObjCompare Proc) {
  X().SortProc = Proc;
  if (Proc) Sort();
}

void TVXObj::SortByField(int i) {
  SetActiveChildFieldIndex(i);
  // Read back rather than taken from i, because SetActiveChildFieldIndex may have turned an index
  // that is out of range into -1. Then a field sort is switched off, but another sort procedure
  // stays in force.
  X().SortFieldIndex = X().ActiveChildFieldIndex;
  if (X().SortFieldIndex >= 0)
    SetSortProc(&ChildCompareField);
  else if (X().SortProc == &ChildCompareField)
    X().SortProc = nullptr;
}

std::string TVXObj::NumToSortStr(double x) { return SysUtils::FloatToStrF(x, SysUtils::ffFixed, 7, 0); }

// Binary search that needs the children in ascending sort string order. Among equal keys it may
// return any of them. Without a match, i is the insertion place: for "a", "c", "e" and the text
// "d", lo moves to 2 and hi to 1, so i = 2. It can equal the child count.
bool TVXObj::FindIndexBySortStr(const std::string& Text, int& i) const {
  int lo = 0, hi = GetChildCount() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = Kids()[static_cast<std::size_t>(mid)]->GetSortStr().compare(Text);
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

// Without an exact match, Obj is the first child whose key is greater than Text, or null if Text
// lies past the last one. The result, not Obj, tells whether the match was exact.
bool TVXObj::FindBySortStr(const std::string& Text, TVXObj*& Obj) const {
  int i = 0;
  const bool found = FindIndexBySortStr(Text, i);
  Obj = i < GetChildCount() ? Kids()[static_cast<std::size_t>(i)] : nullptr;
  return found;
}

// These defaults give all children the same key, so a stable sort keeps their order until a class
// supplies real keys.
std::string TVXObj::GetSortStr() const { return ""; }
double TVXObj::GetSortNum() const { return 0; }

// ---------------------------------------------------------------------------------------
// Copying

void TVXObj::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TVXObj*>(Source);
  if (!source) {
    // The clipboard is offered to the file object first; if that declines, the inherited Assign
    // decides.
    if (dynamic_cast<Clipbrd::TClipboard*>(Source) && GetTopOwner()->ObjCopyFromClipboard(this)) return;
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
    // The record is resized before the header is copied, as the target buffer must have its new
    // size by then. The properties travel through a stream, starting after those that LayoutOf
    // marks as preceding the record's fields.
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
    // Between different kinds, properties are matched by name and carried over as text; those the
    // target lacks are skipped.
    const TypInfo::TPropList& props = TypInfo::GetPropList(source);
    for (int k = LayoutOf(source->ClassType()).FirstPropIndex; k < props.Count(); ++k) {
      if (!TypInfo::GetPropInfo(this, props[k]->Name)) continue;
      PropUtl::ClassSetPropStr(this, props[k]->Name, StoredText(source, k));
    }
  }
  const int type = GetChildType();
  if (type == ctDataChild) {
    // The old data is dropped even if the source is not a data object. The source's stream
    // position is restored afterwards, so copying does not disturb another reader of it.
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
    // A snapshot of the pointers, because adding or freeing children below may change the list
    // being read.
    const std::vector<TVXObj*> sourceChildren = source->Kids();
    if (OwnsObj(source)) {
      // The source lives among the children: copy first, then drop the old ones.
      const std::vector<TVXObj*> old = Kids();
      for (TVXObj* c : sourceChildren) Add(c->GetRecID())->Assign(c);
      // The source may be freed here along with the old children, so it must not be used from this
      // point on.
      for (TVXObj* c : old) c->Free();
    } else {
      Clear();
      for (TVXObj* c : sourceChildren) Add(c->GetRecID())->Assign(c);
    }
    inner.Unlock();
  }
  lock.Unlock();
}

void TVXObj::AssignTo(TPersistent* Dest) {
  if (dynamic_cast<Clipbrd::TClipboard*>(Dest) && GetTopOwner()->ObjCopyToClipboard(this)) return;
  inherited::AssignTo(Dest);
}

// Copies by name, as text, the properties that both objects have, and needs no common class.
// Unlike Assign it touches neither children nor data.
void TVXObj::AssignClass(TObject* Source) {
  if (!Source) return;
  const TypInfo::TPropList& props = TypInfo::GetPropList(Source);
  for (int k = 0; k < props.Count(); ++k) {
    if (!TypInfo::GetPropInfo(this, props[k]->Name)) continue;
    PropUtl::ClassSetPropStr(this, props[k]->Name, StoredText(Source, k));
  }
}

// The copy gets the same component owner as the original, and the caller is responsible for
// freeing it. If Assign fails, the half-filled copy is freed before the exception goes on.
TVXObj* TVXObj::Clone() {
  TComponent* owner = Owner();
  TVXObj* clone = nullptr;
  // The record ID is handed to the new instance through globals, because CreateInstance takes just
  // an owner. The flag must be cleared on failure as well, or the next object created could pick
  // up this ID.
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

std::string FitCaptionText(TObject* Form, const std::string& Text) {
  auto* control = dynamic_cast<Controls::TControl*>(Form);
  if (!control) return Text;
  // Four caption heights are set aside from the control's width: 400 wide with a caption height of
  // 25 leaves 300 for the text.
  const int room = control->Width() - 4 * Controls::GetSystemMetrics(Controls::SM_CYCAPTION);
  Graphics::TCanvas canvas;
  canvas.Font()->Assign(control->Font());
  // Measured in bold, so that the text also fits a caption drawn in a bold font.
  canvas.Font()->SetStyle(canvas.Font()->Style() + Graphics::TFontStyles{Graphics::fsBold});
  if (canvas.TextWidth(Text) <= room) return Text;
  const std::string ellipsis = "...";
  // Whole leading folders first, keeping the separator: ".../sub/m1.MET".
  std::size_t nameStart = 0;
  for (std::size_t k = Text.find_first_of("/\\"); k != std::string::npos; k = Text.find_first_of("/\\", k + 1)) {
    const std::string s = ellipsis + Text.substr(k);
    if (canvas.TextWidth(s) <= room) return s;
    nameStart = k + 1;
  }
  // Then characters from the front of the name.
  for (std::size_t i = nameStart + 1; i < Text.size(); ++i) {
    const std::string s = ellipsis + Text.substr(i);
    if (canvas.TextWidth(s) <= room) return s;
  }
  return ellipsis;
}

// Built from the inside out: each owner's caption goes in front with a slash until the file object
// is reached, giving "file:Outer/Inner". The handler comes last and can change the finished text.
void TVXObj::GetWindowCaption(TObject* Form, std::string& Caption) {
  Caption = GetClassCaption();
  for (TVXObj* o = GetOwnerObj(); o; o = o->GetOwnerObj()) {
    if (o->GetRecID() == VXFRecID) {
      std::string name = o->GetRelFileName();
      name = GUi ? GUi->FitCaptionText(Form, name) : VXObju::FitCaptionText(Form, name);
      Caption = name + ":" + Caption;
      break;
    }
    Caption = o->GetClassCaption() + "/" + Caption;
  }
  if (XR().OnGetWindowCaption) XR().OnGetWindowCaption(Caption);
}

// Each value is preceded by a space, so the values A and B give " A B", with a leading space.
std::string TVXObj::GetBrowseLine() {
  std::string line;
  if (!FDesc) return line;
  for (int i = 0; i < FDesc->GetBrowseFieldCount(); ++i) {
    line += ' ';
    line += GetFieldUsrValue(FDesc->GetBrowseField(i)->GetVXIndex());
  }
  return line;
}

// Returns the first registered user that has the property. Placeholders left by users that
// unregistered during a walk are skipped, and both outputs stay unchanged on false.
bool TVXObj::HasUsrWithProp(const std::string& PropName, TObject*& User, PPropInfo& Prop) {
  if (XR().Users)
    for (TObject* u : *XR().Users) {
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
  if (XR().FileName == Name) return;
  X().FileName = Name;
  UsersNotify(ncFileNameChanged);
  // The copied list keeps the loop's iterators valid if a handler reorders or adds children. The
  // children themselves must live until the loop ends.
  const std::vector<TVXObj*> children = Kids();
  for (TVXObj* c : children) c->UsersNotify(ncFileNameChanged);
}

std::string TVXObj::GetRelFileName() const {
  if (!FDesc) return XR().FileName;
  return WinUtl::RelativeFileName(FDesc->GetDefDir(), XR().FileName, FDesc->GetDefExt());
}

// ---------------------------------------------------------------------------------------
// Windows and menus

void TVXObj::Browse() {
  // Opening windows is left to the nearest file object, as the base BrowseObj and EditObj just
  // raise.
  TVXObj* file = NearestFileObj(this);
  if (!file) RaiseError(erNoFileObj, "Browse");
  file->BrowseObj(this);
}

void TVXObj::Edit() {
  TVXObj* file = NearestFileObj(this);
  if (!file) RaiseError(erNoFileObj, "Edit");
  file->EditObj(this, IsFlagSet(ofEditModal));
}

void TVXObj::EditModal() {
  TVXObj* file = NearestFileObj(this);
  if (!file) RaiseError(erNoFileObj, "EditModal");
  file->EditObj(this, true);
}

// Created on first use with this object as owner; ActionsFree resets the pointer, so a later call
// makes a new one.
TVXObjActions* TVXObj::GetActions() {
  if (!X().Actions) X().Actions = TVXObjActions::Create(this);
  return X().Actions;
}

void TVXObj::ActionsFree() noexcept {
  if (FExtra) System::FreeAndNil(FExtra->Actions);
}

void TVXObj::MenuActionAdd(TComponent* Action) { GetActions()->MenuActionAdd(Action); }

void TVXObj::PrintOptionsEdit() {
  CurVXObj = this;
  try {
    if (GUi) GUi->PrintOptionsEdit(this);
  } catch (...) {
    // Reset only if it still points here, since another object may have become current in the
    // meantime.
    if (CurVXObj == this) CurVXObj = nullptr;
    throw;
  }
  if (CurVXObj == this) CurVXObj = nullptr;
}

// File objects must override this and the two methods below; AddObj, Browse and Edit reach them
// through the owner chain.
TVXObj* TVXObj::CreateObj(TVXObj* Parent, TVXRecID ID) {
  (void)Parent;
  (void)ID;
  RaiseError(erBaseCreateObj, Txt("Only TVXFObj.CreateObj should be used."));
}

void TVXObj::BrowseObj(TVXObj* Obj) {
  (void)Obj;
  RaiseError(erBaseBrowseObj, Txt("Only TVXFObj.BrowseObj should be used."));
}

void TVXObj::EditObj(TVXObj* Obj, bool Modal) {
  (void)Obj;
  (void)Modal;
  RaiseError(erBaseEditObj, Txt("Only TVXFObj.EditObj should be used."));
}

// False means not handled, which makes AssignTo and Assign go on to the inherited behaviour.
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

}  // namespace vexa::VXObju
