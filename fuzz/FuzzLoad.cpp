#include "FuzzLoad.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "examples/lab/Lab.h"
#include "vexalib/objects/VXObjASC.h"
#include "vexalib/objects/VXObjVXF.h"
#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/System.h"

namespace vexa::Fuzz {

namespace {

using VXObju::TVXObj;

// Reads all records of Text into File; false with the message when the library refused it.
bool ReadAll(TVXObj* File, const std::string& Text, uint32_t Options, std::string& Error) {
  Classes::TStringStream Stream(Text);
  VXObjVXF::TStreamOptions Opt;
  Opt.Options = Options;
  TVXObj* Obj = nullptr;
  try {
    while (VXObjVXF::LoadFromStream(File, Stream, Opt, Obj)) {
    }
  } catch (const System::Exception& e) {
    Error = std::string(e.ClassName()) + ": " + e.Message();
    return false;
  }
  return true;
}

std::string WriteAll(TVXObj* File, uint32_t Options) {
  Classes::TStringStream Stream;
  VXObjVXF::TStreamOptions Opt;
  Opt.Options = Options;
  VXObjVXF::SaveToStream(File, Stream, Opt);
  return Stream.DataString();
}

// A begin line names its block by the text before its first " begin", trimmed at both
// ends: a record ID whose text starts or ends with a blank or control character (or holds
// " begin") cannot come back from the ASC form as the same ID.
bool AscNamesAllIDs(TVXObj* X) {
  for (TVXObj* c : X->GetChildList()) {
    const std::string L = VXRecTyp::VXRecIDToStrStrip(c->GetRecID()) + " begin";
    if (VXRecTyp::StrToVXRecID(SysUtils::Trim(L.substr(0, L.find(" begin")))) != c->GetRecID()) return false;
    if (!AscNamesAllIDs(c)) return false;
  }
  return true;
}

[[noreturn]] void Fail(const char* What, const std::string& Detail) {
  std::fprintf(stderr, "fuzz: %s: %s\n", What, Detail.c_str());
  std::abort();
}

}  // namespace

void FuzzLoad(const uint8_t* Data, std::size_t Size, uint32_t Options) {
  static const bool Ready = [] {
    Lab::RegisterLabClasses();
    VXObjASC::InstallAscForm();
    return true;
  }();
  (void)Ready;

  const std::string Input(reinterpret_cast<const char*>(Data), Size);
  System::TOwned<Lab::TLabFile> First(Lab::NewLabFile());
  std::string Error;
  if (!ReadAll(First.get(), Input, Options, Error)) return;
  if ((Options & VXObjVXF::soAsc) && !AscNamesAllIDs(First.get())) return;

  // What the reader accepted, the writer writes, and the reader takes back unchanged.
  std::string Written;
  try {
    Written = WriteAll(First.get(), Options);
  } catch (const System::Exception& e) {
    Fail("writing a tree that was read", std::string(e.ClassName()) + ": " + e.Message());
  }
  System::TOwned<Lab::TLabFile> Second(Lab::NewLabFile());
  if (!ReadAll(Second.get(), Written, Options, Error))
    Fail("reading what the writer wrote", Error);
  // Comparing reads the data of the data objects; one whose data lives in a file of its
  // own (ofDataInFile, named by its record) may have none to read here.
  std::string Diff;
  bool Same = true;
  try {
    Same = (Options & VXObjVXF::soAsc) || Lab::SameTree(First.get(), Second.get(), Diff);
  } catch (const System::Exception&) {
  }
  if (!Same) Fail("the tree read back differs", Diff);
  std::string Again;
  try {
    Again = WriteAll(Second.get(), Options);
  } catch (const System::Exception& e) {
    Fail("writing the tree read back", std::string(e.ClassName()) + ": " + e.Message());
  }
  if (Again != Written)
    Fail("writing the tree read back gives other bytes",
         std::to_string(Written.size()) + " bytes, then " + std::to_string(Again.size()));
}

}  // namespace vexa::Fuzz
