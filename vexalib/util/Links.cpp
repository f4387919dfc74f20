#include "vexalib/util/Links.h"

#include <unistd.h>

#include <cerrno>

namespace vexa::Links {

namespace {

TTranslator* GTranslator = nullptr;
TExeLogTarget* GExeLog = nullptr;

// One whole line to standard error in a single write where the system allows it.
void WriteStdErrLine(const std::string& Line) {
  std::string Buf = Line;
  Buf += '\n';
  const char* P = Buf.data();
  std::size_t Left = Buf.size();
  while (Left > 0) {
    ssize_t N = ::write(STDERR_FILENO, P, Left);
    if (N < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report to
    }
    P += N;
    Left -= static_cast<std::size_t>(N);
  }
}

}  // namespace

void InstallTranslator(TTranslator* ATranslator) { GTranslator = ATranslator; }

void RemoveTranslator(TTranslator* ATranslator) {
  if (ATranslator && GTranslator == ATranslator) GTranslator = nullptr;
}

TTranslator* CurrentTranslator() { return GTranslator; }

std::string GetTxt(const std::string& Text) {
  if (GTranslator) return GTranslator->Translate(Text);
  return Text;
}

bool LanguageIsOn() { return GTranslator != nullptr; }

void ConnectExeLog(TExeLogTarget* ATarget) { GExeLog = ATarget; }

void DisconnectExeLog(TExeLogTarget* ATarget) {
  if (ATarget && GExeLog == ATarget) GExeLog = nullptr;
}

TExeLogTarget* CurrentExeLog() { return GExeLog; }

void ExeLogLine(const std::string& Msg) {
  if (GExeLog)
    GExeLog->ExeLogLine(Msg);
  else
    WriteStdErrLine(Msg);
}

void ExeLogError(const std::string& Msg) {
  if (GExeLog)
    GExeLog->ExeLogError(Msg);
  else
    WriteStdErrLine("ERR: " + Msg);
}

}  // namespace vexa::Links
