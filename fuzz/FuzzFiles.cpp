/*
 * Runs one fuzz input under the fixed clock and gives its body a place on disk to work in. The
 * first call of ScratchDir makes the directory and registers its removal at exit; ClearScratchDir
 * only empties it, so the path stays valid from input to input. Failures end in Fail, which does
 * not return.
 */
#include "FuzzFiles.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "FixedClock.h"
#include "vexalib/platform/System.h"

namespace vexa::Fuzz {

namespace {

// The readers under test write their files durably (flushed to disk): in memory (/dev/shm)
// that costs nothing, so the fuzzers run many times faster there.
std::string ScratchParent() {
  const char* own = std::getenv("VEXALIB_FUZZ_TMP");
  if (own && *own) return own;
  if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

std::string MakeScratchDir() {
  std::string pattern = ScratchParent() + "/vexalib-fuzz-XXXXXX";
  // mkdtemp overwrites the X characters in place, so pattern then holds the real name.
  if (!::mkdtemp(pattern.data())) Fail("scratch directory", "mkdtemp failed for " + pattern);
  std::error_code ec;
  std::string dir = std::filesystem::absolute(pattern, ec).string();
  if (ec) dir = pattern;
  // atexit takes a plain function pointer, so the lambda cannot capture the path. Being
  // constructed before the handler is registered, this string is destroyed only after the handler
  // has run.
  static std::string toRemove;
  toRemove = dir;
  std::atexit([] {
    std::error_code e;
    std::filesystem::remove_all(toRemove, e);
  });
  return dir;
}

}  // namespace

const std::string& ScratchDir() {
  static const std::string dir = MakeScratchDir();
  return dir;
}

void ClearScratchDir() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchDir(), ec))
    std::filesystem::remove_all(entry.path(), ec);
}

void WriteBytes(const std::string& FileName, std::string_view Bytes) {
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  // Closing flushes the buffer, so the check that follows also catches a write that fails late.
  out.close();
  if (!out) Fail("writing the input file", FileName);
}

std::string ReadBytes(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Printable(std::string_view Text) {
  std::string out;
  for (const char c : Text) {
    // Where char is signed, byte E9 would be negative and print as FFFFFFE9.
    const auto u = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5C, so an escape in the report cannot be confused with
    // the same characters in the input.
    if (u >= 32 && u < 127 && c != '\\') {
      out += c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    }
  }
  return out;
}

void RunInput(const char* What, const uint8_t* Data, std::size_t Size, void (*Body)(const std::string& Input)) {
  const std::string input(reinterpret_cast<const char*>(Data), Size);
  const TFixedClock clock;
  try {
    Body(input);
  } catch (const System::Exception& e) {
    Fail(What, std::string(e.ClassName()) + ": " + e.Message());
  }
}

void Fail(const char* What, const std::string& Detail) {
  std::fprintf(stderr, "fuzz: %s: %s\n", What, Detail.c_str());
  std::abort();
}

}  // namespace vexa::Fuzz
