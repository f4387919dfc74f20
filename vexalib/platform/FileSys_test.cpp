/*
 * Checks the file functions against a real POSIX file system: a test builds files, links and modes
 * with raw system calls or streams, calls the functions, then looks at the disk again by
 * independent means. Most of the disk tests share a fixture that gives them a private directory,
 * so a complete listing of it also proves that nothing stray was left behind. Error codes are read
 * straight after the failing call, since a later failure on the same thread overwrites them. The
 * umask, the current directory and the module file name belong to the whole process, so tests that
 * change them put the old value back for the tests that follow.
 */
#include "vexalib/platform/FileSys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/OsError.h"

namespace {

using namespace vexa::FileSys;
using namespace vexa::OsError;
using vexa::SysUtils::EFCreateError;
using vexa::SysUtils::EInOutError;
using vexa::SysUtils::EWriteError;

// A fresh directory for each test, removed afterwards.
class FileSysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unset and an empty variable both fall back to /tmp.
    const char* Base = std::getenv("VEXALIB_TEST_TMP");
    std::string Template = std::string(Base && *Base ? Base : "/tmp") + "/filesys.XXXXXX";
    // mkdtemp replaces the six X's inside the string's own buffer, so Template holds the real name
    // afterwards.
    ASSERT_NE(::mkdtemp(Template.data()), nullptr);
    char Real[PATH_MAX];
    // Links in the base path are resolved here because later tests compare Dir as exact text with
    // GetCurrentDir and ExpandFileName, and the system reports the current directory without
    // links.
    ASSERT_NE(::realpath(Template.c_str(), Real), nullptr);
    Dir = Real;
  }
  void TearDown() override {
    std::error_code Ec;
    // remove_all deletes symbolic links without following them, so links that point back to Dir or
    // to a parent do no harm. The error_code overload keeps a failed cleanup from throwing.
    std::filesystem::remove_all(Dir, Ec);
  }

  std::string P(const std::string& Name) const { return Dir + "/" + Name; }

  void Write(const std::string& Name, const std::string& Data) const {
    // The stream is a temporary that closes at the end of the statement, so the data is in the
    // file before the next line runs. An existing file is emptied first.
    std::ofstream(P(Name), std::ios::binary) << Data;
  }
  static std::string Read(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    // A file that cannot be opened also reads as "", so tests that expect empty contents check
    // existence or size instead.
    return std::string(std::istreambuf_iterator<char>(In), {});
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> Result;
    // The iterator leaves out "." and ".." but reports names starting with a dot, so a forgotten
    // temporary file shows up here. Its order is unspecified, hence the sort.
    for (const auto& E : std::filesystem::directory_iterator(Dir)) Result.push_back(E.path().filename());
    std::sort(Result.begin(), Result.end());
    return Result;
  }
  static mode_t ModeOf(const std::string& Path) {
    // Zeroed so that a failed stat gives mode 0 and not leftover memory.
    struct stat St {};
    ::stat(Path.c_str(), &St);
    // Drops the file type and keeps the permission bits with set-user-ID, set-group-ID and sticky.
    // stat follows links, so a link yields its target's mode.
    return St.st_mode & 07777;
  }

  std::string Dir;
};

// Runs with the current directory set to Dir, restoring it afterwards.
class TCurrentDir {
 public:
  // FOld is initialised before the body changes the directory. As a local of the test body the
  // object is destroyed before TearDown, so the process has left Dir by the time it is removed.
  explicit TCurrentDir(const std::string& ADir) : FOld(GetCurrentDir()) { SetCurrentDir(ADir); }
  ~TCurrentDir() { SetCurrentDir(FOld); }

 private:
  std::string FOld;
};

TEST_F(FileSysTest, AtomicWriteFileCreatesAndReplacesWholeFiles) {
  // A new file gets 0666 less the umask: 077 leaves 0600 and 022 leaves 0644. Setting both masks
  // makes the result independent of the environment the tests run in.
  const mode_t Mask = ::umask(077);
  AtomicWriteFile(P("private.cfg"), "p");
  EXPECT_EQ(ModeOf(P("private.cfg")), 0600u);
  ASSERT_TRUE(DeleteFile(P("private.cfg")));
  ::umask(022);
  AtomicWriteFile(P("new.cfg"), "first");
  EXPECT_EQ(Read(P("new.cfg")), "first");
  EXPECT_EQ(ModeOf(P("new.cfg")), 0644u);

  ::chmod(P("new.cfg").c_str(), 0640);
  // One mebibyte, 1048576 bytes, so that the comparison also covers contents far larger than the
  // short strings used elsewhere.
  const std::string Big(1 << 20, 'x');
  AtomicWriteFile(P("new.cfg"), Big);
  EXPECT_EQ(Read(P("new.cfg")), Big);
  // 0640 differs from the 0644 that a new file would get under this umask, so the check can tell
  // copied bits from default ones.
  EXPECT_EQ(ModeOf(P("new.cfg")), 0640u);  // the old permissions stay

  // Dir contains '/' as well, but the translated name's directory exists, so the name is
  // translated and not used as written.
  AtomicWriteFile(Dir + "\\back.cfg", "");  // '\' names reach the file system as '/'
  EXPECT_TRUE(FileExists(P("back.cfg")));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"back.cfg", "new.cfg"}));  // no temporary file left

  // A link keeps pointing at its target, which gets the new text.
  ASSERT_EQ(::symlink("new.cfg", P("link.cfg").c_str()), 0);
  AtomicWriteFile(P("link.cfg"), "through the link");
  EXPECT_EQ(Read(P("new.cfg")), "through the link");
  // The link text is relative and must come back unchanged; a link replaced by a regular file
  // would make read_symlink throw.
  EXPECT_EQ(std::filesystem::read_symlink(P("link.cfg")), "new.cfg");
  ::umask(Mask);
}

TEST_F(FileSysTest, AtomicWriteFileFailsWithoutHarm) {
  const std::string Missing = P("nodir/x.cfg");
  try {
    AtomicWriteFile(Missing, "data");
    // Reached only when no exception was raised; ADD_FAILURE records the failure without throwing,
    // so the handler below is not involved.
    ADD_FAILURE();
  } catch (const EFCreateError& E) {
    EXPECT_EQ(E.Message(), "Cannot create file \"" + Missing + "\". " + SysErrorMessage(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(LastError(), ERROR_PATH_NOT_FOUND);
  }
  // The target cannot be replaced (a directory): the error names it and nothing else changes.
  ASSERT_TRUE(ForceDirectories(P("target/inner")));
  // A directory is not a regular file, so it is not refused up front as a read-only target is. The
  // rename over it fails instead, which is why the error is EWriteError and not EFCreateError.
  try {
    AtomicWriteFile(P("target"), "data");
    ADD_FAILURE();
  } catch (const EWriteError& E) {
    // rfind with start position 0 is a prefix test; the system's reason after it is left open.
    EXPECT_EQ(E.Message().rfind("Cannot write file \"" + P("target") + "\". ", 0), 0u) << E.Message();
  }
  EXPECT_TRUE(DirectoryExists(P("target/inner")));
  // The temporary file lies beside the target, in Dir, so this listing shows that it was removed
  // after the failed rename.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"target"}));
}

TEST_F(FileSysTest, ReplacingKeepsTheModeAndRefusesReadOnlyFiles) {
  // With this mask a new file would be 0644, which none of the modes in the table equals. 02770
  // also has a group write bit that the mask would strip and a set-group-ID bit, so the mode has
  // to be set explicitly on the temporary file.
  const mode_t Mask = ::umask(022);
  ASSERT_TRUE(CreateDir(P("real")));
  // Written directly and through a link into another directory: the file replaced keeps
  // its bits, the link stays a link.
  const struct {
    const char* Name;  // the name written
    const char* File;  // the file replaced
    mode_t Mode;
  } Kept[] = {
      {"private.cfg", "private.cfg", 0600},
      {"linked.cfg", "real/target.cfg", 0600},
      {"shared.cfg", "shared.cfg", 02770},
  };
  for (const auto& C : Kept) {
    SCOPED_TRACE(C.Name);
    Write(C.File, "old");
    ASSERT_EQ(::chmod(P(C.File).c_str(), C.Mode), 0);
    // The names differ only in the row that writes through a link. The link text is absolute and
    // leads into "real", so the temporary file belongs in that directory and not beside the link.
    if (std::string(C.Name) != C.File) {
      ASSERT_EQ(::symlink(P(C.File).c_str(), P(C.Name).c_str()), 0);
    }
    AtomicWriteFile(P(C.Name), "new");
    EXPECT_EQ(Read(P(C.File)), "new");
    EXPECT_EQ(ModeOf(P(C.File)), C.Mode);
    // Expects a link exactly in the row that made one, so neither a lost link nor a new one
    // passes.
    EXPECT_EQ(std::filesystem::is_symlink(P(C.Name)), std::string(C.Name) != C.File);
  }
  // A file without write permission is not replaced, whoever asks (root as well).
  for (const mode_t Mode : {0444, 0400, 0555}) {
    // The trace prints the mode in decimal: 0444 appears as 292, 0400 as 256 and 0555 as 365.
    SCOPED_TRACE(Mode);
    Write("locked.cfg", "old");
    ASSERT_EQ(::chmod(P("locked.cfg").c_str(), Mode), 0);
    // Taken with the locked file in place, so the comparison after the refusal detects an added
    // temporary file as well as a vanished target.
    const auto Before = Entries();
    try {
      AtomicWriteFile(P("locked.cfg"), "new");
      ADD_FAILURE();
    } catch (const EFCreateError& E) {
      EXPECT_EQ(E.Message(), "Cannot create file \"" + P("locked.cfg") + "\". " + SysErrorMessage(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(LastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Read(P("locked.cfg")), "old");
    EXPECT_EQ(Entries(), Before);
    ASSERT_EQ(::chmod(P("locked.cfg").c_str(), 0644), 0);
    // Each round starts from no file, because an ordinary user's Write could not open one left
    // without write permission.
    ASSERT_TRUE(DeleteFile(P("locked.cfg")));
  }
  ::umask(Mask);
}

// The private temporary files in Dir.
std::vector<std::string> TempFilesIn(const std::string& Dir) {
  std::vector<std::string> Result;
  // Tests the prefix alone, which is wider than the pattern of the private names: a file such as
  // ".~vxnot-ours.tmp" is listed too. The order is unspecified, so callers sort or search.
  for (const auto& E : std::filesystem::directory_iterator(Dir))
    if (E.path().filename().string().rfind(".~vx", 0) == 0) Result.push_back(E.path().filename());
  return Result;
}

TEST_F(FileSysTest, TemporaryNamesAreShortAndOnlyDeadWritersLeftoversGo) {
  // The longest legal name has room for its temporary file.
  const std::string Longest = P(std::string(251, 'n') + ".ini");
  // 251 + 4 = 255 bytes, the usual limit for one name. A temporary name made by adding to the
  // target's name would be too long, so this works only with a name of fixed length. The first
  // call creates the file and the second replaces it.
  AtomicWriteFile(Longest, "[S]\n");
  AtomicWriteFile(Longest, "[S]\nk=v\n");
  EXPECT_EQ(Read(Longest), "[S]\nk=v\n");
  EXPECT_EQ(Entries().size(), 1u);

  // A child opens a replacement, writes part of it, says so and waits: killed, it leaves
  // its temporary file; alive, it keeps it and finishes later.
  const std::string Target = P("settings.ini");
  Write("settings.ini", "old");
  // Starts a child that holds a replacement open, and returns once it has written part of it.
  // Ready carries the child's report to the parent and Wait carries the permission to finish back.
  // Go receives the write end of Wait, which the caller must close.
  auto StartWriter = [&](int& Go) {
    int Ready[2], Wait[2];
    EXPECT_EQ(::pipe(Ready), 0);
    EXPECT_EQ(::pipe(Wait), 0);
    // The replacement is opened after the fork, so its descriptor and lock belong to the child
    // alone and vanish when the child dies.
    const pid_t Pid = ::fork();
    if (Pid == 0) {
      ::close(Ready[0]);
      ::close(Wait[1]);
      // Becomes 0 only after Commit has returned, so an exception or a closed pipe is seen by the
      // parent as exit status 1. The child leaves through _exit, which keeps it from running the
      // rest of the test program or its exit handlers.
      int Rc = 1;
      try {
        TFileReplacement R(Target);
        R.Write("from the child");
        char C = 'r';
        // The write reports that the temporary file exists and has contents; the read then blocks
        // until the parent sends a byte.
        if (::write(Ready[1], &C, 1) == 1 && ::read(Wait[0], &C, 1) == 1) {
          R.Commit();
          Rc = 0;
        }
      } catch (...) {
      }
      ::_exit(Rc);
    }
    char C = 0;
    // Blocks until the child has reported, so the caller can rely on the temporary file being
    // there.
    EXPECT_EQ(::read(Ready[0], &C, 1), 1);
    ::close(Ready[0]);
    ::close(Ready[1]);
    ::close(Wait[0]);
    Go = Wait[1];
    return Pid;
  };
  // The writer that stays alive starts first: the one killed later keeps its file.
  int Go = -1, Unused = -1;
  // Starting the second writer already sweeps the directory, so the first one's file survives only
  // because its lock is respected.
  const pid_t Alive = StartWriter(Go);
  const pid_t Killed = StartWriter(Unused);
  // SIGKILL cannot be caught, so the child's destructor does not run and its temporary file stays.
  // Waiting for the child makes sure its lock is gone before the next sweep.
  ASSERT_EQ(::kill(Killed, SIGKILL), 0);
  ASSERT_EQ(::waitpid(Killed, nullptr, 0), Killed);
  ::close(Unused);
  auto Temps = TempFilesIn(Dir);
  ASSERT_EQ(Temps.size(), 2u);
  // Twelve letters between ".~vx" and ".tmp" fit the private pattern and no process holds the
  // file, so it must go. The next name has a hyphen and only eight characters there, so it must
  // stay although its prefix matches.
  Write(".~vxABCDEFabcdef.tmp", "planted by a crash long ago");
  Write(".~vxnot-ours.tmp", "another pattern");

  // Four matching names exist before this call: the live writer's, the killed writer's and the two
  // planted ones. Its sweep has to remove exactly the killed writer's and the first planted one.
  AtomicWriteFile(Target, "from the parent");
  EXPECT_EQ(Read(Target), "from the parent");
  auto Left = TempFilesIn(Dir);
  std::sort(Left.begin(), Left.end());
  ASSERT_EQ(Left.size(), 2u);  // the live writer's and the one of another pattern
  EXPECT_TRUE(std::find(Left.begin(), Left.end(), ".~vxnot-ours.tmp") != Left.end());
  Left.erase(std::find(Left.begin(), Left.end(), ".~vxnot-ours.tmp"));
  // The remaining name was there before the planting, so it is one of the two writers'. That it is
  // the live one's follows below, where that writer still commits successfully.
  EXPECT_TRUE(std::find(Temps.begin(), Temps.end(), Left[0]) != Temps.end());

  // The value is irrelevant; the arrival of one byte lets the waiting child commit.
  char C = 'g';
  ASSERT_EQ(::write(Go, &C, 1), 1);
  ::close(Go);
  int Status = -1;
  ASSERT_EQ(::waitpid(Alive, &Status, 0), Alive);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  // The last rename wins: the child began before the parent's write but commits after it, so its
  // complete text replaces the parent's.
  EXPECT_EQ(Read(Target), "from the child");
  EXPECT_EQ(TempFilesIn(Dir), std::vector<std::string>{".~vxnot-ours.tmp"});
}

TEST_F(FileSysTest, NamesWithBackslashesAreUsedAsWrittenWhereTheyExist) {
  // Must exist before the table is checked, because ToOsPath decides by what is on disk. The same
  // holds for "sub" on the next line, whereas a directory "new" must not exist.
  Write("a\\b.txt", "as written");
  ASSERT_TRUE(CreateDir(P("sub")));
  const struct {
    std::string Name;
    std::string Os;  // the name the operating system gets
  } Cases[] = {
      {P("a\\b.txt"), P("a\\b.txt")},              // exists as written
      {P("new\\c.txt"), P("new\\c.txt")},          // new, no directory "new": a name in Dir
      {P("sub\\c.txt"), P("sub/c.txt")},           // the directory "sub" exists
      {Dir + "\\sub\\d.txt", P("sub/d.txt")},      // a Windows name
      {"C:\\a\\b/c", "C:/a/b/c"},                  // nothing exists
      {"sub\\x", "sub/x"},                         // relative, no '/': a Windows name
  };
  // Runs before the writes below, while "new\c.txt" does not exist yet, so its row tests the rule
  // about the directory and not the one about an existing entry.
  for (const auto& C : Cases) EXPECT_EQ(ToOsPath(C.Name), C.Os) << C.Name;

  EXPECT_TRUE(FileExists(P("a\\b.txt")));
  EXPECT_EQ(FileSize(P("a\\b.txt")), 10);
  const int Fd = FileOpen(P("a\\b.txt"), fmOpenRead);
  ASSERT_GE(Fd, 0);
  // Zero-filled and longer than the 10 bytes read, so the text stays terminated for EXPECT_STREQ.
  char Buf[16] = {};
  EXPECT_EQ(FileRead(Fd, Buf, sizeof Buf), 10);
  FileClose(Fd);
  EXPECT_STREQ(Buf, "as written");

  AtomicWriteFile(P("a\\b.txt"), "replaced");
  AtomicWriteFile(P("new\\c.txt"), "created");
  AtomicWriteFile(Dir + "\\sub\\d.txt", "windows");
  EXPECT_EQ(Read(P("a\\b.txt")), "replaced");
  EXPECT_EQ(Read(P("new\\c.txt")), "created");
  EXPECT_EQ(Read(P("sub/d.txt")), "windows");
  // Two names keep their backslash as an ordinary character in Dir, while the third write went
  // into "sub" and adds no entry here.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a\\b.txt", "new\\c.txt", "sub"}));
}

TEST(FileSysNames, PartsOfAName) {
  struct {
    // In every row Path followed by File gives Name back. Dir drops one trailing separator unless
    // a root or a doubled separator would be cut: "/a/" becomes "/a", but "/", "C:\" and "a//"
    // stay. A drive colon ends the path as a separator does, and a leading dot counts as the start
    // of an extension, so ".bashrc" changes to ".new".
    const char *Name, *Path, *Dir, *File, *Ext, *Changed;
  } const Cases[] = {
      {"/a/b.txt", "/a/", "/a", "b.txt", ".txt", "/a/b.new"},
      {"C:\\dir\\file.tar.gz", "C:\\dir\\", "C:\\dir", "file.tar.gz", ".gz", "C:\\dir\\file.tar.new"},
      {"dir.d/file", "dir.d/", "dir.d", "file", "", "dir.d/file.new"},
      {"a\\b/c.ext", "a\\b/", "a\\b", "c.ext", ".ext", "a\\b/c.new"},
      {"file", "", "", "file", "", "file.new"},
      {"/b.txt", "/", "/", "b.txt", ".txt", "/b.new"},
      {"C:\\b", "C:\\", "C:\\", "b", "", "C:\\b.new"},
      {"C:file.x", "C:", "C:", "file.x", ".x", "C:file.new"},
      {"a//b", "a//", "a//", "b", "", "a//b.new"},
      {"dir/", "dir/", "dir", "", "", "dir/.new"},
      {".bashrc", "", "", ".bashrc", ".bashrc", ".new"},
      {"name.", "", "", "name.", ".", "name.new"},
      {"", "", "", "", "", ".new"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(ExtractFilePath(C.Name), C.Path);
    EXPECT_EQ(ExtractFileDir(C.Name), C.Dir);
    EXPECT_EQ(ExtractFileName(C.Name), C.File);
    EXPECT_EQ(ExtractFileExt(C.Name), C.Ext);
    EXPECT_EQ(ChangeFileExt(C.Name, ".new"), C.Changed);
  }
  // The extension is looked for in the name part alone, so the dot in the directory "a.b"
  // survives.
  EXPECT_EQ(ChangeFileExt("a.b/c.txt", ""), "a.b/c");
}

TEST(FileSysNames, SeparatorsAndAbsoluteNames) {
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("a\\"), "a\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("a/"), "a/");
  // An empty name becomes the root directory, which callers joining paths have to keep in mind.
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("a\\"), "a");
  // One separator is removed per call, not the whole run.
  EXPECT_EQ(ExcludeTrailingPathDelimiter("a//"), "a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("a"), "a");
  EXPECT_TRUE(IsPathDelimiter("a/b", 2));
  EXPECT_TRUE(IsPathDelimiter("a\\b", 2));
  // Indexes count from 1: in "a/b" position 2 is the separator, position 1 a letter, and 0 and 4
  // lie outside and give false.
  EXPECT_FALSE(IsPathDelimiter("a/b", 1));
  EXPECT_FALSE(IsPathDelimiter("a/b", 0));
  EXPECT_FALSE(IsPathDelimiter("a/b", 4));
  // The colon test looks at the second character alone, so "c:x" counts as absolute although no
  // separator follows, and "ab:c" does not.
  for (const char* Abs : {"/x", "\\x", "C:\\x", "c:x", "\\\\server\\share"}) EXPECT_TRUE(IsAbsolutePath(Abs)) << Abs;
  for (const char* Rel : {"x", "", "x/y", "ab:c", ".\\x"}) EXPECT_FALSE(IsAbsolutePath(Rel)) << Rel;
  // The separators are made equal before comparing, but letter case and a trailing separator still
  // make names differ.
  EXPECT_TRUE(SameFileName("/a/B.txt", "\\a\\B.txt"));
  EXPECT_FALSE(SameFileName("/a/b.txt", "/a/B.txt"));
  EXPECT_FALSE(SameFileName("/a/b", "/a/b/"));
  EXPECT_EQ(ToOsPath("C:\\a\\b/c"), "C:/a/b/c");
}

TEST(FileSysNames, PortNamesMapToSerialDevices) {
  // Port numbers start at 1 and device numbers at 0, so "com12" gives 12 - 1 = 11. COM0 would fall
  // below the first device and comes back unchanged, as do names without a valid number.
  const struct {
    const char* Name;
    const char* Device;
  } Cases[] = {
      {"COM1", "/dev/ttyS0"},      {"com12", "/dev/ttyS11"},   {"COM3:", "/dev/ttyS2"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"dev\\ttyS4", "dev/ttyS4"}, {"COM0", "COM0"},
      {"COMX", "COMX"},            {"COM", "COM"},             {"PORT.LOG", "PORT.LOG"},
  };
  for (const auto& c : Cases) EXPECT_EQ(PortDeviceName(c.Name), c.Device) << c.Name;
}

TEST(FileSysNames, MasksIgnoreCase) {
  struct {
    const char *Name, *Mask;
    bool Match;
  } const Cases[] = {
      {"data.TXT", "*.txt", true},   {"data.txt", "*.TXT", true},   {"data", "*.*", true},
      {".hidden", "*.*", true},      {"a.b.c", "*.c", true},        {"a.b.c", "*.b", false},
      {"anything", "*", true},       {"", "*", true},               {"abc", "a?c", true},
      {"ac", "a?c", false},          {"abc", "abc.*", true},        {"abc.d", "abc.*", true},
      {"abc", "ABC", true},          {"abcd", "abc", false},        {"xabc", "*abc", true},
      {"aXbXc", "a*b*c", true},      {"aXbXd", "a*b*c", false},     {"run01.vxf", "run??.vxf", true},
      {"run1.vxf", "run??.vxf", false}, {"a.txt.bak", "*.txt", false}, {"x", "", false},
      {"[a]", "[a]", true},          {"a", "[a]", false},           {"a.b", "a.*", true},
  };
  for (const auto& C : Cases) EXPECT_EQ(MatchesMask(C.Name, C.Mask), C.Match) << C.Name << " ~ " << C.Mask;
}

TEST_F(FileSysTest, ExpandFileNameResolvesAgainstTheCurrentDirectory) {
  // Relative rows are expanded against this directory. The names themselves need not exist: "sub"
  // is never created, yet "sub\..\b.txt" resolves as text.
  TCurrentDir InDir(Dir);
  EXPECT_EQ(GetCurrentDir(), Dir);
  struct {
    // Going above the root stays at the root, so "/a/../../b" gives "/b". A drive name is already
    // absolute and does not get the current directory in front, and an empty name stays empty.
    std::string Name, Expanded;
  } const Cases[] = {
      {"a.txt", Dir + "/a.txt"},
      {"sub\\..\\b.txt", Dir + "/b.txt"},
      {"./x/./y/", Dir + "/x/y/"},
      {"..", ExtractFileDir(Dir)},
      {".", Dir},
      {"/a/../../b", "/b"},
      {"\\a\\\\b", "/a/b"},
      {"/", "/"},
      {"C:\\data\\..\\run.vxf", "C:/run.vxf"},
      {"", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(ExpandFileName(C.Name), C.Expanded) << C.Name;
}

TEST_F(FileSysTest, FilesAndDirectoriesAreMadeAndRemoved) {
  Write("f.txt", "12345");
  ASSERT_EQ(::symlink("f.txt", P("flink").c_str()), 0);
  // The link leads to the directory that contains it, so it has to count as a directory and not as
  // a file.
  ASSERT_EQ(::symlink(Dir.c_str(), P("dlink").c_str()), 0);
  struct {
    std::string Name;
    bool File, Directory;
  } const Cases[] = {{P("f.txt"), true, false}, {P("flink"), true, false},  {P("dlink"), false, true},
                     {Dir, false, true},         {P("none"), false, false}, {"", false, false}};
  for (const auto& C : Cases) {
    EXPECT_EQ(FileExists(C.Name), C.File) << C.Name;
    EXPECT_EQ(DirectoryExists(C.Name), C.Directory) << C.Name;
  }
  EXPECT_FALSE(FileExists(P("none/deeper")));
  // The two codes tell a missing directory from a missing last part: "none/deeper" fails on its
  // parent, "none" on the entry itself.
  EXPECT_EQ(LastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(FileExists(P("none")));
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);

  // Mixes both separators and ends in one, so the walk over the parents must handle either kind
  // and not stumble over the empty last part.
  EXPECT_TRUE(ForceDirectories(Dir + "\\x\\y/z\\"));
  EXPECT_TRUE(DirectoryExists(P("x/y/z")));
  EXPECT_TRUE(ForceDirectories(P("x/y")));  // already there
  EXPECT_FALSE(ForceDirectories(P("f.txt/sub")));  // a file is in the way
  EXPECT_THROW(ForceDirectories(""), EInOutError);
  {
    TCurrentDir InDir(Dir);
    EXPECT_TRUE(ForceDirectories("r"));  // a short relative name is made too
    EXPECT_TRUE(DirectoryExists(P("r")));
  }

  EXPECT_TRUE(CreateDir(P("c")));
  EXPECT_FALSE(CreateDir(P("c")));
  EXPECT_EQ(LastError(), ERROR_ALREADY_EXISTS);
  // The name is taken by a file here, and the code is the same as for an existing directory.
  EXPECT_FALSE(CreateDir(P("f.txt")));
  EXPECT_EQ(LastError(), ERROR_ALREADY_EXISTS);
  // "x" still contains "y", so removal is not recursive; the innermost directory can be removed
  // afterwards.
  EXPECT_FALSE(RemoveDir(P("x")));
  EXPECT_EQ(LastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_TRUE(RemoveDir(P("x/y/z")));
  EXPECT_FALSE(DirectoryExists(P("x/y/z")));

  EXPECT_FALSE(DeleteFile(P("c")));  // not for directories
  EXPECT_TRUE(DirectoryExists(P("c")));
  EXPECT_TRUE(DeleteFile(P("flink")));  // the link goes, not its target
  EXPECT_TRUE(FileExists(P("f.txt")));
  EXPECT_FALSE(DeleteFile(P("flink")));
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileSysTest, RenameFileNeverReplacesAnExistingFile) {
  Write("a", "A");
  Write("b", "B");
  // A plain POSIX rename would silently replace "b", so the existing target has to be detected
  // first and its contents left alone.
  EXPECT_FALSE(RenameFile(P("a"), P("b")));
  EXPECT_EQ(LastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Read(P("b")), "B");
  EXPECT_TRUE(RenameFile(P("a"), Dir + "\\c"));
  EXPECT_EQ(Read(P("c")), "A");
  EXPECT_FALSE(FileExists(P("a")));
  // "a" was renamed above, so this is the case of a missing source with a free target name.
  EXPECT_FALSE(RenameFile(P("a"), P("d")));
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileSysTest, AttributesSizesAndDates) {
  Write("f.txt", "12345");
  Write(".hid", "");
  ASSERT_TRUE(CreateDir(P("d")));
  EXPECT_EQ(FileGetAttr(P("f.txt")), faArchive);
  EXPECT_EQ(FileGetAttr(P(".hid")), faArchive | faHidden);
  EXPECT_EQ(FileGetAttr(P("d")), faDirectory);
  EXPECT_EQ(FileGetAttr(P("d/")), faDirectory);
  EXPECT_EQ(FileGetAttr(P("none")), -1);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);

  // Clears the write bits for owner, group and others; faArchive is accepted without effect.
  EXPECT_EQ(FileSetAttr(P("f.txt"), faReadOnly | faArchive), 0);
  EXPECT_EQ(ModeOf(P("f.txt")) & 0222, 0u);
  EXPECT_EQ(FileGetAttr(P("f.txt")), faArchive | faReadOnly);
  // With 002 the write bits that come back are 0222 less 002, which is 0220: the group regains
  // write access and others do not.
  const mode_t Mask = ::umask(002);
  EXPECT_EQ(FileSetAttr(P("f.txt"), 0), 0);
  ::umask(Mask);
  EXPECT_EQ(ModeOf(P("f.txt")) & 0222, 0220u);  // the write bits the umask allows
  EXPECT_EQ(FileGetAttr(P("f.txt")), faArchive);
  EXPECT_EQ(FileSetAttr(P("none"), 0), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(FileSize(P("f.txt")), 5);
  EXPECT_EQ(FileSize(P("d")), -1);
  EXPECT_EQ(FileSize(P("none")), -1);

  // Packed times store seconds in steps of two. 26 is even, so the value survives the round trip
  // exactly and can be compared for equality.
  const int Age = vexa::DateTime::DateTimeToFileDate(vexa::DateTime::EncodeDate(2021, 3, 14) +
                                                     vexa::DateTime::EncodeTime(15, 9, 26, 0));
  EXPECT_EQ(FileSetDate(P("f.txt"), Age), 0);
  EXPECT_EQ(FileAge(P("f.txt")), Age);
  vexa::SysUtils::TDateTime When = 0;
  EXPECT_TRUE(FileAge(P("f.txt"), When));
  EXPECT_EQ(When, vexa::DateTime::FileDateToDateTime(Age));
  // A packed date of 0 has month 0 and day 0, so it is rejected before the file's time is changed.
  EXPECT_EQ(FileSetDate(P("f.txt"), 0), ERROR_INVALID_PARAMETER);  // no valid packed date
  EXPECT_EQ(FileAge(P("d")), -1);
  EXPECT_FALSE(FileAge(P("none"), When));
  EXPECT_EQ(FileSetDate(P("none"), Age), ERROR_FILE_NOT_FOUND);

  // A file written now is dated now (local time).
  Write("now", "");
  EXPECT_TRUE(FileAge(P("now"), When));
  // TDateTime counts days, so the allowed difference of five seconds is written as a fraction of a
  // day.
  EXPECT_NEAR(When, vexa::DateTime::Now(), 5.0 / vexa::DateTime::SecsPerDay);
}

TEST_F(FileSysTest, SameFileComparesDeviceAndInode) {
  Write("a", "");
  Write("b", "");
  // A hard link is a second name for the same inode, whereas the symbolic link below has an inode
  // of its own and matches only because links are followed.
  ASSERT_EQ(::link(P("a").c_str(), P("hard").c_str()), 0);
  ASSERT_EQ(::symlink("a", P("soft").c_str()), 0);
  EXPECT_TRUE(SameFile(P("a"), P("hard")));
  EXPECT_TRUE(SameFile(P("soft"), Dir + "/./a"));
  EXPECT_FALSE(SameFile(P("a"), P("b")));
  EXPECT_FALSE(SameFile(P("a"), P("none")));
}

TEST_F(FileSysTest, HandlesReadWriteSeekAndTruncate) {
  const int H = FileCreate(Dir + "\\h.bin");
  ASSERT_GE(H, 0);
  EXPECT_EQ(FileWrite(H, "hello world", 11), 11);
  // Moving by 0 from the current position just reports it: 11 after writing 11 bytes.
  EXPECT_EQ(FileSeek(H, 0, 1), 11);
  EXPECT_EQ(FileSeek(H, 6, 0), 6);
  char Buf[16] = {};
  // Asks for 16 bytes, but only 11 - 6 = 5 are left. A short count is a normal result, and the
  // next read returns 0 for the end of the file.
  EXPECT_EQ(FileRead(H, Buf, 16), 5);
  EXPECT_EQ(std::string(Buf, 5), "world");
  EXPECT_EQ(FileRead(H, Buf, 16), 0);
  // Five bytes before the end of 11 is position 6. Truncating to 5 then leaves "hello" and puts
  // the position beyond the end, which the following seek corrects.
  EXPECT_EQ(FileSeek(H, -5, 2), 6);
  EXPECT_TRUE(FileTruncate(H, 5));
  EXPECT_EQ(FileSeek(H, 0, 2), 5);
  EXPECT_EQ(FileSeek(H, 0, 7), -1);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  FileClose(H);
  EXPECT_EQ(Read(P("h.bin")), "hello");

  const int R = FileOpen(P("h.bin"), fmOpenRead | fmShareDenyWrite);
  ASSERT_GE(R, 0);
  EXPECT_EQ(FileWrite(R, "x", 1), -1);  // read-only handle
  EXPECT_EQ(LastError(), ERROR_INVALID_HANDLE);
  FileClose(R);
  // Opening for writing does not empty the file: one byte at the start turns "hello" into "Jello".
  const int W = FileOpen(P("h.bin"), fmOpenWrite);
  ASSERT_GE(W, 0);
  EXPECT_EQ(FileWrite(W, "J", 1), 1);
  EXPECT_EQ(FileRead(W, Buf, 1), -1);
  FileClose(W);
  EXPECT_EQ(Read(P("h.bin")), "Jello");
  EXPECT_EQ(FileCreate(P("h.bin")) >= 0, true);  // empties an existing file
  EXPECT_EQ(FileSize(P("h.bin")), 0);

  struct {
    std::string Name;
    // Mode 3 is none of the three access modes and is refused as a parameter, although the file
    // exists. A directory is refused even for reading.
    int Mode, Error;
  } const Failures[] = {{P("none"), fmOpenRead, ERROR_FILE_NOT_FOUND},
                        {P("nodir/none"), fmOpenRead, ERROR_PATH_NOT_FOUND},
                        {Dir, fmOpenRead, ERROR_ACCESS_DENIED},
                        {P("h.bin"), 3, ERROR_INVALID_PARAMETER}};
  for (const auto& F : Failures) {
    EXPECT_EQ(FileOpen(F.Name, F.Mode), -1) << F.Name;
    EXPECT_EQ(LastError(), F.Error) << F.Name;
  }
  EXPECT_EQ(FileCreate(P("nodir/x")), -1);
  EXPECT_EQ(LastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FileRead(-1, Buf, 1), -1);
  EXPECT_EQ(LastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileSysTest, LastErrorBelongsToTheThread) {
  EXPECT_FALSE(FileExists(P("none")));
  // A new thread starts with code 0 and records its own failure. Joining it before the last check
  // shows that this thread's earlier code was not overwritten.
  std::thread([&] {
    EXPECT_EQ(LastError(), 0);
    EXPECT_FALSE(FileExists(P("nodir/none")));
    EXPECT_EQ(LastError(), ERROR_PATH_NOT_FOUND);
  }).join();
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
}

std::vector<std::string> Found(const std::string& Path, int Attr) {
  std::vector<std::string> Names;
  TSearchRec F;
  if (FindFirst(Path, Attr, F) == 0) {
    // FindFirst has already filled F with the first match, so the name is taken before FindNext
    // moves on.
    do Names.push_back(F.Name);
    while (FindNext(F) == 0);
    FindClose(F);
  }
  return Names;
}

TEST_F(FileSysTest, FindFirstListsWhatMaskAndAttributesAllow) {
  Write("a.txt", "aaa");
  Write("B.TXT", "");
  Write("noext", "");
  Write(".hidden", "");
  ASSERT_TRUE(CreateDir(P("sub.d")));
  // A pipe serves as the faSysFile entry because an ordinary user can create one, unlike a device.
  ASSERT_EQ(::mkfifo(P("pipe").c_str(), 0600), 0);
  using V = std::vector<std::string>;
  struct {
    std::string Mask;
    // Attr lets in extra kinds and does not demand them: regular files appear with every value,
    // while hidden, system and directory entries need their bit. faReadOnly and faArchive filter
    // nothing.
    int Attr;
    V Names;
  } const Cases[] = {
      {"*", faAnyFile, V{".", "..", ".hidden", "a.txt", "B.TXT", "noext", "pipe", "sub.d"}},
      {"*.*", faAnyFile, V{".", "..", ".hidden", "a.txt", "B.TXT", "noext", "pipe", "sub.d"}},
      {"*", 0, V{"a.txt", "B.TXT", "noext"}},  // normal files always match
      {"*", faReadOnly | faArchive, V{"a.txt", "B.TXT", "noext"}},
      {"*", faDirectory, V{".", "..", "a.txt", "B.TXT", "noext", "sub.d"}},
      {"*", faHidden, V{".hidden", "a.txt", "B.TXT", "noext"}},
      {"*", faSysFile, V{"a.txt", "B.TXT", "noext", "pipe"}},
      {"*.txt", faAnyFile, V{"a.txt", "B.TXT"}},
      {"A.TXT", faAnyFile, V{"a.txt"}},
      {"?.*", faAnyFile, V{"..", "a.txt", "B.TXT"}},
      {"sub.d", faDirectory, V{"sub.d"}},
      {"sub.d", 0, V{}},
      {"*.none", faAnyFile, V{}},
  };
  for (const auto& C : Cases) EXPECT_EQ(Found(P(C.Mask), C.Attr), C.Names) << C.Mask << " " << C.Attr;
  EXPECT_EQ(Found(Dir + "\\*.TXT", 0), (V{"a.txt", "B.TXT"}));
  {
    TCurrentDir InDir(Dir);
    EXPECT_EQ(Found("*.txt", 0), (V{"a.txt", "B.TXT"}));
  }

  TSearchRec F;
  ASSERT_EQ(FindFirst(P("*"), faAnyFile, F), 0);
  // Listed in the order FindFirst must deliver, since the loop advances both together: the dot
  // entries first, then by name ignoring case, so "a.txt" precedes "B.TXT" although 'B' has the
  // smaller byte value.
  struct {
    const char* Name;
    int Attr;
    int64_t Size;
  } const Expected[] = {{".", faDirectory, 0},           {"..", faDirectory, 0},
                        {".hidden", faArchive | faHidden, 0}, {"a.txt", faArchive, 3},
                        {"B.TXT", faArchive, 0},              {"noext", faArchive, 0},
                        {"pipe", faSysFile, 0},               {"sub.d", faDirectory, 0}};
  for (const auto& E : Expected) {
    EXPECT_EQ(F.Name, E.Name);
    EXPECT_EQ(F.Attr, E.Attr) << E.Name;
    EXPECT_EQ(F.Size, E.Size) << E.Name;
    EXPECT_EQ(F.Time, vexa::DateTime::DateTimeToFileDate(F.TimeStamp)) << E.Name;
    EXPECT_NE(F.Time, 0) << E.Name;
    // Advances the search once per row. The address comparison picks out the last row, where the
    // list must end; the earlier rows must have a successor.
    EXPECT_EQ(FindNext(F), &E == &Expected[std::size(Expected) - 1] ? ERROR_NO_MORE_FILES : 0);
  }
  EXPECT_EQ(FindNext(F), ERROR_NO_MORE_FILES);
  FindClose(F);

  const int Age = vexa::DateTime::DateTimeToFileDate(vexa::DateTime::EncodeDate(2001, 2, 3) +
                                                     vexa::DateTime::EncodeTime(4, 5, 6, 0));
  ASSERT_EQ(FileSetDate(P("a.txt"), Age), 0);
  ASSERT_EQ(FileSetAttr(P("a.txt"), faReadOnly), 0);
  // Attr 0 still finds the file although it is read-only now, because that bit is reported but
  // does not exclude an entry.
  ASSERT_EQ(FindFirst(P("a.txt"), 0, F), 0);
  EXPECT_EQ(F.Time, Age);
  EXPECT_EQ(F.Attr, faArchive | faReadOnly);
  FindClose(F);

  EXPECT_EQ(FindFirst(P("*.none"), faAnyFile, F), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirst(P("nodir/*"), faAnyFile, F), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FindFirst(P("a.txt/*"), faAnyFile, F), ERROR_PATH_NOT_FOUND);
  // The name part after the separator is empty, and an empty mask matches no entry; the directory
  // itself exists, hence the code for a missing file and not for a missing path.
  EXPECT_EQ(FindFirst(Dir + "/", faAnyFile, F), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindNext(F), ERROR_NO_MORE_FILES);  // a failed search leaves nothing open
}

// Walks every directory below Root as a file scanner would, with a safety cap.
std::set<std::string> Walk(const std::string& Root, int& Visited) {
  std::set<std::string> Seen;
  // std::function lets the lambda call itself by name. Each level has its own TSearchRec, so a
  // nested search does not disturb the one still running above it.
  std::function<void(const std::string&)> Scan = [&](const std::string& Path) {
    // Counts directories entered. The cap turns an endless cycle into a failed count in the caller
    // instead of a stack overflow.
    if (++Visited > 1000) return;
    TSearchRec F;
    if (FindFirst(Path + "/*", faAnyFile, F) != 0) return;
    do {
      // Both carry faDirectory, so following them would scan the same directory or its parent
      // again.
      if (F.Name == "." || F.Name == "..") continue;
      const std::string Child = Path + "/" + F.Name;
      // Cuts Root and the separator after it: with Root "/t/top", the child "/t/top/a/file" is
      // stored as "a/file". A trailing '/' marks entries reported as directories, so the expected
      // set checks the attribute as well as the name.
      Seen.insert(Child.substr(Root.size() + 1) + ((F.Attr & faDirectory) ? "/" : ""));
      if (F.Attr & faDirectory) Scan(Child);
    } while (FindNext(F) == 0);
    FindClose(F);
  };
  Scan(Root);
  return Seen;
}

TEST_F(FileSysTest, LinkedDirectoriesNeverLeadARecursiveScanInCircles) {
  ASSERT_TRUE(ForceDirectories(P("top/a")));
  ASSERT_TRUE(ForceDirectories(P("top/c")));
  Write("top/a/file", "x");
  ASSERT_EQ(::symlink("..", P("top/a/up").c_str()), 0);          // to the parent
  ASSERT_EQ(::symlink(".", P("top/a/self").c_str()), 0);         // to itself
  ASSERT_EQ(::symlink("../c", P("top/a/toc").c_str()), 0);       // a sibling: a real directory
  ASSERT_EQ(::symlink("../a", P("top/c/toa").c_str()), 0);       // and back: a cycle of two links
  ASSERT_EQ(::symlink("file", P("top/a/filelink").c_str()), 0);  // to a file
  ASSERT_EQ(::symlink("nowhere", P("top/a/broken").c_str()), 0);

  TSearchRec F;
  ASSERT_EQ(FindFirst(P("top/a/*"), faAnyFile, F), 0);
  std::map<std::string, int> Attrs;
  do Attrs[F.Name] = F.Attr;
  while (FindNext(F) == 0);
  FindClose(F);
  // Looking up a missing name in the map yields 0, which equals none of the expected values, so an
  // entry that was not listed fails here too.
  EXPECT_EQ(Attrs["up"], faSysFile);
  EXPECT_EQ(Attrs["self"], faSysFile);
  EXPECT_EQ(Attrs["toc"], faDirectory);
  EXPECT_EQ(Attrs["filelink"], faArchive);
  EXPECT_EQ(Attrs["broken"], faSysFile);
  EXPECT_EQ(Attrs[".."], faDirectory);
  // With Attr 0 the link to a file is listed like a file, while the links to directories and the
  // broken one are left out.
  EXPECT_EQ(Found(P("top/a/*"), 0), (std::vector<std::string>{"file", "filelink"}));

  int Visited = 0;
  const std::set<std::string> Seen = Walk(P("top"), Visited);
  // The expected scan enters five directories: top, a, a/toc, c and c/toa. The limit leaves room
  // but is far below the cap, so a cycle cannot pass.
  EXPECT_LT(Visited, 20);
  // Through a/toc the scan reaches c, whose link back to a is no directory there.
  const std::set<std::string> Expected = {"a/",      "a/broken",  "a/file",  "a/filelink", "a/self", "a/toc/",
                                          "a/toc/toa", "a/up",    "c/",      "c/toa/",     "c/toa/broken",
                                          "c/toa/file", "c/toa/filelink", "c/toa/self", "c/toa/toc", "c/toa/up"};
  EXPECT_EQ(Seen, Expected);
}

TEST(FileSysModule, ModuleFileNameComesFromTheSystemOnceAndCanBeSet) {
  // Kept so that the last line can restore it, since the name set below stays in force for the
  // whole process.
  const std::string Exe = GetModuleFileName();
  EXPECT_EQ(Exe, std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_TRUE(IsAbsolutePath(Exe));
  SetModuleFileName("/tmp/elsewhere/app");
  // The new name is returned as given, so code that looks for files beside the program can be
  // pointed to another directory.
  EXPECT_EQ(GetModuleFileName(), "/tmp/elsewhere/app");
  EXPECT_EQ(ExtractFilePath(GetModuleFileName()), "/tmp/elsewhere/");
  SetModuleFileName(Exe);
}

}  // namespace
