/*
 * Runs TIniObject against real files in a temporary directory and checks both the file text and
 * the property values. The fixture points the program's name into that directory, so names without
 * a directory land there as well. A form owns its TIniObject and the other components, and freeing
 * the form is what starts the automatic write, so the write tests set values first, free the form
 * and then look at the file. Loading is imitated with BeginLoading and EndLoading, and reports
 * sent to Msgu are collected through a replaced handler.
 */
#include "vexalib/config/IniObj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <type_traits>
#include <string>
#include <vector>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/IniFiles.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/Msgu.h"

namespace {

using namespace vexa;
using IniObj::TIniObject;

// A component with one property of each kind: Name (long string) and Tag come first.
class TGauge : public Classes::TComponent {
  VX_CLASS(TGauge, Classes::TComponent);

 public:
  int32_t FCount = 0;
  double FLevel = 0;
  float FSmall = 0;
  System::ShortString<10> FUnit;
  std::string FNote;
  bool FOn = false;
  // The declaration order is the order of the keys in a newly written section, which the tests
  // comparing whole files rely on.
  static void DeclareProps(TypInfo::TPropDecl<TGauge>& p) {
    p.Prop<&TGauge::FCount>("Count");
    p.Prop<&TGauge::FLevel>("Level");
    p.Prop<&TGauge::FSmall>("Small");
    p.Prop<&TGauge::FUnit>("Unit");
    p.Prop<&TGauge::FNote>("Note");
    p.Prop<&TGauge::FOn>("On");
  }

 protected:
  using TComponent::TComponent;
};

using vexa::TestTemp::ReadAll;

using vexa::TestTemp::WriteAll;

class IniObjTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSavedModule = FileSys::GetModuleFileName();
    FileSys::SetModuleFileName(Dir.File("lab"));
  }
  void TearDown() override {
    FileSys::SetModuleFileName(FSavedModule);
    // The handlers installed by tests capture a local vector by reference, so none may stay in
    // place after its test.
    Msgu::SetMsgProc(Msgu::mpSysError, nullptr);
  }

  // A form Main with an IniObject writing to FileName (beside the program when relative).
  Forms::TForm* NewForm(const std::string& FileName) {
    Forms::TForm* form = Forms::TForm::Create(nullptr);
    form->SetName("Main");
    Ini = TIniObject::Create(form);
    Ini->SetName("IniObject1");
    Ini->FFileName = FileName;
    return form;
  }
  template <class T>
  T* Add(Forms::TForm* Form, const char* Name) {
    T* c = T::Create(Form);
    c->SetName(Name);
    // Only visual components take a parent; TGauge is a plain component and is just owned by the
    // form.
    if constexpr (std::is_base_of_v<Controls::TControl, T>) c->SetParent(Form);
    return c;
  }

  TestTemp::TTempDir Dir{"iniobj"};
  // Owned by the form made in NewForm, so the pointer is no longer valid once that form is freed.
  TIniObject* Ini = nullptr;

 private:
  std::string FSavedModule;
};

TEST_F(IniObjTest, AFormWritesEachComponentsHandledPropertiesWhenItIsDestroyed) {
  Forms::TForm* form = NewForm("main.ini");
  auto* edit = Add<StdCtrls::TEdit>(form, "Edit1");
  edit->SetBounds(10, 20, 121, 23);
  edit->SetTag(5);
  edit->SetText("typed text");
  form->Free();

  IniFiles::TMemIniFile ini(Dir.File("main.ini"));
  std::vector<std::string> sections, keys;
  ini.ReadSections(sections);
  // The TIniObject has a name too, yet gets no section because the walk skips itself.
  EXPECT_EQ(sections, std::vector<std::string>{"Main.Edit1"});
  EXPECT_EQ(ini.ReadString("Main.Edit1", "Left", ""), "10");
  EXPECT_EQ(ini.ReadString("Main.Edit1", "Top", ""), "20");
  EXPECT_EQ(ini.ReadString("Main.Edit1", "Width", ""), "121");
  EXPECT_EQ(ini.ReadString("Main.Edit1", "Height", ""), "23");
  EXPECT_EQ(ini.ReadString("Main.Edit1", "Tag", ""), "5");
  // Booleans, enumerations, long strings, classes and events are not kept.
  ini.ReadSection("Main.Edit1", keys);
  for (const char* absent : {"Visible", "Enabled", "Text", "Name", "Font", "Align", "OnChange", "ReadOnly"})
    EXPECT_EQ(std::count(keys.begin(), keys.end(), absent), 0) << absent;
}

TEST_F(IniObjTest, TheFileLayoutIsOneSectionPerComponentAndOneKeyPerProperty) {
  Forms::TForm* form = NewForm(Dir.File("gauges"));
  auto* a = Add<TGauge>(form, "GaugeA");
  a->FCount = -3;
  a->FLevel = 2.5;
  a->FSmall = 0.1f;
  a->FUnit = "mV";
  a->FNote = "not kept";
  a->FOn = true;
  auto* b = Add<TGauge>(form, "GaugeB");
  b->FLevel = 1.0 / 3.0;
  Add<TGauge>(form, "");  // no name, no section
  form->Free();
  // FSmall needs 15 digits and a third needs 16 to read back unchanged. GaugeB has no Unit key,
  // since empty text is not written.
  EXPECT_EQ(ReadAll(Dir.File("gauges.INI")),
            "[Main.GaugeA]\nTag=0\nCount=-3\nLevel=2.5\nSmall=0.100000001490116\nUnit=mV\n\n"
            "[Main.GaugeB]\nTag=0\nCount=0\nLevel=0.3333333333333333\nSmall=0\n");
}

TEST_F(IniObjTest, ValuesWrittenAreReadBackWhenTheFormHasBeenLoaded) {
  WriteAll(Dir.File("back.INI"),
           "[Main.GaugeA]\nCount=42\nLevel=2.5\nSmall=0.100000001490116\nUnit=kPa\nNote=ignored\n"
           "[Main.Edit1]\nLeft=33\nWidth=\n");
  // As a form reader does: the components exist and are marked loading, then Loaded runs.
  Forms::TForm* form = NewForm("back");
  auto* a = Add<TGauge>(form, "GaugeA");
  auto* edit = Add<StdCtrls::TEdit>(form, "Edit1");
  edit->SetWidth(77);
  // No value is taken from the file while the form is only marked as loading; EndLoading runs
  // Loaded, and that calls Read.
  form->BeginLoading();
  EXPECT_EQ(a->FCount, 0);
  form->EndLoading();
  EXPECT_EQ(a->FCount, 42);
  EXPECT_EQ(a->FLevel, 2.5);
  EXPECT_EQ(a->FSmall, 0.1f);
  EXPECT_EQ(a->FUnit, "kPa");
  EXPECT_EQ(a->FNote, "");
  EXPECT_EQ(edit->Left(), 33);
  EXPECT_EQ(edit->Width(), 77);  // an empty value leaves the property
  Ini->FDisabled = true;         // keep the fixture as it is
  form->Free();
}

TEST_F(IniObjTest, FreeingAnotherComponentEarlierWritesNothingTheOwnersEndWritesOnce) {
  Forms::TForm* form = NewForm("once.ini");
  auto* a = Add<TGauge>(form, "GaugeA");
  auto* b = Add<TGauge>(form, "GaugeB");
  // The component leaving is not the owner, so this must not trigger the write. GaugeB is then
  // absent from the file at the form's end, because the walk finds only what still exists.
  b->Free();
  EXPECT_FALSE(FileSys::FileExists(Dir.File("once.ini")));
  EXPECT_FALSE(Ini->Written());
  a->FCount = 7;  // the value at the owner's end is the one kept
  std::vector<std::string> errors;
  Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([&](const std::string& T) { errors.push_back(T); }));
  form->Free();
  EXPECT_EQ(ReadAll(Dir.File("once.ini")), "[Main.GaugeA]\nTag=0\nCount=7\nLevel=0\nSmall=0\n");
  EXPECT_TRUE(errors.empty());

  // Freed alone, the IniObject writes nothing either.
  form = NewForm("alone.ini");
  Add<TGauge>(form, "GaugeA");
  // The TIniObject is gone before its owner, so nobody is left to write when the form is freed.
  Ini->Free();
  form->Free();
  EXPECT_FALSE(FileSys::FileExists(Dir.File("alone.ini")));
}

TEST_F(IniObjTest, TheFileNameFollowsFileNameIniExtAndTheOwnersName) {
  struct TCase {
    const char* FileName;
    const char* IniExt;
    bool FormName;
    std::string Expected;
  };
  // With "Settings" the extension is added, with "Settings.cfg" it is not. An empty FileName falls
  // back to the program's name "lab" or, with the flag set, to the form's name "Main"; a given
  // FileName wins over the flag.
  const TCase cases[] = {
      {"Settings", "", false, Dir.File("Settings.INI")},
      {"Settings.cfg", ".ini", false, Dir.File("Settings.cfg")},
      {"Settings", ".ini", false, Dir.File("Settings.ini")},
      {"", "", false, Dir.File("lab.INI")},
      {"", ".cfg", false, Dir.File("lab.cfg")},
      {"", "", true, Dir.File("Main.INI")},
      {"/etc/vexa/x", "", true, "/etc/vexa/x.INI"},
      {"sub/x.ini", "", false, "sub/x.ini"},
  };
  Forms::TForm* form = NewForm("");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FileName);
    Ini->FFileName = c.FileName;
    Ini->FIniExt = c.IniExt;
    Ini->FFormNameIsIniName = c.FormName;
    EXPECT_EQ(Ini->IniFileName(), c.Expected);
  }
  // The last case leaves "sub/x.ini" in place, so a plain name is set before the form's end writes
  // a file for real.
  Ini->FFileName = "Settings";
  Ini->FIniExt = "";
  Ini->FFormNameIsIniName = false;
  Add<TGauge>(form, "G");
  form->Free();
  EXPECT_TRUE(FileSys::FileExists(Dir.File("Settings.INI")));
}

TEST_F(IniObjTest, WithoutThePrefixTheSectionIsTheComponentsName) {
  Forms::TForm* form = NewForm("plain.ini");
  Ini->FUseSectionPrefix = false;
  Add<TGauge>(form, "G")->FCount = 1;
  form->Free();
  EXPECT_EQ(ReadAll(Dir.File("plain.ini")), "[G]\nTag=0\nCount=1\nLevel=0\nSmall=0\n");
}

TEST_F(IniObjTest, DisabledNeitherReadsNorWrites) {
  WriteAll(Dir.File("off.ini"), "[Main.G]\nCount=9\n");
  Forms::TForm* form = NewForm("off.ini");
  Ini->FDisabled = true;
  auto* g = Add<TGauge>(form, "G");
  // The file holds 9, so a read that ignored the flag would show; the later value 4 does the same
  // for the explicit write and the one at the form's end.
  Ini->Read();
  EXPECT_EQ(g->FCount, 0);
  g->FCount = 4;
  Ini->Write();
  form->Free();
  EXPECT_EQ(ReadAll(Dir.File("off.ini")), "[Main.G]\nCount=9\n");
}

TEST_F(IniObjTest, BadNumbersRaiseToTheReaderAndWriteFailuresAtTheEndAreReported) {
  WriteAll(Dir.File("bad.ini"), "[Main.G]\nCount=7\nLevel=lots\nSmall=1.5\n");
  Forms::TForm* form = NewForm("bad.ini");
  auto* g = Add<TGauge>(form, "G");
  // Count comes before Level in the declaration, so 7 is already assigned when "lots" raises, and
  // 1.5 never reaches FSmall.
  EXPECT_THROW(Ini->Read(), SysUtils::EConvertError);
  EXPECT_EQ(g->FCount, 7);
  EXPECT_EQ(g->FSmall, 0.0f);  // after the error nothing more is read
  Ini->FFileName = Dir.File("missing/dir/x.ini");
  // A direct call passes the error to its caller and leaves FWritten alone, so the teardown below
  // still makes its own attempt.
  EXPECT_ANY_THROW(Ini->Write());
  std::vector<std::string> errors;
  Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([&](const std::string& T) { errors.push_back(T); }));
  form->Free();  // the write in the teardown fails: reported, not thrown
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("TIniObject: ", 0), 0u);
}

TEST_F(IniObjTest, TheProgramsIniFileKeepsTheConfigurationsLines) {
  // The program's INI file is the configuration file: CR LF, blank " " lines, comments.
  const std::string Config = "; lab\r\n \r\n[Log]\r\nLogOn=1\r\n \r\n[Main.G]\r\nCount=1\r\n";
  WriteAll(Dir.File("lab.INI"), Config);
  Forms::TForm* form = NewForm("");
  Add<TGauge>(form, "G")->FCount = 4;
  form->Free();
  // Count is changed where it stands and the new keys follow it in declaration order, while the
  // other section, the comment and the blank lines stay untouched.
  EXPECT_EQ(ReadAll(Dir.File("lab.INI")),
            "; lab\r\n \r\n[Log]\r\nLogOn=1\r\n \r\n[Main.G]\r\nCount=4\r\nTag=0\r\nLevel=0\r\nSmall=0\r\n");
}

TEST_F(IniObjTest, IsRegisteredOnTheSamplesPage) {
  // The palette is cleared afterwards only when it was empty before, so registrations made
  // elsewhere survive this test.
  const bool empty = Classes::PalettePages().empty();
  IniObj::Register();
  EXPECT_EQ(Classes::PalettePageOf(TIniObject::StaticClass()), "Samples");
  EXPECT_EQ(Classes::GetClass("TIniObject"), TIniObject::StaticClass());
  // The published properties in their order.
  std::vector<std::string> names;
  for (TypInfo::PPropInfo p : TypInfo::GetPropList(TIniObject::StaticClass())) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Tag", "FileName", "IniExt", "UseSectionPrefix",
                                             "FormNameIsIniName", "Disabled"}));
  if (empty) Classes::ClearPalette();
  Classes::UnRegisterClass(TIniObject::StaticClass());
}

}  // namespace
