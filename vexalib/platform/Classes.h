// Classes: persistent objects, components with ownership and notification, the class
// registry and the design-time palette registry.
//
// A component owns the components created with it as owner and frees them, last first,
// when it is freed. Freeing a component (Free, or its owner's teardown) runs the whole
// teardown in BeforeDestruction while every object involved is still whole: components
// that asked for free notification and the owner receive Notification(c, opRemove), the
// owned components are freed, and the component leaves its owner's list. A descendant
// that must reach its owned components while going away does so in its own
// BeforeDestruction before calling inherited::BeforeDestruction().
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::Classes {

using System::TClass;
using System::TObject;

VX_EXCEPTION(EFilerError, SysUtils::Exception);

// An object that can copy its contents from another.
class TPersistent : public TObject {
  VX_CLASS(TPersistent, TObject);

 public:
  // Copies Source into this object; raises EConvertError "Cannot assign a X to a Y" when
  // neither side knows how.
  virtual void Assign(TPersistent* Source);
  virtual TPersistent* GetOwner() const { return nullptr; }

 protected:
  TPersistent() = default;
  // Copies this object into Dest; the default raises the assignment error.
  virtual void AssignTo(TPersistent* Dest);
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

VX_ENUM(TOperation, opInsert, opRemove)
VX_ENUM(TComponentStateItem, csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating,
        csFixups, csFreeNotification, csInline, csDesignInstance)
using TComponentState = System::TSet<TComponentStateItem>;

class TComponent : public TPersistent {
  VX_CLASS(TComponent, TPersistent);

 public:
  using TOwnerArg = TComponent*;

  ~TComponent() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TComponent* Owner() const noexcept { return FOwner; }
  TPersistent* GetOwner() const override { return FOwner; }
  int ComponentCount() const noexcept { return static_cast<int>(Owned().size()) - FHoles; }
  // The owned component at Index; raises EListError outside 0..ComponentCount-1.
  TComponent* Components(int Index) const;
  // The position of this component in its owner's list, or -1.
  int ComponentIndex() const noexcept;
  // The owned component named Name (ignoring ASCII case), or null.
  TComponent* FindComponent(std::string_view Name) const noexcept;
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  // Frees every owned component, last first.
  void DestroyComponents();

  const std::string& Name() const noexcept { return FExtra ? FExtra->Name : EmptyName; }
  // Raises EComponentError for a name that is not an identifier or that another component
  // of the same owner already has (compared ignoring ASCII case).
  virtual void SetName(const std::string& NewName);
  int32_t Tag() const noexcept { return FTag; }
  void SetTag(int32_t Value) { FTag = Value; }

  // Asks for Notification(this-or-AComponent, opRemove) when AComponent is freed, and
  // the other way round.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  TComponentState ComponentState() const noexcept { return FComponentState; }
  bool IsDesigning() const noexcept { return FComponentState.Contains(csDesigning); }
  bool IsLoading() const noexcept { return FComponentState.Contains(csLoading); }
  bool IsDestroying() const noexcept { return FComponentState.Contains(csDestroying); }
  // Marks this component and the components it owns as being designed.
  void SetDesigning(bool Value, bool SetChildren = true);
  // Marks this component and its owned components as loading; EndLoading calls Loaded on
  // each, which clears the mark.
  void BeginLoading();
  void EndLoading();

  // The family mark a family of descendants gives its members in their constructor (0 for
  // none), so that a member can tell an owner of its own family from any other component
  // without walking the owner's class chain.
  uint8_t FamilyMark() const noexcept { return FFamilyMark; }

  // Design position of a non-visual component on its form.
  int32_t DesignLeft() const noexcept { return FExtra ? FExtra->DesignLeft : 0; }
  int32_t DesignTop() const noexcept { return FExtra ? FExtra->DesignTop : 0; }
  void SetDesignPos(int32_t Left, int32_t Top) {
    Extra().DesignLeft = Left;
    Extra().DesignTop = Top;
  }

  static void DeclareProps(TypInfo::TPropDecl<TComponent>& p) {
    p.Prop<&TComponent::GetNameProp, &TComponent::SetName>("Name");
    p.Prop<&TComponent::FTag>("Tag");
  }

 protected:
  explicit TComponent(TComponent* AOwner);

  // A component is inserted into or removed from the owner's tree, or a component this one
  // asked about is freed. The default passes the news on to the owned components.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // Runs after the component was read from a stream; clears csLoading.
  virtual void Loaded();
  void SetFamilyMark(uint8_t Mark) noexcept { FFamilyMark = Mark; }
  void IncludeState(TComponentStateItem Item) noexcept { FComponentState.Include(Item); }
  void ExcludeState(TComponentStateItem Item) noexcept { FComponentState.Exclude(Item); }

 private:
  std::string GetNameProp() const { return Name(); }
  void Teardown();
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void ValidateRename(TComponent* AComponent, std::string_view CurName, std::string_view NewName) const;
  void MarkDestroying() noexcept;
  // Closes the holes that removals left in the owned list and renumbers the slots.
  void Compact() const noexcept;

  TComponent* FOwner = nullptr;
  // The owned components in order. A component that leaves from anywhere but the end
  // leaves a hole (null), so that leaving costs no search and no shifting whatever order
  // components go in; the holes are closed when they pass half the list or when the list is
  // read by index. The last entry is never a hole.
  // Made with the first owned component (most components own none).
  mutable std::unique_ptr<std::vector<TComponent*>> FOwned;
  std::vector<TComponent*>& Owned() const noexcept { return FOwned ? *FOwned : NoComponents(); }
  std::vector<TComponent*>& OwnedW() {
    if (!FOwned) FOwned = std::make_unique<std::vector<TComponent*>>();
    return *FOwned;
  }
  static std::vector<TComponent*>& NoComponents() noexcept;
  mutable int32_t FHoles = 0;
  // This component's index in its owner's owned list.
  mutable int32_t FOwnerSlot = -1;
  // What most components never have (a name, free notifications, a design position),
  // out of line and made on first use.
  struct TComponentExtra {
    std::string Name;
    std::vector<TComponent*> FreeNotifies;
    int32_t DesignLeft = 0;
    int32_t DesignTop = 0;
  };
  TComponentExtra& Extra() {
    if (!FExtra) FExtra = std::make_unique<TComponentExtra>();
    return *FExtra;
  }
  static const std::string EmptyName;
  std::unique_ptr<TComponentExtra> FExtra;
  int32_t FTag = 0;
  TComponentState FComponentState;
  bool FTornDown = false;
  uint8_t FFamilyMark = 0;
};

using TComponentClass = TClass;

// Creates a component of class AClass owned by AOwner through the class's factory.
// Raises EComponentError when AClass is not a component class.
TComponent* CreateComponent(TClass AClass, TComponent* AOwner);

// ---------------------------------------------------------------------------------------
// Class registry: classes that streams and object factories find by name.

void RegisterClass(TClass AClass);
void RegisterClasses(std::initializer_list<TClass> AClasses);
void UnRegisterClass(TClass AClass);
// The registered class of that name (ignoring ASCII case), or null.
TClass GetClass(std::string_view AClassName);
// As GetClass, raising EClassNotFound "Class X not found".
TClass FindClass(std::string_view AClassName);

// ---------------------------------------------------------------------------------------
// Palette registry: the design-time pages and the components registered on them.

// Registers the classes on the page (and in the class registry), in the order given.
void RegisterComponents(const std::string& APage, std::initializer_list<TClass> AClasses);
// The pages in the order of their first registration.
std::vector<std::string> PalettePages();
// The classes of a page (page name compared ignoring ASCII case), in registration order.
std::vector<TClass> PaletteClasses(std::string_view APage);
// The page a class is registered on, or "".
std::string PalettePageOf(TClass AClass);
// Forgets every palette registration (for tests and library unload).
void ClearPalette();

}  // namespace vexa::Classes
