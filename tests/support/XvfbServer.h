// An X server of a test's or benchmark's own: Xvfb on a free display number, which it
// picks itself and reports through a pipe (-displayfd), so parallel runs never clash.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vexa_test {

// Whether Program is an executable file in a folder of PATH.
inline bool OnPath(const std::string& Program) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= p.size();) {
    std::size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string file = p.substr(start, end - start) + "/" + Program;
    if (::access(file.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

class TXvfbServer {
 public:
  TXvfbServer() = default;
  TXvfbServer(const TXvfbServer&) = delete;
  TXvfbServer& operator=(const TXvfbServer&) = delete;
  ~TXvfbServer() { Stop(); }

  // Starts Xvfb with one screen of Screen ("1600x900x24"); false when it cannot.
  bool Start(const std::string& Screen, const std::string& Dpi = "96") {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    FPid = ::fork();
    if (FPid < 0) return false;
    if (FPid == 0) {
      ::close(fds[0]);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", Screen.c_str(), "-nolisten", "tcp", "-dpi",
               Dpi.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return false;
    FName = ":" + number;
    return true;
  }

  void Stop() {
    if (FPid > 0) {
      ::kill(FPid, SIGTERM);
      ::waitpid(FPid, nullptr, 0);
      FPid = -1;
    }
  }

  // ":N"
  const std::string& Name() const noexcept { return FName; }

 private:
  pid_t FPid = -1;
  std::string FName;
};

}  // namespace vexa_test
