/*
 * Exercises the single-instance hand-over at two levels: the block's encoding and names inside the
 * test process, then whole starts in forked children. A TProgram stands for one running
 * application; its constructor loads a form and thereby runs Start. Processes meet through a
 * temporary directory: the first instance creates "ready" once it can be reached and writes
 * "received" after serving, so the parent waits for that file, and later for the child's end,
 * before reading results. Other outcomes travel as exit codes. Shared-memory and semaphore names
 * outlive a killed process, so the fixture uses a fresh executable name per test and removes both
 * names afterwards.
 */
#include "vexalib/controls/OneInst.h"

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/Msgu.h"
#include "vexalib/util/MyLib.h"

namespace vexa::OneInst {
namespace {

using TestTemp::ReadAll;
using Clock = std::chrono::steady_clock;

TEST(OneInstBlockTest, ElevenParametersGiveTenAndLongOnesAreCut) {
  std::vector<uint8_t> block(BlockSize, 0xEE);
  std::vector<std::string> params;
  for (int i = 1; i <= 11; ++i) params.push_back("p" + std::to_string(i));
  // Index 2 held "p3". Of its 350 characters 300 are copied into a 301-byte slot, so the last byte
  // stays zero and ends the text.
  params[2] = std::string(350, 'x');
  WriteParams(block.data(), params);
  EXPECT_EQ(block[0], 0xEE) << "offset 0 belongs to the first instance";
  const std::vector<std::string> got = ReadParams(block.data());
  ASSERT_EQ(got.size(), 10u);
  EXPECT_EQ(got[0], "p1");
  EXPECT_EQ(got[2], std::string(300, 'x'));
  EXPECT_EQ(got[9], "p10");
  // Writing an empty list over a full block must reset the count to 0, or the previous start's ten
  // texts would be read again.
  WriteParams(block.data(), {});
  EXPECT_TRUE(ReadParams(block.data()).empty());
}

TEST(OneInstBlockTest, AHostileBlockIsReadWithinItsBounds) {
  // Exactly BlockSize bytes, no zero anywhere: every slot is read to 300 characters and
  // the count is clamped (AddressSanitizer sees any read past the end).
  std::unique_ptr<uint8_t[]> block(new uint8_t[BlockSize]);
  // The clamp turns 99 into 10 and -5 into 0, and leaves 10 as it is. The count is stored after
  // the fill, which covers offset 4 too.
  for (int32_t count : {99, -5, 10}) {
    std::memset(block.get(), 'y', BlockSize);
    std::memcpy(block.get() + 4, &count, 4);
    const std::vector<std::string> got = ReadParams(block.get());
    EXPECT_EQ(got.size(), count < 0 ? 0u : 10u) << count;
    for (const std::string& p : got) EXPECT_EQ(p, std::string(300, 'y'));
  }
}

TEST(OneInstBlockTest, NamesBelongToTheUser) {
  const TInstanceNames a = InstanceNames("lab", 1000), b = InstanceNames("lab", 1001);
  EXPECT_EQ(a.Block, "/vexa.1000.lab");
  EXPECT_EQ(a.Semaphore, "/vexa.1000.labSem");
  EXPECT_NE(a.Block, b.Block);
  // The name is cut to 200 characters, so this gives 11 for "/vexa.1000.", 200 for the name and 3
  // for "Sem": 214 in all.
  EXPECT_LE(InstanceNames(std::string(400, 'n'), 1000).Semaphore.size(), 250u);
}

// ---------------------------------------------------------------------------------------
// Between processes. Each test gives the program a name of its own (so parallel runs
// never meet) and forks the instances; a child reports by its exit code and by files.

int RunChild(const std::function<int()>& Body) {
  // An exception must not leave the child's body, since the frames above it are copies of the
  // parent's test runner. 99 is a code that no body here returns itself.
  try {
    return Body();
  } catch (...) {
    return 99;
  }
}

pid_t Fork(const std::function<int()>& Body) {
  const pid_t pid = ::fork();
  // The body returns before _exit, so its locals are destroyed and a TProgram closes its instance.
  // _exit then skips the exit handlers and stdio buffers copied from the parent, and keeps the
  // child from running on into the remaining tests.
  if (pid == 0) ::_exit(RunChild(Body));
  return pid;
}

// Reaps the child. A normal end gives its own code, a death by signal 128 plus the signal number
// (SIGKILL is 9, so 137), and a failed wait -1.
int ExitCode(pid_t Pid) {
  int status = 0;
  if (::waitpid(Pid, &status, 0) != Pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Polls every 10 ms and gives up after 30 s, so a child that died early fails the test instead of
// hanging it. It looks at existence alone, not at whether the content is complete.
bool WaitForFile(const std::string& Name) {
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (!FileSys::FileExists(Name)) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void Touch(const std::string& Name) { std::ofstream(Name) << "1"; }

// The program's form with its TOneInstance, started as a loaded form starts it.
struct TProgram {
  System::TOwned<Forms::TForm> Form{Forms::TForm::Create(nullptr)};
  TOneInstance* One = nullptr;
  std::vector<std::vector<std::string>> Received;

  explicit TProgram(std::vector<std::string> Args = {}, bool Halt = false) {
    // Takes the place of the program name at index 0, because SecondInstance hands over parameters
    // from index 1. It is inserted before the pointers are collected, as an insertion can move the
    // strings.
    Args.insert(Args.begin(), "lab");
    std::vector<const char*> argv;
    for (const std::string& a : Args) argv.push_back(a.c_str());
    MyLib::SetParams(static_cast<int>(argv.size()), argv.data());
    One = TOneInstance::Create(Form.get());
    // The switch and the event have to be set before EndLoading: Start reads FUseHaltToExit during
    // loading, and a hand-over could arrive soon after.
    One->SetUseHaltToExit(Halt);
    One->OnInstanceStarted = System::MakeEvent<&TProgram::Started>(this);
    Form->BeginLoading();
    // Leads to Loaded and so to Start. In a second instance this blocks until the first has
    // answered, and with Halt it does not return, because the process exits inside it.
    Form->EndLoading();
  }
  void Started(System::TObject*, Classes::TStringList* Params) {
    std::vector<std::string> p;
    // The texts are copied, since HandleInstanceStarted owns the list and frees it after the
    // event.
    for (int i = 0; i < Params->Count(); ++i) p.push_back(Params->Strings(i));
    Received.push_back(p);
  }
  // Runs the message loop until N hand-overs arrived (at most 30 s).
  void Serve(std::size_t N) {
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (Received.size() < N && Clock::now() < end) Messages::Application()->HandleMessage(100);
  }
};

class OneInstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldModule = FileSys::GetModuleFileName();
    // The process id separates parallel test programs, and the counter separates the tests within
    // one.
    Exe = "onei" + std::to_string(::getpid()) + "x" + std::to_string(++Counter);
    // Start builds its names from the module's file name, so this is what makes the children use
    // the same Exe as the fixture.
    FileSys::SetModuleFileName(Tmp.File(Exe));
    ::mkdir(Tmp.File("run").c_str(), 0700);
    Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([](const std::string&) {}));
  }
  void TearDown() override {
    // A first instance ended by a signal never reaches Close, so its names would otherwise remain.
    const TInstanceNames n = InstanceNames(Exe, ::geteuid());
    ::shm_unlink(n.Block.c_str());
    ::sem_unlink(n.Semaphore.c_str());
    Msgu::SetMsgProc(Msgu::mpSysError, nullptr);
    MyLib::SetParams(0, nullptr);
    FileSys::SetModuleFileName(FOldModule);
  }
  // A first instance in a child: reports "ready", serves N starts, writes what it got.
  pid_t FirstInstance(std::size_t N) {
    return Fork([this, N] {
      TProgram p;
      if (!p.One->IsFirstInstance()) return 1;
      // Start has returned by now, so the semaphore exists with count 1 and the FIFO is being
      // watched; a later start need not wait for either.
      Touch(Tmp.File("ready"));
      p.Serve(N);
      std::ofstream out(Tmp.File("received"));
      for (const auto& list : p.Received) {
        // Every parameter ends in "|" and every start in a line break, so a start without
        // parameters shows as an empty line.
        for (const std::string& s : list) out << s << "|";
        out << "\n";
      }
      return 0;
    });
  }
  // A later start in a child: 0 when it handed over and ended, 2 when it ran as the first.
  // With Halt it must end inside the start (std::exit(0)); getting back from it is 4.
  pid_t LaterStart(std::vector<std::string> Args, bool Halt = false) {
    return Fork([Args, Halt] {
      TProgram p(Args, Halt);
      if (Halt) return 4;
      if (p.One->HandedOver() && !p.One->IsFirstInstance() && Messages::Application()->Terminated()) return 0;
      return p.One->IsFirstInstance() ? 2 : 3;
    });
  }

  TestTemp::TTempDir Tmp{"oneinst"};
  // Declared after Tmp, whose path it needs. SetUp makes the directory with mode 0700, as
  // RuntimeDir does not create a missing XDG_RUNTIME_DIR and would fall back to /tmp.
  TestTemp::TEnvScope Runtime{"XDG_RUNTIME_DIR", Tmp.File("run")};
  std::string Exe;
  // Static because googletest builds a new fixture object for each test.
  static inline int Counter = 0;

 private:
  std::string FOldModule;
};

TEST_F(OneInstTest, LaterStartsHandTheirParametersToTheFirstAndEnd) {
  // Six starts follow: two files, eleven parameters, none, the Halt one, and the two concurrent
  // ones. The child ends its loop after the sixth.
  const pid_t first = FirstInstance(6);
  ASSERT_TRUE(WaitForFile(Tmp.File("ready")));
  EXPECT_EQ(ExitCode(LaterStart({"a.vxf", "b.vxf"})), 0);
  std::vector<std::string> eleven;
  for (int i = 1; i <= 11; ++i) eleven.push_back("f" + std::to_string(i));
  EXPECT_EQ(ExitCode(LaterStart(eleven)), 0);
  // A third start: the first instance still has its block mapped.
  EXPECT_EQ(ExitCode(LaterStart({})), 0);
  EXPECT_EQ(ExitCode(LaterStart({"halt.vxf"}, true)), 0);
  // Two starts at once take turns on the semaphore; neither is lost.
  const pid_t x = LaterStart({"x.vxf"}), y = LaterStart({"y.vxf"});
  EXPECT_EQ(ExitCode(x), 0);
  EXPECT_EQ(ExitCode(y), 0);
  // The first instance writes "received" and removes its names on its way out, so both are checked
  // after it has ended.
  ASSERT_EQ(ExitCode(first), 0);
  const std::string got = ReadAll(Tmp.File("received"));
  const std::string head = "a.vxf|b.vxf|\nf1|f2|f3|f4|f5|f6|f7|f8|f9|f10|\n\nhalt.vxf|\n";
  EXPECT_EQ(got.substr(0, head.size()), head);
  EXPECT_TRUE(got.substr(head.size()) == "x.vxf|\ny.vxf|\n" || got.substr(head.size()) == "y.vxf|\nx.vxf|\n") << got;
  // The first instance took its names with it.
  EXPECT_LT(::shm_open(InstanceNames(Exe, ::geteuid()).Block.c_str(), O_RDONLY, 0), 0);
}

TEST_F(OneInstTest, TheBlockOfAKilledFirstInstanceIsTakenOverAtOnce) {
  const pid_t first = FirstInstance(1);
  ASSERT_TRUE(WaitForFile(Tmp.File("ready")));
  ::kill(first, SIGKILL);
  // Waiting for the death matters: the kernel drops the flock with the process, and the next start
  // must find it free while block and semaphore still exist.
  ASSERT_EQ(ExitCode(first), 128 + SIGKILL);
  const auto start = Clock::now();
  EXPECT_EQ(ExitCode(LaterStart({"x.vxf"})), 2) << "the later start runs as the first instance";
  // 10000 / 2000 gives 5 seconds, half the semaphore wait, which leaves room for a slow fork and
  // still detects a start that waited.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(LockWaitMs / 2000)) << "without the 10-second wait";
}

TEST_F(OneInstTest, AnotherUsersBlockIsNotTouched) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a second user";
  const pid_t first = FirstInstance(1);
  ASSERT_TRUE(WaitForFile(Tmp.File("ready")));
  const TInstanceNames mine = InstanceNames(Exe, 0);
  const int fd = ::shm_open(mine.Block.c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The snapshot includes the process id at offset 0, so a takeover would show as well as written
  // parameters.
  std::vector<char> before(BlockSize);
  ASSERT_EQ(::pread(fd, before.data(), BlockSize, 0), static_cast<ssize_t>(BlockSize));

  const std::string theirs = Tmp.File("theirs");
  ::mkdir(theirs.c_str(), 0700);
  ::chmod(Tmp.Path().c_str(), 0711);  // the other user passes through to a directory of its own
  const pid_t other = Fork([&] {
    TestTemp::TUnprivileged user(theirs);
    if (!user.Why().empty()) return 10;
    TestTemp::TEnvScope run("XDG_RUNTIME_DIR", theirs);
    // The first user's block can be neither read nor written.
    if (::shm_open(mine.Block.c_str(), O_RDONLY, 0) >= 0 || errno != EACCES) return 11;
    if (::shm_open(mine.Block.c_str(), O_RDWR, 0) >= 0) return 12;
    // InstanceNames puts the effective user id in the name, so this start gets a block of its own
    // and becomes a first instance there.
    TProgram p({"intruder.vxf"});
    const bool alone = p.One->IsFirstInstance() && !p.One->HandedOver();
    return alone ? 0 : 13;
  });
  const int rc = ExitCode(other);
  if (rc == 10) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(rc, 0);
  std::vector<char> after(BlockSize);
  ASSERT_EQ(::pread(fd, after.data(), BlockSize, 0), static_cast<ssize_t>(BlockSize));
  ::close(fd);
  EXPECT_EQ(before, after);
  ::kill(first, SIGTERM);
  ExitCode(first);
  // TearDown clears the names of the effective user alone, so those for user id 65534 are removed
  // here.
  const TInstanceNames nobody = InstanceNames(Exe, 65534);
  ::shm_unlink(nobody.Block.c_str());
  ::sem_unlink(nobody.Semaphore.c_str());
}

TEST_F(OneInstTest, ABlockPlantedByAnotherUserIsNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a second user";
  const std::string block = InstanceNames(Exe, 0).Block;
  const std::string theirs = Tmp.File("theirs");
  ::mkdir(theirs.c_str(), 0700);
  ::chmod(Tmp.Path().c_str(), 0711);
  const pid_t planter = Fork([&] {
    TestTemp::TUnprivileged user(theirs);
    if (!user.Why().empty()) return 10;
    const int fd = ::shm_open(block.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    // The umask may strip bits from the mode given to shm_open; fchmod sets 0666 regardless.
    if (fd < 0 || ::fchmod(fd, 0666) != 0) return 11;
    ::close(fd);
    return 0;
  });
  const int rc = ExitCode(planter);
  if (rc == 10) GTEST_SKIP() << "cannot run as an unprivileged user here";
  ASSERT_EQ(rc, 0);
  std::vector<std::string> reports;
  // Replaces the silent handler from SetUp, so that the refusal can be checked. TearDown removes
  // it again.
  Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([&](const std::string& T) { reports.push_back(T); }));
  {
    // The inner scope ends the program before the checks, so they also cover Close, which must
    // leave a block it never locked in place.
    TProgram p({"a.vxf"});
    EXPECT_TRUE(p.One->IsFirstInstance());
    EXPECT_FALSE(p.One->HandedOver());
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("is not this user's own"), std::string::npos) << reports[0];
  struct stat st {};
  const int fd = ::shm_open(block.c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fstat(fd, &st), 0);
  ::close(fd);
  // A new shared-memory object has size 0, and BecomeFirst would have grown it to 3018 bytes.
  EXPECT_EQ(st.st_size, 0) << "nothing was written into it";
}

TEST_F(OneInstTest, OnlyOneComponentMayExist) {
  System::TOwned<TOneInstance> one(TOneInstance::Create(nullptr));
  try {
    TOneInstance::Create(nullptr);
    ADD_FAILURE() << "a second component was made";
  } catch (const EOneInstance& E) {
    EXPECT_EQ(E.Message(), "Drop only one of these components on your form !");
  }
  // Destroying the registered component clears gInstance; without that the next Create would raise
  // as well.
  one.reset();
  System::TOwned<TOneInstance> again(TOneInstance::Create(nullptr));
  EXPECT_FALSE(again->IsFirstInstance()) << "not started before loading";
}

TEST_F(OneInstTest, IsRegisteredOnTheNonVisPage) {
  const bool empty = Classes::PalettePages().empty();
  Register();
  EXPECT_EQ(Classes::PalettePageOf(TOneInstance::StaticClass()), "NonVis");
  // The palette is shared by the whole test program, so it is cleared only when this test was the
  // one to fill it.
  if (empty) Classes::ClearPalette();
  Classes::UnRegisterClass(TOneInstance::StaticClass());
}

}  // namespace
}  // namespace vexa::OneInst
