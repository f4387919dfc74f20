#include "vexalib/platform/Lists.h"

#include <algorithm>
#include <numeric>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::Classes {

using namespace vexa::SysUtils;
using System::TObject;

namespace {

std::string BoundsText(const char* What, int Value) {
  return std::string("List ") + What + " out of bounds (" + std::to_string(Value) + ")";
}

[[noreturn]] void StringIndexError(int Index) { throw EStringListError(BoundsText("index", Index)); }
[[noreturn]] void SortedListError() { throw EStringListError("Operation not allowed on sorted list"); }

// Runs Body between BeginUpdate and EndUpdate; EndUpdate runs when Body raises too.
template <class F>
void InUpdate(TStrings& Strings, F&& Body) {
  Strings.BeginUpdate();
  try {
    Body();
  } catch (...) {
    Strings.EndUpdate();
    throw;
  }
  Strings.EndUpdate();
}

inline bool IsBlank(char C) noexcept {
  const auto U = static_cast<unsigned char>(C);
  return U >= 1 && U <= ' ';
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TList

TList::~TList() = default;

void TList::IndexError(int Index) { throw EListError(BoundsText("index", Index)); }

void TList::Grow() {
  int Delta = 4;
  if (FCapacity > 64)
    Delta = FCapacity / 4;
  else if (FCapacity > 8)
    Delta = 16;
  SetCapacity(FCapacity + Delta);
}

int TList::Add(void* Item) {
  if (Count() == FCapacity) Grow();
  FList.push_back(Item);
  return Count() - 1;
}

void TList::Insert(int Index, void* Item) {
  if (Index < 0 || Index > Count()) IndexError(Index);
  if (Count() == FCapacity) Grow();
  FList.insert(FList.begin() + Index, Item);
}

void TList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  FList.erase(FList.begin() + Index);
}

int TList::Remove(void* Item) {
  const int Index = IndexOf(Item);
  if (Index >= 0) Delete(Index);
  return Index;
}

void* TList::Extract(void* Item) {
  const int Index = IndexOf(Item);
  if (Index < 0) return nullptr;
  Delete(Index);
  return Item;
}

int TList::IndexOf(const void* Item) const noexcept {
  for (int I = 0; I < Count(); ++I)
    if (FList[static_cast<std::size_t>(I)] == Item) return I;
  return -1;
}

void TList::Exchange(int Index1, int Index2) {
  if (Index1 < 0 || Index1 >= Count()) IndexError(Index1);
  if (Index2 < 0 || Index2 >= Count()) IndexError(Index2);
  std::swap(FList[static_cast<std::size_t>(Index1)], FList[static_cast<std::size_t>(Index2)]);
}

void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (CurIndex < 0 || CurIndex >= Count()) IndexError(CurIndex);
  if (NewIndex < 0 || NewIndex >= Count()) IndexError(NewIndex);
  const auto Cur = FList.begin() + CurIndex;
  const auto New = FList.begin() + NewIndex;
  if (CurIndex < NewIndex)
    std::rotate(Cur, Cur + 1, New + 1);
  else
    std::rotate(New, Cur, Cur + 1);
}

void TList::Pack() { std::erase(FList, nullptr); }

void TList::Sort(TListSortCompare Compare) {
  std::stable_sort(FList.begin(), FList.end(), [Compare](void* A, void* B) { return Compare(A, B) < 0; });
}

void TList::Clear() noexcept {
  FList.clear();
  FList.shrink_to_fit();
  FCapacity = 0;
}

TList* TList::Expand() {
  if (Count() == FCapacity) Grow();
  return this;
}

void* TList::Get(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FList[static_cast<std::size_t>(Index)];
}

void TList::Put(int Index, void* Item) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  FList[static_cast<std::size_t>(Index)] = Item;
}

void*& TList::operator[](int Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FList[static_cast<std::size_t>(Index)];
}

void TList::SetCount(int NewCount) {
  if (NewCount < 0) throw EListError(BoundsText("count", NewCount));
  if (NewCount > FCapacity) SetCapacity(NewCount);
  FList.resize(static_cast<std::size_t>(NewCount), nullptr);
}

void TList::SetCapacity(int NewCapacity) {
  if (NewCapacity < Count()) throw EListError(BoundsText("capacity", NewCapacity));
  if (NewCapacity == FCapacity) return;
  if (NewCapacity < static_cast<int>(FList.capacity())) {
    std::vector<void*> Smaller;
    Smaller.reserve(static_cast<std::size_t>(NewCapacity));
    Smaller.assign(FList.begin(), FList.end());
    FList.swap(Smaller);
  } else {
    FList.reserve(static_cast<std::size_t>(NewCapacity));
  }
  FCapacity = NewCapacity;
}

// ---------------------------------------------------------------------------------------
// TStrings

TStrings::~TStrings() = default;

int TStrings::AddObject(const std::string& S, TObject* AObject) {
  const int Index = GetCount();
  InsertObject(Index, S, AObject);
  return Index;
}

void TStrings::AddStrings(const TStrings& Strings) {
  if (&Strings == this) {
    // Copy first: adding to the list being read would never end.
    std::vector<std::pair<std::string, TObject*>> Items;
    for (int I = 0; I < Strings.Count(); ++I) Items.emplace_back(Strings.Get(I), Strings.GetObject(I));
    InUpdate(*this, [&] {
      for (const auto& [S, O] : Items) AddObject(S, O);
    });
    return;
  }
  InUpdate(*this, [&] {
    for (int I = 0; I < Strings.Count(); ++I) AddObject(Strings.Get(I), Strings.GetObject(I));
  });
}

void TStrings::Assign(TPersistent* Source) {
  if (auto* strings = dynamic_cast<TStrings*>(Source)) {
    Assign(*strings);
    return;
  }
  inherited::Assign(Source);
}

void TStrings::Assign(const TStrings& Source) {
  if (&Source == this) return;
  InUpdate(*this, [&] {
    Clear();
    AddStrings(Source);
  });
}

bool TStrings::Equals(const TStrings& Strings) const {
  const int N = GetCount();
  if (N != Strings.GetCount()) return false;
  for (int I = 0; I < N; ++I)
    if (Get(I) != Strings.Get(I)) return false;
  return true;
}

void TStrings::Exchange(int Index1, int Index2) {
  InUpdate(*this, [&] {
    const std::string S1 = Get(Index1);
    TObject* O1 = GetObject(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, S1);
    PutObject(Index2, O1);
  });
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (NewIndex < 0 || NewIndex >= GetCount()) StringIndexError(NewIndex);
  const std::string S = Get(CurIndex);
  TObject* O = GetObject(CurIndex);
  InUpdate(*this, [&] {
    Delete(CurIndex);
    InsertObject(NewIndex, S, O);
  });
}

int TStrings::IndexOf(const std::string& S) const {
  const int N = GetCount();
  for (int I = 0; I < N; ++I)
    if (CompareStrings(Get(I), S) == 0) return I;
  return -1;
}

int TStrings::IndexOfName(const std::string& Name) const {
  const int N = GetCount();
  for (int I = 0; I < N; ++I) {
    const std::string S = Get(I);
    const auto P = S.find(FNameValueSeparator);
    if (P != std::string::npos && CompareStrings(S.substr(0, P), Name) == 0) return I;
  }
  return -1;
}

int TStrings::IndexOfObject(const TObject* AObject) const {
  const int N = GetCount();
  for (int I = 0; I < N; ++I)
    if (GetObject(I) == AObject) return I;
  return -1;
}

void TStrings::BeginUpdate() {
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) SetUpdateState(false);
}

int TStrings::CompareStrings(const std::string& S1, const std::string& S2) const { return CompareText(S1, S2); }

std::string TStrings::GetTextStr() const {
  const int N = GetCount();
  std::string Result;
  for (int I = 0; I < N; ++I) {
    Result += Get(I);
    Result += '\n';
  }
  return Result;
}

void TStrings::SetTextStr(std::string_view Value) {
  InUpdate(*this, [&] {
    Clear();
    std::size_t P = 0;
    while (P < Value.size()) {
      std::size_t E = P;
      while (E < Value.size() && Value[E] != '\n' && Value[E] != '\r') ++E;
      Add(std::string(Value.substr(P, E - P)));
      P = E;
      if (P < Value.size() && Value[P] == '\r') ++P;
      if (P < Value.size() && Value[P] == '\n') ++P;
    }
  });
}

std::string TStrings::CommaText() const { return JoinDelimited(',', '"'); }

void TStrings::SetCommaText(std::string_view Value) { SplitDelimited(Value, ',', '"'); }

std::string TStrings::DelimitedText() const { return JoinDelimited(FDelimiter, FQuoteChar); }

void TStrings::SetDelimitedText(std::string_view Value) { SplitDelimited(Value, FDelimiter, FQuoteChar); }

std::string TStrings::JoinDelimited(char Delim, char Quote) const {
  const int N = GetCount();
  if (N == 1 && Get(0).empty()) return std::string(2, Quote);
  std::string Result;
  for (int I = 0; I < N; ++I) {
    if (I > 0) Result += Delim;
    const std::string S = Get(I);
    const bool Quoted = std::any_of(S.begin(), S.end(), [Delim, Quote](char C) {
      return static_cast<unsigned char>(C) <= ' ' || C == Quote || C == Delim;
    });
    if (!Quoted) {
      Result += S;
      continue;
    }
    Result += Quote;
    for (char C : S) {
      if (C == Quote) Result += Quote;
      Result += C;
    }
    Result += Quote;
  }
  return Result;
}

void TStrings::SplitDelimited(std::string_view Value, char Delim, char Quote) {
  // The text ends at a NUL character, as a C string would.
  Value = Value.substr(0, Value.find('\0'));
  InUpdate(*this, [&] {
    Clear();
    std::size_t P = 0;
    const std::size_t End = Value.size();
    while (P < End && IsBlank(Value[P])) ++P;
    while (P < End) {
      std::string S;
      if (Value[P] == Quote) {
        // A quoted item: doubled quotes stand for one; a missing closing quote takes the rest.
        ++P;
        while (P < End) {
          if (Value[P] == Quote) {
            if (P + 1 < End && Value[P + 1] == Quote) {
              S += Quote;
              P += 2;
              continue;
            }
            ++P;
            break;
          }
          S += Value[P++];
        }
      } else {
        const std::size_t Start = P;
        while (P < End && static_cast<unsigned char>(Value[P]) > ' ' && Value[P] != Delim) ++P;
        S.assign(Value.substr(Start, P - Start));
      }
      Add(S);
      while (P < End && IsBlank(Value[P])) ++P;
      if (P < End && Value[P] == Delim) {
        if (P + 1 == End) Add(std::string());  // a delimiter at the very end ends an empty item
        do {
          ++P;
        } while (P < End && IsBlank(Value[P]));
      }
    }
  });
}

std::string TStrings::Names(int Index) const {
  const std::string S = Get(Index);
  const auto P = S.find(FNameValueSeparator);
  return P == std::string::npos ? std::string() : S.substr(0, P);
}

std::string TStrings::Values(const std::string& Name) const {
  const int Index = IndexOfName(Name);
  return Index < 0 ? std::string() : ValueFromIndex(Index);
}

void TStrings::SetValues(const std::string& Name, const std::string& Value) {
  int Index = IndexOfName(Name);
  if (Value.empty()) {
    if (Index >= 0) Delete(Index);
    return;
  }
  if (Index < 0) Index = Add(std::string());
  Put(Index, Name + FNameValueSeparator + Value);
}

std::string TStrings::ValueFromIndex(int Index) const {
  if (Index < 0) return std::string();
  const std::string S = Get(Index);
  const auto P = S.find(FNameValueSeparator);
  return P == std::string::npos ? std::string() : S.substr(P + 1);
}

void TStrings::SetValueFromIndex(int Index, const std::string& Value) {
  if (Value.empty()) {
    if (Index >= 0) Delete(Index);
    return;
  }
  if (Index < 0) Index = Add(std::string());
  Put(Index, Names(Index) + FNameValueSeparator + Value);
}

void TStrings::LoadFromStream(TStream* Stream) {
  // Read to the end rather than by Size, so that pipes and other unsized streams work.
  std::string Data;
  std::vector<char> Chunk(64 * 1024);
  for (;;) {
    const int32_t N = Stream->Read(Chunk.data(), static_cast<int32_t>(Chunk.size()));
    if (N <= 0) break;
    Data.append(Chunk.data(), static_cast<std::size_t>(N));
  }
  SetTextStr(Data);
}

void TStrings::SaveToStream(TStream* Stream) const {
  const std::string Data = GetTextStr();
  constexpr std::size_t kChunk = std::size_t(1) << 30;
  for (std::size_t Done = 0; Done < Data.size();) {
    const std::size_t N = std::min(Data.size() - Done, kChunk);
    Stream->WriteBuffer(Data.data() + Done, static_cast<int32_t>(N));
    Done += N;
  }
}

void TStrings::LoadFromFile(const std::string& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&Stream);
}

void TStrings::SaveToFile(const std::string& FileName) const { FileSys::AtomicWriteFile(FileName, GetTextStr()); }

// ---------------------------------------------------------------------------------------
// TStringList

TStringList::~TStringList() = default;

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= GetCount()) StringIndexError(Index);
}

void TStringList::Changed() {
  if (UpdateCount() == 0) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

int TStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
  return FCaseSensitive ? CompareStr(S1, S2) : CompareText(S1, S2);
}

std::string TStringList::Get(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<std::size_t>(Index)].FString;
}

TObject* TStringList::GetObject(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<std::size_t>(Index)].FObject;
}

void TStringList::Put(int Index, const std::string& S) {
  if (FSorted) SortedListError();
  CheckIndex(Index);
  Changing();
  FList[static_cast<std::size_t>(Index)].FString = S;
  Changed();
}

void TStringList::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  FList[static_cast<std::size_t>(Index)].FObject = AObject;
  Changed();
}

void TStringList::InsertItem(int Index, const std::string& S, TObject* AObject) {
  Changing();
  FList.insert(FList.begin() + Index, TStringItem{S, AObject});
  Changed();
}

int TStringList::AddObject(const std::string& S, TObject* AObject) {
  int Index = GetCount();
  if (FSorted && Find(S, Index)) {
    if (FDuplicates == dupIgnore) return Index;
    if (FDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
  }
  InsertItem(Index, S, AObject);
  return Index;
}

void TStringList::InsertObject(int Index, const std::string& S, TObject* AObject) {
  if (FSorted) SortedListError();
  if (Index < 0 || Index > GetCount()) StringIndexError(Index);
  InsertItem(Index, S, AObject);
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  FList.erase(FList.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  FList.clear();
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  std::swap(FList[static_cast<std::size_t>(Index1)], FList[static_cast<std::size_t>(Index2)]);
  Changed();
}

void TStringList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (FSorted) SortedListError();
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  Changing();
  const auto Cur = FList.begin() + CurIndex;
  const auto New = FList.begin() + NewIndex;
  if (CurIndex < NewIndex)
    std::rotate(Cur, Cur + 1, New + 1);
  else
    std::rotate(New, Cur, Cur + 1);
  Changed();
}

bool TStringList::Find(const std::string& S, int& Index) const {
  int L = 0, H = GetCount();
  while (L < H) {
    const int M = L + (H - L) / 2;
    if (CompareStrings(FList[static_cast<std::size_t>(M)].FString, S) < 0)
      L = M + 1;
    else
      H = M;
  }
  Index = L;
  return L < GetCount() && CompareStrings(FList[static_cast<std::size_t>(L)].FString, S) == 0;
}

int TStringList::IndexOf(const std::string& S) const {
  if (!FSorted) return TStrings::IndexOf(S);
  int Index = -1;
  return Find(S, Index) ? Index : -1;
}

void TStringList::Sort() {
  if (FList.size() < 2) return;
  Changing();
  std::stable_sort(FList.begin(), FList.end(), [this](const TStringItem& A, const TStringItem& B) {
    return CompareStrings(A.FString, B.FString) < 0;
  });
  Changed();
}

void TStringList::CustomSort(TStringListSortCompare Compare) {
  if (FSorted) SortedListError();
  SortBy(Compare);
}

void TStringList::SortBy(TStringListSortCompare Compare) {
  if (FList.size() < 2) return;
  // Sort the order, not the items: Compare looks items up by index, so they stay put
  // until the order is known.
  std::vector<int> Order(FList.size());
  std::iota(Order.begin(), Order.end(), 0);
  std::stable_sort(Order.begin(), Order.end(), [this, Compare](int A, int B) { return Compare(this, A, B) < 0; });
  Changing();
  std::vector<TStringItem> Sorted;
  Sorted.reserve(FList.size());
  for (int I : Order) Sorted.push_back(std::move(FList[static_cast<std::size_t>(I)]));
  FList.swap(Sorted);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  if (FSorted) Sort();
}

}  // namespace vexa::Classes
