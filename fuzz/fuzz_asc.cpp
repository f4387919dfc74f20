// libFuzzer target: the input as ASC text read into a lab file object.
#include <cstddef>
#include <cstdint>

#include "FuzzLoad.h"
#include "vexalib/objects/VXObjVXF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  vexa::Fuzz::FuzzLoad(Data, Size, vexa::VXObjVXF::soAsc);
  return 0;
}
