#include "vexalib/objects/VXObjDes.h"

#include "vexalib/platform/Interaction.h"
#include "vexalib/util/CheckListFrm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/util/Links.h"

namespace {

using namespace vexa;
using namespace vexa::VXRecTyp;
using namespace vexa::VXObjDes;
using Classes::TStringList;
using System::TOwned;

VX_ENUM(TDescDetector, dtDetector, dtPump, dtSampler)
VX_ENUM(TDescChannel, chA, chB, chC)

// The property layout of an object class: Name, Tag, the four header properties, then
// the fields SampleVolume, InjVol, Detector, Channels, Comment.
class TDescSample : public Classes::TComponent {
  VX_CLASS(TDescSample, Classes::TComponent);

 public:
  int32_t FFlags = 0;
  int32_t FOptions = 0;
  double FCreateTime = 0;
  double FChangeTime = 0;
  double FSampleVolume = 0;
  int32_t FInjVol = 0;
  TDescDetector FDetector = dtDetector;
  System::TSet<TDescChannel> FChannels;
  std::string FComment;
  static void DeclareProps(TypInfo::TPropDecl<TDescSample>& p) {
    p.Prop<&TDescSample::FFlags>("Flags");
    p.Prop<&TDescSample::FOptions>("Options");
    p.Prop<&TDescSample::FCreateTime>("CreateTime");
    p.Prop<&TDescSample::FChangeTime>("ChangeTime");
    p.Prop<&TDescSample::FSampleVolume>("SampleVolume");
    p.Prop<&TDescSample::FInjVol>("InjVol");
    p.Prop<&TDescSample::FDetector>("Detector");
    p.Prop<&TDescSample::FChannels>("Channels");
    p.Prop<&TDescSample::FComment>("Comment");
  }

 protected:
  using TComponent::TComponent;
};

// Descriptors built here are not registered, so the record ID only names them.
constexpr TVXRecID SMP = StrToVXRecID("SMP");

TOwned<TVXObjDesc> Describe(TVXRecDesc* ARecDesc, TVXRecID AID = SMP) {
  return TOwned<TVXObjDesc>(TVXObjDesc::Create(TDescSample::StaticClass(), AID, ARecDesc));
}

std::vector<std::string> Names(const TVXObjFldDescs& AList) {
  std::vector<std::string> r;
  for (int i = 0; i < AList.Count(); ++i) r.push_back(AList[i]->GetName());
  return r;
}

const std::vector<std::string> AllFields = {"SampleVolume", "InjVol", "Detector", "Channels", "Comment"};

// Marks every text it translates, and counts the calls.
class TMarkTranslator : public Links::TTranslator {
 public:
  TMarkTranslator() { Links::InstallTranslator(this); }
  ~TMarkTranslator() override { Links::RemoveTranslator(this); }
  std::string Translate(const std::string& Text) override {
    ++Calls;
    return Prefix + Text;
  }
  std::string Prefix = "~";
  int Calls = 0;
};

class TUserModeScope {
 public:
  explicit TUserModeScope(TUserMode AMode) : FOld(VXObju::UserMode) { VXObju::UserMode = AMode; }
  ~TUserModeScope() { VXObju::UserMode = FOld; }

 private:
  TUserMode FOld;
};

// A check list box over a string list.
class TFakeCheckList : public TVXCheckList {
 public:
  Classes::TStrings& Items() override { return FItems; }
  bool GetChecked(int Index) const override { return FChecked.at(static_cast<std::size_t>(Index)); }
  void SetChecked(int Index, bool Value) override {
    if (FChecked.size() <= static_cast<std::size_t>(Index)) FChecked.resize(static_cast<std::size_t>(Index) + 1);
    FChecked[static_cast<std::size_t>(Index)] = Value;
  }
  TStringList FItems;
  std::vector<bool> FChecked;
};

TEST(VXObjDesTest, ClassWithoutRecordDescriptionGetsDefaultsFromPropertyNames) {
  auto desc = Describe(nullptr);
  EXPECT_EQ(desc->GetFirstPropIndex(), 6);
  EXPECT_EQ(Names(desc->GetFields()), AllFields);
  EXPECT_EQ(Names(desc->GetEditFields()), AllFields);
  EXPECT_EQ(Names(desc->GetBrowseFields()), AllFields);
  EXPECT_EQ(Names(desc->GetMenuFields()), AllFields);
  EXPECT_EQ(desc->GetCaption(), "SMP");
  EXPECT_EQ(desc->GetFlags(), 0u);
  EXPECT_EQ(desc->GetChildRecIDCount(), 0);
  EXPECT_EQ(desc->GetEfNameProp(), "Name");
  EXPECT_EQ(desc->GetDefDir(), "");
  EXPECT_EQ(desc->GetOpenFilter(), "SMP (*.SMP)|*.SMP");
  EXPECT_EQ(desc->GetSaveFilter(), "SMP (*.SMP)|*.SMP");
  EXPECT_TRUE(desc->IsBrowseChildRecID(StrToVXRecID("ANY")));
  desc->SetDefDir("ignored");
  desc->SetOpenFilter("ignored");
  EXPECT_EQ(desc->GetDefDir(), "");
  EXPECT_EQ(desc->GetOpenFilter(), "SMP (*.SMP)|*.SMP");

  const std::vector<std::string> captions = {"Sample Volume", "Inj Vol", "Detector", "Channels", "Comment"};
  for (int i = 0; i < desc->GetFieldCount(); ++i) {
    TVXObjFldDesc* f = desc->GetField(i);
    SCOPED_TRACE(f->GetName());
    EXPECT_EQ(f->GetCaption(), captions[static_cast<std::size_t>(i)]);
    EXPECT_EQ(f->GetHint(), "");
    EXPECT_EQ(f->GetEditWidth(), 0);
    EXPECT_EQ(f->GetBrowseWidth(), 0);
    EXPECT_EQ(f->GetUserCoef(), 0.0f);
    EXPECT_FALSE(f->GetEnabled());
    EXPECT_EQ(f->GetVXFldDesc(), nullptr);
    EXPECT_EQ(f->GetVXIndex(), i);
    EXPECT_EQ(f->GetObjDesc(), desc.get());
    f->SetFlag(ffEnabled, true);  // no entry: no effect
    EXPECT_FALSE(f->IsFlagSet(ffEnabled));
  }
  EXPECT_EQ(desc->GetField(2)->GetTypeKind(), TypInfo::tkEnumeration);
  EXPECT_TRUE(desc->GetField(2)->GetIsEnum());
  EXPECT_TRUE(desc->GetField(3)->GetIsSetType());
  EXPECT_THROW(desc->GetField(5), SysUtils::EListError);
  EXPECT_THROW(desc->GetField(-1), SysUtils::EListError);
}

TEST(VXObjDesTest, NamedFieldListsKeepTheOrderOfTheNames) {
  struct Case {
    const char* Names;
    std::vector<std::string> Expected;
  };
  const Case cases[] = {
      {"InjVol,SampleVolume", {"InjVol", "SampleVolume"}},
      {"InjVol, SampleVolume", {"InjVol"}},  // " SampleVolume" is no field name
      {"  InjVol,SampleVolume  ", {"InjVol", "SampleVolume"}},
      {"Volume,Detector", {"Detector"}},
      {"InjVol,InjVol", {"InjVol", "InjVol"}},
      {",,Detector,", {"Detector"}},
      {"Name,Tag,ChangeTime,Detector", {"Detector"}},  // only the fields after ChangeTime
      {"Comment,Channels", {"Channels"}},             // Comment is ffHidden
      {"", AllFields},                                // all fields, ffHidden ones included
      {"   ", AllFields},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Names);
    TVXFldDescs entries{};
    entries[4].Flags = ffHidden;
    TVXRecDesc rd;
    rd.FldDescs = &entries;
    rd.BrowseFields = c.Names;
    rd.EditFields = c.Names;
    rd.MenuFields = c.Names;
    auto desc = Describe(&rd);
    EXPECT_EQ(Names(desc->GetBrowseFields()), c.Expected);
    EXPECT_EQ(Names(desc->GetEditFields()), c.Expected);
    EXPECT_EQ(Names(desc->GetMenuFields()), c.Expected);
    EXPECT_EQ(Names(desc->GetFields()), AllFields);
  }
}

TEST(VXObjDesTest, FullBrowseModeShowsAllFields) {
  TVXRecDesc rd;
  rd.BrowseFields = "Comment";
  auto desc = Describe(&rd);
  EXPECT_EQ(desc->GetBrowseMode(), bmShort);
  EXPECT_EQ(desc->GetBrowseFieldCount(), 1);
  EXPECT_EQ(desc->GetBrowseField(0)->GetName(), "Comment");
  desc->SetBrowseMode(bmFull);
  ASSERT_EQ(desc->GetBrowseFieldCount(), desc->GetFieldCount());
  for (int i = 0; i < desc->GetFieldCount(); ++i) EXPECT_EQ(desc->GetBrowseField(i), desc->GetField(i));
}

TEST(VXObjDesTest, FieldDescriptorsReadAndWriteTheSharedTable) {
  static const TVXFldColor colors[] = {{1, 2}, {3, 4}};
  TVXFldDescs entries{};
  entries[0] = {.Caption = "Volume",
                .Hint = "Injected volume",
                .EditWidth = 80,
                .BrowseWidth = 6,
                .Flags = ffEnabled | ffPrint,
                .UserCoef = 1000,
                .NumDec = 2,
                .Filter = "Text files|*.txt;*.log|All|*.*",
                .DefDir = "data",
                .EditMask = "99.99"};
  entries[2] = {.ColorCount = 2, .Colors = colors, .StripPrefix = "dt"};
  TVXRecDesc rd;
  rd.FldDescs = &entries;
  rd.EditFields = "Detector,SampleVolume";
  auto desc = Describe(&rd);
  auto other = Describe(&rd, StrToVXRecID("SM2"));

  TVXObjFldDesc* vol = desc->GetField(0);
  EXPECT_EQ(vol->GetVXFldDesc(), &entries[0]);
  EXPECT_EQ(desc->GetField(4)->GetVXFldDesc(), &entries[4]);
  // The named lists read the entry of the field of the same name.
  EXPECT_EQ(desc->GetEditField(0)->GetVXFldDesc(), &entries[2]);
  EXPECT_EQ(desc->GetEditField(1)->GetVXFldDesc(), &entries[0]);
  EXPECT_EQ(desc->GetEditField(1)->GetVXIndex(), 0);

  EXPECT_EQ(vol->GetEditWidth(), 80);
  EXPECT_EQ(vol->GetBrowseWidth(), 6);
  EXPECT_EQ(vol->GetNumDec(), 2);
  EXPECT_EQ(vol->GetUserCoef(), 1000.0f);
  EXPECT_EQ(vol->GetEditMask(), "99.99");
  EXPECT_EQ(vol->GetDefExt(), ".txt");
  EXPECT_TRUE(vol->GetEnabled());
  EXPECT_TRUE(vol->IsFlagSet(ffEnabled | ffPrint));
  EXPECT_FALSE(vol->IsFlagSet(ffEnabled | ffMemo));

  TVXObjFldDesc* det = desc->GetField(2);
  EXPECT_EQ(det->GetColorCount(), 2);
  EXPECT_EQ(det->GetColor(1, ctPen), 3);
  EXPECT_EQ(det->GetColor(1, ctBrush), 4);
  EXPECT_EQ(det->GetColor(2, ctPen), 0);
  EXPECT_EQ(det->GetColor(-1, ctPen), 0);
  EXPECT_EQ(desc->GetField(1)->GetDefExt(), "");

  // Setters write into the table: every descriptor that reads it sees the change.
  vol->SetFlag(ffMemo, true);
  vol->SetFlag(ffPrint, false);
  vol->SetDefDir("other");
  EXPECT_EQ(entries[0].Flags, ffEnabled | ffMemo);
  EXPECT_TRUE(desc->GetEditField(1)->GetIsMemo());
  EXPECT_TRUE(other->GetField(0)->GetIsMemo());
  EXPECT_EQ(other->GetField(0)->GetDefDir(), "other");
}

TEST(VXObjDesTest, TextsPassThroughTheTranslationOnceForCaptions) {
  TVXFldDescs entries{};
  entries[0] = {.Caption = "Volume", .Hint = "Injected volume", .Filter = "Text|*.txt"};
  TVXRecDesc rd{.Caption = "Sample", .FldDescs = &entries, .OpenFilter = "Open|*.smp"};
  TMarkTranslator tr;
  auto desc = Describe(&rd);
  TVXObjFldDesc* vol = desc->GetField(0);
  EXPECT_EQ(vol->GetCaption(), "~Volume");
  EXPECT_EQ(desc->GetField(1)->GetCaption(), "~Inj Vol");
  EXPECT_EQ(vol->GetHint(), "~Injected volume");
  EXPECT_EQ(vol->GetFilter(), "~Text|*.txt");
  EXPECT_EQ(vol->GetDefExt(), ".txt");  // from the untranslated filter
  EXPECT_EQ(desc->GetCaption(), "~Sample");
  EXPECT_EQ(desc->GetOpenFilter(), "~Open|*.smp");
  EXPECT_EQ(desc->GetSaveFilter(), "~Sample (*.SMP)|*.SMP");
  // Captions are kept; hints and filters follow the current language.
  tr.Prefix = "!";
  EXPECT_EQ(vol->GetCaption(), "~Volume");
  EXPECT_EQ(desc->GetCaption(), "~Sample");
  EXPECT_EQ(vol->GetHint(), "!Injected volume");
}

TEST(VXObjDesTest, ClassCaptionAndDefaultFilter) {
  TVXRecDesc rd{.Caption = "Sample"};
  EXPECT_EQ(Describe(&rd)->GetDefFilter(), "Sample (*.SMP)|*.SMP");
  EXPECT_EQ(Describe(&rd)->GetDefExt(), ".SMP");
  TVXRecDesc empty;
  EXPECT_EQ(Describe(&empty)->GetCaption(), "SMP");
  TVXRecDesc filters{.OpenFilter = "A|*.a"};
  auto desc = Describe(&filters);
  EXPECT_EQ(desc->GetOpenFilter(), "A|*.a");
  EXPECT_EQ(desc->GetSaveFilter(), "SMP (*.SMP)|*.SMP");
  desc->SetSaveFilter("B|*.b");
  desc->SetDefDir("methods");
  EXPECT_EQ(filters.SaveFilter, "B|*.b");
  EXPECT_EQ(desc->GetSaveFilter(), "B|*.b");
  EXPECT_EQ(filters.DefDir, "methods");
  EXPECT_EQ(desc->GetDefDir(), "methods");
}

TEST(VXObjDesTest, FindFldDescNeedsTheExactNameAndRaises4019) {
  auto desc = Describe(nullptr);
  EXPECT_EQ(desc->FindFldDesc("InjVol"), desc->GetField(1));
  desc->SetClassFlag(cfFldNameIgnoreCase, true);
  try {
    desc->FindFldDesc("injvol");
    FAIL() << "no error";
  } catch (const VXObju::EVXObj& e) {
    EXPECT_EQ(e.Message(), "SMP 4019 injvol");
  }
  try {
    desc->FindFldDesc("Volume");
    FAIL() << "no error";
  } catch (const VXObju::EVXObj& e) {
    EXPECT_EQ(e.Message(), "SMP 4019 Volume");
  }
}

TEST(VXObjDesTest, FieldNameMatchingIgnoresCaseOnlyWithTheClassFlag) {
  auto desc = Describe(nullptr);
  TVXObjFldDesc* f = desc->GetField(1);
  EXPECT_TRUE(f->IsFldName("InjVol"));
  EXPECT_FALSE(f->IsFldName("INJVOL"));
  desc->SetClassFlag(cfFldNameIgnoreCase, true);
  EXPECT_TRUE(desc->IsClassFlagSet(cfFldNameIgnoreCase));
  EXPECT_TRUE(f->IsFldName("INJVOL"));
  EXPECT_FALSE(f->IsFldName("InjVo"));
  desc->SetClassFlag(cfFldNameIgnoreCase, false);
  EXPECT_EQ(desc->GetClassFlags(), 0u);
  EXPECT_FALSE(f->IsFldName("INJVOL"));
}

TEST(VXObjDesTest, ChildRecordIDsAndTheirRangeError) {
  static const TVXRecID kids[] = {StrToVXRecID("CHR"), StrToVXRecID("PK")};
  TVXRecDesc rd{.ChildRecIDs = kids, .ChildRecIDCount = 2};
  auto desc = Describe(&rd);
  ASSERT_EQ(desc->GetChildRecIDCount(), 2);
  EXPECT_EQ(desc->GetChildRecID(1), StrToVXRecID("PK"));
  for (int bad : {2, -1}) {
    try {
      desc->GetChildRecID(bad);
      FAIL() << bad;
    } catch (const SysUtils::ERangeError& e) {
      EXPECT_EQ(e.Message(), "TVXObjDesc.ChildRecID " + std::to_string(bad));
    }
  }
  TVXRecDesc noArray{.ChildRecIDCount = 3};
  EXPECT_EQ(Describe(&noArray)->GetChildRecIDCount(), 0);
}

TEST(VXObjDesTest, BrowseChildRecordIDsFromText) {
  struct Case {
    const char* Text;
    std::vector<std::string> IDs;
  };
  const Case cases[] = {
      {"SMPID,CHR", {"SMP", "CHR"}},
      {"ID", {"ID"}},          // not longer than 2 characters
      {"XID", {"X"}},
      {"IDID", {"IDID"}},      // the first "ID" is not at the end
      {"AIDB", {"AIDB"}},
      {"0,SMP", {std::string(4, '\0'), "SMP"}},
      {"SMP,,CHR,", {"SMP", "CHR"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TVXRecDesc rd{.BrowseChildRecIDs = c.Text};
    auto desc = Describe(&rd);
    ASSERT_EQ(desc->BrowseChildRecIDCount(), static_cast<int>(c.IDs.size()));
    for (int i = 0; i < desc->BrowseChildRecIDCount(); ++i) {
      EXPECT_EQ(desc->GetBrowseChildRecID(i), StrToVXRecID(c.IDs[static_cast<std::size_t>(i)]));
      EXPECT_TRUE(desc->IsBrowseChildRecID(desc->GetBrowseChildRecID(i)));
    }
    EXPECT_EQ(desc->IsBrowseChildRecID(StrToVXRecID("ZZZ")), c.IDs.empty());
  }
  TVXRecDesc rd;
  auto desc = Describe(&rd);
  desc->UpdateBrowseChildRecIDs("PKID");
  EXPECT_TRUE(desc->IsBrowseChildRecID(StrToVXRecID("PK")));
  EXPECT_FALSE(desc->IsBrowseChildRecID(StrToVXRecID("SMP")));
  EXPECT_THROW(desc->GetBrowseChildRecID(1), SysUtils::ERangeError);
}

TEST(VXObjDesTest, NameFieldOfObjectPaths) {
  struct Case {
    const char* NameProp;
    uint32_t Flags;
    const char* Expected;
  };
  const Case cases[] = {
      {"Comment", VXObju::ofHasRecName, "Comment"},
      {"", VXObju::ofHasRecName, "SampleVolume"},
      {"", 0, "Name"},
  };
  for (const Case& c : cases) {
    TVXRecDesc rd{.Flags = c.Flags, .NameProp = c.NameProp};
    auto desc = Describe(&rd);
    EXPECT_EQ(desc->GetNameProp(), c.NameProp);
    EXPECT_EQ(desc->GetEfNameProp(), c.Expected);
  }
}

TEST(VXObjDesTest, StripPrefixAppliesToEnumerationsInUserModeOnly) {
  TVXFldDescs entries{};
  entries[1].StripPrefix = "In";  // an integer field: never stripped
  entries[2].StripPrefix = "dt";
  TVXRecDesc rd{.FldDescs = &entries};
  auto desc = Describe(&rd);
  TVXObjFldDesc* det = desc->GetField(2);
  TStringList names;
  {
    TUserModeScope mode(umUser);
    EXPECT_TRUE(det->UseStripPrefix());
    EXPECT_FALSE(desc->GetField(1)->UseStripPrefix());
    EXPECT_FALSE(desc->GetField(0)->UseStripPrefix());  // no prefix
    ASSERT_TRUE(det->FillComboBoxItems(&names));
    EXPECT_EQ(names.CommaText(), "Detector,Pump,Sampler");
    EXPECT_FALSE(desc->GetField(1)->FillComboBoxItems(&names));
  }
  {
    TUserModeScope mode(umSysop);
    EXPECT_FALSE(det->UseStripPrefix());
    ASSERT_TRUE(det->FillComboBoxItems(&names));
    EXPECT_EQ(names.CommaText(), "dtDetector,dtPump,dtSampler");
  }
}

TEST(VXObjDesTest, FieldDescriptorNeedsAListAndAProperty) {
  auto desc = Describe(nullptr);
  const TypInfo::PPropInfo prop = desc->GetField(0)->GetProp();
  try {
    TOwned<TVXObjFldDesc> f(TVXObjFldDesc::Create(nullptr, prop, 6));
    FAIL() << "no error";
  } catch (const EEmptyFldDescs& e) {
    EXPECT_EQ(e.Message(), "EEmptyFldDescs");
  }
  try {
    desc->GetFields().AddFldDesc(nullptr, 6);
    FAIL() << "no error";
  } catch (const VXObju::EVXObj& e) {
    EXPECT_EQ(e.Message(), "SMP 4020 ");
  }
  EXPECT_EQ(desc->GetFieldCount(), 5);
}

TEST(VXObjDesTest, FieldListFillAndLookup) {
  auto desc = Describe(nullptr);
  TOwned<TVXObjFldDescs> list(TVXObjFldDescs::Create(desc.get(), std::string("Comment,InjVol")));
  EXPECT_EQ(Names(*list), (std::vector<std::string>{"Comment", "InjVol"}));
  EXPECT_EQ(list->GetFirstPropIndex(), 6);
  EXPECT_EQ(list->Find("InjVol")->GetPropIndex(), 7);
  EXPECT_EQ(list->Find("Detector"), nullptr);
  EXPECT_EQ(list->FindByPropIndex(10), list->GetFldDesc(0));
  list->Fill("Detector");
  EXPECT_EQ(Names(*list), (std::vector<std::string>{"Detector"}));
  EXPECT_EQ(list->Find("Comment"), nullptr);
  list->ClearFldDescs();
  EXPECT_EQ(list->Count(), 0);
  // A list without a class descriptor has no fields.
  TOwned<TVXObjFldDescs> bare(TVXObjFldDescs::Create(nullptr, std::string()));
  EXPECT_EQ(bare->Count(), 0);
}

// Records what the set dialog was asked and answers as planned.
class TScriptedSetDialog : public TVXSetDialog {
 public:
  TScriptedSetDialog() { InstallSetDialog(this); }
  ~TScriptedSetDialog() override { RemoveSetDialog(this); }
  bool Execute(const std::string& Caption, const std::string& OkCaption, const Classes::TStrings& Items,
               int32_t& Mask) override {
    ++Calls;
    AskedCaption = Caption;
    AskedOk = OkCaption;
    AskedItems = Items.CommaText();
    AskedMask = Mask;
    if (Ok) Mask = Answer;
    return Ok;
  }
  bool Ok = true;
  int32_t Answer = 0;
  int Calls = 0;
  std::string AskedCaption, AskedOk, AskedItems;
  int32_t AskedMask = -1;
};

TEST(VXObjDesTest, SetDialogEditsOnlySetFields) {
  auto desc = Describe(nullptr);
  TVXObjFldDesc* channels = desc->GetField(3);
  int32_t mask = 0b010;
  {
    TMarkTranslator tr;
    TScriptedSetDialog dlg;
    dlg.Answer = 0b101;
    EXPECT_TRUE(channels->CheckListBoxFormExecute(mask));
    EXPECT_EQ(mask, 0b101);
    EXPECT_EQ(dlg.AskedCaption, "~Channels");
    EXPECT_EQ(dlg.AskedOk, "~&OK");
    EXPECT_EQ(dlg.AskedItems, "chA,chB,chC");
    EXPECT_EQ(dlg.AskedMask, 0b010);

    dlg.Ok = false;
    EXPECT_FALSE(channels->CheckListBoxFormExecute(mask));
    EXPECT_EQ(mask, 0b101);
    EXPECT_FALSE(desc->GetField(2)->CheckListBoxFormExecute(mask));  // an enumeration
    EXPECT_EQ(dlg.Calls, 2);
  }
  // None installed: the library's check-list form asks. A descriptor of its own, since
  // captions are kept once translated.
  auto formDesc = Describe(nullptr);
  TVXObjFldDesc* formChannels = formDesc->GetField(3);
  int32_t formMask = 0b101;
  EXPECT_FALSE(formChannels->CheckListBoxFormExecute(formMask));  // the default provider cancels
  EXPECT_EQ(formMask, 0b101);
  {
    // A person ticks the second box and presses OK.
    Interaction::TScriptedProvider provider;
    Interaction::TProviderScope scope(provider);
    std::string shownItems;
    provider.AnswerModal([&](System::TObject& form) {
      auto& f = dynamic_cast<CheckListFrm::TCheckListForm&>(form);
      for (int i = 0; i < f.CheckListBox()->Items()->Count(); ++i)
        shownItems += (f.CheckListBox()->Checked(i) ? "+" : "-") + f.CheckListBox()->Items()->Strings(i) + " ";
      f.CheckListBox()->SetChecked(1, true);
      f.Button1()->Click();
      return Interaction::mrNone;
    });
    EXPECT_TRUE(formChannels->CheckListBoxFormExecute(formMask));
    EXPECT_EQ(shownItems, "+chA -chB +chC ");
    EXPECT_EQ(formMask, 0b111);
  }
  EXPECT_EQ(dynamic_cast<TScriptedSetDialog*>(CurrentSetDialog()), nullptr);  // back to the form
}

TEST(VXObjDesTest, CellEditorsComeFromTheInstalledFactory) {
  struct TFactory : TVXCellEditorFactory {
    Classes::TComponent* CreateCellEditor(TVXObjFldDesc& FldDesc, Classes::TComponent* Owner,
                                          VXObju::TVXObj*) override {
      Asked = &FldDesc;
      return Owner;
    }
    TVXObjFldDesc* Asked = nullptr;
  } factory;
  auto desc = Describe(nullptr);
  TOwned<Classes::TComponent> owner(Classes::TComponent::Create(nullptr));
  EXPECT_EQ(desc->GetField(0)->CreateCellEditor(owner.get(), nullptr), nullptr);
  InstallCellEditorFactory(&factory);
  EXPECT_EQ(desc->GetField(1)->CreateCellEditor(owner.get(), nullptr), owner.get());
  EXPECT_EQ(factory.Asked, desc->GetField(1));
  RemoveCellEditorFactory(&factory);
  EXPECT_EQ(CurrentCellEditorFactory(), nullptr);
}

TEST(VXObjDesTest, FieldFlagsThroughACheckList) {
  TVXFldDescs entries{};
  entries[1].Flags = ffPrint | ffEnabled;
  entries[3].Flags = ffPrint;
  TVXRecDesc rd{.Caption = "Sample", .FldDescs = &entries};
  auto desc = Describe(&rd);
  TFakeCheckList box;
  box.FItems.Add("old item");
  std::string caption;
  desc->FieldsToCheckListBox(ffPrint, box, caption);
  EXPECT_EQ(caption, "Sample");
  EXPECT_EQ(box.FItems.CommaText(), "\"Sample Volume\",\"Inj Vol\",Detector,Channels,Comment");
  EXPECT_EQ(box.FChecked, (std::vector<bool>{false, true, false, true, false}));

  box.SetChecked(0, true);
  box.SetChecked(1, false);
  desc->CheckListBoxToFields(ffPrint, box);
  EXPECT_EQ(entries[0].Flags, ffPrint);
  EXPECT_EQ(entries[1].Flags, ffEnabled);  // other bits stay
  EXPECT_EQ(entries[3].Flags, ffPrint);
}

TEST(VXObjDesTest, RegistryKeepsOneDescriptorPerRecordID) {
  TVXObjDescs descs;
  TVXObjDesc* found = reinterpret_cast<TVXObjDesc*>(&descs);
  EXPECT_FALSE(descs.FindInfo(SMP, found));
  EXPECT_EQ(found, nullptr);
  TVXObjDesc* a = TVXObjDesc::Create(TDescSample::StaticClass(), SMP, nullptr);
  descs.Add(a);
  descs.Add(a);  // the same one again: nothing
  EXPECT_EQ(descs.Count(), 1);
  EXPECT_TRUE(descs.FindInfo(SMP, found));
  EXPECT_EQ(found, a);
  EXPECT_THROW(descs.Add(TVXObjDesc::Create(TDescSample::StaticClass(), SMP, nullptr)), SysUtils::EListError);
  EXPECT_EQ(descs.Count(), 1);
  EXPECT_EQ(descs.Items(0), a);
  EXPECT_THROW(descs.Items(1), SysUtils::EListError);
  // Lookups in turn, each after a hit of another ID.
  TVXObjDesc* b = TVXObjDesc::Create(TDescSample::StaticClass(), StrToVXRecID("SM2"), nullptr);
  descs.Add(b);
  for (auto [id, expected] : {std::pair{SMP, a}, {StrToVXRecID("SM2"), b}, {SMP, a}}) {
    EXPECT_TRUE(descs.FindInfo(id, found));
    EXPECT_EQ(found, expected);
  }
  EXPECT_FALSE(descs.FindInfo(StrToVXRecID("SM3"), found));
  EXPECT_EQ(found, nullptr);
}

// ---------------------------------------------------------------------------------------
// With objects of the core

constexpr TVXRecID ITM = StrToVXRecID("DIT");  // the IDs of these tests start with D

VXRecTyp::TVXFldDescs ItemFldDescs = [] {
  VXRecTyp::TVXFldDescs d{};
  d[0].Caption = "Item name";
  d[1].Flags = ffEnabled;
  return d;
}();
VXRecTyp::TVXRecDesc ItemRecDesc{.Caption = "Item", .FldDescs = &ItemFldDescs, .Flags = VXObju::ofHasRecName,
                                 .BrowseFields = "Amount"};

// An application class: fields ItemName and Amount after the header properties.
class TDescItem : public VXObju::TVXObj {
  VX_CLASS(TDescItem, VXObju::TVXObj);

 public:
  System::ShortString<20> FItemName;
  int32_t FAmount = 0;
  static void DeclareProps(TypInfo::TPropDecl<TDescItem>& p) {
    p.Prop<&TDescItem::FItemName>("ItemName");
    p.Prop<&TDescItem::FAmount>("Amount");
  }
  VXRecTyp::TVXRecDesc* GetVXRecDesc() override { return &ItemRecDesc; }

 protected:
  using TVXObj::TVXObj;
};

// A root object (VXR, or VXF) of the core's own class.
TOwned<VXObju::TVXObj> NewRoot(TVXRecID AID = VXRRecID) {
  TOwned<VXObju::TVXObj> root(VXObju::TVXObj::Create(nullptr, AID));
  root->SetFlag(VXObju::ofHasChildren, true);
  return root;
}

// Collects the execution-log lines.
class TLogCapture : public Links::TExeLogTarget {
 public:
  TLogCapture() { Links::ConnectExeLog(this); }
  ~TLogCapture() override { Links::DisconnectExeLog(this); }
  void ExeLogLine(const std::string& Msg) override { Lines.push_back(Msg); }
  void ExeLogError(const std::string& Msg) override { Lines.push_back("ERR: " + Msg); }
  std::vector<std::string> Lines;
};

TEST(VXObjDesTest, FirstObjectOfAKindBuildsTheSharedDescriptor) {
  auto root = NewRoot();
  VXObju::TVXObj* a = TDescItem::Create(root.get(), ITM);
  VXObju::TVXObj* b = TDescItem::Create(root.get(), ITM);
  EXPECT_EQ(root->GetChildCount(), 2);
  TVXObjDesc* desc = nullptr;
  ASSERT_TRUE(ObjDescs.FindInfo(ITM, desc));
  EXPECT_EQ(desc, ObjDescs.FindOrCreate(a));
  EXPECT_EQ(a->GetObjDesc(), desc);
  EXPECT_EQ(b->GetObjDesc(), desc);
  EXPECT_EQ(desc->GetObjClass(), TDescItem::StaticClass());
  EXPECT_EQ(desc->GetRecDesc(), &ItemRecDesc);
  EXPECT_EQ(desc->GetFirstPropIndex(), 6);
  EXPECT_EQ(Names(desc->GetFields()), (std::vector<std::string>{"ItemName", "Amount"}));
  EXPECT_EQ(Names(desc->GetBrowseFields()), (std::vector<std::string>{"Amount"}));
  EXPECT_EQ(desc->GetField(0)->GetCaption(), "Item name");
  EXPECT_EQ(desc->GetCaption(), "Item");
  EXPECT_EQ(desc->GetEfNameProp(), "ItemName");  // ofHasRecName: field 0
  EXPECT_EQ(desc->GetRefCount(), 2);
  b->Free();
  EXPECT_EQ(desc->GetRefCount(), 1);
  TVXObjDesc* again = nullptr;
  EXPECT_TRUE(ObjDescs.FindInfo(ITM, again));  // the count never frees it
  EXPECT_EQ(again, desc);
}

TEST(VXObjDesTest, ValuesSourceIsAUserOfTheSourceObject) {
  TVXFldDescs entries{};
  entries[1].ValuesSourceRecID = VXRRecID;
  TVXRecDesc rd{.FldDescs = &entries};
  auto desc = Describe(&rd);
  TVXObjFldDesc* any = desc->GetField(0);   // any kind of source
  TVXObjFldDesc* vxr = desc->GetField(1);   // sources of kind VXR only
  auto src1 = NewRoot();
  auto src2 = NewRoot();

  vxr->SetValuesSource(src1.get());
  EXPECT_EQ(vxr->GetValuesSource(), src1.get());
  ASSERT_EQ(src1->GetUserCount(), 1);
  EXPECT_EQ(src1->GetUser(0), vxr);
  vxr->SetValuesSource(src1.get());  // the current one: nothing
  EXPECT_EQ(src1->GetUserCount(), 1);
  vxr->SetValuesSource(src2.get());
  EXPECT_EQ(src1->GetUserCount(), 0);
  EXPECT_EQ(src2->GetUserCount(), 1);
  vxr->SetValuesSource(nullptr);
  EXPECT_EQ(vxr->GetValuesSource(), nullptr);
  EXPECT_EQ(src2->GetUserCount(), 0);

  // Errors leave the current source as it was.
  vxr->SetValuesSource(src1.get());
  auto file = NewRoot(VXFRecID);
  TStringList notAnObject;
  struct Case {
    TVXObjFldDesc* Field;
    System::TObject* Obj;
    std::string Message;
  };
  const Case cases[] = {
      {vxr, &notAnObject, "SMP 4022 TVXObjFldDesc.SetValuesSource"},
      {vxr, file.get(), "SMP 4023 VXF" + std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    try {
      c.Field->SetValuesSource(c.Obj);
      ADD_FAILURE() << c.Message;
    } catch (const VXObju::EVXObj& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
    EXPECT_EQ(vxr->GetValuesSource(), src1.get());
    EXPECT_EQ(src1->GetUserCount(), 1);
  }
  any->SetValuesSource(file.get());  // ValuesSourceRecID 0 takes any kind
  EXPECT_EQ(any->GetValuesSource(), file.get());
}

TEST(VXObjDesTest, ValuesSourceIsForgottenWhenEitherSideGoesAway) {
  TLogCapture log;
  {
    auto desc = Describe(nullptr);
    TVXObjFldDesc* f = desc->GetField(0);
    VXObju::TVXObj* src = NewRoot().release();
    f->SetValuesSource(src);
    src->Free();  // the destroyed notification: the descriptor unregisters
    EXPECT_EQ(f->GetValuesSource(), nullptr);
  }
  auto src = NewRoot();
  {
    auto desc = Describe(nullptr);
    desc->GetField(0)->SetValuesSource(src.get());
    desc->GetField(1)->SetValuesSource(src.get());
    EXPECT_EQ(src->GetUserCount(), 2);
  }  // the descriptors go away: they unregister
  EXPECT_EQ(src->GetUserCount(), 0);
  src.reset();
  EXPECT_EQ(log.Lines, std::vector<std::string>{});  // no users left at any destruction
}

}  // namespace
