#include "vexalib/util/Fileu.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/OsError.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/Msgu.h"

namespace {

using namespace vexa;
using namespace vexa::Fileu;
namespace fs = std::filesystem;

// A temporary directory; the current directory and the directory stack are put back after
// each test, and SysError reports are collected instead of shown.
class FileuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Saved = FileSys::GetCurrentDir();
    Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([this](const std::string& Text) { Errors.push_back(Text); }));
  }
  void TearDown() override {
    while (PopDir()) {
    }
    FileSys::SetCurrentDir(Saved);
    Msgu::SetMsgProc(Msgu::mpSysError, nullptr);
  }

  std::string P(const std::string& Name) const { return Tmp.File(Name); }
  void Write(const std::string& Name, const std::string& Data) const {
    std::ofstream(P(Name), std::ios::binary) << Data;
  }
  static std::string Read(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }

  TestTemp::TTempDir Tmp{"fileu"};
  std::string Saved;
  std::vector<std::string> Errors;
};

// ---------------------------------------------------------------------------------------
// Name parts

TEST(FileuNames, SplitPartsInBothSeparatorStyles) {
  struct Case {
    const char* Name;
    const char* Dir;
    const char* Base;
    const char* Ext;
  };
  const Case Cases[] = {
      {R"(C:\DATA\RUN.MTH)", R"(C:\DATA\)", "RUN", ".MTH"},
      {"/data/RUN.MTH", "/data/", "RUN", ".MTH"},
      {"RUN", "", "RUN", ""},
      {"C:RUN.X", "C:", "RUN", ".X"},
      {"/data.d/RUN", "/data.d/", "RUN", ""},      // a dot in a directory is no extension
      {R"(C:\v1.2\RUN)", R"(C:\v1.2\)", "RUN", ""},
      {"a.b.c", "", "a.b", ".c"},
      {"/data/", "/data/", "", ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(GetFileDir(C.Name), C.Dir);
    EXPECT_EQ(GetFileBaseName(C.Name), C.Base);
    EXPECT_EQ(GetFileExt(C.Name), C.Ext);
    EXPECT_EQ(GetFileDirAndName(C.Name), std::string(C.Dir) + C.Base);
    EXPECT_EQ(GetFileBaseNameAndExt(C.Name), std::string(C.Base) + C.Ext);
  }
}

TEST(FileuNames, BackSlashesKeepRootsAndDrives) {
  const std::pair<const char*, const char*> Add[] = {
      {"C:", "C:"}, {"", ""}, {R"(C:\DATA)", R"(C:\DATA/)"}, {R"(C:\DATA\)", R"(C:\DATA\)"},
      {"/data", "/data/"}, {"/data/", "/data/"}, {"/", "/"}, {"a", "a/"},
  };
  for (const auto& [In, Out] : Add) EXPECT_EQ(AddBackSlash(In), Out) << In;
  const std::pair<const char*, const char*> Del[] = {
      {R"(C:\)", R"(C:\)"}, {"C:/", "C:/"}, {R"(C:\DATA\)", R"(C:\DATA)"}, {R"(\)", R"(\)"}, {"/", "/"},
      {"", ""}, {"/data/", "/data"}, {"/data", "/data"}, {"ab/", "ab"}, {"//", "/"}, {"/data//", "/data/"},
  };
  for (const auto& [In, Out] : Del) EXPECT_EQ(DelBackSlash(In), Out) << In;
}

TEST(FileuNames, ReplaceAndChangeParts) {
  EXPECT_EQ(ReplaceExt(R"(C:\DATA\RUN.MTH)", ".BAK", false), R"(C:\DATA\RUN.MTH)");
  EXPECT_EQ(ReplaceExt(R"(C:\DATA\RUN.MTH)", ".BAK", true), R"(C:\DATA\RUN.BAK)");
  EXPECT_EQ(ReplaceExt("/data.d/RUN", ".MTH", false), "/data.d/RUN.MTH");
  EXPECT_EQ(ReplaceExt("/data/RUN.MTH", "", true), "/data/RUN");

  EXPECT_EQ(ReplaceDir("RUN.MTH", "/data", false), "/data/RUN.MTH");
  EXPECT_EQ(ReplaceDir(R"(C:\OLD\RUN.MTH)", R"(D:\NEW)", false), R"(C:\OLD\RUN.MTH)");
  EXPECT_EQ(ReplaceDir(R"(C:\OLD\RUN.MTH)", R"(D:\NEW)", true), R"(D:\NEW/RUN.MTH)");
  EXPECT_EQ(ReplaceDir("/old/RUN.MTH", "/new/", true), "/new/RUN.MTH");

  EXPECT_EQ(ReplaceFileNamePart(2, "/data/RUN.MTH", ".SEQ", true), "/data/RUN.SEQ");
  EXPECT_EQ(ReplaceFileNamePart(3, "/data/RUN.MTH", "/x", true), "/x/RUN.MTH");
  EXPECT_EQ(ReplaceFileNamePart(1, "/data/RUN.MTH", "/x", true), "/data/RUN.MTH");

  EXPECT_EQ(ChangeFileDir(R"(C:\DATA\RUN.MTH)", "/work"), "/work/RUN.MTH");
  EXPECT_EQ(ChangeFileDir("/data/RUN.MTH", "C:"), "C:RUN.MTH");
  EXPECT_EQ(BakName(R"(C:\DATA\RUN.MTH)"), R"(C:\DATA\RUN.BAK)");
  EXPECT_EQ(BakName("/data.d/RUN"), "/data.d/RUN.BAK");

  EXPECT_TRUE(SameNameAndExt(R"(C:\A\RUN.MTH)", "/b/RUN.MTH"));
  EXPECT_FALSE(SameNameAndExt("/a/RUN.MTH", "/a/run.mth"));
  EXPECT_EQ(ConvStreamName(R"(C:\A\B)"), R"(C:\A\B)");
}

TEST(FileuNames, IncFileNameKeepsShortNamesShort) {
  const std::pair<const char*, const char*> Cases[] = {
      {"LOG.TXT", "LO1.TXT"},     {"LO9.TXT", "L10.TXT"},         {"A1.X", "A2.X"},
      {"/data/LOG.TXT", "/data/LO1.TXT"}, {R"(C:\LOG\LO9.TXT)", R"(C:\LOG\L10.TXT)"},
      {"AB", "AB1"},              {"ABCD.X", "ABCD1.X"},          {"L99", "100"},
      {"A09", "A10"},             {"/log.d/X", "/log.d/X1"},
      {"RUN99999999999999999999.X", "RU100000000000000000000.X"},
  };
  for (const auto& [In, Out] : Cases) EXPECT_EQ(IncFileName(In), Out) << In;
}

TEST(FileuNames, MonthFileNames) {
  EXPECT_TRUE(IsMonthFileName("LOG", "log2401.txt"));
  EXPECT_TRUE(IsMonthFileName("LOG", "LOG2412"));
  EXPECT_FALSE(IsMonthFileName("LOG", "LOG24XX.TXT"));
  EXPECT_FALSE(IsMonthFileName("LOG", "LG2401.TXT"));
  EXPECT_FALSE(IsMonthFileName("LOG", "LOG"));
  EXPECT_FALSE(IsMonthFileName("LOG", "LO"));
  EXPECT_FALSE(IsMonthFileName("LOG", "LOG24.TXT"));
}

TEST_F(FileuTest, FileNamePartByCode) {
  const char* Win = R"(C:\DATA\RUN.MTH)";
  EXPECT_EQ(GetFileNamePart(1, Win), "RUN");
  EXPECT_EQ(GetFileNamePart(2, Win), ".MTH");
  EXPECT_EQ(GetFileNamePart(3, Win), R"(C:\DATA\)");
  EXPECT_EQ(GetFileNamePart(3 + 0x200, Win), R"(C:\DATA)");
  EXPECT_EQ(GetFileNamePart(3 + 0x200, "/data/RUN.MTH"), "/data");
  EXPECT_EQ(GetFileNamePart(3 + 0x200, "/RUN.MTH"), "/");
  EXPECT_EQ(GetFileNamePart(4, "/data/RUN.MTH"), "/data/RUN");
  EXPECT_EQ(GetFileNamePart(5, "/data/RUN.MTH"), "RUN.MTH");
  EXPECT_EQ(GetFileNamePart(7, P("a/../b.x")), P("b.x"));
  EXPECT_EQ(GetFileNamePart(256, "/data"), "/data/");
  EXPECT_EQ(GetFileNamePart(512, "/data/"), "/data");
  const std::string Temp = GetFileNamePart(8, Tmp.Path());
  EXPECT_EQ(Temp, P("TMP0.$$$"));
  EXPECT_TRUE(FileSys::FileExists(Temp));
  Write("util.cfg", "x");
  EXPECT_EQ(GetFileNamePart(6, P("util.cfg")), P("util.cfg"));
  EXPECT_TRUE(Errors.empty());

  for (uint16_t Bad : {0, 9, 768, 0x109}) EXPECT_EQ(GetFileNamePart(Bad, "/data/RUN.MTH"), "") << Bad;
  EXPECT_THAT(Errors, ::testing::ElementsAre("fileu.GetFileNamePart invalid fp 0", "fileu.GetFileNamePart invalid fp 9",
                                             "fileu.GetFileNamePart invalid fp 0",
                                             "fileu.GetFileNamePart invalid fp 9"));
}

// ---------------------------------------------------------------------------------------
// Searching and the module's own files

TEST_F(FileuTest, SearchesListsAndOwnDirectories) {
  ASSERT_TRUE(CreateDir(P("one")) && CreateDir(P("two")) && CreateDir(P("bin")) && CreateDir(P("cwd")));
  Write("two/a.cfg", "2");
  Write("bin/b.cfg", "b");
  Write("cwd/b.cfg", "c");
  EXPECT_EQ(FSearch("a.cfg", P("one") + ";;" + P("two") + "/"), P("two/a.cfg"));
  EXPECT_EQ(FSearch("a.cfg", P("one")), "");
  EXPECT_EQ(FSearch(P("two/a.cfg"), ""), P("two/a.cfg"));

  const std::string Exe = FileSys::GetModuleFileName();
  FileSys::SetModuleFileName(P("bin/prog"));
  EXPECT_EQ(GetEXEName(), P("bin/prog"));
  EXPECT_EQ(GetEXEDir(), P("bin/"));
  EXPECT_EQ(GetModuleName(0), P("bin/prog"));
  ASSERT_TRUE(PushDir(P("cwd")));
  EXPECT_EQ(FindUtlFile(P("two/a.cfg")), P("two/a.cfg"));  // its own directory
  EXPECT_EQ(FindUtlFile(P("one/b.cfg")), P("cwd/b.cfg"));  // then the current directory
  EXPECT_EQ(FindUtlFile("b.cfg"), P("cwd/b.cfg"));
  ASSERT_TRUE(EraseFile(P("cwd/b.cfg")));
  EXPECT_EQ(FindUtlFile(R"(X:\ELSE\b.cfg)"), P("bin/b.cfg"));  // then the module's directory
  EXPECT_EQ(FindUtlFile("none.cfg"), "");
  FileSys::SetModuleFileName(Exe);
}

void InThisProgram() {}

TEST(FileuModules, ModuleNameByAddress) {
  EXPECT_EQ(GetModuleName(0), GetEXEName());
  EXPECT_EQ(GetModuleName(reinterpret_cast<uintptr_t>(&InThisProgram)), GetEXEName());
  const std::string Libc = GetModuleName(reinterpret_cast<uintptr_t>(&::getpid));
  EXPECT_THAT(Libc, ::testing::HasSubstr("libc"));
  EXPECT_EQ(Libc.front(), '/');
  EXPECT_EQ(GetModuleName(1), "");
}

// ---------------------------------------------------------------------------------------
// Directories

TEST_F(FileuTest, CreateDirMakesEveryLevelOfAbsoluteAndRelativePaths) {
  EXPECT_TRUE(CreateDir(P("a/b/c")));  // absolute: the empty text before the leading '/' is skipped
  EXPECT_TRUE(fs::is_directory(P("a/b/c")));
  EXPECT_EQ(ioError, 0);
  EXPECT_TRUE(CreateDir(P("a/b/c/")));  // already there
  EXPECT_TRUE(CreateDir(Tmp.Path() + R"(\w\x\y\)"));
  EXPECT_TRUE(fs::is_directory(P("w/x/y")));
  ASSERT_TRUE(PushDir(Tmp.Path()));
  EXPECT_TRUE(CreateDir("rel/sub"));
  EXPECT_TRUE(fs::is_directory(P("rel/sub")));
  EXPECT_TRUE(CreateDir("/"));
  EXPECT_FALSE(CreateDir(R"(C:\)"));  // a drive letter names no drive here
}

TEST_F(FileuTest, CreateDirFailsWhereAPlainFileStands) {
  Write("f", "data");
  EXPECT_TRUE(DirExists(P("f")));  // the existence test also accepts a file ...
  EXPECT_FALSE(CreateDir(P("f")));  // ... but no directory may be taken as made
  EXPECT_NE(ioError, 0);
  EXPECT_FALSE(CreateDir(P("f/sub/deeper")));
  EXPECT_NE(ioError, 0);
  EXPECT_EQ(Read(P("f")), "data");
}

TEST_F(FileuTest, DirExistsAndDrives) {
  Write("file", "");
  EXPECT_TRUE(DirExists(Tmp.Path()));
  EXPECT_TRUE(DirExists(Tmp.Path() + "/"));
  EXPECT_TRUE(DirExists(P("file")));
  EXPECT_FALSE(DirExists(P("none")));
  EXPECT_EQ(ioError, OsError::ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(DirExists("/"));
  EXPECT_FALSE(DirExists(""));
  for (const char* Drive : {"C:", R"(C:\)", "c:/"}) EXPECT_FALSE(DirExists(Drive)) << Drive;
  EXPECT_TRUE(DirExists("@:"));  // code 64: the current drive

  EXPECT_TRUE(IsDiskReady(""));
  EXPECT_TRUE(IsDiskReady("/data/x"));
  EXPECT_TRUE(IsDiskReady("rel/x"));
  EXPECT_FALSE(IsDiskReady(R"(C:\DATA)"));
  EXPECT_EQ(ioError, OsError::ERROR_INVALID_DRIVE);

  struct statvfs St {};
  ASSERT_EQ(::statvfs(".", &St), 0);
  for (char Current : {'\0', '@', '1', ' '}) EXPECT_GT(FreeDiskSpace(Current), 0) << int(Current);
  for (char Letter : {'A', 'c', 'Z', '['}) EXPECT_EQ(FreeDiskSpace(Letter), 0) << Letter;

  const std::pair<const char*, int> Disks[] = {
      {R"(C:\DATA\RUN.MTH)", 3}, {"a:RUN", 1}, {"z:/x/y", 26}, {"/data/RUN", 0}, {"RUN", 0}, {"1:/x", 0}};
  for (const auto& [Name, Num] : Disks) EXPECT_EQ(GetFilesDiskNum(Name), Num) << Name;
  EXPECT_EQ(DriveCharToDriveNumber('A'), 0);
  EXPECT_EQ(DriveCharToDriveNumber('c'), 2);
  EXPECT_EQ(DriveCharToDriveNumber('Z'), 25);
}

TEST_F(FileuTest, DeleteDirErasesItsFilesOnly) {
  ASSERT_TRUE(CreateDir(P("d")));
  Write("d/a.txt", "a");
  Write("d/b", "b");
  EXPECT_TRUE(DeleteDir(P("d/")));
  EXPECT_FALSE(fs::exists(P("d")));
  EXPECT_EQ(ioError, 0);

  ASSERT_TRUE(CreateDir(P("e/sub")));
  Write("e/a.txt", "a");
  EXPECT_FALSE(DeleteDir(P("e")));  // subdirectories are not descended into
  EXPECT_EQ(ioError, OsError::ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(fs::exists(P("e/a.txt")));
  EXPECT_TRUE(fs::exists(P("e/sub")));
  EXPECT_FALSE(DeleteDir(P("none")));
}

TEST_F(FileuTest, DirectoryStackReturnsInOrder) {
  ASSERT_TRUE(CreateDir(P("a")) && CreateDir(P("b")));
  EXPECT_FALSE(PopDir());
  ASSERT_TRUE(PushDir(P("a/")));
  EXPECT_EQ(FileSys::GetCurrentDir(), P("a"));
  ASSERT_TRUE(PushDir(R"(..\b)"));
  EXPECT_EQ(FileSys::GetCurrentDir(), P("b"));
  EXPECT_FALSE(PushDir(P("none")));  // nothing pushed
  EXPECT_NE(ioError, 0);
  EXPECT_EQ(FileSys::GetCurrentDir(), P("b"));
  EXPECT_TRUE(PopDir());
  EXPECT_EQ(FileSys::GetCurrentDir(), P("a"));
  EXPECT_TRUE(PopDir());
  EXPECT_EQ(FileSys::GetCurrentDir(), Saved);
  EXPECT_FALSE(PopDir());

  EXPECT_TRUE(MChDir(P("b") + "/"));
  EXPECT_EQ(FileSys::GetCurrentDir(), P("b"));
  EXPECT_FALSE(MChDir(P("none")));
  EXPECT_EQ(ioError, OsError::ERROR_FILE_NOT_FOUND);
}

TEST_F(FileuTest, FindFileMaskInDirTakesNormalFilesOnly) {
  ASSERT_TRUE(CreateDir(P("d/a.txt")));  // a directory that matches
  Write("d/.h.txt", "");
  Write("d/B.TXT", "");
  Write("d/c.log", "");
  EXPECT_EQ(FindFileMaskInDir("*.txt", P("d")), P("d/B.TXT"));
  EXPECT_EQ(FindFileMaskInDir(R"(C:\ELSE\*.log)", P("d/")), P("d/c.log"));
  EXPECT_EQ(FindFileMaskInDir("*.none", P("d")), "");
  EXPECT_EQ(FindFileMaskInDir("*.*", P("none")), "");
}

// ---------------------------------------------------------------------------------------
// Whole files

TEST_F(FileuTest, SizeTimeAndProperties) {
  Write("f", "12345");
  EXPECT_EQ(GetFileSize(P("f")), 5);
  EXPECT_EQ(GetFilePropInt(30, P("f")), 5);
  EXPECT_EQ(GetFilePropInt(33, P("f")), 1);
  EXPECT_EQ(GetFilePropInt(33, P("none")), 0);
  EXPECT_EQ(GetFileSize(P("none")), 0);
  EXPECT_EQ(ioError, OsError::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileTime(P("none")), 0u);
  EXPECT_FALSE(SetFileTime(P("none"), 0x00210000));

  const auto Packed = static_cast<uint32_t>(
      DateTime::DateTimeToFileDate(DateTime::EncodeDate(2024, 2, 29) + DateTime::EncodeTime(13, 45, 58, 0)));
  ASSERT_TRUE(SetFileTime(P("f"), Packed));
  EXPECT_EQ(GetFileTime(P("f")), Packed);
  EXPECT_EQ(GetFilePropInt(32, P("f")), Packed);

  const uint32_t Last = (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  ASSERT_TRUE(SetFileTime(P("f"), Last));  // 2107: the packed date is unsigned
  EXPECT_EQ(GetFileTime(P("f")), Last);

  const timespec Old[2] = {{0, UTIME_OMIT}, {157766400 + 86400 * 180, 0}};  // mid-1975
  ASSERT_EQ(::utimensat(AT_FDCWD, P("f").c_str(), Old, 0), 0);
  EXPECT_EQ(GetFileTime(P("f")), 0x00210000u);  // 1 January 1980

  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(GetFilePropInt(31, P("f")), -1);
  EXPECT_THAT(Errors, ::testing::ElementsAre("Fileu.GetFilePropInt invalid fp 31"));
}

TEST_F(FileuTest, FileStatusCountsLockedFilesAsPresent) {
  Write("f", "x");
  int32_t Code = -1;
  EXPECT_TRUE(GetFileStatus(P("f"), Code));
  EXPECT_EQ(Code, 0);
  EXPECT_FALSE(GetFileStatus(P("none"), Code));
  EXPECT_EQ(Code, OsError::ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(GetFileStatus(Tmp.Path(), Code));
  EXPECT_EQ(Code, OsError::ERROR_ACCESS_DENIED);
  // Root opens any file: the locked file is asked for as an ordinary user.
  ASSERT_EQ(::chmod(P("f").c_str(), 0), 0);
  TestTemp::TUnprivileged User(Tmp.Path());
  if (!User.Why().empty()) GTEST_SKIP() << User.Why();
  EXPECT_TRUE(GetFileStatus(P("f"), Code));
  EXPECT_EQ(Code, OsError::ERROR_ACCESS_DENIED);
}

TEST_F(FileuTest, CreateEraseAndEraseByMask) {
  Write("f", "old");
  EXPECT_TRUE(CreateFile(P("f")));
  EXPECT_EQ(Read(P("f")), "");
  EXPECT_TRUE(CreateFile(P("new")));
  EXPECT_TRUE(fs::exists(P("new")));
  EXPECT_FALSE(CreateFile(P("none/x")));
  EXPECT_EQ(ioError, OsError::ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(EraseFile(P("new")));
  EXPECT_FALSE(EraseFile(P("new")));
  EXPECT_EQ(ioError, OsError::ERROR_FILE_NOT_FOUND);

  ASSERT_TRUE(CreateDir(P("m/sub.txt")));
  for (const char* Name : {"m/a.txt", "m/B.TXT", "m/c.log", "m/.h.txt"}) Write(Name, "x");
  EXPECT_TRUE(EraseFiles(P("m/*.txt")));
  EXPECT_FALSE(fs::exists(P("m/a.txt")));
  EXPECT_FALSE(fs::exists(P("m/B.TXT")));
  EXPECT_TRUE(fs::exists(P("m/c.log")));
  EXPECT_TRUE(fs::exists(P("m/.h.txt")));
  EXPECT_TRUE(fs::is_directory(P("m/sub.txt")));
  EXPECT_TRUE(EraseFiles(P("m/*.none")));
  // A directory the user may not write keeps its files (as an ordinary user: root
  // removes them all the same).
  ASSERT_EQ(::chmod(P("m").c_str(), 0555), 0);
  TestTemp::TUnprivileged User(Tmp.Path());
  if (!User.Why().empty()) GTEST_SKIP() << User.Why();
  EXPECT_FALSE(EraseFiles(P("m/*.log")));
  EXPECT_EQ(ioError, OsError::ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fs::exists(P("m/c.log")));
}

TEST_F(FileuTest, RenameFileNeverReplacesAndReportsOnStandardOutput) {
  Write("a", "A");
  Write("b", "B");
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(RenameFile(P("a"), P("c")));
  EXPECT_FALSE(RenameFile(P("c"), P("b")));
  const int Code = ioError;
  const std::string Out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(Code, OsError::ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Out, "Error renaming file " + P("c") + " to " + P("b") + " ErID:183\n");
  EXPECT_EQ(Read(P("c")), "A");
  EXPECT_EQ(Read(P("b")), "B");
  EXPECT_FALSE(fs::exists(P("a")));
}

TEST_F(FileuTest, CopyFileCopiesBytesAndModificationTime) {
  std::string Data(25000, '\0');
  for (size_t I = 0; I < Data.size(); ++I) Data[I] = static_cast<char>(I * 7);
  Write("src", Data);
  ASSERT_EQ(::chmod(P("src").c_str(), 0640), 0);
  const timespec Times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, P("src").c_str(), Times, 0), 0);
  Write("dst", std::string(40000, 'x'));  // a longer target is cut to the copy

  EXPECT_TRUE(CopyFile(P("src"), P("dst")));
  EXPECT_EQ(ioError, 0);
  EXPECT_EQ(Read(P("dst")), Data);
  struct stat St {};
  ASSERT_EQ(::stat(P("dst").c_str(), &St), 0);
  EXPECT_EQ(St.st_mtim.tv_sec, 1700000000);
  EXPECT_EQ(St.st_mtim.tv_nsec, 123456789);

  EXPECT_TRUE(CopyFile(P("src"), P("new")));
  ASSERT_EQ(::stat(P("new").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0700, 0600u);  // a new copy takes the source's permissions (within the umask)

  EXPECT_FALSE(CopyFile(P("none"), P("other")));
  EXPECT_EQ(ioError, OsError::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(fs::exists(P("other")));
  EXPECT_FALSE(CopyFile(Tmp.Path(), P("other")));  // a directory is no source
  EXPECT_FALSE(fs::exists(P("other")));
}

TEST_F(FileuTest, CopyFileRefusesTheSameFileUnderAnyName) {
  Write("f", "precious");
  ASSERT_EQ(::link(P("f").c_str(), P("hard").c_str()), 0);
  fs::create_directory_symlink(Tmp.Path(), P("linkdir"));
  ASSERT_TRUE(PushDir(Tmp.Path()));
  for (const std::string& Target : {P("f"), std::string("f"), P("./f"), P("hard"), P("linkdir/f")}) {
    EXPECT_FALSE(CopyFile(P("f"), Target)) << Target;
    EXPECT_NE(ioError, 0);
    EXPECT_EQ(Read(P("f")), "precious") << Target;
  }
}

// Lowers the file-size limit of this process for a scope, so that writes past Limit fail
// as on a full disk.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t Limit) {
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    rlimit New = FOld;
    New.rlim_cur = Limit;
    FOk = ::setrlimit(RLIMIT_FSIZE, &New) == 0;
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }
  bool Ok() const { return FOk; }

 private:
  rlimit FOld{};
  void (*FOldHandler)(int);
  bool FOk = false;
};

TEST_F(FileuTest, FailedCopyKeepsItsErrorAndMoveKeepsTheSource) {
  const std::string Data(30000, 'd');
  Write("src", Data);
  ASSERT_TRUE(CreateDir(P("target")));
  Write("log", "");
  {
    TFileSizeLimit Full(4096);
    ASSERT_TRUE(Full.Ok());
    EXPECT_FALSE(CopyFile(P("src"), P("copy")));
    EXPECT_EQ(ioError, OsError::ERROR_DISK_FULL);  // not cleared by the successful close
    EXPECT_FALSE(MoveFile(P("src"), P("target")));
    EXPECT_EQ(ioError, OsError::ERROR_DISK_FULL);
    EXPECT_FALSE(AppendFile(P("src"), P("log")));
    EXPECT_EQ(ioError, OsError::ERROR_DISK_FULL);
  }
  EXPECT_EQ(Read(P("src")), Data);  // the source of the failed move is still there
}

TEST_F(FileuTest, MoveFileCopiesThenErases) {
  Write("src.dat", "payload");
  ASSERT_TRUE(CreateDir(P("to")));
  EXPECT_TRUE(MoveFile(P("src.dat"), P("to")));
  EXPECT_EQ(Read(P("to/src.dat")), "payload");
  EXPECT_FALSE(fs::exists(P("src.dat")));

  EXPECT_TRUE(MoveFile(P("to/src.dat"), P("to/")));  // already there
  EXPECT_EQ(Read(P("to/src.dat")), "payload");

  fs::create_directory_symlink(P("to"), P("alias"));  // the same directory under another name
  EXPECT_FALSE(MoveFile(P("to/src.dat"), P("alias")));
  EXPECT_EQ(Read(P("to/src.dat")), "payload");

  EXPECT_FALSE(MoveFile(P("none"), P("to")));
  EXPECT_EQ(ioError, OsError::ERROR_FILE_NOT_FOUND);
}

TEST_F(FileuTest, AppendFileAppendsButNeverToItself) {
  Write("a", "one");
  Write("b", "two");
  EXPECT_TRUE(AppendFile(P("b"), P("a")));
  EXPECT_EQ(Read(P("a")), "onetwo");
  EXPECT_TRUE(AppendFile(P("b"), P("created")));
  EXPECT_EQ(Read(P("created")), "two");
  EXPECT_FALSE(AppendFile(P("none"), P("missing")));
  EXPECT_FALSE(fs::exists(P("missing")));

  ASSERT_EQ(::link(P("a").c_str(), P("hard").c_str()), 0);
  for (const std::string& Dst : {P("a"), P("hard")}) {
    EXPECT_FALSE(AppendFile(P("a"), Dst)) << Dst;
    EXPECT_EQ(ioError, OsError::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Read(P("a")), "onetwo");
  }
}

TEST_F(FileuTest, CompareFilesByBytes) {
  std::string Long(3000, 'q');
  Write("long1", Long);
  Write("long2", Long);
  Long.back() = 'r';
  Write("long3", Long);
  Write("short", "q");
  Write("empty1", "");
  Write("empty2", "");
  const std::tuple<const char*, const char*, bool> Cases[] = {
      {"long1", "long2", true},  {"long1", "long3", false}, {"long1", "short", false},
      {"empty1", "empty2", true}, {"long1", "long1", true},  {"long1", "none", false},
  };
  for (const auto& [A, B, Equal] : Cases) EXPECT_EQ(CompareFiles(P(A), P(B)), Equal) << A << " " << B;
  EXPECT_EQ(ioError, OsError::ERROR_FILE_NOT_FOUND);
}

TEST_F(FileuTest, LengthAndChecksum) {
  std::string Data;
  for (int Round = 0; Round < 300; ++Round)
    for (int B = 0; B < 256; ++B) Data += static_cast<char>(B);
  Write("f", Data);
  int64_t Size = -1;
  uint16_t Sum = 1;
  EXPECT_TRUE(GetLenchs(P("f"), Size, Sum));
  EXPECT_EQ(Size, 76800);
  EXPECT_EQ(Sum, static_cast<uint16_t>(300u * 32640u));
  Write("e", "");
  EXPECT_TRUE(GetLenchs(P("e"), Size, Sum));
  EXPECT_EQ(Size, 0);
  EXPECT_EQ(Sum, 0);
  EXPECT_FALSE(GetLenchs(P("none"), Size, Sum));
}

TEST_F(FileuTest, ScanTextFileCountsLinesWordsAndWidth) {
  struct Case {
    std::string Text;
    uint16_t Words, MaxLen, Lines;
  };
  const Case Cases[] = {
      {"", 0, 0, 0},
      {"a\n", 1, 1, 1},
      {"a", 1, 1, 1},
      {"\n\n", 0, 0, 2},
      {"hello, world!\r\nfoo/bar:baz\n\nlast line", 7, 13, 4},
      {"a\tb 'c'd;e?f\"g\"", 6, 15, 1},
      {"  x  \r\n", 1, 5, 1},
  };
  for (const Case& C : Cases) {
    Write("t", C.Text);
    int64_t Size = -1;
    uint16_t Words = 9, MaxLen = 9, Lines = 9;
    EXPECT_TRUE(ScanTextFile(P("t"), Size, Words, MaxLen, Lines));
    EXPECT_EQ(Size, static_cast<int64_t>(C.Text.size()));
    EXPECT_EQ(Words, C.Words) << C.Text;
    EXPECT_EQ(MaxLen, C.MaxLen) << C.Text;
    EXPECT_EQ(Lines, C.Lines) << C.Text;
  }
  Write("many", std::string(70000, '\n') + std::string(70000, 'w'));
  int64_t Size = 0;
  uint16_t Words = 0, MaxLen = 0, Lines = 0;
  EXPECT_TRUE(ScanTextFile(P("many"), Size, Words, MaxLen, Lines));
  EXPECT_EQ(Lines, static_cast<uint16_t>(70001));  // 16-bit counter
  EXPECT_EQ(MaxLen, 65535);
  EXPECT_EQ(Words, 1);
  EXPECT_FALSE(ScanTextFile(P("none"), Size, Words, MaxLen, Lines));
}

TEST_F(FileuTest, TempFileNamesAreClaimedInOrder) {
  EXPECT_EQ(GetTempFileNameInDir(Tmp.Path()), P("TMP0.$$$"));
  EXPECT_EQ(GetTempFileNameInDir(Tmp.Path() + "/"), P("TMP1.$$$"));
  EXPECT_TRUE(fs::exists(P("TMP0.$$$")) && fs::exists(P("TMP1.$$$")));
  ASSERT_TRUE(EraseFile(P("TMP0.$$$")));
  EXPECT_EQ(GetTempFileNameInDir(Tmp.Path()), P("TMP0.$$$"));

  ASSERT_TRUE(CreateDir(P("cwd")));
  ASSERT_TRUE(PushDir(P("cwd")));
  EXPECT_EQ(GetTempFileName(), P("cwd/TMP0.$$$"));  // the directory was set for one call only
  EXPECT_EQ(GetTempFileNameInDir(""), P("cwd/TMP1.$$$"));

  EXPECT_EQ(GetTempFileNameInDir(P("none")), "");
  EXPECT_EQ(ioError, OsError::ERROR_PATH_NOT_FOUND);

  for (int K = 2; K < 999; ++K) std::ofstream(P("cwd/TMP" + std::to_string(K) + ".$$$"));
  EXPECT_EQ(GetTempFileName(), "");  // TMP0 to TMP998 are taken
  EXPECT_NE(ioError, 0);
  EXPECT_FALSE(fs::exists(P("cwd/TMP999.$$$")));
  ASSERT_TRUE(EraseFile(P("cwd/TMP998.$$$")));
  EXPECT_EQ(GetTempFileName(), P("cwd/TMP998.$$$"));
}

TEST_F(FileuTest, TempFileNamesAreNeverSharedBetweenProcesses) {
  constexpr int kChildren = 4, kEach = 40;
  int Pipe[2];
  ASSERT_EQ(::pipe(Pipe), 0);
  std::vector<pid_t> Children;
  for (int C = 0; C < kChildren; ++C) {
    const pid_t Pid = ::fork();
    ASSERT_GE(Pid, 0);
    if (Pid == 0) {
      ::close(Pipe[0]);
      for (int I = 0; I < kEach; ++I) {
        const std::string Line = GetTempFileNameInDir(Tmp.Path()) + "\n";
        if (::write(Pipe[1], Line.data(), Line.size()) != static_cast<ssize_t>(Line.size())) ::_exit(2);
      }
      ::_exit(0);
    }
    Children.push_back(Pid);
  }
  ::close(Pipe[1]);
  std::string All;
  char Buf[4096];
  for (ssize_t N; (N = ::read(Pipe[0], Buf, sizeof Buf)) > 0;) All.append(Buf, static_cast<size_t>(N));
  ::close(Pipe[0]);
  for (pid_t Pid : Children) {
    int Status = 0;
    ASSERT_EQ(::waitpid(Pid, &Status, 0), Pid);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  }
  std::set<std::string> Names;
  size_t Count = 0;
  for (size_t Start = 0, End; (End = All.find('\n', Start)) != std::string::npos; Start = End + 1, ++Count) {
    const std::string Name = All.substr(Start, End - Start);
    EXPECT_NE(Name, "");
    Names.insert(Name);
  }
  EXPECT_EQ(Count, size_t{kChildren * kEach});
  EXPECT_EQ(Names.size(), Count);
}

// Lowers the open-files limit of this process for a scope.
class TOpenFilesLimit {
 public:
  explicit TOpenFilesLimit(rlim_t Limit) {
    ::getrlimit(RLIMIT_NOFILE, &FOld);
    rlimit New = FOld;
    New.rlim_cur = Limit;
    FOk = ::setrlimit(RLIMIT_NOFILE, &New) == 0;
  }
  ~TOpenFilesLimit() { ::setrlimit(RLIMIT_NOFILE, &FOld); }
  bool Ok() const { return FOk; }

 private:
  rlimit FOld{};
  bool FOk = false;
};

TEST_F(FileuTest, ConfigFilesCountHoldsFilesOpenAndCleansUp) {
  ASSERT_TRUE(PushDir(Tmp.Path()));
  EXPECT_EQ(GetConfigFilesCount(), 100);
  EXPECT_TRUE(fs::is_empty(Tmp.Path()));

  // A limit that leaves exactly five descriptors free.
  int Limit = 0;
  for (int Free = 0; Free < 5; ++Limit)
    if (::fcntl(Limit, F_GETFD) == -1) ++Free;
  int32_t Count = 0;
  {
    TOpenFilesLimit Lower(static_cast<rlim_t>(Limit));
    ASSERT_TRUE(Lower.Ok());
    Count = GetConfigFilesCount();
  }
  EXPECT_EQ(Count, 5);
  EXPECT_TRUE(fs::is_empty(Tmp.Path()));
}

TEST(FileuRecords, OpenModes) {
  TFileRec F;
  EXPECT_FALSE(FileIsOpen(F));
  for (int32_t Mode : {fmInput, fmOutput, fmInOut}) {
    F.Mode = Mode;
    EXPECT_TRUE(FileIsOpen(F));
  }
  F.Mode = 0;
  EXPECT_FALSE(FileIsOpen(F));
}

}  // namespace
