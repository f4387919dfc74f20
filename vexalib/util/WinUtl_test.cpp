#include "vexalib/util/WinUtl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "vexalib/platform/SysUtils.h"

namespace {

using namespace vexa;
using namespace vexa::WinUtl;
using Classes::TList;
using UtlType::SetOfChar;
using Ints = std::vector<int32_t>;
using Strs = std::vector<std::string>;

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

class WinUtlFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* Base = std::getenv("VEXALIB_TEST_TMP");
    const std::string Root = Base && *Base ? Base : "/tmp";
    std::error_code Ec;
    std::filesystem::create_directories(Root, Ec);
    std::string Templ = Root + "/winutl.XXXXXX";
    ASSERT_NE(::mkdtemp(Templ.data()), nullptr);
    FDir = Templ;
  }
  void TearDown() override {
    std::error_code Ec;
    std::filesystem::remove_all(FDir, Ec);
  }
  std::string FDir;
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

}  // namespace
