#include "vexalib/util/WinUtl.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/OsError.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using namespace vexa::WinUtl;
using Classes::TList;
using UtlType::SetOfChar;
using Ints = std::vector<int32_t>;
using Strs = std::vector<std::string>;
using SysUtils::TDateTime;

void Fill(TList& List, const Ints& Values) {
  List.Clear();
  for (int32_t V : Values) List.Add(IntItem(V));
}

Ints Contents(const TList& List) {
  Ints R;
  for (int I = 0; I < List.Count(); ++I) R.push_back(ItemInt(List.Get(I)));
  return R;
}

Strs Contents(const Classes::TStrings& Strings) {
  Strs R;
  for (int I = 0; I < Strings.Count(); ++I) R.push_back(Strings[I]);
  return R;
}

// ---------------------------------------------------------------------------------------
// Words

TEST(WinUtlWords, ExtractWordSplitsAtEachDelimiterAndKeepsEmptyWords) {
  const SetOfChar Blank(" ");
  std::string S = "a  b";
  std::string Word = "?";
  Strs Words;
  while (ExtractWord(Blank, Word, S)) Words.push_back(Word);
  EXPECT_EQ(Words, (Strs{"a", "", "b"}));
  EXPECT_EQ(Word, "b");  // the failing call leaves Word alone
  EXPECT_EQ(S, "");
}

TEST(WinUtlWords, ExtractWordCases) {
  struct Case {
    const char* Delims;
    const char* S;
    const char* Word;
    const char* Rest;
  };
  const Case Cases[] = {
      {" ", "abc", "abc", ""},          // no delimiter: all of S
      {" ", " abc", "", "abc"},         // leading delimiter: empty word
      {" ", "abc ", "abc", ""},         // trailing delimiter dropped
      {",;", "a;b,c", "a", "b,c"},      // the first delimiter of any kind
      {",;", ";", "", ""},
      {"", "a b", "a b", ""},           // no delimiters at all
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Delims) + "|" + C.S);
    std::string S = C.S;
    std::string Word = "?";
    EXPECT_TRUE(ExtractWord(SetOfChar(C.Delims), Word, S));
    EXPECT_EQ(Word, C.Word);
    EXPECT_EQ(S, C.Rest);
  }
  std::string Empty;
  std::string Word = "kept";
  EXPECT_FALSE(ExtractWord(SetOfChar(" "), Word, Empty));
  EXPECT_EQ(Word, "kept");
}

TEST(WinUtlWords, ParseLineReplacesTheListWithTheWords) {
  Classes::TStringList List;
  List.Add("old");
  EXPECT_TRUE(ParseLine(SetOfChar(","), ",a,,b,", List));
  EXPECT_EQ(Contents(List), (Strs{"", "a", "", "b"}));

  EXPECT_TRUE(ParseLine(SetOfChar(",;"), "x;y,z", List));
  EXPECT_EQ(Contents(List), (Strs{"x", "y", "z"}));

  EXPECT_FALSE(ParseLine(SetOfChar(","), "", List));
  EXPECT_EQ(List.Count(), 0);
}

TEST(WinUtlWords, ParseLineChangesTheListAsOneGroup) {
  Classes::TStringList List;
  int Changes = 0;
  struct TCounter : System::TObject {
    int* Count = nullptr;
    void Changed(System::TObject*) { ++*Count; }
  } Counter;
  Counter.Count = &Changes;
  List.OnChange = System::MakeEvent<&TCounter::Changed>(&Counter);
  ParseLine(SetOfChar(" "), "a b c", List);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(List.Count(), 3);
}

// ---------------------------------------------------------------------------------------
// Integer lists

TEST(WinUtlNumbers, NumsListToStrWritesEveryNumberWithATrailingBlank) {
  TList List;
  std::string S = "junk";
  Fill(List, {3, 1, 2});
  NumsListToStr(&List, S, false);
  EXPECT_EQ(S, "3 1 2 ");
  EXPECT_EQ(Contents(List), (Ints{3, 1, 2}));

  NumsListToStr(&List, S, true);
  EXPECT_EQ(S, "1 2 3 ");
  EXPECT_EQ(Contents(List), (Ints{1, 2, 3}));  // sorted in place

  Fill(List, {5, -12, INT32_MIN, INT32_MAX, 0});
  NumsListToStr(&List, S, true);
  EXPECT_EQ(S, "-2147483648 -12 0 5 2147483647 ");

  Fill(List, {});
  NumsListToStr(&List, S, true);
  EXPECT_EQ(S, "");
  S = "junk";
  NumsListToStr(nullptr, S, true);
  EXPECT_EQ(S, "");
}

TEST(WinUtlNumbers, NumsStrToListAppendsTheIntegerWordsOnly) {
  TList List;
  Fill(List, {99});
  NumsStrToList("  1 x  -5 $10 +7 -$1 $ffffffff 2147483647 2147483648 -2147483648 -2147483649 1.5 $ - + 3 ",
                &List);
  EXPECT_EQ(Contents(List), (Ints{99, 1, -5, 16, 7, -1, -1, INT32_MAX, INT32_MIN, 3}));

  Fill(List, {});
  NumsStrToList("", &List);
  NumsStrToList("   ", &List);
  NumsStrToList("12a $1G 0x1 $100000000 --1 1-", &List);
  EXPECT_EQ(List.Count(), 0);

  NumsStrToList("1 2", nullptr);  // a missing list is accepted
}

TEST(WinUtlNumbers, NumsListToStrAndBackKeepTheNumbers) {
  TList List;
  const Ints Values{7, -3, 0, INT32_MIN, INT32_MAX, 42};
  Fill(List, Values);
  std::string S;
  NumsListToStr(&List, S, false);
  TList Back;
  NumsStrToList(S, &Back);
  EXPECT_EQ(Contents(Back), Values);
}

TEST(WinUtlNumbers, NumsIsInListFindsAWholeNumberInText) {
  struct Case {
    int32_t Value;
    const char* S;
    int32_t Pos;
  };
  const Case Cases[] = {
      {2, "1 2 3", 3},   {12, "1 2 3", -1}, {1, "1 2 3", 1},  {3, "1 2 3", 5},
      {1, "12 1", 4},    {2, "12 1", -1},   {-5, "5 -5", 3},  {5, "-5 5 ", 4},
      {0, "", -1},       {7, "7", 1},       {7, "1 5 7 ", 5}, {1, "1  1", 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Value) + " in '" + C.S + "'");
    EXPECT_EQ(NumsIsInList(C.Value, C.S), C.Pos);
  }
}

TEST(WinUtlNumbers, NumsIsInListFindsTheIndexInAList) {
  TList List;
  Fill(List, {1, 3, 5});
  EXPECT_EQ(NumsIsInList(4, &List, true), -1);
  EXPECT_EQ(NumsIsInList(5, &List, true), 2);
  EXPECT_EQ(NumsIsInList(1, &List, false), 0);
  Fill(List, {1, 3, 3, 5});
  EXPECT_EQ(NumsIsInList(3, &List, true), 1);
  Fill(List, {3, 3, 3, 3, 3, 3, 3, 3, 3});
  EXPECT_EQ(NumsIsInList(3, &List, true), 0);  // the first of the equal ones

  // Unsorted: the first match from the start.
  Fill(List, {9, 4, 7, 4});
  EXPECT_EQ(NumsIsInList(4, &List, false), 1);
  EXPECT_EQ(NumsIsInList(8, &List, false), -1);

  Fill(List, {});
  EXPECT_EQ(NumsIsInList(0, &List, false), -1);
  EXPECT_EQ(NumsIsInList(0, &List, true), -1);
  EXPECT_EQ(NumsIsInList(0, nullptr, true), -1);
}

// ---------------------------------------------------------------------------------------
// Sorted pointer lists

TEST(WinUtlListFind, BinarySearchGivesTheIndexOrTheInsertionPoint) {
  struct Case {
    Ints List;
    int32_t Key;
    Classes::TDuplicates Dup;
    bool Found;
    int Index;
  };
  using Classes::dupAccept;
  using Classes::dupError;
  using Classes::dupIgnore;
  const Case Cases[] = {
      {{1, 3, 3, 5}, 3, dupAccept, true, 1},
      {{1, 3, 3, 5}, 4, dupAccept, false, 3},
      {{1, 3, 3, 5}, 0, dupAccept, false, 0},
      {{1, 3, 3, 5}, 6, dupAccept, false, 4},
      {{1, 3, 3, 5}, 3, dupIgnore, true, 1},
      {{1, 3, 3, 3, 3, 3, 5}, 3, dupAccept, true, 1},
      {{1, 3, 3, 3, 3, 3, 5}, 3, dupError, true, 3},  // stops at the first hit
      {{3, 3, 3, 3}, 3, dupAccept, true, 0},
      {{}, 3, dupAccept, false, 0},
      {{INT32_MIN, -1, 0, INT32_MAX}, INT32_MAX, dupAccept, true, 3},
      {{INT32_MIN, -1, 0, INT32_MAX}, 1, dupAccept, false, 3},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(C.List) + " key " + std::to_string(C.Key));
    TList List;
    Fill(List, C.List);
    int Index = -7;
    EXPECT_EQ(ListFind(&List, ListSortCompareInt, C.Dup, IntItem(C.Key), Index), C.Found);
    EXPECT_EQ(Index, C.Index);
  }
  int Index = -7;
  EXPECT_FALSE(ListFind(nullptr, ListSortCompareInt, dupAccept, IntItem(1), Index));
  EXPECT_EQ(Index, 0);
}

TEST(WinUtlListFind, CompareIntDoesNotOverflowAtTheExtremes) {
  EXPECT_EQ(ListSortCompareInt(IntItem(INT32_MIN), IntItem(INT32_MAX)), -1);
  EXPECT_EQ(ListSortCompareInt(IntItem(INT32_MAX), IntItem(INT32_MIN)), 1);
  EXPECT_EQ(ListSortCompareInt(IntItem(-1), IntItem(-1)), 0);
  EXPECT_EQ(ListSortCompareInt(IntItem(-1), IntItem(0)), -1);
}

TEST(WinUtlListFind, CallsCompareWithTheItemFirstAndTheKeySecond) {
  // A comparison that only works one way round: items are integers, the key a record.
  struct TKey {
    int32_t Value;
  };
  auto Compare = [](void* Item, void* Key) {
    const int32_t A = ItemInt(Item);
    const int32_t B = static_cast<TKey*>(Key)->Value;
    return A < B ? -1 : (A > B ? 1 : 0);
  };
  TList List;
  Fill(List, {10, 20, 30});
  TKey Key{20};
  int Index = -1;
  EXPECT_TRUE(ListFind(&List, +Compare, Classes::dupAccept, &Key, Index));
  EXPECT_EQ(Index, 1);
}

// ---------------------------------------------------------------------------------------
// Stream lines

Strs ReadAll(Classes::TStream& Stream, int32_t MaxLen) {
  Strs Lines;
  std::string S = "junk";
  while (StreamReadln(Stream, S, MaxLen)) Lines.push_back(S);
  EXPECT_EQ(S, "");
  return Lines;
}

TEST(WinUtlStreams, StreamReadlnSplitsAtLineFeedsAndDropsCarriageReturns) {
  struct Case {
    std::string Bytes;
    Strs Lines;
  };
  const Case Cases[] = {
      {"ab\r\rcd\n", {"abcd"}},
      {"x", {"x"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"\r\n\n", {"", ""}},
      {"a\nb", {"a", "b"}},
      {"a\rb\n", {"ab"}},
      {"", {}},
      {"a\n\r", {"a"}},  // a final CR alone holds nothing
      {std::string("n\0l\n", 4), {std::string("n\0l", 3)}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(C.Bytes));
    Classes::TStringStream Stream(C.Bytes);
    EXPECT_EQ(ReadAll(Stream, 255), C.Lines);
  }
}

TEST(WinUtlStreams, StreamReadlnKeepsMaxLenBytesAndDropsTheRestOfTheLine) {
  Classes::TStringStream Stream("abcdef\r\ngh\nijklm");
  EXPECT_EQ(ReadAll(Stream, 3), (Strs{"abc", "gh", "ijk"}));

  Classes::TStringStream Long(std::string(300, 'z') + "\nnext\n");
  std::string S;
  EXPECT_TRUE(StreamReadln(Long, S, 255));
  EXPECT_EQ(S, std::string(255, 'z'));
  EXPECT_TRUE(StreamReadln(Long, S, 255));
  EXPECT_EQ(S, "next");
}

TEST(WinUtlStreams, StreamWritelnEndsWithCrLfAndCutsAt255) {
  Classes::TStringStream Stream;
  StreamWriteln(Stream, "abc");
  StreamWriteln(Stream, "");
  StreamWriteln(Stream, std::string(300, 'q'));
  EXPECT_EQ(Stream.DataString(), "abc\r\n\r\n" + std::string(255, 'q') + "\r\n");

  Stream.SetPosition(0);
  EXPECT_EQ(ReadAll(Stream, 255), (Strs{"abc", "", std::string(255, 'q')}));
}

// A fresh temporary directory (its real path); the current directory and the module
// file name are given back afterwards.
class WinUtlFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* Base = std::getenv("VEXALIB_TEST_TMP");
    const std::string Root = Base && *Base ? Base : "/tmp";
    std::error_code Ec;
    std::filesystem::create_directories(Root, Ec);
    std::string Templ = Root + "/winutl.XXXXXX";
    ASSERT_NE(::mkdtemp(Templ.data()), nullptr);
    FDir = std::filesystem::canonical(Templ).string();
    FSavedDir = FileSys::GetCurrentDir();
    FSavedModule = FileSys::GetModuleFileName();
  }
  void TearDown() override {
    FileSys::SetCurrentDir(FSavedDir);
    FileSys::SetModuleFileName(FSavedModule);
    std::error_code Ec;
    std::filesystem::remove_all(FDir, Ec);
  }
  static void WriteFile(const std::string& Name, const std::string& Data) {
    std::ofstream(Name, std::ios::binary) << Data;
  }
  static std::string ReadFile(const std::string& Name) {
    std::ifstream In(Name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  }
  static bool IsDir(const std::string& Name) { return std::filesystem::is_directory(Name); }
  static bool Exists(const std::string& Name) { return std::filesystem::exists(Name); }

  std::string FDir;
  std::string FSavedDir;
  std::string FSavedModule;
};

TEST_F(WinUtlFiles, LinesWrittenToAFileReadBackInOrder) {
  const std::string Name = FDir + "/lines.txt";
  Strs Lines;
  for (int I = 0; I < 20000; ++I) Lines.push_back("line " + std::to_string(I) + std::string(I % 40, '.'));
  {
    Classes::TFileStream Out(Name, Classes::fmCreate);
    for (const std::string& L : Lines) StreamWriteln(Out, L);
  }
  Classes::TFileStream In(Name, Classes::fmOpenRead | Classes::fmShareDenyWrite);
  EXPECT_EQ(ReadAll(In, 255), Lines);
  EXPECT_EQ(In.Position(), In.Size());
}

TEST(WinUtlStreams, StreamWritelnRaisesWhenTheStreamTakesNothing) {
  struct TFull : Classes::TStream {
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t, Classes::TSeekOrigin) override { return 0; }
  } Full;
  EXPECT_THROW(StreamWriteln(Full, "x"), SysUtils::EWriteError);
}

// ---------------------------------------------------------------------------------------
// Decimal separator

TEST(WinUtlDecSep, FixDecSepTurnsCommasAndPointsIntoTheCurrentSeparator) {
  const char Saved = SysUtils::FormatSettings.DecimalSeparator;
  SysUtils::FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(FixDecSep("1.5 2,5 3;5"), "1,5 2,5 3;5");
  SysUtils::FormatSettings.DecimalSeparator = '.';
  EXPECT_EQ(FixDecSep("1.5 2,5 ,."), "1.5 2.5 ..");
  EXPECT_EQ(FixDecSep(""), "");
  SysUtils::FormatSettings.DecimalSeparator = Saved;
}

// ---------------------------------------------------------------------------------------
// Date-time index strings

TDateTime At(int Y, int M, int D, int H = 0, int Mi = 0, int S = 0, int Ms = 0) {
  return DateTime::ComposeDateTime(DateTime::EncodeDate(Y, M, D), DateTime::EncodeTime(H, Mi, S, Ms));
}

TEST(WinUtlIndexStr, DateTimeToIndexStrIsFourteenZeroPaddedDigits) {
  const std::pair<TDateTime, const char*> Cases[] = {
      {At(2000, 1, 1), "20000101000000"},
      {At(2024, 3, 7, 14, 15, 2), "20240307141502"},
      {At(2024, 12, 31, 23, 59, 59, 999), "20241231235959"},  // seconds cut, never the next day
      {At(1, 1, 1, 1, 2, 3), "00010101010203"},
      {At(1899, 12, 29, 6), "18991229060000"},  // before day 0
  };
  for (const auto& [DT, Text] : Cases) EXPECT_EQ(DateTimeToIndexStr(DT), Text) << Text;
}

TEST(WinUtlIndexStr, IndexStrToDateTimeReadsTheGroupsAndMissingOnesAreZero) {
  const std::pair<const char*, TDateTime> Cases[] = {
      {"20000101", At(2000, 1, 1)},
      {"20240307141502", At(2024, 3, 7, 14, 15, 2)},
      {"2024030714", At(2024, 3, 7, 14)},
      {"202403071415029", At(2024, 3, 7, 14, 15, 2)},  // beyond 14 characters: ignored
      {"20240229235959", At(2024, 2, 29, 23, 59, 59)},
  };
  for (const auto& [Text, DT] : Cases) EXPECT_DOUBLE_EQ(IndexStrToDateTime(Text), DT) << Text;
  for (const char* Text : {"19991231235959", "20240229120000", "21071231000001"})
    EXPECT_EQ(DateTimeToIndexStr(IndexStrToDateTime(Text)), Text);
}

TEST(WinUtlIndexStr, ImpossibleOrUnreadableIndexStringsRaiseConversionErrors) {
  for (const char* Text : {"", "2023", "20230229000000", "20241301000000", "20240132000000", "20240307240000",
                           "20240307006000", "20240307000060", "2024x307", "abcd0101"})
    EXPECT_THROW(IndexStrToDateTime(Text), SysUtils::EConvertError) << Text;
}

TEST(WinUtlIndexStr, UserTextFollowsTheFormatSettings) {
  const SysUtils::TFormatSettings Saved = SysUtils::FormatSettings;
  EXPECT_EQ(IndexStrToUsrDateTime("20240307141502"), "07/03/2024 14:15:02");
  EXPECT_EQ(IndexStrToUsrDateTime("20240307000000"), "07/03/2024");  // midnight: no time
  EXPECT_EQ(UsrDateTimeToIndexStr("07/03/2024 14:15:02"), "20240307141502");
  EXPECT_EQ(UsrDateTimeToIndexStr("07/03/2024"), "20240307000000");
  EXPECT_EQ(IndexStrToUsrDateTime(""), "");
  EXPECT_EQ(UsrDateTimeToIndexStr(""), "");
  EXPECT_THROW(UsrDateTimeToIndexStr("not a date"), SysUtils::EConvertError);
  EXPECT_THROW(IndexStrToUsrDateTime("20240230"), SysUtils::EConvertError);

  SysUtils::FormatSettings.ShortDateFormat = "yyyy-mm-dd";
  SysUtils::FormatSettings.DateSeparator = '-';
  EXPECT_EQ(IndexStrToUsrDateTime("20240307141502"), "2024-03-07 14:15:02");
  EXPECT_EQ(UsrDateTimeToIndexStr("2024-03-07 14:15:02"), "20240307141502");
  SysUtils::FormatSettings = Saved;
}

TEST(WinUtlIndexStr, EngMonthAbbrToMonthIsExactAndCaseSensitive) {
  const char* Names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int I = 0; I < 12; ++I) EXPECT_EQ(EngMonthAbbrToMonth(Names[I]), I + 1) << Names[I];
  for (const char* Other : {"", "jan", "JAN", "Janu", "Ja", " Jan", "Mai"})
    EXPECT_EQ(EngMonthAbbrToMonth(Other), 0) << Other;
}

// Sets TZ for the scope and gives the old value back.
class TTimeZone {
 public:
  explicit TTimeZone(const char* Zone) {
    if (const char* Old = std::getenv("TZ")) FOld = Old;
    ::setenv("TZ", Zone, 1);
    ::tzset();
  }
  ~TTimeZone() {
    if (FOld)
      ::setenv("TZ", FOld->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  TTimeZone(const TTimeZone&) = delete;
  TTimeZone& operator=(const TTimeZone&) = delete;

 private:
  std::optional<std::string> FOld;
};

TEST(WinUtlClock, SystemDateTimeIsUtc) {
  const TTimeZone Zone("XST-3");
  TDateTime Utc = 0;
  GetSystemDateTime(Utc);
  const double Expected = DateTime::UnixDateDelta + static_cast<double>(std::time(nullptr)) / DateTime::SecsPerDay;
  EXPECT_NEAR(Utc, Expected, 2.0 / DateTime::SecsPerDay);
}

TEST(WinUtlClock, LocalStdDateTimeTakesOffTheZonesOwnDaylightShift) {
  struct Case {
    const char* Zone;
    double StdHours;  // standard offset east of UTC
    bool Daylight;
  };
  // The rule ",0/0,J365/25" keeps daylight-saving time all year.
  const Case Cases[] = {
      {"XST-3", 3, false},
      {"UTC0", 0, false},
      {"EST5EDT,0/0,J365/25", -5, true},
      {"LHST-10:30LHDT-11,0/0,J365/25", 10.5, true},  // a daylight shift of 30 minutes
  };
  for (const Case& C : Cases) {
    const TTimeZone Zone(C.Zone);
    TDateTime Utc = 0, Std = 0;
    bool Daylight = !C.Daylight;
    GetSystemDateTime(Utc);
    GetLocalStdDateTime(Std, Daylight);
    EXPECT_EQ(Daylight, C.Daylight) << C.Zone;
    EXPECT_NEAR((Std - Utc) * 24, C.StdHours, 2.0 / 3600) << C.Zone;
  }
}

// ---------------------------------------------------------------------------------------
// Path names

TEST(WinUtlPaths, FileNameSplitTakesTheExtensionOfTheLastComponent) {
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
      {"/home/u/.config/run", "/home/u/.config/", "run", ""},
      {"C:\\a.b\\run", "C:\\a.b\\", "run", ""},
      {"/x/a.tar.gz", "/x/", "a.tar", ".gz"},
      {"C:RUN.MTH", "C:", "RUN", ".MTH"},
  };
  for (const Case& C : Cases) {
    std::string Dir = "?", Name = "?", Ext = "?";
    FileNameSplit(C.Path, Dir, Name, Ext);
    EXPECT_EQ(Dir, C.Dir) << C.Path;
    EXPECT_EQ(Name, C.Name) << C.Path;
    EXPECT_EQ(Ext, C.Ext) << C.Path;
  }
}

TEST(WinUtlPaths, ReplaceExtChangesTheLastComponentsExtensionWhenForcedOrMissing) {
  struct Case {
    const char* Name;
    const char* Ext;
    bool Force;
    const char* Result;
  };
  const Case Cases[] = {
      {"C:\\DATA\\RUN.MTH", ".BAK", false, "C:\\DATA\\RUN.MTH"},
      {"C:\\DATA\\RUN.MTH", ".BAK", true, "C:\\DATA\\RUN.BAK"},
      {"/data/RUN.MTH", ".BAK", false, "/data/RUN.MTH"},
      {"/data/RUN.MTH", ".BAK", true, "/data/RUN.BAK"},
      {"/data/RUN", ".MTH", false, "/data/RUN.MTH"},
      {"/data.d/RUN", ".MTH", false, "/data.d/RUN.MTH"},
      {"/data/RUN.MTH", "", true, "/data/RUN"},
  };
  for (const Case& C : Cases) EXPECT_EQ(ReplaceExt(C.Name, C.Ext, C.Force), C.Result) << C.Name << " " << C.Force;
}

TEST(WinUtlPaths, BackSlashesKeepDrivesAndRoots) {
  const std::pair<const char*, const char*> Add[] = {
      {"C:", "C:"},       {"", ""},       {"C:\\DATA", "C:\\DATA/"}, {"C:\\DATA\\", "C:\\DATA\\"},
      {"/data", "/data/"}, {"/data/", "/data/"}, {"/", "/"}, {"x", "x/"},
  };
  for (const auto& [S, R] : Add) EXPECT_EQ(AddBackSlash(S), R) << S;
  const std::pair<const char*, const char*> Del[] = {
      {"C:\\", "C:\\"}, {"C:/", "C:/"},       {"C:\\DATA\\", "C:\\DATA"}, {"\\", "\\"}, {"/", "/"},
      {"", ""},       {"/data/", "/data"}, {"/data", "/data"},       {"a/", "a"},  {"/data//", "/data/"},
  };
  for (const auto& [S, R] : Del) EXPECT_EQ(DelBackSlash(S), R) << S;
}

TEST(WinUtlPaths, RelativeFileNameCutsTheBaseOnlyWhenASeparatorFollowsIt) {
  struct Case {
    const char* Dir;
    const char* FileName;
    const char* DefExt;
    const char* Result;
  };
  const Case Cases[] = {
      {"C:\\DATA", "C:\\DATA\\run1\\a.mth", ".mth", "run1/a"},
      {"C:\\DATA", "C:\\DATA\\run1\\a.mth", "", "run1/a.mth"},
      {"/data", "/data/run1/a.mth", ".MTH", "run1/a"},  // the extension ignores case
      {"/data/", "/data/run1/a.mth", "", "run1/a.mth"},
      {"/data", "/data/./run1/../b.mth", "", "b.mth"},
      {"/", "/x/y", "", "x/y"},
      {"/data", "/database/x.mth", "", "/database/x.mth"},  // a text prefix is not the base
      {"/data", "/other/x.mth", "", "/other/x.mth"},         // outside: as given
      {"/data", "/other/x.mth", ".mth", "/other/x"},
      {"/data", "/DATA/x.mth", "", "/DATA/x.mth"},              // paths compare exactly
      {"C:\\DATA", "c:\\data\\run1\\a.mth", "", "c:\\data\\run1\\a.mth"},
      {"/data", "/data", "", "/data"},    // the base itself
      {"/data", "/data/", "", "/data/"},
      {"/data", "", "", ""},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(RelativeFileName(C.Dir, C.FileName, C.DefExt), C.Result) << C.Dir << " " << C.FileName;
}

TEST_F(WinUtlFiles, RelativeFileNameWithoutABaseUsesTheCurrentDirectory) {
  ASSERT_TRUE(FileSys::SetCurrentDir(FDir));
  EXPECT_EQ(RelativeFileName("", FDir + "/run1/a.mth", ".mth"), "run1/a");
  EXPECT_EQ(RelativeFileName("", "run1/../b.mth", ""), "b.mth");
  EXPECT_EQ(RelativeFileName("", "/elsewhere/b.mth", ""), "/elsewhere/b.mth");
}

TEST(WinUtlPaths, AbsoluteFileNameJoinsRelativeNamesToTheBase) {
  struct Case {
    const char* Dir;
    const char* FileName;
    const char* DefExt;
    const char* Result;
  };
  const Case Cases[] = {
      {"C:\\DATA", "run1\\a", ".mth", "C:\\DATA/run1\\a.mth"},
      {"C:\\DATA\\", "run1\\a", ".mth", "C:\\DATA\\run1\\a.mth"},
      {"C:\\DATA", "D:\\x.mth", ".mth", "D:\\x.mth"},
      {"C:\\DATA", "\\x", ".mth", "\\x.mth"},
      {"C:\\DATA", "", ".mth", ""},
      {"/data", "run1/a", ".mth", "/data/run1/a.mth"},
      {"/data", "/x.mth", ".mth", "/x.mth"},
      {"/data", "a.txt", ".mth", "/data/a.txt"},  // has an extension
      {"/data", "../a", "", "/data/../a"},        // nothing expanded
      {"/data.d", "a", ".mth", "/data.d/a.mth"},
      {"", "a", ".x", "a.x"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(AbsoluteFileName(C.Dir, C.FileName, C.DefExt), C.Result) << C.Dir << " " << C.FileName;
}

TEST(WinUtlPaths, AbsoluteFileNameUndoesRelativeFileName) {
  for (const char* Name : {"/data/run1/a.mth", "/data/b.mth", "/database/c.mth", "/data/d.txt", "/e.mth"})
    EXPECT_EQ(AbsoluteFileName("/data", RelativeFileName("/data", Name, ".mth"), ".mth"), Name) << Name;
}

TEST(WinUtlPaths, GetExtFromFileDialogFilterRemovesOnlyTheLeadingStar) {
  const std::pair<int32_t, const char*> Cases[] = {{1, ".txt"}, {2, ".*"}, {3, ""}, {0, ""}, {-1, ""}};
  for (const auto& [Index, Ext] : Cases)
    EXPECT_EQ(GetExtFromFileDialogFilter("Text|*.txt|All|*.*", Index), Ext) << Index;
  EXPECT_EQ(GetExtFromFileDialogFilter("Text|*.txt;*.log|All|*.*", 1), ".txt");
  EXPECT_EQ(GetExtFromFileDialogFilter("Runs|run*.m?h", 1), "run*.m?h");
  EXPECT_EQ(GetExtFromFileDialogFilter("Odd|", 1), "");
  EXPECT_EQ(GetExtFromFileDialogFilter("Odd", 1), "");
  EXPECT_EQ(GetExtFromFileDialogFilter("", 1), "");
}

TEST(WinUtlPaths, GetDialogFilterIndexFromExtFindsTheFirstPairHoldingTheExtension) {
  struct Case {
    const char* Filter;
    const char* Ext;
    bool Found;
    int32_t Index;
  };
  const Case Cases[] = {
      {"Text|*.txt;*.log|All|*.*", ".LOG", true, 1},
      {"Text|*.txt;*.log|All|*.*", ".txt", true, 1},
      {"Text|*.txt;*.log|All|*.*", ".*", true, 2},
      {"Text|*.txt|Logs|*.log;*.txt", ".TXT", true, 1},
      {"Text|*.txt;*.log|All|*.*", ".dat", false, 2},
      {"Text|*.txt|Odd", ".x", false, 2},
      {"", ".x", false, 0},
  };
  for (const Case& C : Cases) {
    int32_t Index = -5;
    EXPECT_EQ(GetDialogFilterIndexFromExt(C.Filter, C.Ext, Index), C.Found) << C.Filter << " " << C.Ext;
    EXPECT_EQ(Index, C.Index) << C.Filter << " " << C.Ext;
  }
  // What GetExtFromFileDialogFilter gives is found again.
  const std::string Filter = "Methods|*.mth|All|*.*";
  for (int32_t I = 1; I <= 2; ++I) {
    int32_t Index = 0;
    EXPECT_TRUE(GetDialogFilterIndexFromExt(Filter, GetExtFromFileDialogFilter(Filter, I), Index));
    EXPECT_EQ(Index, I);
  }
}

TEST_F(WinUtlFiles, FindIniFilePrefersTheCurrentDirectoryThenTheModuleDirectory) {
  const std::string Bin = FDir + "/bin", Work = FDir + "/work";
  ASSERT_TRUE(std::filesystem::create_directory(Bin));
  ASSERT_TRUE(std::filesystem::create_directory(Work));
  FileSys::SetModuleFileName(Bin + "/lab.x");
  ASSERT_TRUE(FileSys::SetCurrentDir(Work));

  EXPECT_EQ(FindIniFile(), Bin + "/lab.INI");  // neither has it: the name in the module directory
  WriteFile(Bin + "/lab.INI", "");
  EXPECT_EQ(FindIniFile(), Bin + "/lab.INI");
  WriteFile(Work + "/lab.INI", "");
  EXPECT_EQ(FindIniFile(), Work + "/lab.INI");
  std::filesystem::remove(Work + "/lab.INI");
  std::filesystem::create_directory(Work + "/lab.INI");  // a directory is no INI file
  EXPECT_EQ(FindIniFile(), Bin + "/lab.INI");
}

// ---------------------------------------------------------------------------------------
// Directories and files

TEST_F(WinUtlFiles, CheckDirExistsCreatesTheLastComponentOnlyAfterASeparator) {
  struct Case {
    std::string Path;
    std::vector<std::string> Made, NotMade;
  };
  const Case Cases[] = {
      {FDir + "/A/B", {"A"}, {"A/B"}},
      {FDir + "/A/B/", {"A", "A/B"}, {}},
      {FDir + "\\C\\D", {"C"}, {"C/D"}},
      {FDir + "\\C\\D\\E\\", {"C/D", "C/D/E"}, {}},
      {FDir + "//F//G/", {"F", "F/G"}, {}},
  };
  for (const Case& C : Cases) {
    EXPECT_TRUE(CheckDirExists(C.Path)) << C.Path;
    for (const std::string& D : C.Made) EXPECT_TRUE(IsDir(FDir + "/" + D)) << C.Path << ": " << D;
    for (const std::string& D : C.NotMade) EXPECT_FALSE(Exists(FDir + "/" + D)) << C.Path << ": " << D;
  }
  EXPECT_TRUE(CheckDirExists(FDir + "/A/B/"));  // all there already
  EXPECT_TRUE(CheckDirExists(""));
  EXPECT_TRUE(CheckDirExists("/"));
}

TEST_F(WinUtlFiles, CheckDirExistsFailsAtAPlainFileAndAtADriveThatIsNotThere) {
  WriteFile(FDir + "/F", "data");
  EXPECT_FALSE(CheckDirExists(FDir + "/F/G/"));
  EXPECT_EQ(ReadFile(FDir + "/F"), "data");
  EXPECT_FALSE(Exists(FDir + "/F/G"));

  ASSERT_TRUE(FileSys::SetCurrentDir(FDir));
  EXPECT_FALSE(CheckDirExists("Q:\\X\\"));
  EXPECT_FALSE(CheckDirExists("q:/X/"));
  EXPECT_FALSE(Exists(FDir + "/Q:"));
  EXPECT_FALSE(Exists(FDir + "/q:"));
  // Relative paths start at the current directory.
  EXPECT_TRUE(CheckDirExists("rel/sub/"));
  EXPECT_TRUE(IsDir(FDir + "/rel/sub"));
}

TEST_F(WinUtlFiles, AppendToFileAppendsOrCreates) {
  const std::string Big(300000, 'x');
  WriteFile(FDir + "/src", "def" + Big);
  WriteFile(FDir + "/dst", "abc");
  EXPECT_TRUE(AppendToFile(FDir + "/dst", FDir + "/src"));
  EXPECT_EQ(ReadFile(FDir + "/dst"), "abcdef" + Big);

  EXPECT_TRUE(AppendToFile(FDir + "\\new", FDir + "\\src"));
  EXPECT_EQ(ReadFile(FDir + "/new"), "def" + Big);

  WriteFile(FDir + "/empty", "");
  EXPECT_TRUE(AppendToFile(FDir + "/new", FDir + "/empty"));
  EXPECT_EQ(ReadFile(FDir + "/new").size(), Big.size() + 3);

  EXPECT_FALSE(AppendToFile(FDir + "/dst", FDir + "/missing"));
  EXPECT_FALSE(AppendToFile(FDir + "/dst", FDir));  // a directory is no source
  EXPECT_FALSE(AppendToFile(FDir + "/nodir/dst", FDir + "/src"));
}

TEST_F(WinUtlFiles, AppendToFileRefusesToAppendAFileToItself) {
  WriteFile(FDir + "/a", "once");
  ASSERT_EQ(::link((FDir + "/a").c_str(), (FDir + "/hard").c_str()), 0);
  std::filesystem::create_symlink(FDir + "/a", FDir + "/soft");
  for (const std::string& Other : {FDir + "/a", FDir + "/hard", FDir + "/soft", FDir + "/./a"}) {
    EXPECT_FALSE(AppendToFile(FDir + "/a", Other)) << Other;
    EXPECT_FALSE(AppendToFile(Other, FDir + "/a")) << Other;
    EXPECT_EQ(ReadFile(FDir + "/a"), "once") << Other;
  }
}

TEST_F(WinUtlFiles, AppendLinesFromTextFileCopiesTheChosenLines) {
  const std::string Src = FDir + "/src.txt";
  WriteFile(Src, "l0\nl1\r\nl2\rl3\n\nl5");  // LF, CR LF, CR; an empty line; no end on the last
  struct Case {
    int32_t First, Last;
    const char* Appended;
  };
  const Case Cases[] = {
      {2, 3, "l2\nl3\n"},
      {0, -1, "l0\nl1\nl2\nl3\n\nl5\n"},
      {-3, 1, "l0\nl1\n"},
      {4, -1, "\nl5\n"},
      {5, 99, "l5\n"},
      {6, -1, ""},
      {3, 2, ""},
  };
  int N = 0;
  for (const Case& C : Cases) {
    const std::string Dst = FDir + "/dst" + std::to_string(N++);
    WriteFile(Dst, "old\n");
    EXPECT_EQ(AppendLinesFromTextFile(Dst, Src, C.First, C.Last), 0) << C.First << ".." << C.Last;
    EXPECT_EQ(ReadFile(Dst), std::string("old\n") + C.Appended) << C.First << ".." << C.Last;
  }
  // A missing destination is created; a name in Windows form works.
  EXPECT_EQ(AppendLinesFromTextFile(FDir + "\\fresh", FDir + "\\src.txt", 1, 1), 0);
  EXPECT_EQ(ReadFile(FDir + "/fresh"), "l1\n");
  WriteFile(FDir + "/empty", "");
  EXPECT_EQ(AppendLinesFromTextFile(FDir + "/fresh", FDir + "/empty", 0, -1), 0);
  EXPECT_EQ(ReadFile(FDir + "/fresh"), "l1\n");
}

TEST_F(WinUtlFiles, AppendLinesFromTextFileReportsItsFailuresByResult) {
  // No source: -1, the destination is created empty all the same.
  EXPECT_EQ(AppendLinesFromTextFile(FDir + "/d1", FDir + "/missing", 0, -1), -1);
  EXPECT_TRUE(Exists(FDir + "/d1"));
  EXPECT_EQ(ReadFile(FDir + "/d1"), "");
  EXPECT_EQ(AppendLinesFromTextFile(FDir + "/d1", FDir, 0, -1), -1);  // a directory is no file
  WriteFile(FDir + "/src", "a\n");
  // The destination cannot be created: the code of that open.
  EXPECT_EQ(AppendLinesFromTextFile(FDir + "/nodir/d", FDir + "/src", 0, -1), OsError::ERROR_PATH_NOT_FOUND);
  // A source the user may not read, a destination the user may not write: the access
  // error (as an ordinary user: root reads and writes them all the same).
  WriteFile(FDir + "/locked", "a\n");
  ASSERT_EQ(::chmod((FDir + "/locked").c_str(), 0), 0);
  WriteFile(FDir + "/ro", "x\n");
  ASSERT_EQ(::chmod((FDir + "/ro").c_str(), 0444), 0);
  TestTemp::TUnprivileged User(FDir);
  if (!User.Why().empty()) GTEST_SKIP() << User.Why();
  EXPECT_EQ(AppendLinesFromTextFile(FDir + "/d2", FDir + "/locked", 0, -1), OsError::ERROR_ACCESS_DENIED);
  EXPECT_EQ(AppendLinesFromTextFile(FDir + "/ro", FDir + "/src", 0, -1), OsError::ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadFile(FDir + "/ro"), "x\n");
}

TEST_F(WinUtlFiles, AppendLinesFromTextFileOntoItselfCopiesWhatTheFileHadOnce) {
  WriteFile(FDir + "/a", "x\ny\n");
  EXPECT_EQ(AppendLinesFromTextFile(FDir + "/a", FDir + "/a", 0, -1), 0);
  EXPECT_EQ(ReadFile(FDir + "/a"), "x\ny\nx\ny\n");
  // Larger than any write buffer, so that the copy reaches the file while it is read.
  std::string Lines;
  for (int I = 0; I < 5000; ++I) Lines += "line " + std::to_string(I) + std::string(50, '.') + "\n";
  WriteFile(FDir + "/b", Lines);
  EXPECT_EQ(AppendLinesFromTextFile(FDir + "/b", FDir + "/b", 0, 20000), 0);
  EXPECT_TRUE(ReadFile(FDir + "/b") == Lines + Lines);
}

// ---------------------------------------------------------------------------------------
// Running commands

// The command line that has a shell (as the program) write its arguments, each in
// brackets, to the file "out" of its directory.
std::string EchoArgs(const std::string& Args) { return R"(sh -c "printf '[%s]' \"$@\" > out" sh )" + Args; }

TEST_F(WinUtlFiles, ExecuteCommandSplitsTheCommandLineByTheDoubleQuoteRules) {
  const std::pair<const char*, const char*> Cases[] = {
      {R"(a "b c" d)", "[a][b c][d]"},
      {"a\t b  ", "[a][b]"},
      {R"("" x)", "[][x]"},
      {R"(a\b c\\d)", R"([a\b][c\\d])"},
      {R"(\"q\")", R"(["q"])"},
      {R"("a\\" b)", R"([a\][b])"},
      {R"(a\\\"b)", R"([a\"b])"},
      {R"("say ""hi""")", R"([say "hi"])"},
      {R"(x"y z"w)", "[xy zw]"},
      {R"("open end)", "[open end]"},
      // No shell reads the line: nothing of it is expanded, redirected or run.
      {R"(x;y >z $HOME `id` * a|b)", "[x;y][>z][$HOME][`id`][*][a|b]"},
  };
  for (const auto& [Args, Expected] : Cases) {
    std::filesystem::remove(FDir + "/out");
    EXPECT_EQ(ExecuteCommand(FDir, EchoArgs(Args), true), 0) << Args;
    EXPECT_EQ(ReadFile(FDir + "/out"), Expected) << Args;
  }
  EXPECT_FALSE(Exists(FDir + "/z"));
}

TEST_F(WinUtlFiles, ExecuteCommandStartsTheChildInDirAndNeverMovesTheCaller) {
  const std::string Before = FileSys::GetCurrentDir();
  std::filesystem::create_directory(FDir + "/sub");
  WriteFile(FDir + "/sub/prog", "#!/bin/sh\npwd > ran\n");
  ::chmod((FDir + "/sub/prog").c_str(), 0755);
  WriteFile(FDir + "/file", "");

  EXPECT_EQ(ExecuteCommand(FDir, "sub\\prog", true), 0);  // relative to Dir, '\' taken as '/'
  EXPECT_EQ(ReadFile(FDir + "/ran"), FDir + "\n");
  EXPECT_EQ(ExecuteCommand(FDir + "\\sub\\", "./prog", true), 0);
  EXPECT_EQ(ReadFile(FDir + "/sub/ran"), FDir + "/sub\n");
  EXPECT_EQ(FileSys::GetCurrentDir(), Before);

  struct Case {
    std::string Dir, Command;
    int32_t Code;
  };
  // A program is looked for only in an empty directory: a directory on the caller's PATH
  // that the user may not read would turn "not found" into "access denied".
  std::filesystem::create_directory(FDir + "/nobin");
  TestTemp::TEnvScope Path("PATH", FDir + "/nobin");
  const Case Failures[] = {
      {FDir + "/missing", "true", OsError::ERROR_PATH_NOT_FOUND},
      {FDir + "/file", "true", OsError::ERROR_PATH_NOT_FOUND},
      {FDir, "no-such-program-here", OsError::ERROR_FILE_NOT_FOUND},
      {FDir, "./file", OsError::ERROR_ACCESS_DENIED},  // not executable
      {FDir, "", OsError::ERROR_FILE_NOT_FOUND},
      {FDir, "  \"\" ", OsError::ERROR_FILE_NOT_FOUND},
  };
  for (const Case& C : Failures) {
    EXPECT_EQ(ExecuteCommand(C.Dir, C.Command, true), C.Code) << C.Dir << " " << C.Command;
    EXPECT_EQ(FileSys::GetCurrentDir(), Before) << C.Dir << " " << C.Command;
  }
}

TEST_F(WinUtlFiles, ExecuteCommandWithoutDirRunsInTheCurrentDirectory) {
  ASSERT_TRUE(FileSys::SetCurrentDir(FDir));
  EXPECT_EQ(ExecuteCommand("", EchoArgs("here"), true), 0);
  EXPECT_EQ(ReadFile(FDir + "/out"), "[here]");
}

TEST_F(WinUtlFiles, ExecuteCommandLeavesNoZombieWhenNotWaiting) {
  EXPECT_EQ(ExecuteCommand(FDir, R"(sh -c "touch started; exit 3")", false), 0);
  // Looks at the children without collecting them: only the library may do that.
  bool Gone = false;
  for (int I = 0; I < 1000 && !Gone; ++I) {
    siginfo_t Info{};
    Gone = ::waitid(P_ALL, 0, &Info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
    if (!Gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(Gone);
  EXPECT_TRUE(Exists(FDir + "/started"));
}

TEST_F(WinUtlFiles, ExecuteCommandPassesNoDescriptorOfTheLibrary) {
  WriteFile(FDir + "/held.txt", "x");
  Classes::TFileStream Held(FDir + "/held.txt", Classes::fmOpenRead | Classes::fmShareDenyNone);
  const int Raw = FileSys::FileOpen(FDir + "/held.txt", FileSys::fmOpenRead);
  ASSERT_GE(Raw, 0);
  EXPECT_EQ(ExecuteCommand(FDir, R"(sh -c "ls -l /proc/$$/fd > fds")", true), 0);
  FileSys::FileClose(Raw);
  const std::string Fds = ReadFile(FDir + "/fds");
  EXPECT_NE(Fds.find("/fds"), std::string::npos) << Fds;  // the listing itself is there
  EXPECT_EQ(Fds.find("held.txt"), std::string::npos) << Fds;
}

}  // namespace
