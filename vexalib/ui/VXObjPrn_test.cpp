/*
 * Checks report printing end to end with a small made-up object tree: generated layouts, loading
 * of values, saved layouts, unreadable layout files and the form that sets the print flags. The
 * field descriptors are globals shared by all objects of a kind, and several tests change their
 * flags, so the fixture sets the flags again and points the layout directory at its own temporary
 * directory before each test. A test usually makes a TVXObjPrn, calls ReportFormCreate and then
 * DataLoad, since values go into components that exist only with the form. Modal forms are
 * answered by callbacks queued on a scripted provider, and the checks on such a form run inside
 * its callback.
 */
#include "vexalib/ui/VXObjPrn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "vexalib/objects/VXObjDes.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Filer.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/report/AlPrevFr.h"
#include "vexalib/ui/VXObjAct.h"
#include "vexalib/ui/VXPrnFrm.h"

namespace {

using namespace vexa;
using namespace vexa::VXObju;
using namespace vexa::VXObjPrn;
using AlRep::TAlField;
using System::TOwned;
using VXRecTyp::ffPrint;
using VXRecTyp::ffPrintFoot;
using VXRecTyp::TVXRecDesc;
using VXRecTyp::TVXRecID;

// A run (PRU) and a tray (PTR) hold lines (PLN) and notes (PNO); the run lists no browse
// child kinds (all are browse children), the tray lists the lines only.
constexpr TVXRecID RunID = VXRecTyp::StrToVXRecID("PRU");
constexpr TVXRecID TrayID = VXRecTyp::StrToVXRecID("PTR");
constexpr TVXRecID LineID = VXRecTyp::StrToVXRecID("PLN");
constexpr TVXRecID NoteID = VXRecTyp::StrToVXRecID("PNO");
const TVXRecID HeadKids[] = {LineID, NoteID};

// The index of an entry ties it to the published property at the same position in
// TPRun::DeclareProps: entry 2, caption "Runs", describes FRuns. The array is not const because
// the tests switch print flags on and off in it.
VXRecTyp::TVXFldDescs RunFields = [] {
  VXRecTyp::TVXFldDescs d{};
  d[0].Caption = "Title";
  d[1].Caption = "Operator";
  d[2].Caption = "Runs";
  return d;
}();
// Captions and property names differ here on purpose. Components are named after the property
// (SampleName, Volume) while labels and column widths use the caption: "Inj. volume" has 11
// characters, so its column is 11 x 8 = 88 pixels wide. The order must match TPLine::DeclareProps.
VXRecTyp::TVXFldDescs LineFields = [] {
  VXRecTyp::TVXFldDescs d{};
  d[0].Caption = "Vial";
  d[1].Caption = "Sample name";
  d[2].Caption = "Inj. volume";
  d[3].Caption = "Note";
  return d;
}();
// Has no captions: the columns take theirs from the first browse child, which is a line wherever
// the tests add notes. SetUp gives entry 0 its print flag.
VXRecTyp::TVXFldDescs NoteFields{};

// Describes the run and the tray, which differ only in caption and browse child kinds. Both point
// at the same RunFields, so a flag changed for one kind holds for the other too. ChildRecIDCount
// must stay equal to the length of HeadKids.
TVXRecDesc HeadDesc(const char* Caption, const char* BrowseKids) {
  TVXRecDesc r;
  r.Caption = Caption;
  r.FldDescs = &RunFields;
  r.ChildRecIDs = HeadKids;
  r.ChildRecIDCount = 2;
  r.BrowseChildRecIDs = BrowseKids;
  r.Flags = ofHasChildren | ofBrowsable | ofUserVisible;
  return r;
}
TVXRecDesc RunDesc = HeadDesc("Run", "");
TVXRecDesc TrayDesc = HeadDesc("Tray", "PLNID");
TVXRecDesc LineDesc = [] {
  TVXRecDesc r;
  r.Caption = "Line";
  r.FldDescs = &LineFields;
  r.Flags = ofBrowsable | ofUserVisible;
  return r;
}();
TVXRecDesc NoteDesc = [] {
  TVXRecDesc r;
  r.Caption = "Note";
  r.FldDescs = &NoteFields;
  r.Flags = ofBrowsable | ofUserVisible;
  return r;
}();

// Serves as both run and tray; the record ID given at creation decides which descriptor an object
// reports.
class TPRun : public TVXObj {
  VX_CLASS(TPRun, TVXObj);

 public:
  std::string FTitle, FOperator;
  int32_t FRuns = 0;
  static void DeclareProps(TypInfo::TPropDecl<TPRun>& p) {
    p.Prop<&TPRun::FTitle>("Title");
    p.Prop<&TPRun::FOperator>("Operator");
    p.Prop<&TPRun::FRuns>("Runs");
  }
  TVXRecDesc* GetVXRecDesc() override { return GetRecID() == TrayID ? &TrayDesc : &RunDesc; }

 protected:
  using TVXObj::TVXObj;
};

// The order of the declared properties is the order of the printed columns, and each position has
// to match the entry of LineFields with the same index.
class TPLine : public TVXObj {
  VX_CLASS(TPLine, TVXObj);

 public:
  int32_t FVial = 0;
  std::string FSampleName;
  double FVolume = 0;
  std::string FNote;
  static void DeclareProps(TypInfo::TPropDecl<TPLine>& p) {
    p.Prop<&TPLine::FVial>("Vial");
    p.Prop<&TPLine::FSampleName>("SampleName");
    p.Prop<&TPLine::FVolume>("Volume");
    p.Prop<&TPLine::FNote>("Note");
  }
  TVXRecDesc* GetVXRecDesc() override { return &LineDesc; }

 protected:
  using TVXObj::TVXObj;
};

// A note prints its text under the sample name column.
class TPNote : public TVXObj {
  VX_CLASS(TPNote, TVXObj);

 public:
  std::string FSampleName;
  // The property has the same name as the one in TPLine, and that name alone sends the note's text
  // to the SampleName field of the report, although it is entry 0 here and entry 1 in a line.
  static void DeclareProps(TypInfo::TPropDecl<TPNote>& p) { p.Prop<&TPNote::FSampleName>("SampleName"); }
  TVXRecDesc* GetVXRecDesc() override { return &NoteDesc; }

 protected:
  using TVXObj::TVXObj;
};

// The root object, which tells the object core the class and the descriptor for each record ID
// used in the tests.
class TPFile : public TVXObj {
  VX_CLASS(TPFile, TVXObj);

 public:
  // The static_casts on the results of Add in the fixture and the tests rely on this mapping from
  // ID to class. An ID that is not listed gets a plain TVXObj.
  TVXObj* CreateObj(TVXObj* Parent, TVXRecID ID) override {
    if (ID == RunID || ID == TrayID) return TPRun::Create(Parent, ID);
    if (ID == LineID) return TPLine::Create(Parent, ID);
    if (ID == NoteID) return TPNote::Create(Parent, ID);
    return TVXObj::Create(Parent, ID);
  }
  // Must return the same descriptors as GetVXRecDesc of the objects themselves; otherwise a flag
  // set through the kind would not be seen through an object. An unknown ID gives null.
  TVXRecDesc* GetVXRecDescOf(TVXRecID ID) override {
    if (ID == RunID) return &RunDesc;
    if (ID == TrayID) return &TrayDesc;
    if (ID == LineID) return &LineDesc;
    if (ID == NoteID) return &NoteDesc;
    return nullptr;
  }

 protected:
  using TVXObj::TVXObj;
};

// Which bands and controls a report run printed, in order.
struct TTrace {
  std::vector<std::string> Items;
  // Matches the signature of the report's OnPrintItem event. Bands are reported as well as the
  // controls on them, so Items holds both.
  void Item(System::TObject*, Classes::TComponent* C, const Graphics::TRect&) { Items.push_back(C->Name()); }
  bool Has(const std::string& Name) const { return std::find(Items.begin(), Items.end(), Name) != Items.end(); }
};

class ObjPrnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh directory holds no layout file, so ReportFormCreate generates the layout unless the
    // test itself writes or saves one.
    VXObju::RepFrmDir = Tmp.Path() + "/RepFrm";
    // All the flags are assigned, also the zero ones, because the descriptors outlive a test and
    // may still carry the flags set by an earlier one.
    RunFields[0].Flags = ffPrint;
    RunFields[1].Flags = ffPrint;
    RunFields[2].Flags = 0;
    LineFields[0].Flags = ffPrint;
    LineFields[1].Flags = ffPrint;
    LineFields[2].Flags = ffPrint | ffPrintFoot;
    LineFields[3].Flags = 0;
    NoteFields[0].Flags = ffPrint;
    File.reset(TPFile::Create(nullptr, VXRecTyp::VXFRecID));
    Run = static_cast<TPRun*>(File->Add(RunID));
    Run->FTitle = "Gradient test";
    Run->FOperator = "Ada";
    Run->FRuns = 7;
  }
  void TearDown() override {
    // Frees the whole tree; Run points into it and is not owned by the fixture.
    File.reset();
    VXObju::RepFrmDir = "RepFrm";
  }

  TPLine* AddLine(TVXObj* Parent, int32_t Vial, const std::string& Name) {
    auto* l = static_cast<TPLine*>(Parent->Add(LineID));
    l->FVial = Vial;
    l->FSampleName = Name;
    l->FVolume = 2.5;
    return l;
  }
  void AddNote(TVXObj* Parent, const std::string& Text) { static_cast<TPNote*>(Parent->Add(NoteID))->FSampleName = Text; }
  std::string LayoutFile() const { return Tmp.Path() + "/RepFrm/PRURep.dfm"; }

  // The pages of Prn's report form as the preview gets them, with the trace of the run.
  int PageCount(TVXObjPrn* Prn, TTrace& Trace) {
    // The event keeps the address of Trace after this function returns, so Trace has to live as
    // long as the report may still print.
    Prn->Report()->OnPrintItem = System::MakeEvent<&TTrace::Item>(&Trace);
    TOwned<DrawMeta::TPages> pages(DrawMeta::TPages::Create());
    Prn->Report()->MakePreviewPages(pages.get());
    return pages->Count();
  }
  // Gives null when the component is missing and also when it has the name but is not a TAlField.
  // The report form must exist.
  static TAlField* DataField(TVXObjPrn* Prn, const char* Name) {
    return dynamic_cast<TAlField*>(Prn->ReportForm()->FindComponent(Name));
  }

  TestTemp::TTempDir Tmp{"objprn"};
  TOwned<TVXObj> File;
  TPRun* Run = nullptr;
};

TEST_F(ObjPrnTest, TheGeneratedLayoutHasItsComponentsWithTheirNamesPositionsAndSizes) {
  AddLine(Run, 1, "Blank");
  TOwned<TVXObjPrn> prn(TVXObjPrn::Create(Run, Run));
  prn->ReportFormCreate();
  TVXReportForm* form = prn->ReportForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->BoundsRect(), Graphics::Bounds(193, 120, 608, 375));
  EXPECT_EQ(form->Caption(), "Report");
  EXPECT_EQ(form->Color(), Graphics::clBtnFace);
  // The page range, not the 608 pixel wide form, sets the width of the aligned bands; that is why
  // each band below is expected to be 794 wide.
  EXPECT_EQ(form->HorzRange(), 794);
  EXPECT_EQ(form->VertRange(), 1123);

  // Text height depends on the font, so the expected detail sizes are computed from it. With a
  // height of 13 the band is 26 high and its fields 3 * 13 / 2 = 19; with 8 the fields would come
  // to 12 and the minimum of 13 applies.
  const int32_t jm = form->Canvas()->TextHeight("jM");
  ASSERT_GT(jm, 0);
  struct {
    const char* Name;
    const char* Class;
    const char* Parent;
    Graphics::TRect Bounds;
    const char* Caption;
  } cases[] = {
      {"PageHeadBand", "TAlBand", "", Graphics::Bounds(0, 0, 794, 21), ""},
      {"VersionLabel", "TAlLabel", "PageHeadBand", Graphics::Bounds(41, 2, 80, 13), ""},
      {"CaptionLabel", "TAlLabel", "PageHeadBand", Graphics::Bounds(147, 1, 68, 13), "Report"},
      {"TimeField", "TAlSysField", "PageHeadBand", Graphics::Bounds(438, 2, 58, 13), nullptr},
      {"DateField", "TAlSysField", "PageHeadBand", Graphics::Bounds(372, 1, 50, 13), nullptr},
      {"PageField", "TAlSysField", "PageHeadBand", Graphics::Bounds(272, 0, 39, 13), nullptr},
      {"HeadBand", "TAlBand", "", Graphics::Bounds(0, 21, 794, 60), ""},
      {"TitleHeadLabel", "TAlLabel", "HeadBand", Graphics::Bounds(8, 16, 60, 13), "Title"},
      {"Title_Head", "TAlField", "HeadBand", Graphics::Bounds(75, 16, 60, 14), "Title_Head"},
      {"OperatorHeadLabel", "TAlLabel", "HeadBand", Graphics::Bounds(8, 31, 60, 13), "Operator"},
      {"Operator_Head", "TAlField", "HeadBand", Graphics::Bounds(75, 31, 60, 14), "Operator_Head"},
      // Aligned to the top, each band lies under the one before.
      {"DetailHeadBand", "TAlBand", "", Graphics::Bounds(0, 81, 794, 32), ""},
      {"VialDetailLabel", "TAlLabel", "DetailHeadBand", Graphics::Bounds(60, 15, 32, 13), "Vial"},
      {"SampleNameDetailLabel", "TAlLabel", "DetailHeadBand", Graphics::Bounds(92, 15, 88, 13), "Sample name"},
      {"VolumeDetailLabel", "TAlLabel", "DetailHeadBand", Graphics::Bounds(180, 15, 88, 13), "Inj. volume"},
      {"DetailBand", "TAlBand", "", Graphics::Bounds(0, 113, 794, 2 * jm), ""},
      {"Vial", "TAlField", "DetailBand", Graphics::Bounds(60, 5, 32, std::max(13, 3 * jm / 2)), "Vial"},
      {"SampleName", "TAlField", "DetailBand", Graphics::Bounds(92, 5, 88, std::max(13, 3 * jm / 2)), "SampleName"},
      {"Volume", "TAlField", "DetailBand", Graphics::Bounds(180, 5, 88, std::max(13, 3 * jm / 2)), "Volume"},
      {"DetailFoot", "TAlBand", "", Graphics::Bounds(0, 113 + 2 * jm, 794, 32), ""},
      // Only the volume has a footer field; it stands under its column.
      {"Volume_Foot", "TAlField", "DetailFoot", Graphics::Bounds(180, 5, 88, 13), "Volume_Foot"},
  };
  // An empty Parent in the table stands for the form itself, and a null Caption means that the
  // caption is not checked. Band tops add up: 21 + 60 = 81, then 81 + 32 = 113.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* ctl = dynamic_cast<Controls::TControl*>(form->FindComponent(c.Name));
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(ctl->ClassName(), c.Class);
    EXPECT_EQ(ctl->Parent() == form ? std::string() : ctl->Parent()->Name(), c.Parent);
    EXPECT_EQ(ctl->BoundsRect(), c.Bounds);
    if (c.Caption) {
      EXPECT_EQ(ctl->Caption(), c.Caption);
    }
  }
  // Fields without the print flag have no controls.
  for (const char* absent : {"RunsHeadLabel", "Runs_Head", "NoteDetailLabel", "Note", "Vial_Foot", "SampleName_Foot"})
    EXPECT_EQ(form->FindComponent(absent), nullptr) << absent;

  struct {
    const char* Name;
    AlRep::TAlBandType Type;
  } bands[] = {{"PageHeadBand", AlRep::alr_PageHeader},
               {"HeadBand", AlRep::alr_Title},
               {"DetailHeadBand", AlRep::alr_DetailHeader},
               {"DetailBand", AlRep::alr_Detail},
               {"DetailFoot", AlRep::alr_DetailFooter}};
  for (const auto& b : bands) {
    auto* band = dynamic_cast<AlRep::TAlBand*>(form->FindComponent(b.Name));
    ASSERT_NE(band, nullptr) << b.Name;
    EXPECT_EQ(band->BandType(), b.Type) << b.Name;
    EXPECT_EQ(band->Ruler(), AlRep::alr_cmHV) << b.Name;
    EXPECT_EQ(band->Color(), Graphics::clWhite) << b.Name;
  }
  EXPECT_EQ(prn->TimeField()->DataType(), AlRep::alr_Time);
  EXPECT_EQ(prn->DateField()->DataType(), AlRep::alr_Date);
  EXPECT_EQ(prn->PageField()->DataType(), AlRep::alr_PageNum);
  EXPECT_EQ(prn->PageField()->Color(), Graphics::clWhite);

  ASSERT_NE(prn->Report(), nullptr);
  EXPECT_EQ(prn->Report()->Name(), "Report");
  EXPECT_EQ(prn->Report()->Orientation(), Printers::poPortrait);
  EXPECT_EQ(prn->Report()->PaperSize(), DrawMeta::alr_A4);
  EXPECT_EQ(prn->Report()->LeftMarginMM(), 0);
  EXPECT_EQ(prn->Report()->RightMarginMM(), 0);
  ASSERT_NE(prn->Classer(), nullptr);
  EXPECT_EQ(prn->Classer()->Name(), "SubClasser");
  EXPECT_EQ(prn->Classer()->Form(), form);
  EXPECT_EQ(prn->Classer()->SubClassMode(), SubClasser::smOn);
  EXPECT_TRUE(prn->Classer()->NoShiftKeys());
  // Generating makes no image band, so code using ImageBand() has to expect null.
  EXPECT_EQ(prn->ImageBand(), nullptr);
  EXPECT_FALSE(FileSys::FileExists(LayoutFile()));  // generating saves nothing
}

// Generated labels and fields are sized by their text when printed: a value wider than its
// box is printed whole from the box's left edge, not cut off at both ends.
TEST_F(ObjPrnTest, GeneratedLabelsAndFieldsPrintTheirWholeValue) {
  Run->FTitle = "A run title much wider than sixty pixels";
  AddLine(Run, 1, "A sample name much wider than its column");
  TOwned<TVXObjPrn> prn(TVXObjPrn::Create(Run, Run));
  prn->ReportFormCreate();
  prn->DataLoad();
  for (const char* name : {"Title_Head", "SampleName"}) {
    SCOPED_TRACE(name);
    auto* field = DataField(prn.get(), name);
    ASSERT_NE(field, nullptr);
    // The box is copied because AdjustPrintRect changes the rectangle passed to it. The boxes are
    // 60 and 88 pixels wide, both far too narrow for the values set above.
    const Graphics::TRect box = field->BoundsRect();
    Graphics::TRect printed = box;
    field->AdjustPrintRect(printed);
    EXPECT_EQ(printed.Left, box.Left);
    EXPECT_GT(printed.Width(), box.Width());
  }
}

TEST_F(ObjPrnTest, DataLoadGivesTheHeaderAndTheBrowseChildrenTheirUserValues) {
  // The run lists no browse child kinds: lines and notes are all browse children. The
  // tray lists the lines only: its notes print nothing.
  auto* tray = static_cast<TPRun*>(File->Add(TrayID));
  tray->FTitle = "Gradient test";
  // Both heads get the same three children, so any difference in the results comes from their
  // browse child kinds alone.
  for (TVXObj* head : {static_cast<TVXObj*>(Run), static_cast<TVXObj*>(tray)}) {
    AddLine(head, 3, "Std 1");
    AddNote(head, "recalibrated");
    AddLine(head, 4, "Std 2");
  }
  struct {
    TVXObj* Head;
    std::vector<std::string> Names;
    // Shorter than Names for the run: a note has no Vial property and therefore adds nothing to
    // that column, not even an empty entry.
    std::vector<std::string> Vials;
  } cases[] = {
      {Run, {"Std 1", "recalibrated", "Std 2"}, {"3", "4"}},
      {tray, {"Std 1", "Std 2"}, {"3", "4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Head->GetRecIDStr());
    TOwned<TVXObjPrn> prn(TVXObjPrn::Create(c.Head, c.Head));
    prn->ReportFormCreate();
    prn->DataLoad();
    // Without the emptying at the start of DataLoad, SampleName would now hold six values for the
    // run instead of three.
    prn->DataLoad();  // a second load starts afresh
    EXPECT_EQ(DataField(prn.get(), "SampleName")->Values(), c.Names);
    EXPECT_EQ(DataField(prn.get(), "Vial")->Values(), c.Vials);
    EXPECT_EQ(DataField(prn.get(), "Title_Head")->Values(), std::vector<std::string>{"Gradient test"});
    // Loading fills header and detail fields only; the footer field stays empty although its
    // column has values.
    EXPECT_TRUE(DataField(prn.get(), "Volume_Foot")->Values().empty());
    EXPECT_EQ(prn->VersionLabel()->Caption(), "Lumivexa v0.44");
  }
}

TEST_F(ObjPrnTest, AnObjectWithoutChildrenPrintsOnePageWithItsPageHeaderAndHeadBandOnly) {
  // Run is its own detail object here and has no children, so there is no first browse child to
  // take columns from. The three detail bands are still made, but without controls.
  TOwned<TVXObjPrn> prn(TVXObjPrn::Create(Run, Run));
  prn->ReportFormCreate();
  prn->DataLoad();
  TTrace trace;
  EXPECT_EQ(PageCount(prn.get(), trace), 1);
  EXPECT_TRUE(trace.Has("Title_Head"));
  EXPECT_TRUE(trace.Has("CaptionLabel"));
  // The detail bands are empty: everything printed lies on the page header or head band.
  for (const char* band : {"DetailHeadBand", "DetailBand", "DetailFoot"})
    EXPECT_EQ(dynamic_cast<Controls::TWinControl*>(prn->ReportForm()->FindComponent(band))->ControlCount(), 0) << band;
  for (const std::string& item : trace.Items) {
    auto* c = dynamic_cast<Controls::TControl*>(prn->ReportForm()->FindComponent(item));
    ASSERT_NE(c, nullptr) << item;
    // Bands lie directly on the form, so the parent check below would fail for them.
    if (dynamic_cast<AlRep::TAlBand*>(c)) continue;
    EXPECT_TRUE(c->Parent() == prn->PageHeadBand() || c->Parent() == prn->HeadBand()) << item;
  }
}

TEST_F(ObjPrnTest, TheLayoutEditedByPrintOptionsIsSavedAndLaterPrintsReadItWhateverTheFlags) {
  AddLine(Run, 1, "Blank");
  AddLine(Run, 2, "Std 1");
  VXObjAct::TVXObjActions* actions = VXObjAct::GetActions(Run);
  // The provider is declared before the scope that refers to it, so the scope ends first. Each
  // AnswerModal call queues one answer for the next modal form and must come before the action
  // that shows it.
  Interaction::TScriptedProvider p;
  Interaction::TProviderScope scope(p);

  // Print options: the layout form is shown; the user moves the title field and then
  // sizes it from its bottom-right corner.
  Graphics::TRect moved{};
  p.AnswerModal([&](System::TObject& Form) {
    auto* form = dynamic_cast<Forms::TForm*>(&Form);
    EXPECT_EQ(form, actions->GetPrn()->ReportForm());
    // The EXPECT above does not stop the callback, and ASSERT macros cannot be used in a function
    // that returns a value, so a null form is handled by hand.
    if (!form) return Interaction::mrCancel;
    auto* title = dynamic_cast<Controls::TControl*>(form->FindComponent("Title_Head"));
    // Drag points are given in form coordinates while the control's position is relative to its
    // band, so the band's top is added. The first drag starts at 75 + 30 = 105, 21 + 16 + 7 = 44,
    // inside the field and away from its edges, which makes it a move.
    const int32_t bandTop = title->Parent()->Top();
    const int32_t x = title->Left() + 30, y = bandTop + title->Top() + 7;
    Controls::SimulateDrag(form, {x, y}, {x + 40, y + 10});
    // Read again after the move, since the corner has moved along: the last pixel is now at 115 +
    // 60 - 1 = 174, 21 + 26 + 14 - 1 = 60. Dragging it by 20, 4 turns the 60 x 14 field into 80 x
    // 18.
    const int32_t right = title->Left() + title->Width() - 1, bottom = bandTop + title->Top() + title->Height() - 1;
    Controls::SimulateDrag(form, {right, bottom}, {right + 20, bottom + 4});
    moved = title->BoundsRect();
    return Interaction::mrOk;
  });
  actions->FindAction("Print options")->Execute();
  // The move by 40, 10 takes 75, 16 to 115, 26. Had the callback not run, this would still be the
  // empty rectangle.
  EXPECT_EQ(moved, Graphics::Bounds(115, 26, 80, 18));
  EXPECT_EQ(actions->GetPrn()->ReportForm(), nullptr);
  ASSERT_TRUE(FileSys::FileExists(LayoutFile()));

  // Later flag changes no longer show: the print reads the saved layout.
  RunFields[1].Flags = 0;        // Operator
  RunFields[2].Flags = ffPrint;  // Runs
  int pages = 0;
  p.AnswerModal([&](System::TObject& Form) {
    auto* preview = dynamic_cast<AlPrevFr::TfrmPreview*>(&Form);
    EXPECT_NE(preview, nullptr);
    EXPECT_EQ(preview->FormStyle(), Forms::fsNormal);
    pages = preview->Previewer->GetPageCount();
    EXPECT_EQ(preview->Previewer->PageNumber(), 1);
    // The report form can be looked at only here: Print releases it as soon as the preview closes.
    TVXObjPrn* prn = actions->GetPrn();
    auto* title = DataField(prn, "Title_Head");
    EXPECT_NE(title, nullptr);
    if (title) {
      EXPECT_EQ(title->BoundsRect(), Graphics::Bounds(115, 26, 80, 18));
    }
    // The reverse of the flags just set: Operator is switched off but still in the saved layout,
    // Runs is switched on but was not there when it was saved.
    EXPECT_NE(DataField(prn, "Operator_Head"), nullptr);
    EXPECT_EQ(prn->ReportForm()->FindComponent("Runs_Head"), nullptr);
    EXPECT_EQ(DataField(prn, "SampleName")->Values(), (std::vector<std::string>{"Blank", "Std 1"}));
    // The loaded layout can be edited again.
    EXPECT_NE(prn->Classer(), nullptr);
    if (prn->Classer()) {
      EXPECT_EQ(prn->Classer()->SubClassMode(), SubClasser::smOn);
    }
    return Interaction::mrCancel;
  });
  actions->FindAction("Print")->Execute();
  EXPECT_EQ(pages, 1);
  // Both queued answers were used, so each action showed its modal form.
  EXPECT_EQ(p.Pending(), 0);
  EXPECT_EQ(actions->GetPrn()->ReportForm(), nullptr);
}

TEST_F(ObjPrnTest, ALayoutFileWithoutAReportIsUnreadableAndLeavesNoForm) {
  struct {
    const char* What;
    // The second text has a component with the right name, nested in a band, but of the wrong
    // class. The third ends inside a quoted string.
    const char* Text;
  } cases[] = {
      {"no component Report", "object RepForm: TForm\n  Caption = 'Report'\nend\n"},
      {"Report of another class",
       "object RepForm: TForm\n  object Band: TAlBand\n    object Report: TAlLabel\n    end\n  end\nend\n"},
      {"malformed text", "object RepForm: TForm\n  Caption = 'Report\n"},
  };
  // One object goes through all the cases, so a failed load must also leave it fit for the next
  // attempt.
  TOwned<TVXObjPrn> prn(TVXObjPrn::Create(Run, Run));
  // The screen's form count reveals a half-read form that stayed alive after the exception, which
  // a null ReportForm() alone would not show.
  const int forms = Forms::Screen()->FormCount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    VXObjFile::GetReportFileName(Run);  // makes the directory
    // The temporary stream is destroyed at the end of the statement, which writes and closes the
    // file before ReportFormCreate reads it. Truncating removes the text of the case before.
    std::ofstream(LayoutFile(), std::ios::binary | std::ios::trunc) << c.Text;
    // EXPECT_THROW also accepts derived classes, so the EParserError of the malformed text passes
    // here too.
    EXPECT_THROW(prn->ReportFormCreate(), Classes::EFilerError);
    EXPECT_EQ(prn->ReportForm(), nullptr);
    EXPECT_EQ(prn->Report(), nullptr);
    EXPECT_EQ(Forms::Screen()->FormCount(), forms);
  }
}

TEST_F(ObjPrnTest, ThePrintOptionsFormSetsThePrintFlagsOfBothRecordKinds) {
  AddLine(Run, 1, "Blank");
  Interaction::TScriptedProvider p;
  Interaction::TProviderScope scope(p);
  p.AnswerModal([&](System::TObject& Form) {
    auto* form = dynamic_cast<VXPrnFrm::TVXPrnForm*>(&Form);
    EXPECT_EQ(form->Caption(), "Browser Print Options");
    EXPECT_EQ(form->Obj(), Run);
    EXPECT_EQ(CurVXObj, nullptr);
    EXPECT_EQ(form->HeaderLabel->Caption(), "Run fields");
    // The items list belongs to the kind of the first browse child, which is why a line was added
    // at the top of the test.
    EXPECT_EQ(form->ItemsLabel->Caption(), "Line fields");
    // Every captioned field is listed in descriptor order, printed or not; its check mark shows
    // the ffPrint flag.
    EXPECT_EQ(form->HeaderListBox->Items()->Text(), "Title\nOperator\nRuns\n");
    EXPECT_EQ(form->ItemsListBox->Items()->Text(), "Vial\nSample name\nInj. volume\nNote\n");
    const bool head[] = {true, true, false}, items[] = {true, true, true, false};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(form->HeaderListBox->Checked(i), head[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(form->ItemsListBox->Checked(i), items[i]) << i;
    form->HeaderListBox->SetChecked(0, false);
    form->HeaderListBox->SetChecked(2, true);
    form->ItemsListBox->SetChecked(1, false);
    form->ItemsListBox->SetChecked(3, true);
    // The click sets the form's modal result, which the callback then returns as the answer of the
    // modal call, just as if the user had pressed the button.
    form->OKButton->Click();
    return form->ModalResult();
  });
  VXPrnFrm::PrintOptionsFormShow(Run);
  EXPECT_EQ(p.Pending(), 0);
  EXPECT_EQ(Run->GetUserCount(), 0);  // unbound when the form went
  EXPECT_FALSE(RunFields[0].Flags & ffPrint);
  EXPECT_TRUE(RunFields[1].Flags & ffPrint);
  EXPECT_TRUE(RunFields[2].Flags & ffPrint);
  EXPECT_TRUE(LineFields[0].Flags & ffPrint);
  EXPECT_FALSE(LineFields[1].Flags & ffPrint);
  EXPECT_TRUE(LineFields[3].Flags & ffPrint);
  EXPECT_TRUE(LineFields[2].Flags & ffPrintFoot);  // other flags stay

  // Cancelled, nothing changes; the choice holds for every object of the kind.
  TVXObj* other = File->Add(RunID);
  p.AnswerModal(Interaction::mrCancel);
  VXPrnFrm::PrintOptionsFormShow(other);
  EXPECT_TRUE(RunFields[2].Flags & ffPrint);
  TOwned<TVXObjPrn> prn(TVXObjPrn::Create(other, other));
  // No layout was saved in this test, so the form is generated and shows the flags as they are
  // now.
  prn->ReportFormCreate();
  EXPECT_NE(prn->ReportForm()->FindComponent("Runs_Head"), nullptr);
  EXPECT_EQ(prn->ReportForm()->FindComponent("Title_Head"), nullptr);
}

TEST_F(ObjPrnTest, ThePrintOptionsFormLetsGoOfAnObjectThatIsDestroyed) {
  TVXObj* other = File->Add(RunID);
  // The form takes its object from CurVXObj while it is being created, so this has to be set
  // first.
  CurVXObj = other;
  TOwned<VXPrnFrm::TVXPrnForm> form(VXPrnFrm::TVXPrnForm::Create(nullptr));
  EXPECT_EQ(form->Obj(), other);
  // The form counts as a user of the object; through this link it learns that the object is
  // destroyed and drops both its pointer and the listed fields.
  EXPECT_EQ(other->GetUserCount(), 1);
  other->Free();
  EXPECT_EQ(form->Obj(), nullptr);
  EXPECT_EQ(form->HeaderListBox->Items()->Count(), 0);
}

}  // namespace
