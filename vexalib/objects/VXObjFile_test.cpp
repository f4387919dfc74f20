/*
 * Tests loading, saving, reverting, the file dialogs and the closing of windows on small object
 * trees built in memory and real files in a temporary directory. The base fixture holds a filled
 * tree and an empty one: a typical test saves the first, loads into the second and compares the
 * children, or compares the bytes on disk with what the stream writer gives for the same tree. A
 * second fixture adds a saved document, a window layer and a recorder of notifications. Dialog
 * answers are queued in a scripted provider before the call, and the questions asked are read back
 * afterwards. The write failure switch, window layer, translator and program path are
 * process-wide, so they are put back after use.
 */
#include "vexalib/objects/VXObjFile.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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
#include "vexalib/platform/OsError.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/Links.h"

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

// One descriptor serves all samples, since GetVXRecDesc hands out its address. It has no
// ofHasChildren, so a test that hangs something under a sample must set that flag on the object
// first.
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
  // The getter is the point where a save can be made to break off: the Vial property is bound to
  // it, so the writer gets the exception after part of the tree is already out. The tests read
  // FVial directly and are not affected by the switch.
  int32_t GetVial() const {
    if (FailVialWrite) throw SysUtils::EWriteError("vial unreadable");
    return FVial;
  }
  void SetVial(int32_t Value) { FVial = Value; }
  // Vial goes through its getter and setter, which lets FailVialWrite act on a save, while Note is
  // bound straight to the field. A name that is not declared here makes the text form fail on
  // loading, as the bad.ASC case shows.
  static void DeclareProps(TypInfo::TPropDecl<TFileSample>& p) {
    p.Prop<&TFileSample::GetSampleName, &TFileSample::SetSampleName>("SampleName");
    p.Prop<&TFileSample::GetVial, &TFileSample::SetVial>("Vial");
    p.Prop<&TFileSample::FNote>("Note");
  }
  TVXRecDesc* GetVXRecDesc() override { return &FileSampleDesc; }

 protected:
  using TVXObj::TVXObj;
};

constexpr TVXRecID FDT = StrToVXRecID("FDT");

// ofDataInFile is the flag that sends the data part to a separate file on loading. The record name
// doubles as the name of that file, so ofHasRecName is needed with it.
TVXRecDesc FileDataDesc = [] {
  TVXRecDesc r;
  r.Caption = "Data";
  r.Flags = ofHasRecName | ofHasChildren | ofDataChild | ofDataInFile;
  return r;
}();

// A data object whose data is the file named by its record name.
class TFileData : public TVXObj {
  VX_CLASS(TFileData, TVXObj);

 public:
  System::ShortString<20> GetDataName() const { return GetRecStr(VXRecTyp::rhRecName); }
  void SetDataName(const System::ShortString<20>& Value) { SetRecStr(VXRecTyp::rhRecName, Value.View(), 20); }
  static void DeclareProps(TypInfo::TPropDecl<TFileData>& p) {
    p.Prop<&TFileData::GetDataName, &TFileData::SetDataName>("DataName");
  }
  TVXRecDesc* GetVXRecDesc() override { return &FileDataDesc; }

 protected:
  using TVXObj::TVXObj;
};

class TSampleFile : public TVXObj {
  VX_CLASS(TSampleFile, TVXObj);

 public:
  // The record ID picks the class, so a loaded tree gets its samples and data objects back with
  // their own properties. AddSample and SampleAt cast without a check and depend on FSM giving a
  // TFileSample. Other IDs, such as the GRP and DAT used below, give a plain TVXObj whose flags
  // the tests set by hand.
  TVXObj* CreateObj(TVXObj* Parent, TVXRecID ID) override {
    if (ID == FSM) return TFileSample::Create(Parent, ID);
    if (ID == FDT) return TFileData::Create(Parent, ID);
    return TVXObj::Create(Parent, ID);
  }
  // The clipboard requests this file object was given: "to S1", "from S2".
  std::vector<std::string> ClipRequests;
  // The two clipboard methods return different values, true here and false for the other
  // direction, so that a test can see the result of the file object being passed back and not a
  // fixed one.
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

using vexa::TestTemp::ReadAll;

using vexa::TestTemp::WriteAll;

// The names in a directory, sorted.
std::vector<std::string> DirNames(const std::string& Dir) {
  // directory_iterator gives the entries in no fixed order; the sort makes the result comparable
  // with a literal list or an earlier listing. A temporary file left behind by a save would show
  // up here as an extra name.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Name, vial and note of every child: what a round trip must keep.
std::vector<std::string> Contents(TVXObj* File) {
  // Looks at the direct children only. S1 of the fixture gives "S1|7|first note, a=b", and a group
  // gives just "other GRP" whatever it holds, so tests with nested groups call this once more on
  // the group itself.
  std::vector<std::string> out;
  for (TVXObj* c : File->GetChildList()) {
    auto* s = dynamic_cast<TFileSample*>(c);
    out.push_back(s ? s->GetRecName() + "|" + std::to_string(s->FVial) + "|" + s->FNote : "other " + c->GetRecIDStr());
  }
  return out;
}

class VXObjFileTest : public ::testing::Test {
 protected:
  // The ASC form has to be installed before a name ending in ".ASC" is used. The two samples cover
  // values that are easy to lose in a round trip: a note with a comma, a blank and an equals sign,
  // a negative number and an empty note. File has no name yet, and Back stays empty.
  void SetUp() override {
    VXObjASC::InstallAscForm();
    FailVialWrite = false;
    File.reset(TSampleFile::Create(nullptr, VXF));
    Back.reset(TSampleFile::Create(nullptr, VXF));
    AddSample(File.get(), "S1", 7, "first note, a=b");
    AddSample(File.get(), "S2", -3, "");
  }
  // The switch is global, so it is cleared here too: a test that stops between setting and
  // clearing it would otherwise make the saves of later tests fail.
  void TearDown() override { FailVialWrite = false; }
  // Vial and note are assigned to the fields directly, which by itself tells the object nothing.
  // Tests that change a field later and need a modified object therefore call SetModified
  // themselves.
  static void AddSample(TVXObj* F, const std::string& Name, int32_t Vial, const std::string& Note) {
    auto* s = static_cast<TFileSample*>(F->Add(FSM));
    s->SetRecName(Name);
    s->FVial = Vial;
    s->FNote = Note;
  }
  // The bytes the stream form gives for File.
  std::string StreamBytes(bool Asc) {
    // The expected bytes come from the stream writer run on the same tree, not from a stored
    // sample, so a comparison checks that the file layer neither loses, adds nor reorders bytes.
    // File must not be changed between the save and this call, or the two sides describe different
    // trees.
    Classes::TStringStream s("");
    VXObjVXF::TStreamOptions o;
    if (Asc) o.Options = VXObjVXF::soAsc;
    VXObjVXF::SaveToStream(File.get(), s, o);
    return s.DataString();
  }

  // Members are destroyed in reverse order, so with Dir declared first both trees are gone before
  // the directory object is. Keep it above them, because loaded objects can refer to files in that
  // directory.
  TestTemp::TTempDir Dir{"vxobjfile"};
  TOwned<TSampleFile> File;
  TOwned<TSampleFile> Back;
};

TEST_F(VXObjFileTest, VxfRoundTripWritesTheStreamFormAndClearsModified) {
  const std::string name = Dir.File("run.VXF");
  // Checked before the save, since otherwise the cleared state after it would prove nothing.
  ASSERT_TRUE(File->GetModified());
  VXObjFile::SaveToFile(File.get(), name);
  EXPECT_FALSE(File->GetModified());
  EXPECT_EQ(File->GetFileName(), name);
  EXPECT_EQ(ReadAll(name), StreamBytes(false));
  EXPECT_EQ(DirNames(Dir.Path()), std::vector<std::string>{"run.VXF"});

  // A child that is not in the file: after loading it must be gone, which shows that loading
  // replaces the children and does not append to them.
  AddSample(Back.get(), "stale", 1, "");
  VXObjFile::LoadFromFile(Back.get(), name);
  EXPECT_EQ(Contents(Back.get()), Contents(File.get()));
  EXPECT_FALSE(Back->GetModified());
  EXPECT_EQ(Back->GetFileName(), name);
}

TEST_F(VXObjFileTest, AFileOfManyBlocksHoldsTheStreamFormAndReadsBack) {
  // A group of a few MiB of samples: its header is in the file before its DataLen is known.
  TVXObj* group = File->Add(StrToVXRecID("GRP"));
  group->SetFlags(group->GetFlags() | ofHasChildren);
  // The note length runs from 60 to 66 and starts again (k = 6 gives 66, k = 7 gives 60), so
  // records have different sizes and fall at changing offsets within the blocks of the writer.
  for (int k = 0; k < 30000; ++k) AddSample(group, "G" + std::to_string(k), k, std::string(60 + k % 7, 'n'));
  const std::string name = Dir.File("big.VXF");
  VXObjFile::SaveToFile(File.get(), name);
  const std::string bytes = ReadAll(name);
  EXPECT_GT(bytes.size(), 3u << 20);
  // Compared with == inside EXPECT_TRUE on purpose: EXPECT_EQ would print both strings, several
  // MiB each, when they differ.
  EXPECT_TRUE(bytes == StreamBytes(false));
  VXObjFile::LoadFromFile(Back.get(), name);
  ASSERT_EQ(Back->GetChildCount(), 3);
  EXPECT_EQ(Contents(Back->GetChild(2)), Contents(group));
}

TEST_F(VXObjFileTest, AFileOfManyDiskBlocksHoldsTheStreamFormByteForByte) {
  // Groups in a group, each spanning blocks (their DataLen goes into headers already on
  // the disk), a field area larger than the room left in a block, and a data part larger
  // than a block.
  TVXObj* outer = File->Add(StrToVXRecID("GRP"));
  outer->SetFlags(outer->GetFlags() | ofHasChildren);
  for (int g = 0; g < 2; ++g) {
    TVXObj* inner = outer->Add(StrToVXRecID("GRP"));
    inner->SetFlags(inner->GetFlags() | ofHasChildren);
    // The sizes are chosen to pass the 16 MiB checked below. The short notes of one group take
    // 2,649,994 bytes and the long one 3,145,728; two groups give 11,591,444, and the 5,242,880
    // bytes of the data part bring the sum to 16,834,324, above the 16,777,216 of 16 << 20 before
    // any header is counted.
    for (int k = 0; k < 25000; ++k) AddSample(inner, "G" + std::to_string(k), k, std::string(100 + k % 13, 'n'));
    AddSample(inner, "long", 1, std::string(3 << 20, 'L'));
  }
  TVXObj* data = File->Add(StrToVXRecID("DAT"));
  data->SetFlags(data->GetFlags() | ofHasChildren | ofDataChild);
  std::string bytes(5 << 20, '\0');
  // The pattern starts 0, 131, 11 and repeats after 251 bytes. 251 is an odd prime, so a shift by
  // a power of two, such as a block written in the wrong place, never lines up with the pattern
  // and shows in the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  data->GetData()->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  // A record after the large data part: it reads back correctly only when the reader leaves the
  // data at its exact end.
  AddSample(File.get(), "last", 9, "after the data");

  const std::string name = Dir.File("huge.VXF");
  VXObjFile::SaveToFile(File.get(), name);
  const std::string saved = ReadAll(name);
  EXPECT_GT(saved.size(), 16u << 20);
  EXPECT_TRUE(saved == StreamBytes(false));
  VXObjFile::LoadFromFile(Back.get(), name);
  ASSERT_EQ(Back->GetChildCount(), 5);
  EXPECT_EQ(Contents(Back->GetChild(2)->GetChild(1)), Contents(outer->GetChild(1)));
  EXPECT_EQ(Contents(Back.get()).back(), "last|9|after the data");
}

TEST_F(VXObjFileTest, AscByExtensionInAnyCaseAndLeavesTheObjectModified) {
  const std::string name = Dir.File("run.asc");
  VXObjFile::SaveToFile(File.get(), name);
  EXPECT_TRUE(File->GetModified());
  EXPECT_EQ(File->GetFileName(), name);
  EXPECT_EQ(ReadAll(name), StreamBytes(true));
  // rfind with position 0 tests for a prefix without searching the rest. The text starts with the
  // record of the first child, so the file object has no record of its own in front, and lines end
  // with CR LF.
  EXPECT_EQ(ReadAll(name).rfind("FSM begin\r\n", 0), 0u);
  EXPECT_EQ(DirNames(Dir.Path()), std::vector<std::string>{"run.asc"});

  VXObjFile::LoadFromFile(Back.get(), name);
  EXPECT_EQ(Contents(Back.get()), Contents(File.get()));
  EXPECT_FALSE(Back->GetModified());
}

TEST_F(VXObjFileTest, SaveUsesTheOwnNameReplacesAnOldFileAndLeavesAnUnrelatedTmpFile) {
  const std::string name = Dir.File("run.VXF");
  WriteAll(name, "old contents");
  // This is the very name SaveTempName gives for run.VXF. As it is taken, the save must write
  // under another name, and the final listing shows that this other file is gone again.
  WriteAll(Dir.File("run.TMP"), "the user's own file");
  File->SetFileName(name);
  VXObjFile::Save(File.get());
  EXPECT_EQ(ReadAll(name), StreamBytes(false));
  EXPECT_EQ(ReadAll(Dir.File("run.TMP")), "the user's own file");
  EXPECT_EQ(DirNames(Dir.Path()), (std::vector<std::string>{"run.TMP", "run.VXF"}));
}

TEST_F(VXObjFileTest, TargetWithTmpExtensionUsesAnotherTemporaryName) {
  EXPECT_EQ(VXObjFile::SaveTempName("/d/a.VXF"), "/d/a.TMP");
  EXPECT_EQ(VXObjFile::SaveTempName("/d/a"), "/d/a.TMP");
  // Only the difference matters here: a temporary file with the name of the target would be
  // written straight over the old contents, and a save that breaks off could no longer leave them
  // in place.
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
  // The cases fail at different stages. The first two have no place where the new file could go,
  // and the write switch stays off for them; the last one has a good target and fails while the
  // tree is being written. Exists doubles as the condition for turning the switch on.
  const std::vector<TCase> cases = {
      {"directory missing", Dir.File("nowhere/run.VXF"), false},
      {"target is a directory", Dir.File("adir"), false},
      {"write breaks off", Dir.File("good.VXF"), true},
  };
  const std::string old = "the good old file";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Exists) WriteAll(c.Target, old);
    // Taken after the old file is in place and again after the failure, so equal listings mean
    // that the failed save neither removed a file nor left one behind.
    const auto before = DirNames(Dir.Path());
    File->SetFileName(Dir.File("before.VXF"));
    File->SetModified(true);
    FailVialWrite = c.Exists;
    // EXPECT_THROW accepts derived classes, so one base class covers both a file that cannot be
    // created and the EWriteError thrown by the sample's getter.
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
  // With a directory as the target, a file could also end up inside it, which the listing of the
  // parent would not show.
  EXPECT_TRUE(std::filesystem::is_empty(Dir.File("adir")));
}

TEST_F(VXObjFileTest, SaveKeepsTheModeTakesLongNamesAndRefusesAReadOnlyFile) {
  std::filesystem::create_directory(Dir.File("real"));
  const struct {
    std::string Name;  // the name saved to
    std::string File;  // the file replaced
  } kept[] = {
      {Dir.File("private.VXF"), Dir.File("private.VXF")},
      {Dir.File("linked.VXF"), Dir.File("real/target.VXF")},
  };
  for (const auto& c : kept) {
    SCOPED_TRACE(c.Name);
    WriteAll(c.File, "old");
    // 0600 is narrower than the mode a new file usually gets, so finding it after the save shows
    // that the bits were carried over from the old file to the one that replaced it.
    ASSERT_EQ(::chmod(c.File.c_str(), 0600), 0);
    if (c.Name != c.File) {
      ASSERT_EQ(::symlink(c.File.c_str(), c.Name.c_str()), 0);
    }
    VXObjFile::SaveToFile(File.get(), c.Name);
    EXPECT_EQ(ReadAll(c.File), StreamBytes(false));
    EXPECT_EQ(std::filesystem::status(c.File).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Saving through a link must replace the file it points to. A plain rename onto the link name
    // would replace the link itself and leave the old target unchanged.
    EXPECT_EQ(std::filesystem::is_symlink(c.Name), c.Name != c.File);
  }
  EXPECT_EQ(DirNames(Dir.File("real")), std::vector<std::string>{"target.VXF"});

  // Names of 255 characters: with an extension, and without one (where "<name>.TMP" does
  // not fit and the save takes another temporary name).
  for (const std::string& last : {std::string(251, 'n') + ".VXF", std::string(255, 'm')}) {
    const std::string name = Dir.File(last);
    // Saved twice: the first call creates the file, the second replaces it. For the name with an
    // extension the temporary name has 255 characters again (251 + 4); for the one without,
    // appending ".TMP" would give 259, above the usual limit of 255 for one name.
    VXObjFile::SaveToFile(File.get(), name);
    VXObjFile::SaveToFile(File.get(), name);
    EXPECT_EQ(ReadAll(name), StreamBytes(false));
  }
  EXPECT_EQ(DirNames(Dir.Path()).size(), 5u);  // nothing left beside the files

  // A read-only file: the save fails with access denied (root too) and changes nothing.
  const std::string locked = Dir.File("locked.VXF");
  WriteAll(locked, "the good old file");
  // On POSIX systems a rename over a file needs write access to the directory, not to the file.
  // The mode alone would therefore not stop the replacement, and the refusal has to come from the
  // save itself.
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  const auto before = DirNames(Dir.Path());
  File->SetModified(true);
  try {
    VXObjFile::SaveToFile(File.get(), locked);
    ADD_FAILURE();
  } catch (const SysUtils::EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + locked + "\". " +
                               OsError::SysErrorMessage(OsError::ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(FileSys::LastError(), OsError::ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadAll(locked), "the good old file");
  EXPECT_EQ(DirNames(Dir.Path()), before);
  EXPECT_TRUE(File->GetModified());
}

TEST_F(VXObjFileTest, ConcurrentSavesOfOneFileAllSucceedAndReadersSeeWholeFiles) {
  // The extra samples make the file longer, so that reads and writes have more time to overlap.
  for (int i = 0; i < 400; ++i) AddSample(File.get(), "N" + std::to_string(i), i, std::string(40, 'x'));
  const std::string name = Dir.File("shared.VXF");
  VXObjFile::SaveToFile(File.get(), name);
  const auto expected = Contents(File.get());

  constexpr int Writers = 4, Saves = 30;
  std::vector<pid_t> writers;
  for (int w = 0; w < Writers; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child process has its own copy of the tree and reports through its exit code alone.
    // _exit ends it on the spot: going on would run the rest of the test and its clean-up a second
    // time, on the directory that the parent still uses.
    if (pid == 0) {
      int failed = 0;
      for (int s = 0; s < Saves; ++s) {
        try {
          VXObjFile::SaveToFile(File.get(), name);
        } catch (...) {
          ++failed;
        }
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
    writers.push_back(pid);
  }
  // This process reads while they write.
  int loads = 0, badLoads = 0, running = Writers, failedWriters = 0;
  // Each pass loads once and then collects at most one finished writer without waiting (WNOHANG
  // gives 0 while the others still run). Loading therefore goes on until the last of the 4
  // writers, with 30 saves each, has been collected. A load that throws counts as bad in the same
  // way as one with wrong contents.
  while (running > 0) {
    try {
      VXObjFile::LoadFromFile(Back.get(), name);
      if (Contents(Back.get()) != expected) ++badLoads;
    } catch (...) {
      ++badLoads;
    }
    ++loads;
    int status = 0;
    const pid_t done = ::waitpid(-1, &status, WNOHANG);
    if (done > 0) {
      --running;
      // A writer killed by a signal has no exit code, so WIFEXITED is tested before the code is
      // read.
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failedWriters;
    }
  }
  EXPECT_EQ(failedWriters, 0);
  EXPECT_EQ(badLoads, 0) << "of " << loads << " loads";
  EXPECT_EQ(DirNames(Dir.Path()), std::vector<std::string>{"shared.VXF"});
}

TEST_F(VXObjFileTest, NamesWithBackslashesSaveAsWrittenOrAsWindowsNames) {
  std::filesystem::create_directory(Dir.File("sub"));
  const struct {
    std::string Name;  // the name saved to
    std::string File;  // the file it gives
  } cases[] = {
      {Dir.File("run\\1.VXF"), Dir.File("run\\1.VXF")},      // no directory "run": one name
      {Dir.Path() + "\\sub\\2.VXF", Dir.File("sub/2.VXF")},  // a Windows name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    VXObjFile::SaveToFile(File.get(), c.Name);
    VXObjFile::SaveToFile(File.get(), c.Name);  // replaces what is there
    EXPECT_EQ(ReadAll(c.File), StreamBytes(false));
    VXObjFile::LoadFromFile(Back.get(), c.Name);
    EXPECT_EQ(Contents(Back.get()), Contents(File.get()));
  }
  // The listings tell the two readings apart: the first name gave one file with a backslash in its
  // name, the second put its file into the directory sub.
  EXPECT_EQ(DirNames(Dir.Path()), (std::vector<std::string>{"run\\1.VXF", "sub"}));
  EXPECT_EQ(DirNames(Dir.File("sub")), std::vector<std::string>{"2.VXF"});
}

TEST_F(VXObjFileTest, LoadOfMissingFileKeepsChildrenNameAndState) {
  File->SetFileName(Dir.File("current.VXF"));
  const auto contents = Contents(File.get());
  EXPECT_THROW(VXObjFile::LoadFromFile(File.get(), Dir.File("missing.VXF")), SysUtils::EFOpenError);
  EXPECT_EQ(Contents(File.get()), contents);
  EXPECT_EQ(File->GetFileName(), Dir.File("current.VXF"));
  EXPECT_TRUE(File->GetModified());
  // A count above 0 would mean that the failed load left changes locked, and the object would stay
  // silent about later ones.
  EXPECT_EQ(File->GetChangeLockCount(), 0);
}

TEST_F(VXObjFileTest, LoadErrorKeepsWhatWasReadAndTheOldName) {
  const std::string name = Dir.File("cut.VXF");
  VXObjFile::SaveToFile(File.get(), name);
  const std::string bytes = ReadAll(name);
  // Cutting 3 bytes off the end damages the tail of the file and leaves S1, the first record,
  // whole. The check below asks for at least one child, because it leaves open whether the broken
  // last record stays as well.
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
  // The fixture's file object has no name, so an empty argument leaves nothing to fall back on.
  // Save is expected to report "SaveToFile", as it does its work through that function.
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
  // A regular file where a parent directory would have to be: "plain/Rep" cannot be created,
  // whatever rights the process has, which brings out error 4035 reliably.
  WriteAll(Dir.File("plain"), "a file, not a directory");
  struct TCase {
    std::string RepDir;
    std::string Expected;  // "" for error 4035
  };
  // A relative directory is placed beside the program, whose path was just set to lie in Dir, and
  // an absolute one is used as it stands. "FSM" in the expected names is the record ID of the
  // child that is passed in.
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
    // Both files are removed first, so that what ReadAll finds below was written in this pass and
    // not in an earlier one.
    std::filesystem::remove(Dir.File("chosen.VXF"));
    std::filesystem::remove(Dir.File("real.VXF"));
    File->SetFileName(c.Own);
    File->SetModified(true);
    Interaction::TScriptedProvider answers;
    // Declared after the provider, so the scope ends before the provider it refers to is
    // destroyed. The other tests keep the same order.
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
      // The dialog is offered the current name, even one such as NoName3.VXF that only led to the
      // question.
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
  // The initial directory counts only while the name has no directory part: "/data/m1.MET" already
  // says where to look, so "Methods" is dropped. The default extension is taken from "*.MET"
  // without its dot.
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
    // Called on a child, not on the file object. No further answer is queued, since the error must
    // come before a dialog is shown.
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

// The cast is unchecked, so the index must be that of a sample.
TFileSample* SampleAt(TVXObj* File, int i) { return static_cast<TFileSample*>(File->GetChild(i)); }

TEST_F(VXObjFileTest, ReloadRevertsAUniquelyNamedChildByName) {
  VXObjFile::SaveToFile(File.get(), Dir.File("r.VXF"));
  // S1 goes in memory: S2 is now the first of its kind, but its name finds the stored S2.
  File->GetChild(0)->Free();
  AddSample(File.get(), "S3", 70, "");
  SampleAt(File.get(), 0)->FVial = 30;
  VXObjFile::Reload(File->GetChild(0));
  EXPECT_EQ(SampleAt(File.get(), 0)->GetRecName(), "S2");
  // -3 is the stored vial of S2. By position the stored S1 would have been taken, giving 7 and the
  // name S1. S3 keeps its 70, as the other children are not touched.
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
    // Name lookup cannot decide between two equal or empty names, so the second sample must get
    // the second stored one: vial 2 and note "b". The first keeps its changed 10, which shows that
    // one child is reverted and not the whole file.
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
  // The stored file holds S1 and S2 only, so neither the name "new" nor the third position has a
  // counterpart, and the unsaved values have to survive.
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
  // The child given to Reload stays in the tree even though there is no file to revert it to.
  EXPECT_EQ(File->GetChildCount(), 2);
}

TEST_F(VXObjFileTest, CreateFromFileLoadsAnOwnerlessFileObject) {
  const std::string name = Dir.File("made.VXF");
  VXObjFile::SaveToFile(File.get(), name);
  // The new object has no owner that would free it, so the caller has to; TOwned does this at the
  // end of the test.
  TOwned<TSampleFile> made(VXObjFile::CreateFromFile<TSampleFile>(name));
  EXPECT_EQ(made->GetOwner(), nullptr);
  EXPECT_EQ(made->GetRecID(), VXF);
  EXPECT_EQ(made->GetFileName(), name);
  EXPECT_FALSE(made->GetModified());
  EXPECT_EQ(Contents(made.get()), Contents(File.get()));
}

// The object made for a file that cannot be read is freed (the sanitizer build sees a leak).
TEST_F(VXObjFileTest, CreateFromFileThatFailsFreesTheObjectAndPassesTheErrorOn) {
  // The three failures come at different points: when the file is opened, in the middle of a VXF
  // record, and in the text form at a property the sample does not declare. The object exists in
  // each case and must be freed on the way out.
  EXPECT_THROW(VXObjFile::CreateFromFile<TSampleFile>(Dir.File("missing.VXF")), SysUtils::EFOpenError);
  const std::string name = Dir.File("cut.VXF");
  VXObjFile::SaveToFile(File.get(), name);
  WriteAll(name, ReadAll(name).substr(0, 50));
  EXPECT_THROW(VXObjFile::CreateFromFile<TSampleFile>(name), SysUtils::EReadError);
  WriteAll(Dir.File("bad.ASC"), "FSM begin\r\n  Missing=1\r\nend\r\n");
  EXPECT_THROW(VXObjFile::CreateFromFile<TSampleFile>(Dir.File("bad.ASC")), EVXObj);
}

// ---------------------------------------------------------------------------------------
// Data objects whose data is a file named by the record

// Adds a data object named Name holding Data (in memory, as it is made before it is saved).
TVXObj* AddData(TVXObj* File, const std::string& Name, const std::string& Data) {
  TVXObj* d = File->Add(FDT);
  d->SetRecName(Name);
  // Empty Data means that no stream is set at all, which is the case of a record without a data
  // part. Otherwise the stream is handed to the object through SetData and is not freed here.
  if (!Data.empty()) {
    auto* m = Classes::TMemoryStream::Create();
    m->WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
    d->SetData(m);
  }
  return d;
}

std::string DataOf(TVXObj* X) {
  Classes::TStream* s = X->GetData();
  std::string out(static_cast<std::size_t>(s->Size()), '\0');
  // The stream can stand anywhere after loading or writing, so it is rewound first. It still
  // belongs to the object and is left at its end. An empty stream is not read.
  s->SetPosition(0);
  if (!out.empty()) s->ReadBuffer(out.data(), static_cast<int32_t>(out.size()));
  return out;
}

// The data part of the record holds the file's bytes; reading puts them into the file
// beside the file being read (whatever the current directory), cut to exactly that length.
TEST_F(VXObjFileTest, DataInFileRecordsFillTheirFileBesideTheFileBeingRead) {
  AddData(File.get(), "d1.bin", "payload \x01\x02 bytes");
  for (const char* form : {"run.VXF", "run.ASC"}) {
    SCOPED_TRACE(form);
    const std::string name = Dir.File(form);
    VXObjFile::SaveToFile(File.get(), name);
    // Longer than the 16 bytes of the payload, so a load that overwrote the file without cutting
    // it would leave the old tail behind.
    WriteAll(Dir.File("d1.bin"), "stale contents that are longer than the data part");
    TOwned<TSampleFile> back(TSampleFile::Create(nullptr, VXF));
    VXObjFile::LoadFromFile(back.get(), name);
    ASSERT_EQ(back->GetChildCount(), 3);
    TVXObj* d = back->GetChild(2);
    EXPECT_EQ(d->GetRecName(), "d1.bin");
    EXPECT_EQ(ReadAll(Dir.File("d1.bin")), "payload \x01\x02 bytes");
    EXPECT_EQ(DataOf(d), "payload \x01\x02 bytes");
    // Written again, the tree gives the same file.
    const std::string again = Dir.File(std::string("again") + FileSys::ExtractFileExt(form));
    VXObjFile::SaveToFile(back.get(), again);
    EXPECT_EQ(ReadAll(again), ReadAll(name));
  }
}

TEST_F(VXObjFileTest, DataInFileRecordWithoutDataLeavesItsFileAsItIs) {
  AddData(File.get(), "d2.bin", "");
  for (const char* form : {"empty.VXF", "empty.ASC"}) {
    SCOPED_TRACE(form);
    const std::string name = Dir.File(form);
    VXObjFile::SaveToFile(File.get(), name);
    std::filesystem::remove(Dir.File("d2.bin"));
    VXObjFile::LoadFromFile(Back.get(), name);
    // Without a data part the load must not even create the file. The second load then finds one
    // holding "kept" and must neither empty nor replace it, yet still offer it as the object's
    // data.
    EXPECT_FALSE(std::filesystem::exists(Dir.File("d2.bin")));
    WriteAll(Dir.File("d2.bin"), "kept");
    VXObjFile::LoadFromFile(Back.get(), name);
    EXPECT_EQ(ReadAll(Dir.File("d2.bin")), "kept");
    EXPECT_EQ(DataOf(Back->GetChild(2)), "kept");
  }
}

TEST_F(VXObjFileTest, DataFileNameFromTheFileMustStayInsideItsDirectory) {
  std::filesystem::create_directory(Dir.File("sub"));
  WriteAll(Dir.File("sub/in.bin"), "");
  WriteAll(Dir.File("up.bin"), "not to be touched");
  struct TCase {
    std::string Name;
    bool Accepted;
  };
  // Both kinds of slash are accepted below the directory. Refused are steps upward, also when they
  // follow an existing directory ("sub/../../up.bin" goes down one level and up two), absolute
  // names, a drive letter and the empty name. The error comes on loading; saving such a record
  // works.
  const TCase cases[] = {
      {"sub/in.bin", true}, {"sub\\in.bin", true}, {"../up.bin", false}, {"sub/../../up.bin", false},
      {"..\\up.bin", false}, {Dir.File("up.bin"), false}, {"C:up.bin", false}, {"", false},
  };
  for (const TCase& c : cases) {
    for (const char* form : {"names.VXF", "names.ASC"}) {
      SCOPED_TRACE(c.Name + " in " + form);
      File->Clear();
      AddData(File.get(), c.Name, "data");
      const std::string name = Dir.File(form);
      VXObjFile::SaveToFile(File.get(), name);
      TOwned<TSampleFile> back(TSampleFile::Create(nullptr, VXF));
      if (c.Accepted) {
        VXObjFile::LoadFromFile(back.get(), name);
        EXPECT_EQ(ReadAll(Dir.File("sub/in.bin")), "data");
        // Emptied after each accepted case, so the next one has to write "data" itself and cannot
        // pass on what is already there.
        WriteAll(Dir.File("sub/in.bin"), "");
      } else {
        try {
          VXObjFile::LoadFromFile(back.get(), name);
          ADD_FAILURE() << "no error";
        } catch (const EVXObj& e) {
          EXPECT_EQ(e.Code(), 4016) << e.Message();
        }
      }
      EXPECT_EQ(ReadAll(Dir.File("up.bin")), "not to be touched");
    }
  }
}

// ---------------------------------------------------------------------------------------
// Closing a window of a document

// The window layer: which controls are browsers and which are edit windows.
class TCloseUi : public TVXObjUi {
 public:
  System::TObject* Browser = nullptr;
  System::TObject* Editor = nullptr;
  bool DirSelect(const std::string&, std::string&) override { return false; }
  void PrintOptionsEdit(TVXObj*) override {}
  std::string FitCaptionText(System::TObject*, const std::string& Text) override { return Text; }
  // The test for null comes first because Browser and Editor start as null: without it, "no
  // control" would count as a browser until one is set.
  bool IsBrowser(System::TObject* Control) override { return Control && Control == Browser; }
  bool IsEditWindow(System::TObject* Control) override { return Control && Control == Editor; }
};

// A user of an object that records the notification codes it gets.
class TCodeUser : public Classes::TComponent {
  VX_CLASS(TCodeUser, Classes::TComponent);

 public:
  std::vector<uint32_t> Codes;
  void Dispatch(Messages::TMessage& Msg) override {
    // Other messages go on to the base class. The notification itself is only recorded, with its
    // code taken from WParam.
    if (Msg.Msg != Messages::WM_VXOBJNOTIFY) return inherited::Dispatch(Msg);
    Codes.push_back(static_cast<uint32_t>(Msg.WParam));
  }
  bool Got(uint32_t Code) const { return std::find(Codes.begin(), Codes.end(), Code) != Codes.end(); }

 protected:
  using TComponent::TComponent;
};

// Marks every text it translates, so that a question shows which parts went through GetTxt.
class TMarkTranslator : public Links::TTranslator {
 public:
  std::string Translate(const std::string& Text) override { return "<" + Text + ">"; }
};

// Fixture for CanClose: a document, the first sample marked ofSaveable, in a file that has just
// been saved, so a test starts with a name, a stored version and nothing modified. Browser and
// Editor are ordinary objects that only lend their addresses, which the window layer compares with
// the control passed in. The code recorder is registered as a user of the document.
class CanCloseTest : public VXObjFileTest {
 protected:
  void SetUp() override {
    VXObjFileTest::SetUp();
    InstallVXObjUi(&Ui);
    Ui.Browser = Browser.get();
    Ui.Editor = Editor.get();
    Doc = File->GetChild(0);
    Doc->SetFlag(ofSaveable, true);
    Named = Dir.File("doc.VXF");
    VXObjFile::SaveToFile(File.get(), Named);
    User = TCodeUser::Create(nullptr);
    Doc->UserRegister(User);
  }
  void TearDown() override {
    // The order matters: the recorder is unregistered before it is freed, while the document still
    // exists, because the base fixture's trees are destroyed later. The pointers are tested since
    // TearDown also runs when SetUp did not get to its end.
    if (Doc && User) Doc->UserUnregister(User);
    System::FreeObject(User);
    RemoveVXObjUi(&Ui);
    VXObjFileTest::TearDown();
  }
  TCloseUi Ui;
  TOwned<TSampleFile> Browser{TSampleFile::Create(nullptr, VXF)};
  TOwned<TSampleFile> Editor{TSampleFile::Create(nullptr, VXF)};
  TVXObj* Doc = nullptr;
  TCodeUser* User = nullptr;
  std::string Named;
};

TEST_F(CanCloseTest, WithoutDocumentFlagOrMatchingAutoCloseStateItClosesWithoutAQuestion) {
  struct TCase {
    const char* What;
    bool Saveable, BrowserAuto, EditorAuto;
    int Control;  // 0 none, 1 browser, 2 edit window
    bool Asks;
  };
  // An auto-close state counts only for its own kind of window, so each is tried with the matching
  // control, with the other one and, for the editor state, with none. A document is asked about
  // even without a control.
  const TCase cases[] = {
      {"plain object", false, false, false, 1, false},
      {"browser auto-close, closing an edit window", false, true, false, 2, false},
      {"editor auto-close, closing a browser", false, false, true, 1, false},
      {"editor auto-close, no control", false, false, true, 0, false},
      {"browser auto-close, closing a browser", false, true, false, 1, true},
      {"editor auto-close, closing an edit window", false, false, true, 2, true},
      {"document", true, false, false, 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    File->SetFileName("");  // unnamed and unchanged: a question means Save As is offered
    File->SetModified(false);
    Doc->SetFlag(ofSaveable, c.Saveable);
    Doc->SetBrowserAutoClose(c.BrowserAuto);
    Doc->SetEditorAutoClose(c.EditorAuto);
    System::TObject* control = c.Control == 1 ? Browser.get() : c.Control == 2 ? Editor.get() : nullptr;
    Interaction::TScriptedProvider answers;
    Interaction::TProviderScope scope(answers);
    if (c.Asks) answers.AcceptFile(Dir.File("asked.VXF"));
    EXPECT_TRUE(VXObjFile::CanClose(Doc, control));
    EXPECT_EQ(answers.Questions().size(), c.Asks ? 1u : 0u);
    // The queued file name was used up, so the question came from the dialog it was meant for.
    EXPECT_EQ(answers.Pending(), 0);
  }
}

TEST_F(CanCloseTest, WithoutTheWindowLayerNoControlIsABrowserOrAnEditWindow) {
  RemoveVXObjUi(&Ui);
  // With the document flag off, only the auto-close states could lead to a question. Both are on
  // and the object is modified, so silence here comes from the control not being recognised.
  Doc->SetFlag(ofSaveable, false);
  Doc->SetBrowserAutoClose(true);
  Doc->SetEditorAutoClose(true);
  Doc->SetModified(true);
  Interaction::TScriptedProvider answers;
  Interaction::TProviderScope scope(answers);
  EXPECT_TRUE(VXObjFile::CanClose(Doc, Browser.get()));
  EXPECT_TRUE(answers.Questions().empty());
}

TEST_F(CanCloseTest, OnlyADirectChildOfTheFileObjectIsAsked) {
  // Samples do not take children by their descriptor, so the flag is set before Add.
  Doc->SetFlag(ofHasChildren, true);
  TVXObj* inner = Doc->Add(FSM);
  ASSERT_NE(inner, nullptr);
  inner->SetFlag(ofSaveable, true);
  inner->SetModified(true);
  Interaction::TScriptedProvider answers;
  Interaction::TProviderScope scope(answers);
  EXPECT_TRUE(VXObjFile::CanClose(inner, Editor.get()));
  EXPECT_TRUE(VXObjFile::CanClose(File.get(), Editor.get()));
  EXPECT_TRUE(answers.Questions().empty());
}

TEST_F(CanCloseTest, UnnamedFileOffersSaveAsEvenUnchangedThenAsksToDiscard) {
  struct TCase {
    const char* What;
    std::string Name;
    bool Saves;         // Save As is accepted
    int Discard;        // the answer to "Discard the file?" when it is asked
    bool Closes;
  };
  const TCase cases[] = {
      {"saved as", "", true, 0, true},
      {"NONAME, saved as", "/x/noname2.VXF", true, 0, true},
      {"not saved, discarded", "", false, Interaction::IDYES, true},
      {"not saved, kept", "/x/NoName.VXF", false, Interaction::IDNO, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove(Dir.File("as.VXF"));
    File->SetFileName(c.Name);
    File->SetModified(false);
    User->Codes.clear();
    Interaction::TScriptedProvider answers;
    Interaction::TProviderScope scope(answers);
    if (c.Saves) {
      answers.AcceptFile(Dir.File("as.VXF"));
    } else {
      answers.Cancel(Interaction::qkFileDialog);
      answers.AnswerMessageBox(c.Discard);
      // Set only where the file is not saved: the check below then tells discarding, which clears
      // the state, from keeping, which leaves it.
      Doc->SetModified(true);
    }
    EXPECT_EQ(VXObjFile::CanClose(Doc, Editor.get()), c.Closes);
    const auto asked = answers.Questions();
    ASSERT_EQ(asked.size(), c.Saves ? 1u : 2u);
    EXPECT_EQ(asked[0].Kind, Interaction::qkFileDialog);
    if (c.Saves) {
      EXPECT_EQ(File->GetFileName(), Dir.File("as.VXF"));
      EXPECT_EQ(ReadAll(Dir.File("as.VXF")), StreamBytes(false));
      // A saved file ends the matter with one question, so the checks of the second one do not
      // apply.
      continue;
    }
    EXPECT_EQ(asked[1].Text, "Discard the file?");
    EXPECT_EQ(asked[1].MessageBox.Buttons, Interaction::MB_YESNO);
    EXPECT_EQ(asked[1].MessageBox.DefaultButton, 1);  // No
    EXPECT_EQ(Doc->GetModified(), !c.Closes);
    EXPECT_EQ(User->Got(ncDiscarded), c.Closes);
    EXPECT_FALSE(std::filesystem::exists(Dir.File("as.VXF")));
  }
}

TEST_F(CanCloseTest, NamedFileUnchangedClosesWithoutAQuestion) {
  File->SetModified(false);
  Interaction::TScriptedProvider answers;
  Interaction::TProviderScope scope(answers);
  EXPECT_TRUE(VXObjFile::CanClose(Doc, Editor.get()));
  EXPECT_TRUE(answers.Questions().empty());
}

TEST_F(CanCloseTest, ReadOnlyFileOffersToSaveToAnotherFile) {
  struct TCase {
    const char* What;
    int Answer;
    bool SaveAs;  // with Yes: the Save As dialog is accepted
    bool Closes;
    bool StaysModified;
  };
  const TCase cases[] = {
      {"cancel", Interaction::IDCANCEL, false, false, true},
      {"no: changes dropped", Interaction::IDNO, false, true, false},
      {"yes, saved to another file", Interaction::IDYES, true, true, false},
      {"yes, Save As cancelled", Interaction::IDYES, false, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove(Dir.File("other.VXF"));
    // The name and the read-only state are set anew in each pass, because the pass that saves to
    // another file gives the object that file's name.
    File->SetFileName(Named);
    File->SetReadOnly(true);
    static_cast<TFileSample*>(Doc)->FVial = 99;
    Doc->SetModified(true);
    Interaction::TScriptedProvider answers;
    Interaction::TProviderScope scope(answers);
    answers.AnswerMessageBox(c.Answer);
    if (c.Answer == Interaction::IDYES) {
      if (c.SaveAs)
        answers.AcceptFile(Dir.File("other.VXF"));
      else
        answers.Cancel(Interaction::qkFileDialog);
    }
    const std::string stored = ReadAll(Named);
    EXPECT_EQ(VXObjFile::CanClose(Doc, Editor.get()), c.Closes);
    EXPECT_EQ(Doc->GetModified(), c.StaysModified);
    EXPECT_EQ(answers.Pending(), 0);
    const auto asked = answers.Questions();
    ASSERT_GE(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, Named + " was opened Read Only but modified. Save to other file?");
    EXPECT_EQ(asked[0].MessageBox.Buttons, Interaction::MB_YESNOCANCEL);
    EXPECT_EQ(ReadAll(Named), stored);  // the read-only file is never written
    EXPECT_EQ(std::filesystem::exists(Dir.File("other.VXF")), c.SaveAs);
    // Answering no here clears the modified state but leaves the values in memory, unlike the
    // save-changes question below, where no brings the stored 7 back.
    EXPECT_EQ(static_cast<TFileSample*>(Doc)->FVial, 99);  // nothing reverted
  }
}

TEST_F(CanCloseTest, SaveChangesQuestionSavesRevertsOrKeepsTheWindow) {
  struct TCase {
    const char* What;
    int Answer;
    bool Closes;
    int32_t VialAfter;  // S1's vial in memory afterwards; 7 is the stored one
    int32_t VialInFile;
  };
  const TCase cases[] = {
      {"yes: saved", Interaction::IDYES, true, 99, 99},
      {"no: reverted to the stored version", Interaction::IDNO, true, 7, 7},
      {"cancel: window stays", Interaction::IDCANCEL, false, 99, 7},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    File->SetFileName(Named);
    // The yes case leaves 99 in the file, so each pass first stores 7 again. Otherwise the later
    // cases would revert to, or find on disk, the value of an earlier one.
    static_cast<TFileSample*>(File->GetChild(0))->FVial = 7;
    VXObjFile::Save(File.get());
    static_cast<TFileSample*>(Doc)->FVial = 99;
    Doc->SetModified(true);
    Interaction::TScriptedProvider answers;
    Interaction::TProviderScope scope(answers);
    answers.AnswerMessageBox(c.Answer);
    EXPECT_EQ(VXObjFile::CanClose(Doc, Browser.get()), c.Closes);
    const auto asked = answers.Questions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, Named + " modified. Save changes?");
    EXPECT_EQ(asked[0].MessageBox.Buttons, Interaction::MB_YESNOCANCEL);
    EXPECT_EQ(static_cast<TFileSample*>(Doc)->FVial, c.VialAfter);
    EXPECT_EQ(Doc->GetModified(), !c.Closes);
    // Read back into a separate tree to see what is really on disk: after cancel, memory holds 99
    // while the file still has 7.
    VXObjFile::LoadFromFile(Back.get(), Named);
    EXPECT_EQ(static_cast<TFileSample*>(Back->GetChild(0))->FVial, c.VialInFile);
  }
}

TEST_F(CanCloseTest, QuestionsAreTranslated) {
  TMarkTranslator marks;
  Links::InstallTranslator(&marks);
  struct TRemove {
    TMarkTranslator* T;
    // Taken out in a destructor, so a failed assertion cannot leave the translator installed.
    // remove is declared after marks and is therefore destroyed first, while the translator still
    // exists.
    ~TRemove() { Links::RemoveTranslator(T); }
  } remove{&marks};
  Interaction::TScriptedProvider answers;
  Interaction::TProviderScope scope(answers);
  File->SetFileName("");
  answers.Cancel(Interaction::qkFileDialog).AnswerMessageBox(Interaction::IDNO);
  EXPECT_FALSE(VXObjFile::CanClose(Doc, nullptr));
  File->SetFileName(Named);
  File->SetReadOnly(true);
  Doc->SetModified(true);
  answers.AnswerMessageBox(Interaction::IDCANCEL);
  EXPECT_FALSE(VXObjFile::CanClose(Doc, nullptr));
  const auto asked = answers.Questions();
  // The unnamed file gives two questions, the dialog and the discard question, and the read-only
  // file one more.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[1].Text, "<Discard the file?>");
  // The file name stands outside the marks: it is joined to two separately translated texts, so a
  // translator never gets a text with a path in it.
  EXPECT_EQ(asked[2].Text, Named + " <was opened Read Only but modified.> <Save to other file?>");
}

}  // namespace
