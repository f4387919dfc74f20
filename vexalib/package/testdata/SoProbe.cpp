// Loads libvexalib.so as a host application would (dlopen, names looked up with dlsym),
// checks that it has started, and unloads it. Exit code 0 when all went well.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 9;
  void* lib = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "%s\n", ::dlerror());
    return 2;
  }
  auto started = reinterpret_cast<int (*)()>(::dlsym(lib, "vexalib_started"));
  if (!started || started() != 1) return 3;
  // The C++ interface is exported by name too.
  if (!::dlsym(lib, "_ZN4vexa7Package14LibraryStartedEv")) return 4;
  return ::dlclose(lib) == 0 ? 0 : 5;
}
