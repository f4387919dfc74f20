#include "vexalib/util/MyLib.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/OsError.h"

namespace {

using namespace vexa::MyLib;

TEST(MyLibConstants, ValuesAndErrorVariables) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(WordMask[static_cast<std::size_t>(i)], 1u << i) << i;
  EXPECT_EQ(std::string(CrLf), std::string("\x0d\x0a"));
  EXPECT_EQ(SpaceChar, ' ');
  EXPECT_EQ(std::string(BlankString), "");
  EXPECT_EQ(truevalue, 1);
  EXPECT_EQ(falsevalue, 0);
  EXPECT_EQ(std::string(PrinterName), "PRN");
  EXPECT_EQ(std::string(ProgressChars), std::string("-\\|-/"));
  EXPECT_EQ(sizeof ProgressChars - 1, 5u);
  EXPECT_EQ(DefaultProgressBox, 1);
  EXPECT_EQ(ioError, 0);
  EXPECT_EQ(InputError, 0);
  EXPECT_EQ(EncryptError, 0);
}

TEST(MyLibNumeric, MinMaxAndSign) {
  constexpr int32_t Lo = std::numeric_limits<int32_t>::min(), Hi = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(Min(3, -4), -4);
  EXPECT_EQ(Max(3, -4), 3);
  EXPECT_EQ(Min(Lo, Hi), Lo);
  EXPECT_EQ(Max(Lo, Hi), Hi);
  const std::pair<double, int> Signs[] = {{2.5, 1},      {-1e-300, -1},   {0.0, 0},         {-0.0, 0},
                                          {HUGE_VAL, 1}, {-HUGE_VAL, -1}, {std::nan(""), 0}};
  for (const auto& [X, S] : Signs) EXPECT_EQ(sgn(X), S) << X;
}

TEST(MyLibNumeric, LogExp10Tan) {
  EXPECT_NEAR(vexa::MyLib::log(1000.0), 3.0, 1e-15);
  EXPECT_NEAR(vexa::MyLib::log(0.01), -2.0, 1e-15);
  EXPECT_EQ(vexa::MyLib::log(1.0), 0.0);
  EXPECT_EQ(vexa::MyLib::exp10(0), 1.0);
  EXPECT_EQ(vexa::MyLib::exp10(3), 1000.0);
  EXPECT_EQ(vexa::MyLib::exp10(-2), 0.01);  // as the text 1.0E-2 reads, exactly
  EXPECT_EQ(vexa::MyLib::exp10(22), 1e22);
  EXPECT_EQ(vexa::MyLib::exp10(400), HUGE_VAL);
  EXPECT_NEAR(vexa::MyLib::tan(M_PI / 4), 1.0, 1e-15);
  EXPECT_NEAR(vexa::MyLib::tan(-M_PI / 3), -std::sqrt(3.0), 1e-14);
}

TEST(MyLibNumeric, GetmanlogSplitsIntoMantissaAndExponent) {
  const struct {
    double X, Mantissa;
    int32_t Exponent;
  } Cases[] = {
      {12345.678, 1.2345678, 4},
      {-0.00125, -1.25, -3},
      {0.0, 0.0, 0},
      {1.0, 1.0, 0},
      {999999.9999999999, 1.0, 6},  // 15 digits carry over into the exponent
      {1.0 / 3, 3.33333333333333, -1},
      {1e-300, 1.0, -300},
      {DBL_MAX, 1.79769313486232, 308},
      {-5e-324, -4.94065645841247, -324},
  };
  for (const auto& C : Cases) {
    double M = 99;
    int32_t E = 99;
    getmanlog(C.X, M, E);
    EXPECT_EQ(M, C.Mantissa) << C.X;
    EXPECT_EQ(E, C.Exponent) << C.X;
  }
}

TEST(MyLibNumeric, InccircStepsRoundTheCircle) {
  const struct {
    uint16_t Index, Size;
    int32_t Delta;
    uint16_t Result;
  } Cases[] = {
      {1, 10, -3, 8},  {9, 10, 2, 1},  {0, 10, 0, 0},     {5, 10, -15, 0},   {3, 10, -10, 3},
      {3, 10, -23, 0}, {0, 10, -1, 9}, {65535, 10, 1, 0}, {65530, 7, 10, 4}, {2, 10, 70000, 6},
      {4, 0, 3, 4},    {4, 0, -3, 4},  {0, 1, -1, 0},
  };
  for (const auto& C : Cases) {
    uint16_t I = C.Index;
    inccirc(I, C.Size, C.Delta);
    EXPECT_EQ(I, C.Result) << C.Index << " " << C.Size << " " << C.Delta;
  }
}

TEST(MyLibNumeric, IncpMovesByBytes) {
  int32_t Block[4] = {10, 20, 30, 40};
  int32_t* P = Block;
  incp(P, 8);
  EXPECT_EQ(P, &Block[2]);
  const int32_t* Q = &Block[3];
  incp(Q, -12);
  EXPECT_EQ(*Q, 10);
  void* V = Block;
  incp(V, 4);
  EXPECT_EQ(V, static_cast<void*>(&Block[1]));
}

TEST(MyLibNumeric, MakeCheckSumIsA16BitSum) {
  const uint8_t Small[] = {1, 2, 255};
  EXPECT_EQ(MakeCheckSum(Small, 3), 258);
  EXPECT_EQ(MakeCheckSum(Small, 2), 3);
  const std::vector<uint8_t> Many(300, 0xFF);
  EXPECT_EQ(MakeCheckSum(Many.data(), Many.size()), (300 * 255) % 65536);
  const char Signed[] = {'\x80', '\x01'};
  EXPECT_EQ(MakeCheckSum(Signed, 2), 129);  // bytes count unsigned
  EXPECT_EQ(MakeCheckSum(nullptr, 0), 0);
}

// Gives the test its own command line and returns to the process's own afterwards.
class MyLibParams : public ::testing::Test {
 protected:
  void TearDown() override { SetParams(0, nullptr); }
};

TEST_F(MyLibParams, ArgumentsFromSetParams) {
  const char* Argv[] = {"prog", "42", "-3.5", "x", "$10", " 7", ""};
  SetParams(7, Argv);
  EXPECT_EQ(ParamCount(), 6);
  EXPECT_EQ(ParamStr(0), "prog");
  EXPECT_EQ(ParamStr(3), "x");
  EXPECT_EQ(ParamStr(7), "");
  EXPECT_EQ(ParamStr(-1), "");
  const std::pair<int32_t, int32_t> Ints[] = {{1, 42}, {2, 0}, {3, 0}, {4, 16}, {5, 7}, {6, 0}, {9, 0}};
  for (const auto& [I, V] : Ints) EXPECT_EQ(paramint(I), V) << I;
  const std::pair<int32_t, double> Reals[] = {{1, 42.0}, {2, -3.5}, {3, 0.0}, {5, 7.0}, {9, 0.0}};
  for (const auto& [I, V] : Reals) EXPECT_EQ(paramreal(I), V) << I;
}

TEST_F(MyLibParams, ProcessCommandLineWhenNoneWasSet) {
  const char* Argv[] = {"other"};
  SetParams(1, Argv);
  ASSERT_EQ(ParamStr(0), "other");
  EXPECT_EQ(ParamCount(), 0);
  SetParams(0, nullptr);
  // The test binary itself, as /proc/self/cmdline names it.
  EXPECT_NE(ParamStr(0).find("vexalib_util_tests"), std::string::npos) << ParamStr(0);
  EXPECT_FALSE(ParamStr(ParamCount()).empty());
  EXPECT_EQ(ParamStr(ParamCount() + 1), "");
}

// ---------------------------------------------------------------------------------------
// Owned objects, buffers and strings

class TProbe : public vexa::System::TObject {
  VX_CLASS(TProbe, vexa::System::TObject);

 public:
  void BeforeDestruction() override {
    ++*FFreed;
    FSeen = *FHolder;
  }

 protected:
  TProbe(int* AFreed, TProbe** AHolder, TProbe** ASeen) : FFreed(AFreed), FHolder(AHolder), FSeenOut(ASeen) {}
  ~TProbe() override { *FSeenOut = FSeen; }

 private:
  int* FFreed;
  TProbe** FHolder;
  TProbe** FSeenOut;
  TProbe* FSeen = nullptr;
};

struct TPlain {
  explicit TPlain(int* AGone) : Gone(AGone) {}
  ~TPlain() { ++*Gone; }
  int* Gone;
};

TEST(MyLibOwned, FreeObjectAndClassFreeDestroyAndClear) {
  int Freed = 0;
  TProbe* Seen = nullptr;
  TProbe* Obj = nullptr;
  Obj = TProbe::Create(&Freed, &Obj, &Seen);
  Seen = Obj;
  FreeObject(Obj);
  EXPECT_EQ(Obj, nullptr);
  EXPECT_EQ(Freed, 1);
  EXPECT_EQ(Seen, nullptr);  // the reference was cleared before the object went
  FreeObject(Obj);           // a missing object is accepted
  EXPECT_EQ(Freed, 1);

  Obj = TProbe::Create(&Freed, &Obj, &Seen);
  ClassFree(Obj);
  EXPECT_EQ(Obj, nullptr);
  EXPECT_EQ(Freed, 2);
  ClassFree(Obj);
  EXPECT_EQ(Freed, 2);

  int Gone = 0;
  TPlain* Plain = new TPlain(&Gone);
  FreeObject(Plain);
  EXPECT_EQ(Plain, nullptr);
  EXPECT_EQ(Gone, 1);
}

TEST(MyLibOwned, MemFreeReleasesAndClears) {
  auto Block = std::make_unique<uint8_t[]>(16);
  MemFree(Block);
  EXPECT_EQ(Block, nullptr);
  MemFree(Block);
  EXPECT_EQ(Block, nullptr);
}

TEST(MyLibOwned, ChangeBufferReallocatesOnlyOnNewSize) {
  std::unique_ptr<uint8_t[]> Buf;
  uint16_t Size = 0;
  EXPECT_TRUE(ChangeBuffer(0, Buf, Size));
  EXPECT_EQ(Buf, nullptr);

  ASSERT_TRUE(ChangeBuffer(10, Buf, Size));
  ASSERT_NE(Buf, nullptr);
  EXPECT_EQ(Size, 10);
  std::memset(Buf.get(), 0xAB, 10);
  const uint8_t* Before = Buf.get();
  EXPECT_TRUE(ChangeBuffer(10, Buf, Size));  // same size: the block stays
  EXPECT_EQ(Buf.get(), Before);
  EXPECT_EQ(Buf[9], 0xAB);

  ASSERT_TRUE(ChangeBuffer(65535, Buf, Size));
  EXPECT_EQ(Size, 65535);
  Buf[65534] = 1;
  EXPECT_TRUE(ChangeBuffer(0, Buf, Size));
  EXPECT_EQ(Buf, nullptr);
  EXPECT_EQ(Size, 0);
}

TEST(MyLibOwned, OwnedOptionalStrings) {
  PString P;
  EXPECT_EQ(GetString(P), "");
  EXPECT_TRUE(SetString(P, "abc"));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(GetString(P), "abc");
  EXPECT_TRUE(SetString(P, std::string("a\0b", 3)));
  EXPECT_EQ(GetString(P), std::string("a\0b", 3));
  EXPECT_TRUE(SetString(P, ""));  // an empty text stores nothing
  EXPECT_EQ(P, nullptr);
  EXPECT_TRUE(SetString(P, "x"));
  FreePString(P);
  EXPECT_EQ(P, nullptr);
  EXPECT_EQ(GetString(P), "");
}

TEST(MyLibOwned, ZeroTerminatedStrings) {
  EXPECT_EQ(GetStrPas(nullptr), "");
  EXPECT_EQ(GetCString(nullptr), "");
  EXPECT_EQ(GetStrPas("ab"), "ab");
  EXPECT_EQ(GetCString("ab\0cd"), "ab");

  const auto Short = ConvStreamName("data.vxf");
  EXPECT_STREQ(Short.data(), "data.vxf");
  const auto Long = ConvStreamName(std::string(300, 'n'));
  EXPECT_EQ(std::strlen(Long.data()), 255u);
  EXPECT_EQ(Long[255], '\0');
  EXPECT_STREQ(ConvStreamName("").data(), "");
}

TEST(MyLibHardware, DriveLettersAndPrinter) {
  for (char C : std::string("ACZacz")) EXPECT_TRUE(DriveValid(C)) << C;
  for (char C : std::string("0:@[`{\xc4 ")) EXPECT_FALSE(DriveValid(C)) << static_cast<int>(C);
  EXPECT_FALSE(DriveValid('\0'));
  for (int32_t N : {0, 1, 2, 3}) EXPECT_FALSE(PrinterOK(N)) << N;
}

// ---------------------------------------------------------------------------------------
// File names and directories

TEST(MyLibFiles, FSplitTakesTheExtensionFromTheLastComponentOnly) {
  struct Case {
    const char* Path;
    const char* Dir;
    const char* Name;
    const char* Ext;
  };
  const Case Cases[] = {
      {"C:\\DATA\\RUN.MTH", "C:\\DATA\\", "RUN", ".MTH"},
      {"/data/RUN.MTH", "/data/", "RUN", ".MTH"},
      {"RUN", "", "RUN", ""},
      {"RUN.", "", "RUN", "."},
      {"/home/u/.config/run", "/home/u/.config/", "run", ""},  // a dot-directory has no extension
      {"C:\\A.B\\RUN", "C:\\A.B\\", "RUN", ""},
      {"/x/a.tar.gz", "/x/", "a.tar", ".gz"},
      {"/x/.profile", "/x/", "", ".profile"},
      {"C:RUN.MTH", "C:", "RUN", ".MTH"},
      {"C:\\", "C:\\", "", ""},
      {"/data/", "/data/", "", ""},
      {"a/b\\c.d", "a/b\\", "c", ".d"},
      {"", "", "", ""},
  };
  for (const Case& C : Cases) {
    std::string Dir = "?", Name = "?", Ext = "?";
    FSplit(C.Path, Dir, Name, Ext);
    EXPECT_EQ(Dir, C.Dir) << C.Path;
    EXPECT_EQ(Name, C.Name) << C.Path;
    EXPECT_EQ(Ext, C.Ext) << C.Path;
    EXPECT_EQ(Dir + Name + Ext, C.Path);
  }
}

class MyLibDirs : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* Base = std::getenv("VEXALIB_TEST_TMP");
    const std::string Root = Base && *Base ? Base : "/tmp";
    std::error_code Ec;
    std::filesystem::create_directories(Root, Ec);
    std::string Templ = Root + "/mylib.XXXXXX";
    ASSERT_NE(::mkdtemp(Templ.data()), nullptr);
    FDir = std::filesystem::canonical(Templ).string();
    FSavedDir = vexa::FileSys::GetCurrentDir();
  }
  void TearDown() override {
    vexa::FileSys::SetCurrentDir(FSavedDir);
    ioError = 0;
    std::error_code Ec;
    std::filesystem::remove_all(FDir, Ec);
  }
  std::string FDir;
  std::string FSavedDir;
};

TEST_F(MyLibDirs, MChDirChangesTheDirectoryAndKeepsTheResultInIoError) {
  std::filesystem::create_directories(FDir + "/sub/deeper");
  const std::pair<std::string, std::string> Moves[] = {
      {FDir + "/sub/", FDir + "/sub"},
      {FDir + "\\sub\\deeper\\", FDir + "/sub/deeper"},
      {"..", FDir + "/sub"},
      {"/", "/"},  // the root keeps its separator
      {FDir, FDir},
  };
  for (const auto& [Dir, Now] : Moves) {
    ioError = -1;
    MChDir(Dir);
    EXPECT_EQ(ioError, 0) << Dir;
    EXPECT_EQ(vexa::FileSys::GetCurrentDir(), Now) << Dir;
  }
  std::ofstream(FDir + "/file") << "x";
  for (const std::string& Bad : {FDir + "/missing/", FDir + "/missing/x", FDir + "/file", std::string()}) {
    MChDir(Bad);
    EXPECT_NE(ioError, 0) << Bad;
    EXPECT_EQ(vexa::FileSys::GetCurrentDir(), FDir) << Bad;
  }
  MChDir(FDir + "/missing/x");
  EXPECT_EQ(ioError, vexa::OsError::ERROR_PATH_NOT_FOUND);
  MChDir(FDir);
  EXPECT_EQ(ioError, 0);
}

TEST_F(MyLibDirs, FExistsIsTrueForFilesOnly) {
  std::ofstream(FDir + "/f.txt") << "x";
  EXPECT_TRUE(FExists(FDir + "/f.txt"));
  EXPECT_TRUE(FExists(FDir + "\\f.txt"));
  EXPECT_FALSE(FExists(FDir));
  EXPECT_FALSE(FExists(FDir + "/none.txt"));
  EXPECT_FALSE(FExists(""));
}

}  // namespace
