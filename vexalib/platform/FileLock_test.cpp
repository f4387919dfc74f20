/*
 * Runs TFileLock against real files in a temporary directory: the lock file's name, the bounded
 * wait, the release and the case where no lock is taken. Contention comes from two holders in one
 * process and from a forked child, since an flock belongs to an open file description, not to a
 * process. The child signals through a pipe, so the parent starts waiting only once the lock is
 * held.
 */
#include "vexalib/platform/FileLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "vexalib/platform/OsError.h"
#include "vexalib/platform/TestTemp.h"

namespace vexa::FileLock {
namespace {

TEST(FileLockTest, LockFileLiesBesideTheFileAndFitsAnyName) {
  TestTemp::TTempDir Tmp{"filelock"};
  EXPECT_EQ(LockFileName(Tmp.File("app.INI")), Tmp.File("app.INI.lock"));
  // With the 5 bytes of ".lock" this name would exceed one directory entry, so it takes the hashed
  // form: 64 + 17 + 5 = 86 bytes.
  const std::string Long(255, 'n');
  const std::string Lock = LockFileName(Tmp.File(Long));
  EXPECT_EQ(Lock.substr(0, Tmp.Path().size() + 1), Tmp.Path() + "/");
  EXPECT_LE(Lock.size() - Tmp.Path().size() - 1, 255u);
  EXPECT_NE(Lock, LockFileName(Tmp.File(std::string(254, 'n') + "m")));  // names differing only at the end
  const TFileLock L(Tmp.File(Long));
  EXPECT_TRUE(L.Locked());
}

TEST(FileLockTest, SecondHolderWaitsBoundedAndGetsTheLockOnceItIsFree) {
  TestTemp::TTempDir Tmp{"filelock"};
  const std::string Name = Tmp.File("app.INI");
  {
    const TFileLock First(Name);
    try {
      const TFileLock Second(Name, 20);
      ADD_FAILURE() << "the lock was had twice";
    } catch (const EFileLockTimeout& E) {
      EXPECT_EQ(E.ErrorCode, OsError::ERROR_SHARING_VIOLATION);
      EXPECT_NE(E.Message().find(Name), std::string::npos) << E.Message();
    }
  }
  // A wait of 0 still makes one attempt, which succeeds because First's scope has ended.
  const TFileLock Again(Name, 0);
  EXPECT_TRUE(Again.Locked());
}

TEST(FileLockTest, LockOfAProcessThatEndsIsReleasedAndAWaiterGetsIt) {
  TestTemp::TTempDir Tmp{"filelock"};
  const std::string Name = Tmp.File("app.INI");
  int Pipe[2];
  ASSERT_EQ(::pipe(Pipe), 0);
  const pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    // Takes the lock, tells the parent, holds it a while and ends without releasing it.
    const TFileLock Held(Name);
    const char C = 'x';
    (void)!::write(Pipe[1], &C, 1);
    ::usleep(100 * 1000);
    ::_exit(0);
  }
  ::close(Pipe[1]);
  char C = 0;
  // Blocks until the child holds the lock; if the child died first, the read would give 0 instead
  // of hanging.
  ASSERT_EQ(::read(Pipe[0], &C, 1), 1);
  ::close(Pipe[0]);
  const TFileLock Waiter(Name);  // waits (up to the default bound) instead of failing
  EXPECT_TRUE(Waiter.Locked());
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
}

TEST(FileLockTest, NoLockWhereNoLockFileCanBeMade) {
  TestTemp::TTempDir Tmp{"filelock"};
  const TFileLock L(Tmp.File("missing/app.INI"));
  EXPECT_FALSE(L.Locked());
}

}  // namespace
}  // namespace vexa::FileLock
