// A small shared library that the Dllutl tests load and call.
#include <cstdint>

extern "C" {

// Adds one to the integer Param points at and hands Param back.
__attribute__((visibility("default"))) void* VexaDllIncrement(void* Param) {
  auto* value = static_cast<int32_t*>(Param);
  if (value) ++*value;
  return Param;
}

// A fixed text, so a caller sees that the call came from this library.
__attribute__((visibility("default"))) void* VexaDllName(void*) {
  static char name[] = "vexadlltest";
  return name;
}
}
