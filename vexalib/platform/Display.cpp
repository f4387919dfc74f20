#include "vexalib/platform/Display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vexa::Display {

namespace {

struct TActive {
  std::unique_ptr<TDisplay> Display;
  bool Chosen = false;
};

TActive& State() {
  // Lives as long as the process: forms freed late still ask for it.
  static TActive* state = new TActive;
  return *state;
}

// The display the environment asks for: headless without DISPLAY or with
// VEXA_DISPLAY=headless, else X11 (headless again when the server cannot be reached).
std::unique_ptr<TDisplay> Choose() {
  const char* want = std::getenv("VEXA_DISPLAY");
  if (want && std::strcmp(want, "headless") == 0) return nullptr;
  const char* display = std::getenv("DISPLAY");
  bool insist = want && std::strcmp(want, "x11") == 0;
  if (!insist && (!display || !*display)) return nullptr;
  try {
    return OpenX11("");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vexalib: no display, running headless: %s\n", e.what());
    return nullptr;
  }
}

}  // namespace

TDisplay* Active() {
  TActive& s = State();
  if (!s.Chosen) {
    s.Chosen = true;
    s.Display = Choose();
  }
  return s.Display.get();
}

void SetActive(std::unique_ptr<TDisplay> ADisplay) {
  TActive& s = State();
  s.Chosen = true;
  std::unique_ptr<TDisplay> old = std::move(s.Display);
  s.Display = std::move(ADisplay);
}

}  // namespace vexa::Display
