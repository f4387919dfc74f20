#include "vexalib/util/Compareu.h"

namespace vexa::Compareu {

int CompareRec(const void* A, const void* B, uint16_t Size) {
  const auto* X = static_cast<const uint8_t*>(A);
  const auto* Y = static_cast<const uint8_t*>(B);
  for (unsigned I = Size; I-- > 0;)
    if (X[I] != Y[I]) return X[I] < Y[I] ? -1 : 1;
  return 0;
}

bool HasAllBytesEqualTo(const void* Buf, uint16_t Count, uint8_t Value) {
  const auto* P = static_cast<const uint8_t*>(Buf);
  for (unsigned I = 0; I < Count; ++I)
    if (P[I] != Value) return false;
  return true;
}

}  // namespace vexa::Compareu
