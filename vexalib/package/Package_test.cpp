/*
 * Tests the start and stop runner at three levels. TStarter first runs a small table of steps that
 * record their calls, which shows the order, the rollback and the error texts. Then the library's
 * real table is compared with the source tree: the layer list and the #include lines must agree
 * with the order of the steps. Last, the whole library is started and stopped, and its visible
 * effects are checked. The recording steps share the globals Calls and FailIn, which the fixture
 * resets before each test.
 */
#include "vexalib/package/Package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vexalib/logging/ExeLogu.h"
#include "vexalib/platform/Classes.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/Msgu.h"

namespace vexa::Package {
namespace {

// ---- The runner, on tables of recording steps

std::vector<std::string> Calls;
// A switch for the start of step c. It is global, like Calls, because a table step is a plain
// function pointer and can carry no data of its own.
bool FailIn = false;

// Each letter makes a separate function, so a table entry can tell which step it is. The call is
// recorded before the throw, so a failing step appears in Calls too.
template <char Name>
void Start() {
  Calls.push_back(std::string("start ") + Name);
  if (FailIn && Name == 'c') throw System::Exception("no port");
}
template <char Name>
void Stop() {
  Calls.push_back(std::string("stop ") + Name);
  // Step b raises on every stop, so each stop or rollback in these tests also has to get past a
  // failure.
  if (Name == 'b') throw System::Exception("b cannot stop");
}

// Covers the shapes a step may have: both procedures, only a stop (b) and only a start (c).
const TStartStep Table[] = {
    {"a", "", &Start<'a'>, &Stop<'a'>},
    {"b", "", nullptr, &Stop<'b'>},
    {"c", "", &Start<'c'>, nullptr},
    {"d", "", &Start<'d'>, &Stop<'d'>},
};

class StarterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls.clear();
    FailIn = false;
    // The handler captures this fixture, so TearDown has to take it out before Reports is
    // destroyed.
    Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([this](const std::string& T) { Reports.push_back(T); }));
  }
  void TearDown() override { Msgu::SetMsgProc(Msgu::mpSysError, nullptr); }
  std::vector<std::string> Reports;
};

TEST_F(StarterTest, StartsInTableOrderAndStopsInReverseEvenPastAFailingStop) {
  TStarter s(Table);
  s.Start();
  EXPECT_TRUE(s.Started());
  s.Stop();
  EXPECT_FALSE(s.Started());
  // No "start b" and no "stop c", as those entries are null. "stop a" after "stop b" shows that
  // the loop went on past the exception.
  EXPECT_EQ(Calls, (std::vector<std::string>{"start a", "start c", "start d", "stop d", "stop b", "stop a"}));
  EXPECT_EQ(Reports, (std::vector<std::string>{"vexalib stop: b: b cannot stop"}));
}

TEST_F(StarterTest, AFailedStartStopsOnlyWhatStartedAndCanBeRetried) {
  TStarter s(Table);
  FailIn = true;
  try {
    s.Start();
    FAIL() << "no error";
  } catch (const EPackageError& E) {
    EXPECT_EQ(E.Message(), "vexalib start: c: no port");
  }
  EXPECT_FALSE(s.Started());
  // c fails at index 2, so only indexes 1 and 0 are stopped. b is stopped although it has no
  // start, c is not, and d was never reached.
  EXPECT_EQ(Calls, (std::vector<std::string>{"start a", "start c", "stop b", "stop a"}));
  FailIn = false;
  Calls.clear();
  s.Start();
  EXPECT_TRUE(s.Started());
  s.Stop();
}

TEST_F(StarterTest, StartingTwiceOrStoppingUnstartedIsAClearError) {
  TStarter s(Table);
  EXPECT_THROW(
      {
        try {
          s.Stop();
        } catch (const EPackageError& E) {
          EXPECT_EQ(E.Message(), "vexalib is not started");
          // Thrown on so that EXPECT_THROW outside sees the exception after its message has been
          // checked.
          throw;
        }
      },
      EPackageError);
  s.Start();
  Calls.clear();
  EXPECT_THROW(s.Start(), EPackageError);
  EXPECT_TRUE(Calls.empty()) << "a second start ran steps";
  EXPECT_TRUE(s.Started());
  s.Stop();
}

// ---- The library's table against the layers and the modules' includes

std::string ReadSource(const std::string& Rel) {
  // A file that cannot be opened gives an empty string; the callers check for that where the file
  // is required.
  std::ifstream in(std::string(VEXALIB_SOURCE_DIR) + "/" + Rel);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The headers a source file includes.
std::vector<std::string> Includes(const std::string& Text) {
  std::vector<std::string> out;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) {
    // The prefix is 10 characters long, so the path begins at index 10 and runs to the next quote.
    // Includes in angle brackets do not match and are left out.
    if (line.rfind("#include \"", 0) != 0) continue;
    const std::size_t end = line.find('"', 10);
    if (end != std::string::npos) out.push_back(line.substr(10, end - 10));
  }
  return out;
}

bool Has(const std::vector<std::string>& List, const std::string& Item) {
  return std::find(List.begin(), List.end(), Item) != List.end();
}

// Steps go by layer, bottom first, and a module comes after every module it uses. Two
// modules that use each other (Logu registers the settings of PortLog and DrvLogu, which
// log through Logu) go in the order of their interfaces: the one whose header includes
// the other's header comes later.
TEST(StartSteps, NoModuleStartsBeforeAModuleItUses) {
  std::map<std::string, int> layer;
  {
    std::istringstream in(ReadSource("tools/layering/layers.txt"));
    // Numbers the layers from 0 in file order, counting neither blank lines nor those that start
    // with #, so a lower number means a lower layer.
    int n = 0;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '#') layer[line] = n++;
  }
  ASSERT_TRUE(layer.count("package")) << "layers.txt not read";
  const auto steps = StartSteps();
  std::vector<std::vector<std::string>> headerUses, allUses;
  for (const auto& step : steps) {
    const std::string header = step.Header;
    const std::string h = ReadSource(header);
    ASSERT_FALSE(h.empty()) << "no header " << header;
    EXPECT_NE(header.find(std::string("/") + step.Module + ".h"), std::string::npos) << header;
    headerUses.push_back(Includes(h));
    // Dropping the last two characters, ".h", gives the name of the source file. A module without
    // one adds nothing, because ReadSource then returns an empty string.
    allUses.push_back(Includes(h + ReadSource(header.substr(0, header.size() - 2) + ".cpp")));
  }
  int lastLayer = -1;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string header = steps[i].Header;
    SCOPED_TRACE(header);
    // For "vexalib/util/Dateu.h" the next slash is at 12, so 12 - 8 = 4 characters are taken:
    // "util".
    const std::string subsystem = header.substr(8, header.find('/', 8) - 8);  // after "vexalib/"
    // Uses count because operator[] would add an unknown subsystem as layer 0 and hide the
    // mistake.
    ASSERT_TRUE(layer.count(subsystem));
    EXPECT_GE(layer[subsystem], lastLayer) << steps[i].Module << " starts before a lower layer's module";
    lastLayer = layer[subsystem];
    // Only later steps matter: using a step that has already started is the normal case.
    for (std::size_t j = i + 1; j < steps.size(); ++j) {
      if (!Has(allUses[i], steps[j].Header)) continue;
      const bool cycle = Has(allUses[j], steps[i].Header);
      // The one accepted exception is a mutual use in which the later module's header includes the
      // earlier one's and not the other way round.
      EXPECT_TRUE(cycle && Has(headerUses[j], steps[i].Header) && !Has(headerUses[i], steps[j].Header))
          << steps[i].Module << " uses " << steps[j].Module << ", which starts after it";
    }
  }
}

// ---- The library itself

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Saved = FileSys::GetModuleFileName();
    FileSys::SetModuleFileName(Tmp.File("app"));
    // Set to a comma so that the change to "." by the start, and the return to the comma by the
    // stop, can both be seen.
    SysUtils::FormatSettings.DecimalSeparator = ',';
  }
  void TearDown() override {
    if (LibraryStarted()) LibraryStop();
    SysUtils::FormatSettings.DecimalSeparator = '.';
    FileSys::SetModuleFileName(Saved);
  }
  std::string Saved;
  TestTemp::TTempDir Tmp{"pkg"};
  // This directory is never created, so the Monitor step finds no module and ends silently. Tmp
  // must be declared first, as its path is used here.
  TestTemp::TEnvScope Root{"VEXA_ROOT", Tmp.File("no-root")};
};

TEST_F(LibraryTest, StartSetsUpTheLibraryAndStopPutsItBack) {
  ASSERT_FALSE(LibraryStarted());
  {
    TLibraryScope scope;
    EXPECT_TRUE(LibraryStarted());
    EXPECT_EQ(SysUtils::FormatSettings.DecimalSeparator, '.');
    ASSERT_NE(ExeLogu::ExeLog, nullptr);
    EXPECT_EQ(Classes::PalettePageOf(Classes::GetClass("TComm")), "Tesmar Freeware");
    // The refused second start must leave the running library alone; the scope still stops it
    // once, below.
    EXPECT_THROW(LibraryStart(), EPackageError);
  }
  EXPECT_FALSE(LibraryStarted());
  EXPECT_EQ(ExeLogu::ExeLog, nullptr);
  EXPECT_EQ(SysUtils::FormatSettings.DecimalSeparator, ',');
  EXPECT_TRUE(Classes::PalettePages().empty());
  // The log file outlives the ExeLog object, which is already gone at this point.
  EXPECT_TRUE(FileSys::FileExists(Tmp.File("app.LOG")));
  EXPECT_THROW(LibraryStop(), EPackageError);
}

}  // namespace
}  // namespace vexa::Package
