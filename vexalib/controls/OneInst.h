// OneInst: TOneInstance, which makes the application single-instance: a second start
// hands its command-line parameters to the running instance and ends.
//
// The hand-over between processes:
// - The shared block is a POSIX shared-memory object of BlockSize (3018) bytes: at 0 the
//   process id of the first instance (4 bytes), at 4 the number of parameters (0..10), at
//   8 ten slots of 301 bytes, each a zero-terminated text of at most 300 characters. The
//   semaphore is a named POSIX semaphore (count 1 = unlocked). Their names hold the user
//   id and the executable's file name (InstanceNames); both are made with mode 0600, and
//   a block that is not this user's own is never used.
// - The first instance holds an exclusive flock on the block for its lifetime. A start
//   that gets that lock is the first instance, whether the block is new or was left by
//   an instance that died: a stale block is taken over at once.
// - A second start locks the semaphore (waiting at most LockWaitMs), writes its
//   parameters into the block, wakes the first instance through the first instance's
//   FIFO (a watcher thread there posts message WM_INSTANCESTARTED, which the main thread
//   dispatches), then locks again, which succeeds once the first instance has read the
//   block; it unlocks and ends. Either lock failing within the wait makes it a first
//   instance itself.
// - The first instance keeps the block mapped for its whole life and unlocks after each
//   message. It reads the block as outside input: the count is clamped to 0..10 and each
//   slot read up to its zero or 300 characters.
//
// The FIFO lies in the user's run-time directory ($XDG_RUNTIME_DIR when it is a private
// directory of this user, else /tmp/vexa-<uid>, made private), one per first instance.
// Main thread only, apart from the watcher thread, which only posts messages.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::OneInst {

VX_EXCEPTION(EOneInstance, SysUtils::Exception);

// The message that tells the first instance that parameters wait in the block.
inline constexpr uint32_t WM_INSTANCESTARTED = Messages::WM_USER + 300;  // 1324

inline constexpr int MaxParams = 10;
inline constexpr int MaxParamLength = 300;
inline constexpr std::size_t SlotSize = MaxParamLength + 1;
inline constexpr std::size_t BlockSize = 8 + MaxParams * SlotSize;  // 3018
inline constexpr int LockWaitMs = 10000;

// Writes the parameter count (at most 10) and the parameters (each cut to 300
// characters) into a block of BlockSize bytes; offset 0 is left alone.
void WriteParams(uint8_t* Block, const std::vector<std::string>& Params);
// The parameters of a block of BlockSize bytes: the count clamped to 0..10, each slot
// read up to its zero or 300 characters, never past the block.
std::vector<std::string> ReadParams(const uint8_t* Block);

struct TInstanceNames {
  std::string Block;      // the shared-memory object: "/vexa.<uid>.<exe>"
  std::string Semaphore;  // the block's name + "Sem"
};
// The names of the executable file name Exe (without directory) for user Uid; a long
// Exe is cut so that every name stays within the system's limit.
TInstanceNames InstanceNames(const std::string& Exe, uid_t Uid);

using TOnInstanceStarted = System::TEvent<void(System::TObject* Sender, Classes::TStringList* Params)>;

class TOneInstance : public Classes::TComponent {
  VX_CLASS(TOneInstance, Classes::TComponent);

 public:
  ~TOneInstance() override;
  // Raises EOneInstance "Drop only one of these components on your form !" when another
  // TOneInstance exists.
  void AfterConstruction() override;
  // Closes the block, the FIFO and its watcher, and the semaphore.
  void BeforeDestruction() override;

  bool ShowOnNewInstance() const noexcept { return FShowOnNewInstance; }
  void SetShowOnNewInstance(bool Value) noexcept { FShowOnNewInstance = Value; }
  // A second instance ends by std::exit(0) instead of terminating the application.
  bool UseHaltToExit() const noexcept { return FUseHaltToExit; }
  void SetUseHaltToExit(bool Value) noexcept { FUseHaltToExit = Value; }
  TOnInstanceStarted OnInstanceStarted;

  // The single-instance start (run once, at the end of loading the owner; not at design
  // time). A second instance that handed its parameters over terminates the application
  // (Messages::Application()->Terminate(): an application shows its main form only when
  // not terminated), or exits with UseHaltToExit. Raises EOneInstance "Unable to create
  // semaphore" when the first instance cannot make its semaphore.
  void Start();
  // True when this process runs the hand-over's receiving end.
  bool IsFirstInstance() const noexcept { return FFirst; }
  // The second instance handed its parameters over (the process is ending).
  bool HandedOver() const noexcept { return FHandedOver; }
  // Waits at most LockWaitMs for the semaphore (opening it by name once); true when had.
  bool Lock();
  void Unlock();
  // With ShowOnNewInstance the main form is restored and brought to the front; then
  // OnInstanceStarted(this, Params).
  virtual void InstanceStarted(Classes::TStringList* Params);

  void Dispatch(Messages::TMessage& Msg) override;

  static void DeclareProps(TypInfo::TPropDecl<TOneInstance>& p) {
    p.Prop<&TOneInstance::ShowOnNewInstance, &TOneInstance::SetShowOnNewInstance>("ShowOnNewInstance");
    p.Prop<&TOneInstance::UseHaltToExit, &TOneInstance::SetUseHaltToExit>("UseHaltToExit");
    p.Prop<&TOneInstance::OnInstanceStarted>("OnInstanceStarted");
  }

 protected:
  explicit TOneInstance(Classes::TComponent* AOwner);
  // Start, unless designing.
  void Loaded() override;

 private:
  class TState;
  bool SecondInstance();
  void BecomeFirst();
  void HandleInstanceStarted();
  void Close() noexcept;

  bool FShowOnNewInstance = true;
  bool FUseHaltToExit = false;
  bool FRegistered = false;
  bool FStarted = false;
  bool FFirst = false;
  bool FHandedOver = false;
  std::unique_ptr<TState> FState;
};

// Library shutdown: frees a TOneInstance that still exists.
void OneInstanceDone() noexcept;

// Registers TOneInstance on the palette page "NonVis".
void Register();

}  // namespace vexa::OneInst
