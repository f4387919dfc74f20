// libvexalib.so starts when it is loaded and stops when it is unloaded: a host program
// (run from a temporary directory, so that the execution log goes there) loads it by
// dlopen while a monitor module records the library's start and stop calls.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "vexalib/platform/TestTemp.h"

namespace {

using vexa::TestTemp::ReadAll;

TEST(SharedLibrary, StartsWhenLoadedAndStopsWhenUnloaded) {
  vexa::TestTemp::TTempDir tmp("so");
  const std::string root = tmp.File("root");
  ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
  std::filesystem::copy_file(VEXALIB_TEST_WLD, root + "/wld.so");
  const std::string probe = tmp.File("host");
  std::filesystem::copy_file(VEXALIB_SO_PROBE, probe);
  ::chmod(probe.c_str(), 0755);
  vexa::TestTemp::TEnvScope env("VEXA_ROOT", root);
  const int status = std::system((probe + " " + VEXALIB_SHARED).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadAll(root + "/wld.calls"), "b vexalib " + root + "\ne vexalib " + root + "\n");
  const std::string log = ReadAll(tmp.File("host.LOG"));
  EXPECT_NE(log.find("wld.so loaded"), std::string::npos) << log;
}

}  // namespace
