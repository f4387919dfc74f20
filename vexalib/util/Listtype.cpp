#include "vexalib/util/Listtype.h"

#include <cstdlib>
#include <string>

namespace vexa::Listtype {

TMLst::~TMLst() { FreeItems(); }

void TMLst::Release(void* Item) const noexcept {
  if (!Owns() || Item == nullptr) return;
  switch (ElemKind()) {
    case lkString:
      delete static_cast<std::string*>(Item);
      break;
    case lkRecord:
      std::free(Item);
      break;
    case lkObject:
      static_cast<System::TObject*>(Item)->Free();
      break;
    default:
      break;
  }
}

void TMLst::FreeItems() noexcept {
  if (!Owns()) {
    Clear();
    return;
  }
  // Each element leaves the list before it is released, so that an object being
  // destroyed never finds itself or a released neighbour still listed.
  while (Count() > 0) {
    void* Item = Last();
    Delete(Count() - 1);
    Release(Item);
  }
  Clear();
}

}  // namespace vexa::Listtype
