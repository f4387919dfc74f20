#include "vexalib/platform/IniFiles.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "vexalib/platform/FileLock.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/platform/SysUtils.h"

namespace {

using namespace vexa;
using namespace vexa::IniFiles;
using Strs = std::vector<std::string>;

class IniFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* Base = std::getenv("VEXALIB_TEST_TMP");
    std::string Templ = std::string(Base && *Base ? Base : "/tmp") + "/inifiles.XXXXXX";
    ASSERT_NE(::mkdtemp(Templ.data()), nullptr);
    FDir = Templ;
  }
  void TearDown() override {
    std::error_code Ec;
    std::filesystem::remove_all(FDir, Ec);
  }
  std::string Path(const std::string& Name) const { return FDir + "/" + Name; }
  static void Put(const std::string& Name, const std::string& Text) {
    std::ofstream F(Name, std::ios::binary);
    F << Text;
  }
  static std::string Get(const std::string& Name) {
    std::ifstream F(Name, std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    return S.str();
  }
  // A file with the given content, and its name.
  std::string File(const std::string& Text, const std::string& Name = "t.ini") {
    Put(Path(Name), Text);
    return Path(Name);
  }
  std::string FDir;
};

struct stat StatOf(const std::string& Name) {
  struct stat St {};
  EXPECT_EQ(::stat(Name.c_str(), &St), 0) << Name;
  return St;
}

// ---------------------------------------------------------------------------------------
// Reading

TEST_F(IniFilesTest, LookupIgnoresCaseAndReadsKeysTrimmedWithQuotesKept) {
  TMemIniFile Ini(File("[General]\n  Name  =  Alpha Beta  \nQuoted=\"a b\" \nEq=a=b\n[Other]\nName=Z\n"));
  EXPECT_EQ(Ini.ReadString("GENERAL", "name", "?"), "Alpha Beta");
  EXPECT_EQ(Ini.ReadString("general", "QUOTED", "?"), "\"a b\"");
  EXPECT_EQ(Ini.ReadString("General", "Eq", "?"), "a=b");
  EXPECT_EQ(Ini.ReadString("other", "NAME", "?"), "Z");
  Strs Sections, Keys, Values;
  Ini.ReadSections(Sections);
  Ini.ReadSection("GENERAL", Keys);
  Ini.ReadSectionValues("general", Values);
  EXPECT_EQ(Sections, (Strs{"General", "Other"}));
  EXPECT_EQ(Keys, (Strs{"Name", "Quoted", "Eq"}));
  EXPECT_EQ(Values, (Strs{"Name=Alpha Beta", "Quoted=\"a b\"", "Eq=a=b"}));
}

TEST_F(IniFilesTest, MissingKeysSectionsAndFilesGiveTheDefault) {
  TIniFile Ini(File("[S]\nk=v\n"));
  EXPECT_EQ(Ini.ReadString("S", "none", "dflt"), "dflt");
  EXPECT_EQ(Ini.ReadString("none", "k", "dflt"), "dflt");
  EXPECT_EQ(Ini.ReadInteger("S", "none", 42), 42);
  EXPECT_EQ(Ini.ReadBool("none", "k", true), true);
  EXPECT_EQ(Ini.ReadFloat("S", "none", 2.5), 2.5);
  Strs Keys{"stale"};
  Ini.ReadSection("none", Keys);
  EXPECT_TRUE(Keys.empty());

  TIniFile Missing(Path("no-such.ini"));
  EXPECT_EQ(Missing.ReadString("S", "k", "dflt"), "dflt");
  Strs Sections{"stale"};
  Missing.ReadSections(Sections);
  EXPECT_TRUE(Sections.empty());
}

TEST_F(IniFilesTest, TypedReadsTakeTheDefaultForInvalidText) {
  struct TCase {
    const char* Text;
    int32_t Int;    // ReadInteger with default -99
    bool Bool;      // ReadBool with default true
    double Float;   // ReadFloat with default -99
  };
  const TCase Cases[] = {
      {"12", 12, true, 12},
      {"-7", -7, true, -7},
      {"0", 0, false, 0},
      {"$1F", 31, true, -99},
      {"0x1f", 31, true, -99},
      {"$FFFFFFFF", -1, true, -99},
      {"2147483647", 2147483647, true, 2147483647},
      {"-2147483648", -2147483647 - 1, true, -2147483648.0},
      {"2147483648", -99, true, 2147483648.0},
      {"12abc", -99, true, -99},
      {"abc", -99, true, -99},
      {"true", -99, true, -99},
      {"", -99, true, -99},
      {"1.5", -99, true, 1.5},
      {"-0.25", -99, true, -0.25},
      {"1e3", -99, true, 1000},
      {"1,5", -99, true, -99},
      {"1e400", -99, true, -99},
      {" 7 ", 7, true, 7},
  };
  for (const TCase& C : Cases) {
    TMemIniFile Ini(Path("typed.ini"));
    Ini.WriteString("S", "k", C.Text);
    EXPECT_EQ(Ini.ReadInteger("S", "k", -99), C.Int) << C.Text;
    EXPECT_EQ(Ini.ReadBool("S", "k", true), C.Bool) << C.Text;
    EXPECT_EQ(Ini.ReadFloat("S", "k", -99), C.Float) << C.Text;
    Ini.Clear();
  }
}

TEST_F(IniFilesTest, WrittenTextReadsBackAsTheFileWillGiveIt) {
  const std::string Name = Path("t.ini");
  {
    TIniFile Ini(Name);
    Ini.WriteString(" S ", " k ", "  v w  ");
    EXPECT_EQ(Ini.ReadString("s", "K", "?"), "v w");
    Ini.WriteString("S", "lines", "one\ntwo\r\n[Evil]\nx=1\n");
    EXPECT_EQ(Ini.ReadString("S", "lines", "?"), "one two  [Evil] x=1");
  }
  EXPECT_EQ(Get(Name), "[S]\nk=v w\nlines=one two  [Evil] x=1\n");
  TIniFile Ini(Name);
  Strs Sections;
  Ini.ReadSections(Sections);
  EXPECT_EQ(Sections, (Strs{"S"}));
  EXPECT_EQ(Ini.ReadString("S", "k", "?"), "v w");
}

TEST(IniText, NamesNoLineCanCarryRaiseAndChangeNothing) {
  // A key line that would read as a header, a comment or another key; a header that would
  // read as another name. Beside them, writes of the same kind that do read back.
  const std::string Text = "[A]\r\n[ B\xE6y!= |wo\r\nk=1\r\n";
  struct {
    const char* What;
    const char* Section;
    const char* Key;
    const char* Value;
    bool Raises;
  } Cases[] = {
      {"a '[' key of the file given a value with ']'", "A", "[ B\xE6y!", "v\x11[D]", true},
      {"the same key given a value without ']'", "A", "[ B\xE6y!", "v[D", false},
      {"a new key that is a header", "A", "[x]", "v", true},
      {"a new '[' key given a value with ']'", "A", "[x", "a]", true},
      {"a new '[' key given a plain value", "A", "[x", "a", false},
      {"a key holding '='", "A", "a=b", "v", true},
      {"a key that is a comment (;)", "A", ";c", "v", true},
      {"a key that is a comment (#)", "New", "#c", "v", true},
      {"a ']' in a new section's name", "a]b", "k", "v", true},
      {"a '[' at the start of a new section's name", "[a", "k", "v", false},
      {"a '=' in a new section's name", "a=b", "k", "v", false},
  };
  for (const auto& C : Cases) {
    TIniText Ini(Text);
    if (C.Raises) {
      EXPECT_THROW(Ini.WriteString(C.Section, C.Key, C.Value), EIniFileException) << C.What;
      EXPECT_EQ(Ini.Text(), Text) << C.What;
      continue;
    }
    Ini.WriteString(C.Section, C.Key, C.Value);
    TIniText Again(Ini.Text());
    EXPECT_EQ(Again.ReadString(C.Section, C.Key, "?"), C.Value) << C.What;
    EXPECT_EQ(Again.ReadString("A", "k", "?"), "1") << C.What;
  }
}

TEST_F(IniFilesTest, TypedWritesUseTheFileFormatWhateverTheFormatSettings) {
  const char Saved = SysUtils::FormatSettings.DecimalSeparator;
  SysUtils::FormatSettings.DecimalSeparator = ',';
  const std::string Name = Path("typed.ini");
  {
    TIniFile Ini(Name);
    Ini.WriteInteger("S", "Int", -12);
    Ini.WriteBool("S", "Yes", true);
    Ini.WriteBool("S", "No", false);
    Ini.WriteFloat("S", "Float", 1.5);
    Ini.WriteFloat("S", "Third", 1.0 / 3.0);
    Ini.WriteFloat("S", "Big", 1e20);
    EXPECT_EQ(Ini.ReadFloat("S", "Float", 0), 1.5);
    // Infinity and not-a-number read back as they are written.
    for (const double V : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
      Ini.WriteFloat("S", "NonFinite", V);
      const double Got = Ini.ReadFloat("S", "NonFinite", 0);
      if (std::isnan(V))
        EXPECT_TRUE(std::isnan(Got)) << Got;
      else
        EXPECT_EQ(Got, V);
    }
    Ini.DeleteKey("S", "NonFinite");
    Ini.UpdateFile();
  }
  const std::string Text = Get(Name);
  EXPECT_NE(Text.find("Int=-12\nYes=1\nNo=0\nFloat=1.5\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Big=1E20\n"), std::string::npos) << Text;
  {
    TIniFile Ini(Name);
    EXPECT_NEAR(Ini.ReadFloat("S", "Third", 0), 1.0 / 3.0, 1e-14);
  }
  SysUtils::FormatSettings.DecimalSeparator = Saved;
}

// ---------------------------------------------------------------------------------------
// Malformed input

TEST_F(IniFilesTest, MalformedInputIsReadWithoutHarm) {
  using namespace std::string_literals;
  struct TCase {
    std::string Text;
    const char* Section;
    const char* Key;
    const char* Expected;  // the value read, "?" for the default
  };
  const std::string Long(1 << 20, 'x');
  const TCase Cases[] = {
      {"k=before\n[S]\nj=v\n", "S", "k", "?"},       // keys before any header belong to no section
      {"k=before\n[S]\nj=v\n", "", "k", "?"},
      {"[S]\r\nk=v\r\nj=w\r\n", "S", "k", "v"},      // CRLF
      {"[S]\rk=v\rj=w", "S", "j", "w"},              // CR only, no final line end
      {"[S]\nk=v", "S", "k", "v"},                   // no final newline
      {"[S]\n\n\r\n\rk=v\n", "S", "k", "v"},         // mixed empty lines
      {"[S]\nk=a\0b\n"s, "S", "k", "a\0b"},          // NUL inside a value (checked below by length)
      {"[S]\n\0\0\nk=v\n"s, "S", "k", "v"},          // NUL-only line
      {"[S]\njunk line\nk=v\n", "S", "junk line", "?"},  // no '=': kept, not a key
      {"[S\nk=v\n", "S", "k", "?"},                  // no closing ']': no header
      {"  [ S ]  ; note\nk=v\n", "S", "k", "v"},     // blanks and text after the header
      {"[S]\n;k=v\n#j=w\n", "S", "k", "?"},          // comments are no keys
      {"[S]\n;k=v\n#j=w\n", "S", "#j", "?"},
      {"[S]\nk=first\nK=second\n", "S", "k", "first"},  // a repeated key: the first counts
      {"[S]\nk=first\n[s]\nk=second\n", "S", "k", "first"},  // a repeated section: the first counts
      {"[S]\n=v\n", "S", "", "v"},                   // an empty name is a name
      {"[]\nk=v\n", "", "k", "v"},
      {"[S]\nk=\n", "S", "k", ""},
      {"[S]\nk=" + Long + "\n", "S", "k", nullptr},  // overlong line (checked below)
      {"[" + Long + "]\nk=v\n", "S", "k", "?"},
      {"", "S", "k", "?"},
      {"\n\n\n", "S", "k", "?"},
      {"[S]\n\xff\xfe=\x80\n", "S", "\xff\xfe", "\x80"},
  };
  int N = 0;
  for (const TCase& C : Cases) {
    const std::string Name = File(C.Text, "m" + std::to_string(N++) + ".ini");
    TMemIniFile Ini(Name);
    const std::string Got = Ini.ReadString(C.Section, C.Key, "?");
    if (!C.Expected)
      EXPECT_EQ(Got, Long);
    else if (C.Text.find("a\0b"s) != std::string::npos)
      EXPECT_EQ(Got, "a\0b"s);
    else
      EXPECT_EQ(Got, C.Expected) << "input: " << C.Text.substr(0, 40);
    Strs Sections, Keys;
    Ini.ReadSections(Sections);
    for (const std::string& S : Sections) Ini.ReadSection(S, Keys);
  }
}

TEST_F(IniFilesTest, RandomTextReadsBackTheSameAfterWriting) {
  // Whatever the bytes, the text written gives the same sections and values when read again.
  std::mt19937 Rng(12345);
  const std::string Alphabet = std::string("[]=;# \t\r\nabAB\0\x80", 16);
  std::uniform_int_distribution<std::size_t> Pick(0, Alphabet.size() - 1), Len(0, 200);
  auto Dump = [](TMemIniFile& Ini) {
    Strs All, Sections, Values;
    Ini.ReadSections(Sections);
    for (const std::string& S : Sections) {
      Ini.ReadSectionValues(S, Values);
      All.push_back("[" + S + "]");
      All.insert(All.end(), Values.begin(), Values.end());
    }
    return All;
  };
  for (int Round = 0; Round < 300; ++Round) {
    std::string Text;
    for (std::size_t i = Len(Rng); i > 0; --i) Text.push_back(Alphabet[Pick(Rng)]);
    // Read and written back unchanged, the text is the same, byte for byte.
    ASSERT_EQ(TIniText(Text).Text(), Text) << "round " << Round;
    const std::string Name = File(Text, "r.ini");
    TMemIniFile Ini(Name);
    Strs Lines;
    Ini.GetStrings(Lines);
    TMemIniFile Again(Path("r2.ini"));
    Again.SetStrings(Lines);
    ASSERT_EQ(Dump(Ini), Dump(Again)) << "round " << Round;
    Again.Clear();
  }
}

TEST_F(IniFilesTest, AFileThatCannotBeReadRaisesEFOpenErrorNamingIt) {
  const std::string Name = Path("dir.ini");
  ASSERT_EQ(::mkdir(Name.c_str(), 0755), 0);
  try {
    TMemIniFile Ini(Name);
    FAIL() << "no exception";
  } catch (const SysUtils::EFOpenError& E) {
    EXPECT_NE(E.Message().find(Name), std::string::npos) << E.Message();
  }
  EXPECT_THROW(TIniFile{Name}, SysUtils::EFOpenError);
  // A path through a plain file names no file at all: the empty INI.
  const std::string Plain = File("x");
  TIniFile Through(Plain + "/sub.ini");
  EXPECT_EQ(Through.ReadString("S", "k", "?"), "?");
}

// ---------------------------------------------------------------------------------------
// Writing

TEST_F(IniFilesTest, WriteBackKeepsCommentsSpellingAndOrder) {
  const std::string Name = File(
      "; settings\n"
      "orphan=1\n"
      "\n"
      "[Main]\r\n"
      "# the port\r\n"
      "Port = COM1\r\n"
      "no equals sign\r\n"
      "Speed=9600\r\n"
      "\r\n"
      "; about Extra\r\n"
      "[Extra]\n"
      "A=1");
  {
    TIniFile Ini(Name);
    Ini.WriteString("MAIN", "PORT", "COM2");    // in place, spelling of the file kept
    Ini.WriteString("main", "Parity", "None");  // after the last key of its section
    Ini.WriteString("New", "Key", "v");         // a new section at the end
    Ini.WriteInteger("extra", "b", 2);
    EXPECT_EQ(Ini.ReadString("Main", "Port", "?"), "COM2");
  }
  EXPECT_EQ(Get(Name),
            "; settings\n"
            "orphan=1\n"
            "\n"
            "[Main]\r\n"  // every line end as it was; a new line takes its neighbour's
            "# the port\r\n"
            "Port=COM2\r\n"
            "no equals sign\r\n"
            "Speed=9600\r\n"
            "Parity=None\r\n"
            "\r\n"
            "; about Extra\r\n"
            "[Extra]\n"
            "A=1\n"
            "b=2\n"
            "\n"
            "[New]\n"
            "Key=v\n");
}

TEST_F(IniFilesTest, DeleteKeyEraseSectionAndExistence) {
  const std::string Name = File("[A]\nx=1\ny=2\nX=3\n[Empty]\n; only a comment\n[B]\nz=1\n[a]\nw=4\n");
  {
    TMemIniFile Ini(Name);
    EXPECT_TRUE(Ini.SectionExists("a"));
    EXPECT_FALSE(Ini.SectionExists("Empty"));  // a header alone does not count
    EXPECT_FALSE(Ini.SectionExists("none"));
    EXPECT_TRUE(Ini.ValueExists("A", "Y"));
    EXPECT_FALSE(Ini.ValueExists("A", "w"));    // in the repeated section, which is not read
    Strs Sections;
    Ini.ReadSections(Sections);
    EXPECT_EQ(Sections, (Strs{"A", "Empty", "B"}));

    Ini.DeleteKey("a", "x");  // every line of that name
    EXPECT_FALSE(Ini.ValueExists("A", "x"));
    EXPECT_EQ(Ini.ReadString("A", "X", "?"), "?");
    Ini.DeleteKey("A", "none");
    Ini.DeleteKey("none", "x");
    Ini.EraseSection("b");
    EXPECT_FALSE(Ini.SectionExists("B"));
    Ini.EraseSection("none");
    Ini.EraseSection("A");  // both blocks of that name
    Ini.ReadSections(Sections);
    EXPECT_EQ(Sections, (Strs{"Empty"}));
  }
  EXPECT_EQ(Get(Name), "[Empty]\n; only a comment\n");
}

TEST_F(IniFilesTest, UnchangedFileIsNotRewritten) {
  const std::string Name = File("[S]\r\nk = v\r\n");
  // An old modification time shows any rewrite, however quick.
  const struct timespec Old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Name.c_str(), Old, 0), 0);
  const struct stat Before = StatOf(Name);
  {
    TIniFile Ini(Name);
    Ini.ReadString("S", "k", "");
    Ini.WriteString("s", "K", "v");      // the same value
    Ini.WriteString("S", "new", "x");    // a change ...
    Ini.DeleteKey("S", "new");           // ... taken back
    Ini.EraseSection("none");
    Ini.UpdateFile();
  }
  {
    TMemIniFile Ini(Name);
    Strs Lines;
    Ini.GetStrings(Lines);
    Ini.SetStrings(Lines);
  }
  const struct stat After = StatOf(Name);
  EXPECT_EQ(After.st_ino, Before.st_ino);
  EXPECT_EQ(After.st_mtim.tv_sec, Before.st_mtim.tv_sec);
  EXPECT_EQ(Get(Name), "[S]\r\nk = v\r\n");

  // Opening a missing file and writing nothing creates nothing.
  { TMemIniFile Ini(Path("none.ini")); }
  EXPECT_FALSE(std::filesystem::exists(Path("none.ini")));
}

TEST_F(IniFilesTest, WriteReplacesTheFileByRename) {
  // A hard link to the old file keeps the old text: the new text went to a new file that
  // was renamed over the name, never written into the old one.
  const std::string Name = File("[S]\nk=old\n");
  const std::string Link = Path("link.ini");
  ASSERT_EQ(::link(Name.c_str(), Link.c_str()), 0);
  ASSERT_EQ(::chmod(Name.c_str(), 0640), 0);
  TIniFile Ini(Name);
  Ini.WriteString("S", "k", "new");
  Ini.UpdateFile();
  EXPECT_EQ(Get(Name), "[S]\nk=new\n");
  EXPECT_EQ(Get(Link), "[S]\nk=old\n");
  EXPECT_NE(StatOf(Name).st_ino, StatOf(Link).st_ino);
  EXPECT_EQ(StatOf(Name).st_mode & 0777, 0640u);
  // Nothing else is left in the directory but the writers' lock file.
  int Entries = 0;
  for (const auto& E : std::filesystem::directory_iterator(FDir))
    if (E.path().string() != FileLock::LockFileName(Name)) ++Entries;
  EXPECT_EQ(Entries, 2);
}

TEST_F(IniFilesTest, FailedWriteRaisesFromUpdateFileAndLeavesTheOldFile) {
  // A read-only file: the write fails before the target is touched, also for root.
  const std::string Name = File("[S]\nk=old\n", "locked.ini");
  ASSERT_EQ(::chmod(Name.c_str(), 0444), 0);
  auto Ini = std::make_unique<TIniFile>(Name);
  Ini->WriteString("S", "k", "new");
  EXPECT_THROW(Ini->UpdateFile(), SysUtils::EStreamError);
  EXPECT_EQ(Get(Name), "[S]\nk=old\n");
  // The destructor tries again, reports the failure and does not raise.
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(Ini.reset());
  const std::string Err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(Err.find(Name), std::string::npos) << Err;
  EXPECT_EQ(Get(Name), "[S]\nk=old\n");

  // A directory that does not exist.
  const std::string Lost = Path("gone/t.ini");
  {
    TMemIniFile Mem(Lost);
    Mem.WriteString("S", "k", "v");
    EXPECT_THROW(Mem.UpdateFile(), SysUtils::EStreamError);
    ::testing::internal::CaptureStderr();
  }
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("gone/t.ini"), std::string::npos);
}

TEST_F(IniFilesTest, IniFileHeldOpenWritesOnlyItsOwnChangesIntoTheFileOnDisk) {
  const std::string Name = File("[S]\r\na=1\r\nb=1\r\nc=1\r\n \r\n[U]\r\nu=1\r\n");
  ASSERT_EQ(::chmod(Name.c_str(), 0600), 0);
  TIniFile Held(Name);
  {
    // Another writer saves while Held is open: it changes b, adds d and a section.
    TIniFile Other(Name);
    Other.WriteString("S", "b", "2");
    Other.WriteString("S", "d", "2");
    Other.WriteString("V", "v", "2");
  }
  Held.WriteString("S", "a", "5");
  Held.WriteString("S", "b", "1");  // the value it read: no change of its own
  Held.DeleteKey("S", "c");
  Held.EraseSection("U");
  Held.UpdateFile();
  EXPECT_EQ(Get(Name), "[S]\r\na=5\r\nb=2\r\nd=2\r\n \r\n[V]\r\nv=2\r\n");
  EXPECT_EQ(Held.ReadString("V", "v", "?"), "2");  // it now holds the merged text
  EXPECT_EQ(StatOf(Name).st_mode & 0777, 0600u);
  // Nothing more of its own to write: a later save by another writer stays.
  {
    TIniFile Other(Name);
    Other.WriteString("S", "a", "6");
  }
  Held.UpdateFile();
  EXPECT_EQ(Get(Name), "[S]\r\na=6\r\nb=2\r\nd=2\r\n \r\n[V]\r\nv=2\r\n");
}

TEST_F(IniFilesTest, DestructionWritesAChangedFileAndBackslashesNameDirectories) {
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
  const std::string Name = FDir + "\\sub\\t.ini";
  {
    System::TOwned<TIniFile> Ini(TIniFile::Create(Name));
    EXPECT_EQ(Ini->FileName(), Name);
    Ini->WriteString("S", "k", "v");
  }
  EXPECT_EQ(Get(Path("sub/t.ini")), "[S]\nk=v\n");
}

// ---------------------------------------------------------------------------------------
// TMemIniFile

TEST_F(IniFilesTest, MemIniFileStringsClearAndRename) {
  const std::string First = File("[A]\nk=1\n", "first.ini");
  const std::string Second = File("[B]\nj=2\n", "second.ini");
  TMemIniFile Ini(First);
  Strs Lines;
  Ini.GetStrings(Lines);
  EXPECT_EQ(Lines, (Strs{"[A]", "k=1"}));
  Ini.SetStrings({"; c", "[X]", "a = 1", "b=2\nc=3"});
  EXPECT_EQ(Ini.ReadString("x", "c", "?"), "3");
  Ini.GetStrings(Lines);
  EXPECT_EQ(Lines, (Strs{"; c", "[X]", "a = 1", "b=2", "c=3"}));

  // Rename with reload: the new file's content; the old file stays as it was.
  Ini.Rename(Second, true);
  EXPECT_EQ(Ini.FileName(), Second);
  EXPECT_EQ(Ini.ReadString("B", "j", "?"), "2");
  EXPECT_EQ(Ini.ReadString("X", "a", "?"), "?");
  Ini.UpdateFile();
  EXPECT_EQ(Get(First), "[A]\nk=1\n");
  EXPECT_EQ(Get(Second), "[B]\nj=2\n");

  // Rename without reload: the content goes to the new file.
  const std::string Third = Path("third.ini");
  Ini.Rename(Third, false);
  Ini.UpdateFile();
  EXPECT_EQ(Get(Third), "[B]\nj=2\n");

  Ini.Clear();
  Ini.ReadSections(Lines);
  EXPECT_TRUE(Lines.empty());
  Ini.UpdateFile();
  EXPECT_EQ(Get(Third), "");

  // A reload that fails keeps the name and the content.
  Ini.WriteString("S", "k", "v");
  ASSERT_EQ(::mkdir(Path("dir.ini").c_str(), 0755), 0);
  EXPECT_THROW(Ini.Rename(Path("dir.ini"), true), SysUtils::EFOpenError);
  EXPECT_EQ(Ini.FileName(), Third);
  EXPECT_EQ(Ini.ReadString("S", "k", "?"), "v");
}

TEST_F(IniFilesTest, StringListsAreFilledInOneUpdate) {
  struct TCounter {
    int Changes = 0;
    void Changed(System::TObject*) { ++Changes; }
  } Counter;
  TMemIniFile Ini(File("[A]\nx=1\ny = 2\n[B]\n"));
  Classes::TStringList List;
  List.Add("stale");
  List.OnChange = System::MakeEvent<&TCounter::Changed>(&Counter);
  Ini.ReadSection("a", List);
  EXPECT_EQ(List.Text(), "x\ny\n");
  EXPECT_EQ(Counter.Changes, 1);
  Ini.ReadSectionValues("A", List);
  EXPECT_EQ(List.Text(), "x=1\ny=2\n");
  Ini.ReadSections(List);
  EXPECT_EQ(List.Text(), "A\nB\n");
  Ini.ReadSection("none", List);
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(Counter.Changes, 4);

  Ini.GetStrings(List);
  EXPECT_EQ(List.Text(), "[A]\nx=1\ny = 2\n[B]\n");
  List.SetText("[C]\nz=3\n");
  Ini.SetStrings(List);
  EXPECT_EQ(Ini.ReadString("c", "Z", "?"), "3");
  EXPECT_FALSE(Ini.SectionExists("A"));
}

TEST_F(IniFilesTest, ClassIdentity) {
  TMemIniFile Mem(Path("a.ini"));
  TIniFile Ini(Path("b.ini"));
  EXPECT_EQ(Mem.ClassName(), "TMemIniFile");
  EXPECT_EQ(Ini.ClassName(), "TIniFile");
  EXPECT_TRUE(Mem.InheritsFrom(TCustomIniFile::StaticClass()));
  EXPECT_TRUE(Ini.InheritsFrom(TCustomIniFile::StaticClass()));
  EXPECT_FALSE(Ini.InheritsFrom(TMemIniFile::StaticClass()));
  EXPECT_TRUE(TCustomIniFile::StaticClass()->Abstract);
}

}  // namespace
