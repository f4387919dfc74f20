// A monitor module for the tests: every call of "w" appends one line to "wld.calls" in the
// directory that is current during the call: the counted text, a blank and that directory.
// It answers what WLD_ANSWER holds (0 when unset).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" __attribute__((visibility("default"))) int32_t w(const uint8_t* CountedText) {
  const std::string text(reinterpret_cast<const char*>(CountedText) + 1, CountedText[0]);
  char cwd[4096] = "";
  if (!::getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
  if (std::FILE* f = std::fopen("wld.calls", "a")) {
    std::fprintf(f, "%s %s\n", text.c_str(), cwd);
    std::fclose(f);
  }
  const char* answer = std::getenv("WLD_ANSWER");
  return answer ? std::atoi(answer) : 0;
}
