/*
 * Tests loading, lookup and calling with a real test library, copied under chosen names into a
 * temporary directory. Each case arranges files, calls the module, then checks the returned value
 * together with the last error, the rewritten name or the handle. The executable name, the current
 * directory and DLLReportErrors are process-wide, so the fixture puts them back after each case.
 * The last error is not reset, so it is checked right after the call that should have set it.
 */
#include "vexalib/util/Dllutl.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa::Dllutl;
namespace fs = std::filesystem;

using TStringProc = const char* (*)(void*);

class Dllutl : public ::testing::Test {
 protected:
  void SetUp() override {
    FSavedModule = vexa::FileSys::GetModuleFileName();
    FSavedDir = fs::current_path();
    DLLReportErrors = true;
  }
  void TearDown() override {
    vexa::FileSys::SetModuleFileName(FSavedModule);
    // Members are destroyed after TearDown, so the process has already left any directory inside
    // Temp when Temp goes away.
    fs::current_path(FSavedDir);
    DLLReportErrors = true;
  }
  // The test library copied into Dir as Name.
  static std::string Install(const std::string& Dir, const std::string& Name) {
    const std::string path = Dir + "/" + Name;
    // Without overwrite_existing, copy_file would throw when the target is already there.
    fs::copy_file(VEXA_DLL_TEST_LIB, path, fs::copy_options::overwrite_existing);
    return path;
  }

  vexa::TestTemp::TTempDir Temp{"dllutl"};

 private:
  std::string FSavedModule;
  fs::path FSavedDir;
};

TEST_F(Dllutl, LoadsByPathWithItsExtensionChangedAndCallsAProcedure) {
  Install(Temp.Path(), "driver.so");
  std::string name = Temp.File("driver.x");
  THandle handle = 0;
  ASSERT_TRUE(DLLLoad(name, false, handle));
  EXPECT_EQ(name, Temp.File("driver.so"));
  EXPECT_EQ(DLLGetError(), 0);
  // 32 is the lowest handle that a procedure lookup accepts.
  EXPECT_GE(handle, 32u);

  TDLLProc increment = nullptr;
  ASSERT_TRUE(DLLAssignProc(increment, handle, "VexaDllIncrement", false));
  int32_t value = 41;
  // The library's procedure adds one to the integer in place and returns the pointer it was given,
  // so both the argument and the result are seen to pass through.
  EXPECT_EQ(increment(&value), &value);
  EXPECT_EQ(value, 42);

  EXPECT_TRUE(DLLFree(handle));
  EXPECT_EQ(handle, 0u);

  std::string bare = Temp.File("driver");  // no extension: ".so" is added
  ASSERT_TRUE(DLLLoad(bare, false, handle));
  EXPECT_EQ(bare, Temp.File("driver.so"));
  DLLFree(handle);
}

TEST_F(Dllutl, ABareNameIsSoughtInTheExecutableDirThenTheCurrentDirThenTheSystem) {
  const std::string exeDir = Temp.File("bin");
  const std::string curDir = Temp.File("work");
  fs::create_directories(exeDir);
  fs::create_directories(curDir);
  // Only the directory part of this name matters to the search, so no file "app" has to exist.
  vexa::FileSys::SetModuleFileName(exeDir + "/app");
  fs::current_path(curDir);
  Install(exeDir, "vexadrv.so");
  // A decoy with the same name: if the current directory were searched first, the load below would
  // fail with 193.
  std::ofstream(curDir + "/vexadrv.so") << "not a library";

  std::string name = "vexadrv.dll";
  THandle handle = 0;
  ASSERT_TRUE(DLLLoad(name, false, handle));  // the executable's directory comes first
  EXPECT_EQ(name, "vexadrv.so");
  TStringProc proc = nullptr;
  ASSERT_TRUE(DLLAssignProc(proc, handle, "VexaDllName", false));
  EXPECT_STREQ(proc(nullptr), "vexadlltest");
  DLLFree(handle);

  fs::remove(exeDir + "/vexadrv.so");
  // The previous load changed the name to "vexadrv.so", so it is set again to exercise the
  // extension change.
  name = "vexadrv.dll";
  EXPECT_FALSE(DLLLoad(name, false, handle));  // now the current directory's file, no library
  // 193 and not 126 shows that the search stops at the unloadable file instead of going on to the
  // system's path.
  EXPECT_EQ(DLLGetError(), 193);
  EXPECT_EQ(handle, 0u);

  fs::remove(curDir + "/vexadrv.so");
  name = "vexadrv.dll";
  EXPECT_FALSE(DLLLoad(name, false, handle));  // nowhere, the system's path included
  EXPECT_EQ(DLLGetError(), 126);

  // Neither temporary directory holds this file, so only the last step, dlopen with the bare name,
  // can find it.
  std::string system = "libcairo.dll";  // on the system's search path (cairo is a build dependency)
  ASSERT_TRUE(DLLLoad(system, false, handle)) << DLLGetError();
  EXPECT_EQ(system, "libcairo.so");
  using TVersion = int (*)();
  TVersion version = nullptr;
  ASSERT_TRUE(DLLAssignProc(version, handle, "cairo_version", false));
  // cairo_version packs the major number times 10000 plus the minor times 100 plus the micro, so a
  // value above 10000 shows that the real function ran and not the stub, which returns 0.
  EXPECT_GT(version(), 10000);
  DLLFree(handle);
}

TEST_F(Dllutl, FailuresSetTheErrorAndAMissingProcedureGetsTheStub) {
  std::string empty;
  // The handle starts out non-zero so that the check below proves a failed load clears it.
  THandle handle = 7;
  EXPECT_FALSE(DLLLoad(empty, false, handle));
  EXPECT_EQ(DLLGetError(), 1003);
  EXPECT_EQ(handle, 0u);

  std::string missing = Temp.File("nothing.x");
  EXPECT_FALSE(DLLLoad(missing, false, handle));
  EXPECT_EQ(DLLGetError(), 126);
  EXPECT_EQ(missing, Temp.File("nothing.so"));

  // The 260 letters alone exceed the limit of 255, however short the temporary path is. The length
  // is tested before the file is looked for, hence 206 and not 126.
  std::string tooLong = Temp.Path() + "/" + std::string(260, 'a');
  EXPECT_FALSE(DLLLoad(tooLong, false, handle));
  EXPECT_EQ(DLLGetError(), 206);

  Install(Temp.Path(), "driver.so");
  std::string name = Temp.File("driver.so");
  ASSERT_TRUE(DLLLoad(name, false, handle));
  // The first name fails in dlsym, the empty one is refused before dlsym is reached; both must end
  // the same way.
  for (const std::string proc : {"NoSuchProcedure", ""}) {
    TDLLProc p = nullptr;
    EXPECT_FALSE(DLLAssignProc(p, handle, proc, false)) << proc;
    EXPECT_EQ(DLLGetError(), 1002);
    ASSERT_NE(p, nullptr);
    int32_t value = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(p(&value), nullptr);  // the stub does nothing else
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DLL procedure not assigned.\n");
    EXPECT_EQ(value, 1);
  }
  TDLLProc p = nullptr;
  // 31 is the highest value refused. The stub is assigned all the same, which is why p can be
  // called below.
  EXPECT_FALSE(DLLAssignProc(p, THandle{31}, "VexaDllIncrement", false));  // not a library handle
  EXPECT_EQ(DLLGetError(), 1002);
  DLLReportErrors = false;
  testing::internal::CaptureStdout();
  p(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  DLLFree(handle);
}

TEST_F(Dllutl, RaiseOnFailGivesRunTimeErrors217And218) {
  std::string missing = Temp.File("nothing.x");
  THandle handle = 0;
  // The exception is caught by hand because its two codes are checked as well as its type.
  try {
    DLLLoad(missing, true, handle);
    FAIL() << "no exception";
  } catch (const EDLLError& e) {
    EXPECT_EQ(e.RunError(), 217);
    EXPECT_EQ(e.DLLErrorCode(), 126);
    EXPECT_NE(e.Message().find("Runtime error 217"), std::string::npos) << e.Message();
  }
  // The last error outlives the exception, so a caller may read either.
  EXPECT_EQ(DLLGetError(), 126);

  Install(Temp.Path(), "driver.so");
  std::string name = Temp.File("driver.so");
  ASSERT_TRUE(DLLLoad(name, true, handle));
  TDLLProc p = nullptr;
  try {
    DLLAssignProc(p, handle, "NoSuchProcedure", true);
    FAIL() << "no exception";
  } catch (const EDLLError& e) {
    EXPECT_EQ(e.RunError(), 218);
    EXPECT_EQ(e.DLLErrorCode(), 1002);
  }
  // DLLAssignProc stores the stub before the lookup raises, so p is set although the call never
  // returned.
  EXPECT_NE(p, nullptr);  // the stub, so a careless call does no harm
  DLLFree(handle);
}

TEST_F(Dllutl, CallLoadsCallsAndReleases) {
  const std::string lib = Install(Temp.Path(), "driver.so");
  int32_t value = 1;
  void* result = nullptr;
  // The library is installed as "driver.so"; the name given here reaches it through the extension
  // change.
  EXPECT_TRUE(DLLCallSave(Temp.File("driver.dll"), "VexaDllIncrement", &value, result));
  EXPECT_EQ(result, &value);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(DLLCall(Temp.File("driver.dll"), "VexaDllIncrement", &value), &value);
  EXPECT_EQ(value, 3);

  // A non-null start value makes it visible that a failed call does not write to result.
  result = &value;
  EXPECT_FALSE(DLLCallSave(Temp.File("driver.dll"), "NoSuchProcedure", &value, result));
  EXPECT_EQ(DLLGetError(), 1002);
  EXPECT_EQ(result, &value);  // untouched
  EXPECT_EQ(DLLCall(Temp.File("none.dll"), "VexaDllIncrement", &value), nullptr);
  EXPECT_EQ(DLLGetError(), 126);
  EXPECT_EQ(DLLCall("", "VexaDllIncrement", &value), nullptr);
  EXPECT_EQ(DLLGetError(), 1003);
  EXPECT_EQ(value, 3);
}

TEST_F(Dllutl, ErrorMessages) {
  // 1003 is a code the module sets itself, yet it has no text of its own and takes the general
  // form.
  const std::pair<int32_t, const char*> cases[] = {
      {1000, "DLL Load failed."}, {1002, "DLL Proc Load Failed."}, {5, "DLL Error 5"}, {1003, "DLL Error 1003"}, {0, "DLL Error 0"}};
  for (const auto& [code, text] : cases) EXPECT_EQ(DLLGetErrorMsg(code), text) << code;
}

}  // namespace
