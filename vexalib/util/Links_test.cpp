#include "vexalib/util/Links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vexa::Links;

class TPrefixTranslator : public TTranslator {
 public:
  explicit TPrefixTranslator(std::string APrefix) : FPrefix(std::move(APrefix)) {}
  std::string Translate(const std::string& Text) override { return FPrefix + Text; }

 private:
  std::string FPrefix;
};

class TRecordingLog : public TExeLogTarget {
 public:
  std::vector<std::string> Lines;
  void ExeLogLine(const std::string& Msg) override { Lines.push_back("I " + Msg); }
  void ExeLogError(const std::string& Msg) override { Lines.push_back("E " + Msg); }
};

class LinksTest : public ::testing::Test {
 protected:
  void TearDown() override {
    InstallTranslator(nullptr);
    ConnectExeLog(nullptr);
  }
};

TEST_F(LinksTest, GetTxtGivesTheTextUnchangedUntilATranslatorInstallsItself) {
  EXPECT_FALSE(LanguageIsOn());
  EXPECT_EQ(GetTxt("Confirmation"), "Confirmation");
  EXPECT_EQ(GetTxt(""), "");

  TPrefixTranslator De("de:");
  InstallTranslator(&De);
  EXPECT_TRUE(LanguageIsOn());
  EXPECT_EQ(CurrentTranslator(), &De);
  EXPECT_EQ(GetTxt("Confirmation"), "de:Confirmation");

  RemoveTranslator(&De);
  EXPECT_FALSE(LanguageIsOn());
  EXPECT_EQ(GetTxt("Confirmation"), "Confirmation");
}

TEST_F(LinksTest, OnlyTheInstalledTranslatorCanRemoveItself) {
  TPrefixTranslator First("1:");
  TPrefixTranslator Second("2:");
  InstallTranslator(&First);
  InstallTranslator(&Second);  // replaces the first
  EXPECT_EQ(GetTxt("x"), "2:x");

  RemoveTranslator(&First);  // no longer installed: nothing happens
  EXPECT_EQ(GetTxt("x"), "2:x");
  RemoveTranslator(nullptr);
  EXPECT_TRUE(LanguageIsOn());

  InstallTranslator(nullptr);
  EXPECT_FALSE(LanguageIsOn());
}

TEST_F(LinksTest, ExeLogLinesGoToStandardErrorUntilTheLogConnects) {
  testing::internal::CaptureStderr();
  ExeLogLine("COM1.Open");
  ExeLogError("COM1 failed");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "COM1.Open\nERR: COM1 failed\n");

  TRecordingLog Log;
  ConnectExeLog(&Log);
  EXPECT_EQ(CurrentExeLog(), &Log);
  testing::internal::CaptureStderr();
  ExeLogLine("UserRegister: TGrid");
  ExeLogError("lost");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"I UserRegister: TGrid", "E lost"}));

  TRecordingLog Other;
  DisconnectExeLog(&Other);  // not the connected one: nothing happens
  EXPECT_EQ(CurrentExeLog(), &Log);
  DisconnectExeLog(&Log);
  EXPECT_EQ(CurrentExeLog(), nullptr);
  testing::internal::CaptureStderr();
  ExeLogLine("after");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "after\n");
  EXPECT_EQ(Log.Lines.size(), 2u);
}

}  // namespace
