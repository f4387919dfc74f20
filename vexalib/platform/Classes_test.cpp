/*
 * Checks component ownership, naming, notification, loading and design states, assignment, the
 * class and palette registries, and the class factory. TLogged supplies the evidence: freeing and
 * loading go to the shared Log(), while notifications go to the Seen list of the object that
 * received them. Log() outlives each test, and an owner held in TOwned is freed after a closing
 * Log().clear() and writes to it again. A test that compares the log must therefore clear it
 * first. Components made with a null owner are held in TOwned or freed by hand; the others go with
 * their owner.
 */
#include "vexalib/platform/Classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vexa;
using namespace vexa::Classes;

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// A component that records what happens to it, so that tests can compare the order of calls as
// lists of strings.
class TLogged : public TComponent {
  VX_CLASS(TLogged, TComponent);

 public:
  int32_t FValue = 0;
  static void DeclareProps(TypInfo::TPropDecl<TLogged>& p) { p.Prop<&TLogged::FValue>("Value"); }

  void BeforeDestruction() override {
    // Still whole here: the virtual call reaches this class.
    Log().push_back("free " + Name() + " " + ClassName());
    // Logging comes before this call because the teardown it runs frees the owned components. That
    // puts an owner's line ahead of the lines of what it owns.
    inherited::BeforeDestruction();
  }
  std::vector<std::string> Seen;

 protected:
  using TComponent::TComponent;
  void Notification(TComponent* AComponent, TOperation Operation) override {
    // The name is read at the moment of the call. A component enters its owner's list during
    // creation, before Make names it, so an insertion is logged as a bare "+", while freeing a
    // component named A gives "-A".
    Seen.push_back((Operation == opInsert ? "+" : "-") + AComponent->Name());
    // Passes the news on to the owned components; without it a sibling of the freed component
    // would record nothing.
    inherited::Notification(AComponent, Operation);
  }
  void Loaded() override {
    // The inherited call clears csLoading, so the line is logged once the component counts as
    // loaded.
    inherited::Loaded();
    Log().push_back("loaded " + Name());
  }
};

class TCopyable : public TPersistent {
  VX_CLASS(TCopyable, TPersistent);

 public:
  int Value = 0;
  void Assign(TPersistent* Source) override {
    // The cast gives null both for an object of another class and for a null Source, so both go on
    // to the inherited Assign, which raises the error.
    if (auto* c = dynamic_cast<TCopyable*>(Source)) {
      Value = c->Value;
      return;
    }
    inherited::Assign(Source);
  }

 protected:
  TCopyable() = default;
};

// Its one constructor needs an int, so the class factory, which has no argument to give, cannot
// make an instance.
class TNeedsArg : public System::TObject {
  VX_CLASS(TNeedsArg, System::TObject);

 protected:
  explicit TNeedsArg(int) {}
};

// Creates first and names second, so SetName checks the name against components already in the
// owner. With a null owner the caller must free the result.
TLogged* Make(TComponent* owner, const char* name) {
  TLogged* c = TLogged::Create(owner);
  c->SetName(name);
  return c;
}

TEST(Component, NameAndTagArePublishedFirst) {
  // Published properties of the ancestor come first: Name and Tag from TComponent, then Value from
  // TLogged.
  const auto& list = TypInfo::GetPropList(TLogged::StaticClass());
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0]->Name, "Name");
  EXPECT_EQ(list[0]->Kind(), TypInfo::tkLString);
  EXPECT_EQ(list[1]->Name, "Tag");
  EXPECT_EQ(list[1]->Kind(), TypInfo::tkInteger);
  EXPECT_EQ(list[2]->Name, "Value");

  System::TOwned<TLogged> c(Make(nullptr, "First"));
  // Name is published with SetName as its setter, so a write by property runs the same checks; Tag
  // is published straight on its field.
  TypInfo::SetStrProp(c.get(), list[0], "Renamed");
  EXPECT_EQ(c->Name(), "Renamed");
  TypInfo::SetOrdProp(c.get(), list[1], 42);
  EXPECT_EQ(c->Tag(), 42);
  // The Name setter validates as SetName does.
  EXPECT_THROW(TypInfo::SetStrProp(c.get(), list[0], "1bad"), SysUtils::EComponentError);
  Log().clear();
}

TEST(Component, OwnerFreesOwnedLastFirstAndNotifies) {
  Log().clear();
  TLogged* owner = Make(nullptr, "Owner");
  TLogged* a = Make(owner, "A");
  Make(owner, "B");
  // A1 belongs to A, not to Owner. Owner therefore sees two insertions below, and A1 is freed
  // during A's teardown, after A's own line.
  Make(a, "A1");
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->FindComponent("b")->Name(), "B");
  EXPECT_EQ(a->ComponentIndex(), 0);
  EXPECT_EQ(owner->Seen, (std::vector<std::string>{"+", "+"}));  // inserted before naming

  owner->Free();
  EXPECT_EQ(Log(), (std::vector<std::string>{"free Owner TLogged", "free B TLogged", "free A TLogged",
                                              "free A1 TLogged"}));
}

TEST(Component, FreedComponentLeavesOwnerAndNotifiesWatchers) {
  Log().clear();
  System::TOwned<TLogged> owner(Make(nullptr, "Owner"));
  TLogged* a = Make(owner.get(), "A");
  TLogged* b = Make(owner.get(), "B");
  System::TOwned<TLogged> watcher(Make(nullptr, "Watcher"));
  // The watcher has no owner and owns nothing here, so this request is its only way to hear of A.
  // The owner and B hear without asking.
  watcher->FreeNotification(a);
  // Drops the entries left by creating A and B, so that only the removal is compared.
  owner->Seen.clear();
  b->Seen.clear();

  a->Free();
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(owner->Components(0), b);
  EXPECT_EQ(watcher->Seen, (std::vector<std::string>{"-A"}));
  EXPECT_EQ(owner->Seen, (std::vector<std::string>{"-A"}));
  EXPECT_EQ(b->Seen, (std::vector<std::string>{"-A"}));  // the owner passes the news on
  EXPECT_THROW(owner->Components(1), SysUtils::EListError);

  // Free notification is mutual: freeing the watcher first leaves nothing dangling.
  TLogged* c = Make(owner.get(), "C");
  watcher->FreeNotification(c);
  watcher.reset();
  c->Free();
}

TEST(Component, ComponentsLeavingInAnyOrderKeepTheOthersInOrder) {
  // Eight owned components A..H; the ones named are freed in that order, then the list is
  // read by index, by name and by position, and the rest freed with the owner (last first).
  struct {
    const char* Freed;
    // The names that must remain, in their original order.
    const char* Left;
  } cases[] = {
      {"", "ABCDEFGH"},
      {"H", "ABCDEFG"},          // from the end
      {"A", "BCDEFGH"},          // from the front
      {"CEG", "ABDFH"},          // holes between
      {"DEFGH", "ABC"},          // the end after the holes before it
      {"GFEDCB", "AH"},          // more than half
      {"BDFHACEG", ""},          // all of them
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Freed);
    Log().clear();
    TLogged* owner = Make(nullptr, "Owner");
    std::vector<TLogged*> made;
    for (char n = 'A'; n <= 'H'; ++n) made.push_back(Make(owner, std::string(1, n).c_str()));
    // The letter gives the index, so 'C' is made[2]. Each letter appears once in a case, because
    // the pointer is dead after Free.
    for (const char* p = c.Freed; *p; ++p) made[static_cast<std::size_t>(*p - 'A')]->Free();
    std::string left;
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      // Reading by index closes the holes and renumbers the slots. With C, E and G freed, D moves
      // from slot 3 to index 2, and ComponentIndex must agree.
      TComponent* k = owner->Components(i);
      left += k->Name();
      EXPECT_EQ(k->ComponentIndex(), i);
      EXPECT_EQ(owner->FindComponent(k->Name()), k);
    }
    EXPECT_EQ(left, c.Left);
    for (const char* p = c.Freed; *p; ++p) EXPECT_EQ(owner->FindComponent(std::string(1, *p)), nullptr);
    // A component made now goes at the end.
    TLogged* z = Make(owner, "Z");
    EXPECT_EQ(z->ComponentIndex(), owner->ComponentCount() - 1);
    // The components freed above have already logged their lines; only the owner's teardown is to
    // be compared.
    Log().clear();
    owner->Free();
    std::vector<std::string> expected{"free Owner TLogged", "free Z TLogged"};
    // Walks backwards with an unsigned index: the test comes before the decrement, so "ABC" gives
    // 2, 1, 0 and an empty string gives no step.
    for (std::size_t i = left.size(); i-- > 0;) expected.push_back("free " + std::string(1, left[i]) + " TLogged");
    EXPECT_EQ(Log(), expected);
  }
}

TEST(Component, NamesAreValidatedAndUniquePerOwner) {
  System::TOwned<TLogged> owner(Make(nullptr, "Owner"));
  TLogged* a = Make(owner.get(), "Edit1");
  TLogged* b = TLogged::Create(owner.get());
  // Names differing only in ASCII case count as the same name.
  EXPECT_THROW(b->SetName("EDIT1"), SysUtils::EComponentError);
  try {
    b->SetName("Edit1");
    FAIL();
  } catch (const SysUtils::EComponentError& e) {
    EXPECT_EQ(e.Message(), "A component named Edit1 already exists");
  }
  try {
    b->SetName("my name");
    FAIL();
  } catch (const SysUtils::EComponentError& e) {
    EXPECT_EQ(e.Message(), "'my name' is not a valid component name");
  }
  // The search for duplicates must leave out the component being renamed, or this would clash with
  // itself.
  a->SetName("edit1");  // a new spelling of its own name
  EXPECT_EQ(a->Name(), "edit1");
  b->SetName("Edit2");
  EXPECT_EQ(owner->FindComponent("EDIT2"), b);
  EXPECT_EQ(owner->FindComponent(""), nullptr);
  Log().clear();
}

TEST(Component, LoadingAndDesigningStates) {
  Log().clear();
  System::TOwned<TLogged> owner(Make(nullptr, "Owner"));
  TLogged* a = Make(owner.get(), "A");
  owner->BeginLoading();
  EXPECT_TRUE(a->IsLoading());
  // The owned component's Loaded runs before its owner's, as the log below shows.
  owner->EndLoading();
  EXPECT_FALSE(a->IsLoading());
  EXPECT_FALSE(owner->IsLoading());
  EXPECT_EQ(Log(), (std::vector<std::string>{"loaded A", "loaded Owner"}));
  // SetChildren is true by default, which is why the mark also reaches A.
  owner->SetDesigning(true);
  EXPECT_TRUE(a->IsDesigning());
  owner->SetDesignPos(10, 20);
  EXPECT_EQ(owner->DesignLeft(), 10);
  EXPECT_EQ(owner->DesignTop(), 20);
  Log().clear();
}

TEST(Persistent, AssignCopiesOrRaisesTheAssignmentError) {
  System::TOwned<TCopyable> a(TCopyable::Create());
  System::TOwned<TCopyable> b(TCopyable::Create());
  b->Value = 7;
  a->Assign(b.get());
  EXPECT_EQ(a->Value, 7);
  System::TOwned<TLogged> c(Make(nullptr, "C"));
  try {
    // TLogged is no TCopyable, so neither side knows how to copy; the message names the source
    // class first, then the target.
    a->Assign(c.get());
    FAIL();
  } catch (const SysUtils::EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TLogged to a TCopyable");
  }
  try {
    a->Assign(nullptr);
    FAIL();
  } catch (const SysUtils::EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a nil to a TCopyable");
  }
  Log().clear();
}

TEST(Registry, ClassesAndPalettePages) {
  // The palette is shared by the whole process, so it is emptied before the pages are compared.
  ClearPalette();
  RegisterComponents("NonVis", {TLogged::StaticClass()});
  RegisterComponents("Lumivexa", {TComponent::StaticClass()});
  RegisterComponents("nonvis", {TLogged::StaticClass()});  // same page, no duplicate
  // A page keeps the spelling of its first registration, so "nonvis" adds to "NonVis" without
  // renaming it.
  EXPECT_EQ(PalettePages(), (std::vector<std::string>{"NonVis", "Lumivexa"}));
  EXPECT_EQ(PaletteClasses("NONVIS"), (std::vector<TClass>{TLogged::StaticClass()}));
  EXPECT_EQ(PalettePageOf(TComponent::StaticClass()), "Lumivexa");
  // TCopyable is persistent but not a component, so the palette refuses it.
  EXPECT_THROW(RegisterComponents("X", {TCopyable::StaticClass()}), SysUtils::EComponentError);

  // No RegisterClass call was needed: RegisterComponents also enters its classes in the class
  // registry.
  EXPECT_EQ(GetClass("tlogged"), TLogged::StaticClass());
  EXPECT_EQ(GetClass("TNothing"), nullptr);
  try {
    FindClass("TNothing");
    FAIL();
  } catch (const SysUtils::EClassNotFound& e) {
    EXPECT_EQ(e.Message(), "Class TNothing not found");
  }
  // A class found by name creates instances through its factory, with their owner.
  System::TOwned<TLogged> owner(Make(nullptr, "Owner"));
  // The new component belongs to owner and is freed with it, so it needs no holder of its own.
  TComponent* made = CreateComponent(FindClass("TLogged"), owner.get());
  EXPECT_EQ(made->ClassType(), TLogged::StaticClass());
  EXPECT_EQ(made->Owner(), owner.get());
  UnRegisterClass(TLogged::StaticClass());
  EXPECT_EQ(GetClass("TLogged"), nullptr);
  ClearPalette();
  Log().clear();
}

TEST(ObjectCore, ClassIdentityAndFactoryProtocol) {
  EXPECT_EQ(TLogged::StaticClass()->Parent, TComponent::StaticClass());
  System::TOwned<TLogged> c(Make(nullptr, "C"));
  EXPECT_EQ(c->ClassName(), "TLogged");
  EXPECT_TRUE(c->InheritsFrom(TPersistent::StaticClass()));
  EXPECT_TRUE(c->InheritsFrom(System::TObject::StaticClass()));
  EXPECT_FALSE(c->InheritsFrom(TCopyable::StaticClass()));
  EXPECT_TRUE(System::Is<TComponent>(c.get()));
  // Constructors are protected: the factory is the only way in, and it runs AfterConstruction.
  static_assert(!std::is_constructible_v<TLogged, TComponent*>);
  static_assert(!std::is_default_constructible_v<TCopyable>);
  EXPECT_THROW(TNeedsArg::StaticClass()->CreateInstance(), System::Exception);
  // TPersistent's constructor is protected but takes no argument, so the factory can make a plain
  // instance.
  System::TOwned<System::TObject> plain(TPersistent::StaticClass()->CreateInstance());
  EXPECT_EQ(plain->ClassName(), "TPersistent");
  Log().clear();
}

}  // namespace
