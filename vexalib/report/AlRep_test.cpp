// Page building: what is drawn where, as the report announces it and as it lands on the
// recorded pages. Preview pages are A4 at 96 pixels per inch (794 x 1123), so layout
// sizes in screen pixels are printer pixels too, except that the conversion adds half a
// pixel before rounding halves to even (an odd size comes out one pixel larger).
#include "vexalib/report/AlRep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Filer.h"
#include "vexalib/platform/Graphics.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Printers.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using namespace vexa::AlRep;
using Graphics::TRect;
using System::TOwned;

// Records every band and control the report prints: "page name left,top,right,bottom"
// and, for controls, "= text".
struct TTrace {
  // Kept in print order, so a test can compare the whole sequence as well as single rectangles.
  // Preview empties it before a run; a test that calls Print itself has to do so too.
  std::vector<std::string> Items;
  // Bound to OnPrintItem. The text is asked for during the event, while the field still stands on
  // the record being printed; asked for after the run, a field of several values could not give
  // the text of an earlier line.
  void Item(System::TObject*, Classes::TComponent* C, const TRect& R) {
    std::string S = "p" + std::to_string(AlPrinter()->GetPageNumber()) + " " + C->Name() + " " +
                    std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
                    std::to_string(R.Bottom);
    if (auto* A = dynamic_cast<TAlControl*>(C)) S += " = " + A->GetValue();
    Items.push_back(S);
  }
  // The items naming Name.
  std::vector<std::string> Of(const std::string& Name) const {
    std::vector<std::string> R;
    for (const auto& S : Items) {
      const auto Blank = S.find(' ');
      // The blank after Name is part of the comparison, so that Of("Grp") does not also return the
      // items of "Grp_", nor Of("Detail") those of "Detail1".
      if (S.compare(Blank + 1, Name.size() + 1, Name + " ") == 0) R.push_back(S);
    }
    return R;
  }
};

class ReportTest : public ::testing::Test {
 protected:
  // The form owns the report and the bands and controls the helpers make, so the tests hold plain
  // pointers to them and free none. The client width of 700 is also the width given to the bands,
  // which is why their rectangles end at 700 in the expectations.
  void SetUp() override {
    Form.reset(Forms::TForm::Create(nullptr));
    Form->SetName("RepForm");
    Form->SetClientWidth(700);
    Form->SetClientHeight(900);
    Report = TAlReport::Create(Form.get());
    Report->SetName("Report");
    Report->OnPrintItem = System::MakeEvent<&TTrace::Item>(&Trace);
    Pages.reset(TPages::Create());
  }
  // Both switches are static, shared by the reports of all tests. Left on, they would change what
  // fields without values show in the tests that run later.
  void TearDown() override {
    TAlReport::SetDebugMode(false);
    TAlReport::SetCaptionMode(false);
  }

  // Top is the band's place on the form and decides the print order among bands of one kind; it is
  // not the place on the page. The form is both owner (it frees the band) and parent (the band
  // lies on it).
  TAlBand* Band(const std::string& Name, TAlBandType Type, int32_t Top, int32_t Height) {
    TAlBand* B = TAlBand::Create(Form.get());
    B->SetName(Name);
    B->SetBandType(Type);
    B->SetBounds(0, Top, 700, Height);
    B->SetParent(Form.get());
    return B;
  }
  template <class T = TAlField>
  T* Control(TAlBand* B, const std::string& Name, int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
    T* C = T::Create(Form.get());
    C->SetName(Name);
    C->SetParent(B);
    C->SetBounds(Left, Top, Width, Height);
    // With autosize on, the printed rectangle would shrink to the text and depend on the font.
    // Off, it follows from the given bounds alone, so the tests can name exact numbers.
    C->SetAutosize(false);
    return C;
  }
  // The field is 20 high at the top of its band. In a band of 20 its lower edge is therefore
  // clipped by one, from 20 to 19, while in a taller band it prints in full: compare 0,0,100,19
  // with 0,950,100,970.
  TAlField* Field(TAlBand* B, const std::string& Name, std::vector<std::string> Values, int32_t Left = 0) {
    TAlField* F = Control(B, Name, Left, 0, 100, 20);
    for (const auto& V : Values) F->AddValue(V);
    return F;
  }
  // Runs the report into Pages and leaves the trace of this run alone, so a test may call it
  // repeatedly and compare the runs.
  void Preview() {
    Trace.Items.clear();
    Report->MakePreviewPages(Pages.get());
  }
  // The page rendered into a bitmap.
  TOwned<Graphics::TBitmap> Render(int Index) {
    // The bitmap has the size of a portrait preview page, so nothing is scaled and a pixel can be
    // looked up at the position where the trace says an item was printed.
    TOwned<Graphics::TBitmap> B(Graphics::TBitmap::Create(794, 1123));
    Pages->GetPage(Index)->DrawOn(*B->Canvas(), Graphics::Rect(0, 0, 794, 1123));
    return B;
  }

  TOwned<Forms::TForm> Form;
  TAlReport* Report = nullptr;
  TOwned<TPages> Pages;
  TTrace Trace;
};

// The page header comes out before the title although it lies below it on the form, and the footer
// goes to the foot of the page: 1123 - 20 = 1103. A band's bottom is its last row, so the title of
// 40 starting at 20 ends at 59 and the first record starts at 60.
TEST_F(ReportTest, BandsPrintInOrderOfTheirTopWithHeadersAndFootersInPlace) {
  // Made in another order than they lie on the form.
  TAlBand* Footer = Band("Footer", alr_PageFooter, 300, 20);
  TAlBand* Detail = Band("Detail", alr_Detail, 200, 20);
  TAlBand* Title = Band("Title", alr_Title, 0, 40);
  TAlBand* Header = Band("Header", alr_PageHeader, 100, 20);
  Control<TAlLabel>(Title, "Caption", 10, 10, 200, 20)->SetCaption("Samples");
  Field(Detail, "Name", {"a", "b", "c"}, 20);
  Control<TAlLabel>(Header, "Head", 0, 0, 100, 20)->SetCaption("Head");
  Control<TAlLabel>(Footer, "Foot", 0, 0, 100, 20)->SetCaption("Foot");
  (void)Header;

  Preview();
  EXPECT_EQ(Trace.Items, (std::vector<std::string>{
                             "p1 Header 0,0,700,19",
                             "p1 Head 0,0,100,19 = Head",  // clipped to the band's last row
                             "p1 Title 0,20,700,59",
                             "p1 Caption 10,30,210,50 = Samples",
                             "p1 Detail 0,60,700,79",
                             "p1 Name 20,60,120,79 = a",
                             "p1 Detail 0,80,700,99",
                             "p1 Name 20,80,120,99 = b",
                             "p1 Detail 0,100,700,119",
                             "p1 Name 20,100,120,119 = c",
                             "p1 Footer 0,1103,700,1122",
                             "p1 Foot 0,1103,100,1122 = Foot",
                         }));
  EXPECT_EQ(Pages->Count(), 1);
}

// The rows run out after ten records: 50 + 10 * 100 = 1050, and an eleventh would end at 1150,
// below the footer's top of 1099. The 25 records thus fall into 10, 10 and 5.
TEST_F(ReportTest, PageBreaksRepeatPageAndDetailHeadersAndDrawFootersOncePerPage) {
  Band("Header", alr_PageHeader, 0, 20);
  Band("DtlHead", alr_DetailHeader, 20, 30);
  TAlBand* Detail = Band("Detail", alr_Detail, 50, 100);
  Band("DtlFoot", alr_DetailFooter, 150, 20);
  Band("Footer", alr_PageFooter, 170, 24);
  std::vector<std::string> Values;
  for (int I = 1; I <= 25; ++I) Values.push_back("r" + std::to_string(I));
  Field(Detail, "Rec", Values);

  Preview();
  // Page bottom 1123 - 24; a page holds the header (20), the detail header (30) and ten
  // records of 100; the last page takes the remaining five and the detail footer.
  ASSERT_EQ(Pages->Count(), 3);
  for (int Page = 1; Page <= 3; ++Page) {
    const std::string P = "p" + std::to_string(Page) + " ";
    std::vector<std::string> OnPage;
    // Controls carry " = " in their item and bands do not, which leaves just the bands of this
    // page, with the page prefix cut off.
    for (const auto& S : Trace.Items)
      if (S.rfind(P, 0) == 0 && S.find(" = ") == std::string::npos) OnPage.push_back(S.substr(P.size()));
    SCOPED_TRACE(Page);
    // Guards the fixed indexes and back() below, which must not be used on a shorter list.
    ASSERT_GE(OnPage.size(), 3u);
    EXPECT_EQ(OnPage[0], "Header 0,0,700,19");
    EXPECT_EQ(OnPage[1], "DtlHead 0,20,700,49");
    EXPECT_EQ(OnPage[2], "Detail 0,50,700,149");
    EXPECT_EQ(OnPage.back(), "Footer 0,1099,700,1122");
    EXPECT_EQ(std::count(OnPage.begin(), OnPage.end(), "Footer 0,1099,700,1122"), 1);
  }
  const auto Recs = Trace.Of("Rec");
  ASSERT_EQ(Recs.size(), 25u);
  // The tenth record starts at 50 + 9 * 100 = 950. The eleventh is back at 50, under the two
  // repeated headers.
  EXPECT_EQ(Recs[9], "p1 Rec 0,950,100,970 = r10");
  EXPECT_EQ(Recs[10], "p2 Rec 0,50,100,70 = r11");
  EXPECT_EQ(Recs[24], "p3 Rec 0,450,100,470 = r25");
  // The detail footer follows the last record, 50 + 5 * 100 = 550, and does not appear at the page
  // breaks in between.
  EXPECT_EQ(Trace.Of("DtlFoot"), std::vector<std::string>{"p3 DtlFoot 0,550,700,569"});
}

// The longest field, Five, sets the number of lines to five. A field with several values shows "~"
// once they are used up, a field with a single value repeats it on each line, and one without
// values shows "~" throughout.
TEST_F(ReportTest, ADetailBandPrintsOnceForEachValueOfItsLongestField) {
  TAlBand* Detail = Band("Detail", alr_Detail, 0, 20);
  Field(Detail, "Three", {"1", "2", "3"}, 0);
  Field(Detail, "Five", {"a", "b", "c", "d", "e"}, 100);
  Field(Detail, "One", {"same"}, 200);
  Field(Detail, "None", {}, 300);

  Preview();
  std::vector<std::string> Lines;
  // Keeps the text behind " = ", which is three characters long, so the expected list reads as
  // five lines of four fields.
  for (const auto& S : Trace.Items)
    if (S.find(" = ") != std::string::npos) Lines.push_back(S.substr(S.find(" = ") + 3));
  EXPECT_EQ(Lines, (std::vector<std::string>{"1", "a", "same", "~", "2", "b", "same", "~", "3", "c", "same", "~",
                                             "~", "d", "same", "~", "~", "e", "same", "~"}));
}

// A field without values whose name ends in an underscore takes the current value of the field
// named without it: Conc_ follows Conc line by line. Gone_ has no such partner and falls back to
// "~", as Plain does while both switches are off, even though it has a caption.
TEST_F(ReportTest, FieldsWithoutValuesShowTheirCaptionDebugNameOrTheUnderscoreField) {
  TAlBand* Detail = Band("Detail", alr_Detail, 0, 20);
  Field(Detail, "Conc", {"1.5", "2.5"});
  TAlField* Copy = Field(Detail, "Conc_", {}, 100);
  TAlField* Lonely = Field(Detail, "Gone_", {}, 200);
  TAlField* Plain = Field(Detail, "Plain", {}, 300);
  Plain->SetCaption("Cap");

  Preview();
  EXPECT_EQ(Trace.Of("Conc_"),
            (std::vector<std::string>{"p1 Conc_ 100,0,200,19 = 1.5", "p1 Conc_ 100,20,200,39 = 2.5"}));
  EXPECT_EQ(Lonely->GetValue(), "~");
  EXPECT_EQ(Plain->GetValue(), "~");
  TAlReport::SetDebugMode(true);
  EXPECT_EQ(Plain->GetValue(), "[PLAIN]");
  // Debug mode is still on here, so this also shows that the caption goes before the bracketed
  // name when both are set.
  TAlReport::SetCaptionMode(true);
  EXPECT_EQ(Plain->GetValue(), "Cap");
  // Values win over both switches.
  EXPECT_EQ(Copy->BasicName(), "Conc");
  // Sets the fields back to their first value, so that Conc answers 1.5 whatever index the preview
  // left behind.
  Report->ResetData();
  EXPECT_EQ(dynamic_cast<TAlField*>(Form->FindComponent("Conc"))->GetValue(), "1.5");
}

TEST_F(ReportTest, AddNamedValueFindsTheFieldIgnoringCaseAndClearDataEmptiesIt) {
  TAlBand* Detail = Band("Detail", alr_Detail, 0, 20);
  TAlField* F = Field(Detail, "SampleName", {});
  Report->AddNamedValue("samplename", "S1");
  Report->AddNamedValue("SAMPLENAME", "S2");
  // A name that matches no field is passed over without an exception and without touching the
  // other fields.
  Report->AddNamedValue("Unknown", "x");
  EXPECT_EQ(F->Values(), (std::vector<std::string>{"S1", "S2"}));
  Preview();
  EXPECT_EQ(Trace.Of("SampleName").size(), 2u);
  // Values stay for the next run; the index starts again.
  Preview();
  EXPECT_EQ(Trace.Of("SampleName").front(), "p1 SampleName 0,0,100,19 = S1");
  // Must empty the values and also set the index back to 0, so that values added next are read
  // from the first one.
  Report->ClearData();
  EXPECT_TRUE(F->Values().empty());
  EXPECT_EQ(F->Index(), 0);
}

TEST_F(ReportTest, AlternateColourFillsEverySecondLineAndEachRunStartsUnfilled) {
  TAlBand* Detail = Band("Detail", alr_Detail, 0, 20);
  Detail->SetAltColor(true);
  Detail->SetColor(Graphics::clSilver);
  // The field stands at 600, well to the right, so that column 10 shows the band's own background
  // and no text.
  Field(Detail, "Rec", {"1", "2", "3", "4"}, 600);

  for (int Run = 0; Run < 2; ++Run) {
    SCOPED_TRACE(Run);
    Preview();
    auto Page = Render(0);
    // Lines at 0, 20, 40, 60: the second and fourth are filled.
    EXPECT_EQ(Page->Canvas()->Pixel(10, 10), Graphics::clWhite);
    EXPECT_EQ(Page->Canvas()->Pixel(10, 30), Graphics::clSilver);
    EXPECT_EQ(Page->Canvas()->Pixel(10, 50), Graphics::clWhite);
    EXPECT_EQ(Page->Canvas()->Pixel(10, 70), Graphics::clSilver);
  }
}

// Tall reaches from 0 to 40 in a band of 20, and Outside starts at 30, wholly below it. One layout
// is run in the three modes; the item of the band underneath shows how much height the title took.
TEST_F(ReportTest, ClipModesDecideWhereAControlReachingOutOfItsBandPrints) {
  const struct {
    tClipMode Mode;
    const char* Control;
    const char* Next;  // where the band below starts
  } Cases[] = {
      {cm_Clip, "p1 Tall 0,0,100,19 = x", "p1 Below 0,20,700,39"},
      // The band grows to the union of its controls (the one outside too).
      {cm_Expand, "p1 Tall 0,0,100,40 = x", "p1 Below 0,51,700,70"},
      {cm_Overwrite, "p1 Tall 0,0,100,40 = x", "p1 Below 0,20,700,39"},
  };
  TAlBand* Title = Band("Title", alr_Title, 0, 20);
  Band("Below", alr_Title, 20, 20);
  TAlField* Tall = Field(Title, "Tall", {"x"});
  Tall->SetHeight(40);
  TAlField* Outside = Field(Title, "Outside", {"y"});
  Outside->SetTop(30);
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Control);
    Title->SetClipMode(C.Mode);
    Preview();
    EXPECT_EQ(Trace.Of("Tall"), std::vector<std::string>{C.Control});
    EXPECT_EQ(Trace.Of("Below"), std::vector<std::string>{C.Next});
    // A control wholly outside its band is not printed when clipped.
    EXPECT_EQ(Trace.Of("Outside").size(), C.Mode == cm_Clip ? 0u : 1u);
  }
}

class GroupTest : public ReportTest {
 protected:
  // Lays out a group header, a detail band and a group footer, tied together by one link whose
  // data source is the field Grp. Grp_ in the header has no values and so shows the current value
  // of Grp. The longer of the two lists sets the number of records. To be called once per test, as
  // the names must stay unique on the form.
  void Layout(std::vector<std::string> Groups, std::vector<std::string> Records) {
    TAlBand* GHead = Band("GHead", alr_GroupHeader, 0, 20);
    Detail = Band("Detail", alr_Detail, 20, 20);
    TAlBand* GFoot = Band("GFoot", alr_GroupFooter, 40, 20);
    TAlField* Group = Field(Detail, "Grp", Groups);
    Field(Detail, "Rec", Records, 100);
    Field(GHead, "Grp_", {});
    Control<TAlLabel>(GFoot, "Total", 0, 0, 100, 20)->SetCaption("total");
    TAlDetailLink* Link = TAlDetailLink::Create(Form.get());
    Link->SetGroupHeader(GHead);
    Link->SetGroupFooter(GFoot);
    Link->SetGroupBand(Detail);
    Link->SetDataSource(Group);
  }
  // What was printed, by name and text.
  std::vector<std::string> Printed() const {
    std::vector<std::string> R;
    // Bands are skipped for want of a text. Of a control the word between the first two blanks and
    // the text are kept: "p1 Grp_ 0,0,100,19 = A" becomes "Grp_=A".
    for (const auto& S : Trace.Items) {
      const auto Eq = S.find(" = ");
      if (Eq == std::string::npos) continue;
      const auto Blank = S.find(' ');
      R.push_back(S.substr(Blank + 1, S.find(' ', Blank + 1) - Blank - 1) + "=" + S.substr(Eq + 3));
    }
    return R;
  }
  TAlBand* Detail = nullptr;
};

// The change from A to B closes the first group before record 3, so its footer comes ahead of the
// header of B. The last group has no change after it, and its footer is due to the end of the
// data.
TEST_F(GroupTest, GroupHeadersPrintBeforeEachNewValueAndFootersAfterTheGroupsLastRecord) {
  Layout({"A", "A", "B"}, {"1", "2", "3"});
  Preview();
  EXPECT_EQ(Printed(), (std::vector<std::string>{"Grp_=A", "Grp=A", "Rec=1", "Grp=A", "Rec=2", "Total=total",
                                                 "Grp_=B", "Grp=B", "Rec=3", "Total=total"}));
}

// Grp has one value for two records and repeats it, so the end of its own values must not be taken
// for the end of the group: the footer waits until after record 2.
TEST_F(GroupTest, AGroupFieldOfOneValueStillGetsItsFooterAfterTheLastRecord) {
  Layout({"A"}, {"1", "2"});
  Preview();
  EXPECT_EQ(Printed(),
            (std::vector<std::string>{"Grp_=A", "Grp=A", "Rec=1", "Grp=A", "Rec=2", "Total=total"}));
  Trace.Items.clear();
  // One record only: header, record, footer.
  Report->ClearData();
  // The value is A once more, the same that ended the run before. The header must still print, so
  // the group value may not be carried over between runs.
  Report->AddNamedValue("Grp", "A");
  Report->AddNamedValue("Rec", "1");
  Preview();
  EXPECT_EQ(Printed(), (std::vector<std::string>{"Grp_=A", "Grp=A", "Rec=1", "Total=total"}));
}

// The 60 records of 20 take 1200 pixels, more than one page of 1123 and less than two. The group
// value is A throughout, so the second header can come from the page break alone.
TEST_F(GroupTest, ANewPageRepeatsTheGroupHeader) {
  std::vector<std::string> Groups(60, "A");
  std::vector<std::string> Records;
  for (int I = 1; I <= 60; ++I) Records.push_back(std::to_string(I));
  Layout(Groups, Records);
  Preview();
  ASSERT_EQ(Pages->Count(), 2);
  const auto Heads = Trace.Of("Grp_");
  ASSERT_EQ(Heads.size(), 2u);
  EXPECT_EQ(Heads[1], "p2 Grp_ 0,0,100,19 = A");
}

// Detail1 leaves the first page almost empty, yet its footer still stands at 1103. The break band
// takes no room on the new page: Second starts at 0.
TEST_F(ReportTest, ANewPageBandStartsAPageAndTheFootersAreDrawnOncePerPage) {
  TAlBand* Footer = Band("Footer", alr_PageFooter, 100, 20);
  Control<TAlLabel>(Footer, "Foot", 0, 0, 100, 20)->SetCaption("Foot");
  Field(Band("Detail1", alr_Detail, 0, 20), "First", {"1"});
  Band("Break", alr_NewPage, 20, 20);
  Field(Band("Detail2", alr_Detail, 40, 20), "Second", {"2"});

  Preview();
  ASSERT_EQ(Pages->Count(), 2);
  EXPECT_EQ(Trace.Of("Foot"), (std::vector<std::string>{"p1 Foot 0,1103,100,1122 = Foot",
                                                        "p2 Foot 0,1103,100,1122 = Foot"}));
  EXPECT_EQ(Trace.Of("Second"), std::vector<std::string>{"p2 Second 0,0,100,19 = 2"});
}

// Huge would start at 60 on the first page and does not fit, so it moves to a new page and starts
// under the repeated header at 20. It is then printed although 20 + 1200 goes beyond 1123: a
// further break would gain nothing, and the count of 2 shows that none is made.
TEST_F(ReportTest, ABandTallerThanThePageStartsAFreshPageAndRunsPastItsBottom) {
  Band("Header", alr_PageHeader, 0, 20);
  Field(Band("Small", alr_Title, 20, 40), "S", {"s"});
  Band("Huge", alr_Title, 60, 1200);
  Preview();
  EXPECT_EQ(Trace.Of("Huge"), std::vector<std::string>{"p2 Huge 0,20,700,1219"});
  EXPECT_EQ(Pages->Count(), 2);
}

TEST_F(ReportTest, AReportWithoutBandsGivesNoPage) {
  // The label is owned by the form but lies on no band, so it must neither print nor cause a page.
  TAlLabel* Stray = TAlLabel::Create(Form.get());
  Stray->SetName("Stray");
  Preview();
  EXPECT_EQ(Pages->Count(), 0);
  EXPECT_TRUE(Trace.Items.empty());
}

TEST_F(ReportTest, EachRunStartsAfreshWithItsGroupValueAndAlternateColour) {
  Band("Title", alr_Title, 0, 20);
  TAlBand* GHead = Band("GHead", alr_GroupHeader, 20, 20);
  TAlBand* Detail = Band("Detail", alr_Detail, 40, 20);
  Detail->SetAltColor(true);
  Detail->SetColor(Graphics::clSilver);
  // Three records, an odd number, matter here: if the alternation were carried over, the first
  // line of the second run would be filled. Likewise a remembered group value A would suppress the
  // second run's group header.
  TAlField* Group = Field(Detail, "Grp", {"A", "A", "A"}, 600);
  TAlDetailLink* Link = TAlDetailLink::Create(Form.get());
  Link->SetGroupHeader(GHead);
  Link->SetGroupBand(Detail);
  Link->SetDataSource(Group);

  Preview();
  // A copy, as the next Preview empties the trace.
  const auto First = Trace.Items;
  // Row 50 is the middle of the first detail line, which lies at 40 to 59 below the title and the
  // group header. It is read now, before the second run fills Pages again.
  const Graphics::TColor FirstLine = Render(0)->Canvas()->Pixel(10, 50);
  Preview();
  EXPECT_EQ(Trace.Items, First);
  EXPECT_EQ(Trace.Of("GHead").size(), 1u);
  EXPECT_EQ(FirstLine, Graphics::clWhite);
  EXPECT_EQ(Render(0)->Canvas()->Pixel(10, 50), Graphics::clWhite);
}

// Two records of 500 fit below the header, 20 + 2 * 500 = 1020, and the third goes to page 2.
// There the counter shows 3: it counts on over the page break and does not start again with the
// page.
TEST_F(ReportTest, SystemFieldsPrintPageNumbersCountersAndTheFormName) {
  auto* Page = Control<TAlSysField>(Band("Header", alr_PageHeader, 0, 20), "PageNo", 0, 0, 100, 20);
  Page->SetDataType(alr_PageNum);
  EXPECT_EQ(Page->Caption(), "#Page#");
  TAlBand* Detail = Band("Detail", alr_Detail, 20, 500);
  Field(Detail, "Rec", {"1", "2", "3"});
  auto* Counter = Control<TAlSysField>(Detail, "Line", 200, 0, 100, 20);
  Counter->SetDataType(alr_Counter);
  auto* FormName = Control<TAlSysField>(Detail, "FormName", 300, 0, 100, 20);
  FormName->SetDataType(alr_FormName);
  // Outside a run the caption holds the form's name between # signs; in the printed item below the
  // same field gives the plain name.
  EXPECT_EQ(FormName->Caption(), "#RepForm#");
  auto* Count = Control<TAlSysField>(Detail, "Count", 400, 0, 100, 20);
  Count->SetDataType(alr_Count);

  Preview();
  ASSERT_EQ(Pages->Count(), 2);
  EXPECT_EQ(Trace.Of("PageNo"), (std::vector<std::string>{"p1 PageNo 0,0,100,19 = 1", "p2 PageNo 0,0,100,19 = 2"}));
  EXPECT_EQ(Trace.Of("Line"), (std::vector<std::string>{"p1 Line 200,20,300,40 = 1", "p1 Line 200,520,300,540 = 2",
                                                        "p2 Line 200,20,300,40 = 3"}));
  EXPECT_EQ(Trace.Of("FormName").front(), "p1 FormName 300,20,400,40 = RepForm");
  EXPECT_EQ(Trace.Of("Count").front(), "p1 Count 400,20,500,40 = E");
}

TEST_F(ReportTest, PrinterUnitsAndMarginsFollowTheResolution) {
  Report->SetLeftMarginMM(10);
  Report->SetRightMarginMM(20);
  // A refused value leaves the margin set before it, so the two checks below expect 10 and 20 and
  // not a limit or zero.
  Report->SetLeftMarginMM(210);  // not below the A4 width: ignored
  Report->SetRightMarginMM(-1);  // ignored
  EXPECT_EQ(Report->LeftMarginMM(), 10);
  EXPECT_EQ(Report->RightMarginMM(), 20);
  // x * 96 / 96 + 0.5, rounded halves to even.
  const struct {
    int32_t Pixels;
    int32_t Real;
  } Cases[] = {{0, 0}, {20, 20}, {21, 22}, {1, 2}, {2, 2}};
  // 20 gives 20.5 and goes down to the even 20; 21 gives 21.5 and goes up to 22. The same rule
  // makes 1 into 2 but leaves 2 at 2.
  for (const auto& C : Cases) {
    EXPECT_EQ(Report->RealHeight(C.Pixels), C.Real) << C.Pixels;
    EXPECT_EQ(Report->RealWidth(C.Pixels), C.Real) << C.Pixels;
  }
  // 10 mm = 37.795 pixels (+0.5: 38); 20 mm = 75.59 (+0.5: 76).
  EXPECT_EQ(Report->LeftMargPix(), 38);
  EXPECT_EQ(Report->RightMargPix(), 76);
  Field(Band("Title", alr_Title, 0, 20), "T", {"t"}, 10);
  Preview();
  // The left edge is the left margin of 38; the right edge is the band's 700 less the right
  // margin, 700 - 76 = 624. The field moves by the left margin, 10 + 38 = 48, and keeps its width
  // of 100.
  EXPECT_EQ(Trace.Of("Title"), std::vector<std::string>{"p1 Title 38,0,624,19"});
  EXPECT_EQ(Trace.Of("T"), std::vector<std::string>{"p1 T 48,0,148,19 = t"});
}

TEST_F(ReportTest, LandscapeReportsGetLandscapePages) {
  Report->SetOrientation(Printers::poLandscape);
  Field(Band("Footer", alr_PageFooter, 0, 20), "F", {"f"});
  Field(Band("Title", alr_Title, 20, 20), "T", {"t"});
  Preview();
  ASSERT_EQ(Pages->Count(), 1);
  // Width and height change places, so the footer is placed from the shorter side: 794 - 20 = 774.
  EXPECT_EQ(Pages->GetPage(0)->Width(), 1123);
  EXPECT_EQ(Pages->GetPage(0)->Height(), 794);
  EXPECT_EQ(Trace.Of("Footer"), std::vector<std::string>{"p1 Footer 0,774,700,793"});
  Report->SetOrientation(Printers::poPortrait);
}

TEST_F(ReportTest, BandsGoOnFormsAndReportControlsOnBands) {
  TAlBand* B = Band("Title", alr_Title, 0, 20);
  TOwned<TAlBand> Loose(TAlBand::Create(nullptr));
  try {
    Loose->SetParent(B);
    // FAIL records the failure and leaves the test, so a parent that is accepted cannot go
    // unnoticed. An exception of another type is not caught here and fails the test as well.
    FAIL() << "a band on a band";
  } catch (const EAlReport& E) {
    EXPECT_EQ(E.Message(), "This component must be placed on a tForm.");
  }
  TOwned<TAlLabel> L(TAlLabel::Create(nullptr));
  try {
    L->SetParent(Form.get());
    FAIL() << "a label on a form";
  } catch (const EAlReport& E) {
    EXPECT_EQ(E.Message(), "This component must be placed on a TAlBand.");
  }
  L->SetParent(B);
  EXPECT_EQ(L->Parent(), B);
  // A null parent must get past the check: the call stands outside any try, so an exception here
  // would fail the test.
  L->SetParent(nullptr);
}

TEST_F(ReportTest, PrintWritesThePagesToTheSystemPrinterAtItsResolution) {
  TestTemp::TTempDir Dir;
  // Sends the system printer's output to a file, whose pages can be counted afterwards. Dir is
  // declared first and therefore lives until the end of the test.
  Printers::Printer()->SetFileName(Dir.File("report.pdf"));
  auto* PageNo = Control<TAlSysField>(Band("Header", alr_PageHeader, 0, 20), "PageNo", 0, 0, 100, 20);
  PageNo->SetDataType(alr_PageNum);
  Field(Band("Detail", alr_Detail, 20, 400), "Rec", {"1", "2", "3", "4", "5"});
  Report->SetReportTitle("Printed");
  Trace.Items.clear();
  Report->Print();
  // The printer object outlives this test while the folder does not, so the file name is taken
  // back before Dir goes.
  Printers::Printer()->SetFileName("");
  // 300 dots per inch: the header is 20 * 300 / 96 + 0.5 = 63 dots, a record 1250; a
  // page of 3508 dots holds two records.
  EXPECT_EQ(Trace.Of("Header").front(), "p1 Header 0,0,2188,62");
  // The field's width of 100 becomes 100 * 300 / 96 + 0.5 = 313 dots. Five records at two a page
  // make three pages, hence p3 for the last page number.
  EXPECT_EQ(Trace.Of("PageNo").back(), "p3 PageNo 0,0,313,62 = 3");
  const std::string Pdf = TestTemp::ReadAll(Dir.File("report.pdf"));
  int PdfPages = 0;
  // The search text is 11 characters long, so At + 11 is the character behind it. An "s" there
  // means "/Type /Pages", the node of the page tree, which is no page and is not counted.
  for (size_t At = Pdf.find("/Type /Page"); At != std::string::npos; At = Pdf.find("/Type /Page", At + 1))
    PdfPages += Pdf[At + 11] != 's';
  EXPECT_EQ(PdfPages, 3);
  EXPECT_EQ(Printers::Printer()->Title(), "Printed");
  // Afterwards the printer object records preview pages again.
  EXPECT_TRUE(AlPrinter()->Preview());
  EXPECT_EQ(AlPrinter()->GetPageHeight(), 1123);
}

// ---------------------------------------------------------------------------------------
// How controls draw

TEST_F(ReportTest, AutoSizedLabelsTakeTheirTextsWidthAndKeepTheEdgeTheirAlignmentNames) {
  TAlBand* B = Band("Title", alr_Title, 0, 40);
  TAlLabel* L = Control<TAlLabel>(B, "L", 100, 0, 300, 30);
  L->SetCaption("Retention time");
  L->SetAutosize(true);
  Graphics::TCanvas Measure;
  // The label is measured with its own font; with the canvas's default font W and H need not agree
  // with what AdjustPrintRect finds.
  Measure.Font()->Assign(L->Font());
  const int32_t W = Measure.TextWidth("Retention time");
  const int32_t H = Measure.TextHeight("Retention time");
  // The text must be narrower than the 300 of the rectangle, or the three alignments could not be
  // told apart by the edge they keep.
  ASSERT_GT(W, 0);
  ASSERT_LT(W, 300);
  const struct {
    StdCtrls::TAlignment Align;
    TRect Want;
  } Cases[] = {
      {StdCtrls::taLeftJustify, Graphics::Rect(100, 0, 100 + W, H)},
      {StdCtrls::taCenter, Graphics::Rect(100, 0, 100 + W, H)},
      {StdCtrls::taRightJustify, Graphics::Rect(400 - W, 0, 400, H)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(int(C.Align));
    L->SetAlignment(C.Align);
    // AdjustPrintRect changes the rectangle in place, so each case starts from a new one. Right
    // alignment keeps the edge at 400 and moves the left one to 400 - W; centring keeps the left
    // edge, just as left alignment does.
    TRect R = Graphics::Rect(100, 0, 400, 30);
    L->AdjustPrintRect(R);
    EXPECT_EQ(R, C.Want);
  }
  // Tabs are expanded (to 8 average characters), not shown as one blank.
  L->SetCaption("A\tB");
  TRect Tabbed = Graphics::Rect(100, 0, 400, 30);
  L->AdjustPrintRect(Tabbed);
  EXPECT_GT(Tabbed.Width(), Measure.TextWidth("A B") + 20);
  // An empty text is measured as one blank; without AutoSize the rectangle stays.
  L->SetCaption("");
  TRect R = Graphics::Rect(100, 0, 400, 30);
  L->AdjustPrintRect(R);
  EXPECT_EQ(R.Width(), Measure.TextWidth(" "));
  L->SetAutosize(false);
  R = Graphics::Rect(100, 0, 400, 30);
  L->AdjustPrintRect(R);
  EXPECT_EQ(R, Graphics::Rect(100, 0, 400, 30));
}

// The columns of Page between Top and Bottom that hold ink (not white).
std::pair<int, int> InkColumns(Graphics::TBitmap& Page, int Top, int Bottom) {
  // Both stay -1 if the strip is blank. Otherwise they are the outermost inked columns, both
  // inclusive, so the width is Last - First + 1. Row Bottom itself is not looked at.
  int First = -1;
  int Last = -1;
  for (int X = 0; X < Page.Width(); ++X)
    for (int Y = Top; Y < Bottom; ++Y)
      if (Page.Canvas()->Pixel(X, Y) != Graphics::clWhite) {
        if (First < 0) First = X;
        Last = X;
        break;
      }
  return {First, Last};
}

TEST_F(ReportTest, LabelsPrintTheirTextByAlignmentAndFillUnlessTransparent) {
  TAlBand* B = Band("Title", alr_Title, 0, 100);
  const StdCtrls::TAlignment Aligns[] = {StdCtrls::taLeftJustify, StdCtrls::taCenter, StdCtrls::taRightJustify};
  // The labels lie at rows 0, 30 and 60 and are 20 high, so the strips measured below hold one
  // label each. All run from 100 to 500, which puts the centre at 300.
  for (int I = 0; I < 3; ++I) {
    TAlLabel* L = Control<TAlLabel>(B, "L" + std::to_string(I), 100, 30 * I, 400, 20);
    L->SetCaption("A&B");
    L->SetAlignment(Aligns[I]);
  }
  TAlLabel* Filled = dynamic_cast<TAlLabel*>(Form->FindComponent("L2"));
  Filled->SetTransparent(false);
  Filled->SetColor(Graphics::clYellow);
  Preview();
  auto Page = Render(0);
  const auto Left = InkColumns(*Page, 0, 20);
  const auto Centre = InkColumns(*Page, 30, 50);
  // The first letter may start a few pixels inside its cell, hence the allowance of four columns.
  EXPECT_GE(Left.first, 100);
  EXPECT_LT(Left.first, 104);
  EXPECT_NEAR((Centre.first + Centre.second) / 2.0, 300, 3);
  // The filled label covers its whole rectangle; its text ends at the right edge.
  EXPECT_EQ(Page->Canvas()->Pixel(101, 61), Graphics::clYellow);
  EXPECT_EQ(Page->Canvas()->Pixel(398, 61), Graphics::clYellow);
  EXPECT_EQ(Page->Canvas()->Pixel(99, 61), Graphics::clWhite);
  // "&" is shown, not taken as a mnemonic: the text is wider than "AB".
  Graphics::TCanvas Measure;
  EXPECT_GT(Left.second - Left.first + 1, Measure.TextWidth("AB") + 2);
}

TEST_F(ReportTest, ShapesDrawTheirFigureAndAFlatRectangleAsALine) {
  TAlBand* B = Band("Title", alr_Title, 0, 200);
  // A rectangle one pixel high is a horizontal line (drawn at least one pixel wide).
  TAlShape* Line = Control<TAlShape>(B, "Line", 10, 10, 200, 1);
  // A pen of width 0 must still leave a visible line, one pixel thick.
  Line->Pen()->SetWidth(0);
  TOwned<Graphics::TBitmap> Flat(Graphics::TBitmap::Create(300, 40));
  // Drawn directly onto a bitmap, because the conversion to printer pixels would turn the height
  // of 1 into 2 and blur what is tested: ink in row 10 and none in rows 9 and 11.
  Line->DrawShape(*Flat->Canvas(), Graphics::Rect(10, 10, 210, 11));
  EXPECT_NE(Flat->Canvas()->Pixel(100, 10), Graphics::clWhite);
  EXPECT_EQ(Flat->Canvas()->Pixel(100, 11), Graphics::clWhite);
  EXPECT_EQ(Flat->Canvas()->Pixel(100, 9), Graphics::clWhite);
  Line->SetVisible(false);  // invisible controls do not print
  // Centre 400,100 and radius 50. The point 355,55 used below is 45 away in both directions, and
  // 45 * 45 * 2 = 4050 is more than 50 * 50 = 2500, so it lies in the corner outside the circle.
  TAlShape* Circle = Control<TAlShape>(B, "Circle", 300, 50, 200, 100);
  Circle->SetShape(stCircle);
  Circle->Brush()->SetColor(Graphics::clRed);
  TAlShape* Box = Control<TAlShape>(B, "Box", 10, 50, 100, 60);
  Box->Brush()->SetColor(Graphics::clBlue);
  Preview();
  auto Page = Render(0);
  // The place where the line would be, had it not been made invisible.
  EXPECT_EQ(Page->Canvas()->Pixel(100, 10), Graphics::clWhite);
  // The circle: a square of side 100 centred in 200 x 100, from x 350 to 450.
  EXPECT_EQ(Page->Canvas()->Pixel(400, 100), Graphics::clRed);
  EXPECT_EQ(Page->Canvas()->Pixel(340, 100), Graphics::clWhite);
  EXPECT_EQ(Page->Canvas()->Pixel(460, 100), Graphics::clWhite);
  EXPECT_EQ(Page->Canvas()->Pixel(355, 55), Graphics::clWhite);  // outside the round
  // The rectangle: black outline, blue inside.
  EXPECT_EQ(Page->Canvas()->Pixel(10, 80), Graphics::clBlack);
  EXPECT_EQ(Page->Canvas()->Pixel(60, 80), Graphics::clBlue);
}

TEST_F(ReportTest, ImagesStretchTheirPictureOrShowAFrameWhenEmpty) {
  TAlBand* B = Band("Title", alr_Title, 0, 300);
  Control<tAlImage>(B, "Empty", 10, 10, 100, 100);
  // Pic leaves Stretch as it is created and still fills its rectangle, so stretching is the
  // default; Centred has to turn it off.
  tAlImage* Pic = Control<tAlImage>(B, "Pic", 200, 10, 100, 100);
  TOwned<Graphics::TBitmap> Green(Graphics::TBitmap::Create(10, 10));
  Green->Canvas()->Brush()->SetColor(Graphics::clGreen);
  Green->Canvas()->FillRect(Graphics::Rect(0, 0, 10, 10));
  Pic->Picture()->SetGraphic(Green.get());
  tAlImage* Centred = Control<tAlImage>(B, "Centred", 400, 10, 100, 100);
  Centred->SetStretch(false);
  Centred->Picture()->SetGraphic(Green.get());
  Preview();
  auto Page = Render(0);
  // The empty image: a dash-dot frame, nothing inside.
  int Ink = 0;
  // Counts the inked pixels along the top edge, 100 columns wide. The bounds are loose because the
  // exact dash pattern is not the point.
  for (int X = 10; X < 110; ++X) Ink += Page->Canvas()->Pixel(X, 10) != Graphics::clWhite;
  EXPECT_GT(Ink, 20);
  EXPECT_LT(Ink, 100);  // dashed, not solid
  EXPECT_EQ(Page->Canvas()->Pixel(60, 60), Graphics::clWhite);
  // Stretched: green all over its rectangle.
  EXPECT_EQ(Page->Canvas()->Pixel(210, 20), Graphics::clGreen);
  EXPECT_EQ(Page->Canvas()->Pixel(290, 100), Graphics::clGreen);
  // Not stretched but centred: a 10 x 10 picture in the middle of 100 x 100.
  EXPECT_EQ(Page->Canvas()->Pixel(450, 60), Graphics::clGreen);
  EXPECT_EQ(Page->Canvas()->Pixel(420, 30), Graphics::clWhite);
  // Autosize takes the picture's size.
  Pic->SetAutosize(true);
  EXPECT_EQ(Pic->Width(), 10);
  EXPECT_EQ(Pic->Height(), 10);
}

// ---------------------------------------------------------------------------------------
// Layout files

TEST_F(ReportTest, LoadReportReadsALayoutFileAndRefusesABrokenOne) {
  TestTemp::TTempDir Dir;
  TAlBand* Detail = Band("Detail", alr_Detail, 0, 20);
  Field(Detail, "Rec", {});
  TAlDetailLink* Link = TAlDetailLink::Create(Form.get());
  Link->SetName("Link");
  Link->SetGroupBand(Detail);
  Report->SetReportTitle("Layout");
  Report->SetLeftMarginMM(12);
  // The reader finds component classes by name. LoadReport itself registers just the form classes,
  // so the report classes must be registered before it is called.
  Register();
  const std::string File = Dir.File("LAYRep.dfm");
  Classes::WriteComponentFile(File, Form.get());

  TAlReport* Loaded = nullptr;
  Forms::TForm* LoadedForm = nullptr;
  ASSERT_TRUE(LoadReport(File, Loaded, LoadedForm));
  // LoadReport hands the form over. Keep frees it, and the loaded report and bands with it.
  TOwned<Forms::TForm> Keep(LoadedForm);
  EXPECT_EQ(Loaded->ReportTitle(), "Layout");
  EXPECT_EQ(Loaded->LeftMarginMM(), 12);
  auto* Band2 = dynamic_cast<TAlBand*>(LoadedForm->FindComponent("Detail"));
  ASSERT_NE(Band2, nullptr);
  EXPECT_EQ(Band2->Parent(), LoadedForm);
  EXPECT_EQ(Band2->BandType(), alr_Detail);
  // The link names its band in the file, and reading must restore the tie from the band's side
  // too, or groups would not work in a loaded layout.
  ASSERT_NE(Band2->DetailLink(), nullptr);
  EXPECT_EQ(Band2->DetailLink()->Name(), "Link");
  Loaded->AddNamedValue("Rec", "x");
  Loaded->AddNamedValue("Rec", "y");
  TOwned<TPages> P(TPages::Create());
  Loaded->MakePreviewPages(P.get());
  EXPECT_EQ(P->Count(), 1);

  // A missing file: false, no question asked.
  Interaction::TScriptedProvider Script;
  // While Scope lives, message boxes go to Script, which records them and gives the answers queued
  // beforehand. No box waits for a user, so the test can run unattended.
  Interaction::TProviderScope Scope(Script);
  TAlReport* None = nullptr;
  Forms::TForm* NoForm = nullptr;
  EXPECT_FALSE(LoadReport(Dir.File("missing.dfm"), None, NoForm));
  // The missing file is turned away by the FileExists check, before the part that reports errors
  // in a box.
  EXPECT_TRUE(Script.Questions().empty());
  // A truncated file: false after the error box, no form left.
  const std::string Text = TestTemp::ReadAll(File);
  TestTemp::WriteAll(Dir.File("cut.dfm"), Text.substr(0, Text.size() / 2));
  // The answer must be queued before the call, as the box is put up inside LoadReport.
  Script.AnswerMessageBox(Interaction::IDOK);
  EXPECT_FALSE(LoadReport(Dir.File("cut.dfm"), None, NoForm));
  EXPECT_EQ(NoForm, nullptr);
  // The one question comes from the truncated file, since the missing one asked nothing.
  ASSERT_EQ(Script.Questions().size(), 1u);
  EXPECT_EQ(Script.Questions()[0].MessageBox.Buttons, Interaction::MB_OK);
  EXPECT_EQ(Script.Questions()[0].MessageBox.Icon, Interaction::MB_ICONERROR);
  // The box shows the reader's own message, which names a line of the file and so helps to find
  // the damage.
  EXPECT_NE(Script.Questions()[0].Text.find("line"), std::string::npos) << Script.Questions()[0].Text;
}

// Needs no form or report, hence no fixture. The layout test calls Register as well, so in a full
// run it must bear being called twice. GetClass has to give back the same class object, as reading
// a layout depends on that lookup.
TEST(AlRepRegister, PutsTheReportClassesOnThePalettePageAlRep) {
  Register();
  for (System::TClass C : {TAlReport::StaticClass(), TAlBand::StaticClass(), TAlField::StaticClass(),
                           TAlLabel::StaticClass(), TAlSysField::StaticClass(), TAlShape::StaticClass(),
                           tAlImage::StaticClass(), TAlDetailLink::StaticClass()}) {
    EXPECT_EQ(Classes::PalettePageOf(C), "AlRep") << C->Name;
    EXPECT_EQ(Classes::GetClass(C->Name), C);
  }
}

}  // namespace
