/*
 * Exercises the byte streams through real files, pipes and a second process. The behaviour common
 * to all of them runs as one script over several stream classes, and the buffered file stream is
 * checked by playing the same operations on it and on a memory stream, which serves as the model.
 * Other tests count system calls, provoke share-mode conflicts and cause write failures with a
 * file size limit. That limit changes the whole process, so it is set only inside death tests,
 * whose child ends afterwards. Files are prepared and read back mostly with standard library
 * streams, so that a fault in the class under test cannot hide itself.
 */
#include "vexalib/platform/Streams.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "vexalib/platform/OsError.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using namespace vexa::Classes;
using SysUtils::EFCreateError;
using SysUtils::EFOpenError;
using SysUtils::EReadError;
using SysUtils::EStreamError;
using SysUtils::EWriteError;

// Gives each test a directory of its own, so tests may reuse file names and run side by side; the
// directory goes with everything in it when the test ends.
class StreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty variable counts as unset, so the directory then lands under /tmp and not in the
    // root directory.
    const char* Base = std::getenv("VEXALIB_TEST_TMP");
    std::string Templ = std::string(Base && *Base ? Base : "/tmp") + "/streams-XXXXXX";
    // mkdtemp replaces the six X characters in place, which is why Templ is a modifiable string;
    // Dir takes the name only after that succeeded.
    ASSERT_NE(::mkdtemp(Templ.data()), nullptr);
    Dir = Templ;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  std::string Path(const std::string& Name) const { return Dir + "/" + Name; }
  // Reads with std::ifstream, which takes no notice of the advisory share locks, so a test can
  // look at a file while a TFileStream holds it exclusively. An empty file, or one that cannot be
  // opened, gives an empty string.
  static std::string Slurp(const std::string& FileName) {
    std::ifstream In(FileName, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
  // Replaces the whole file. The data is on its way to the file when Out is destroyed at the end
  // of the function, so a stream opened afterwards sees it.
  static void Spit(const std::string& FileName, const std::string& Data) {
    std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
    Out << Data;
  }

  std::string Dir;
};

// Opens and closes in one call, for the macros that expect or forbid an exception. The stream is
// gone on return, so its locks cannot disturb the caller's next open.
void OpenAndClose(const std::string& Name, uint16_t Mode) { TFileStream S(Name, Mode); }

// The length is passed explicitly, so zero bytes in the data do not end the text early.
std::string MemText(TMemoryStream& M) {
  return std::string(static_cast<const char*>(M.Memory()), static_cast<std::size_t>(M.Size()));
}

// ---------------------------------------------------------------------------------------
// Behaviour every stream shares

TEST_F(StreamsTest, EveryStreamReadsWritesSeeksBeyondEndAndRaisesOnShortReads) {
  std::vector<std::unique_ptr<TStream>> Streams;
  Streams.emplace_back(new TMemoryStream());
  Streams.emplace_back(new TStringStream());
  Streams.emplace_back(new TFileStream(Path("shared.dat"), fmCreate));
  // Every stream starts empty and runs the same steps; the trace names the class when one of them
  // fails.
  for (auto& S : Streams) {
    SCOPED_TRACE(S->ClassName());
    S->WriteBuffer("abcdef", 6);
    EXPECT_EQ(S->Position(), 6);
    // From 6 back by 4 is 2, so four of the six bytes are left and a request for eight returns
    // just those.
    EXPECT_EQ(S->Seek(-4, soCurrent), 2);
    char Buf[8] = {};
    EXPECT_EQ(S->Read(Buf, 8), 4);
    EXPECT_EQ(std::string(Buf, 4), "cdef");
    EXPECT_EQ(S->Read(Buf, 8), 0);

    // Writing beyond the end fills the gap with zeros.
    EXPECT_EQ(S->Seek(3, soEnd), 9);
    // The position is 9 while the data ends at 6, so bytes 6 to 8 become zeros and the size
    // becomes 10. Reading six bytes from 4 then gives "ef", three zeros and "Z".
    S->WriteBuffer("Z", 1);
    EXPECT_EQ(S->Size(), 10);
    S->SetPosition(4);
    S->ReadBuffer(Buf, 6);
    EXPECT_EQ(std::string(Buf, 6), std::string("ef\0\0\0Z", 6));

    // ReadBuffer past the end raises, Read just reports what it got.
    S->SetPosition(8);
    // Two bytes are left at position 8 of 10, so asking for three comes up short.
    try {
      S->ReadBuffer(Buf, 3);
      ADD_FAILURE() << "no EReadError";
    } catch (const EReadError& E) {
      EXPECT_EQ(E.Message(), "Stream read error");
    }
    EXPECT_THROW(S->Seek(-1, soBeginning), EStreamError);

    // Shrinking pulls a position beyond the new end back to it; growing adds zeros.
    S->SetPosition(9);
    S->SetSize(5);
    EXPECT_EQ(S->Size(), 5);
    EXPECT_EQ(S->Position(), 5);
    // The bytes are "abcde" here, and growing to 7 must add two zeros, not bring back what stood
    // there before the cut. Four bytes from 3 are therefore "de" and two zeros.
    S->SetSize(7);
    S->SetPosition(3);
    S->ReadBuffer(Buf, 4);
    EXPECT_EQ(std::string(Buf, 4), std::string("de\0\0", 4));
  }
}

TEST_F(StreamsTest, CopyFromCopiesCountFromPositionOrAllFromStart) {
  TStringStream Source("0123456789");
  // Puts the source in the middle, so that the copy with Count 0 shows it rewinds the source
  // first; without that only "6789" would arrive.
  Source.SetPosition(6);
  TMemoryStream Dest;
  EXPECT_EQ(Dest.CopyFrom(&Source, 0), 10);  // all, from the start
  EXPECT_EQ(MemText(Dest), "0123456789");
  // A positive Count leaves the source where it is: bytes 2 to 4 are appended to the ten in Dest,
  // and the source ends at 5.
  Source.SetPosition(2);
  EXPECT_EQ(Dest.CopyFrom(&Source, 3), 3);
  EXPECT_EQ(MemText(Dest), "0123456789234");
  EXPECT_EQ(Source.Position(), 5);
  EXPECT_THROW(Dest.CopyFrom(&Source, 6), EReadError);  // only 5 are left

  // A copy larger than the copy buffer, between file streams.
  std::string Big(300000, '\0');
  // I * 7 alone repeats every 256 bytes, which would hide blocks swapped at a power of two. The
  // slow second term breaks that: byte 0 is 0, while byte 65536 is 65.
  for (std::size_t I = 0; I < Big.size(); ++I) Big[I] = char(I * 7 + I / 1000);
  TStringStream BigSource(Big);
  {
    // Out has to be destroyed before the file is opened again: its destructor writes the pending
    // bytes, and both modes are exclusive, so the second open would otherwise be refused.
    TFileStream Out(Path("copy.dat"), fmCreate);
    EXPECT_EQ(Out.CopyFrom(&BigSource, 0), int64_t(Big.size()));
  }
  TFileStream In(Path("copy.dat"), fmOpenRead);
  TStringStream Back;
  EXPECT_EQ(Back.CopyFrom(&In, 0), int64_t(Big.size()));
  EXPECT_EQ(Back.DataString(), Big);
}

// ---------------------------------------------------------------------------------------
// TMemoryStream and TStringStream

TEST_F(StreamsTest, MemoryStreamGrowsByAmortisedSteps) {
  // Counts capacity changes over a million one-byte writes. Growth by a factor stays under the
  // limit of 40 (doubling from one byte takes about 20 steps), while fixed steps of 4 KiB would
  // need about 244.
  TMemoryStream M;
  int Reallocations = 0;
  int64_t Last = M.Capacity();
  for (int I = 0; I < 1000000; ++I) {
    const char C = char(I);
    M.WriteBuffer(&C, 1);
    if (M.Capacity() != Last) {
      ++Reallocations;
      Last = M.Capacity();
    }
  }
  EXPECT_EQ(M.Size(), 1000000);
  EXPECT_LT(Reallocations, 40);
  EXPECT_EQ(static_cast<const char*>(M.Memory())[999999], char(999999));
  // The stream holds a million bytes, and a capacity of 10 would cut into them, so it is refused
  // and the data is kept.
  EXPECT_THROW(M.SetCapacity(10), EStreamError);
  M.Clear();
  EXPECT_EQ(M.Size(), 0);
  EXPECT_EQ(M.Position(), 0);
  EXPECT_EQ(M.Capacity(), 0);
}

TEST_F(StreamsTest, MemoryStreamFilesAndStreams) {
  TMemoryStream M;
  M.WriteBuffer("line1\nline2", 11);
  M.SaveToFile(Path("m.bin"));
  EXPECT_EQ(Slurp(Path("m.bin")), "line1\nline2");

  // Replaced atomically: no temporary file is left beside it.
  M.SetSize(5);
  M.SaveToFile(Path("m.bin"));
  EXPECT_EQ(Slurp(Path("m.bin")), "line1");
  // Counts the directory's entries, so it has to run before in.bin is created: m.bin must be the
  // only one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), std::filesystem::directory_iterator()), 1);

  Spit(Path("in.bin"), std::string("\0\1\2xyz", 6));
  TMemoryStream L;
  // These 28 bytes are longer than the six loaded next, so any old byte that survived the load
  // would show in the comparison.
  L.WriteBuffer("old contents that are longer", 28);
  L.LoadFromFile(Path("in.bin"));
  EXPECT_EQ(MemText(L), std::string("\0\1\2xyz", 6));
  EXPECT_EQ(L.Position(), 0);

  TStringStream Out("12345678");
  // Six bytes written from position 2 end exactly at the old size of 8: "12" stays and the rest is
  // overwritten.
  Out.SetPosition(2);
  L.SaveToStream(&Out);  // at the destination's position, whatever L's own is
  EXPECT_EQ(Out.DataString(), std::string("12\0\1\2xyz", 8));

  EXPECT_THROW(L.LoadFromFile(Path("missing.bin")), EFOpenError);
}

TEST_F(StreamsTest, StringStreamReadsAndWritesStrings) {
  TStringStream S("hello world");
  EXPECT_EQ(S.ReadString(5), "hello");
  // ReadString returns what is left instead of raising, and an empty string once the end is
  // reached.
  EXPECT_EQ(S.ReadString(100), " world");
  EXPECT_EQ(S.ReadString(1), "");
  S.SetPosition(6);
  S.WriteString("W");  // overwrites, keeps the rest
  EXPECT_EQ(S.DataString(), "hello World");
  S.Seek(0, soEnd);
  S.WriteString("!!");
  EXPECT_EQ(S.DataString(), "hello World!!");
  EXPECT_EQ(S.ClassName(), "TStringStream");
}

// ---------------------------------------------------------------------------------------
// THandleStream

TEST_F(StreamsTest, HandleStreamWorksOnAPipeAndRaisesOnSeek) {
  int Fds[2];
  ASSERT_EQ(::pipe(Fds), 0);
  {
    THandleStream W(Fds[1]);
    THandleStream R(Fds[0]);
    // Four bytes fit in the pipe's own buffer, so one thread can write first and read afterwards
    // without blocking.
    W.WriteBuffer("ping", 4);
    char Buf[4];
    R.ReadBuffer(Buf, 4);
    EXPECT_EQ(std::string(Buf, 4), "ping");
    EXPECT_THROW(R.Seek(0, soBeginning), EStreamError);
    EXPECT_EQ(W.Handle(), Fds[1]);
  }
  // The stream does not own the descriptor.
  EXPECT_EQ(::write(Fds[1], "x", 1), 1);
  ::close(Fds[0]);
  ::close(Fds[1]);
}

// ---------------------------------------------------------------------------------------
// TFileStream: buffering

struct TOp {
  char Kind;  // w write, r read, s seek, z set size, S size, f flush
  // The byte count for w and r, the offset for s, the new size for z; S and f ignore it.
  int64_t A;
  int B;      // seek origin
};

// Runs Ops on a file stream and on a memory stream side by side and compares every
// result, then the file's contents.
void RunAgainstModel(const std::string& FileName, const std::vector<TOp>& Ops, bool WriteBehind = false) {
  TMemoryStream Model;
  // Held by pointer so that the stream can be destroyed, and its last bytes written, before the
  // file is read back.
  auto File = std::make_unique<TFileStream>(FileName, fmCreate);
  File->SetWriteBehind(WriteBehind);
  std::vector<char> Data, Got, Want;
  for (std::size_t I = 0; I < Ops.size(); ++I) {
    const TOp& Op = Ops[I];
    SCOPED_TRACE("op " + std::to_string(I) + " " + Op.Kind + " " + std::to_string(Op.A));
    switch (Op.Kind) {
      case 'w': {
        Data.resize(static_cast<std::size_t>(Op.A));
        // The operation's index goes into the pattern, so a stale byte from the operation before
        // is noticed: byte 0 is 1 in operation 0 and 32 in operation 1.
        for (std::size_t K = 0; K < Data.size(); ++K) Data[K] = char(I * 31 + K * 7 + 1);
        ASSERT_EQ(File->Write(Data.data(), int32_t(Op.A)), Model.Write(Data.data(), int32_t(Op.A)));
        break;
      }
      case 'r': {
        // Both buffers start with the same filler and are compared whole, so the check also covers
        // the bytes beyond the returned count, which Read must leave alone.
        Got.assign(static_cast<std::size_t>(Op.A), '?');
        Want.assign(static_cast<std::size_t>(Op.A), '?');
        const int32_t N = File->Read(Got.data(), int32_t(Op.A));
        ASSERT_EQ(N, Model.Read(Want.data(), int32_t(Op.A)));
        ASSERT_TRUE(Got == Want);
        break;
      }
      case 's':
        ASSERT_EQ(File->Seek(Op.A, TSeekOrigin(Op.B)), Model.Seek(Op.A, TSeekOrigin(Op.B)));
        break;
      case 'z':
        File->SetSize(Op.A);
        Model.SetSize(Op.A);
        break;
      case 'S':
        ASSERT_EQ(File->Size(), Model.Size());
        break;
      case 'f':
        File->Flush();
        // Asks the descriptor itself, since Flush promises that its offset matches the stream's
        // position; in between, buffering lets the two differ.
        ASSERT_EQ(::lseek(File->Handle(), 0, SEEK_CUR), File->Position());
        break;
      default: FAIL() << "bad op";
    }
    ASSERT_EQ(File->Position(), Model.Position());
  }
  ASSERT_EQ(File->Size(), Model.Size());
  File.reset();  // the destructor writes what is pending
  std::ifstream In(FileName, std::ios::binary);
  // The extra parentheses around the first argument keep the line from being parsed as a function
  // declaration.
  const std::string OnDisk((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  ASSERT_EQ(OnDisk.size(), std::size_t(Model.Size()));
  // Compared as a truth value so that a mismatch does not print hundreds of kilobytes.
  EXPECT_TRUE(OnDisk == MemText(Model));
}

// The operations below are placed around this size because the file stream changes buffers there.
constexpr int64_t K64 = TFileStream::BufferSize;

TEST_F(StreamsTest, FileStreamMatchesMemoryModelOnScriptedOperations) {
  // Near the end the file shrinks to 1000 with the position at 65551, which must fall back to
  // 1000, where a read gives nothing. Growing to 131072 and reading 30 bytes from 990 must then
  // give ten old bytes and twenty zeros, not leftovers in the buffer.
  RunAgainstModel(Path("scripted.dat"),
                  {
                      {'w', 10, 0},          {'s', 3, soBeginning},   {'w', 2, 0},  // overwrite inside the buffer
                      {'r', 3, 0},           {'s', -8, soEnd},        {'r', 20, 0},
                      {'s', K64 - 5, soBeginning}, {'w', 10, 0},      // a write across the buffer end
                      {'s', 0, soBeginning}, {'r', 8, 0},             {'S', 0, 0},
                      {'s', 5, soEnd},       {'w', 3, 0},             // gap of zeros
                      {'s', -20, soCurrent}, {'r', 40, 0},            {'w', 1, 0},
                      {'s', 100, soBeginning}, {'w', 3 * K64, 0},     // a write larger than the buffer
                      {'s', 50, soBeginning}, {'r', 2 * K64, 0},      // a read larger than the buffer
                      {'s', K64 + 7, soBeginning}, {'w', 4, 0},       {'r', 4, 0},
                      {'f', 0, 0},           {'z', 1000, 0},          // position beyond the new end
                      {'r', 1, 0},           {'z', K64 * 2, 0},       {'s', 990, soBeginning},
                      {'r', 30, 0},          {'w', 5, 0},             {'z', 998, 0},
                      {'w', 4, 0},           {'s', 0, soBeginning},   {'r', 2000, 0},
                  });
}

TEST_F(StreamsTest, FileStreamWritingBehindMatchesMemoryModel) {
  // Blocks of 1 MiB as a VXF save writes them, past several write-behind steps, with
  // lengths put in behind the part already on its way to the disk.
  constexpr int64_t M1 = 1 << 20;
  // The 100 bytes in front shift every later block off the 1 MiB boundaries. The ten blocks pass
  // the write-behind steps at 4 and 8 MiB, so the later writes at 28 and 5 MiB land in parts whose
  // write-out may already have begun.
  std::vector<TOp> Ops = {{'w', 100, 0}};
  for (int I = 0; I < 10; ++I) Ops.push_back({'w', M1, 0});
  Ops.insert(Ops.end(), {{'s', 28, soBeginning}, {'w', 4, 0}, {'s', 0, soEnd},  {'w', 3 * M1 + 17, 0},
                         {'s', 5 * M1, soBeginning}, {'w', 4, 0}, {'s', 0, soEnd}, {'w', 200, 0},
                         {'f', 0, 0}, {'s', 0, soBeginning}, {'r', 300, 0}, {'S', 0, 0}});
  RunAgainstModel(Path("behind.dat"), Ops, true);
}

TEST_F(StreamsTest, FileStreamMatchesMemoryModelOnRandomOperations) {
  // A fixed seed repeats the same operations on each run, so a failure reported by operation
  // number can be reproduced.
  std::mt19937 Rng(20240611);
  auto Pick = [&](int64_t Lo, int64_t Hi) { return std::uniform_int_distribution<int64_t>(Lo, Hi)(Rng); };
  std::vector<TOp> Ops;
  for (int I = 0; I < 4000; ++I) {
    // A roll from 0 to 99 picks the kind: 35 percent writes, 30 reads, 28 seeks of the three
    // origins, 2 size changes, 3 size queries and 2 flushes.
    const int64_t Roll = Pick(0, 99);
    const bool Large = Pick(0, 40) == 0;
    // About one length in 41 is large, from just under one buffer to just over two, to reach the
    // paths that cross or bypass the buffer; the others are at most 300 bytes.
    const int64_t Len = Large ? Pick(K64 - 10, 2 * K64 + 10) : Pick(1, 300);
    if (Roll < 35)
      Ops.push_back({'w', Len, 0});
    else if (Roll < 65)
      Ops.push_back({'r', Len, 0});
    else if (Roll < 80)
      Ops.push_back({'s', Pick(0, 4 * K64), soBeginning});
    else if (Roll < 88)
      Ops.push_back({'s', Pick(-500, 500), soCurrent});
    else if (Roll < 93)
      Ops.push_back({'s', Pick(-2000, 100), soEnd});
    else if (Roll < 95)
      Ops.push_back({'z', Pick(0, 4 * K64), 0});
    else if (Roll < 98)
      Ops.push_back({'S', 0, 0});
    else
      Ops.push_back({'f', 0, 0});
  }
  // Drop relative seeks that would go negative by computing positions on a model first.
  TMemoryStream Probe;
  std::vector<TOp> Valid;
  for (const TOp& Op : Ops) {
    if (Op.Kind == 's') {
      // The target depends on all operations kept so far, so the probe has to carry out each one
      // that moves the position or changes the size. A seek of -500 from position 300 would end at
      // -200 and raise, so it is left out.
      const int64_t Base = Op.B == soCurrent ? Probe.Position() : Op.B == soEnd ? Probe.Size() : 0;
      if (Base + Op.A < 0) continue;
      Probe.Seek(Op.A, TSeekOrigin(Op.B));
    } else if (Op.Kind == 'w') {
      // Zeros will do here: the probe is asked only for positions and sizes, not for contents.
      std::vector<char> D(static_cast<std::size_t>(Op.A));
      Probe.Write(D.data(), int32_t(Op.A));
    } else if (Op.Kind == 'r') {
      std::vector<char> D(static_cast<std::size_t>(Op.A));
      Probe.Read(D.data(), int32_t(Op.A));
    } else if (Op.Kind == 'z') {
      Probe.SetSize(Op.A);
    }
    Valid.push_back(Op);
  }
  RunAgainstModel(Path("random.dat"), Valid);
}

struct TIoCounts {
  long long Reads = 0, Writes = 0;
};
// Takes the process's counts of read and write calls from /proc/self/io. Splitting at white space
// leaves the colon on each key. The counts cover the whole process, including the reads made here,
// so the tests compare differences and allow some slack.
TIoCounts IoCounts() {
  std::ifstream In("/proc/self/io");
  TIoCounts C;
  std::string Key;
  long long Value;
  while (In >> Key >> Value) {
    if (Key == "syscr:") C.Reads = Value;
    if (Key == "syscw:") C.Writes = Value;
  }
  return C;
}

TEST_F(StreamsTest, FileStreamSmallTransfersDoNotCostASystemCallEach) {
  if (!std::ifstream("/proc/self/io")) GTEST_SKIP() << "no /proc/self/io";
  // 300000 bytes fill four buffers of 65536 and part of a fifth, so about five writes are
  // expected; the limit of 20 leaves room for other calls.
  constexpr int N = 300000;
  const TIoCounts Before = IoCounts();
  {
    // The block ends before the second count is taken, so the destructor's final write is included
    // in it.
    TFileStream Out(Path("bytes.dat"), fmCreate);
    for (int I = 0; I < N; ++I) {
      // 251 does not divide the buffer size, so neighbouring buffers differ: byte 65536 is 25
      // where byte 0 is 0, and a buffer read from the wrong offset is noticed.
      const char C = char(I % 251);
      Out.WriteBuffer(&C, 1);
      ASSERT_EQ(Out.Position(), I + 1);
    }
  }
  const TIoCounts Written = IoCounts();
  EXPECT_LT(Written.Writes - Before.Writes, 20);

  TFileStream In(Path("bytes.dat"), fmOpenRead | fmShareDenyWrite);
  for (int I = 0; I < N; ++I) {
    char C;
    In.ReadBuffer(&C, 1);
    ASSERT_EQ(C, char(I % 251)) << I;
  }
  // Field-sized reads around small seeks inside the buffer.
  In.SetPosition(1000);
  int32_t Field = 0;
  // Each round reads four bytes and steps back two, a net gain of two, ending at 5000. If Seek
  // threw the buffer away, every round would cost a read call and exceed the limit.
  for (int I = 0; I < 2000; ++I) {
    In.ReadBuffer(&Field, 4);
    In.Seek(-2, soCurrent);
  }
  const TIoCounts Read = IoCounts();
  EXPECT_LT(Read.Reads - Written.Reads, 30);
  EXPECT_EQ(In.Position(), 1000 + 2000 * 2);
}

TEST_F(StreamsTest, FileStreamFlushMakesWritesVisibleToOtherStreams) {
  // 0xFF00 with a share mode creates the file and still admits others; plain fmCreate is exclusive
  // and would make the open below fail.
  TFileStream Out(Path("shared.txt"), uint16_t(0xFF00 | fmShareDenyNone));
  Out.WriteBuffer("visible", 7);
  // Without this the seven bytes would still sit in Out's buffer and the reader would find an
  // empty file.
  Out.Flush();
  TFileStream In(Path("shared.txt"), fmOpenRead | fmShareDenyNone);
  char Buf[7];
  In.ReadBuffer(Buf, 7);
  EXPECT_EQ(std::string(Buf, 7), "visible");
  EXPECT_EQ(Out.FileName(), Path("shared.txt"));
}

TEST_F(StreamsTest, FileStreamHonoursAccessMode) {
  Spit(Path("a.txt"), "abc");
  {
    TFileStream R(Path("a.txt"), fmOpenRead);
    // Write reports the refusal as a count of 0, which WriteBuffer turns into an exception; the
    // write-only case below mirrors this for reading.
    EXPECT_EQ(R.Write("x", 1), 0);
    EXPECT_THROW(R.WriteBuffer("x", 1), EWriteError);
  }
  {
    TFileStream W(Path("a.txt"), fmOpenWrite);
    char C;
    EXPECT_EQ(W.Read(&C, 1), 0);
    EXPECT_THROW(W.ReadBuffer(&C, 1), EReadError);
    // fmOpenWrite keeps the contents and starts at position 0, so appending needs this seek;
    // without it the "d" would replace the "a".
    W.Seek(0, soEnd);
    W.WriteBuffer("d", 1);
  }
  EXPECT_EQ(Slurp(Path("a.txt")), "abcd");
  {
    TFileStream C(Path("a.txt"), fmCreate);  // truncates
    EXPECT_EQ(C.Size(), 0);
  }
  EXPECT_EQ(Slurp(Path("a.txt")), "");
  // A write-only open of a file the user may not read still writes (as an ordinary
  // user: root reads anything).
  TestTemp::TUnprivileged User(Dir);
  if (!User.Why().empty()) GTEST_SKIP() << User.Why();
  Spit(Path("wo.txt"), "123");
  ASSERT_EQ(::chmod(Path("wo.txt").c_str(), 0200), 0);
  // Confirms the premise: with AT_EACCESS the check uses the effective user, whose rights decide
  // the open below.
  ASSERT_NE(::faccessat(AT_FDCWD, Path("wo.txt").c_str(), R_OK, AT_EACCESS), 0);
  {
    TFileStream W(Path("wo.txt"), fmOpenWrite | fmShareExclusive);
    // Only the first byte changes. The stream cannot read the other two from this file, yet they
    // must survive: "123" becomes "923".
    W.WriteBuffer("9", 1);
  }
  ASSERT_EQ(::chmod(Path("wo.txt").c_str(), 0600), 0);
  EXPECT_EQ(Slurp(Path("wo.txt")), "923");
}

// ---------------------------------------------------------------------------------------
// TFileStream: errors and share modes

TEST_F(StreamsTest, FileStreamErrorsNameTheFile) {
  ASSERT_TRUE(std::filesystem::create_directory(Path("sub")));
  // The cases cover a name that does not exist, a directory that does not exist, a directory in
  // place of a file, and an access mode that is none of the three. In the last case the file does
  // not exist either, so the expected code shows that the mode is judged before the file is looked
  // up.
  struct TCase {
    std::string Name;
    uint16_t Mode;
    bool Create;
    int Code;
  } Cases[] = {
      {Path("missing.txt"), fmOpenRead, false, OsError::ERROR_FILE_NOT_FOUND},
      {Path("nodir/new.txt"), fmCreate, true, OsError::ERROR_FILE_NOT_FOUND},
      {Path("sub"), fmOpenRead, false, OsError::ERROR_ACCESS_DENIED},
      {Path("sub"), fmCreate, true, OsError::ERROR_ACCESS_DENIED},
      {Path("sub/x"), uint16_t(fmOpenRead | 0x0003), false, OsError::ERROR_INVALID_PARAMETER},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Want = std::string(C.Create ? "Cannot create file \"" : "Cannot open file \"") + C.Name +
                             "\". " + OsError::SysErrorMessage(C.Code);
    try {
      TFileStream S(C.Name, C.Mode);
      ADD_FAILURE() << "opened";
    } catch (const EFCreateError& E) {
      // Checks the class along with the text, since an open that raised the create error would
      // otherwise pass unnoticed.
      EXPECT_TRUE(C.Create);
      EXPECT_EQ(E.Message(), Want);
    } catch (const EFOpenError& E) {
      EXPECT_FALSE(C.Create);
      EXPECT_EQ(E.Message(), Want);
    }
  }
}

TEST_F(StreamsTest, FileStreamTakesBackslashNames) {
  ASSERT_TRUE(std::filesystem::create_directory(Path("sub")));
  Spit(Path("sub/f.txt"), "via backslash");
  // Backslashes separate directories when the file is looked up, but FileName returns the name as
  // it was given.
  TFileStream S(Dir + "\\sub\\f.txt", fmOpenRead);
  EXPECT_EQ(S.Size(), 13);
  EXPECT_EQ(S.FileName(), Dir + "\\sub\\f.txt");
}

constexpr uint16_t kCreateDenyWrite = 0xFF00 | fmShareDenyWrite;

TEST_F(StreamsTest, ShareModesConflictAsOnTheDesktopPlatform) {
  // Two opens conflict when either one's share mode denies the access the other asks for,
  // whichever came first. A reader that denies reading therefore gets along with a writer that
  // denies nothing, but not with another reader.
  struct TCase {
    uint16_t First, Second;
    bool Conflict;
  } Cases[] = {
      {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, true},
      {fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareExclusive, true},
      {fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareDenyNone, false},
      {fmOpenReadWrite | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, false},
      {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, false},
      {fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyNone, true},
      {fmOpenWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, true},
      {fmOpenWrite | fmShareDenyNone, fmOpenRead | fmShareDenyNone, false},
      {fmOpenRead | fmShareDenyRead, fmOpenRead | fmShareDenyNone, true},
      {fmOpenRead | fmShareDenyRead, fmOpenWrite | fmShareDenyNone, false},
      {fmOpenRead, fmOpenRead | fmShareDenyNone, true},  // compat is exclusive
      {fmCreate, fmOpenRead | fmShareDenyNone, true},
      {fmOpenRead | fmShareDenyNone, fmCreate, true},
      {kCreateDenyWrite, fmOpenRead | fmShareDenyNone, false},
      {kCreateDenyWrite, fmOpenReadWrite | fmShareDenyNone, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.First) + " then " + std::to_string(C.Second));
    const std::string Name = Path("share.dat");
    // Written anew for each case, because a create in the case before may have emptied the file.
    Spit(Name, "data");
    TFileStream First(Name, C.First);
    if (!C.Conflict) {
      EXPECT_NO_THROW(OpenAndClose(Name, C.Second));
      continue;
    }
    try {
      // Both streams live in one process, yet they conflict: open-file-description locks belong to
      // the open file, not to the process.
      TFileStream Second(Name, C.Second);
      ADD_FAILURE() << "no conflict";
    } catch (const SysUtils::EStreamError& E) {
      // A high byte of 0xFF marks a create, with or without a share mode, as in 0xFFFF and 0xFF20;
      // the open modes have 0 there.
      const bool Create = (C.Second & 0xFF00) == 0xFF00;
      EXPECT_EQ(E.Message(), std::string(Create ? "Cannot create file \"" : "Cannot open file \"") + Name + "\". " +
                                 OsError::SysErrorMessage(OsError::ERROR_SHARING_VIOLATION));
      EXPECT_EQ(E.ClassName(), std::string(Create ? "EFCreateError" : "EFOpenError"));
    }
  }
}

TEST_F(StreamsTest, RefusedCreateLeavesTheFileAndClosingReleasesIt) {
  const std::string Name = Path("keep.dat");
  Spit(Name, "precious");
  {
    TFileStream Holder(Name, fmOpenRead | fmShareExclusive);
    // The refusal has to come before the file is truncated. Emptying it as part of the open would
    // destroy the contents even though the create then fails.
    EXPECT_THROW(OpenAndClose(Name, fmCreate), EFCreateError);
    EXPECT_EQ(Slurp(Name), "precious");
  }
  TFileStream Now(Name, fmOpenRead | fmShareExclusive);
  EXPECT_EQ(Now.Size(), 8);
}

TEST_F(StreamsTest, ShareModesHoldAcrossProcesses) {
  const std::string Name = Path("proc.dat");
  Spit(Name, "data");
  // Two pipes set the order: the child reports on Ready that it holds the file, then keeps it
  // until the parent writes to Done.
  int Ready[2], Done[2];
  ASSERT_EQ(::pipe(Ready), 0);
  ASSERT_EQ(::pipe(Done), 0);
  const pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    // The exit status tells the parent what went wrong: 1 for an exception, 2 or 3 for a pipe. The
    // child leaves through _exit so that it does not run the exit handlers or flush the output
    // buffers copied from the parent.
    int Rc = 0;
    try {
      TFileStream S(Name, fmOpenRead | fmShareDenyWrite);
      char C = 'r';
      if (::write(Ready[1], &C, 1) != 1) Rc = 2;
      if (::read(Done[0], &C, 1) != 1) Rc = 3;
    } catch (...) {
      Rc = 1;
    }
    ::_exit(Rc);
  }
  char C;
  // Blocks until the child has the file open, so the conflict below does not depend on timing.
  ASSERT_EQ(::read(Ready[0], &C, 1), 1);
  EXPECT_THROW(OpenAndClose(Name, fmOpenWrite | fmShareDenyNone), EFOpenError);
  EXPECT_NO_THROW(OpenAndClose(Name, fmOpenRead | fmShareDenyWrite));
  ASSERT_EQ(::write(Done[1], "x", 1), 1);
  int Status = 0;
  // Waiting for the child's end guarantees that its descriptors are closed and its locks released
  // before the writer is tried again.
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  EXPECT_NO_THROW(OpenAndClose(Name, fmOpenWrite | fmShareDenyNone));
  for (int Fd : {Ready[0], Ready[1], Done[0], Done[1]}) ::close(Fd);
}

// Write failures: a file size limit makes writes beyond it fail with "file too large".
void LimitFileSize(rlim_t Bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  // SIGXFSZ is ignored because its default action would kill the process; ignored, a write past
  // the limit fails with an error the stream can report. Reading the limits first keeps the hard
  // limit as it is, since only the soft one is changed.
  struct rlimit L {};
  ::getrlimit(RLIMIT_FSIZE, &L);
  L.rlim_cur = Bytes;
  ::setrlimit(RLIMIT_FSIZE, &L);
}

TEST_F(StreamsTest, FlushRaisesAWriteErrorNamingTheFile) {
  const std::string Name = Path("big.dat");
  // The 5000 bytes fit in the 64 KiB buffer, so WriteBuffer succeeds and the limit of 1000 is met
  // only in Flush.
  EXPECT_EXIT(
      {
        LimitFileSize(1000);
        TFileStream S(Name, fmCreate);
        std::vector<char> Data(5000, 'x');
        S.WriteBuffer(Data.data(), 5000);
        try {
          S.Flush();
        } catch (const EWriteError& E) {
          std::fprintf(stderr, "raised: %s\n", E.what());
          // std::exit does not destroy local objects, so S's destructor adds no report of its own
          // to the expected output.
          std::exit(0);
        }
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "raised: Cannot write file \".*big.dat\"\\. There is not enough space");
}

TEST_F(StreamsTest, DestructorReportsAFailedWriteInsteadOfRaising) {
  const std::string Name = Path("big.dat");
  // The inner block makes the destructor run before the exit. Status 0 shows that nothing escaped
  // from it, and the message must come from the destructor because the test prints none.
  EXPECT_EXIT(
      {
        LimitFileSize(1000);
        {
          TFileStream S(Name, fmCreate);
          std::vector<char> Data(5000, 'x');
          S.WriteBuffer(Data.data(), 5000);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "Cannot write file \".*big.dat\"\\. There is not enough space");
}


// ---------------------------------------------------------------------------------------
// TBlockFileWriter

// Fills the writer with Blocks full blocks and Tail more bytes of a pattern, carrying
// Carry bytes over each block's end, and patches bytes of blocks gone out (two of them
// across a page boundary); Model gets the same bytes.
// Returns the number of bytes written.
std::size_t WriteBlocks(TBlockFileWriter& W, std::string& Model, int Blocks, std::size_t Tail, std::size_t Carry) {
  // The writer may start in the middle of a file; the offsets into Out below are relative to this
  // one.
  const auto Base = static_cast<std::size_t>(W.Offset());
  std::string Out;
  std::mt19937 Rng(7);
  auto Fill = [&](uint8_t* At, std::size_t Count) {
    for (std::size_t i = 0; i < Count; ++i) At[i] = static_cast<uint8_t>(Rng());
    Out.append(reinterpret_cast<const char*>(At), Count);
  };
  for (int b = 0; b < Blocks; ++b) {
    // The first fill runs Carry bytes over the block's end. Later buffers already start with those
    // bytes, so filling goes on behind them with BlockSize more: with Carry 777 the first fill is
    // 4195081 bytes and each later one 4194304.
    Fill(W.Buffer() + (b == 0 ? 0 : Carry), TBlockFileWriter::BlockSize + Carry - (b == 0 ? 0 : Carry));
    // The first block's patches go into kept pages, the others over what the disk holds.
    if (b == 0)
      for (int64_t At : {10, 4094}) W.Keep(static_cast<int64_t>(Base) + At, 4);
    // Makes another buffer current, so Buffer() is asked again for each fill and not remembered
    // across this call.
    W.WriteBlock(Carry);
  }
  Fill(W.Buffer() + (Blocks > 0 ? Carry : 0), Tail);
  const std::size_t Held = (Blocks > 0 ? Carry : 0) + Tail;
  // The bytes in handed-over blocks, the only ones Patch may touch. With three blocks, a carry of
  // 777 and a tail of 12345, Out has 12596034 bytes, Held is 13122 and Gone is 12582912.
  const std::size_t Gone = Out.size() - Held;
  // With three blocks from offset 0, Gone / 2 is 6291456, a multiple of 4096, so the patch 4093
  // bytes further puts three bytes in one page and the fourth in the next.
  for (std::size_t At : {std::size_t(10), std::size_t(4094), Gone / 2 + 4093, Gone - 3}) {
    if (Gone < 8 || At + 4 > Gone) continue;
    const char Bytes[4] = {'P', 'A', 'T', 'C'};
    W.Patch(static_cast<int64_t>(Base + At), Bytes, 4);
    Out.replace(At, 4, Bytes, 4);
  }
  W.Finish(Held);
  // The model only grows, so the end of a longer existing file stays in it: with 10485760 bytes
  // there, two blocks and 100 bytes replace only the first 8388708.
  if (Model.size() < Base + Out.size()) Model.resize(Base + Out.size());
  Model.replace(Base, Out.size(), Out);
  return Out.size();
}

TEST_F(StreamsTest, BlockFileWriterWritesBlocksCarriesAndPatches) {
  struct TCase {
    std::size_t Before;  // bytes written through the stream first
    int Blocks;
    std::size_t Tail, Carry;
    std::size_t Existing = 0;  // a file of that many bytes is written over from its start
  } Cases[] = {
      {0, 3, 12345, 777},             // direct where the file system has it
      {0, 2, 0, 0},                   // ends on a block boundary
      {0, 0, 5000, 0},                // never fills a block
      {100, 2, 4096, 3},              // an unaligned start: through the page cache
      {0, 2, 100, 0, 10u << 20},      // the rest of a longer file stays
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Before) + "/" + std::to_string(C.Blocks));
    const std::string Name = Path("blocks.dat");
    std::string Model(C.Existing, 'o');
    if (C.Existing) Spit(Name, Model);
    {
      // A file to be written over is opened without fmCreate, which would truncate it and leave no
      // old bytes to check.
      TFileStream S(Name, C.Existing ? uint16_t(fmOpenReadWrite) : fmCreate);
      const std::string Head(C.Before, 'h');
      Model.replace(0, std::min(Head.size(), Model.size()), Head);
      S.SetWriteBehind(true);
      S.WriteBuffer(Head.data(), static_cast<int32_t>(Head.size()));
      std::size_t Written = 0;
      {
        // The inner block ends the writer's life before the stream is used directly again.
        TBlockFileWriter W(S);
        EXPECT_EQ(W.Offset(), static_cast<int64_t>(C.Before));
        Written = WriteBlocks(W, Model, C.Blocks, C.Tail, C.Carry);
      }
      const int64_t End = S.Position();
      EXPECT_EQ(End, static_cast<int64_t>(C.Before + Written));
      EXPECT_EQ(S.Size(), static_cast<int64_t>(Model.size()));
      // The stream goes on from the end of what was written.
      S.WriteBuffer("end", 3);
      // At the end of the model this appends three bytes; in the longer existing file it replaces
      // three old ones, just as the stream does.
      Model.replace(static_cast<std::size_t>(End), 3, "end");
      S.Flush();
    }
    EXPECT_TRUE(Slurp(Name) == Model);
    std::filesystem::remove(Name);
  }
}

TEST_F(StreamsTest, BlockFileWriterRaisesAWriteErrorNamingTheFile) {
  const std::string Name = Path("big.dat");
  {
    // What this process's writer leaves for the next is of no use to a child of fork.
    TFileStream S(Path("first.dat"), fmCreate);
    S.SetWriteBehind(true);
    TBlockFileWriter W(S);
    std::string Model;
    WriteBlocks(W, Model, 2, 10, 0);
  }
  EXPECT_EXIT(
      {
        LimitFileSize(6 << 20);
        TFileStream S(Name, fmCreate);
        S.SetWriteBehind(true);
        std::string Model;
        try {
          // Declared inside the try block, so that its destructor has waited for the writes in
          // flight before the handler runs.
          TBlockFileWriter W(S);
          // Three blocks make 12 MiB against a limit of 6, so the first block fits and the second
          // crosses the limit. As the writes may run asynchronously, the error can come from a
          // later call, and the whole sequence is therefore inside the try block.
          WriteBlocks(W, Model, 3, 100, 0);
        } catch (const EWriteError& E) {
          std::fprintf(stderr, "raised: %s\n", E.what());
          std::exit(0);
        }
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "raised: Cannot write file \".*big.dat\"\\. There is not enough space");
}

}  // namespace
