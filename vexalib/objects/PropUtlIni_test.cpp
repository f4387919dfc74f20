// INI storage of published properties and of plain variables.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "vexalib/objects/PropUtl.h"
#include "vexalib/platform/Classes.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/IniFiles.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using namespace vexa::PropUtl;

VX_ENUM(TShade, shLight, shMid, shDark)

// Name and Tag first, then one property of each kind the INI form knows or skips.
class TIniProbe : public Classes::TComponent {
  VX_CLASS(TIniProbe, Classes::TComponent);

 public:
  int16_t FCount = 0;
  TShade FShade = shLight;
  System::TSet<TShade> FShades;
  bool FFlag = false;
  double FRatio = 0;
  char FLetter = 'x';
  System::ShortString<20> FShort;
  std::string FLong;
  System::TNotifyEvent FOnChange;
  static void DeclareProps(TypInfo::TPropDecl<TIniProbe>& p) {
    p.Prop<&TIniProbe::FCount>("Count");
    p.Prop<&TIniProbe::FShade>("Shade");
    p.Prop<&TIniProbe::FShades>("Shades");
    p.Prop<&TIniProbe::FFlag>("Flag");
    p.Prop<&TIniProbe::FRatio>("Ratio");
    p.Prop<&TIniProbe::FLetter>("Letter");
    p.Prop<&TIniProbe::FShort>("Short");
    p.Prop<&TIniProbe::FLong>("Long");
    p.Prop<&TIniProbe::FOnChange>("OnChange");
  }

 protected:
  using TComponent::TComponent;
};

using vexa::TestTemp::ReadAll;

using vexa::TestTemp::WriteAll;

// The program's file name and the decimal separator are process settings: put back after each test.
class PropUtlIni : public ::testing::Test {
 protected:
  void SetUp() override { FSavedModule = FileSys::GetModuleFileName(); }
  void TearDown() override {
    FileSys::SetModuleFileName(FSavedModule);
    SysUtils::FormatSettings.DecimalSeparator = '.';
  }
  TestTemp::TTempDir Dir{"propini"};
  System::TOwned<TIniProbe> Probe{TIniProbe::Create(nullptr)};

 private:
  std::string FSavedModule;
};

TEST_F(PropUtlIni, WritesOneKeyPerPropertyFromTheFirstIndexInTheComponentsSection) {
  Probe->SetName("Probe");
  Probe->FCount = -12;
  Probe->FShade = shDark;
  Probe->FShades = System::TSet<TShade>{shLight, shDark};
  Probe->FFlag = true;
  Probe->FRatio = 2.5;
  Probe->FShort = "short text";
  Probe->FLong = "a long one";
  ClassReadWriteIniFile(Probe.get(), 2, Dir.File("probe.cfg"), false);
  // Enumerations and Booleans by ordinal, sets as their mask; characters and events are skipped.
  EXPECT_EQ(ReadAll(Dir.File("probe.INI")),
            "[Probe]\nCount=-12\nShade=2\nShades=5\nFlag=1\nRatio=2.5\nShort=short text\nLong=a long one\n");
  EXPECT_FALSE(FileSys::FileExists(Dir.File("probe.cfg")));
}

TEST_F(PropUtlIni, AnEmptyNameUsesTheClassNameAndAnEmptyValueLeavesTheKeyAlone) {
  WriteAll(Dir.File("p.INI"), "[TIniProbe]\nShort=kept\nLong=kept too\n");
  Probe->FShort = "";
  Probe->FLong = "";
  Probe->FCount = 3;
  ClassReadWriteIniFile(Probe.get(), 2, Dir.File("p.INI"), false);
  EXPECT_EQ(ReadAll(Dir.File("p.INI")),
            "[TIniProbe]\nShort=kept\nLong=kept too\nCount=3\nShade=0\nShades=0\nFlag=0\nRatio=0\n");
}

TEST_F(PropUtlIni, ReadsBackWhatItWroteAndIgnoresEmptyOrAbsentKeys) {
  Probe->SetName("P");
  Probe->FCount = 32000;
  Probe->FShade = shMid;
  Probe->FShades = System::TSet<TShade>{shMid};
  Probe->FFlag = true;
  Probe->FRatio = 0.1;
  Probe->FShort = "abc";
  Probe->FLong = std::string(300, 'L');  // cut to 255 on the way out
  ClassReadWriteIniFile(Probe.get(), 2, Dir.File("rt"), false);

  System::TOwned<TIniProbe> back{TIniProbe::Create(nullptr)};
  back->SetName("P");
  back->FLetter = 'q';
  ClassReadWriteIniFile(back.get(), 2, Dir.File("rt"), true);
  EXPECT_EQ(back->FCount, 32000);
  EXPECT_EQ(back->FShade, shMid);
  EXPECT_TRUE(back->FShades == System::TSet<TShade>{shMid});
  EXPECT_TRUE(back->FFlag);
  EXPECT_EQ(back->FRatio, 0.1);
  EXPECT_EQ(back->FShort, "abc");
  EXPECT_EQ(back->FLong, std::string(255, 'L'));
  EXPECT_EQ(back->FLetter, 'q');

  // Empty and absent keys change nothing; an ordinal the enumeration lacks is dropped.
  WriteAll(Dir.File("rt.INI"), "[P]\nCount=\nShade=7\n");
  ClassReadWriteIniFile(back.get(), 2, Dir.File("rt"), true);
  EXPECT_EQ(back->FCount, 32000);
  EXPECT_EQ(back->FShade, shMid);
  EXPECT_EQ(back->FShort, "abc");
}

TEST_F(PropUtlIni, PropertiesBeforeTheFirstIndexAreNeitherReadNorWritten) {
  WriteAll(Dir.File("f.INI"), "[Probe]\nTag=77\nCount=5\n");
  Probe->SetName("Probe");
  ClassReadWriteIniFile(Probe.get(), 2, Dir.File("f.INI"), true);
  EXPECT_EQ(Probe->Tag(), 0);
  EXPECT_EQ(Probe->FCount, 5);
  ClassReadWriteIniFile(Probe.get(), 0, Dir.File("f.INI"), true);
  EXPECT_EQ(Probe->Tag(), 77);
}

TEST_F(PropUtlIni, FloatsFollowTheCurrentDecimalSeparator) {
  SysUtils::FormatSettings.DecimalSeparator = ',';
  Probe->SetName("F");
  Probe->FRatio = 2.5;
  ClassReadWriteIniFile(Probe.get(), 6, Dir.File("f"), false);
  EXPECT_EQ(ReadAll(Dir.File("f.INI")), "[F]\nRatio=2,5\n");
  // A file written with '.' reads under ',' and the other way round.
  WriteAll(Dir.File("f.INI"), "[F]\nRatio=1.25\n");
  ClassReadWriteIniFile(Probe.get(), 6, Dir.File("f"), true);
  EXPECT_EQ(Probe->FRatio, 1.25);
  SysUtils::FormatSettings.DecimalSeparator = '.';
  WriteAll(Dir.File("f.INI"), "[F]\nRatio=3,75\n");
  ClassReadWriteIniFile(Probe.get(), 6, Dir.File("f"), true);
  EXPECT_EQ(Probe->FRatio, 3.75);
}

TEST_F(PropUtlIni, WithoutAFileNameTheProgramsOwnNameIsUsed) {
  FileSys::SetModuleFileName(Dir.File("station.bin"));
  Probe->SetName("Own");
  Probe->FCount = 9;
  ClassReadWriteIniFile(Probe.get(), 2, "", false);
  EXPECT_NE(ReadAll(Dir.File("station.INI")).find("[Own]\nCount=9\n"), std::string::npos);
}

TEST_F(PropUtlIni, BadNumbersRaiseAndNoComponentDoesNothing) {
  WriteAll(Dir.File("bad.INI"), "[B]\nCount=twelve\n");
  Probe->SetName("B");
  EXPECT_THROW(ClassReadWriteIniFile(Probe.get(), 2, Dir.File("bad.INI"), true), SysUtils::EConvertError);
  WriteAll(Dir.File("bad.INI"), "[B]\nRatio=1.2.3\n");
  EXPECT_THROW(ClassReadWriteIniFile(Probe.get(), 2, Dir.File("bad.INI"), true), SysUtils::EConvertError);

  ClassReadWriteIniFile(nullptr, 0, Dir.File("none"), false);
  EXPECT_FALSE(FileSys::FileExists(Dir.File("none.INI")));
}

// ConfigReadWriteValue ---------------------------------------------------------------------

// Every variable kind a type letter names.
struct TVars {
  uint8_t B = 0;
  char C = 0;
  double D = 0;
  double R = 0;
  float G = 0;
  uint16_t H = 0;
  int16_t I = 0;
  uint16_t W = 0;
  int32_t L = 0;
  char P[8] = {};
  System::ShortString<255> S;
};

void Each(IniFiles::TCustomIniFile* Ini, UtlType::TReadWrite Mode, TVars& V) {
  ConfigReadWriteValue(Ini, Mode, "V", "b", &V.B, 'b');
  ConfigReadWriteValue(Ini, Mode, "V", "c", &V.C, 'c');
  ConfigReadWriteValue(Ini, Mode, "V", "d", &V.D, 'd');
  ConfigReadWriteValue(Ini, Mode, "V", "r", &V.R, 'r');
  ConfigReadWriteValue(Ini, Mode, "V", "g", &V.G, 'g');
  ConfigReadWriteValue(Ini, Mode, "V", "h", &V.H, 'h');
  ConfigReadWriteValue(Ini, Mode, "V", "i", &V.I, 'i');
  ConfigReadWriteValue(Ini, Mode, "V", "w", &V.W, 'w');
  ConfigReadWriteValue(Ini, Mode, "V", "l", &V.L, 'l');
  ConfigReadWriteValue(Ini, Mode, "V", "p", V.P, 'p', sizeof V.P);
  ConfigReadWriteValue(Ini, Mode, "V", "s", &V.S, 's');
}

TEST_F(PropUtlIni, EachTypeLetterWritesItsTextAndReadsItBack) {
  TVars v;
  v.B = 200;
  v.C = 'Z';
  v.D = -0.375;
  v.R = -2.5e-300;
  v.G = 40.0f;
  v.H = 0xBEEF;
  v.I = -32768;
  v.W = 65535;
  v.L = -2147483647 - 1;
  std::strcpy(v.P, "COM1");
  v.S = "DATA\\Methods\\";
  {
    IniFiles::TIniFile ini(Dir.File("v.ini"));
    Each(&ini, UtlType::rwWrite, v);
    ini.UpdateFile();
  }
  EXPECT_EQ(ReadAll(Dir.File("v.ini")),
            "[V]\nb=200\nc=Z\nd=-3.7500000000000000E-0001\nr=-2.5000000000000000E-0300\n"
            "g=4.0000000000000000E+0001\nh=BEEF\ni=-32768\nw=65535\nl=-2147483648\np=COM1\n"
            "s=DATA\\Methods\\\n");
  TVars back;
  IniFiles::TIniFile ini(Dir.File("v.ini"));
  Each(&ini, UtlType::rwRead, back);
  EXPECT_EQ(back.B, v.B);
  EXPECT_EQ(back.C, v.C);
  EXPECT_EQ(back.D, v.D);
  EXPECT_EQ(back.R, v.R);
  EXPECT_EQ(back.G, v.G);
  EXPECT_EQ(back.H, v.H);
  EXPECT_EQ(back.I, v.I);
  EXPECT_EQ(back.W, v.W);
  EXPECT_EQ(back.L, v.L);
  EXPECT_STREQ(back.P, "COM1");
  EXPECT_EQ(back.S, v.S);

  // Doubles keep every bit on the way through the text.
  for (double d : {1.0 / 3.0, 0.1, 6.02214076e23, -4.9e-324, 1.7976931348623157e308}) {
    double x = d, y = 0;
    ConfigReadWriteValue(&ini, UtlType::rwWrite, "V", "x", &x, 'd');
    ConfigReadWriteValue(&ini, UtlType::rwRead, "V", "x", &y, 'd');
    EXPECT_EQ(y, d) << ini.ReadString("V", "x", "");
  }
}

TEST_F(PropUtlIni, ReadingTakesWhatTheNumberParserGotUpToAnError) {
  struct TCase {
    char Letter;
    const char* Text;
    int64_t Expected;  // the integer read, or the float times 1000
  };
  const TCase cases[] = {
      {'l', "  42  ", 42},      {'l', "12abc", 12},       {'l', "abc", 0},           {'l', "$FF", 255},
      {'l', "0x10", 16},        {'l', "-7", -7},          {'l', "99999999999", 999999999},
      {'b', "300", 44},         {'b', "-1", 255},         {'w', "-1", 65535},        {'i', "70000", 4464},
      {'h', "1f", 0x1F},        {'h', "zz", 0},           {'d', "1.5e3x", 1500000},  {'d', "-0.25", -250},
      {'g', "7,5", 7500},       {'d', "2.5E", 2500},      {'d', ".5", 500},          {'d', "e5", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(1, c.Letter) + " " + c.Text);
    IniFiles::TMemIniFile ini(Dir.File("none.ini"));
    ini.WriteString("N", "K", c.Text);
    int64_t got = 0;
    switch (c.Letter) {
      case 'l': {
        int32_t v = 1;
        ConfigReadWriteValue(&ini, UtlType::rwRead, "N", "K", &v, 'l');
        got = v;
        break;
      }
      case 'b': {
        uint8_t v = 1;
        ConfigReadWriteValue(&ini, UtlType::rwRead, "N", "K", &v, 'b');
        got = v;
        break;
      }
      case 'w':
      case 'h': {
        uint16_t v = 1;
        ConfigReadWriteValue(&ini, UtlType::rwRead, "N", "K", &v, c.Letter);
        got = v;
        break;
      }
      case 'i': {
        int16_t v = 1;
        ConfigReadWriteValue(&ini, UtlType::rwRead, "N", "K", &v, 'i');
        got = v;
        break;
      }
      case 'd': {
        double v = 1;
        ConfigReadWriteValue(&ini, UtlType::rwRead, "N", "K", &v, 'd');
        got = static_cast<int64_t>(v * 1000);
        break;
      }
      case 'g': {
        float v = 1;
        SysUtils::FormatSettings.DecimalSeparator = ',';
        ConfigReadWriteValue(&ini, UtlType::rwRead, "N", "K", &v, 'g');
        SysUtils::FormatSettings.DecimalSeparator = '.';
        got = static_cast<int64_t>(v * 1000);
        break;
      }
    }
    EXPECT_EQ(got, c.Expected);
  }
}

TEST_F(PropUtlIni, AnAbsentKeyLeavesTheVariableAndFlushingDoesNothing) {
  IniFiles::TMemIniFile ini(Dir.File("a.ini"));
  ini.WriteString("V", "s", "");
  TVars v;
  v.L = 17;
  v.S = "before";
  std::strcpy(v.P, "keep");
  ConfigReadWriteValue(&ini, UtlType::rwRead, "V", "l", &v.L, 'l');
  ConfigReadWriteValue(&ini, UtlType::rwRead, "V", "p", v.P, 'p', sizeof v.P);
  EXPECT_EQ(v.L, 17);
  EXPECT_STREQ(v.P, "keep");
  // A key that is present but empty is a value: the empty text.
  ConfigReadWriteValue(&ini, UtlType::rwRead, "V", "s", &v.S, 's');
  EXPECT_EQ(v.S, "");

  ConfigReadWriteValue(&ini, UtlType::rwWriteFlush, "V", "l", &v.L, 'l');
  EXPECT_FALSE(ini.ValueExists("V", "l"));
}

TEST_F(PropUtlIni, TextIsTrimmedAndAPCharBufferIsNeverOverrun) {
  IniFiles::TMemIniFile ini(Dir.File("p.ini"));
  ini.WriteString("V", "p", "ABCDEFGHIJ");
  char buf[10];
  std::memset(buf, '#', sizeof buf);
  ConfigReadWriteValue(&ini, UtlType::rwRead, "V", "p", buf, 'p', 6);
  EXPECT_EQ(std::string(buf, sizeof buf), std::string("ABCDE\0####", 10));

  // Writing stops at the buffer's end when its terminator is missing.
  std::memcpy(buf, "XYZXYZ####", 10);
  ConfigReadWriteValue(&ini, UtlType::rwWrite, "V", "p", buf, 'p', 6);
  EXPECT_EQ(ini.ReadString("V", "p", ""), "XYZXYZ");

  System::ShortString<255> s;
  ini.WriteString("V", "s", std::string(300, 'x'));
  ConfigReadWriteValue(&ini, UtlType::rwRead, "V", "s", &s, 's');
  EXPECT_EQ(s.Length(), 255);
}

TEST_F(PropUtlIni, ABooleanKeepsOnlyTheValuesItHas) {
  IniFiles::TMemIniFile ini(Dir.File("b.ini"));
  bool flag = false;
  for (const auto& [text, expected] : {std::pair{"1", true}, {"7", true}, {"0", false}, {"257", true}, {"x1", false}}) {
    ini.WriteString("LOG", "UseDebugLog", text);
    ConfigReadWriteValue(&ini, UtlType::rwRead, "LOG", "UseDebugLog", flag);
    EXPECT_EQ(flag, expected) << text;  // 7 leaves true, 257 reads as 1, "x1" as 0
  }
  flag = true;
  ConfigReadWriteValue(&ini, UtlType::rwWrite, "LOG", "UseDebugLog", flag);
  EXPECT_EQ(ini.ReadString("LOG", "UseDebugLog", ""), "1");
}

TEST_F(PropUtlIni, AnUnknownLetterRaisesAndTouchesNothing) {
  IniFiles::TMemIniFile ini(Dir.File("u.ini"));
  ini.WriteString("V", "x", "5");
  int32_t v = 3;
  try {
    ConfigReadWriteValue(&ini, UtlType::rwRead, "V", "x", &v, 'q');
    ADD_FAILURE() << "no exception";
  } catch (const System::Exception& e) {
    EXPECT_EQ(e.Message(), "PropUtl.StrToVar invalid PropType");
  }
  try {
    ConfigReadWriteValue(&ini, UtlType::rwWrite, "V", "y", &v, 'L');
    ADD_FAILURE() << "no exception";
  } catch (const System::Exception& e) {
    EXPECT_EQ(e.Message(), "PropUtl.VarToStr invalid PropType");
  }
  EXPECT_EQ(v, 3);
  EXPECT_FALSE(ini.ValueExists("V", "y"));
}

TEST_F(PropUtlIni, WithoutAnIniFileTheProgramsIniFileIsOpenedForTheCall) {
  FileSys::SetModuleFileName(Dir.File("propini-prog"));
  int32_t v = 1234;
  ConfigReadWriteValue(nullptr, UtlType::rwWrite, "LOG", "Level", &v, 'l');
  EXPECT_EQ(ReadAll(Dir.File("propini-prog.INI")), "[LOG]\nLevel=1234\n");
  int32_t back = 0;
  ConfigReadWriteValue(nullptr, UtlType::rwRead, "log", "LEVEL", &back, 'l');
  EXPECT_EQ(back, 1234);
}

}  // namespace
