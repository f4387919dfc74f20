/*
 * Exercises the numbered file handles of Iou against real files in a temporary directory. The
 * fixture routes mpSysError messages into Errors, so a test can compare the reports as well as the
 * return codes, and its teardown fails a test that leaves a handle open. The handle table is
 * shared by the whole process, so teardown also stops the module, and the next test begins without
 * a table. Most tests open a file with IOInit, work through the handle it returns and release it
 * with IODone, while file contents are checked through separate standard streams.
 */
#include "vexalib/config/Iou.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vexalib/platform/Streams.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/Msgu.h"

namespace {

using namespace vexa;
using namespace vexa::Iou;

class IouTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([this](const std::string& T) { Errors.push_back(T); }));
  }
  void TearDown() override {
    // Counted before IOStop, which empties the table and would hide a handle left open.
    EXPECT_EQ(IOUsedCount(), 0) << "a test left a handle open";
    IOStop();
    Msgu::SetMsgProc(Msgu::mpSysError, nullptr);
  }
  std::string P(const std::string& Name) const { return Tmp.File(Name); }
  static std::string Read(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }
  static void Write(const std::string& Path, const std::string& Data) {
    std::ofstream(Path, std::ios::binary) << Data;
  }

  TestTemp::TTempDir Tmp{"iou"};
  std::vector<std::string> Errors;
};

TEST_F(IouTest, WritesReachTheFileAtOnceAndReadBack) {
  int32_t H = 0;
  ASSERT_EQ(IOInit(P("a.txt"), ioCreate, H), ioOK);
  EXPECT_EQ(H, 1);
  // The length 3 limits the text to "abc"; the line ending is added on top of it.
  EXPECT_EQ(IOWriteLine(H, "abcdef", 3), ioOK);
  // Seen by another reader before the handle is released: nothing waits in a buffer.
  EXPECT_EQ(Read(P("a.txt")), "abc\r\n");
  EXPECT_EQ(IOWriteString(H, "xy"), ioOK);
  EXPECT_EQ(IOPut(H, 'z'), ioOK);
  EXPECT_EQ(IOWrite(H, "12", 2), ioOK);
  EXPECT_EQ(IOWriteStringLine(H, "end"), ioOK);
  EXPECT_EQ(Read(P("a.txt")), "abc\r\nxyz12end\r\n");
  EXPECT_EQ(IODone(H), ioOK);
  EXPECT_EQ(H, 0);

  ASSERT_EQ(IOInit(P("a.txt"), ioOpenRead, H), ioOK);
  uint8_t B = 0;
  EXPECT_EQ(IOGet(H, B), ioOK);
  EXPECT_EQ(B, 'a');
  char Buf[8] = {};
  int32_t Count = -1;
  // IOGet has already consumed 'a', so these four bytes start at offset 1 and take the line ending
  // with them, leaving the next read at "xyz12end".
  EXPECT_EQ(IORead(H, Buf, 4, Count), ioOK);
  EXPECT_EQ(Count, 4);
  EXPECT_EQ(std::string(Buf, 4), "bc\r\n");
  std::string Line;
  EXPECT_EQ(IOReadLine(H, Line, 255), ioOK);
  EXPECT_EQ(Line, "xyz12end");
  // At the end of the file IOReadLine and IOGet answer ioReadError, but IORead answers ioOK with a
  // Count of 0, so block readers must look at Count.
  EXPECT_EQ(IOReadLine(H, Line, 255), ioReadError);
  EXPECT_EQ(Line, "");
  EXPECT_EQ(IOGet(H, B), ioReadError);
  EXPECT_EQ(IORead(H, Buf, 4, Count), ioOK);
  EXPECT_EQ(Count, 0);
  EXPECT_EQ(IODone(H), ioOK);
}

TEST_F(IouTest, LinesSurviveAProcessThatDiesWithoutClosing) {
  const std::string Name = P("died.log");
  // The child must end through _exit on both paths: returning would run the fixture's teardown and
  // the removal of the temporary directory in the child too.
  const pid_t Pid = ::fork();
  ASSERT_GE(Pid, 0);
  if (Pid == 0) {
    int32_t H = 0;
    if (IOInit(Name, ioCreate, H) != ioOK) ::_exit(2);
    for (int i = 0; i < 3; ++i) IOWriteStringLine(H, "line " + std::to_string(i));
    ::_exit(0);  // no IODone, no destructors
  }
  int Status = 0;
  // Waiting first ensures that the child has finished writing before the file is read.
  ASSERT_EQ(::waitpid(Pid, &Status, 0), Pid);
  ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  EXPECT_EQ(Read(Name), "line 0\r\nline 1\r\nline 2\r\n");
}

TEST_F(IouTest, ReadLineKeepsWholeLinesAndCountsThemRight) {
  const std::string L253(253, 'a'), L254(254, 'b'), L255(255, 'c'), L300(300, 'd');
  // The 300-character line ends in a lone LF, the CR LF after it makes an empty line, and "last"
  // has no line ending.
  Write(P("long.txt"), L253 + "\r\n" + L254 + "\r\n" + L255 + "\r\n" + L300 + "\n\r\nlast");
  struct {
    int MaxLen;
    // A line holds at most MaxLen - 1 characters, and no more than 254 however large MaxLen is: 4
    // gives "aaa", 1000 still gives 254. The rest of a long line is dropped, not returned as
    // another line, so each case yields six entries, even for MaxLen 0.
    std::vector<std::string> Lines;
  } Cases[] = {
      {255, {L253, L254, std::string(254, 'c'), std::string(254, 'd'), "", "last"}},
      {1000, {L253, L254, std::string(254, 'c'), std::string(254, 'd'), "", "last"}},
      {4, {"aaa", "bbb", "ccc", "ddd", "", "las"}},
      {0, {"", "", "", "", "", ""}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.MaxLen);
    int32_t H = 0;
    ASSERT_EQ(IOInit(P("long.txt"), ioOpenRead, H), ioOK);
    std::vector<std::string> Got;
    std::string Line;
    while (IOReadLine(H, Line, C.MaxLen) == ioOK) Got.push_back(Line);
    EXPECT_EQ(Got, C.Lines);
    IODone(H);
  }
}

TEST_F(IouTest, HandlesAreCheckedAndTheTableHoldsOneHundred) {
  uint8_t B = 0;
  int32_t Count = 0;
  int32_t None = 0;
  // No table yet, out of range, free slot.
  EXPECT_EQ(IOGet(1, B), ioInvalidHandle);
  EXPECT_EQ(IODone(None), ioInvalidHandle);
  std::vector<int32_t> Hs(IOMaxHandles);
  for (int i = 0; i < IOMaxHandles; ++i) {
    ASSERT_EQ(IOInit(P("f" + std::to_string(i)), ioCreate, Hs[i]), ioOK);
    EXPECT_EQ(Hs[i], i + 1);
  }
  // The starting value 77 shows that a failed IOInit sets the handle to 0 itself.
  int32_t Extra = 77;
  EXPECT_EQ(IOInit(P("extra"), ioCreate, Extra), ioNoFreeSlot);
  EXPECT_EQ(Extra, 0);
  // Valid handles run from 1 to 100, so these values lie just below, well below and just above the
  // range.
  for (int32_t Bad : {0, -1, 101}) {
    EXPECT_EQ(IOGet(Bad, B), ioInvalidHandle);
    EXPECT_EQ(IOPut(Bad, B), ioInvalidHandle);
    EXPECT_EQ(IORead(Bad, &B, 1, Count), ioInvalidHandle);
    EXPECT_EQ(IOReset(Bad), ioInvalidHandle);
    EXPECT_EQ(IOGetPropInt(Bad, ipSize), 0);
  }
  EXPECT_EQ(IOReset(50), ioOK);
  // IODone sets its argument to 0, so the calls below name the slot by the literal 50.
  int32_t H50 = 50;
  EXPECT_EQ(IODone(H50), ioOK);
  // For a freed slot the reset and property calls answer ioNotInUse, whereas the calls that
  // transfer data answer ioInvalidHandle.
  EXPECT_EQ(IOReset(50), ioNotInUse);
  EXPECT_EQ(IOSetPropInt(50, ipUserLong, 1), ioNotInUse);
  bool Eof = false;
  EXPECT_EQ(IOGetProp(50, ipEof, &Eof), ioNotInUse);
  EXPECT_EQ(IOPut(50, 1), ioInvalidHandle);
  EXPECT_EQ(IOWrite(50, "x", 1), ioInvalidHandle);
  // The first free slot is taken again.
  int32_t Again = 0;
  EXPECT_EQ(IOInit(P("again"), ioCreate, Again), ioOK);
  EXPECT_EQ(Again, 50);
  EXPECT_EQ(IOUsedCount(), IOMaxHandles);
  // Stopping releases all one hundred open handles and the table itself, which is why handle 1 is
  // then invalid rather than not in use.
  IOStop();
  EXPECT_EQ(IOUsedCount(), 0);
  EXPECT_EQ(IOReset(1), ioInvalidHandle);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(IouTest, OpeningAMissingFileRaisesTheFileError) {
  int32_t H = 5;
  // A file that cannot be opened raises an exception instead of returning a code; the handle is
  // still cleared and no slot stays taken.
  EXPECT_THROW(IOInit(P("missing"), ioOpenRead, H), SysUtils::EFOpenError);
  EXPECT_EQ(H, 0);
  EXPECT_THROW(IOInit(P("no/such/dir/x"), ioCreate, H), SysUtils::EFCreateError);
  EXPECT_EQ(IOUsedCount(), 0);
}

TEST_F(IouTest, PropertiesFollowTheirTable) {
  Write(P("p.txt"), "0123456789");
  int32_t H = 0;
  ASSERT_EQ(IOInit(P("p.txt"), ioOpenReadWrite, H), ioOK);
  EXPECT_EQ(IOGetPropInt(H, ipSize), 10);
  EXPECT_EQ(IOGetPropInt(H, ipPosition), 0);
  EXPECT_EQ(IOGetPropInt(H, ipEof), 0);
  EXPECT_EQ(IOSetPropInt(H, ipPosition, 10), ioOK);
  EXPECT_EQ(IOGetPropInt(H, ipEof), 1);
  EXPECT_EQ(IOSetPropInt(H, ipPosition, 4), ioOK);
  uint8_t B = 0;
  EXPECT_EQ(IOGet(H, B), ioOK);
  EXPECT_EQ(B, '4');
  // Truncation cuts at the current position, not at the value passed: seeking to 4 and reading one
  // byte leaves position 5, so five bytes remain and the next write lands behind them.
  EXPECT_EQ(IOSetPropInt(H, ipTruncate, 0), ioOK);
  EXPECT_EQ(Read(P("p.txt")), "01234");
  EXPECT_EQ(IOPut(H, 'X'), ioOK);
  EXPECT_EQ(Read(P("p.txt")), "01234X");

  uint16_t Err = 9;
  EXPECT_EQ(IOGetProp(H, ipError, &Err), ioOK);
  EXPECT_EQ(Err, 0);
  std::string Text;
  EXPECT_EQ(IOGetProp(H, ipName, &Text), ioOK);
  EXPECT_EQ(Text, "not yet");
  Classes::TFileStream* S = nullptr;
  EXPECT_EQ(IOGetProp(H, ipStream, &S), ioOK);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->Size(), 6);
  // The value 300 is accepted even for ipUserByte, and none of these codes leaves an error on the
  // handle.
  for (int Code : {ipUserLong, ipUserByte, ipNoEffect, ipFlush}) EXPECT_EQ(IOSetPropInt(H, Code, 300), ioOK);
  EXPECT_EQ(IOGetError(H), ioOK);

  int32_t V = 0;
  EXPECT_EQ(IOGetProp(H, 99, &V), ioBadGetProp);
  EXPECT_EQ(IOGetProp(H, ipUserLong, &V), ioBadGetProp);  // set-only
  EXPECT_EQ(IOSetProp(H, 98, &V), ioBadSetProp);
  EXPECT_EQ(IOSetProp(H, ipSize, &V), ioBadSetProp);  // read-only
  EXPECT_EQ(Errors, (std::vector<std::string>{"IOGetProp: invalid property 99", "IOGetProp: invalid property 3",
                                              "IOSetProp: invalid property 98", "IOSetProp: invalid property 7"}));
  // Cleared so that the comparison below sees only the message from IORead.
  Errors.clear();

  char Big[70000];
  int32_t Count = 0;
  EXPECT_EQ(IOSetPropInt(H, ipPosition, 0), ioOK);
  // An oversized request is reported but still carried out: it returns ioOK and the six bytes the
  // file has.
  EXPECT_EQ(IORead(H, Big, 70000, Count), ioOK);
  EXPECT_EQ(Count, 6);
  EXPECT_EQ(Errors, std::vector<std::string>{"IORead: size too big - 70000"});
  EXPECT_EQ(IOSync(H), ioOK);
  IODone(H);
}

TEST_F(IouTest, WriteOnReadOnlyHandleReportsFewerBytes) {
  Write(P("ro.txt"), "abc");
  int32_t H = 0;
  ASSERT_EQ(IOInit(P("ro.txt"), ioOpenRead, H), ioOK);
  EXPECT_EQ(IOPut(H, 'x'), ioWriteError);
  EXPECT_EQ(IOWriteLine(H, "x", 10), ioWriteError);
  IODone(H);
  EXPECT_EQ(Read(P("ro.txt")), "abc");
}

}  // namespace
