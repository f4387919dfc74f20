// Dllutl: loading a shared library by name and calling one procedure in it.
//
// The extension of a library name becomes ".so" (the changed name is handed back). A name
// without a directory part is looked for in the executable's directory, then in the
// current directory, then on the system's library search path; a name with a directory
// part is used as given.
//
// Failures are kept in a module-wide last error: 1002 procedure missing, 1003 empty
// library name, or the platform error of the load (126 library not found, 193 not a
// loadable library, 206 name too long). Only calls given RaiseOnFail raise, with EDLLError
// (run-time error 217 for a failed load, 218 for a missing procedure). The error code and
// DLLReportErrors are module-wide and unlocked: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "vexalib/platform/System.h"

namespace vexa::Dllutl {

// A loaded library; 0 for none.
using THandle = uintptr_t;
// The procedures DLLCall calls: one pointer in, one pointer out.
using TDLLProc = void* (*)(void*);

constexpr int32_t dllErrProcNotFound = 1002;
constexpr int32_t dllErrNoLibName = 1003;
constexpr int32_t dllRunErrLoad = 217;
constexpr int32_t dllRunErrProc = 218;

// Raised for the run-time errors 217 (load failed) and 218 (procedure missing);
// DLLErrorCode is the module's error code of the failure.
class EDLLError : public System::Exception {
 public:
  EDLLError(std::string AMessage, int32_t ARunError, int32_t ADLLErrorCode)
      : Exception(std::move(AMessage)), FRunError(ARunError), FDLLErrorCode(ADLLErrorCode) {}
  const char* ClassName() const noexcept override { return "EDLLError"; }
  int32_t RunError() const noexcept { return FRunError; }
  int32_t DLLErrorCode() const noexcept { return FDLLErrorCode; }

 private:
  int32_t FRunError;
  int32_t FDLLErrorCode;
};

// Whether the "not assigned" stub reports itself on standard output; true at start.
extern bool DLLReportErrors;

// Writes "DLL procedure not assigned." when DLLReportErrors is set.
void DLLNotAssigned();

namespace detail {
template <class F>
struct TStub;
template <class R, class... A>
struct TStub<R (*)(A...)> {
  static R Call(A...) {
    DLLNotAssigned();
    if constexpr (!std::is_void_v<R>) return R{};
  }
};
// The address of ProcName in Handle, or null with the error set (and EDLLError with
// RaiseOnFail).
void* LookUp(THandle Handle, const std::string& ProcName, bool RaiseOnFail);
}  // namespace detail

// Loads the library Name (its extension changed to ".so" and handed back in Name). True
// with Handle set and error 0; false with Handle 0 and the error set. RaiseOnFail raises
// EDLLError (217) in place of returning false.
bool DLLLoad(std::string& Name, bool RaiseOnFail, THandle& Handle);

// Looks up ProcName in the library. Found: Proc set, error 0, true. Otherwise (also for an
// empty name or a Handle below 32) error 1002, Proc becomes the "not assigned" stub of its
// type, false; RaiseOnFail raises EDLLError (218) after setting the stub.
template <class F>
  requires std::is_function_v<std::remove_pointer_t<F>>
bool DLLAssignProc(F& Proc, THandle Handle, const std::string& ProcName, bool RaiseOnFail) {
  Proc = &detail::TStub<F>::Call;
  void* address = detail::LookUp(Handle, ProcName, RaiseOnFail);
  if (!address) return false;
  Proc = reinterpret_cast<F>(address);
  return true;
}

// Releases a loaded library and clears Handle; true.
bool DLLFree(THandle& Handle);

// Loads LibName, calls ProcName with Param, keeps its result in Result and releases the
// library. True when the call was made. Never raises (but what the procedure raises).
bool DLLCallSave(const std::string& LibName, const std::string& ProcName, void* Param, void*& Result);
// The procedure's result, or null when the call could not be made.
void* DLLCall(const std::string& LibName, const std::string& ProcName, void* Param);

int32_t DLLGetError();
// 1000 "DLL Load failed.", 1002 "DLL Proc Load Failed.", else "DLL Error <Code>".
std::string DLLGetErrorMsg(int32_t Code);

}  // namespace vexa::Dllutl
