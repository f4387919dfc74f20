// ActnList: actions and action lists, and the links that tie clients to an action.
//
// An action holds what its clients show (Caption, Enabled, Checked, Visible, Hint,
// ShortCut, ImageIndex) and what a click on any of them does (OnExecute). A client —
// a menu item, or any control through TControlActionLink — reaches its action through a
// link: the link takes the action's properties into the client now and whenever one
// changes, and runs the action when the client is clicked. A link asks its action for
// free notification: freeing the action leaves each link with no action (the client keeps
// the properties it last took). An action list groups actions (Actions, ActionCount) and
// may handle their execution and update first (OnExecute, OnUpdate with Handled); freeing
// the list frees its actions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Controls.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::ActnList {

// A key with its Shift/Ctrl/Alt bits (see Menus.h for the bits and the text form).
using TShortCut = uint16_t;

class TBasicAction;
class TActionList;

// The connection of one client to one action.
class TBasicActionLink : public Classes::TComponent {
  VX_CLASS(TBasicActionLink, Classes::TComponent);

 public:
  void BeforeDestruction() override;

  TBasicAction* Action() const noexcept { return FAction; }
  // Links to Value (nullptr unlinks); a new action's properties reach the client at once.
  void SetAction(TBasicAction* Value);
  // Runs the action for AClient (the action's ActionComponent while it runs); false
  // without an action or when the action did not run.
  virtual bool Execute(Classes::TComponent* AClient = nullptr);
  // Asks the action to update itself (OnUpdate); false without an action.
  virtual bool Update();

 protected:
  explicit TBasicActionLink(Classes::TComponent* AOwner) : TComponent(AOwner) {}
  // The action changed or was linked: take its properties.
  virtual void ActionChanged() {}
  // The action was freed or unlinked; Action() is null already.
  virtual void ActionUnlinked() {}
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  friend class TBasicAction;
  void Unlink();
  TBasicAction* FAction = nullptr;
};

// The base of actions: OnExecute runs on Execute, OnUpdate on Update.
class TBasicAction : public Classes::TComponent {
  VX_CLASS(TBasicAction, Classes::TComponent);

 public:
  void BeforeDestruction() override;

  // Runs OnExecute; true when it ran.
  virtual bool Execute();
  // Runs OnUpdate (where clients may set Enabled, Checked ...); true when it ran.
  virtual bool Update();
  // The client whose click runs the action, while it runs; else null.
  Classes::TComponent* ActionComponent() const noexcept { return FActionComponent; }
  int ClientCount() const noexcept { return static_cast<int>(FClients.size()); }

  System::TNotifyEvent OnExecute;
  System::TNotifyEvent OnUpdate;

 protected:
  explicit TBasicAction(Classes::TComponent* AOwner) : TComponent(AOwner) {}
  // Runs F(link) for each link, on a copy of the list (a client may unlink).
  template <class F>
  void ForEachClient(F&& AFunction) {
    std::vector<TBasicActionLink*> clients = FClients;
    for (TBasicActionLink* link : clients)
      if (link->FAction == this) AFunction(*link);
  }

 private:
  friend class TBasicActionLink;
  std::vector<TBasicActionLink*> FClients;
  Classes::TComponent* FActionComponent = nullptr;
};

// The link of a client that shows an action's properties; each hook sets one property
// of the client.
class TActionLink : public TBasicActionLink {
  VX_CLASS(TActionLink, TBasicActionLink);

 public:
  virtual void SetCaption(const std::string& Value) { (void)Value; }
  virtual void SetChecked(bool Value) { (void)Value; }
  virtual void SetEnabled(bool Value) { (void)Value; }
  virtual void SetVisible(bool Value) { (void)Value; }
  virtual void SetHint(const std::string& Value) { (void)Value; }
  virtual void SetShortCut(TShortCut Value) { (void)Value; }
  virtual void SetImageIndex(int32_t Value) { (void)Value; }
  virtual void SetAutoCheck(bool Value) { (void)Value; }

 protected:
  using TBasicActionLink::TBasicActionLink;
  // Passes every property of a TAction to the hooks.
  void ActionChanged() override;
};

// An action with the properties its clients show.
class TAction : public TBasicAction {
  VX_CLASS(TAction, TBasicAction);

 public:
  void BeforeDestruction() override;

  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& Value);
  bool Checked() const noexcept { return FChecked; }
  void SetChecked(bool Value);
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool Value);
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool Value);
  const std::string& Hint() const noexcept { return FHint; }
  void SetHint(const std::string& Value);
  TShortCut ShortCut() const noexcept { return FShortCut; }
  void SetShortCut(TShortCut Value);
  int32_t ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int32_t Value);
  // Execute toggles Checked before the handler runs.
  bool AutoCheck() const noexcept { return FAutoCheck; }
  void SetAutoCheck(bool Value);
  const std::string& Category() const noexcept { return FCategory; }
  void SetCategory(const std::string& Value) { FCategory = Value; }
  int32_t HelpContext() const noexcept { return FHelpContext; }
  void SetHelpContext(int32_t Value) { FHelpContext = Value; }

  // The list the action belongs to, or null; setting it moves the action to the end of
  // the new list.
  TActionList* ActionList() const noexcept { return FActionList; }
  void SetActionList(TActionList* Value);
  // The position in the action list, or -1.
  int Index() const noexcept;

  // Update first; then, when enabled: AutoCheck toggles Checked, and the action list's
  // OnExecute may handle the action, else OnExecute runs. False when the action is not
  // enabled or nothing handled it.
  bool Execute() override;
  // The action list's OnUpdate may handle the update, else OnUpdate runs; true when one did.
  bool Update() override;

  static void DeclareProps(TypInfo::TPropDecl<TAction>& p) {
    p.Prop<&TAction::AutoCheck, &TAction::SetAutoCheck>("AutoCheck");
    p.Prop<&TAction::Caption, &TAction::SetCaption>("Caption");
    p.Prop<&TAction::Category, &TAction::SetCategory>("Category");
    p.Prop<&TAction::Checked, &TAction::SetChecked>("Checked");
    p.Prop<&TAction::Enabled, &TAction::SetEnabled>("Enabled");
    p.Prop<&TAction::HelpContext, &TAction::SetHelpContext>("HelpContext");
    p.Prop<&TAction::Hint, &TAction::SetHint>("Hint");
    p.Prop<&TAction::ImageIndex, &TAction::SetImageIndex>("ImageIndex");
    p.Prop<&TAction::ShortCut, &TAction::SetShortCut>("ShortCut");
    p.Prop<&TAction::Visible, &TAction::SetVisible>("Visible");
    p.Prop<&TAction::OnExecute>("OnExecute");
    p.Prop<&TAction::OnUpdate>("OnUpdate");
  }

 protected:
  explicit TAction(Classes::TComponent* AOwner) : TBasicAction(AOwner) {}

 private:
  friend class TActionList;
  // Runs F(link) for each link that shows the action's properties.
  template <class F>
  void ForEachActionLink(F&& AFunction);

  std::string FCaption;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  std::string FHint;
  TShortCut FShortCut = 0;
  int32_t FImageIndex = -1;
  bool FAutoCheck = false;
  std::string FCategory;
  int32_t FHelpContext = 0;
  TActionList* FActionList = nullptr;
};

// Handled set to true stops the action's own handler.
using TActionEvent = System::TEvent<void(TBasicAction* Action, bool& Handled)>;

class TActionList : public Classes::TComponent {
  VX_CLASS(TActionList, Classes::TComponent);

 public:
  void BeforeDestruction() override;

  int ActionCount() const noexcept { return static_cast<int>(FActions.size()); }
  // The action at Index; raises EListError outside 0..ActionCount-1.
  TAction* Actions(int Index) const;
  // Runs OnExecute for Action; true when it set Handled.
  virtual bool ExecuteAction(TBasicAction* Action);
  // Runs OnUpdate for Action; true when it set Handled.
  virtual bool UpdateAction(TBasicAction* Action);
  // Updates every action of the list.
  void UpdateActions();

  TActionEvent OnExecute;
  TActionEvent OnUpdate;

  static void DeclareProps(TypInfo::TPropDecl<TActionList>& p) {
    p.Prop<&TActionList::OnExecute>("OnExecute");
    p.Prop<&TActionList::OnUpdate>("OnUpdate");
  }

 protected:
  explicit TActionList(Classes::TComponent* AOwner) : TComponent(AOwner) {}

 private:
  friend class TAction;
  std::vector<TAction*> FActions;
};

// The link of a control: the control shows the action's Caption (as its text), Enabled,
// Visible and Hint, and Checked when its class publishes a Boolean property "Checked";
// a click on the control runs the action. The link is owned by its control, so it goes
// with it. While linked the link holds the control's OnClick: a handler the control had
// before runs in place of the action (unless it is the action's own OnExecute), and is
// given back when the link ends.
class TControlActionLink : public TActionLink {
  VX_CLASS(TControlActionLink, TActionLink);

 public:
  void BeforeDestruction() override;
  Controls::TControl* Control() const noexcept { return FControl; }

  void SetCaption(const std::string& Value) override;
  void SetChecked(bool Value) override;
  void SetEnabled(bool Value) override;
  void SetVisible(bool Value) override;
  void SetHint(const std::string& Value) override;

 protected:
  explicit TControlActionLink(Controls::TControl* AControl);
  void ActionChanged() override;
  void ActionUnlinked() override;

 private:
  void ControlClick(System::TObject* Sender);
  void TakeClick();
  void GiveBackClick();
  Controls::TControl* FControl;
  System::TNotifyEvent FSavedClick;
  bool FHoldsClick = false;
};

// Links AControl to AAction through the control's link (made on first use); nullptr
// frees the link. Returns the link, or null.
TControlActionLink* SetControlAction(Controls::TControl* AControl, TBasicAction* AAction);
// The action AControl is linked to, or null.
TBasicAction* ControlAction(const Controls::TControl* AControl);

}  // namespace vexa::ActnList
