/*
 * Runs the edit and demo commands in process through RunVexa and checks the exit code, the printed
 * text and the size of the images they leave. The fixture saves the demo tree to a lab file in a
 * temporary directory before each test. The edit tests pass that file's path as an argument, so
 * the command reads the objects back from disk, while the demo test gets only a directory to fill.
 * Vexa gathers one run's results and PngSize measures the saved images.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "examples/lab/Lab.h"
#include "tools/vexa/Vexa.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using TestTemp::ReadAll;

struct TRun {
  int Code;
  std::string Out, Err;
};
TRun Vexa(std::vector<std::string> Args) {
  std::ostringstream out, err;
  const int code = VexaTool::RunVexa(Args, out, err);
  return {code, out.str(), err.str()};
}

// The width and height of a PNG image (its IHDR chunk), or 0 x 0 when it is none.
std::pair<uint32_t, uint32_t> PngSize(const std::string& Bytes) {
  // The PNG signature takes 8 bytes and the first chunk's length and type 8 more, so the width is
  // at 16 to 19 and the height at 20 to 23; 24 bytes are the least these reads need.
  if (Bytes.size() < 24 || Bytes.compare(0, 4, "\x89PNG") != 0) return {0, 0};
  auto be = [&](std::size_t at) {
    uint32_t v = 0;
    // The cast keeps a byte above 127 from sign-extending over the upper bits. The bytes 00 00 01
    // 2C give 300.
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(Bytes[at + i]);
    return v;
  };
  return {be(16), be(20)};
}

class VexaEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Lab::RegisterLabClasses();
    System::TOwned<Lab::TLabFile> file(Lab::NewLabFile());
    Lab::BuildDemoTree(file.get());
    VXObjFile::SaveToFile(file.get(), File());
  }
  std::string File() const { return Dir.File("lab.VXF"); }
  TestTemp::TTempDir Dir{"vexaedit"};
};

TEST_F(VexaEditTest, EditRendersTheEditFormOfTheObjectAtAPath) {
  struct {
    const char* Path;
    const char* Kind;
    uint32_t MinHeight;  // a row for each field
  } cases[] = {{"SMP:Standard 2", "Sample", 8 * 28}, {"MET:", "Method", 7 * 28}, {"STP:", "Step", 4 * 28}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    const std::string png = Dir.File(std::string(c.Kind) + ".png");
    const TRun r = Vexa({"edit", File(), c.Path, png});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_NE(r.Out.find(std::string("the edit form of the ") + c.Kind + " at " + c.Path), std::string::npos) << r.Out;
    const auto [w, h] = PngSize(ReadAll(png));
    EXPECT_GT(w, 300u);
    // The bound is exclusive: more than 224 pixels for Sample, 196 for Method and 112 for Step.
    EXPECT_GT(h, c.MinHeight);
  }
}

TEST_F(VexaEditTest, EditRefusesWhatItCannotShow) {
  const TRun missing = Vexa({"edit", File(), "SMP:Nobody", Dir.File("x.png")});
  EXPECT_EQ(missing.Code, 1);
  EXPECT_NE(missing.Err.find("no object at SMP:Nobody"), std::string::npos) << missing.Err;
  // A wrong argument count is an exception thrown by CmdEdit, so it ends with 1 and not with the
  // usage code 2.
  const TRun usage = Vexa({"edit", File()});
  EXPECT_EQ(usage.Code, 1);
  EXPECT_NE(usage.Err.find("vexa edit FILE PATH OUT.png"), std::string::npos) << usage.Err;
  const TRun noFile = Vexa({"edit", Dir.File("none.VXF"), "SMP:", Dir.File("x.png")});
  EXPECT_EQ(noFile.Code, 1);
}

TEST_F(VexaEditTest, TheDemoRendersTheEditFormAndTheLiveValuesOfASample) {
  const TRun r = Vexa({"demo", Dir.File("demo")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  for (const char* name : {"edit-sample.png", "live-sample.png"}) {
    SCOPED_TRACE(name);
    const std::string png = Dir.File(std::string("demo/") + name);
    EXPECT_NE(r.Out.find(png), std::string::npos) << r.Out;
    EXPECT_GT(PngSize(ReadAll(png)).first, 300u);
  }
}

}  // namespace
