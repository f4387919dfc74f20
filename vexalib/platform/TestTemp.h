// TestTemp: a fresh temporary directory for tests, removed with everything in it. It is
// made under the directory named by VEXALIB_TEST_TMP when set, else under /tmp, and its
// path is resolved (no symbolic links), so tests can compare paths exactly.
#pragma once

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

}  // namespace vexa::TestTemp
