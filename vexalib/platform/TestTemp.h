// TestTemp: a fresh temporary directory for tests, removed with everything in it. It is
// made under the directory named by VEXALIB_TEST_TMP when set, else under /tmp, and its
// path is resolved (no symbolic links), so tests can compare paths exactly. Also: a
// scope that runs as an ordinary user, for tests of refused access, and one that sets an
// environment variable.
#pragma once

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vexa::TestTemp {

class TTempDir {
 public:
  explicit TTempDir(std::string_view Prefix = "vexa") {
    const char* base = std::getenv("VEXALIB_TEST_TMP");
    std::string root = base && *base ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string tmpl = root + "/" + std::string(Prefix) + ".XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary directory under " + root);
    char real[PATH_MAX];
    FPath = ::realpath(tmpl.c_str(), real) ? real : tmpl;
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const noexcept { return FPath; }
  // The path of Name inside the directory.
  std::string File(std::string_view Name) const { return FPath + "/" + std::string(Name); }

 private:
  std::string FPath;
};

// The whole contents of a file ("" when it cannot be read).
inline std::string ReadAll(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Makes FileName hold exactly Bytes.
inline void WriteAll(const std::string& FileName, std::string_view Bytes) {
  std::ofstream(FileName, std::ios::binary | std::ios::trunc).write(Bytes.data(), std::streamsize(Bytes.size()));
}

// Sets an environment variable for a scope; the old value (or its absence) comes back.
class TEnvScope {
 public:
  TEnvScope(const char* Name, const std::string& Value) : FName(Name) {
    const char* Old = std::getenv(Name);
    FHad = Old != nullptr;
    if (Old) FOld = Old;
    ::setenv(Name, Value.c_str(), 1);
  }
  ~TEnvScope() {
    if (FHad)
      ::setenv(FName, FOld.c_str(), 1);
    else
      ::unsetenv(FName);
  }
  TEnvScope(const TEnvScope&) = delete;
  TEnvScope& operator=(const TEnvScope&) = delete;

 private:
  const char* FName;
  bool FHad = false;
  std::string FOld;
};

// A scope in which the process is an ordinary user. Root opens every file whatever its
// mode, so a test of a refused access makes its checks inside this scope: when the
// process runs as root, the effective group and user become nobody's (65534), who is
// given Dir for the scope (its owner changes and is put back), and root comes back at
// the end of the scope (the run aborts if it cannot: the tests after it would be wrong).
// Prepare as root whatever must stay out of reach, then enter the scope. Supplementary
// groups are left alone. Not root: nothing changes.
//
// Example:
//   TestTemp::TUnprivileged User(Tmp.Path());
//   if (!User.Why().empty()) GTEST_SKIP() << User.Why();
class TUnprivileged {
 public:
  explicit TUnprivileged(const std::string& Dir) : FDir(Dir) {
    if (::geteuid() != 0) return;
    struct stat st {};
    if (::stat(FDir.c_str(), &st) != 0) {
      FWhy = "no directory " + FDir;
      return;
    }
    FUid = st.st_uid;
    FGid = st.st_gid;
    if (::chown(FDir.c_str(), Nobody, Nobody) != 0) {
      FWhy = "cannot give " + FDir + " to an unprivileged user";
      return;
    }
    FDropped = true;  // from here on the destructor puts everything back
    if (::setegid(Nobody) != 0 || ::seteuid(Nobody) != 0) {
      FWhy = "cannot drop privileges";
      return;
    }
    if (::faccessat(AT_FDCWD, FDir.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0)
      FWhy = FDir + " is not reachable by an unprivileged user";
  }
  ~TUnprivileged() {
    if (!FDropped) return;
    if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
    if (::chown(FDir.c_str(), FUid, FGid) != 0) std::abort();
  }
  TUnprivileged(const TUnprivileged&) = delete;
  TUnprivileged& operator=(const TUnprivileged&) = delete;

  // Empty when the scope is in force; else why the test cannot run as an ordinary user.
  const std::string& Why() const noexcept { return FWhy; }

 private:
  static constexpr uid_t Nobody = 65534;
  std::string FDir;
  std::string FWhy;
  uid_t FUid = 0;
  gid_t FGid = 0;
  bool FDropped = false;
};

}  // namespace vexa::TestTemp
