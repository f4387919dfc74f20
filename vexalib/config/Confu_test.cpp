/*
 * Checks the configuration table, its file and the text conversions through the public interface,
 * mostly by comparing whole files byte for byte. The usual path is to write a file into a fresh
 * directory, register variables, call ConfigInit, change the variables, call ConfigDone and
 * compare the rewritten text. The table outlives ConfigDone, so a loop that registers its own
 * local variables calls ConfuStop between rounds to drop the old addresses. Failures arrive either
 * as exceptions or as SysError texts collected by the fixture. Child processes stand in where a
 * test needs a resource limit or a competing writer.
 */
#include "vexalib/config/Confu.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vexalib/config/Iou.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/IniFiles.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/MyLib.h"
#include "vexalib/util/Msgu.h"

namespace {

using namespace vexa;
using namespace vexa::Confu;

// The ordinals run from 0 to 2, so the enumeration overloads pass 2 as the largest valid value: a
// line "F=2" reads as tmThree, while "E=3" leaves the variable alone.
VX_ENUM(TTestMode, tmOne, tmTwo, tmThree)

// The type "m" callback: writes "CB:" and the key it is given, remembers what it read.
std::string CallbackRead;
// On a write, Line arrives with the key in upper case and leaves with the value, so the key "Cb"
// produces the file line "Cb=CB:CB".
void Callback(TConfigLine& Line, bool Read) {
  if (Read)
    CallbackRead = Line.Str();
  else
    Line = "CB:" + Line.Str();
}

// Each test runs in a fresh directory (made current) with SysError reports collected;
// the configuration's globals and the handle table are put back afterwards.
class ConfuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the switch to the temporary directory, because TearDown has to return to it.
    SavedDir = FileSys::GetCurrentDir();
    ASSERT_TRUE(FileSys::SetCurrentDir(Tmp.Path()));
    // The procedure captures this fixture, so TearDown has to remove it before the fixture object
    // goes away.
    Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([this](const std::string& T) { Errors.push_back(T); }));
    // The variable has namespace scope and would otherwise carry a value over from the previous
    // test.
    CallbackRead.clear();
  }
  // The order matters. ConfuStop comes first because it destroys a Config that a failed test left
  // behind, and with it Start, which makes its own directory current again; going back to SavedDir
  // earlier could be undone by that.
  void TearDown() override {
    ConfuStop();
    // Counted before IOStop, which resets the handle table and would hide a leaked handle.
    EXPECT_EQ(Iou::IOUsedCount(), 0) << "a handle was left open";
    Iou::IOStop();
    Msgu::SetMsgProc(Msgu::mpSysError, nullptr);
    FileSys::SetCurrentDir(SavedDir);
  }
  std::string P(const std::string& Name) const { return Tmp.File(Name); }
  // A file that cannot be opened yields an empty string, so comparing with "" would not tell a
  // missing file from an empty one; tests that care about this ask FileExists.
  static std::string Read(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }
  // Replaces what the file held. The stream is a temporary that is closed at the end of the
  // statement, so the bytes can be read by the next one.
  static void Write(const std::string& Path, const std::string& Data) {
    std::ofstream(Path, std::ios::binary) << Data;
  }

  TestTemp::TTempDir Tmp{"confu"};
  std::string SavedDir;
  std::vector<std::string> Errors;
};

// ---- The file written and read back

struct TAllVars {
  // The defaults are picked to show conversion mistakes: 65535 and 200 would turn negative if
  // taken as signed, 0x2F8 needs a leading zero to fill four hexadecimal digits, and -3 needs its
  // sign.
  bool UseSysLog = false;
  int16_t DelDays = 14;
  TShortString255 LogDir = "LOG\\";
  float Interval = 40.0f;
  uint16_t Addr = 0x2F8;
  double Rate = 0.5;
  char Mode = 'U';
  char Name[8] = "COM2";
  int32_t Count = -3;
  uint16_t Port = 65535;
  MyLib::PString Note;
  uint8_t Byte = 200;
  TTestMode Kind = tmThree;

  // The argument types choose the overload: a bool or enumeration brings its own range, an array
  // with sizeof becomes a type "p" buffer, and a function pointer becomes type "m". Sections are
  // given with and without brackets to show that both spellings name the same one.
  void Register() {
    AddGlobalVar("Log", "UseSysLog", UseSysLog);
    AddGlobalVar("[Log]", "DelLogFilesOlderThan", &DelDays, 'i');
    AddGlobalVar("Log", "LogDir", &LogDir, 's');
    AddGlobalVar("Devices", "VexaPointTimeInterval", &Interval, 'g');
    AddGlobalVar("Devices", "Addr", &Addr, 'h');
    AddGlobalVar("Devices", "Rate", &Rate, 'r');
    // The empty section means [Environment]. It is the first section in the saved file although
    // this is the seventh registration.
    AddGlobalVar("", "Mode", &Mode, 'c');
    AddGlobalVar("Devices", "Name", Name, sizeof Name);
    AddGlobalVar("Devices", "Count", &Count, 'l');
    AddGlobalVar("Devices", "Port", &Port, 'w');
    AddGlobalVar("Devices", "Note", &Note, 't');
    AddGlobalVar("Devices", "Cb", &Callback);
    AddGlobalVar("Devices", "Byte", &Byte, 'b');
    AddGlobalVar("Devices", "Kind", Kind);
  }
};

// What a first save produces from the defaults above, with Note set to "hi". Every new header is
// preceded by a line holding one blank, the 21-character key VexaPointTimeInterval has lost its
// last letter, positive reals start with a blank in place of the sign, and Kind is stored as its
// ordinal 2.
const char* const AllVarsFile =
    " \r\n[Environment]\r\nMode=U\r\n"
    " \r\n[Log]\r\nUseSysLog=0\r\nDelLogFilesOlderThan=14\r\nLogDir=LOG\\\r\n"
    " \r\n[Devices]\r\nVexaPointTimeInterva= 4.00000000000000E+0001\r\nAddr=02F8\r\n"
    "Rate= 5.00000000000000E-0001\r\nName=COM2\r\nCount=-3\r\nPort=65535\r\nNote=hi\r\nCb=CB:CB\r\n"
    "Byte=200\r\nKind=2\r\n";

TEST_F(ConfuTest, FreshFileIsWrittenSectionBySectionAndReadBack) {
  TAllVars V;
  MyLib::SetString(V.Note, "hi");
  V.Register();
  // The extension given is replaced: "Lab.exe" leads to "Lab.INI".
  ConfigInit(P("Lab.exe"));
  ASSERT_NE(Config, nullptr);
  EXPECT_EQ(Config->GetName(), P("Lab.INI"));
  // Starts as true so that the false seen below must have been stored by ConfigGet.
  bool Found = true;
  EXPECT_TRUE(ConfigGet(1, Found));
  EXPECT_FALSE(Found);
  EXPECT_FALSE(ConfigGet(2, Found));
  // Differs from Count's -3, so a read that took the value from the registered variable would
  // show. It stays 11 because no file was found.
  int32_t Direct = 11;
  Write(P("Lab.INI.other"), "");  // unrelated file beside it
  ConfigReadWriteValue(rwRead, "Devices", "Count", &Direct, 'l');
  EXPECT_EQ(Direct, 11);
  ConfigDone();
  EXPECT_EQ(Config, nullptr);
  EXPECT_EQ(Read(P("Lab.INI")), AllVarsFile);
  EXPECT_FALSE(FileSys::FileExists(P("Lab.I$$")));

  // Read back into other values; the second save leaves the file as it was.
  V.UseSysLog = true;
  // Each variable gets a value other than the saved one, so the checks after the second ConfigInit
  // can pass only if the file supplied the values.
  V.DelDays = 1;
  V.LogDir = "x";
  V.Interval = 1;
  V.Addr = 1;
  V.Rate = 1;
  V.Mode = 'x';
  std::strcpy(V.Name, "x");
  V.Count = 1;
  V.Port = 1;
  MyLib::SetString(V.Note, "x");
  V.Byte = 1;
  V.Kind = tmOne;
  ConfigInit(P("Lab.exe"));
  ASSERT_TRUE(ConfigGet(1, Found));
  EXPECT_TRUE(Found);
  EXPECT_FALSE(V.UseSysLog);
  EXPECT_EQ(V.DelDays, 14);
  EXPECT_EQ(V.LogDir, "LOG\\");
  EXPECT_EQ(V.Interval, 40.0f);
  EXPECT_EQ(V.Addr, 0x2F8);
  EXPECT_EQ(V.Rate, 0.5);
  EXPECT_EQ(V.Mode, 'U');
  EXPECT_STREQ(V.Name, "COM2");
  EXPECT_EQ(V.Count, -3);
  EXPECT_EQ(V.Port, 65535);
  EXPECT_EQ(MyLib::GetString(V.Note), "hi");
  EXPECT_EQ(V.Byte, 200);
  EXPECT_EQ(V.Kind, tmThree);
  EXPECT_EQ(CallbackRead, "CB:CB");
  ConfigDone();
  // Saving values that were just read must reproduce the same bytes; any drift in format, order or
  // blank lines would show here.
  EXPECT_EQ(Read(P("Lab.INI")), AllVarsFile);
  EXPECT_TRUE(Errors.empty());
}

// A key may differ in case, and the save then writes it as it was registered: "usesyslog" becomes
// "UseSysLog".
TEST_F(ConfuTest, KeysAndHeadersMatchRegardlessOfCaseButNotWithLeadingBlank) {
  Write(P("app.ini"),
        "; comment\r\n[log]\r\nusesyslog=1\r\nLOGDIR=D:\\logs\\\r\n\r\n [Devices]\r\nCount=9\r\n");
  bool UseSysLog = false;
  TShortString255 LogDir = "LOG\\";
  int32_t Count = -3;
  AddGlobalVar("Log", "UseSysLog", UseSysLog);
  AddGlobalVar("Log", "LogDir", &LogDir, 's');
  AddGlobalVar("Devices", "Count", &Count, 'l');
  ConfigInit(P("app.ini"));
  EXPECT_EQ(Config->GetName(), P("app.ini"));  // the extension's case is kept
  EXPECT_TRUE(UseSysLog);
  EXPECT_EQ(LogDir, "D:\\logs\\");
  EXPECT_EQ(Count, -3);  // " [Devices]" is no header: its lines belong to [log]
  ConfigDone();
  // The empty line comes back as a single blank, as it is held in memory. Since " [Devices]" was
  // no header, Count gets a new [Devices] section at the end, and the old "Count=9" stays
  // untouched.
  EXPECT_EQ(Read(P("app.ini")),
            "; comment\r\n[log]\r\nUseSysLog=1\r\nLogDir=D:\\logs\\\r\n \r\n [Devices]\r\nCount=9\r\n"
            " \r\n[Devices]\r\nCount=-3\r\n");
}

// In [A], "z=5" has to go above the blank line that separates it from [B], or the sections would
// run together. In [B], which ends the file without a blank line, "w=7" is simply appended.
TEST_F(ConfuTest, NewValueLineGoesInFrontOfTheSectionsTrailingBlankLine) {
  Write(P("app.INI"), "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  int32_t X = 0, Z = 5, Y = 0, W = 7;
  AddGlobalVar("A", "x", &X, 'l');
  AddGlobalVar("A", "z", &Z, 'l');
  AddGlobalVar("B", "y", &Y, 'l');
  AddGlobalVar("B", "w", &W, 'l');
  ConfigInit(P("app.INI"));
  EXPECT_EQ(X, 1);
  EXPECT_EQ(Y, 2);
  ConfigDone();
  EXPECT_EQ(Read(P("app.INI")), "[A]\r\nx=1\r\nz=5\r\n \r\n[B]\r\ny=2\r\nw=7\r\n");
}

TEST_F(ConfuTest, VariablesBeforeAnyHeaderUseTheLinesBeforeTheFirstHeader) {
  Write(P("t.INI"), "[S]\r\nTop=9\r\n");
  int32_t Top = 1, New = 2, InS = 0;
  // Entries 4 and 5 keep empty names, and the first of them ends the table. Entries 0 and 1 stand
  // before any header, so they belong to no section.
  TVarRecord Table[6];
  Table[0].Name = "Top";
  Table[0].Address = &Top;
  Table[0].VarType = 'l';
  Table[1].Name = "New";
  Table[1].Address = &New;
  Table[1].VarType = 'l';
  Table[2].Name = "[S]";
  Table[3].Name = "Top";
  Table[3].Address = &InS;
  Table[3].VarType = 'l';
  ConfigSetGlobals(Table, 6);
  ConfigInit(P("t.INI"));
  EXPECT_EQ(Top, 1);  // "Top=9" is in [S], not before it
  EXPECT_EQ(InS, 9);
  ConfigDone();
  // Inserted at index 0: there is no line before it to look at.
  EXPECT_EQ(Read(P("t.INI")), "Top=1\r\nNew=2\r\n[S]\r\nTop=9\r\n");
  // Changed so that the next read must bring back 1 from the headerless "Top" line and not 9 from
  // the one in [S].
  Top = 0;
  ConfigInit(P("t.INI"));
  EXPECT_EQ(Top, 1);
  ConfigDone();
}

TEST_F(ConfuTest, NamesAreCutTo20AndFoundAgain) {
  float Interval = 40;
  float Second = 1;
  bool AutoAssign = true;
  int32_t Long = 3;
  AddGlobalVar("Devices", "VexaPointTimeInterval", &Interval, 'g');
  AddGlobalVar("Devices", "VexaPointTimeIntervalX", &Second, 'g');  // the same key once cut: the first wins
  AddGlobalVar("", "AAAAutoAssignDefNames", AutoAssign);
  // With its bracket the name is cut to "[ABCDEFGHIJKLMNOPQRS", which has 20 characters and no
  // closing bracket. The second round shows that this shortened header is still found.
  AddGlobalVar("ABCDEFGHIJKLMNOPQRSTUV", "Long", &Long, 'l');
  const std::string Expected =
      " \r\n[Environment]\r\nAAAAutoAssignDefName=1\r\n \r\n[Devices]\r\nVexaPointTimeInterva= 4.00000000000000E+0001\r\n"
      " \r\n[ABCDEFGHIJKLMNOPQRS\r\nLong=3\r\n";
  // If the cut names were not recognised in the saved file, the second round would append the keys
  // and headers again.
  for (int Round = 0; Round < 2; ++Round) {
    ConfigInit(P("n.INI"));
    ConfigDone();
    EXPECT_EQ(Read(P("n.INI")), Expected) << "round " << Round;
  }
  Interval = 0;
  AutoAssign = false;
  Long = 0;
  ConfigInit(P("n.INI"));
  EXPECT_EQ(Interval, 40);
  EXPECT_EQ(Second, 1);
  EXPECT_TRUE(AutoAssign);
  EXPECT_EQ(Long, 3);
  // Direct access cuts the same way.
  float Direct = 0;
  // The full 21-character name is passed, and the cut made by TVarName leads to the stored key.
  ConfigReadWriteValue(rwRead, "Devices", "VexaPointTimeInterval", &Direct, 'g');
  EXPECT_EQ(Direct, 40);
  ConfigDone();
}

// Two limits apply. On reading, the value part holds 80 characters, so 90 x become 80. On writing,
// the whole line holds 101, so "B=" leaves room for 99 of the 200 y. The empty A and the blank C
// count as no value and keep 5 and 'k'.
TEST_F(ConfuTest, ValuesAreCutAndEmptyValuesKeepTheVariable) {
  Write(P("v.INI"), "[S]\r\nA=\r\nB=" + std::string(90, 'x') + "\r\nC=  \r\n");
  int32_t A = 5;
  TShortString255 B;
  char C = 'k';
  AddGlobalVar("S", "A", &A, 'l');
  AddGlobalVar("S", "B", &B, 's');
  AddGlobalVar("S", "C", &C, 'c');
  ConfigInit(P("v.INI"));
  EXPECT_EQ(A, 5);
  EXPECT_EQ(B.Str(), std::string(80, 'x'));
  EXPECT_EQ(C, 'k');
  B = std::string(200, 'y');
  ConfigDone();
  EXPECT_EQ(Read(P("v.INI")), "[S]\r\nA=5\r\nB=" + std::string(99, 'y') + "\r\nC=k\r\n");
}

// What a read stores, the save writes so that the next read stores it again: a value of
// blanks and control characters only leaves a text variable at its default, and a text
// cut to a buffer loses the blanks and control characters the cut leaves at its end.
TEST_F(ConfuTest, TextsReadSurviveTheSaveAndTheNextRead) {
  using namespace std::string_literals;
  // The s suffix makes this a std::string with its full length, so the NUL bytes do not end it.
  // The literal is split before "f" because "\x81f" would be read as one hexadecimal escape.
  Write(P("t.INI"), "[Log]\r\nShort=\0\0 \r\nHeap= \x07\r\nTiny=abKH\x07\0 0`\r\nSpaced=ab c\r\nNul=a\x01\0\x81" "f\r\n"
                    "Hex=  \r\n"s);
  TShortString255 Short;
  MyLib::PString Heap;
  // Room for five characters and the terminator. The text is cut to "abKH" plus the control
  // character 7, which is then trimmed, leaving "abKH".
  char Tiny[6];
  char Spaced[4];
  char Nul[6];
  uint16_t Hex = 0;
  AddGlobalVar("Log", "Short", &Short, 's');
  AddGlobalVar("Log", "Heap", &Heap, 't');
  AddGlobalVar("Log", "Tiny", Tiny, sizeof Tiny);
  AddGlobalVar("Log", "Spaced", Spaced, sizeof Spaced);
  AddGlobalVar("Log", "Nul", Nul, sizeof Nul);
  AddGlobalVar("Log", "Hex", &Hex, 'h');
  // Each read starts from the defaults, as a program does.
  for (int Round = 0; Round < 2; ++Round) {
    SCOPED_TRACE(Round == 0 ? "the file as given" : "the file as saved");
    Short = "LOG\\";
    MyLib::SetString(Heap, "heap");
    std::strcpy(Tiny, "abc");
    std::strcpy(Spaced, "zz");
    std::strcpy(Nul, "zz");
    Hex = 0x2F8;
    ConfigInit(P("t.INI"));
    EXPECT_EQ(Short.Str(), "LOG\\");
    EXPECT_EQ(MyLib::GetString(Heap), "heap");
    EXPECT_STREQ(Tiny, "abKH");
    EXPECT_STREQ(Spaced, "ab");  // "ab c" cut to "ab "
    EXPECT_STREQ(Nul, "a");      // the buffer's text ends at the NUL
    EXPECT_EQ(Hex, 0x2F8);
    // After the first save the line holds "LOG\", so the check that a blank value leaves a buffer
    // alone makes sense only in the first round.
    if (Round == 0) {
      char Direct[9] = "keep";
      ConfigReadWriteValue(rwRead, "Log", "Short", Direct, sizeof Direct);
      EXPECT_STREQ(Direct, "keep");
    }
    ConfigDone();
    // Both rounds expect the same text: the first save puts the kept defaults in place of the
    // blank values, and the second must change nothing.
    EXPECT_EQ(Read(P("t.INI")), "[Log]\r\nShort=LOG\\\r\nHeap=heap\r\nTiny=abKH\r\nSpaced=ab\r\nNul=a\r\n"
              "Hex=02F8\r\n");
  }
}

// One line sits exactly at the limit of 254 characters and one goes beyond it. The excess must be
// dropped; if it became a line of its own, the count of 4 lines (two comments, the header and A)
// would grow.
TEST_F(ConfuTest, LongLinesKeep254CharactersAndAddNoLines) {
  const std::string L254 = ";" + std::string(253, 'a');
  const std::string L300 = ";" + std::string(299, 'b');
  Write(P("l.INI"), L254 + "\r\n" + L300 + "\r\n[S]\r\nA=1\r\n");
  int32_t A = 0;
  AddGlobalVar("S", "A", &A, 'l');
  const std::string Expected = L254 + "\r\n" + L300.substr(0, 254) + "\r\n[S]\r\nA=1\r\n";
  for (int Round = 0; Round < 3; ++Round) {
    ConfigInit(P("l.INI"));
    EXPECT_EQ(A, 1);
    EXPECT_EQ(Config->Lines()->size(), 4u);
    ConfigDone();
    EXPECT_EQ(Read(P("l.INI")), Expected) << "round " << Round;
  }
}

TEST_F(ConfuTest, FileTextIsSplitAsTheLinesAreRead) {
  using Strs = std::vector<std::string>;
  // The last line feed opens no further line, so "\r\n\n \n" gives three lines and an empty text
  // none. A lone CR after the last line feed does count as a line, and because the CR is dropped
  // it is held as a blank.
  struct {
    const char* What;
    std::string Text;
    Strs Lines;
  } Cases[] = {
      {"empty file", "", {}},
      {"CR LF and a last line without it", "a=1\r\nb", {"a=1", "b"}},
      {"empty lines held as a blank", "\r\n\n \n", {" ", " ", " "}},
      {"CR anywhere is dropped", "x\ry=\r1\r\n\r", {"xy=1", " "}},
      {"long line cut to 254", std::string(300, 'q') + "\nz", {std::string(254, 'q'), "z"}},
      {"NUL kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const auto& C : Cases) EXPECT_EQ(ConfigLinesFromText(C.Text), C.Lines) << C.What;
}

TEST_F(ConfuTest, InterruptedSaveIsRecoveredFromTheTemporaryFile) {
  // The count fits: "[S]" with its line end is 5 bytes and "A=42" with its own is 6, together 11.
  Write(P("app.I$$"), "[S]\r\nA=42\r\n;I$$ 11\r\n");  // complete: its completion line counts 11 bytes
  int32_t A = 0;
  AddGlobalVar("S", "A", &A, 'l');
  ConfigInit(P("app.exe"));
  EXPECT_EQ(A, 42);
  EXPECT_EQ(Config->GetName(), P("app.INI"));
  EXPECT_TRUE(Config->Found());
  EXPECT_FALSE(FileSys::FileExists(P("app.I$$")));
  // The completion line must be cut off before the temporary file becomes the real one, or it
  // would remain in the configuration as a comment.
  EXPECT_EQ(Read(P("app.INI")), "[S]\r\nA=42\r\n");
  ConfigDone();

  // Beside a file of its own name the temporary file is ignored (and replaced at the next save).
  Write(P("app.I$$"), "[S]\r\nA=7\r\n");
  // A keeps 42 although the temporary file says 7, since an existing "app.INI" takes precedence.
  ConfigInit(P("app.exe"));
  EXPECT_EQ(A, 42);
  A = 43;
  ConfigDone();
  EXPECT_EQ(Read(P("app.INI")), "[S]\r\nA=43\r\n");
  EXPECT_FALSE(FileSys::FileExists(P("app.I$$")));
}

// The save re-reads the disk and applies just the lines this process changed. A=10 replaces A=1, B
// stays at the other writer's 3 although 2 was read here, and the foreign section survives.
TEST_F(ConfuTest, SavingKeepsWhatAnotherWriterPutInTheFile) {
  Write(P("m.INI"), "[S]\r\nA=1\r\nB=2\r\n");
  int32_t A = 0, B = 0, C = 3;
  AddGlobalVar("S", "A", &A, 'l');
  AddGlobalVar("S", "B", &B, 'l');
  ConfigInit(P("m.INI"));
  // Meanwhile another writer changes a key this process leaves alone and adds a section.
  Write(P("m.INI"), "[S]\r\nA=1\r\nB=3\r\n \r\n[Main.Edit1]\r\nText=hello\r\n");
  A = 10;
  // The key is not among the lines in memory, so C keeps 3 and is written as a new line, above the
  // blank line that the other writer added after the section.
  AddGlobalVar("S", "C", &C, 'l');
  ConfigDone();
  EXPECT_EQ(Read(P("m.INI")), "[S]\r\nA=10\r\nB=3\r\nC=3\r\n \r\n[Main.Edit1]\r\nText=hello\r\n");
}

// With Config present, registering a variable also reads it, so its value is replaced as soon as
// AddGlobalVar returns and not at some later step.
TEST_F(ConfuTest, VariableRegisteredAfterInitReadsItsKeyAtOnce) {
  Write(P("r.INI"), "[Log]\r\nLogDir=X\\\r\nCb=val\r\n");
  ConfigInit(P("r.INI"));
  TShortString255 LogDir = "LOG\\";
  AddGlobalVar("Log", "LogDir", &LogDir, 's');
  EXPECT_EQ(LogDir, "X\\");
  AddGlobalVar("Log", "LogDir", &Callback);  // already registered: not read again
  EXPECT_EQ(CallbackRead, "");
  AddGlobalVar("Log", "Cb", &Callback);
  EXPECT_EQ(CallbackRead, "val");
  EXPECT_TRUE(Errors.empty());
  ConfigDone();
  // The callback supplies the text on saving, so "val" is replaced by "CB:CB", while the refused
  // second registration leaves LogDir's line as it was.
  EXPECT_EQ(Read(P("r.INI")), "[Log]\r\nLogDir=X\\\r\nCb=CB:CB\r\n");
}

TEST_F(ConfuTest, DirectAccessReadsWritesAndFlushes) {
  int32_t V = 5;
  ConfigReadWriteValue(rwWrite, "S", "V", &V, 'l');  // no configuration: nothing
  EXPECT_FALSE(SaveConfigVar("S", "V", &V, 'l'));
  EXPECT_FALSE(FileSys::FileExists(P("d.INI")));

  Write(P("d.INI"), "[S]\r\nV=1\r\nF=2\r\nE=3\r\n");
  ConfigInit(P("d.INI"));
  ConfigReadWriteValue(rwRead, "S", "V", &V, 'l');
  EXPECT_EQ(V, 1);
  // The cast selects the void* overload; a bare nullptr would fit the char* one equally well and
  // not compile.
  ConfigReadWriteValue(rwRead, "S", "V", static_cast<void*>(nullptr), 'l');
  bool Flag = false;
  ConfigReadWriteValue(rwRead, "S", "E", Flag);  // 3 is no Boolean
  EXPECT_FALSE(Flag);
  TTestMode Mode = tmOne;
  ConfigReadWriteValue(rwRead, "S", "F", Mode);
  EXPECT_EQ(Mode, tmThree);
  // The value 3 is above the largest ordinal 2, so the variable keeps tmThree from the read
  // before.
  ConfigReadWriteValue(rwRead, "S", "E", Mode);
  EXPECT_EQ(Mode, tmThree);

  V = 20;
  ConfigReadWriteValue(rwWrite, "S", "V", &V, 'l');
  EXPECT_EQ(Read(P("d.INI")), "[S]\r\nV=1\r\nF=2\r\nE=3\r\n");  // in memory only
  // A value newer than the pending 20, so the flushed file shows that a later write replaces the
  // line held in memory. The bracketed "[S]" below names the same section as "S".
  V = 21;
  ConfigReadWriteValue(rwWriteFlush, "[S]", "V", &V, 'l');
  EXPECT_EQ(Read(P("d.INI")), "[S]\r\nV=21\r\nF=2\r\nE=3\r\n");
  EXPECT_TRUE(Config->IsOpen());
  int32_t N = 4;
  EXPECT_TRUE(SaveConfigVar("T", "N", &N, 'l'));
  EXPECT_EQ(Read(P("d.INI")), "[S]\r\nV=21\r\nF=2\r\nE=3\r\n \r\n[T]\r\nN=4\r\n");
  char Buf[4] = "abc";
  // The text is taken at the time of the call: the buffer is overwritten with "21" just after, yet
  // the final file holds "P=abc".
  ConfigReadWriteValue(rwWrite, "T", "P", Buf, sizeof Buf);
  ConfigReadWriteValue(rwRead, "S", "V", Buf, sizeof Buf);
  EXPECT_STREQ(Buf, "21");
  ConfigDone();
  EXPECT_EQ(Read(P("d.INI")), "[S]\r\nV=21\r\nF=2\r\nE=3\r\n \r\n[T]\r\nN=4\r\nP=abc\r\n");
}

TEST_F(ConfuTest, ReadingOnlyWhenTheFileWasFound) {
  ConfigInit(P("none.INI"));
  int32_t V = 5;
  ConfigReadWriteValue(rwRead, "S", "V", &V, 'l');
  EXPECT_EQ(V, 5);
  // Writing does not depend on the file having been found, unlike reading; this is how a new file
  // gets its first lines.
  ConfigReadWriteValue(rwWrite, "S", "V", &V, 'l');
  // An empty key is found nowhere and never written.
  bool InSection = false;
  int Index = 0;
  EXPECT_FALSE(Config->FindConfigLine("S", "", InSection, Index));
  EXPECT_TRUE(InSection);
  // The lines in memory are the blank, "[S]" and "V=5", so 3 is the position after the last one,
  // where a new line of the section would go.
  EXPECT_EQ(Index, 3);
  ConfigReadWriteValue(rwWrite, "S", "", &V, 'l');
  ConfigDone();
  EXPECT_EQ(Read(P("none.INI")), " \r\n[S]\r\nV=5\r\n");
}

TEST_F(ConfuTest, WithoutSaveOnExitTheLinesAreDropped) {
  int32_t V = 5;
  AddGlobalVar("S", "V", &V, 'l');
  // Covers both sources of lines: the registered V and the directly written W are dropped, and no
  // file is created. ConfuStop sets the flag back for the next test.
  SaveConfigOnExit = false;
  ConfigInit(P("drop.INI"));
  ConfigReadWriteValue(rwWrite, "S", "W", &V, 'l');
  ConfigDone();
  EXPECT_FALSE(FileSys::FileExists(P("drop.INI")));
}

TEST_F(ConfuTest, EmptyNameLocatesTheFileBesideTheExecutable) {
  const std::string SavedModule = FileSys::GetModuleFileName();
  // The default name is built from the executable's name, so the test gives the process a module
  // path inside its own directory.
  FileSys::SetModuleFileName(P("prog"));
  std::string Name;
  // Even when nothing is found, the name comes back filled in, so the caller knows where a new
  // file would go.
  EXPECT_FALSE(GetConfigName(Name, ".INI"));
  EXPECT_EQ(Name, P("prog.INI"));
  Write(P("prog.INI"), "");
  // Moving to another directory separates the two places that are searched, which were the same
  // one until now.
  ASSERT_TRUE(FileSys::CreateDir(P("elsewhere")));
  ASSERT_TRUE(FileSys::SetCurrentDir(P("elsewhere")));
  Name = "";
  EXPECT_TRUE(GetConfigName(Name, ".INI"));  // found in the directory of the name
  EXPECT_EQ(Name, P("prog.INI"));
  Write(P("elsewhere/prog.INI"), "");
  Name = "";
  EXPECT_TRUE(GetConfigName(Name, ".INI"));  // the current directory comes first
  EXPECT_EQ(Name, P("elsewhere/prog.INI"));
  FileSys::SetModuleFileName(SavedModule);
}

TEST_F(ConfuTest, FileThatCouldNotBeReadIsNeverRewritten) {
  const std::string Original = "[S]\r\nA=1\r\n";
  Write(P("h.INI"), Original);
  int32_t A = 5;
  AddGlobalVar("S", "A", &A, 'l');
  std::vector<int32_t> Hs;
  // Takes every handle Iou has, so ConfigInit cannot open the file and records -7 instead of
  // raising.
  for (int i = 0; i < Iou::IOMaxHandles; ++i) {
    int32_t H = 0;
    ASSERT_EQ(Iou::IOInit(P("h" + std::to_string(i)), Iou::ioCreate, H), Iou::ioOK);
    Hs.push_back(H);
  }
  ConfigInit(P("h.INI"));
  EXPECT_EQ(A, 5);
  EXPECT_EQ(Config->Result(), -7);
  EXPECT_TRUE(Config->Lines()->empty());
  // Even with handles free again at the save, the variables were never read: no rewrite.
  for (int32_t& H : Hs) Iou::IODone(H);
  A = 6;
  // Must not raise, and must not write: the lines are empty because the read failed, and saving
  // them would replace the user's settings with defaults.
  ConfigDone();
  EXPECT_EQ(Read(P("h.INI")), Original);
  EXPECT_FALSE(FileSys::FileExists(P("h.I$$")));
}

TEST_F(ConfuTest, FileThatCannotBeOpenedFailsInitAndStaysUntouched) {
  const std::string Original = "[S]\r\nA=1\r\n";
  Write(P("x.INI"), Original);
  // The exclusive share mode makes the open inside ConfigInit fail. A file that exists but cannot
  // be opened raises, and no half-built Config or Start may remain.
  System::TOwned<Classes::TFileStream> Holder(
      Classes::TFileStream::Create(P("x.INI"), Classes::fmOpenRead | Classes::fmShareExclusive));
  EXPECT_THROW(ConfigInit(P("x.INI")), SysUtils::EFOpenError);
  EXPECT_EQ(Config, nullptr);
  EXPECT_EQ(Start, nullptr);
  EXPECT_EQ(FileSys::GetCurrentDir(), Tmp.Path());
  Holder.reset();
  EXPECT_EQ(Read(P("x.INI")), Original);
}

TEST_F(ConfuTest, FailedSaveRaisesFromConfigDoneAndIsReportedByTheDestructor) {
  ASSERT_EQ(::mkdir(P("s.I$$").c_str(), 0755), 0);  // the temporary file cannot be created
  Write(P("s.INI"), "[S]\r\nA=1\r\n");
  int32_t A = 2;
  AddGlobalVar("S", "A", &A, 'l');
  ConfigInit(P("s.INI"));
  // ConfigInit has already replaced A's 2 by the 1 from the file, so this also shows that a save
  // is attempted when no value has changed.
  EXPECT_THROW(ConfigDone(), SysUtils::EFCreateError);
  EXPECT_EQ(Config, nullptr);
  EXPECT_EQ(Read(P("s.INI")), "[S]\r\nA=1\r\n");

  ConfigInit(P("s.INI"));
  // The pointer is taken out of the global so that Free runs the destructor without ConfigDone. A
  // destructor must not let the exception out, so the same failure arrives as one SysError text.
  TConfig* C = Config;
  Config = nullptr;
  C->Free();  // must not raise
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("s.I$$"), std::string::npos);
  EXPECT_EQ(Read(P("s.INI")), "[S]\r\nA=1\r\n");
}

// The execution log as the link delivers its lines.
struct TLogCapture : Links::TExeLogTarget {
  std::vector<std::string> Lines;
  // Connected for as long as the object lives; the destructor disconnects it so that the link is
  // not left with a pointer to a dead object.
  TLogCapture() { Links::ConnectExeLog(this); }
  ~TLogCapture() override { Links::DisconnectExeLog(this); }
  void ExeLogLine(const std::string& Msg) override { Lines.push_back(Msg); }
  void ExeLogError(const std::string& Msg) override { Lines.push_back("ERR: " + Msg); }
};

TEST_F(ConfuTest, IncompleteTemporaryFileIsRemovedAndLogged) {
  // The sections and keys take 5 + 6 + 5 = 16 bytes, matching the completion line. Every shorter
  // prefix must be refused, including one that lacks just the final line feed.
  const std::string Complete = "[S]\r\nA=42\r\nB=1\r\n;I$$ 16\r\n";
  std::size_t Length = 0;
  ASSERT_TRUE(TempFileComplete(Complete, Length));
  EXPECT_EQ(Length, 16u);
  // Whatever a crash cut off, no shorter file passes for complete.
  for (std::size_t Cut = 0; Cut < Complete.size(); ++Cut)
    EXPECT_FALSE(TempFileComplete(Complete.substr(0, Cut), Length)) << "cut at " << Cut;
  // A number alone is not enough. The fourth text has trailing letters in its count, and in the
  // last one 5 is the right count for "[S]" and its line end, but another line follows.
  struct {
    const char* What;
    std::string Data;
  } Cases[] = {
      {"cut in the middle of a line", "[S]\r\nA=4"},
      {"cut at a line end", "[S]\r\nA=42\r\n"},
      {"count that does not match", "[S]\r\nA=42\r\n;I$$ 10\r\n"},
      {"count that is no number", "[S]\r\nA=42\r\n;I$$ 1x\r\n"},
      {"completion line not last", "[S]\r\n;I$$ 5\r\nA=42\r\n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_FALSE(TempFileComplete(C.Data, Length));
    // Created anew for every case, so the single expected log line belongs to this case alone.
    TLogCapture Log;
    Write(P("cut.I$$"), C.Data);
    int32_t A = 5;
    AddGlobalVar("S", "A", &A, 'l');
    ConfigInit(P("cut.exe"));
    EXPECT_EQ(A, 5);
    EXPECT_FALSE(Config->Found());
    EXPECT_FALSE(FileSys::FileExists(P("cut.I$$")));
    ASSERT_EQ(Log.Lines.size(), 1u);
    EXPECT_NE(Log.Lines[0].find("cut.I$$"), std::string::npos) << Log.Lines[0];
    // A save would create "cut.INI", and the next case's temporary file would then be ignored
    // instead of being checked. The flag is set in every round because ConfuStop resets it.
    SaveConfigOnExit = false;
    ConfigDone();
    // Clears the table, which still holds the address of this round's A. Otherwise the first
    // registration would win in the next round and the new A would not be read.
    ConfuStop();
  }
}

TEST_F(ConfuTest, KeyMatchesOnlyTheWholeNameBeforeTheEqualsSign) {
  // Blanks and tabs are accepted between the key and "=", but a blank in front of the key makes it
  // a different one, and a line without "=" matches no key.
  struct {
    const char* Line;
    bool Matches;
  } Cases[] = {
      {"Port=5", true},         {"PORT=5", true},       {"Port  =5", true},   {"Port\t=5", true},
      {"PortLogging=3", false}, {"Por=5", false},       {" Port=5", false},   {"Port", false},
      {"PortX", false},         {"Port 1=5", false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Line);
    Write(P("k.INI"), std::string("[Log]\r\n") + C.Line + "\r\n");
    int32_t Port = 9;
    AddGlobalVar("Log", "Port", &Port, 'l');
    ConfigInit(P("k.INI"));
    EXPECT_EQ(Port, C.Matches ? 5 : 9);
    Port = 8;
    ConfigDone();
    // A match is rewritten in the registered form, so "PORT=5" becomes "Port=8". Without a match
    // the old line stays and the key is added below it.
    EXPECT_EQ(Read(P("k.INI")), C.Matches ? std::string("[Log]\r\nPort=8\r\n")
                                          : std::string("[Log]\r\n") + C.Line + "\r\nPort=8\r\n");
    ConfuStop();
  }
  // A hand-written key longer than 20 characters is the key cut to 20.
  Write(P("k.INI"), "[D]\r\nVexaPointTimeInterval=12\r\n");
  int32_t V = 0;
  AddGlobalVar("D", "VexaPointTimeInterval", &V, 'l');
  ConfigInit(P("k.INI"));
  EXPECT_EQ(V, 12);
  ConfigDone();
}

// The destructor must clear the global itself, so that the later ConfigDone and ConfuStop do not
// touch a freed object. It also saves, which is why the file exists at the end.
TEST_F(ConfuTest, FreeingTheConfigurationEmptiesTheGlobal) {
  ConfigInit(P("f.INI"));
  Config->Free();
  EXPECT_EQ(Config, nullptr);
  EXPECT_FALSE(ConfigOpen());
  ConfigDone();
  ConfuStop();
  EXPECT_TRUE(FileSys::FileExists(P("f.INI")));
}

TEST_F(ConfuTest, FailedSaveRaisesAndLeavesTheFileAsItWas) {
  // A directory where the file should be.
  ASSERT_EQ(::mkdir(P("dir.INI").c_str(), 0755), 0);
  int32_t A = 2;
  AddGlobalVar("S", "A", &A, 'l');
  ConfigInit(P("dir.INI"));
  EXPECT_THROW(ConfigDone(), SysUtils::EWriteError);
  EXPECT_TRUE(FileSys::DirectoryExists(P("dir.INI")));
  EXPECT_FALSE(FileSys::FileExists(P("dir.I$$")));
  ConfigInit(P("dir.INI"));
  Config->Free();  // reported, not raised
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("dir.INI"), std::string::npos) << Errors[0];

  // A full disk (the file-size limit of a child process stands in for it).
  const std::string Original = "[S]\r\nA=1\r\n";
  Write(P("full.INI"), Original);
  // The size limit applies to a whole process, so it is set in a child and the test process stays
  // able to write.
  const pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    // The exit code carries the result to the parent: 0 for the expected EWriteError, 2 for no
    // error, 3 for another one. The child leaves through _exit, so it does not run the fixture's
    // cleanup or the rest of the tests.
    int Code = 1;
    try {
      ::signal(SIGXFSZ, SIG_IGN);
      // The original text has 10 bytes and fits, but the new one adds a line of 101 characters and
      // fails. SIGXFSZ is ignored because it would otherwise end the child before the failed write
      // could be reported.
      const rlimit Limit{16, 16};
      ::setrlimit(RLIMIT_FSIZE, &Limit);
      TShortString255 Long = std::string(100, 'x');
      AddGlobalVar("S", "Long", &Long, 's');
      ConfigInit(P("full.INI"));
      ConfigDone();
      Code = 2;  // no error
    } catch (const SysUtils::EWriteError&) {
      Code = 0;
    } catch (...) {
      Code = 3;
    }
    ::_exit(Code);
  }
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 0) << "2: no error, 3: another error";
  EXPECT_EQ(Read(P("full.INI")), Original);
  EXPECT_FALSE(FileSys::FileExists(P("full.I$$")));
}

TEST_F(ConfuTest, ReadOnlyFileIsNotReplaced) {
  const std::string Original = "[S]\r\nA=1\r\n";
  Write(P("ro.INI"), Original);
  // On POSIX a rename needs permission on the directory, not on the file it replaces, so the
  // file's mode alone would not stop the replacement. The save itself has to refuse.
  ASSERT_EQ(::chmod(P("ro.INI").c_str(), 0444), 0);
  int32_t A = 1;
  AddGlobalVar("S", "A", &A, 'l');
  ConfigInit(P("ro.INI"));
  A = 2;
  EXPECT_THROW(ConfigDone(), SysUtils::EFCreateError);
  EXPECT_EQ(FileSys::LastError(), 5);
  EXPECT_EQ(Read(P("ro.INI")), Original);
  EXPECT_FALSE(FileSys::FileExists(P("ro.I$$")));
}

// The rename puts a new file in place of the old one, so its mode must be copied; otherwise a
// private 0600 file could become readable by others after a save.
TEST_F(ConfuTest, SaveKeepsTheModeOfTheFileItReplaces) {
  for (const mode_t Mode : {mode_t(0600), mode_t(0640), mode_t(0604)}) {
    SCOPED_TRACE(Mode);
    Write(P("mode.INI"), "[S]\r\nA=1\r\n");
    ASSERT_EQ(::chmod(P("mode.INI").c_str(), Mode), 0);
    int32_t A = 1;
    AddGlobalVar("S", "A", &A, 'l');
    ConfigInit(P("mode.INI"));
    A = 2;
    ConfigDone();
    EXPECT_EQ(Read(P("mode.INI")), "[S]\r\nA=2\r\n");
    struct stat St {};
    ASSERT_EQ(::stat(P("mode.INI").c_str(), &St), 0);
    // The mask leaves out the file type bits, which stat returns in the same field.
    EXPECT_EQ(St.st_mode & 07777, Mode);
    ConfuStop();
  }
}

TEST_F(ConfuTest, IniFileHeldOpenDoesNotUndoTheConfigurationsSave) {
  Write(P("held.INI"), " \r\n[S]\r\nA=1\r\n");
  // Opened before the save, so this object has seen A=1. Its update must add its own section to
  // the file as it now stands and not write back the old A.
  IniFiles::TIniFile Held(P("held.INI"));
  int32_t A = 1;
  AddGlobalVar("S", "A", &A, 'l');
  ConfigInit(P("held.INI"));
  A = 2;
  ConfigDone();
  Held.WriteString("Main.Edit1", "Left", "8");
  Held.UpdateFile();
  // The two writers mark the gap between sections differently: the configuration writes a line
  // with one blank, TIniFile an empty line.
  EXPECT_EQ(Read(P("held.INI")), " \r\n[S]\r\nA=2\r\n\r\n[Main.Edit1]\r\nLeft=8\r\n");
}

// Writers in other processes: configurations and INI files of the same file, each adding
// keys of its own round after round, wait for each other's lock and lose nothing.
TEST_F(ConfuTest, SecondWriterWaitsForTheLockAndLosesNoKey) {
  const std::string Name = P("two.INI");
  Write(Name, " \r\n[Shared]\r\nX=0\r\n");
  constexpr int Writers = 4;
  constexpr int Rounds = 40;
  std::vector<pid_t> Children;
  for (int W = 0; W < Writers; ++W) {
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      int Code = 0;
      try {
        const std::string Section = "P" + std::to_string(W);
        for (int32_t R = 0; R < Rounds; ++R) {
          const std::string Key = "K" + std::to_string(R);
          // Even writers go through the configuration and odd ones through TIniFile, so the test
          // holds only if both respect the same lock on the same file.
          if (W % 2 == 0) {
            ConfigInit(Name);
            ConfigReadWriteValue(rwWrite, Section, Key, &R, 'l');
            ConfigDone();
          } else {
            IniFiles::TIniFile Ini(Name);
            Ini.WriteInteger(Section, Key, R);
          }
        }
      } catch (...) {
        Code = 1;
      }
      ::_exit(Code);
    }
    Children.push_back(Child);
  }
  // All children must have ended before the file is examined, or a save still under way could look
  // like a lost key.
  for (const pid_t Child : Children) {
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "a writer failed";
  }
  const std::string Text = Read(Name);
  const std::vector<std::string> Lines = ConfigLinesFromText(Text);
  IniFiles::TMemIniFile Ini(Name);
  int Lost = 0;
  // The default -1 is never a written value, so a missing key cannot pass for one; with 0 as
  // default the loss of K0 would go unnoticed.
  for (int W = 0; W < Writers; ++W)
    for (int R = 0; R < Rounds; ++R)
      if (Ini.ReadInteger("P" + std::to_string(W), "K" + std::to_string(R), -1) != R) ++Lost;
  EXPECT_EQ(Lost, 0);
  EXPECT_EQ(Ini.ReadString("Shared", "X", "?"), "0");
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\n') {
      ASSERT_TRUE(i > 0 && Text[i - 1] == '\r') << "LF alone at " << i;
    }
  }
  EXPECT_FALSE(FileSys::FileExists(P("two.I$$")));
  // Three lines from the start, then for each of the 4 writers a separating line, a header and 40
  // keys: 3 + 4 * 42 = 171. A duplicated key or header would raise the count even though no key is
  // lost.
  EXPECT_EQ(Lines.size(), std::size_t(3 + Writers * (Rounds + 2)));
}

TEST_F(ConfuTest, CountedOpenAndCloseAndTheStartDirectory) {
  int32_t A = 1;
  AddGlobalVar("S", "A", &A, 'l');
  ConfigInit(P("c.INI"));
  EXPECT_TRUE(Config->IsOpen());
  EXPECT_EQ(Config->OpenCount(), 0);
  EXPECT_TRUE(ConfigOpen());
  // ConfigInit leaves the lines open with a count of 0. The first ConfigOpen also counts that
  // opening, so it gives 2, and two ConfigClose calls are needed before the file is written and
  // the lines are dropped.
  EXPECT_EQ(Config->OpenCount(), 2);
  EXPECT_TRUE(ConfigClose());
  EXPECT_TRUE(Config->IsOpen());
  EXPECT_FALSE(FileSys::FileExists(P("c.INI")));
  // Puts the registered variables into the lines, from which the closing call below writes the
  // file.
  Config->Write();
  EXPECT_TRUE(ConfigClose());
  EXPECT_FALSE(Config->IsOpen());
  EXPECT_EQ(Read(P("c.INI")), " \r\n[S]\r\nA=1\r\n");
  EXPECT_TRUE(ConfigOpen());
  EXPECT_EQ(Config->OpenCount(), 1);
  ASSERT_TRUE(FileSys::CreateDir(P("sub")));
  // Start recorded the directory when Config was created, and destroying Config makes it current
  // again, whatever the program switched to meanwhile.
  ASSERT_TRUE(FileSys::SetCurrentDir(P("sub")));
  ConfigDone();
  EXPECT_EQ(FileSys::GetCurrentDir(), Tmp.Path());
  EXPECT_FALSE(ConfigOpen());
  EXPECT_FALSE(ConfigClose());
}

// A variable in a new section needs two entries, header and variable, and both must fit or neither
// is added. With one entry left, "y" in [B] is refused without leaving an empty header, and "w" in
// the existing [A] can still use the entry.
TEST_F(ConfuTest, FullTableRefusesThroughSysErrorAndLosesNoEntry) {
  int32_t X = 0, Y = 0, Z = 0, W = 0;
  TVarRecord Three[3];
  ConfigSetGlobals(Three, 3);
  AddGlobalVar("A", "x", &X, 'l');
  AddGlobalVar("B", "y", &Y, 'l');  // a header would take the last entry, its variable none
  AddGlobalVar("A", "w", &W, 'l');
  EXPECT_EQ(Three[2].Name, "w");
  AddGlobalVar("A", "z", &Z, 'l');
  AddGlobalVar("C", "z", &Z, 'l');
  // The texts differ by case: the first two name the variable that did not fit, while the last
  // comes from a new section meeting a table with no entry left.
  EXPECT_EQ(Errors, (std::vector<std::string>{"Too many global config vars.y ignored.",
                                              "Too many global config vars.z ignored.",
                                              "No more space for global Config vars!!."}));
  Errors.clear();

  TVarRecord Four[4];
  ConfigSetGlobals(Four, 4);
  AddGlobalVar("A", "x", &X, 'l');
  AddGlobalVar("B", "y", &Y, 'l');
  AddGlobalVar("A", "w", &W, 'l');  // would push "y" out of the table
  EXPECT_EQ(Four[3].Name, "y");
  EXPECT_EQ(Errors, std::vector<std::string>{"Too many global config vars.w ignored."});
  Errors.clear();

  TVarRecord Five[5];
  ConfigSetGlobals(Five, 5);
  AddGlobalVar("A", "x", &X, 'l');
  AddGlobalVar("B", "y", &Y, 'l');
  AddGlobalVar("A", "w", &W, 'l');
  AddGlobalVar("A", "x", &Y, 'b');  // the first registration wins
  // A variable joins its own section, so "w" is inserted after "x" and moves "[B]" and "y" one
  // entry further.
  const char* Names[] = {"[A]", "x", "w", "[B]", "y"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Five[i].Name, Names[i]) << i;
  EXPECT_EQ(Five[1].Address, &X);
  EXPECT_EQ(Five[1].VarType, 'l');
  EXPECT_TRUE(Errors.empty());

  // Registrations that cannot be kept safely.
  AddGlobalVar("A", "", &X, 'l');
  AddGlobalVar("A", "p", &X, 'p');
  AddGlobalVar("A", "m", &X, 'm');
  // Three calls leave two reports. Type "p" needs a capacity and type "m" a procedure, and the
  // void* overload can pass neither.
  EXPECT_EQ(Errors.size(), 2u);
}

// ---- Conversions

TEST_F(ConfuTest, IntegerTextsStoreTheirLowBitsOrNothing) {
  // Numbers wider than the variable keep their low bits: 300 - 256 = 44 for a byte, 70000 - 65536
  // = 4464 for 16 bits. The range check sees the whole number first, so "256" with maximum 1 is
  // refused although its low byte is 0. For type "l", decimal 2147483648 is refused but
  // "$FFFFFFFF" is taken as a bit pattern and gives -1.
  struct {
    char Type;
    const char* Text;
    int32_t MaxValue;
    int64_t Expect;  // 99999 = unchanged
  } Cases[] = {
      {'b', "300", vmAnyByte, 44},   {'b', " 7 ", vmAnyByte, 7},    {'b', "-1", vmAnyByte, 255},
      {'b', "$1F", vmAnyByte, 31},   {'b', "x", vmAnyByte, 99999},  {'b', "1", 1, 1},
      {'b', "2", 1, 99999},          {'b', "256", 1, 99999},        {'b', "2", 2, 2},
      {'i', "-5", vmAnyByte, -5},    {'i', "70000", vmAnyByte, 4464}, {'i', "$FFFF", vmAnyByte, -1},
      {'w', "65536", vmAnyByte, 0},  {'w', "-1", vmAnyByte, 65535},  {'w', "+12", vmAnyByte, 12},
      {'l', "2147483647", vmAnyByte, 2147483647}, {'l', "-2147483648", vmAnyByte, -2147483648LL},
      {'l', "2147483648", vmAnyByte, 99999}, {'l', "12abc", vmAnyByte, 99999}, {'l', "$FFFFFFFF", vmAnyByte, -1},
      {'l', "", vmAnyByte, 99999},   {'l', "-", vmAnyByte, 99999},  {'l', "$", vmAnyByte, 99999},
      {'h', "02f8", vmAnyByte, 0x2F8},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(1, C.Type) + " \"" + C.Text + "\"");
    int64_t Got = 0;
    switch (C.Type) {
      case 'b': {
        // The marker 99 appears in none of the expected results, so finding it again means that
        // nothing was stored.
        uint8_t V = 99;
        StrToVar(C.Text, &V, 'b', 0, C.MaxValue);
        Got = V == 99 ? 99999 : V;
        break;
      }
      case 'i': {
        int16_t V = 99;
        StrToVar(C.Text, &V, 'i');
        Got = V == 99 ? 99999 : V;
        break;
      }
      case 'w':
      case 'h': {
        uint16_t V = 99;
        StrToVar(C.Text, &V, C.Type);
        Got = V == 99 ? 99999 : V;
        break;
      }
      default: {
        int32_t V = 99;
        StrToVar(C.Text, &V, 'l');
        Got = V == 99 ? 99999 : V;
        break;
      }
    }
    EXPECT_EQ(Got, C.Expect);
  }
}

TEST_F(ConfuTest, RealTextsAndTheDefaultRealFormat) {
  // The accepted forms include the module's own output with its leading blank. A decimal comma,
  // "inf", "nan" and hexadecimal are refused, although the C library's strtod would accept the
  // last three.
  struct {
    const char* Text;
    bool Converts;
    double Value;
  } Reads[] = {
      {"40", true, 40},       {" 5.00000000000000E-0001", true, 0.5}, {"-1.5E+0003", true, -1500},
      {".5", true, 0.5},      {"+2.", true, 2},   {"1,5", false, 0}, {"inf", false, 0}, {"nan", false, 0},
      {"1e", false, 0},       {"", false, 0},     {"0x10", false, 0},
  };
  for (const auto& R : Reads) {
    SCOPED_TRACE(R.Text);
    double D = 99;
    StrToVar(R.Text, &D, 'r');
    EXPECT_EQ(D, R.Converts ? R.Value : 99);
  }
  float F = 3;
  // The largest float is about 3.4e38, so the text is a valid number but does not fit; the
  // variable keeps 3 instead of becoming infinite.
  StrToVar("1e39", &F, 'g');  // too big for 4 bytes
  EXPECT_EQ(F, 3);
  StrToVar("1e3", &F, 'g');
  EXPECT_EQ(F, 1000);

  // Fifteen significant digits are written, so the 18-digit value is rounded to 1.23456789012346.
  // The exponent has a sign and four digits, and the first character is a blank or a minus.
  struct {
    double Value;
    const char* Text;
  } Writes[] = {
      {40, " 4.00000000000000E+0001"},   {0.5, " 5.00000000000000E-0001"}, {-1500, "-1.50000000000000E+0003"},
      {0, " 0.00000000000000E+0000"},    {1e-300, " 1.00000000000000E-0300"},
      {123456789012345678.0, " 1.23456789012346E+0017"},
  };
  for (const auto& W : Writes) EXPECT_EQ(VarToStr(&W.Value, 'r'), W.Text);
  F = 40;
  EXPECT_EQ(VarToStr(&F, 'g'), " 4.00000000000000E+0001");
}

TEST_F(ConfuTest, TextTypesAndUnknownLetters) {
  char Small[5] = "zzzz";
  // Leading blanks go before the text is cut to the four characters that fit, so the result is
  // "ABCD" and not two blanks and "AB".
  StrToVar("  ABCDEFG ", Small, 'p', sizeof Small);
  EXPECT_STREQ(Small, "ABCD");
  StrToVar("Q", Small, 'p');  // no capacity: refused
  EXPECT_STREQ(Small, "ABCD");
  char C = 'k';
  StrToVar("  Qx", &C, 'c');
  EXPECT_EQ(C, 'Q');
  TShortString255 S;
  StrToVar(" a b ", &S, 's');
  EXPECT_EQ(S, "a b");
  MyLib::PString T;
  StrToVar("text", &T, 't');
  EXPECT_EQ(MyLib::GetString(T), "text");
  EXPECT_EQ(VarToStr(&T, 't'), "text");
  const uint16_t H = 0xBEEF;
  EXPECT_EQ(VarToStr(&H, 'h'), "BEEF");
  TShortString255 Long = std::string(200, 'q');
  EXPECT_EQ(VarToStr(&Long, 's').size(), 101u);
  // Drops whatever was reported so far, so that the comparison at the end covers the unknown
  // letters alone.
  Errors.clear();

  int32_t V = 1;
  StrToVar("5", &V, 'z');
  EXPECT_EQ(V, 1);
  // Type "m" is converted by its own procedure and has no text form here, so it is reported like
  // an unknown letter.
  EXPECT_EQ(VarToStr(&V, 'm'), "");
  EXPECT_EQ(Errors, (std::vector<std::string>{"Confu.StrToVar invalid pt", "Confu.VarToStr invalid pt"}));
}

TEST_F(ConfuTest, SectionNamesAreNormalised) {
  // A missing bracket is added on either side, and one that is there is not doubled. Eighteen
  // letters and two brackets fill the 20 characters exactly; with nineteen the closing bracket is
  // lost.
  struct {
    const char* In;
    const char* Out;
  } Cases[] = {
      {"", "[]"},           {"Log", "[Log]"},      {"[Log]", "[Log]"}, {"[Log", "[Log]"},
      {"Log]", "[Log]"},    {"[", "[]"},           {"ABCDEFGHIJKLMNOPQR", "[ABCDEFGHIJKLMNOPQR]"},
      {"ABCDEFGHIJKLMNOPQRS", "[ABCDEFGHIJKLMNOPQRS"},
  };
  for (const auto& C : Cases) EXPECT_EQ(NormalizeSection(C.In), C.Out) << C.In;
}

}  // namespace
