/*
 * Runs MonitorStart and MonitorStop against a real shared library, VEXALIB_TEST_WLD, copied into a
 * temporary root that VEXA_ROOT points to. The tests keep a separate working directory current, so
 * they can tell where the module ran and whether the directory came back. What the module was told
 * is read from the file wld.calls it leaves in its current directory, and refusals are read from
 * captured execution-log lines. The last test goes through the library's own start and stop.
 */
#include "vexalib/package/Monitor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "vexalib/package/Package.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/Links.h"

namespace vexa::Monitor {
namespace {

using TestTemp::ReadAll;

// Collects the execution-log lines while it exists.
class TLogLines : public Links::TExeLogTarget {
 public:
  TLogLines() { Links::ConnectExeLog(this); }
  ~TLogLines() override { Links::DisconnectExeLog(this); }
  void ExeLogLine(const std::string& Msg) override { Lines.push_back(Msg); }
  // The prefix keeps errors apart from plain lines in the one list, so a test can check which of
  // the two calls was made.
  void ExeLogError(const std::string& Msg) override { Lines.push_back("ERR: " + Msg); }
  std::string All() const {
    std::string s;
    for (const auto& l : Lines) s += l + "\n";
    return s;
  }
  std::vector<std::string> Lines;
};

class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(Root.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Work.c_str(), 0755), 0);
    // Saved before entering Work, so TearDown can leave the temporary tree before Tmp is
    // destroyed.
    Saved = FileSys::GetCurrentDir();
    ASSERT_TRUE(FileSys::SetCurrentDir(Work));
  }
  void TearDown() override {
    // The loaded module is global state: left in place, it would make MonitorStart in the next
    // test return at once.
    if (MonitorLoaded()) MonitorStop();
    FileSys::SetCurrentDir(Saved);
  }
  void Install(mode_t Mode = 0755) {
    std::filesystem::copy_file(VEXALIB_TEST_WLD, Module);
    // Sets the mode exactly, whatever the copy or the umask gave, because the mode is one of the
    // things MonitorRefusal decides on.
    ASSERT_EQ(::chmod(Module.c_str(), Mode), 0);
  }
  std::string Calls() const { return ReadAll(Root + "/wld.calls"); }

  // Members are built in this order and depend on it: Root and Work need Tmp, while Module and
  // RootEnv need Root.
  TestTemp::TTempDir Tmp{"wld"};
  std::string Root = Tmp.File("root");
  std::string Work = Tmp.File("work");
  std::string Module = Root + "/wld.so";
  std::string Saved;
  TestTemp::TEnvScope RootEnv{"VEXA_ROOT", Root};
  TLogLines Log;
};

TEST_F(MonitorTest, BothCallsRunInTheRootAndTheCurrentDirectoryComesBack) {
  Install();
  MonitorStart();
  EXPECT_TRUE(MonitorLoaded()) << Log.All();
  EXPECT_EQ(FileSys::GetCurrentDir(), Work);
  // The line holds the text without its length byte and the directory the call ran in, so one
  // comparison proves both.
  EXPECT_EQ(Calls(), "b vexalib " + Root + "\n");
  MonitorStop();
  EXPECT_FALSE(MonitorLoaded());
  EXPECT_EQ(FileSys::GetCurrentDir(), Work);
  EXPECT_EQ(Calls(), "b vexalib " + Root + "\n" + "e vexalib " + Root + "\n");
}

TEST_F(MonitorTest, NoStopCallWhenTheStartCallDidNotAnswerZero) {
  Install();
  // Makes the test module answer 3. MonitorStart then unloads it, and the MonitorStop below finds
  // no module and adds no "e" line.
  TestTemp::TEnvScope answer("WLD_ANSWER", "3");
  MonitorStart();
  EXPECT_FALSE(MonitorLoaded());
  MonitorStop();
  EXPECT_EQ(Calls(), "b vexalib " + Root + "\n");
  EXPECT_NE(Log.All().find("answered 3"), std::string::npos) << Log.All();
}

TEST_F(MonitorTest, AnAbsentModuleIsSkippedSilentlyAndOneInTheCurrentDirectoryIsNotTaken) {
  // The only copy lies in the current directory while Root is empty, so lstat on the full name
  // fails with ENOENT and nothing is logged.
  std::filesystem::copy_file(VEXALIB_TEST_WLD, Work + "/wld.so");
  MonitorStart();
  EXPECT_FALSE(MonitorLoaded());
  EXPECT_TRUE(Log.Lines.empty()) << Log.All();
  EXPECT_EQ(ReadAll(Work + "/wld.calls"), "");
}

// Each row breaks one condition of loading; the module is never called, the log says why.
TEST_F(MonitorTest, AnUnsafeOrBrokenModuleIsSkippedWithTheReasonLogged) {
  struct {
    const char* What;
    void (*Break)(const std::string& Root, const std::string& Module);
    const char* Reason;
  } cases[] = {
      {"file writable by others", [](const std::string&, const std::string& M) { ::chmod(M.c_str(), 0757); },
       "wld.so is writable by others"},
      {"file writable by the group", [](const std::string&, const std::string& M) { ::chmod(M.c_str(), 0775); },
       "wld.so is writable by others"},
      {"directory writable by others", [](const std::string& R, const std::string&) { ::chmod(R.c_str(), 0777); },
       "the directory " },
      {"symbolic link",
       [](const std::string& R, const std::string& M) {
         // The link leads to an intact module, so being a link is the only condition this row
         // breaks.
         std::filesystem::rename(M, R + "/real.so");
         std::filesystem::create_symlink(R + "/real.so", M);
       },
       "is a symbolic link"},
      {"not a shared library", [](const std::string&, const std::string& M) { TestTemp::WriteAll(M, "not code"); },
       "not loaded: "},
      {"owned by another user",
       [](const std::string&, const std::string& M) {
         if (::geteuid() == 0) (void)::chown(M.c_str(), 4242, 4242);
       },
       "is owned by another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (std::string(c.What) == "owned by another user" && ::geteuid() != 0) continue;  // only root can give it away
    // Each row starts from a new root and a new copy; otherwise the damage of one row, such as a
    // directory of mode 0777, would decide the result of the next.
    std::filesystem::remove_all(Root);
    ASSERT_EQ(::mkdir(Root.c_str(), 0755), 0);
    Install();
    c.Break(Root, Module);
    Log.Lines.clear();
    MonitorStart();
    EXPECT_FALSE(MonitorLoaded());
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(FileSys::GetCurrentDir(), Work);
    ASSERT_EQ(Log.Lines.size(), 1u) << Log.All();
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(Log.Lines[0].rfind("ERR: wld: not loaded: ", 0), 0u) << Log.Lines[0];
    EXPECT_NE(Log.Lines[0].find(c.Reason), std::string::npos) << Log.Lines[0];
  }
}

TEST_F(MonitorTest, ARelativeRootIsRefused) {
  Install();
  // From here the relative name "root" does lead to the installed module, so the refusal comes
  // from the path being relative and not from a missing file.
  ASSERT_TRUE(FileSys::SetCurrentDir(Tmp.Path()));
  TestTemp::TEnvScope relative("VEXA_ROOT", "root");
  MonitorStart();
  EXPECT_FALSE(MonitorLoaded());
  EXPECT_EQ(Calls(), "");
  ASSERT_EQ(Log.Lines.size(), 1u) << Log.All();
  EXPECT_NE(Log.Lines[0].find("is not an absolute path"), std::string::npos) << Log.Lines[0];
}

TEST_F(MonitorTest, WhenTheRootIsGoneTheStopCallRunsInTheExecutablesDirectory) {
  const std::string saved = FileSys::GetModuleFileName();
  // The fallback directory is the path part of this name, so it becomes Work. No file "app" has to
  // exist.
  FileSys::SetModuleFileName(Work + "/app");
  Install();
  MonitorStart();
  ASSERT_TRUE(MonitorLoaded()) << Log.All();
  // The module is already mapped and survives the rename, but entering Root now fails, and
  // EnterRoot goes to the executable's directory for the "e" call.
  std::filesystem::rename(Root, Tmp.File("moved"));
  MonitorStop();
  FileSys::SetModuleFileName(saved);
  EXPECT_EQ(ReadAll(Work + "/wld.calls"), "e vexalib " + Work + "\n");
  EXPECT_EQ(FileSys::GetCurrentDir(), Work);
}

TEST_F(MonitorTest, TheLibraryStartCallsTheModuleAndLogsToTheExecutionLog) {
  const std::string saved = FileSys::GetModuleFileName();
  FileSys::SetModuleFileName(Work + "/app");
  // Mode 0777 gets the module refused. The reason can reach app.LOG because the ExeLogu step comes
  // before the Monitor step in the start table.
  Install(0777);
  Package::LibraryStart();
  Package::LibraryStop();
  FileSys::SetModuleFileName(saved);
  EXPECT_EQ(Calls(), "");
  EXPECT_NE(ReadAll(Work + "/app.LOG").find("wld.so is writable by others"), std::string::npos)
      << ReadAll(Work + "/app.LOG");
}

}  // namespace
}  // namespace vexa::Monitor
