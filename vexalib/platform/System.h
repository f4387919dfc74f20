// System: the root of the class tree and the language-level types every module shares.
//
// Every class of the system derives from TObject. A class that takes part in class
// identity, published properties or factory creation names itself with VX_CLASS(Self,
// Parent) at the top of its body; that gives it a class info record (name, parent,
// factory, published properties) and a static Create(...) that constructs the object and
// then runs AfterConstruction(). Objects are destroyed with Free(), which runs the
// virtual BeforeDestruction() while the object is still whole and then deletes it.
//
// Also here: the method pointer TMethod and typed events, the base Exception, the counted
// short string ShortString<N>, the 64-bit Comp and Currency float types and TSet<E>.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vexa::System {
struct TClassInfo;
}
namespace vexa::TypInfo {
class TPropList;
struct TPropInfo;
struct TTypeInfo;
namespace detail {
template <class C>
void DeclareOwnProps(TPropList& AOut, const System::TClassInfo* AClass);
}
}  // namespace vexa::TypInfo

namespace vexa::Messages {
struct TMessage;
}

namespace vexa::System {

class TObject;
struct TClassInfo;
// A class reference: the class info record of a class.
using TClass = const TClassInfo*;

// The class info record. One exists per class named with VX_CLASS; it lives as long as
// the process. The published property list is computed on first use, once.
struct TClassInfo {
  using TFactory = TObject* (*)(TObject* AOwner);
  using TDeclare = void (*)(TypInfo::TPropList&, TClass);

  TClassInfo(const char* AName, TClass AParent, TFactory AFactory, TDeclare ADeclare, bool AAbstract);
  ~TClassInfo();
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  const char* Name;
  TClass Parent;
  TFactory Factory;  // null for classes that cannot be created without arguments
  TDeclare Declare;  // adds the class's own published properties and methods
  bool Abstract;

  // Published methods (TPropDecl::Method): the event code of the method named AName
  // (ignoring ASCII case), or null; the name of the method whose event code is ACode, or "".
  using TCode = void (*)();
  TCode MethodAddress(std::string_view AName) const;
  std::string MethodName(TCode ACode) const;

  bool InheritsFrom(TClass AClass) const noexcept;
  // Inherited properties first, then the class's own in declaration order.
  const TypInfo::TPropList& Props() const {
    const TypInfo::TPropList* ready = FPropsReady.load(std::memory_order_acquire);
    return ready ? *ready : BuildProps();
  }
  // Creates an instance through the class's factory; AOwner is the owner for components.
  TObject* CreateInstance(TObject* AOwner = nullptr) const;

 private:
  const TypInfo::TPropList& BuildProps() const;
  mutable std::once_flag FPropsOnce;
  mutable std::unique_ptr<TypInfo::TPropList> FProps;
  mutable std::atomic<const TypInfo::TPropList*> FPropsReady{nullptr};
};

// Gives the generated factories access to protected constructors.
struct TAccess {
  template <class T, class... A>
  static constexpr bool Constructible = requires(A&&... a) { new T(std::forward<A>(a)...); };

  template <class T, class... A>
  static T* New(A&&... a);
};

class TObject {
 public:
  TObject() = default;
  virtual ~TObject();
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  static TClass StaticClass();
  virtual TClass ClassType() const { return StaticClass(); }
  std::string ClassName() const { return ClassType()->Name; }
  bool InheritsFrom(TClass AClass) const noexcept { return ClassType()->InheritsFrom(AClass); }

  // Runs once after the factory constructed the object; virtual calls reach the whole object.
  virtual void AfterConstruction() {}
  // Runs in Free() before the object is deleted, while it is still whole.
  virtual void BeforeDestruction() {}
  // Destroys the object: BeforeDestruction(), then delete.
  void Free() noexcept;

  // Message dispatch by number: a class handles the numbers it knows and passes the rest
  // to its parent class's Dispatch; TObject's passes them to DefaultHandler.
  virtual void Dispatch(Messages::TMessage& Msg);
  virtual void DefaultHandler(Messages::TMessage& Msg);

  using TOwnerArg = void;  // components take their owner as creation argument
};

// A class that keeps storage of a size known per class right behind its objects declares
// `template <class T> static void BeforeNew()`: New calls it, for the class T being made,
// just before the allocation, so that the class's operator new can take that storage in
// the same allocation.
template <class T, class... A>
T* TAccess::New(A&&... a) {
  if constexpr (requires { T::template BeforeNew<T>(); }) T::template BeforeNew<T>();
  T* obj = new T(std::forward<A>(a)...);
  try {
    obj->AfterConstruction();
  } catch (...) {
    obj->Free();
    throw;
  }
  return obj;
}

// Frees an object when it is not null.
inline void FreeObject(TObject* AObject) noexcept {
  if (AObject) AObject->Free();
}
template <class T>
void FreeAndNil(T*& AObject) noexcept {
  T* obj = AObject;
  AObject = nullptr;
  FreeObject(obj);
}

struct TFreeDeleter {
  void operator()(TObject* AObject) const noexcept { FreeObject(AObject); }
};
// Sole ownership of a TObject that is released with Free().
template <class T>
using TOwned = std::unique_ptr<T, TFreeDeleter>;

template <class T>
bool Is(const TObject* AObject) noexcept {
  return AObject && AObject->InheritsFrom(T::StaticClass());
}

namespace detail {
template <class C>
TObject* NewOf(TObject* AOwner);
}

// Names a class: use as the first line of the class body. Leaves the access private.
#define VX_CLASS(Cls, Parent)                                                                  \
 public:                                                                                        \
  using inherited = Parent;                                                                     \
  static ::vexa::System::TClass StaticClass() {                                                 \
    static const ::vexa::System::TClassInfo info(#Cls, Parent::StaticClass(),                  \
                                                  &::vexa::System::detail::NewOf<Cls>,          \
                                                  &::vexa::TypInfo::detail::DeclareOwnProps<Cls>, \
                                                  std::is_abstract_v<Cls>);                     \
    return &info;                                                                               \
  }                                                                                             \
  ::vexa::System::TClass ClassType() const override { return StaticClass(); }                 \
  template <class... A>                                                                         \
  static Cls* Create(A&&... a) {                                                                \
    return ::vexa::System::TAccess::New<Cls>(std::forward<A>(a)...);                            \
  }                                                                                             \
                                                                                                \
 private:                                                                                       \
  friend struct ::vexa::System::TAccess

// ---------------------------------------------------------------------------------------
// Small-object pool

// Blocks of up to SmallBlockMax bytes in size classes of 16 bytes, carved from 64 KiB slabs
// of one reserved address range, for classes that make many small objects (their operator
// new and delete). Each block is freed on its own; a slab whose blocks are all free serves
// any size class next, and its pages go back to the operating system once it stayed unused
// for a second (beyond a few kept). The pool serves the thread that first asks it (the main
// thread, which makes the object trees): other threads get no block and take the heap, and
// a block they free goes back through a locked list that the owning thread empties next.
constexpr std::size_t SmallBlockMax = 1024;
// A block of at least Size bytes, 16-byte aligned; null when Size is above SmallBlockMax or
// the pool has no room (the caller then takes the heap).
void* SmallAlloc(std::size_t Size) noexcept;
// Gives back a block SmallAlloc returned.
void SmallFree(void* P) noexcept;
namespace detail {
extern char* GSmallBase;
extern char* GSmallEnd;
}  // namespace detail
// Whether P lies in the pool's range (a block of SmallAlloc's).
inline bool SmallOwns(const void* P) noexcept {
  const char* p = static_cast<const char*>(P);
  return p >= detail::GSmallBase && p < detail::GSmallEnd;
}
// Gives the pages of every empty slab back to the operating system now.
void SmallPoolTrim() noexcept;
// The pool's figures: slabs in use, empty slabs that keep their pages, blocks in use.
struct TSmallPoolStats {
  std::size_t Slabs = 0, EmptyKept = 0, Blocks = 0;
};
TSmallPoolStats SmallPoolStats() noexcept;

// ---------------------------------------------------------------------------------------
// Exceptions

// The base of the system's exceptions: a message text.
class Exception : public std::exception {
 public:
  explicit Exception(std::string AMessage) : FMessage(std::move(AMessage)) {}
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string AMessage) { FMessage = std::move(AMessage); }
  const char* what() const noexcept override { return FMessage.c_str(); }
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  std::string FMessage;
};

// Declares an exception class with the constructors of its parent.
#define VX_EXCEPTION(Name, Parent)                                    \
  class Name : public Parent {                                        \
    using TParentException = Parent;                                  \
                                                                      \
   public:                                                            \
    using TParentException::TParentException;                         \
    const char* ClassName() const noexcept override { return #Name; } \
  }

// ---------------------------------------------------------------------------------------
// Method pointers and events

using TCodePtr = void (*)();

// A method pointer: the code of a member function thunk and the object it is bound to.
struct TMethod {
  TCodePtr Code = nullptr;
  void* Data = nullptr;
  bool Assigned() const noexcept { return Code != nullptr; }
  friend bool operator==(const TMethod&, const TMethod&) = default;
};

template <class Sig>
class TEvent;

// A typed event. Empty by default; calling an empty event does nothing and returns R{}.
template <class R, class... A>
class TEvent<R(A...)> {
 public:
  using TThunk = R (*)(void*, A...);

  TEvent() = default;
  TEvent(std::nullptr_t) {}
  explicit TEvent(const TMethod& AMethod) : FMethod(AMethod) {}
  TEvent(TThunk AThunk, void* AData) : FMethod{reinterpret_cast<TCodePtr>(AThunk), AData} {}

  const TMethod& Method() const noexcept { return FMethod; }
  bool Assigned() const noexcept { return FMethod.Code != nullptr; }
  explicit operator bool() const noexcept { return Assigned(); }

  R operator()(A... a) const {
    if (!FMethod.Code) {
      if constexpr (std::is_void_v<R>)
        return;
      else
        return R{};
    }
    return reinterpret_cast<TThunk>(FMethod.Code)(FMethod.Data, std::forward<A>(a)...);
  }

  friend bool operator==(const TEvent&, const TEvent&) = default;

 private:
  TMethod FMethod;
};

namespace detail {
template <class M>
struct TMemberFn;
template <class C, class R, class... A>
struct TMemberFn<R (C::*)(A...)> {
  using Class = C;
  using Event = TEvent<R(A...)>;
};
template <class C, class R, class... A>
struct TMemberFn<R (C::*)(A...) const> {
  using Class = const C;
  using Event = TEvent<R(A...)>;
};
template <auto Member, class C, class R, class... A>
R Thunk(void* AData, A... a) {
  return (static_cast<C*>(AData)->*Member)(std::forward<A>(a)...);
}
template <auto Member, class C, class E>
struct TThunkOf;
template <auto Member, class C, class R, class... A>
struct TThunkOf<Member, C, TEvent<R(A...)>> {
  static constexpr typename TEvent<R(A...)>::TThunk Value = &Thunk<Member, C, R, A...>;
};
}  // namespace detail

// Binds a member function to an object: MakeEvent<&TForm1::EditChange>(form).
template <auto Member>
auto MakeEvent(typename detail::TMemberFn<decltype(Member)>::Class* AObject) {
  using F = detail::TMemberFn<decltype(Member)>;
  using E = typename F::Event;
  using C = std::remove_const_t<typename F::Class>;
  return E(detail::TThunkOf<Member, C, E>::Value, const_cast<C*>(AObject));
}

using TNotifyEvent = TEvent<void(TObject* Sender)>;

// ---------------------------------------------------------------------------------------
// Counted short strings

// A counted string of at most N characters kept as a length byte and N bytes; the bytes
// after the text are always zero. Assigning a longer text keeps its first N characters.
template <int N>
class ShortString {
  static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");

 public:
  static constexpr int Capacity = N;

  ShortString() = default;
  ShortString(std::string_view AText) { Assign(AText); }
  ShortString(const char* AText) { Assign(AText); }
  ShortString(const std::string& AText) { Assign(AText); }
  ShortString& operator=(std::string_view AText) {
    Assign(AText);
    return *this;
  }
  ShortString& operator=(const char* AText) { return *this = std::string_view(AText); }
  ShortString& operator=(const std::string& AText) { return *this = std::string_view(AText); }

  void Assign(std::string_view AText) {
    std::size_t n = AText.size() < std::size_t(N) ? AText.size() : std::size_t(N);
    std::memmove(FData, AText.data(), n);
    std::memset(FData + n, 0, N - n);
    FLength = static_cast<uint8_t>(n);
  }
  int Length() const noexcept { return FLength; }
  bool Empty() const noexcept { return FLength == 0; }
  std::string_view View() const noexcept { return std::string_view(FData, FLength); }
  std::string Str() const { return std::string(FData, FLength); }
  operator std::string() const { return Str(); }
  const char* Data() const noexcept { return FData; }

  friend bool operator==(const ShortString& a, const ShortString& b) noexcept { return a.View() == b.View(); }
  friend bool operator==(const ShortString& a, std::string_view b) noexcept { return a.View() == b; }
  friend bool operator==(const ShortString& a, const char* b) noexcept { return a.View() == std::string_view(b); }
  friend bool operator==(const ShortString& a, const std::string& b) noexcept { return a.View() == b; }

 private:
  uint8_t FLength = 0;
  char FData[N] = {};
};

// ---------------------------------------------------------------------------------------
// 64-bit float types of the property system

// A 64-bit integer used as a float type: values are whole numbers.
struct Comp {
  int64_t Value = 0;
  Comp() = default;
  explicit Comp(int64_t AValue) : Value(AValue) {}
  friend bool operator==(const Comp&, const Comp&) = default;
};

// A fixed-point number with four decimals kept as a 64-bit integer scaled by 10000.
struct Currency {
  int64_t Scaled = 0;
  static Currency FromScaled(int64_t AScaled) {
    Currency c;
    c.Scaled = AScaled;
    return c;
  }
  long double Value() const noexcept { return static_cast<long double>(Scaled) / 10000.0L; }
  friend bool operator==(const Currency&, const Currency&) = default;
};

// ---------------------------------------------------------------------------------------
// Sets

// An integer subrange Lo..Hi as the element type of a set.
template <int Lo, int Hi>
struct TSubrange {
  static_assert(Lo <= Hi);
  static constexpr int Low = Lo;
  static constexpr int High = Hi;
};

namespace detail {
constexpr int CountNames(const char* AList) {
  int n = 0;
  bool any = false;
  for (const char* p = AList; *p; ++p) {
    if (*p == ',')
      ++n;
    else if (*p != ' ' && *p != '\t' && *p != '\n')
      any = true;
  }
  return any ? n + 1 : 0;
}

template <class E>
struct TSetElem;
template <class E>
  requires std::is_enum_v<E>
struct TSetElem<E> {
  static constexpr int Low = 0;
  static constexpr int Count = vxEnumCount(static_cast<E*>(nullptr));
  static constexpr int Ord(E e) { return static_cast<int>(e); }
};
template <int Lo, int Hi>
struct TSetElem<TSubrange<Lo, Hi>> {
  static constexpr int Low = Lo;
  static constexpr int Count = Hi - Lo + 1;
  static constexpr int Ord(int v) { return v; }
};
}  // namespace detail

// A set of at most 32 elements of an enumeration or an integer subrange. Bit i of the mask
// stands for the i-th element from the lowest.
template <class E>
class TSet {
  using Elem = detail::TSetElem<E>;
  static_assert(Elem::Count >= 1 && Elem::Count <= 32, "a set has 1 to 32 elements");

 public:
  using ElementType = E;
  using value_type = std::conditional_t<std::is_enum_v<E>, E, int>;
  static constexpr int Count = Elem::Count;
  static constexpr uint32_t FullMask = Count == 32 ? 0xFFFFFFFFu : ((1u << Count) - 1u);

  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<value_type> AItems) {
    for (auto e : AItems) Include(e);
  }
  static constexpr TSet FromMask(uint32_t AMask) {
    TSet s;
    s.FBits = AMask & FullMask;
    return s;
  }
  constexpr uint32_t Mask() const noexcept { return FBits; }
  constexpr bool Contains(value_type e) const noexcept {
    int i = Elem::Ord(e) - Elem::Low;
    return i >= 0 && i < Count && (FBits >> i) & 1u;
  }
  constexpr TSet& Include(value_type e) noexcept {
    int i = Elem::Ord(e) - Elem::Low;
    if (i >= 0 && i < Count) FBits |= 1u << i;
    return *this;
  }
  constexpr TSet& Exclude(value_type e) noexcept {
    int i = Elem::Ord(e) - Elem::Low;
    if (i >= 0 && i < Count) FBits &= ~(1u << i);
    return *this;
  }
  constexpr bool Empty() const noexcept { return FBits == 0; }
  friend constexpr TSet operator+(TSet a, TSet b) noexcept { return FromMask(a.FBits | b.FBits); }
  friend constexpr TSet operator-(TSet a, TSet b) noexcept { return FromMask(a.FBits & ~b.FBits); }
  friend constexpr TSet operator*(TSet a, TSet b) noexcept { return FromMask(a.FBits & b.FBits); }
  friend constexpr bool operator==(TSet, TSet) = default;

 private:
  uint32_t FBits = 0;
};

}  // namespace vexa::System

// Declares an enumeration whose value names the type information publishes:
// VX_ENUM(TBrowseMode, bmShort, bmLong). Values run from 0 in the order given.
#define VX_ENUM(Name, ...)                                                          \
  enum Name : uint8_t { __VA_ARGS__ };                                              \
  [[maybe_unused]] constexpr int vxEnumCount(Name*) { return ::vexa::System::detail::CountNames(#__VA_ARGS__); } \
  [[maybe_unused]] inline const ::vexa::TypInfo::TTypeInfo* vxEnumTypeInfo(Name*) { \
    static const ::vexa::TypInfo::TTypeInfo* info =                                 \
        ::vexa::TypInfo::MakeEnumTypeInfo(#Name, #__VA_ARGS__);                      \
    return info;                                                                    \
  }

#include "vexalib/platform/TypInfo.h"
