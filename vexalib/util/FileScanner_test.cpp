#include "vexalib/util/FileScanner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa::FileScanner;
using vexa::FileSys::faDirectory;
using vexa::FileSys::faReadOnly;
using vexa::FileSys::TSearchRec;
using vexa::System::MakeEvent;
using vexa::System::TOwned;
using vexa::SysUtils::TDateTime;
using vexa::TestTemp::TTempDir;

TDateTime At(int Y, int Mo, int D, int H = 0, int Mi = 0, int S = 0) {
  return vexa::DateTime::ComposeDateTime(vexa::DateTime::EncodeDate(Y, Mo, D), vexa::DateTime::EncodeTime(H, Mi, S, 0));
}

// Handlers that record what they see and answer through the functions set on them.
struct TProbe {
  std::vector<std::string> Dirs, Files, Lines;
  std::function<TDoDirResult(const std::string&)> DirAnswer;
  std::function<TDoFileResult(const std::string&, const TSearchRec&)> FileAnswer;
  std::function<TDoLineResult(const std::string&)> LineAnswer;

  void DoDir(const std::string& Dir, TDoDirResult& Result) {
    Dirs.push_back(Dir);
    if (DirAnswer) Result = DirAnswer(Dir);
  }
  void DoFile(const std::string& Dir, const TSearchRec& SR, TDoFileResult& Result) {
    Files.push_back(Dir + SR.Name);
    if (FileAnswer) Result = FileAnswer(Dir, SR);
  }
  void DoLine(const std::string& Line, TDoLineResult& Result) {
    Lines.push_back(Line);
    if (LineAnswer) Result = LineAnswer(Line);
  }
  void Attach(TFileScanner& S, bool Dirs_ = true, bool Files_ = true, bool Lines_ = true) {
    if (Dirs_) S.SetOnDoDir(MakeEvent<&TProbe::DoDir>(this));
    if (Files_) S.SetOnDoFile(MakeEvent<&TProbe::DoFile>(this));
    if (Lines_) S.SetOnDoLine(MakeEvent<&TProbe::DoLine>(this));
  }
};

class FileScannerTest : public ::testing::Test {
 protected:
  TTempDir Tmp{"scan"};
  TOwned<TFileScanner> S{TFileScanner::Create(nullptr)};

  std::string P(const std::string& Rel) const { return Tmp.File(Rel); }
  void Dir(const std::string& Rel) const { ASSERT_EQ(::mkdir(P(Rel).c_str(), 0755), 0) << Rel; }
  // A file of Content; its modification time set (local) when Time is non-zero.
  void File(const std::string& Rel, const std::string& Content, TDateTime Time = 0) const {
    FILE* f = std::fopen(P(Rel).c_str(), "wb");
    ASSERT_NE(f, nullptr) << Rel;
    std::fwrite(Content.data(), 1, Content.size(), f);
    std::fclose(f);
    if (Time != 0) {
      utimbuf t{};
      t.actime = t.modtime = vexa::DateTime::LocalDateTimeToUnix(Time);
      ASSERT_EQ(::utime(P(Rel).c_str(), &t), 0);
    }
  }
  void Link(const std::string& Target, const std::string& Rel) const {
    ASSERT_EQ(::symlink(Target.c_str(), P(Rel).c_str()), 0) << Rel;
  }
  std::vector<std::string> List() {
    std::vector<std::string> r;
    for (int i = 0; i < S->GetList()->Count(); ++i) r.push_back(S->GetList()->Strings(i));
    return r;
  }
  std::string Root() const { return Tmp.Path() + "/"; }
};

using Names = std::vector<std::string>;

TEST_F(FileScannerTest, WithoutHandlersListsFullNamesOwnFilesBeforeSubdirectories) {
  File("b.txt", "");
  Dir("a");
  File("a/x.txt", "");
  Dir("a/deep");
  File("a/deep/y.txt", "");
  File("c.txt", "");
  File("d.dat", "");
  S->SetDir(Tmp.Path() + "/");
  S->SetMask("*.txt");
  S->SetRecursive(true);
  S->Scan();

  EXPECT_EQ(S->Dir(), Tmp.Path());
  EXPECT_TRUE(S->MakeList());
  EXPECT_EQ(S->ListFileNameParts(), (TFileNameParts{fpDir, fpName, fpExt}));
  EXPECT_EQ(S->ScanAttr(), 63);
  EXPECT_EQ(List(), (Names{Root() + "b.txt", Root() + "c.txt", Root() + "a/x.txt", Root() + "a/deep/y.txt"}));
  EXPECT_EQ(S->FilesSelected(), 4);
  EXPECT_FALSE(S->Aborted());
}

TEST_F(FileScannerTest, DefaultAttributesSelectMatchingDirectoriesButNeverReadThemAsText) {
  File("a.txt", "line\n");
  Dir("sub.txt");
  TProbe probe;
  probe.Attach(*S, false, true, true);
  S->SetDir(Tmp.Path());
  S->SetMask("*.*");
  S->Scan();
  // ".", "..", a.txt and sub.txt are found; the dot names are never selected.
  EXPECT_EQ(S->EntriesFound(), 4);
  EXPECT_EQ(S->FilesSelected(), 2);
  EXPECT_EQ(probe.Files, (Names{Root() + "a.txt", Root() + "sub.txt"}));
  EXPECT_EQ(probe.Lines, (Names{"line"}));
  EXPECT_FALSE(S->MakeList());  // a handler was assigned
  EXPECT_EQ(S->GetList()->Count(), 0);
}

TEST_F(FileScannerTest, ListFileNameParts) {
  File("run1.mth", "");
  struct TCase {
    TFileNameParts Parts;
    std::string Entry;
  };
  const TCase cases[] = {
      {{fpName}, "run1"},
      {{fpExt}, ""},
      {{fpName, fpExt}, "run1.mth"},
      {{fpDir}, Root()},
      {{fpDir, fpName}, Root() + "run1"},
  };
  for (const TCase& c : cases) {
    S->SetListFileNameParts(c.Parts);
    S->SetMakeList(true);  // a non-empty set stays
    S->SetDir(Tmp.Path());
    S->SetMask("*.mth");
    S->Scan();
    EXPECT_EQ(List(), (Names{c.Entry})) << c.Entry;
  }
}

TEST_F(FileScannerTest, MaskDirectoryPartIsAppendedToTheScannedDirectory) {
  Dir("data");
  File("data/x.txt", "");
  File("y.txt", "");
  TProbe probe;
  probe.Attach(*S, true, false, false);
  S->SetMakeList(true);
  S->SetDir(Tmp.Path());
  S->SetMask("data/*.txt");
  EXPECT_EQ(S->MaskDir(), "data/");
  EXPECT_EQ(S->MaskName(), "*.txt");
  S->Scan();
  EXPECT_EQ(probe.Dirs, (Names{Root() + "data/"}));
  EXPECT_EQ(List(), (Names{Root() + "data/x.txt"}));
}

TEST_F(FileScannerTest, DirContinueOnStartDirectoryYieldsNothing) {
  File("a.txt", "x\n");
  Dir("sub");
  File("sub/b.txt", "y\n");
  TProbe probe;
  probe.Attach(*S);
  probe.DirAnswer = [](const std::string&) { return drContinue; };
  S->SetMakeList(true);
  S->SetRecursive(true);
  S->SetDir(Tmp.Path());
  S->Scan();
  EXPECT_EQ(probe.Dirs, (Names{Root()}));
  EXPECT_TRUE(probe.Files.empty());
  EXPECT_TRUE(probe.Lines.empty());
  EXPECT_EQ(S->EntriesFound(), 0);
  EXPECT_EQ(S->GetList()->Count(), 0);
  EXPECT_FALSE(S->Aborted());
}

TEST_F(FileScannerTest, DirAbortStopsBeforeTheDirectoryAndEverythingAfter) {
  Dir("a");
  File("a/1.txt", "");
  Dir("b");
  File("b/2.txt", "");
  Dir("c");
  File("c/3.txt", "");
  TProbe probe;
  probe.Attach(*S, true, true, false);
  probe.DirAnswer = [&](const std::string& D) { return D == Root() + "b/" ? drAbort : drOK; };
  S->SetRecursive(true);
  S->SetMask("*.txt");
  S->SetDir(Tmp.Path());
  S->Scan();
  EXPECT_EQ(probe.Dirs, (Names{Root(), Root() + "a/", Root() + "b/"}));
  EXPECT_EQ(probe.Files, (Names{Root() + "a/1.txt"}));
  EXPECT_TRUE(S->Aborted());
}

TEST_F(FileScannerTest, FileContinueSkipsReadingThatFileOnly) {
  File("a.txt", "a1\na2\n");
  File("b.txt", "b1\n");
  TProbe probe;
  probe.Attach(*S, false, true, true);
  probe.FileAnswer = [](const std::string&, const TSearchRec& SR) { return SR.Name == "a.txt" ? frContinue : frOK; };
  S->SetDir(Tmp.Path());
  S->SetMask("*.txt");
  S->Scan();
  EXPECT_EQ(probe.Lines, (Names{"b1"}));
  EXPECT_EQ(S->FilesSelected(), 2);
  EXPECT_EQ(S->TotalLines(), 1);
}

TEST_F(FileScannerTest, FileAbortOnFirstFileStopsTheWholeScanIncludingRecursion) {
  File("a.txt", "a1\n");
  File("b.txt", "b1\n");
  Dir("sub");
  File("sub/c.txt", "c1\n");
  TProbe probe;
  probe.Attach(*S);
  probe.FileAnswer = [](const std::string&, const TSearchRec&) { return frAbort; };
  S->SetRecursive(true);
  S->SetMakeList(true);
  S->SetDir(Tmp.Path());
  S->SetMask("*.txt");
  S->Scan();
  EXPECT_EQ(probe.Files, (Names{Root() + "a.txt"}));
  EXPECT_EQ(probe.Dirs, (Names{Root()}));
  EXPECT_TRUE(probe.Lines.empty());
  EXPECT_EQ(List(), (Names{Root() + "a.txt"}));  // listed before the handler ran
  EXPECT_TRUE(S->Aborted());

  // The next scan clears the flag.
  probe.FileAnswer = nullptr;
  S->Scan();
  EXPECT_FALSE(S->Aborted());
  EXPECT_EQ(S->TotalLines(), 3);
}

TEST_F(FileScannerTest, LineResults) {
  File("a.txt", "a1\na2\na3\n");
  File("b.txt", "b1\nb2\n");
  File("c.txt", "c1\n");
  struct TCase {
    TDoLineResult Answer;  // given to the line "a2"
    Names Lines;
    int TotalLines;
    bool Aborted;
  };
  const TCase cases[] = {
      {lrOK, {"a1", "a2", "a3", "b1", "b2", "c1"}, 6, false},
      {lrContinue, {"a1", "a2", "a3", "b1", "b2", "c1"}, 6, false},
      {lrBreak, {"a1", "a2", "b1", "b2", "c1"}, 5, false},
      {lrAbort, {"a1", "a2"}, 2, true},
  };
  for (const TCase& c : cases) {
    TProbe probe;
    probe.Attach(*S, false, false, true);
    probe.LineAnswer = [&](const std::string& L) { return L == "a2" ? c.Answer : lrOK; };
    S->SetDir(Tmp.Path());
    S->SetMask("*.txt");
    S->Scan();
    EXPECT_EQ(probe.Lines, c.Lines) << static_cast<int>(c.Answer);
    EXPECT_EQ(S->TotalLines(), c.TotalLines) << static_cast<int>(c.Answer);
    EXPECT_EQ(S->Aborted(), c.Aborted) << static_cast<int>(c.Answer);
  }
}

TEST_F(FileScannerTest, LinesEndAtCrOrLfOrCrLfAndUnreadableFilesAreSkipped) {
  File("a.txt", "one\r\ntwo\rthree\n\nfive");
  Link(P("missing"), "b.txt");  // a broken link: found, but cannot be opened
  File("c.txt", "last\r\n");
  TProbe probe;
  EXPECT_FALSE(S->ScanText());
  probe.Attach(*S, false, false, true);
  EXPECT_TRUE(S->ScanText());  // assigning OnDoLine switches it on
  S->SetDir(Tmp.Path());
  S->SetMask("*.txt");
  S->Scan();
  EXPECT_EQ(probe.Lines, (Names{"one", "two", "three", "", "five", "last"}));
  EXPECT_EQ(S->FilesSelected(), 3);
  EXPECT_EQ(S->FileLines(), 1);
  EXPECT_EQ(S->TotalLines(), 6);
}

TEST_F(FileScannerTest, SizeFilters) {
  File("f050", std::string(50, 'x'));
  File("f100", std::string(100, 'x'));
  File("f101", std::string(101, 'x'));
  struct TCase {
    int32_t Bigger, Smaller;
    Names Selected;
  };
  const TCase cases[] = {
      {100, 0, {"f101"}},
      {0, 100, {"f050"}},
      {50, 101, {"f100"}},
      {0, 0, {"f050", "f100", "f101"}},
  };
  for (const TCase& c : cases) {
    S->SetBiggerThan(c.Bigger);
    S->SetSmallerThan(c.Smaller);
    S->SetListFileNameParts({fpName, fpExt});
    S->SetDir(Tmp.Path());
    S->SetMask("f*");
    S->Scan();
    EXPECT_EQ(List(), c.Selected) << c.Bigger << " " << c.Smaller;
    EXPECT_EQ(S->EntriesFound(), 3);  // counted before any filter
  }
}

TEST_F(FileScannerTest, TimeFiltersAreStrict) {
  File("t2020", "", At(2020, 1, 1, 10));
  File("t2021", "", At(2021, 6, 15, 12));
  File("t2023", "", At(2023, 3, 1, 8));
  File("t2050", "", At(2050, 5, 5, 5));  // a packed date with the top bit set
  struct TCase {
    TDateTime After, Before;
    Names Selected;
  };
  const TCase cases[] = {
      {At(2021, 6, 15, 12), 0, {"t2023", "t2050"}},       {0, At(2021, 6, 15, 12), {"t2020"}},
      {At(2020, 1, 1, 10), At(2023, 3, 1, 8), {"t2021"}}, {At(2030, 1, 1), 0, {"t2050"}},
      {0, At(2030, 1, 1), {"t2020", "t2021", "t2023"}},
  };
  for (const TCase& c : cases) {
    S->SetModifiedAfter(c.After);
    S->SetModifiedBefore(c.Before);
    S->SetListFileNameParts({fpName});
    S->SetDir(Tmp.Path());
    S->SetMask("t*");
    S->Scan();
    EXPECT_EQ(List(), c.Selected);
  }
}

TEST_F(FileScannerTest, FilterDatesAreKeptAsPackedDates) {
  S->SetModifiedAfter(At(2021, 6, 15, 12, 30, 7));
  EXPECT_EQ(S->PackedModifiedAfter(),
            static_cast<uint32_t>(vexa::DateTime::DateTimeToFileDate(At(2021, 6, 15, 12, 30, 6))));
  EXPECT_DOUBLE_EQ(S->ModifiedAfter(), At(2021, 6, 15, 12, 30, 6));  // two-second steps
  S->SetModifiedBefore(At(2100, 12, 31, 23, 59, 58));
  EXPECT_DOUBLE_EQ(S->ModifiedBefore(), At(2100, 12, 31, 23, 59, 58));
  S->SetModifiedAfter(0);
  EXPECT_EQ(S->PackedModifiedAfter(), 0u);
  EXPECT_EQ(S->ModifiedAfter(), 0);
  S->SetModifiedBefore(At(1975, 1, 1));  // cannot be packed: off
  EXPECT_EQ(S->PackedModifiedBefore(), 0u);
}

TEST_F(FileScannerTest, MatchAttrNeedsAllItsBits) {
  File("plain", "");
  File("locked", "");
  ASSERT_EQ(::chmod(P("locked").c_str(), 0444), 0);
  Dir("folder");
  S->SetListFileNameParts({fpName, fpExt});
  S->SetDir(Tmp.Path());
  for (auto [attr, selected] :
       {std::pair<int32_t, Names>{faReadOnly, {"locked"}}, std::pair<int32_t, Names>{faDirectory, {"folder"}},
        std::pair<int32_t, Names>{faDirectory | faReadOnly, {}}}) {
    S->SetMatchAttr(attr);
    S->Scan();
    EXPECT_EQ(List(), selected) << attr;
  }
}

TEST_F(FileScannerTest, CountingDisabledKeepsNoCountersAndNoList) {
  File("a.txt", "1\n2\n");
  TProbe probe;
  probe.Attach(*S, false, false, true);
  S->SetMakeList(true);
  S->SetCountingEnabled(false);
  S->SetDir(Tmp.Path());
  S->Scan();
  EXPECT_EQ(probe.Lines, (Names{"1", "2"}));
  EXPECT_EQ(S->EntriesFound(), 0);
  EXPECT_EQ(S->FilesSelected(), 0);
  EXPECT_EQ(S->TotalLines(), 0);
  EXPECT_EQ(S->GetList()->Count(), 0);
}

TEST_F(FileScannerTest, MissingAndUnreadableDirectoriesYieldNoEntries) {
  TProbe probe;
  probe.Attach(*S, true, true, false);
  S->SetDir(P("nothere"));
  S->SetRecursive(true);
  S->Scan();
  EXPECT_EQ(probe.Dirs, (Names{P("nothere") + "/"}));
  EXPECT_TRUE(probe.Files.empty());
  EXPECT_EQ(S->EntriesFound(), 0);

  Dir("open");
  File("open/a.txt", "");
  Dir("shut");
  File("shut/b.txt", "");
  ASSERT_EQ(::chmod(P("shut").c_str(), 0), 0);
  vexa::System::TScopeExit reopen([&] { ::chmod(P("shut").c_str(), 0755); });
  // Root reads any directory: the scan runs as an ordinary user.
  vexa::TestTemp::TUnprivileged user(Tmp.Path());
  if (!user.Why().empty()) GTEST_SKIP() << user.Why();
  ASSERT_NE(::faccessat(AT_FDCWD, P("shut").c_str(), R_OK, AT_EACCESS), 0) << "the locked directory stays readable";
  probe = TProbe{};
  probe.Attach(*S, true, true, false);
  S->SetMask("*.txt");
  S->SetDir(Tmp.Path());
  S->Scan();
  EXPECT_EQ(probe.Dirs, (Names{Root(), Root() + "open/", Root() + "shut/"}));
  EXPECT_EQ(probe.Files, (Names{Root() + "open/a.txt"}));
}

TEST_F(FileScannerTest, SymbolicLinkLoopsAreNotFollowed) {
  Dir("a");
  File("a/f.txt", "");
  Link("..", "a/up");  // back to the start directory
  Link("a", "b");      // a second way into a: no loop, scanned
  Dir("p");
  File("p/pf.txt", "");
  Dir("r");
  File("r/rf.txt", "");
  Link("../r", "p/q");  // p/q -> r and r/s -> p: a loop through two links
  Link("../p", "r/s");
  S->SetDir(Tmp.Path());
  S->SetMask("*.txt");
  S->SetRecursive(true);
  S->Scan();
  EXPECT_EQ(List(), (Names{Root() + "a/f.txt", Root() + "b/f.txt", Root() + "p/pf.txt", Root() + "p/q/rf.txt",
                           Root() + "r/rf.txt", Root() + "r/s/pf.txt"}));
}

TEST_F(FileScannerTest, LoopIsNotFollowedWhenTheStartNameLeadsThroughALinkAndDotDot) {
  // "x/l/.." is "other" for the operating system, but "x" as text: the loop other/child/back
  // leads to a directory that is not above "x/child" by name.
  Dir("other");
  File("other/o.txt", "");
  Dir("other/child");
  File("other/child/c.txt", "");
  Link("..", "other/child/back");
  Dir("other/deep");
  Dir("x");
  Link("../other/deep", "x/l");
  const std::string start = P("x/l/..");
  S->SetDir(start);
  S->SetMask("*.txt");
  S->SetRecursive(true);
  S->Scan();
  EXPECT_EQ(List(), (Names{start + "/o.txt", start + "/child/c.txt"}));
}

TEST_F(FileScannerTest, ChangeDirsMakesEachDirectoryCurrentAndRestoresIt) {
  Dir("top");
  File("top/a.txt", "");
  Dir("top/sub");
  File("top/sub/b.txt", "");
  const std::string before = vexa::FileSys::GetCurrentDir();
  ASSERT_TRUE(vexa::FileSys::SetCurrentDir(Tmp.Path()));
  std::vector<std::string> seen;
  TProbe probe;
  probe.Attach(*S, false, true, false);
  probe.FileAnswer = [&](const std::string&, const TSearchRec&) {
    seen.push_back(vexa::FileSys::GetCurrentDir());
    return frOK;
  };
  S->SetDir("top");  // relative: still found while the current directory moves
  S->SetMask("*.txt");
  S->SetRecursive(true);
  S->SetChangeDirs(true);
  S->Scan();
  EXPECT_EQ(probe.Files, (Names{"top/a.txt", "top/sub/b.txt"}));
  EXPECT_EQ(seen, (Names{P("top"), P("top/sub")}));
  EXPECT_EQ(vexa::FileSys::GetCurrentDir(), Tmp.Path());

  // A directory that cannot be made current raises; the progress form is gone.
  const int forms = vexa::Forms::Screen()->FormCount();
  S->SetDir(P("nothere"));
  EXPECT_THROW(S->Scan(), vexa::SysUtils::EInOutError);
  EXPECT_EQ(S->ProgressForm(), nullptr);
  EXPECT_EQ(vexa::Forms::Screen()->FormCount(), forms);
  EXPECT_EQ(vexa::FileSys::GetCurrentDir(), Tmp.Path());
  ASSERT_TRUE(vexa::FileSys::SetCurrentDir(before));
}

TEST_F(FileScannerTest, AHandlerThatThrowsDeepInsideLeavesNothingBehind) {
  // Every level undoes its own step on the way out: the current directory, the depth
  // (the next scan starts afresh) and the list of directories being scanned (else the
  // next scan would take them for a loop).
  Dir("top");
  Dir("top/sub");
  Dir("top/sub/deep");
  File("top/sub/deep/d.txt", "");
  const std::string before = vexa::FileSys::GetCurrentDir();
  TProbe probe;
  probe.Attach(*S, true, false, false);
  probe.DirAnswer = [&](const std::string& D) {
    if (D.find("deep") != std::string::npos) throw std::runtime_error("stop");
    return drOK;
  };
  S->SetDir(P("top"));
  S->SetMask("*.txt");
  S->SetRecursive(true);
  S->SetChangeDirs(true);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    probe.Dirs.clear();
    EXPECT_THROW(S->Scan(), std::runtime_error);
    EXPECT_EQ(probe.Dirs, (Names{P("top") + "/", P("top") + "/sub/", P("top") + "/sub/deep/"}));
    EXPECT_EQ(vexa::FileSys::GetCurrentDir(), before);
    EXPECT_EQ(S->ProgressForm(), nullptr);
  }
  probe.DirAnswer = nullptr;
  S->SetOnDoDir({});
  S->Scan();
  EXPECT_EQ(List(), (Names{P("top") + "/sub/deep/d.txt"}));
}

TEST_F(FileScannerTest, ProgressFormShowsTheScanAndGoesAway) {
  File("a.txt", "");
  File("b.txt", "");
  std::vector<std::string> captions;
  auto caption = [&] {
    vexa::Forms::TForm* f = S->ProgressForm();
    captions.push_back(f && f->Visible() ? f->Caption() : "<none>");
  };
  TProbe probe;
  probe.Attach(*S, true, true, false);
  probe.DirAnswer = [&](const std::string&) {
    caption();
    return drOK;
  };
  probe.FileAnswer = [&](const std::string&, const TSearchRec&) {
    caption();
    return frOK;
  };
  const int forms = vexa::Forms::Screen()->FormCount();
  S->SetDir(Tmp.Path());
  S->SetMask("*.txt");
  S->Scan();
  EXPECT_EQ(captions,
            (Names{"Scanning " + Tmp.Path() + " *.txt", "Scanning " + Tmp.Path() + " *.txt", Root() + "a.txt"}));
  EXPECT_EQ(S->ProgressForm(), nullptr);
  EXPECT_EQ(vexa::Forms::Screen()->FormCount(), forms);
}

TEST(FileScannerComponent, PublishedPropertiesDefaultsAndPalette) {
  using namespace vexa::TypInfo;
  TOwned<TFileScanner> s(TFileScanner::Create(nullptr));
  const char* names[] = {
      "ScanAttr",      "MatchAttr",      "Dir",        "Mask",        "DirMask",    "Recursive",
      "ScanText",      "OnDoFile",       "OnDoLine",   "OnDoDir",     "MakeList",   "ListFileNameParts",
      "ModifiedAfter", "ModifiedBefore", "BiggerThan", "SmallerThan", "ChangeDirs", "CountingEnabled"};
  for (const char* n : names) EXPECT_TRUE(IsPublishedProp(s.get(), n)) << n;
  EXPECT_EQ(GetStrProp(s.get(), GetPropInfo(s.get(), "Mask")), "*.*");
  EXPECT_EQ(GetStrProp(s.get(), GetPropInfo(s.get(), "DirMask")), "*.*");
  EXPECT_EQ(GetOrdProp(s.get(), GetPropInfo(s.get(), "CountingEnabled")), 1);
  EXPECT_EQ(GetOrdProp(s.get(), GetPropInfo(s.get(), "ScanAttr")), 0);
  SetStrProp(s.get(), GetPropInfo(s.get(), "Dir"), "/data/runs/");
  EXPECT_EQ(s->Dir(), "/data/runs");
  SetStrProp(s.get(), GetPropInfo(s.get(), "Dir"), "/");
  EXPECT_EQ(s->Dir(), "/");
  SetFloatProp(s.get(), GetPropInfo(s.get(), "ModifiedAfter"), At(2022, 2, 2, 2, 2, 2));
  EXPECT_DOUBLE_EQ(static_cast<double>(GetFloatProp(s.get(), GetPropInfo(s.get(), "ModifiedAfter"))),
                   At(2022, 2, 2, 2, 2, 2));

  s->SetMakeList(true);  // an empty part set becomes all three
  EXPECT_EQ(s->ListFileNameParts(), (TFileNameParts{fpDir, fpName, fpExt}));

  Register();
  EXPECT_EQ(vexa::Classes::PalettePageOf(TFileScanner::StaticClass()), "File Utils");
}

}  // namespace
