#include "vexalib/platform/SysUtils.h"

#include <cctype>

namespace vexa::SysUtils {

void Abort() { throw EAbort("Operation aborted"); }

namespace {
inline char UpChar(char c) noexcept { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
inline char LowChar(char c) noexcept { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
}  // namespace

std::string UpperCase(std::string_view S) {
  std::string r(S);
  for (auto& c : r) c = UpChar(c);
  return r;
}

std::string LowerCase(std::string_view S) {
  std::string r(S);
  for (auto& c : r) c = LowChar(c);
  return r;
}

int CompareStr(std::string_view S1, std::string_view S2) noexcept {
  std::size_t n = S1.size() < S2.size() ? S1.size() : S2.size();
  for (std::size_t i = 0; i < n; ++i) {
    int d = int(static_cast<unsigned char>(S1[i])) - int(static_cast<unsigned char>(S2[i]));
    if (d) return d;
  }
  return S1.size() < S2.size() ? -1 : (S1.size() > S2.size() ? 1 : 0);
}

int CompareText(std::string_view S1, std::string_view S2) noexcept {
  std::size_t n = S1.size() < S2.size() ? S1.size() : S2.size();
  for (std::size_t i = 0; i < n; ++i) {
    int d = int(static_cast<unsigned char>(UpChar(S1[i]))) - int(static_cast<unsigned char>(UpChar(S2[i])));
    if (d) return d;
  }
  return S1.size() < S2.size() ? -1 : (S1.size() > S2.size() ? 1 : 0);
}

bool SameText(std::string_view S1, std::string_view S2) noexcept {
  return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

namespace {
inline bool IsTrimmed(char c) noexcept { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string Trim(std::string_view S) { return TrimRight(TrimLeft(S)); }

std::string TrimLeft(std::string_view S) {
  std::size_t i = 0;
  while (i < S.size() && IsTrimmed(S[i])) ++i;
  return std::string(S.substr(i));
}

std::string TrimRight(std::string_view S) {
  std::size_t n = S.size();
  while (n > 0 && IsTrimmed(S[n - 1])) --n;
  return std::string(S.substr(0, n));
}

}  // namespace vexa::SysUtils
