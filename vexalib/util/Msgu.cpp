#include "vexalib/util/Msgu.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::Msgu {

using namespace vexa::Interaction;

namespace {

// The redirection slots. They are never destroyed, so that a module stopping late in the
// process's exit can still report through SysError.
struct TSlots {
  TShowMessageProc ShowMessage;
  TProgressBoxProc ProgressBox;
  TSysErrorProc SysError;
};
TSlots& Slots() {
  static TSlots* const S = new TSlots;
  return *S;
}

// The open boxes, oldest first; exists only while a box is open.
std::vector<TProgBox*>* GBoxes = nullptr;

constexpr std::size_t InitialBoxRoom = 10;

// The open box Box stands for, or nullptr.
TProgBox* FindBox(TProgBox* Box) {
  if (!GBoxes || GBoxes->empty() || !Box) return nullptr;
  if (Box == DefaultProgressBox) return GBoxes->front();
  auto It = std::find(GBoxes->begin(), GBoxes->end(), Box);
  return It == GBoxes->end() ? nullptr : *It;
}

void Unregister(TProgBox* Box) {
  if (!GBoxes) return;
  auto It = std::find(GBoxes->begin(), GBoxes->end(), Box);
  if (It != GBoxes->end()) GBoxes->erase(It);
  if (GBoxes->empty()) {
    delete GBoxes;
    GBoxes = nullptr;
  }
}

// Opens a box; nullptr when it cannot be created.
TProgBox* OpenBox(const std::string& Title, int32_t Total) {
  TProgBox* Box = nullptr;
  try {
    Box = TProgBox::Create(Title, Total);
    if (!GBoxes) {
      auto Boxes = std::make_unique<std::vector<TProgBox*>>();
      Boxes->reserve(InitialBoxRoom);
      GBoxes = Boxes.release();
    }
    GBoxes->push_back(Box);
  } catch (const std::bad_alloc&) {
    System::FreeObject(Box);  // leaves the registry as it found it
    return nullptr;
  }
  return Box;
}

}  // namespace

// ---- TProgBox

TProgBox::TProgBox(std::string ATitle, int64_t ATotal) : Title(std::move(ATitle)), Total(ATotal) {}

bool TProgBox::Update(int32_t Value, int32_t Max) {
  if (Max == 0) return false;
  const int64_t M = Max < 0 ? -static_cast<int64_t>(Max) : Max;
  const int64_t V = Value < 0 ? -static_cast<int64_t>(Value) : Value;
  if (V > M) return false;
  int64_t Position = 0;
  int64_t Of = 0;
  if (M == Total) {
    Base = V;
    StageMax = 0;
    Position = V;
    Of = Total;
  } else if (Total != 0) {
    if (M != StageMax) {  // a new stage begins
      Base += StageMax;
      StageMax = M;
    }
    Position = Base + V;
    Of = Total;
  } else {
    Position = V;
    Of = M;
  }
  const int64_t P = SysUtils::Round(static_cast<long double>(Position) * 100.0L / static_cast<long double>(Of));
  const int32_t NewPercent = static_cast<int32_t>(
      std::clamp<int64_t>(P, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  if (NewPercent != Percent) Percent = NewPercent;  // where a visible box would redraw
  LastValue = Position;
  LastMax = Of;
  return true;
}

void TProgBox::BeforeDestruction() {
  Update(100, 100);
  Unregister(this);
  inherited::BeforeDestruction();
}

// ---- Redirection

void SetMsgProc(int32_t Which, TShowMessageProc Proc) {
  if (Which == mpShowMessage)
    Slots().ShowMessage = std::move(Proc);
  else if (Which == mpClearAll)
    SetMsgProc(mpClearAll, nullptr);
}

void SetMsgProc(int32_t Which, TProgressBoxProc Proc) {
  if (Which == mpProgressBox)
    Slots().ProgressBox = std::move(Proc);
  else if (Which == mpClearAll)
    SetMsgProc(mpClearAll, nullptr);
}

void SetMsgProc(int32_t Which, TSysErrorProc Proc) {
  if (Which == mpSysError)
    Slots().SysError = std::move(Proc);
  else if (Which == mpClearAll)
    SetMsgProc(mpClearAll, nullptr);
}

void SetMsgProc(int32_t Which, std::nullptr_t) {
  switch (Which) {
    case mpShowMessage:
      Slots().ShowMessage = nullptr;
      break;
    case mpProgressBox:
      Slots().ProgressBox = nullptr;
      break;
    case mpSysError:
      Slots().SysError = nullptr;
      break;
    case mpClearAll:
      Slots().ShowMessage = nullptr;
      Slots().ProgressBox = nullptr;
      Slots().SysError = nullptr;
      break;
    default:
      break;
  }
}

// ---- Entry points

int32_t ShowMessage(const std::string& Text, int32_t Kind, int32_t HelpCtx) {
  // Each procedure is called through a copy: it may change its own slot while it runs.
  if (const TShowMessageProc P = Slots().ShowMessage) return P(Text, Kind, HelpCtx);
  const auto K = static_cast<uint32_t>(Kind);
  const uint32_t Low = K & 0xFF;
  const uint32_t Flags = (K >> 8) & 0xFF;
  std::string S = Text;
  bool Question = false;
  switch (Low) {
    case mkNoMemory:
      S = "Not enough memory";
      break;
    case mkFileNotFound:
      S = "File not found " + Text;
      break;
    case mkFileExists:
      S = "File exist, overwrite?" + Text;
      Question = true;
      break;
    default:
      break;
  }
  if ((Flags & 0x03) == 0x03) Question = true;
  if (Question) {
    // Bit 4 of the flags (kind 4864) makes No the default answer.
    const unsigned Default = (Flags & 0x10) ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
    const int R = MessageBox(S, "Confirmation", MB_YESNO | MB_ICONQUESTION | Default);
    return R == IDYES ? rcYes : rcNo;
  }
  MessageBox(S, "Information", MB_OK | MB_ICONINFORMATION);
  return rcOK;
}

void SysError(const std::string& Text) {
  if (const TSysErrorProc P = Slots().SysError)
    P(Text);
  else
    ShowMessage(Text, mkError, 0);
}

void SysOutput(const std::string& Text) { ShowMessage(Text, mkInfo, 0); }

std::intptr_t ProgressBox(TProgBox*& Box, int32_t What, const std::string& Text, int32_t Value, int32_t Max) {
  if (const TProgressBoxProc P = Slots().ProgressBox) return P(Box, What, Text, Value, Max);
  if (What == pbOpen) {
    Box = OpenBox(Text, Max);
    return reinterpret_cast<std::intptr_t>(Box);
  }
  if (What < pbClose || What > pbAbort) {
    SysError("ProgressBox unknown what");
    return 0;
  }
  TProgBox* B = FindBox(Box);
  if (!B) return 0;
  switch (What) {
    case pbClose:
      Box = nullptr;
      B->Free();
      return 1;
    case pbUpdate:
      return B->Update(Value, Max) ? 1 : 0;
    case pbSetText:
      return 0;
    case pbIsAborted:
      return B->Aborted ? 1 : 0;
    case pbAbort:
      B->Aborted = true;
      return 1;
    default:
      return 0;
  }
}

}  // namespace vexa::Msgu
