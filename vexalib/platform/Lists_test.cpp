#include "vexalib/platform/Lists.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "vexalib/platform/Streams.h"
#include "vexalib/platform/SysUtils.h"

namespace {

using namespace vexa;
using namespace vexa::Classes;
using SysUtils::EListError;
using SysUtils::EStringListError;

// The items of a string list, for comparing with a literal.
std::vector<std::string> Items(const TStrings& L) {
  std::vector<std::string> R;
  for (int I = 0; I < L.Count(); ++I) R.push_back(L[I]);
  return R;
}
using V = std::vector<std::string>;

template <class E, class F>
std::string MessageOf(F&& Body) {
  try {
    Body();
  } catch (const E& Ex) {
    return Ex.Message();
  }
  return "(nothing raised)";
}

// ---------------------------------------------------------------------------------------
// TList

int Tags[10];
void* P(int I) { return &Tags[I]; }
int ByTag(void* A, void* B) { return int(static_cast<int*>(A) - Tags) - int(static_cast<int*>(B) - Tags); }

TEST(ListTest, EditsKeepOrder) {
  TList L;
  for (int I : {3, 1, 4}) L.Add(P(I));
  L.Insert(0, P(0));          // 0 3 1 4
  L.Insert(4, P(9));          // 0 3 1 4 9
  L.Delete(1);                // 0 1 4 9
  L.Exchange(0, 3);           // 9 1 4 0
  L.Move(0, 2);               // 1 4 9 0
  EXPECT_EQ(L.Remove(P(4)), 1);  // 1 9 0
  EXPECT_EQ(L.Remove(P(4)), -1);
  EXPECT_EQ(L.Extract(P(9)), P(9));  // 1 0
  EXPECT_EQ(L.Extract(P(7)), nullptr);
  L.Move(1, 0);  // 0 1
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L.First(), P(0));
  EXPECT_EQ(L.Last(), P(1));
  EXPECT_EQ(L.IndexOf(P(1)), 1);
  L[0] = P(5);
  L.Put(1, P(6));
  EXPECT_EQ(L.Items(0), P(5));
  EXPECT_EQ(L.Get(1), P(6));
}

TEST(ListTest, PackSortAndCount) {
  TList L;
  for (int I : {5, 2, 8, 2, 0}) L.Add(P(I));
  L.SetCount(8);  // three nulls at the end
  EXPECT_EQ(L.Count(), 8);
  EXPECT_EQ(L[7], nullptr);
  L.Insert(1, nullptr);
  L.Pack();
  ASSERT_EQ(L.Count(), 5);
  L.Sort(ByTag);
  std::vector<void*> Sorted(L.List(), L.List() + L.Count());
  EXPECT_EQ(Sorted, (std::vector<void*>{P(0), P(2), P(2), P(5), P(8)}));
  L.SetCount(2);
  EXPECT_EQ(L.Count(), 2);
  L.Clear();
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(L.Capacity(), 0);
}

TEST(ListTest, CapacityGrowsAndIsBoundedByCount) {
  TList L;
  int Changes = 0, Last = 0;
  for (int I = 0; I < 10000; ++I) {
    L.Add(nullptr);
    EXPECT_GE(L.Capacity(), L.Count());
    if (L.Capacity() != Last) ++Changes, Last = L.Capacity();
  }
  EXPECT_LT(Changes, 50);
  L.SetCapacity(20000);
  EXPECT_EQ(L.Capacity(), 20000);
  L.SetCount(3);
  L.SetCapacity(3);
  EXPECT_EQ(L.Capacity(), 3);
  EXPECT_EQ(L.Expand()->Capacity(), 7);
  EXPECT_EQ(MessageOf<EListError>([&] { L.SetCapacity(2); }), "List capacity out of bounds (2)");
  EXPECT_EQ(MessageOf<EListError>([&] { L.SetCount(-1); }), "List count out of bounds (-1)");
}

TEST(ListTest, IndexErrorsNameTheIndex) {
  TList L;
  L.Add(P(1));
  L.Add(P(2));
  struct TCase {
    const char* Op;
    std::function<void()> Body;
    int Index;
  } Cases[] = {
      {"Get", [&] { L.Get(2); }, 2},
      {"Put", [&] { L.Put(-1, nullptr); }, -1},
      {"Delete", [&] { L.Delete(5); }, 5},
      {"Insert", [&] { L.Insert(3, nullptr); }, 3},
      {"Exchange", [&] { L.Exchange(0, 2); }, 2},
      {"Move", [&] { L.Move(0, 2); }, 2},
      {"[]", [&] { L[2] = nullptr; }, 2},
  };
  for (auto& C : Cases)
    EXPECT_EQ(MessageOf<EListError>(C.Body), "List index out of bounds (" + std::to_string(C.Index) + ")") << C.Op;
  TList Empty;
  EXPECT_EQ(MessageOf<EListError>([&] { Empty.First(); }), "List index out of bounds (0)");
  EXPECT_EQ(MessageOf<EListError>([&] { Empty.Last(); }), "List index out of bounds (-1)");
  EXPECT_EQ(L.Count(), 2);
}

// ---------------------------------------------------------------------------------------
// TStringList: text forms

TEST(StringListTest, TextJoinsWithNewlineAndSplitsOnAnyLineEnd) {
  struct TCase {
    std::string In;
    V Lines;
  } Cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"\n", {""}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\r", {"a", ""}},
      {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
  };
  TStringList L;
  for (const auto& C : Cases) {
    L.SetText(C.In);
    EXPECT_EQ(Items(L), C.Lines) << C.In;
  }
  L.SetText("one\r\ntwo\r\n");
  EXPECT_EQ(L.Text(), "one\ntwo\n");
  L.Clear();
  EXPECT_EQ(L.Text(), "");
}

TEST(StringListTest, CommaTextQuotesWhatNeedsIt) {
  struct TCase {
    V Items;
    std::string Text;
  } Cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "b"}, "a,b"},
      {{"a", "", "b"}, "a,,b"},
      {{"two words", "x"}, "\"two words\",x"},
      {{"a,b"}, "\"a,b\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"tab\there"}, "\"tab\there\""},
      {{"", ""}, ","},
  };
  for (const auto& C : Cases) {
    TStringList L;
    for (const auto& S : C.Items) L.Add(S);
    EXPECT_EQ(L.CommaText(), C.Text);
    TStringList Back;
    Back.SetCommaText(C.Text);
    EXPECT_EQ(Items(Back), C.Items) << C.Text;
  }
}

TEST(StringListTest, CommaTextParsingTakesBlanksAsSeparators) {
  struct TCase {
    std::string Text;
    V Items;
  } Cases[] = {
      {"a b", {"a", "b"}},
      {"  a ,  b  ", {"a", "b"}},
      {"a,", {"a", ""}},
      {",a", {"", "a"}},
      {"\"a b\" c", {"a b", "c"}},
      {"\"x\"y", {"x", "y"}},
      {"\"unterminated", {"unterminated"}},
      {"\"\"", {""}},
      {"a,,,b", {"a", "", "", "b"}},
  };
  for (const auto& C : Cases) {
    TStringList L;
    L.SetCommaText(C.Text);
    EXPECT_EQ(Items(L), C.Items) << C.Text;
  }
}

TEST(StringListTest, DelimitedTextUsesDelimiterAndQuoteChar) {
  TStringList L;
  L.SetDelimiter(';');
  L.SetQuoteChar('\'');
  L.SetDelimitedText("a;'b;c' ;'it''s'");
  EXPECT_EQ(Items(L), (V{"a", "b;c", "it's"}));
  L.Add("x,y");  // a comma needs no quotes here
  EXPECT_EQ(L.DelimitedText(), "a;'b;c';'it''s';x,y");
  EXPECT_EQ(L.CommaText(), "a,b;c,it's,\"x,y\"");  // comma text ignores the list's settings
  EXPECT_EQ(L.Delimiter(), ';');
}

TEST(StringListTest, NamesAndValues) {
  TStringList L;
  L.SetText("Alpha=1\nbeta=2=3\nplain\n=empty name\nGamma=");
  EXPECT_EQ(L.Names(0), "Alpha");
  EXPECT_EQ(L.Names(2), "");
  EXPECT_EQ(L.Values("ALPHA"), "1");
  EXPECT_EQ(L.Values("beta"), "2=3");
  EXPECT_EQ(L.Values("plain"), "");
  EXPECT_EQ(L.Values("missing"), "");
  EXPECT_EQ(L.ValueFromIndex(1), "2=3");
  EXPECT_EQ(L.ValueFromIndex(2), "");
  EXPECT_EQ(L.IndexOfName("gamma"), 4);
  EXPECT_EQ(L.IndexOfName("plain"), -1);

  L.SetValues("beta", "new");
  L.SetValues("delta", "4");
  L.SetValues("Alpha", "");  // deletes
  L.SetValues("nothing", "");
  EXPECT_EQ(Items(L), (V{"beta=new", "plain", "=empty name", "Gamma=", "delta=4"}));
  L.SetValueFromIndex(0, "again");
  L.SetValueFromIndex(-1, "added");
  EXPECT_EQ(L[0], "beta=again");
  EXPECT_EQ(L[5], "=added");
  L.SetValueFromIndex(1, "");
  EXPECT_EQ(L.Count(), 5);

  L.SetNameValueSeparator(':');
  L.SetText("key:value");
  EXPECT_EQ(L.Values("KEY"), "value");
}

// ---------------------------------------------------------------------------------------
// TStringList: sorting and searching

TEST(StringListTest, SortedListsInsertInOrderByDuplicates) {
  struct TCase {
    TDuplicates Dup;
    V After;
  } Cases[] = {
      {dupIgnore, {"apple", "Banana", "cherry"}},
      {dupAccept, {"apple", "banana", "Banana", "cherry"}},
  };
  for (const auto& C : Cases) {
    TStringList L;
    L.SetSorted(true);
    L.SetDuplicates(C.Dup);
    L.Add("cherry");
    L.Add("Banana");
    L.Add("apple");
    System::TObject Obj;
    const int At = L.AddObject("banana", &Obj);
    EXPECT_EQ(At, 1);
    EXPECT_EQ(Items(L), C.After);
    // dupIgnore keeps the object of the item already there.
    EXPECT_EQ(L.Objects(1) == nullptr, C.Dup == dupIgnore);
  }
  TStringList L;
  L.SetSorted(true);
  L.SetDuplicates(dupError);
  L.Add("one");
  EXPECT_EQ(MessageOf<EStringListError>([&] { L.Add("ONE"); }), "String list does not allow duplicates");
  EXPECT_EQ(MessageOf<EStringListError>([&] { L.Insert(0, "zero"); }), "Operation not allowed on sorted list");
  EXPECT_EQ(MessageOf<EStringListError>([&] { L.SetStrings(0, "x"); }), "Operation not allowed on sorted list");
  EXPECT_EQ(MessageOf<EStringListError>([&] { L.CustomSort(nullptr); }), "Operation not allowed on sorted list");
  EXPECT_EQ(Items(L), V{"one"});
}

TEST(StringListTest, FindAndIndexOfFollowCaseSensitivity) {
  TStringList L;
  L.SetText("delta\nAlpha\ncharlie\nbravo");
  EXPECT_EQ(L.IndexOf("CHARLIE"), 2);  // unsorted: linear, ignoring case
  L.SetSorted(true);
  EXPECT_EQ(Items(L), (V{"Alpha", "bravo", "charlie", "delta"}));
  int Index = -1;
  EXPECT_TRUE(L.Find("BRAVO", Index));
  EXPECT_EQ(Index, 1);
  EXPECT_FALSE(L.Find("beta", Index));
  EXPECT_EQ(Index, 1);  // where it would go
  EXPECT_FALSE(L.Find("zulu", Index));
  EXPECT_EQ(Index, 4);
  EXPECT_EQ(L.IndexOf("DELTA"), 3);

  L.SetCaseSensitive(true);  // re-sorts by byte value: capitals first
  L.Add("Bravo");
  EXPECT_EQ(Items(L), (V{"Alpha", "Bravo", "bravo", "charlie", "delta"}));
  EXPECT_EQ(L.IndexOf("DELTA"), -1);
  EXPECT_EQ(L.IndexOf("Bravo"), 1);
  EXPECT_EQ(L.IndexOf("bravo"), 2);

  TStringList Unsorted;
  Unsorted.SetCaseSensitive(true);
  Unsorted.SetText("x\nX");
  EXPECT_EQ(Unsorted.IndexOf("X"), 1);
}

int ByLength(TStringList* List, int A, int B) {
  return int(List->Strings(A).size()) - int(List->Strings(B).size());
}

TEST(StringListTest, SortAndCustomSortAreStable) {
  TStringList L;
  L.SetText("ccc\nb\naa\nB\nA\nd");
  L.AddObject("bb", nullptr);
  L.CustomSort(ByLength);
  EXPECT_EQ(Items(L), (V{"b", "B", "A", "d", "aa", "bb", "ccc"}));
  L.Sort();
  EXPECT_EQ(Items(L), (V{"A", "aa", "b", "B", "bb", "ccc", "d"}));
  EXPECT_FALSE(L.Sorted());
}

// ---------------------------------------------------------------------------------------
// TStringList: editing, objects, events

TEST(StringListTest, EditsCarryTheirObjects) {
  System::TObject Obj1, Obj2;
  System::TObject* O1 = &Obj1;
  System::TObject* O2 = &Obj2;
  TStringList L;
  L.AddObject("one", O1);
  L.Add("two");
  L.InsertObject(1, "mid", O2);
  L.Exchange(0, 2);  // two mid one
  L.Move(2, 0);      // one two mid
  EXPECT_EQ(Items(L), (V{"one", "two", "mid"}));
  EXPECT_EQ(L.Objects(0), O1);
  EXPECT_EQ(L.Objects(2), O2);
  EXPECT_EQ(L.IndexOfObject(O2), 2);
  L.SetObjects(1, O1);
  L.SetStrings(1, "TWO");
  EXPECT_EQ(L.Strings(1), "TWO");
  EXPECT_EQ(L.Objects(1), O1);
  L.Delete(0);
  EXPECT_EQ(Items(L), (V{"TWO", "mid"}));

  TStringList Copy;
  Copy.Add("old");
  Copy.Assign(L);
  EXPECT_TRUE(Copy.Equals(L));
  EXPECT_EQ(Copy.Objects(1), O2);
  Copy.AddStrings(Copy);
  EXPECT_EQ(Items(Copy), (V{"TWO", "mid", "TWO", "mid"}));
  EXPECT_FALSE(Copy.Equals(L));
  Copy.Assign(Copy);
  EXPECT_EQ(Copy.Count(), 4);
  TStringList Lower;
  Lower.SetText("two\nmid");
  EXPECT_FALSE(Lower.Equals(L));  // equality is exact

  // Assign through the persistent interface takes any TStrings and nothing else.
  Classes::TPersistent* asPersistent = &Lower;
  asPersistent->Assign(&Copy);
  EXPECT_EQ(Items(Lower), Items(Copy));
  System::TOwned<TComponent> notStrings(TComponent::Create(nullptr));
  EXPECT_THROW(asPersistent->Assign(notStrings.get()), SysUtils::EConvertError);
}

TEST(StringListTest, IndexErrorsNameTheIndex) {
  TStringList L;
  L.SetText("a\nb");
  struct TCase {
    std::function<void()> Body;
    int Index;
  } Cases[] = {
      {[&] { L.Strings(2); }, 2},   {[&] { L.Objects(-1); }, -1},        {[&] { L.SetStrings(3, ""); }, 3},
      {[&] { L.Delete(2); }, 2},    {[&] { L.Insert(3, "x"); }, 3},      {[&] { L.Exchange(0, 5); }, 5},
      {[&] { L.Move(0, 2); }, 2},   {[&] { L.SetObjects(2, nullptr); }, 2}, {[&] { L.Names(9); }, 9},
  };
  for (auto& C : Cases)
    EXPECT_EQ(MessageOf<EStringListError>(C.Body), "List index out of bounds (" + std::to_string(C.Index) + ")");
  EXPECT_EQ(Items(L), (V{"a", "b"}));
}

struct TWatcher {
  std::vector<std::string> Log;
  TStringList* List = nullptr;
  void Changing(System::TObject* Sender) {
    EXPECT_EQ(Sender, List);
    Log.push_back("changing " + std::to_string(List->Count()));
  }
  void Change(System::TObject*) { Log.push_back("change " + std::to_string(List->Count())); }
};

TEST(StringListTest, EventsFireAroundChangesAndOncePerUpdateGroup) {
  TStringList L;
  TWatcher W;
  W.List = &L;
  L.OnChanging = System::MakeEvent<&TWatcher::Changing>(&W);
  L.OnChange = System::MakeEvent<&TWatcher::Change>(&W);
  L.Add("a");
  L.Delete(0);
  L.Clear();  // already empty: no change
  EXPECT_EQ(W.Log, (V{"changing 0", "change 1", "changing 1", "change 0"}));

  W.Log.clear();
  L.BeginUpdate();
  L.Add("x");
  L.BeginUpdate();
  L.Add("y");
  L.EndUpdate();
  L.Add("z");
  EXPECT_EQ(W.Log, V{"changing 0"});
  L.EndUpdate();
  EXPECT_EQ(W.Log, (V{"changing 0", "change 3"}));

  W.Log.clear();
  L.SetText("1\n2\n3\n4");
  L.SetCommaText("p,q");
  EXPECT_EQ(W.Log, (V{"changing 3", "change 4", "changing 4", "change 2"}));
}

// ---------------------------------------------------------------------------------------
// TStringList: files and streams

class StringListFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* Base = std::getenv("VEXALIB_TEST_TMP");
    std::string Templ = std::string(Base && *Base ? Base : "/tmp") + "/lists-XXXXXX";
    ASSERT_NE(::mkdtemp(Templ.data()), nullptr);
    Dir = Templ;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  static std::string Slurp(const std::string& FileName) {
    std::ifstream In(FileName, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
  std::string Dir;
};

TEST_F(StringListFileTest, SavesWithNewlinesAndLoadsAnyLineEnds) {
  const std::string Name = Dir + "/lines.txt";
  {
    std::ofstream Out(Name, std::ios::binary);
    Out << "dos\r\nunix\nmac\rlast";
  }
  TStringList L;
  L.LoadFromFile(Name);
  EXPECT_EQ(Items(L), (V{"dos", "unix", "mac", "last"}));
  L.SaveToFile(Name);
  EXPECT_EQ(Slurp(Name), "dos\nunix\nmac\nlast\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), std::filesystem::directory_iterator()), 1);
  EXPECT_THROW(L.LoadFromFile(Dir + "/missing.txt"), SysUtils::EFOpenError);
  EXPECT_EQ(L.Count(), 4);
}

TEST_F(StringListFileTest, StreamsReadFromThePositionToTheEnd) {
  TStringStream S("skip\nkeep1\r\nkeep2");
  S.SetPosition(5);
  TStringList L;
  L.LoadFromStream(&S);
  EXPECT_EQ(Items(L), (V{"keep1", "keep2"}));
  TStringStream Out("head:");
  Out.Seek(0, soEnd);
  L.SaveToStream(&Out);
  EXPECT_EQ(Out.DataString(), "head:keep1\nkeep2\n");
}

}  // namespace
