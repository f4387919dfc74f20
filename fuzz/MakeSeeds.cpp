// Writes the seed files of the reader fuzzers: lab trees of a few sizes, each saved as
// DIR/vxf/<name>.VXF and exported as DIR/asc/<name>.ASC through the file operations.
//   fuzz_seeds DIR
#include <cstdio>
#include <string>

#include "examples/lab/Lab.h"
#include "vexalib/objects/VXObjASC.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/platform/System.h"

namespace {

using namespace vexa;

struct TSeed {
  const char* Name;
  Lab::TDemoSize Size;
};

const TSeed Seeds[] = {
    {"demo", {}},
    {"tiny", {1, 1, 4, 1}},
    {"steps", {12, 0, 0, 0}},
    {"samples", {0, 8, 0, 0}},
    {"chrom", {2, 2, 16, 2}},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 2;
  }
  const std::string Dir = argv[1];
  try {
    Lab::RegisterLabClasses();
    VXObjASC::InstallAscForm();
    for (const TSeed& s : Seeds) {
      System::TOwned<Lab::TLabFile> File(Lab::NewLabFile());
      Lab::BuildDemoTree(File.get(), s.Size);
      VXObjFile::SaveToFile(File.get(), Dir + "/vxf/" + s.Name + ".VXF");
      VXObjFile::SaveToFile(File.get(), Dir + "/asc/" + s.Name + ".ASC");
    }
  } catch (const System::Exception& e) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
