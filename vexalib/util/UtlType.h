// UtlType: small types shared by the util modules.
// SetOfChar is a set of 8-bit characters (256 members), the delimiter and
// character-class sets the string functions take. Characters are members by
// their unsigned byte value, so '\xff' and '\0' are ordinary members.
#pragma once

#include <bitset>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace vexa::UtlType {

class SetOfChar {
 public:
  SetOfChar() = default;
  SetOfChar(std::initializer_list<char> Members) {
    for (char c : Members) Include(c);
  }
  // Every character of Members is in the set: SetOfChar(" ,;").
  explicit SetOfChar(std::string_view Members) {
    for (char c : Members) Include(c);
  }
  explicit SetOfChar(const char* Members) : SetOfChar(std::string_view(Members)) {}

  // The characters First..Last (both included; empty when First > Last).
  static SetOfChar Range(char First, char Last) {
    SetOfChar s;
    s.IncludeRange(First, Last);
    return s;
  }

  bool Contains(char c) const { return FBits.test(Index(c)); }
  bool operator[](char c) const { return Contains(c); }

  SetOfChar& Include(char c) {
    FBits.set(Index(c));
    return *this;
  }
  SetOfChar& Exclude(char c) {
    FBits.reset(Index(c));
    return *this;
  }
  SetOfChar& IncludeRange(char First, char Last) {
    for (std::size_t i = Index(First); i <= Index(Last) && i < 256; ++i) FBits.set(i);
    return *this;
  }
  SetOfChar& ExcludeRange(char First, char Last) {
    for (std::size_t i = Index(First); i <= Index(Last) && i < 256; ++i) FBits.reset(i);
    return *this;
  }

  bool Empty() const { return FBits.none(); }
  std::size_t Count() const { return FBits.count(); }

  // Union, difference and intersection.
  friend SetOfChar operator+(const SetOfChar& a, const SetOfChar& b) {
    SetOfChar r;
    r.FBits = a.FBits | b.FBits;
    return r;
  }
  friend SetOfChar operator-(const SetOfChar& a, const SetOfChar& b) {
    SetOfChar r;
    r.FBits = a.FBits & ~b.FBits;
    return r;
  }
  friend SetOfChar operator*(const SetOfChar& a, const SetOfChar& b) {
    SetOfChar r;
    r.FBits = a.FBits & b.FBits;
    return r;
  }
  SetOfChar& operator+=(const SetOfChar& b) {
    FBits |= b.FBits;
    return *this;
  }
  SetOfChar& operator-=(const SetOfChar& b) {
    FBits &= ~b.FBits;
    return *this;
  }
  SetOfChar& operator+=(char c) { return Include(c); }
  SetOfChar& operator-=(char c) { return Exclude(c); }
  friend bool operator==(const SetOfChar& a, const SetOfChar& b) { return a.FBits == b.FBits; }

  const std::bitset<256>& Bits() const { return FBits; }

 private:
  static std::size_t Index(char c) { return static_cast<unsigned char>(c); }
  std::bitset<256> FBits;
};

// The characters First..Last as a set.
inline SetOfChar CharRange(char First, char Last) { return SetOfChar::Range(First, Last); }

// How a single setting is accessed: read it, write it, or write it and flush the file.
enum TReadWrite { rwRead, rwWrite, rwWriteFlush };

}  // namespace vexa::UtlType
