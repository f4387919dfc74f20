// ScopeExit: runs a cleanup when the scope it was declared in is left, by the normal
// path or by an exception; Release() cancels it. The cleanup must not throw: it runs
// from a destructor (a cleanup that can fail reports through its own channel).
//
// Example:
//   const int Fd = ::open(Name, O_RDONLY);
//   System::TScopeExit CloseFd([&] { ::close(Fd); });
#pragma once

#include <utility>

namespace vexa::System {

template <class F>
class TScopeExit {
 public:
  explicit TScopeExit(F Fn) noexcept : FFn(std::move(Fn)) {}
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;
  ~TScopeExit() {
    if (FArmed) FFn();
  }
  // The cleanup does not run.
  void Release() noexcept { FArmed = false; }

 private:
  F FFn;
  bool FArmed = true;
};

}  // namespace vexa::System
