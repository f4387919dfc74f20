/*
 * Loads shared libraries through dlopen and finds their procedures through dlsym, recording the
 * outcome in one module-wide error number. DLLLoad settles the file name and Open picks the file,
 * while LookUp supplies the addresses that the header's DLLAssignProc stores. Both DLLLoad and
 * LookUp set GLastError before calling RunError, because RunError builds its message and exception
 * from it. DLLCallSave chains load, lookup, call and release; DLLFree leaves the error number as
 * it was.
 */
#include "vexalib/util/Dllutl.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/OsError.h"

namespace vexa::Dllutl {

bool DLLReportErrors = true;

namespace {

constexpr std::size_t MaxNameLength = 255;
constexpr int32_t ERROR_BAD_EXE_FORMAT = 193;

int32_t GLastError = 0;

bool IsFile(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens the library at an existing Path, or gives the error of the failure.
void* OpenFile(const std::string& Path, int32_t& Error) {
  // RTLD_NOW resolves all symbols here, so a library with an undefined function fails to load
  // instead of failing in a later call.
  void* h = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) Error = ::access(Path.c_str(), R_OK) == 0 ? ERROR_BAD_EXE_FORMAT : OsError::LastOsError();
  return h;
}

void* Open(const std::string& Name, int32_t& Error) {
  const std::string os = FileSys::ToOsPath(Name);
  if (!FileSys::ExtractFilePath(Name).empty()) {
    if (IsFile(os)) return OpenFile(os, Error);
    Error = OsError::ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  const std::string exeDir = FileSys::ExtractFilePath(FileSys::GetModuleFileName());
  for (const std::string& dir : {exeDir, FileSys::IncludeTrailingPathDelimiter(FileSys::GetCurrentDir())}) {
    if (dir.empty()) continue;
    const std::string path = FileSys::ToOsPath(dir) + os;
    // The first regular file found decides the outcome: if it does not load, the remaining places
    // are not tried.
    if (IsFile(path)) return OpenFile(path, Error);
  }
  void* h = ::dlopen(os.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) Error = OsError::ERROR_MOD_NOT_FOUND;
  return h;
}

[[noreturn]] void RunError(int32_t Code, const std::string& What) {
  throw EDLLError("Runtime error " + std::to_string(Code) + ": " + What + " (" + DLLGetErrorMsg(GLastError) + ")",
                  Code, GLastError);
}

}  // namespace

void DLLNotAssigned() {
  if (DLLReportErrors) {
    std::fputs("DLL procedure not assigned.\n", stdout);
    std::fflush(stdout);
  }
}

bool DLLLoad(std::string& Name, bool RaiseOnFail, THandle& Handle) {
  Handle = 0;
  if (Name.empty()) {
    GLastError = dllErrNoLibName;
    if (RaiseOnFail) RunError(dllRunErrLoad, "no library name");
    return false;
  }
  Name = FileSys::ChangeFileExt(Name, ".so");
  int32_t error = OsError::ERROR_FILENAME_EXCED_RANGE;
  // A name over the limit never reaches Open, so the error keeps its starting value, 206. The
  // length is taken after the extension change: 252 characters without an extension become 255 and
  // pass, 253 become 256 and fail.
  void* h = Name.size() <= MaxNameLength ? Open(Name, error) : nullptr;
  if (!h) {
    GLastError = error;
    if (RaiseOnFail) RunError(dllRunErrLoad, "cannot load library \"" + Name + "\"");
    return false;
  }
  Handle = reinterpret_cast<THandle>(h);
  GLastError = 0;
  return true;
}

void* detail::LookUp(THandle Handle, const std::string& ProcName, bool RaiseOnFail) {
  void* address = nullptr;
  // With glibc a null handle means RTLD_DEFAULT, so without the lower bound a lookup for an
  // unloaded library could find a symbol of the program itself.
  if (!ProcName.empty() && ProcName.size() <= MaxNameLength && Handle >= 32)
    address = ::dlsym(reinterpret_cast<void*>(Handle), ProcName.c_str());
  if (!address) {
    GLastError = dllErrProcNotFound;
    if (RaiseOnFail) RunError(dllRunErrProc, "procedure \"" + ProcName + "\" not found");
    return nullptr;
  }
  GLastError = 0;
  return address;
}

bool DLLFree(THandle& Handle) {
  if (Handle) ::dlclose(reinterpret_cast<void*>(Handle));
  Handle = 0;
  return true;
}

bool DLLCallSave(const std::string& LibName, const std::string& ProcName, void* Param, void*& Result) {
  // DLLLoad rewrites the name it is given, so it works on a copy.
  std::string name = LibName;
  THandle handle = 0;
  if (!DLLLoad(name, false, handle)) return false;
  TDLLProc proc = nullptr;
  if (!DLLAssignProc(proc, handle, ProcName, false)) {
    DLLFree(handle);
    return false;
  }
  try {
    Result = proc(Param);
  } catch (...) {
    DLLFree(handle);
    throw;
  }
  // This may unmap the library, so a caller can only use a Result that does not point into the
  // library's own data.
  DLLFree(handle);
  return true;
}

void* DLLCall(const std::string& LibName, const std::string& ProcName, void* Param) {
  void* result = nullptr;
  return DLLCallSave(LibName, ProcName, Param, result) ? result : nullptr;
}

int32_t DLLGetError() { return GLastError; }

std::string DLLGetErrorMsg(int32_t Code) {
  switch (Code) {
    case 1000:
      return "DLL Load failed.";
    case dllErrProcNotFound:
      return "DLL Proc Load Failed.";
    default:
      return "DLL Error " + std::to_string(Code);
  }
}

}  // namespace vexa::Dllutl
