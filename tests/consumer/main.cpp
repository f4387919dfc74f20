// Uses the installed package the way an application does: its headers from the installed
// include folder, its static libraries through vexalib::platform and vexalib::objects.
//
// The object part names nothing of the ASC module: it saves a file object under an ".ASC"
// name and loads it back, so the text form must be reached from the file and stream
// operations alone, whatever the linker keeps of the libraries.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "vexalib/objects/VXObjFile.h"
#include "vexalib/objects/VXObju.h"
#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace {

using vexa::VXObju::TVXObj;
using vexa::VXRecTyp::TVXRecID;

constexpr TVXRecID NOTRecID = vexa::VXRecTyp::StrToVXRecID("NOT");

// An application's record: a counter and a text.
class TNote : public TVXObj {
  VX_CLASS(TNote, TVXObj);

 public:
  int32_t FCount = 0;
  std::string FText;
  static void DeclareProps(vexa::TypInfo::TPropDecl<TNote>& p) {
    p.Prop<&TNote::FCount>("Count");
    p.Prop<&TNote::FText>("Text");
  }

 protected:
  using TVXObj::TVXObj;
};

// The application's file object: it makes its notes and a plain object for anything else.
class TNoteFile : public TVXObj {
  VX_CLASS(TNoteFile, TVXObj);

 public:
  TVXObj* CreateObj(TVXObj* Parent, TVXRecID ID) override {
    if (ID == NOTRecID) return TNote::Create(Parent, ID);
    return TVXObj::Create(Parent, ID);
  }

 protected:
  using TVXObj::TVXObj;
};

int Fail(const std::string& What) {
  std::cerr << "consumer: " << What << "\n";
  return 1;
}

int CheckPlatform() {
  using vexa::SysUtils::SameText;
  if (!SameText("a", "A") || SameText("a", "b")) return Fail("SameText gave the wrong answer");
  try {
    throw vexa::SysUtils::EConvertError("'x' is not a valid integer value");
  } catch (const vexa::System::Exception& E) {
    if (std::string(E.ClassName()) != "EConvertError") return Fail(std::string("caught ") + E.ClassName());
    std::cout << "consumer: " << E.ClassName() << ": " << E.Message() << "\n";
  }
  return 0;
}

int CheckAscFile() {
  const char* base = std::getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/vexa-consumer-XXXXXX";
  if (!::mkdtemp(dir.data())) return Fail("no temporary directory");
  const std::string name = dir + "/Notes.ASC";
  int rc = 0;
  try {
    vexa::System::TOwned<TNoteFile> file(TNoteFile::Create(nullptr, vexa::VXRecTyp::VXFRecID));
    auto* note = static_cast<TNote*>(file->Add(NOTRecID));
    note->FCount = 7;
    note->FText = "seven";
    vexa::VXObjFile::SaveToFile(file.get(), name);

    vexa::System::TOwned<TNoteFile> back(TNoteFile::Create(nullptr, vexa::VXRecTyp::VXFRecID));
    vexa::VXObjFile::LoadFromFile(back.get(), name);
    auto* got = back->GetChildCount() == 1 ? dynamic_cast<TNote*>(back->GetChild(0)) : nullptr;
    if (!got || got->FCount != 7 || got->FText != "seven")
      rc = Fail("the ASC file did not come back");
    else
      std::cout << "consumer: ASC file saved and loaded\n";
  } catch (const vexa::System::Exception& E) {
    rc = Fail(std::string("ASC file: ") + E.Message());
  }
  ::unlink(name.c_str());
  ::rmdir(dir.c_str());
  return rc;
}

}  // namespace

int main() {
  if (const int rc = CheckPlatform()) return rc;
  return CheckAscFile();
}
