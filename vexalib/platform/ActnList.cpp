#include "vexalib/platform/ActnList.h"

#include <algorithm>

#include "vexalib/platform/SysUtils.h"

using namespace vexa::System;
using namespace vexa::Classes;

namespace vexa::ActnList {

// ---------------------------------------------------------------------------------------
// Links

void TBasicActionLink::BeforeDestruction() {
  Unlink();
  inherited::BeforeDestruction();
}

void TBasicActionLink::Unlink() {
  TBasicAction* action = FAction;
  if (!action) return;
  FAction = nullptr;
  auto& clients = action->FClients;
  clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
  RemoveFreeNotification(action);
}

void TBasicActionLink::SetAction(TBasicAction* Value) {
  if (Value == FAction) return;
  bool had = FAction != nullptr;
  Unlink();
  if (Value) {
    FAction = Value;
    Value->FClients.push_back(this);
    FreeNotification(Value);
    ActionChanged();
  } else if (had) {
    ActionUnlinked();
  }
}

void TBasicActionLink::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent && AComponent == FAction) {
    Unlink();
    ActionUnlinked();
  }
  inherited::Notification(AComponent, Operation);
}

bool TBasicActionLink::Execute(TComponent* AClient) {
  TBasicAction* action = FAction;
  if (!action) return false;
  TComponent* previous = action->FActionComponent;
  action->FActionComponent = AClient;
  try {
    bool done = action->Execute();
    action->FActionComponent = previous;
    return done;
  } catch (...) {
    action->FActionComponent = previous;
    throw;
  }
}

bool TBasicActionLink::Update() { return FAction && FAction->Update(); }

void TActionLink::ActionChanged() {
  auto* action = dynamic_cast<TAction*>(Action());
  if (!action) return;
  SetCaption(action->Caption());
  SetChecked(action->Checked());
  SetEnabled(action->Enabled());
  SetVisible(action->Visible());
  SetHint(action->Hint());
  SetShortCut(action->ShortCut());
  SetImageIndex(action->ImageIndex());
  SetAutoCheck(action->AutoCheck());
}

// ---------------------------------------------------------------------------------------
// Actions

void TBasicAction::BeforeDestruction() {
  // Free notification reaches the links through the component teardown; unlinking here
  // as well keeps the links right even for a link that is itself going away.
  ForEachClient([](TBasicActionLink& link) {
    link.Unlink();
    link.ActionUnlinked();
  });
  inherited::BeforeDestruction();
}

bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

template <class F>
void TAction::ForEachActionLink(F&& AFunction) {
  ForEachClient([&](TBasicActionLink& link) {
    if (auto* l = dynamic_cast<TActionLink*>(&link)) AFunction(*l);
  });
}

void TAction::BeforeDestruction() {
  SetActionList(nullptr);
  inherited::BeforeDestruction();
}

void TAction::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  ForEachActionLink([&](TActionLink& l) { l.SetCaption(Value); });
}

void TAction::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  ForEachActionLink([&](TActionLink& l) { l.SetChecked(Value); });
}

void TAction::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  ForEachActionLink([&](TActionLink& l) { l.SetEnabled(Value); });
}

void TAction::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  ForEachActionLink([&](TActionLink& l) { l.SetVisible(Value); });
}

void TAction::SetHint(const std::string& Value) {
  if (Value == FHint) return;
  FHint = Value;
  ForEachActionLink([&](TActionLink& l) { l.SetHint(Value); });
}

void TAction::SetShortCut(TShortCut Value) {
  if (Value == FShortCut) return;
  FShortCut = Value;
  ForEachActionLink([&](TActionLink& l) { l.SetShortCut(Value); });
}

void TAction::SetImageIndex(int32_t Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  ForEachActionLink([&](TActionLink& l) { l.SetImageIndex(Value); });
}

void TAction::SetAutoCheck(bool Value) {
  if (Value == FAutoCheck) return;
  FAutoCheck = Value;
  ForEachActionLink([&](TActionLink& l) { l.SetAutoCheck(Value); });
}

void TAction::SetActionList(TActionList* Value) {
  if (Value == FActionList) return;
  if (FActionList) {
    auto& list = FActionList->FActions;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  FActionList = Value;
  if (Value) Value->FActions.push_back(this);
}

int TAction::Index() const noexcept {
  if (!FActionList) return -1;
  const auto& list = FActionList->FActions;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool TAction::Execute() {
  Update();
  if (!FEnabled) return false;
  if (FAutoCheck) SetChecked(!FChecked);
  if (FActionList && FActionList->ExecuteAction(this)) return true;
  return inherited::Execute();
}

bool TAction::Update() {
  if (FActionList && FActionList->UpdateAction(this)) return true;
  return inherited::Update();
}

// ---------------------------------------------------------------------------------------
// Action lists

void TActionList::BeforeDestruction() {
  while (!FActions.empty()) {
    TAction* action = FActions.back();
    action->Free();  // leaves the list through SetActionList(nullptr)
    if (!FActions.empty() && FActions.back() == action) FActions.pop_back();
  }
  inherited::BeforeDestruction();
}

TAction* TActionList::Actions(int Index) const {
  if (Index < 0 || Index >= ActionCount())
    throw SysUtils::EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FActions[static_cast<std::size_t>(Index)];
}

bool TActionList::ExecuteAction(TBasicAction* Action) {
  bool handled = false;
  OnExecute(Action, handled);
  return handled;
}

bool TActionList::UpdateAction(TBasicAction* Action) {
  bool handled = false;
  OnUpdate(Action, handled);
  return handled;
}

void TActionList::UpdateActions() {
  std::vector<TAction*> actions = FActions;
  for (TAction* a : actions)
    if (std::find(FActions.begin(), FActions.end(), a) != FActions.end()) a->Update();
}

// ---------------------------------------------------------------------------------------
// Controls linked to actions

TControlActionLink::TControlActionLink(Controls::TControl* AControl) : TActionLink(AControl), FControl(AControl) {}

void TControlActionLink::BeforeDestruction() {
  GiveBackClick();
  inherited::BeforeDestruction();
}

void TControlActionLink::SetCaption(const std::string& Value) {
  if (FControl) FControl->SetCaption(Value);
}

void TControlActionLink::SetChecked(bool Value) {
  if (!FControl) return;
  TypInfo::PPropInfo prop = TypInfo::GetPropInfo(FControl, "Checked");
  if (prop && prop->PropType == TypInfo::detail::BooleanType() && prop->SetOrd) prop->SetOrd(FControl, Value ? 1 : 0);
}

void TControlActionLink::SetEnabled(bool Value) {
  if (FControl) FControl->SetEnabled(Value);
}

void TControlActionLink::SetVisible(bool Value) {
  if (FControl) FControl->SetVisible(Value);
}

void TControlActionLink::SetHint(const std::string& Value) {
  if (FControl) FControl->SetHint(Value);
}

void TControlActionLink::ActionChanged() {
  TakeClick();
  inherited::ActionChanged();
}

void TControlActionLink::ActionUnlinked() { GiveBackClick(); }

void TControlActionLink::ControlClick(TObject* /*Sender*/) {
  TBasicAction* action = Action();
  if (FSavedClick && (!action || FSavedClick != action->OnExecute)) {
    FSavedClick(FControl);
    return;
  }
  Execute(FControl);
}

void TControlActionLink::TakeClick() {
  if (FHoldsClick || !FControl) return;
  FSavedClick = FControl->OnClick;
  FControl->OnClick = MakeEvent<&TControlActionLink::ControlClick>(this);
  FHoldsClick = true;
}

void TControlActionLink::GiveBackClick() {
  if (!FHoldsClick || !FControl) return;
  FHoldsClick = false;
  // Someone who set another handler since keeps it.
  if (FControl->OnClick == MakeEvent<&TControlActionLink::ControlClick>(this)) FControl->OnClick = FSavedClick;
  FSavedClick = nullptr;
}

namespace {

TControlActionLink* FindControlLink(const Controls::TControl* AControl) {
  for (int i = 0; i < AControl->ComponentCount(); ++i)
    if (auto* link = dynamic_cast<TControlActionLink*>(AControl->Components(i))) return link;
  return nullptr;
}

}  // namespace

TControlActionLink* SetControlAction(Controls::TControl* AControl, TBasicAction* AAction) {
  if (!AControl) return nullptr;
  TControlActionLink* link = FindControlLink(AControl);
  if (!AAction) {
    if (link) link->Free();
    return nullptr;
  }
  if (!link) link = TControlActionLink::Create(AControl);
  link->SetAction(AAction);
  return link;
}

TBasicAction* ControlAction(const Controls::TControl* AControl) {
  if (!AControl) return nullptr;
  TControlActionLink* link = FindControlLink(AControl);
  return link ? link->Action() : nullptr;
}

}  // namespace vexa::ActnList
