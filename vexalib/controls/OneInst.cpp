// OneInst: the single-instance hand-over through a POSIX shared-memory block, a named
// semaphore, a flock held by the first instance for its life, and a FIFO per first
// instance that a watcher thread turns into messages for the main thread.
//
// Start, in order:
// 1. Open (or create) the block, mode 0600; a block that is not this user's own, or is
//    open to others, is never used (the process runs alone, without a hand-over).
// 2. Try the block's flock without waiting. Had: this is the first instance (a block
//    whose lock was free is stale and taken over; one removed meanwhile is opened anew).
// 3. Not had: a live first instance exists; hand the parameters over (SecondInstance).
//    When that fails within the waits, become a first instance all the same.
// 4. First instance (BecomeFirst): size, map and clear the block, take a message handle,
//    make the FIFO and its watcher, make the semaphore (count 0), write the process id
//    at offset 0, unlock.
#include "vexalib/controls/OneInst.h"

#include <fcntl.h>
#include <poll.h>
#include <semaphore.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/util/Msgu.h"
#include "vexalib/util/MyLib.h"

namespace vexa::OneInst {

namespace {

TOneInstance* gInstance = nullptr;

// Keeps "/vexa.<uid>." + name + "Sem" (and glibc's "sem." in front) within NAME_MAX.
constexpr std::size_t cMaxExeName = 200;

int32_t Get32(const uint8_t* P) noexcept {
  int32_t v = 0;
  std::memcpy(&v, P, 4);
  return v;
}

void Put32(uint8_t* P, int32_t V) noexcept { std::memcpy(P, &V, 4); }

std::string ErrnoText() { return std::strerror(errno); }

void Report(const std::string& Text) { Msgu::SysError("TOneInstance: " + Text); }

// A directory that only this user can enter: not a link, owned by the effective user,
// no group or other permission bits. With Make a missing one is made.
bool IsPrivateDir(const std::string& Dir, bool Make) {
  if (Make) ::mkdir(Dir.c_str(), 0700);
  struct stat st {};
  if (::lstat(Dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Where the FIFOs live; "" when no private directory can be had.
std::string RuntimeDir() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg && IsPrivateDir(xdg, false)) return xdg;
  const std::string dir = "/tmp/vexa-" + std::to_string(::geteuid());
  return IsPrivateDir(dir, true) ? dir : std::string();
}

std::string FifoName(const std::string& Dir, const TInstanceNames& Names, int32_t Pid) {
  return Dir + Names.Block + "." + std::to_string(Pid) + ".wake";
}

// The monotonic deadline as a timespec for sem_clockwait.
timespec MonotonicTimespec(std::chrono::steady_clock::time_point T) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(T.time_since_epoch()).count();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  return ts;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The block

void WriteParams(uint8_t* Block, const std::vector<std::string>& Params) {
  const int n = static_cast<int>(std::min<std::size_t>(Params.size(), MaxParams));
  Put32(Block + 4, n);
  for (int i = 0; i < MaxParams; ++i) {
    uint8_t* slot = Block + 8 + static_cast<std::size_t>(i) * SlotSize;
    std::memset(slot, 0, SlotSize);
    if (i < n) {
      const std::string& p = Params[static_cast<std::size_t>(i)];
      std::memcpy(slot, p.data(), std::min<std::size_t>(p.size(), MaxParamLength));
    }
  }
}

std::vector<std::string> ReadParams(const uint8_t* Block) {
  const int n = std::clamp(Get32(Block + 4), 0, MaxParams);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    const char* slot = reinterpret_cast<const char*>(Block + 8 + static_cast<std::size_t>(i) * SlotSize);
    out.emplace_back(slot, ::strnlen(slot, MaxParamLength));
  }
  return out;
}

TInstanceNames InstanceNames(const std::string& Exe, uid_t Uid) {
  std::string exe = Exe.substr(0, cMaxExeName);
  std::replace(exe.begin(), exe.end(), '/', '_');
  TInstanceNames n;
  n.Block = "/vexa." + std::to_string(Uid) + "." + exe;
  n.Semaphore = n.Block + "Sem";
  return n;
}

// ---------------------------------------------------------------------------------------
// TOneInstance

class TOneInstance::TState {
 public:
  TInstanceNames Names;
  int BlockFd = -1;
  bool LockHeld = false;      // the block's flock (first instance)
  uint8_t* Block = nullptr;   // BlockSize bytes, mapped
  sem_t* Sem = nullptr;
  Messages::HWND Wnd = 0;
  std::string Fifo;
  int FifoFd = -1;
  int StopFd = -1;
  std::thread Watcher;
};

TOneInstance::TOneInstance(Classes::TComponent* AOwner) : TComponent(AOwner) {}

TOneInstance::~TOneInstance() = default;

void TOneInstance::AfterConstruction() {
  inherited::AfterConstruction();
  if (gInstance) throw EOneInstance("Drop only one of these components on your form !");
  gInstance = this;
  FRegistered = true;
}

void TOneInstance::BeforeDestruction() {
  Close();
  if (FRegistered) gInstance = nullptr;
  FRegistered = false;
  inherited::BeforeDestruction();
}

void TOneInstance::Loaded() {
  inherited::Loaded();
  if (!IsDesigning()) Start();
}

void TOneInstance::Start() {
  if (FStarted) return;
  FStarted = true;
  FState = std::make_unique<TState>();
  TState& s = *FState;
  s.Names = InstanceNames(FileSys::ExtractFileName(FileSys::GetModuleFileName()), ::geteuid());
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = ::shm_open(s.Names.Block.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      Report("cannot open the shared block " + s.Names.Block + ": " + ErrnoText());
      FFirst = true;
      return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
      ::close(fd);
      Report("the shared block " + s.Names.Block + " is not this user's own; the program runs alone");
      FFirst = true;
      return;
    }
    s.BlockFd = fd;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // A block removed by an instance that ended meanwhile: open the name anew.
      if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
        ::close(fd);
        s.BlockFd = -1;
        continue;
      }
      s.LockHeld = true;
      BecomeFirst();
      return;
    }
    if (errno != EWOULDBLOCK) {
      Report("cannot lock the shared block " + s.Names.Block + ": " + ErrnoText());
      FFirst = true;
      return;
    }
    if (!SecondInstance()) BecomeFirst();
    return;
  }
  FFirst = true;
}

bool TOneInstance::SecondInstance() {
  TState& s = *FState;
  if (!Lock()) return false;
  struct stat st {};
  if (::fstat(s.BlockFd, &st) != 0 || st.st_size < static_cast<off_t>(BlockSize)) {
    Unlock();
    return false;
  }
  void* map = ::mmap(nullptr, BlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, s.BlockFd, 0);
  if (map == MAP_FAILED) {
    Unlock();
    return false;
  }
  s.Block = static_cast<uint8_t*>(map);
  std::vector<std::string> params;
  for (int32_t i = 1; i <= std::min<int32_t>(MyLib::ParamCount(), MaxParams); ++i) params.push_back(MyLib::ParamStr(i));
  WriteParams(s.Block, params);

  // Wake the first instance through its FIFO; one that cannot be reached is gone.
  bool woken = false;
  const std::string dir = RuntimeDir();
  if (!dir.empty()) {
    const int fd = ::open(FifoName(dir, s.Names, Get32(s.Block)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && st.st_uid == ::geteuid()) {
        const char one = 1;
        woken = ::write(fd, &one, 1) == 1;
      }
      ::close(fd);
    }
  }
  if (!woken) {
    Unlock();
    return false;
  }
  // The first instance unlocks once it has read the block.
  if (!Lock()) return false;
  Unlock();
  Close();
  FHandedOver = true;
  if (FUseHaltToExit) std::exit(0);
  Messages::Application()->Terminate();
  return true;
}

void TOneInstance::BecomeFirst() {
  TState& s = *FState;
  FFirst = true;
  if (::ftruncate(s.BlockFd, static_cast<off_t>(BlockSize)) != 0) {
    Report("cannot size the shared block " + s.Names.Block + ": " + ErrnoText());
    return;
  }
  if (!s.Block) {
    void* map = ::mmap(nullptr, BlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, s.BlockFd, 0);
    if (map == MAP_FAILED) {
      Report("cannot map the shared block " + s.Names.Block + ": " + ErrnoText());
      return;
    }
    s.Block = static_cast<uint8_t*>(map);
  }
  std::memset(s.Block, 0, BlockSize);
  s.Wnd = Messages::AllocateHandle(this);

  const std::string dir = RuntimeDir();
  if (dir.empty()) {
    Report("no private run-time directory: later starts cannot reach this one");
  } else {
    s.Fifo = FifoName(dir, s.Names, static_cast<int32_t>(::getpid()));
    ::unlink(s.Fifo.c_str());
    if (::mkfifo(s.Fifo.c_str(), 0600) != 0) {
      Report("cannot make " + s.Fifo + ": " + ErrnoText());
      s.Fifo.clear();
    } else {
      // Opened for reading and writing, so that the FIFO never reports an end.
      s.FifoFd = ::open(s.Fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      s.StopFd = ::eventfd(0, EFD_CLOEXEC);
      if (s.FifoFd >= 0 && s.StopFd >= 0) {
        const Messages::HWND wnd = s.Wnd;
        const int fifo = s.FifoFd, stop = s.StopFd;
        s.Watcher = std::thread([wnd, fifo, stop] {
          pollfd p[2] = {{fifo, POLLIN, 0}, {stop, POLLIN, 0}};
          for (;;) {
            if (::poll(p, 2, -1) < 0) {
              if (errno == EINTR) continue;
              return;
            }
            if (p[1].revents != 0) return;
            char buf[64];
            const ssize_t n = ::read(fifo, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) Messages::PostMessage(wnd, WM_INSTANCESTARTED);
          }
        });
      }
    }
  }

  if (s.Sem) {
    Unlock();
    ::sem_close(s.Sem);
    s.Sem = nullptr;
  }
  ::sem_unlink(s.Names.Semaphore.c_str());
  sem_t* sem = ::sem_open(s.Names.Semaphore.c_str(), O_CREAT | O_EXCL, 0600, 0);
  if (sem == SEM_FAILED) throw EOneInstance("Unable to create semaphore");
  s.Sem = sem;
  Put32(s.Block, static_cast<int32_t>(::getpid()));
  Unlock();
}

bool TOneInstance::Lock() {
  if (!FState) return false;
  TState& s = *FState;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LockWaitMs);
  // A first instance that is still starting has no semaphore yet: try again until the
  // deadline.
  while (!s.Sem) {
    sem_t* sem = ::sem_open(s.Names.Semaphore.c_str(), 0);
    if (sem != SEM_FAILED) {
      s.Sem = sem;
      break;
    }
    if (errno != ENOENT || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const timespec ts = MonotonicTimespec(deadline);
  for (;;) {
    if (::sem_clockwait(s.Sem, CLOCK_MONOTONIC, &ts) == 0) return true;
    if (errno != EINTR) return false;
  }
}

void TOneInstance::Unlock() {
  if (!FState || !FState->Sem) return;
  // The count never passes 1.
  int value = 0;
  if (::sem_getvalue(FState->Sem, &value) == 0 && value > 0) return;
  ::sem_post(FState->Sem);
}

void TOneInstance::Dispatch(Messages::TMessage& Msg) {
  if (Msg.Msg == WM_INSTANCESTARTED && FState && FState->Wnd != 0) {
    HandleInstanceStarted();
    return;
  }
  inherited::Dispatch(Msg);
}

void TOneInstance::HandleInstanceStarted() {
  if (!FState->Block) return;
  System::TOwned<Classes::TStringList> list(Classes::TStringList::Create());
  for (const std::string& p : ReadParams(FState->Block)) list->Add(p);
  // The block stays mapped for the next start; the semaphore is unlocked however the
  // handler ends.
  System::TScopeExit unlock([this]() noexcept { Unlock(); });
  InstanceStarted(list.get());
}

void TOneInstance::InstanceStarted(Classes::TStringList* Params) {
  if (FShowOnNewInstance) {
    if (Forms::TForm* f = Forms::MainForm()) {
      if (f->WindowState() == Forms::wsMinimized) f->SetWindowState(Forms::wsNormal);
      if (f->Visible()) f->BringToFront();
    }
  }
  OnInstanceStarted(this, Params);
}

void TOneInstance::Close() noexcept {
  if (!FState) return;
  TState& s = *FState;
  if (s.Watcher.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(s.StopFd, &one, sizeof one);
    s.Watcher.join();
  }
  if (s.Wnd) Messages::ReleaseHandle(s.Wnd);
  if (s.FifoFd >= 0) ::close(s.FifoFd);
  if (s.StopFd >= 0) ::close(s.StopFd);
  if (!s.Fifo.empty()) ::unlink(s.Fifo.c_str());
  // The names go with the first instance that still owns them (no later start took the
  // block over), so that the next start begins afresh.
  const bool owner = s.LockHeld && s.Block && Get32(s.Block) == static_cast<int32_t>(::getpid());
  if (s.Sem) ::sem_close(s.Sem);
  if (owner) {
    ::sem_unlink(s.Names.Semaphore.c_str());
    ::shm_unlink(s.Names.Block.c_str());
  }
  if (s.Block) ::munmap(s.Block, BlockSize);
  if (s.BlockFd >= 0) ::close(s.BlockFd);
  FState.reset();
}

void OneInstanceDone() noexcept {
  if (gInstance) gInstance->Free();
}

void Register() { Classes::RegisterComponents("NonVis", {TOneInstance::StaticClass()}); }

}  // namespace vexa::OneInst
