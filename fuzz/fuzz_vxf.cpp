// libFuzzer target: the input as a VXF stream read into a lab file object.
#include <cstddef>
#include <cstdint>

#include "FuzzLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  vexa::Fuzz::FuzzLoad(Data, Size, 0);
  return 0;
}
