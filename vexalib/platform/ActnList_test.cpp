#include "vexalib/platform/ActnList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexalib/platform/Controls.h"

namespace {

using namespace vexa;
using namespace vexa::ActnList;
using Classes::TComponent;

struct TLog {
  std::vector<std::string> Lines;
  TComponent* SeenComponent = nullptr;
  bool Handle = false;
  bool DisableOnUpdate = false;

  void Execute(System::TObject* Sender) {
    auto* action = static_cast<TAction*>(Sender);
    SeenComponent = action->ActionComponent();
    Lines.push_back("execute " + action->Caption());
  }
  void Update(System::TObject* Sender) {
    auto* action = static_cast<TAction*>(Sender);
    Lines.push_back("update " + action->Caption());
    if (DisableOnUpdate) action->SetEnabled(false);
  }
  void ListExecute(TBasicAction* Action, bool& Handled) {
    Lines.push_back("list execute " + static_cast<TAction*>(Action)->Caption());
    Handled = Handle;
  }
  void ListUpdate(TBasicAction* Action, bool& Handled) {
    Lines.push_back("list update " + static_cast<TAction*>(Action)->Caption());
    Handled = Handle;
  }
  void Click(System::TObject* /*Sender*/) { Lines.push_back("own click"); }
};

class ActnListTest : public ::testing::Test {
 protected:
  System::TOwned<TComponent> Form{TComponent::Create(nullptr)};
  TLog Log;

  TAction* NewAction(const std::string& Caption) {
    TAction* a = TAction::Create(Form.get());
    a->SetCaption(Caption);
    return a;
  }
};

TEST_F(ActnListTest, ExecuteRunsTheHandlerOnlyWhenEnabledAfterUpdate) {
  TAction* a = NewAction("Save");
  EXPECT_FALSE(a->Execute());  // no handler
  a->OnExecute = System::MakeEvent<&TLog::Execute>(&Log);
  EXPECT_TRUE(a->Execute());
  a->SetEnabled(false);
  EXPECT_FALSE(a->Execute());
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"execute Save"});

  // OnUpdate runs first and may disable the action.
  a->SetEnabled(true);
  a->OnUpdate = System::MakeEvent<&TLog::Update>(&Log);
  Log.DisableOnUpdate = true;
  EXPECT_FALSE(a->Execute());
  EXPECT_EQ(Log.Lines.back(), "update Save");
  EXPECT_TRUE(a->Update());

  Log.DisableOnUpdate = false;
  a->SetEnabled(true);
  a->SetAutoCheck(true);
  EXPECT_TRUE(a->Execute());
  EXPECT_TRUE(a->Checked());
  EXPECT_TRUE(a->Execute());
  EXPECT_FALSE(a->Checked());
}

TEST_F(ActnListTest, TheActionListMayHandleExecutionAndUpdateFirst) {
  TActionList* list = TActionList::Create(Form.get());
  TAction* a = NewAction("A");
  TAction* b = NewAction("B");
  a->SetActionList(list);
  b->SetActionList(list);
  list->OnExecute = System::MakeEvent<&TLog::ListExecute>(&Log);
  list->OnUpdate = System::MakeEvent<&TLog::ListUpdate>(&Log);
  a->OnExecute = System::MakeEvent<&TLog::Execute>(&Log);
  a->OnUpdate = System::MakeEvent<&TLog::Update>(&Log);

  EXPECT_EQ(list->ActionCount(), 2);
  EXPECT_EQ(list->Actions(1), b);
  EXPECT_EQ(b->Index(), 1);
  EXPECT_THROW(list->Actions(2), SysUtils::EListError);

  Log.Handle = true;
  EXPECT_TRUE(a->Execute());
  EXPECT_TRUE(b->Execute());  // handled by the list although b has no handler
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"list update A", "list execute A", "list update B", "list execute B"}));

  Log.Lines.clear();
  Log.Handle = false;
  EXPECT_TRUE(a->Execute());
  EXPECT_FALSE(b->Execute());
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"list update A", "update A", "list execute A", "execute A",
                                                  "list update B", "list execute B"}));

  Log.Lines.clear();
  list->UpdateActions();
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"list update A", "update A", "list update B"}));

  // Moving an action to no list; freeing an action; freeing the list frees the rest.
  a->SetActionList(nullptr);
  EXPECT_EQ(a->Index(), -1);
  EXPECT_EQ(b->Index(), 0);
  a->SetActionList(list);
  EXPECT_EQ(a->Index(), 1);
  b->Free();
  EXPECT_EQ(list->ActionCount(), 1);
  EXPECT_EQ(Form->ComponentCount(), 2);  // the list and a
  list->Free();
  EXPECT_EQ(Form->ComponentCount(), 0);
}

TEST_F(ActnListTest, ALinkTakesTheActionAndKnowsItsClientWhileItRuns) {
  TAction* a = NewAction("Print");
  a->OnExecute = System::MakeEvent<&TLog::Execute>(&Log);
  TComponent* button = TComponent::Create(Form.get());
  System::TOwned<TActionLink> link(TActionLink::Create(nullptr));
  EXPECT_FALSE(link->Execute(button));  // no action yet
  link->SetAction(a);
  EXPECT_EQ(a->ClientCount(), 1);
  EXPECT_TRUE(link->Execute(button));
  EXPECT_EQ(Log.SeenComponent, button);
  EXPECT_EQ(a->ActionComponent(), nullptr);

  a->Free();  // free notification: the link is left without an action
  EXPECT_EQ(link->Action(), nullptr);
  EXPECT_FALSE(link->Execute(button));
  EXPECT_FALSE(link->Update());
}

TEST(ActnListProps, ActionsPublishTheirProperties) {
  System::TOwned<TAction> a(TAction::Create(nullptr));
  for (const char* name : {"AutoCheck", "Caption", "Category", "Checked", "Enabled", "HelpContext", "Hint",
                           "ImageIndex", "ShortCut", "Visible", "OnExecute", "OnUpdate", "Name", "Tag"})
    EXPECT_TRUE(TypInfo::IsPublishedProp(a.get(), name)) << name;
  EXPECT_TRUE(a->Enabled());
  EXPECT_TRUE(a->Visible());
  EXPECT_EQ(a->ImageIndex(), -1);
}

// A control with a published Boolean "Checked", as a check box has.
class TCheckControl : public Controls::TGraphicControl {
  VX_CLASS(TCheckControl, Controls::TGraphicControl);

 public:
  bool Checked() const noexcept { return FChecked; }
  void SetChecked(bool Value) { FChecked = Value; }
  static void DeclareProps(TypInfo::TPropDecl<TCheckControl>& p) {
    p.Prop<&TCheckControl::Checked, &TCheckControl::SetChecked>("Checked");
  }

 protected:
  using TGraphicControl::TGraphicControl;

 private:
  bool FChecked = false;
};

TEST_F(ActnListTest, ControlsShowTheirActionAndRunItOnClick) {
  TAction* a = NewAction("&Apply");
  a->SetHint("Apply the settings");
  a->SetChecked(true);
  a->OnExecute = System::MakeEvent<&TLog::Execute>(&Log);
  TCheckControl* box = TCheckControl::Create(Form.get());
  TCheckControl* plain = TCheckControl::Create(Form.get());
  plain->OnClick = System::MakeEvent<&TLog::Click>(&Log);

  ASSERT_NE(SetControlAction(box, a), nullptr);
  SetControlAction(plain, a);
  EXPECT_EQ(ControlAction(box), a);
  EXPECT_EQ(box->Caption(), "&Apply");
  EXPECT_EQ(box->Hint(), "Apply the settings");
  EXPECT_TRUE(box->Checked());
  a->SetCaption("Apply &now");
  a->SetEnabled(false);
  a->SetVisible(false);
  a->SetChecked(false);
  EXPECT_EQ(box->Caption(), "Apply &now");
  EXPECT_FALSE(box->Enabled());
  EXPECT_FALSE(box->Visible());
  EXPECT_FALSE(box->Checked());
  a->SetEnabled(true);
  a->SetVisible(true);

  box->Click();
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"execute Apply &now"});
  EXPECT_EQ(Log.SeenComponent, box);
  plain->Click();  // its own handler runs instead
  EXPECT_EQ(Log.Lines.back(), "own click");

  // Unlinking gives the control its own OnClick back.
  SetControlAction(plain, nullptr);
  EXPECT_EQ(ControlAction(plain), nullptr);
  EXPECT_EQ(plain->OnClick, System::MakeEvent<&TLog::Click>(&Log));
  SetControlAction(plain, a);

  // Freeing the action unlinks every control; freeing a control ends its link.
  box->Free();
  EXPECT_EQ(a->ClientCount(), 1);
  a->Free();
  EXPECT_EQ(ControlAction(plain), nullptr);
  EXPECT_EQ(plain->OnClick, System::MakeEvent<&TLog::Click>(&Log));
  plain->Click();
  EXPECT_EQ(Log.Lines.back(), "own click");
}

}  // namespace
