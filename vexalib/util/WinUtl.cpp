#include "vexalib/util/WinUtl.h"

#include <optional>
#include <string_view>

#include "vexalib/platform/SysUtils.h"

namespace vexa::WinUtl {

using namespace vexa::Classes;
using UtlType::SetOfChar;

namespace {

constexpr std::size_t MaxLine = 255;

int HexValue(char Ch) noexcept {
  if (Ch >= '0' && Ch <= '9') return Ch - '0';
  if (Ch >= 'A' && Ch <= 'F') return Ch - 'A' + 10;
  if (Ch >= 'a' && Ch <= 'f') return Ch - 'a' + 10;
  return -1;
}

// S read as an integer of the library's number syntax; nothing when it is not one.
std::optional<int32_t> ParseInt(std::string_view S) {
  std::size_t I = 0;
  while (I < S.size() && S[I] == ' ') ++I;
  bool Negative = false;
  if (I < S.size() && (S[I] == '+' || S[I] == '-')) Negative = S[I++] == '-';
  if (I < S.size() && S[I] == '$') {
    ++I;
    if (I == S.size()) return std::nullopt;
    uint32_t Value = 0;
    for (; I < S.size(); ++I) {
      const int D = HexValue(S[I]);
      if (D < 0 || (Value >> 28) != 0) return std::nullopt;
      Value = (Value << 4) | static_cast<uint32_t>(D);
    }
    if (Negative) Value = 0u - Value;
    return static_cast<int32_t>(Value);
  }
  if (I == S.size()) return std::nullopt;
  // The magnitude may reach 2^31 for a negative value.
  const uint64_t Limit = Negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  uint64_t Value = 0;
  for (; I < S.size(); ++I) {
    if (S[I] < '0' || S[I] > '9') return std::nullopt;
    Value = Value * 10 + static_cast<uint64_t>(S[I] - '0');
    if (Value > Limit) return std::nullopt;
  }
  return static_cast<int32_t>(Negative ? 0 - static_cast<int64_t>(Value) : static_cast<int64_t>(Value));
}

// Groups the changes of a string list and ends the group however the scope is left.
class TUpdateGroup {
 public:
  explicit TUpdateGroup(TStrings& AStrings) : FStrings(AStrings) { FStrings.BeginUpdate(); }
  ~TUpdateGroup() { FStrings.EndUpdate(); }
  TUpdateGroup(const TUpdateGroup&) = delete;
  TUpdateGroup& operator=(const TUpdateGroup&) = delete;

 private:
  TStrings& FStrings;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Words

bool ExtractWord(const SetOfChar& Delims, std::string& Word, std::string& S) {
  if (S.empty()) return false;
  std::size_t I = 0;
  while (I < S.size() && !Delims.Contains(S[I])) ++I;
  if (I == S.size()) {
    Word = std::move(S);
    S.clear();
  } else {
    Word = S.substr(0, I);
    S.erase(0, I + 1);
  }
  return true;
}

bool ParseLine(const SetOfChar& Delims, const std::string& Line, TStrings& Strings) {
  TUpdateGroup Group(Strings);
  Strings.Clear();
  std::string Rest = Line;
  std::string Word;
  bool Added = false;
  while (ExtractWord(Delims, Word, Rest)) {
    Strings.Add(Word);
    Added = true;
  }
  return Added;
}

// ---------------------------------------------------------------------------------------
// Integer lists

void NumsListToStr(TList* List, std::string& S, bool Sort) {
  S.clear();
  if (List == nullptr) return;
  if (Sort) List->Sort(ListSortCompareInt);
  for (int I = 0; I < List->Count(); ++I) {
    S += std::to_string(ItemInt(List->Get(I)));
    S += ' ';
  }
}

void NumsStrToList(const std::string& S, TList* List) {
  if (List == nullptr) return;
  std::size_t Start = 0;
  while (Start <= S.size()) {
    std::size_t End = S.find(' ', Start);
    if (End == std::string::npos) End = S.size();
    const std::string_view Word(S.data() + Start, End - Start);
    const auto Value = Word.empty() ? std::nullopt : ParseInt(Word);
    if (Value) List->Add(IntItem(*Value));
    Start = End + 1;
  }
}

int32_t NumsIsInList(int32_t Value, const std::string& S) {
  const std::string Padded = " " + S + " ";
  const std::size_t At = Padded.find(" " + std::to_string(Value) + " ");
  // The blank before the number stands at the number's position in S.
  return At == std::string::npos ? -1 : static_cast<int32_t>(At + 1);
}

int32_t NumsIsInList(int32_t Value, const TList* List, bool Sorted) {
  if (List == nullptr || List->Count() == 0) return -1;
  if (Sorted) {
    int Index = 0;
    return ListFind(List, ListSortCompareInt, dupAccept, IntItem(Value), Index) ? Index : -1;
  }
  for (int I = 0; I < List->Count(); ++I)
    if (ItemInt(List->Get(I)) == Value) return I;
  return -1;
}

// ---------------------------------------------------------------------------------------
// Stream lines

void StreamWriteln(TStream& Stream, const std::string& S) {
  std::string Line = S.substr(0, MaxLine);
  Line += "\r\n";
  Stream.WriteBuffer(Line.data(), static_cast<int32_t>(Line.size()));
}

bool StreamReadln(TStream& Stream, std::string& S, int32_t MaxLen) {
  S.clear();
  const std::size_t Keep = MaxLen > 0 ? static_cast<std::size_t>(MaxLen) : 0;
  char Ch;
  while (Stream.Read(&Ch, 1) == 1) {
    if (Ch == '\n') return true;
    if (Ch != '\r' && S.size() < Keep) S += Ch;
  }
  // A last line without LF counts when it kept something.
  return !S.empty();
}

// ---------------------------------------------------------------------------------------
// Numbers typed by users

std::string FixDecSep(const std::string& S) {
  const char Sep = SysUtils::FormatSettings.DecimalSeparator;
  std::string R = S;
  for (char& Ch : R)
    if (Ch == ',' || Ch == '.') Ch = Sep;
  return R;
}

// ---------------------------------------------------------------------------------------
// Sorted pointer lists

bool ListFind(const TList* List, TListSortCompare Compare, TDuplicates Duplicates, void* Key, int& Index) {
  int L = 0;
  int H = (List != nullptr ? List->Count() : 0) - 1;
  bool Found = false;
  while (L <= H) {
    const int I = L + (H - L) / 2;
    const int C = Compare(List->Get(I), Key);
    if (C < 0) {
      L = I + 1;
    } else {
      H = I - 1;
      if (C == 0) {
        Found = true;
        if (Duplicates != dupAccept) L = I;
      }
    }
  }
  Index = L;
  return Found;
}

int ListSortCompareInt(void* A, void* B) {
  const int32_t X = ItemInt(A);
  const int32_t Y = ItemInt(B);
  return X < Y ? -1 : (X > Y ? 1 : 0);
}

}  // namespace vexa::WinUtl
