#include "vexalib/objects/VXObjFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vexalib/objects/VXObjASC.h"
#include "vexalib/objects/VXObjVXF.h"
#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using namespace vexa::VXObju;
using System::TOwned;
using VXRecTyp::StrToVXRecID;
using VXRecTyp::TVXRecDesc;

constexpr TVXRecID FSM = StrToVXRecID("FSM");
constexpr TVXRecID VXF = VXRecTyp::VXFRecID;

// When set, writing the Vial field of a sample fails: a save that breaks off mid-file.
bool FailVialWrite = false;

TVXRecDesc FileSampleDesc = [] {
  TVXRecDesc r;
  r.Caption = "Sample";
  r.Flags = ofHasRecName;
  return r;
}();

class TFileSample : public TVXObj {
  VX_CLASS(TFileSample, TVXObj);

 public:
  int32_t FVial = 0;
  std::string FNote;
  System::ShortString<20> GetSampleName() const { return GetRecStr(VXRecTyp::rhRecName); }
  void SetSampleName(const System::ShortString<20>& Value) { SetRecStr(VXRecTyp::rhRecName, Value.View(), 20); }
  int32_t GetVial() const {
    if (FailVialWrite) throw SysUtils::EWriteError("vial unreadable");
    return FVial;
  }
  void SetVial(int32_t Value) { FVial = Value; }
  static void DeclareProps(TypInfo::TPropDecl<TFileSample>& p) {
    p.Prop<&TFileSample::GetSampleName, &TFileSample::SetSampleName>("SampleName");
    p.Prop<&TFileSample::GetVial, &TFileSample::SetVial>("Vial");
    p.Prop<&TFileSample::FNote>("Note");
  }
  TVXRecDesc* GetVXRecDesc() override { return &FileSampleDesc; }

 protected:
  using TVXObj::TVXObj;
};

class TSampleFile : public TVXObj {
  VX_CLASS(TSampleFile, TVXObj);

 public:
  TVXObj* CreateObj(TVXObj* Parent, TVXRecID ID) override {
    if (ID == FSM) return TFileSample::Create(Parent, ID);
    return TVXObj::Create(Parent, ID);
  }
  // The clipboard requests this file object was given: "to S1", "from S2".
  std::vector<std::string> ClipRequests;
  bool ObjCopyToClipboard(TVXObj* Obj) override {
    ClipRequests.push_back("to " + Obj->GetRecName());
    return true;
  }
  bool ObjCopyFromClipboard(TVXObj* Obj) override {
    ClipRequests.push_back("from " + Obj->GetRecName());
    return false;
  }
  // Keeps the file name, so that Reload finds the file.
  TVXObj* Clone() override {
    TVXObj* c = TVXObj::Clone();
    c->SetFileName(GetFileName());
    return c;
  }

 protected:
  using TVXObj::TVXObj;
};

std::string ReadAll(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& Path, const std::string& Data) {
  std::ofstream f(Path, std::ios::binary | std::ios::trunc);
  f << Data;
}

// The names in a directory, sorted.
std::vector<std::string> DirNames(const std::string& Dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Name, vial and note of every child: what a round trip must keep.
std::vector<std::string> Contents(TVXObj* File) {
  std::vector<std::string> out;
  for (TVXObj* c : File->GetChildList()) {
    auto* s = dynamic_cast<TFileSample*>(c);
    out.push_back(s ? s->GetRecName() + "|" + std::to_string(s->FVial) + "|" + s->FNote : "other " + c->GetRecIDStr());
  }
  return out;
}

class VXObjFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VXObjASC::InstallAscForm();
    FailVialWrite = false;
    File.reset(TSampleFile::Create(nullptr, VXF));
    Back.reset(TSampleFile::Create(nullptr, VXF));
    AddSample(File.get(), "S1", 7, "first note, a=b");
    AddSample(File.get(), "S2", -3, "");
  }
  void TearDown() override { FailVialWrite = false; }
  static void AddSample(TVXObj* F, const std::string& Name, int32_t Vial, const std::string& Note) {
    auto* s = static_cast<TFileSample*>(F->Add(FSM));
    s->SetRecName(Name);
    s->FVial = Vial;
    s->FNote = Note;
  }
  // The bytes the stream form gives for File.
  std::string StreamBytes(bool Asc) {
    Classes::TStringStream s("");
    VXObjVXF::TStreamOptions o;
    if (Asc) o.Options = VXObjVXF::soAsc;
    VXObjVXF::SaveToStream(File.get(), s, o);
    return s.DataString();
  }

  TestTemp::TTempDir Dir{"vxobjfile"};
  TOwned<TSampleFile> File;
  TOwned<TSampleFile> Back;
};

TEST_F(VXObjFileTest, VxfRoundTripWritesTheStreamFormAndClearsModified) {
  const std::string name = Dir.File("run.VXF");
  ASSERT_TRUE(File->GetModified());
  VXObjFile::SaveToFile(File.get(), name);
  EXPECT_FALSE(File->GetModified());
  EXPECT_EQ(File->GetFileName(), name);
  EXPECT_EQ(ReadAll(name), StreamBytes(false));
  EXPECT_EQ(DirNames(Dir.Path()), std::vector<std::string>{"run.VXF"});

  AddSample(Back.get(), "stale", 1, "");
  VXObjFile::LoadFromFile(Back.get(), name);
  EXPECT_EQ(Contents(Back.get()), Contents(File.get()));
  EXPECT_FALSE(Back->GetModified());
  EXPECT_EQ(Back->GetFileName(), name);
}

TEST_F(VXObjFileTest, AscByExtensionInAnyCaseAndLeavesTheObjectModified) {
  const std::string name = Dir.File("run.asc");
  VXObjFile::SaveToFile(File.get(), name);
  EXPECT_TRUE(File->GetModified());
  EXPECT_EQ(File->GetFileName(), name);
  EXPECT_EQ(ReadAll(name), StreamBytes(true));
  EXPECT_EQ(ReadAll(name).rfind("FSM begin\r\n", 0), 0u);
  EXPECT_EQ(DirNames(Dir.Path()), std::vector<std::string>{"run.asc"});

  VXObjFile::LoadFromFile(Back.get(), name);
  EXPECT_EQ(Contents(Back.get()), Contents(File.get()));
  EXPECT_FALSE(Back->GetModified());
}

TEST_F(VXObjFileTest, SaveUsesTheOwnNameAndReplacesAnOldFileAndItsTmpCompanion) {
  const std::string name = Dir.File("run.VXF");
  WriteAll(name, "old contents");
  WriteAll(Dir.File("run.TMP"), "left by a crash");
  File->SetFileName(name);
  VXObjFile::Save(File.get());
  EXPECT_EQ(ReadAll(name), StreamBytes(false));
  EXPECT_EQ(DirNames(Dir.Path()), std::vector<std::string>{"run.VXF"});
}

TEST_F(VXObjFileTest, TargetWithTmpExtensionUsesAnotherTemporaryName) {
  EXPECT_EQ(VXObjFile::SaveTempName("/d/a.VXF"), "/d/a.TMP");
  EXPECT_EQ(VXObjFile::SaveTempName("/d/a"), "/d/a.TMP");
  EXPECT_NE(VXObjFile::SaveTempName("/d/a.tmp"), "/d/a.tmp");
  const std::string name = Dir.File("keep.tmp");
  VXObjFile::SaveToFile(File.get(), name);
  EXPECT_EQ(ReadAll(name), StreamBytes(false));
  EXPECT_EQ(DirNames(Dir.Path()), std::vector<std::string>{"keep.tmp"});
}

TEST_F(VXObjFileTest, FailedSaveKeepsOldFileLeavesNoTmpAndStaysModified) {
  struct TCase {
    const char* What;
    std::string Target;
    bool Exists;  // a good old file stands at Target
  };
  std::filesystem::create_directory(Dir.File("adir"));
  const std::vector<TCase> cases = {
      {"directory missing", Dir.File("nowhere/run.VXF"), false},
      {"target is a directory", Dir.File("adir"), false},
      {"write breaks off", Dir.File("good.VXF"), true},
  };
  const std::string old = "the good old file";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Exists) WriteAll(c.Target, old);
    const auto before = DirNames(Dir.Path());
    File->SetFileName(Dir.File("before.VXF"));
    File->SetModified(true);
    FailVialWrite = c.Exists;
    EXPECT_THROW(VXObjFile::SaveToFile(File.get(), c.Target), SysUtils::EStreamError);
    FailVialWrite = false;
    EXPECT_TRUE(File->GetModified());
    EXPECT_EQ(File->GetFileName(), Dir.File("before.VXF"));
    EXPECT_EQ(DirNames(Dir.Path()), before);
    if (c.Exists) {
      EXPECT_EQ(ReadAll(c.Target), old);
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(Dir.File("adir")));
  EXPECT_TRUE(std::filesystem::is_empty(Dir.File("adir")));
}

TEST_F(VXObjFileTest, LoadOfMissingFileKeepsChildrenNameAndState) {
  File->SetFileName(Dir.File("current.VXF"));
  const auto contents = Contents(File.get());
  EXPECT_THROW(VXObjFile::LoadFromFile(File.get(), Dir.File("missing.VXF")), SysUtils::EFOpenError);
  EXPECT_EQ(Contents(File.get()), contents);
  EXPECT_EQ(File->GetFileName(), Dir.File("current.VXF"));
  EXPECT_TRUE(File->GetModified());
  EXPECT_EQ(File->GetChangeLockCount(), 0);
}

TEST_F(VXObjFileTest, LoadErrorKeepsWhatWasReadAndTheOldName) {
  const std::string name = Dir.File("cut.VXF");
  VXObjFile::SaveToFile(File.get(), name);
  const std::string bytes = ReadAll(name);
  WriteAll(name, bytes.substr(0, bytes.size() - 3));
  Back->SetFileName(Dir.File("old.VXF"));
  EXPECT_ANY_THROW(VXObjFile::LoadFromFile(Back.get(), name));
  EXPECT_EQ(Back->GetFileName(), Dir.File("old.VXF"));
  ASSERT_GE(Back->GetChildCount(), 1);
  EXPECT_EQ(Back->GetChild(0)->GetRecName(), "S1");
  EXPECT_EQ(Back->GetChangeLockCount(), 0);
}

TEST_F(VXObjFileTest, WithoutAnyNameError4001) {
  struct TCase {
    const char* Op;
    void (*Run)(TVXObj*);
  };
  const TCase cases[] = {
      {"LoadFromFile", [](TVXObj* o) { VXObjFile::LoadFromFile(o, ""); }},
      {"SaveToFile", [](TVXObj* o) { VXObjFile::SaveToFile(o, ""); }},
      {"SaveToFile", [](TVXObj* o) { VXObjFile::Save(o); }},
  };
  for (const TCase& c : cases) {
    try {
      c.Run(File.get());
      ADD_FAILURE() << c.Op << ": no error";
    } catch (const EVXObj& e) {
      EXPECT_EQ(e.Code(), 4001);
      EXPECT_NE(e.Message().find(std::string("4001 ") + c.Op), std::string::npos) << e.Message();
    }
  }
  EXPECT_EQ(File->GetChildCount(), 2);
}

TEST_F(VXObjFileTest, RootFileNameAndDirComeFromTheTopOfTheTree) {
  File->SetFileName("/data/runs/r1.VXF");
  TVXObj* child = File->GetChild(0);
  EXPECT_EQ(VXObjFile::GetRootFileName(child), "/data/runs/r1.VXF");
  EXPECT_EQ(VXObjFile::GetRootFileDir(child), "/data/runs/");
  File->SetFileName("");
  EXPECT_EQ(VXObjFile::GetRootFileDir(child), "");
}

TEST_F(VXObjFileTest, ReportFileNameLiesInTheReportDirectoryBesideTheProgram) {
  // The program's path and the report directory are process settings: put back on every path.
  struct TRestore {
    std::string Module = FileSys::GetModuleFileName();
    std::string RepDir = RepFrmDir;
    ~TRestore() {
      RepFrmDir = RepDir;
      FileSys::SetModuleFileName(Module);
    }
  } restore;
  FileSys::SetModuleFileName(Dir.File("prog"));
  WriteAll(Dir.File("plain"), "a file, not a directory");
  struct TCase {
    std::string RepDir;
    std::string Expected;  // "" for error 4035
  };
  const TCase cases[] = {
      {"RepFrm", Dir.File("RepFrm/FSMRep.dfm")},
      {Dir.File("abs/Rep"), Dir.File("abs/Rep/FSMRep.dfm")},
      {Dir.File("plain/Rep"), ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.RepDir);
    RepFrmDir = c.RepDir;
    if (c.Expected.empty()) {
      try {
        VXObjFile::GetReportFileName(File->GetChild(0));
        ADD_FAILURE() << "no error";
      } catch (const EVXObj& e) {
        EXPECT_EQ(e.Code(), 4035);
      }
    } else {
      EXPECT_EQ(VXObjFile::GetReportFileName(File->GetChild(0)), c.Expected);
      EXPECT_TRUE(std::filesystem::is_directory(FileSys::ExtractFilePath(c.Expected)));
    }
  }
}

TEST_F(VXObjFileTest, DoFileSaveAsksForANameOnlyForUnnamedFiles) {
  struct TCase {
    std::string Own;
    bool Asks;
  };
  const TCase cases[] = {
      {"", true},
      {Dir.File("NoName3.VXF"), true},
      {Dir.File("real.VXF"), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("own name '" + c.Own + "'");
    std::filesystem::remove(Dir.File("chosen.VXF"));
    std::filesystem::remove(Dir.File("real.VXF"));
    File->SetFileName(c.Own);
    File->SetModified(true);
    Interaction::TScriptedProvider answers;
    Interaction::TProviderScope scope(answers);
    if (c.Asks) answers.AcceptFile(Dir.File("chosen.VXF"));
    EXPECT_TRUE(VXObjFile::DoFileSave(File->GetChild(1)));
    const std::string saved = c.Asks ? Dir.File("chosen.VXF") : c.Own;
    EXPECT_EQ(File->GetFileName(), saved);
    EXPECT_EQ(ReadAll(saved), StreamBytes(false));
    EXPECT_FALSE(File->GetModified());
    const auto asked = answers.Questions();
    ASSERT_EQ(asked.size(), c.Asks ? 1u : 0u);
    if (c.Asks) {
      EXPECT_EQ(asked[0].FileDialog.Kind, Interaction::fdSave);
      EXPECT_EQ(asked[0].FileDialog.FileName, c.Own);
    }
  }
}

TEST_F(VXObjFileTest, DoFileSaveAsCancelledWritesNothing) {
  Interaction::TScriptedProvider answers;
  Interaction::TProviderScope scope(answers);
  answers.Cancel(Interaction::qkFileDialog);
  EXPECT_FALSE(VXObjFile::DoFileSaveAs(File->GetChild(0)));
  EXPECT_TRUE(File->GetModified());
  EXPECT_TRUE(DirNames(Dir.Path()).empty());
}

TEST_F(VXObjFileTest, SaveDialogTakesDefaultExtensionAndInitialDirectory) {
  struct TCase {
    std::string Name;
    std::string InitialDir;
    std::string ExpectedDir;
  };
  const TCase cases[] = {
      {"m1.MET", "Methods", "Methods"},
      {"/data/m1.MET", "Methods", ""},
      {"m1.MET", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name + " in " + c.InitialDir);
    Interaction::TScriptedProvider answers;
    Interaction::TProviderScope scope(answers);
    answers.AcceptFile("/picked/m2.MET");
    std::string name = c.Name;
    EXPECT_TRUE(VXObjFile::FileNameSaveSelect(name, "Method", "Method (*.MET)|*.MET", c.InitialDir));
    EXPECT_EQ(name, "/picked/m2.MET");
    const auto asked = answers.Questions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].FileDialog.DefaultExt, "MET");
    EXPECT_EQ(asked[0].FileDialog.InitialDir, c.ExpectedDir);
    EXPECT_EQ(asked[0].FileDialog.Title, "Method");
  }
}

TEST_F(VXObjFileTest, DoFileOpenLoadsTheChosenFileAndOnlyOnAFileObject) {
  const std::string name = Dir.File("open.VXF");
  VXObjFile::SaveToFile(File.get(), name);
  Interaction::TScriptedProvider answers;
  Interaction::TProviderScope scope(answers);
  answers.AcceptFile(name);
  EXPECT_TRUE(VXObjFile::DoFileOpen(Back.get()));
  EXPECT_EQ(Contents(Back.get()), Contents(File.get()));
  EXPECT_EQ(Back->GetFileName(), name);
  const auto asked = answers.Questions();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].FileDialog.Options.Contains(Interaction::ofFileMustExist));
  try {
    VXObjFile::DoFileOpen(File->GetChild(0));
    ADD_FAILURE() << "no error";
  } catch (const EVXObj& e) {
    EXPECT_EQ(e.Code(), 4034);
  }
}

TEST_F(VXObjFileTest, ClipboardRequestsGoToTheFileObject) {
  EXPECT_TRUE(VXObjFile::CopyToClipboard(File->GetChild(0)));
  EXPECT_FALSE(VXObjFile::CopyFromClipboard(File->GetChild(1)));
  EXPECT_EQ(File->ClipRequests, (std::vector<std::string>{"to S1", "from S2"}));
}

TFileSample* SampleAt(TVXObj* File, int i) { return static_cast<TFileSample*>(File->GetChild(i)); }

TEST_F(VXObjFileTest, ReloadRevertsAUniquelyNamedChildByName) {
  VXObjFile::SaveToFile(File.get(), Dir.File("r.VXF"));
  // S1 goes in memory: S2 is now the first of its kind, but its name finds the stored S2.
  File->GetChild(0)->Free();
  AddSample(File.get(), "S3", 70, "");
  SampleAt(File.get(), 0)->FVial = 30;
  VXObjFile::Reload(File->GetChild(0));
  EXPECT_EQ(SampleAt(File.get(), 0)->GetRecName(), "S2");
  EXPECT_EQ(SampleAt(File.get(), 0)->FVial, -3);
  EXPECT_EQ(SampleAt(File.get(), 1)->FVial, 70);
}

TEST_F(VXObjFileTest, ReloadMatchesByPositionWhenTheNameIsEmptyOrRepeated) {
  for (const std::string name : {"", "Same"}) {
    SCOPED_TRACE("name '" + name + "'");
    File->Clear();
    AddSample(File.get(), name, 1, "a");
    AddSample(File.get(), name, 2, "b");
    VXObjFile::SaveToFile(File.get(), Dir.File("p.VXF"));
    SampleAt(File.get(), 0)->FVial = 10;
    SampleAt(File.get(), 1)->FVial = 20;
    VXObjFile::Reload(File->GetChild(1));
    EXPECT_EQ(SampleAt(File.get(), 1)->FVial, 2);
    EXPECT_EQ(SampleAt(File.get(), 1)->FNote, "b");
    EXPECT_EQ(SampleAt(File.get(), 0)->FVial, 10);
  }
}

TEST_F(VXObjFileTest, ReloadWithoutAStoredVersionLeavesTheObjectAlone) {
  VXObjFile::SaveToFile(File.get(), Dir.File("n.VXF"));
  AddSample(File.get(), "new", 5, "unsaved");
  ASSERT_TRUE(File->GetModified());
  VXObjFile::Reload(File->GetChild(2));
  EXPECT_EQ(SampleAt(File.get(), 2)->FVial, 5);
  EXPECT_EQ(SampleAt(File.get(), 2)->GetRecName(), "new");
  EXPECT_TRUE(File->GetModified());
}

TEST_F(VXObjFileTest, ReloadWithoutTheFileLeavesTheFileObjectUnmodified) {
  File->SetFileName(Dir.File("never-saved.VXF"));
  ASSERT_TRUE(File->GetModified());
  VXObjFile::Reload(File->GetChild(0));
  EXPECT_FALSE(File->GetModified());
  EXPECT_EQ(File->GetChildCount(), 2);
}

}  // namespace
