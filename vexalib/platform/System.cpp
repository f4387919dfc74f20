#include "vexalib/platform/System.h"

#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "vexalib/platform/Messages.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VEXA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VEXA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VEXA_POISON(p, n) ((void)(p), (void)(n))
#define VEXA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace vexa::System {

TClassInfo::TClassInfo(const char* AName, TClass AParent, TFactory AFactory, TDeclare ADeclare, bool AAbstract)
    : Name(AName), Parent(AParent), Factory(AFactory), Declare(ADeclare), Abstract(AAbstract) {}

TClassInfo::~TClassInfo() = default;

bool TClassInfo::InheritsFrom(TClass AClass) const noexcept {
  for (TClass c = this; c; c = c->Parent)
    if (c == AClass) return true;
  return false;
}

TObject* TClassInfo::CreateInstance(TObject* AOwner) const {
  if (Abstract) throw Exception(std::string("Cannot create an instance of the abstract class ") + Name);
  if (!Factory) throw Exception(std::string("The class ") + Name + " cannot be created without arguments");
  TObject* obj = Factory(AOwner);
  if (!obj) throw Exception(std::string("The class ") + Name + " cannot be created without arguments");
  return obj;
}

TObject::~TObject() = default;

TClass TObject::StaticClass() {
  static const TClassInfo info("TObject", nullptr, nullptr, &TypInfo::detail::DeclareOwnProps<TObject>, false);
  return &info;
}

void TObject::Free() noexcept {
  // BeforeDestruction may not throw (nothing does out of destruction); a failure that
  // still escapes ends the program, as any exception escaping a destructor would.
  BeforeDestruction();
  delete this;
}

// ---------------------------------------------------------------------------------------
// Small-object pool
//
// One range of address space is reserved at the first allocation (no memory behind it)
// and made usable 1 MiB at a time as slabs are needed. A slab is 64 KiB, aligned to its
// size, so a block finds its slab by masking its address; the slab's first 64 bytes are its
// header. A slab serves one size class: never-used blocks are taken from its bump pointer,
// freed ones from its free list (linked through their first word). The slabs of a class
// that have room form a list. A slab that becomes empty leaves it for the list of empty
// slabs, which any class takes from, newest first; an empty slab unused for DecayNs goes
// back to the system (its pages dropped with madvise), beyond the KeepEmpty newest. That
// check runs whenever a slab empties or a new one is needed: a load that follows the
// freeing of a tree reuses its memory, and memory no load asks for again returns.
//
// The pool belongs to the thread that first asks it for a block (the main thread, for the
// object trees), and takes no lock on that thread. Another thread that asks for a block gets
// none (its objects come from the heap); a block freed on another thread is put on a locked
// list, which the owner empties at its next allocation or free.

namespace detail {
char* GSmallBase = nullptr;
char* GSmallEnd = nullptr;
}  // namespace detail

namespace {

constexpr std::size_t SlabSize = std::size_t(64) << 10;
constexpr std::size_t SlabHeader = 64;
constexpr std::size_t PageSize = 4096;  // the header's page stays when a slab's pages go back
constexpr std::size_t CommitStep = std::size_t(1) << 20;
constexpr std::size_t ClassCount = SmallBlockMax / 16;
constexpr std::size_t KeepEmpty = 16;
constexpr int64_t DecayNs = 1000000000;

struct TSlab {
  void* Free;   // freed blocks
  char* Bump;   // the first never-used block
  TSlab* Next;  // in the class's list of slabs with room, or in a list of empty slabs
  TSlab* Prev;
  int64_t EmptySince;  // when it became empty (monotonic ns)
  uint32_t Live;  // blocks in use
  uint32_t Block;  // block size
  uint16_t Class;
  bool Listed;  // in its class's list
};
static_assert(sizeof(TSlab) <= SlabHeader);

// A list of slabs with both ends.
struct TSlabList {
  TSlab* Head = nullptr;
  TSlab* Tail = nullptr;
  std::size_t Count = 0;
  void PushFront(TSlab* S) noexcept {
    S->Prev = nullptr;
    S->Next = Head;
    (Head ? Head->Prev : Tail) = S;
    Head = S;
    ++Count;
  }
  void Remove(TSlab* S) noexcept {
    (S->Prev ? S->Prev->Next : Head) = S->Next;
    (S->Next ? S->Next->Prev : Tail) = S->Prev;
    S->Next = S->Prev = nullptr;
    --Count;
  }
};

struct TSmallPool {
  char* Reserved = nullptr;  // the reserved range
  std::size_t ReservedSize = 0;
  char* Committed = nullptr;  // usable up to here
  char* Top = nullptr;  // slabs handed out up to here
  TSlabList Room[ClassCount];  // per class: the slabs with room
  TSlabList Empty;  // empty slabs with their pages, newest first
  TSlabList Released;  // empty slabs whose pages went back
  std::size_t Slabs = 0;
  std::size_t Blocks = 0;
  pthread_t Owner{};  // the thread the pool serves, set with Reserved
};

// Blocks freed on other threads, linked through their first word, for the owner to free.
struct TRemoteFrees {
  std::atomic<bool> Pending{false};
  std::mutex Mutex;
  void* Head = nullptr;
};

// Constant-initialized: objects made and freed by static constructors and destructors find it.
constinit TSmallPool GPool;
constinit TRemoteFrees GRemote;
// Set, with the owner, by the first thread that asks (reserved or not).
constinit std::atomic<bool> GTried{false};
constinit std::mutex GClaim;

int64_t NowNs() noexcept {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool Reserve() {
  // As much address space as the system grants, from 64 GiB down: none of it is memory yet.
  for (std::size_t size = std::size_t(64) << 30; size >= (std::size_t(256) << 20); size /= 4) {
    void* p = ::mmap(nullptr, size + SlabSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) continue;
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto aligned = (at + SlabSize - 1) & ~(SlabSize - 1);
    GPool.Reserved = reinterpret_cast<char*>(aligned);
    GPool.ReservedSize = size;
    GPool.Committed = GPool.Top = GPool.Reserved;
    GPool.Owner = ::pthread_self();
    detail::GSmallBase = GPool.Reserved;
    detail::GSmallEnd = GPool.Reserved + size;
    return true;
  }
  return false;
}

void Release(TSlab* S) noexcept {
  GPool.Empty.Remove(S);
  ::madvise(reinterpret_cast<char*>(S) + PageSize, SlabSize - PageSize, MADV_DONTNEED);
  GPool.Released.PushFront(S);
}

// The empty slabs unused since before Before go back, beyond the Keep newest.
void ReleaseEmpty(int64_t Before, std::size_t Keep) noexcept {
  while (GPool.Empty.Count > Keep && GPool.Empty.Tail->EmptySince < Before) Release(GPool.Empty.Tail);
}

TSlab* NewSlab(std::size_t Class) noexcept {
  TSlab* s = nullptr;
  if (GPool.Empty.Head) {
    s = GPool.Empty.Head;
    GPool.Empty.Remove(s);
  } else if (GPool.Released.Head) {
    s = GPool.Released.Head;
    GPool.Released.Remove(s);
  } else {
    if (!GPool.Reserved) return nullptr;
    if (GPool.Top + SlabSize > GPool.Reserved + GPool.ReservedSize) return nullptr;
    if (GPool.Top + SlabSize > GPool.Committed) {
      if (::mprotect(GPool.Committed, CommitStep, PROT_READ | PROT_WRITE) != 0) return nullptr;
      GPool.Committed += CommitStep;
    }
    s = reinterpret_cast<TSlab*>(GPool.Top);
    GPool.Top += SlabSize;
  }
  if (GPool.Empty.Count > KeepEmpty) ReleaseEmpty(NowNs() - DecayNs, KeepEmpty);
  ++GPool.Slabs;
  s->Free = nullptr;
  s->Bump = reinterpret_cast<char*>(s) + SlabHeader;
  s->Live = 0;
  s->Block = static_cast<uint32_t>((Class + 1) * 16);
  s->Class = static_cast<uint16_t>(Class);
  VEXA_UNPOISON(s->Bump, SlabSize - SlabHeader);
  GPool.Room[Class].PushFront(s);
  s->Listed = true;
  return s;
}

bool HasRoom(const TSlab* S) noexcept {
  return S->Free || S->Bump + S->Block <= reinterpret_cast<const char*>(S) + SlabSize;
}

// Whether the calling thread owns the pool (which then has its range).
bool OnOwner() noexcept { return GPool.Reserved && ::pthread_equal(GPool.Owner, ::pthread_self()); }

// The first thread that asks becomes the owner.
bool Claim() noexcept {
  std::lock_guard lock(GClaim);
  if (!GTried.load(std::memory_order_relaxed)) {
    Reserve();
    GTried.store(true, std::memory_order_release);
  }
  return OnOwner();
}

void FreeHere(void* P) noexcept;

// The owner frees what other threads gave back.
void DrainRemote() noexcept {
  void* p;
  {
    std::lock_guard lock(GRemote.Mutex);
    p = GRemote.Head;
    GRemote.Head = nullptr;
    GRemote.Pending.store(false, std::memory_order_relaxed);
  }
  while (p) {
    void* next = *static_cast<void**>(p);
    FreeHere(p);
    p = next;
  }
}

}  // namespace

void* SmallAlloc(std::size_t Size) noexcept {
  if (Size > SmallBlockMax) return nullptr;
  if (!GTried.load(std::memory_order_acquire) ? !Claim() : !OnOwner()) return nullptr;
  if (GRemote.Pending.load(std::memory_order_relaxed)) DrainRemote();
  const std::size_t c = Size == 0 ? 0 : (Size - 1) / 16;
  TSlab* s = GPool.Room[c].Head;
  if (!s && !(s = NewSlab(c))) return nullptr;
  void* p;
  if (s->Free) {
    p = s->Free;
    VEXA_UNPOISON(p, s->Block);
    s->Free = *static_cast<void**>(p);
  } else {
    p = s->Bump;
    s->Bump += s->Block;
  }
  ++s->Live;
  ++GPool.Blocks;
  if (!HasRoom(s)) {
    GPool.Room[c].Remove(s);
    s->Listed = false;
  }
  return p;
}

void SmallFree(void* P) noexcept {
  if (!OnOwner()) {
    std::lock_guard lock(GRemote.Mutex);
    *static_cast<void**>(P) = GRemote.Head;
    GRemote.Head = P;
    GRemote.Pending.store(true, std::memory_order_relaxed);
    return;
  }
  if (GRemote.Pending.load(std::memory_order_relaxed)) DrainRemote();
  FreeHere(P);
}

namespace {

void FreeHere(void* P) noexcept {
  auto* s = reinterpret_cast<TSlab*>(reinterpret_cast<std::uintptr_t>(P) & ~(SlabSize - 1));
  *static_cast<void**>(P) = s->Free;
  s->Free = P;
  VEXA_POISON(P, s->Block);
  --GPool.Blocks;
  if (--s->Live == 0) {
    if (s->Listed) GPool.Room[s->Class].Remove(s);
    s->Listed = false;
    --GPool.Slabs;
    const int64_t now = NowNs();
    s->EmptySince = now;
    GPool.Empty.PushFront(s);
    if (GPool.Empty.Count > KeepEmpty) ReleaseEmpty(now - DecayNs, KeepEmpty);
    return;
  }
  if (!s->Listed) {
    GPool.Room[s->Class].PushFront(s);
    s->Listed = true;
  }
}

}  // namespace

void SmallPoolTrim() noexcept {
  if (!GTried.load(std::memory_order_acquire) || !OnOwner()) return;
  if (GRemote.Pending.load(std::memory_order_relaxed)) DrainRemote();
  ReleaseEmpty(INT64_MAX, 0);
}

TSmallPoolStats SmallPoolStats() noexcept { return {GPool.Slabs, GPool.Empty.Count, GPool.Blocks}; }

void TObject::Dispatch(Messages::TMessage& Msg) { DefaultHandler(Msg); }

void TObject::DefaultHandler(Messages::TMessage& /*Msg*/) {}

}  // namespace vexa::System
