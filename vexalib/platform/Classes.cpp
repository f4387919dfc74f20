#include "vexalib/platform/Classes.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <mutex>

namespace vexa::Classes {

using SysUtils::EComponentError;
using SysUtils::SameText;

// ---------------------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(TPersistent* Source) {
  if (Source)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* Source) const {
  std::string source = Source ? Source->ClassName() : "nil";
  throw SysUtils::EConvertError("Cannot assign a " + source + " to a " + ClassName());
}

// ---------------------------------------------------------------------------------------
// TComponent

const std::string TComponent::EmptyName;

namespace {
bool IsValidIdent(std::string_view S) {
  if (S.empty()) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(S[0])) return false;
  return std::all_of(S.begin() + 1, S.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}
}  // namespace

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->Insert(this);
}

TComponent::~TComponent() {
  // Deleted without Free (a component on the stack): the teardown runs here; virtual
  // calls then reach only the TComponent part of this object.
  if (!FTornDown) {
    try {
      Teardown();
    } catch (...) {
      std::fputs("TComponent: exception during destruction ignored\n", stderr);
    }
  }
}

void TComponent::AfterConstruction() {
  inherited::AfterConstruction();
  if (FOwner) FOwner->Notification(this, opInsert);
}

void TComponent::BeforeDestruction() {
  inherited::BeforeDestruction();
  if (!FTornDown) Teardown();
}

void TComponent::MarkDestroying() noexcept {
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  Compact();
  for (TComponent* c : FComponents) c->MarkDestroying();
}

void TComponent::Teardown() {
  FTornDown = true;
  MarkDestroying();
  // Tell everybody who asked that this component goes away.
  while (FExtra && !FExtra->FreeNotifies.empty()) {
    TComponent* c = FExtra->FreeNotifies.back();
    FExtra->FreeNotifies.pop_back();
    if (c->FExtra) {
      auto& theirs = c->FExtra->FreeNotifies;
      theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    }
    c->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount())
    throw SysUtils::EListError("List index out of bounds (" + std::to_string(Index) + ")");
  Compact();
  return FComponents[static_cast<std::size_t>(Index)];
}

int TComponent::ComponentIndex() const noexcept {
  if (!FOwner) return -1;
  FOwner->Compact();
  return FOwnerSlot;
}

void TComponent::Compact() const noexcept {
  if (FHoles == 0) return;
  std::size_t n = 0;
  for (TComponent* c : FComponents)
    if (c) {
      c->FOwnerSlot = static_cast<int32_t>(n);
      FComponents[n++] = c;
    }
  FComponents.resize(n);
  FHoles = 0;
}

TComponent* TComponent::FindComponent(std::string_view Name) const noexcept {
  if (Name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (c && SameText(c->Name(), Name)) return c;
  return nullptr;
}

void TComponent::Insert(TComponent* AComponent) {
  AComponent->FOwnerSlot = static_cast<int32_t>(FComponents.size());
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
  // The component knows its slot: no search, whatever order components leave in.
  auto slot = static_cast<std::size_t>(AComponent->FOwnerSlot);
  AComponent->FOwner = nullptr;
  AComponent->FOwnerSlot = -1;
  if (slot >= FComponents.size() || FComponents[slot] != AComponent) return;
  if (slot + 1 == FComponents.size()) {
    FComponents.pop_back();
    while (!FComponents.empty() && !FComponents.back()) {
      FComponents.pop_back();
      --FHoles;
    }
    return;
  }
  FComponents[slot] = nullptr;
  if (++FHoles > static_cast<int32_t>(FComponents.size() / 2)) Compact();
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent->FOwner == this) return;
  ValidateRename(AComponent, "", AComponent->Name());
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (AComponent->FOwner != this) return;
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    c->Free();  // leaves this list through RemoveComponent
    if (!FComponents.empty() && FComponents.back() == c) FComponents.pop_back();
  }
}

void TComponent::ValidateRename(TComponent* AComponent, std::string_view CurName, std::string_view NewName) const {
  if (NewName.empty() || SameText(CurName, NewName)) return;
  TComponent* other = FindComponent(NewName);
  if (other && other != AComponent)
    throw EComponentError("A component named " + std::string(NewName) + " already exists");
}

void TComponent::SetName(const std::string& NewName) {
  if (Name() == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("'" + NewName + "' is not a valid component name");
  if (FOwner) FOwner->ValidateRename(this, Name(), NewName);
  Extra().Name = NewName;
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  auto& mine = Extra().FreeNotifies;
  if (std::find(mine.begin(), mine.end(), AComponent) == mine.end()) mine.push_back(AComponent);
  auto& theirs = AComponent->Extra().FreeNotifies;
  if (std::find(theirs.begin(), theirs.end(), this) == theirs.end()) theirs.push_back(this);
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  if (FExtra) {
    auto& mine = FExtra->FreeNotifies;
    mine.erase(std::remove(mine.begin(), mine.end(), AComponent), mine.end());
  }
  if (AComponent->FExtra) {
    auto& theirs = AComponent->FExtra->FreeNotifies;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
  }
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // While this component goes away its owned components go too: no news for them.
  if (FComponentState.Contains(csDestroying)) return;
  // A copy: a receiver may free components of this list.
  Compact();
  std::vector<TComponent*> owned = FComponents;
  for (TComponent* c : owned)
    if (c != AComponent && std::find(FComponents.begin(), FComponents.end(), c) != FComponents.end())
      c->Notification(AComponent, Operation);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  if (Value)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
  if (SetChildren) {
    Compact();
    for (TComponent* c : FComponents) c->SetDesigning(Value, true);
  }
}

void TComponent::BeginLoading() {
  FComponentState.Include(csLoading);
  Compact();
  for (TComponent* c : FComponents) c->BeginLoading();
}

void TComponent::EndLoading() {
  Compact();
  for (TComponent* c : FComponents) c->EndLoading();
  if (FComponentState.Contains(csLoading)) Loaded();
}

TComponent* CreateComponent(TClass AClass, TComponent* AOwner) {
  if (!AClass || !AClass->InheritsFrom(TComponent::StaticClass()))
    throw EComponentError(std::string("Not a component class: ") + (AClass ? AClass->Name : "nil"));
  return static_cast<TComponent*>(AClass->CreateInstance(AOwner));
}

// ---------------------------------------------------------------------------------------
// Registries

namespace {
struct TRegistry {
  std::mutex Lock;
  std::vector<TClass> Classes;
  struct TPage {
    std::string Name;
    std::vector<TClass> Classes;
  };
  std::vector<TPage> Pages;
};

TRegistry& Registry() {
  static TRegistry r;
  return r;
}

TClass FindRegistered(TRegistry& r, std::string_view AClassName) {
  for (TClass c : r.Classes)
    if (SameText(c->Name, AClassName)) return c;
  return nullptr;
}

void RegisterLocked(TRegistry& r, TClass AClass) {
  TClass existing = FindRegistered(r, AClass->Name);
  if (existing == AClass) return;
  if (existing) throw EFilerError(std::string("A class named ") + AClass->Name + " already exists");
  r.Classes.push_back(AClass);
}
}  // namespace

void RegisterClass(TClass AClass) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  RegisterLocked(r, AClass);
}

void RegisterClasses(std::initializer_list<TClass> AClasses) {
  for (TClass c : AClasses) RegisterClass(c);
}

void UnRegisterClass(TClass AClass) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  r.Classes.erase(std::remove(r.Classes.begin(), r.Classes.end(), AClass), r.Classes.end());
}

TClass GetClass(std::string_view AClassName) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  return FindRegistered(r, AClassName);
}

TClass FindClass(std::string_view AClassName) {
  TClass c = GetClass(AClassName);
  if (!c) throw SysUtils::EClassNotFound("Class " + std::string(AClassName) + " not found");
  return c;
}

void RegisterComponents(const std::string& APage, std::initializer_list<TClass> AClasses) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  auto page = std::find_if(r.Pages.begin(), r.Pages.end(), [&](const auto& p) { return SameText(p.Name, APage); });
  if (page == r.Pages.end()) {
    r.Pages.push_back({APage, {}});
    page = r.Pages.end() - 1;
  }
  for (TClass c : AClasses) {
    if (!c->InheritsFrom(TComponent::StaticClass()))
      throw EComponentError(std::string("Not a component class: ") + c->Name);
    RegisterLocked(r, c);
    if (std::find(page->Classes.begin(), page->Classes.end(), c) == page->Classes.end()) page->Classes.push_back(c);
  }
}

std::vector<std::string> PalettePages() {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  std::vector<std::string> pages;
  for (const auto& p : r.Pages) pages.push_back(p.Name);
  return pages;
}

std::vector<TClass> PaletteClasses(std::string_view APage) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  for (const auto& p : r.Pages)
    if (SameText(p.Name, APage)) return p.Classes;
  return {};
}

std::string PalettePageOf(TClass AClass) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  for (const auto& p : r.Pages)
    if (std::find(p.Classes.begin(), p.Classes.end(), AClass) != p.Classes.end()) return p.Name;
  return "";
}

void ClearPalette() {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  r.Pages.clear();
}

}  // namespace vexa::Classes
