// Links: the two ways a lower layer reaches a service that a higher layer provides,
// without naming it.
//
// The translation link: GetTxt gives the text in the user's language. Until a translator
// installs itself (the language component does so while it exists) it gives the text
// unchanged and LanguageIsOn is false.
//
// The execution-log link: lines for the process's execution log. Until the execution log
// connects itself, each line is written to standard error ("ERR: " in front of an error
// line, as the execution log writes it).
//
// Both are plain registrations of an object implementing a small interface; the object
// is not owned, and must remove itself before it goes away. At most one of each is
// installed; installing another replaces it. Main thread only.
#pragma once

#include <string>

namespace vexa::Links {

// ---- Translation

class TTranslator {
 public:
  virtual ~TTranslator() = default;
  // The translation of a single text (the language file's section "Misc").
  virtual std::string Translate(const std::string& Text) = 0;
};

// Makes ATranslator the one GetTxt asks; nullptr removes the installed one.
void InstallTranslator(TTranslator* ATranslator);
// Removes ATranslator when it is the installed one; any other installed one stays.
void RemoveTranslator(TTranslator* ATranslator);
// The installed translator, or nullptr.
TTranslator* CurrentTranslator();

// The text in the user's language; Text itself while no translator is installed.
std::string GetTxt(const std::string& Text);
// True while a translator is installed.
bool LanguageIsOn();

// ---- Execution log

class TExeLogTarget {
 public:
  virtual ~TExeLogTarget() = default;
  // An information line.
  virtual void ExeLogLine(const std::string& Msg) = 0;
  // An error line.
  virtual void ExeLogError(const std::string& Msg) = 0;
};

// Makes ATarget the execution log the lines go to; nullptr disconnects the connected one.
void ConnectExeLog(TExeLogTarget* ATarget);
// Disconnects ATarget when it is the connected one; any other connected one stays.
void DisconnectExeLog(TExeLogTarget* ATarget);
// The connected execution log, or nullptr.
TExeLogTarget* CurrentExeLog();

// An information line for the execution log; "Msg" on standard error while none is connected.
void ExeLogLine(const std::string& Msg);
// An error line for the execution log; "ERR: Msg" on standard error while none is connected.
void ExeLogError(const std::string& Msg);

}  // namespace vexa::Links
