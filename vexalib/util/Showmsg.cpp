#include "vexalib/util/Showmsg.h"

#include "vexalib/platform/Interaction.h"
#include "vexalib/util/Links.h"

namespace vexa::Showmsg {

using namespace vexa::Interaction;

namespace {

// The boxes currently shown.
uint16_t GShownCount = 0;

constexpr std::size_t MaxTextLength = 255;

// Raises the count of shown boxes for its lifetime.
class TShownScope {
 public:
  TShownScope() { ++GShownCount; }
  ~TShownScope() { --GShownCount; }
  TShownScope(const TShownScope&) = delete;
  TShownScope& operator=(const TShownScope&) = delete;
};

int32_t ResultCode(int R) {
  switch (R) {
    case IDOK:
      return 10;
    case IDCANCEL:
      return 11;
    case IDYES:
      return 12;
    case IDNO:
      return 13;
    default:
      return R;
  }
}

}  // namespace

int32_t ShowMessage(const std::string& Text, int32_t Kind, int32_t /*HelpCtx*/) {
  if (Kind == 5) return GShownCount;
  std::string S = Text;
  std::string Caption;
  unsigned Flags = MB_OK;
  switch (Kind) {
    case 1:
      Caption = Links::GetTxt("Error");
      Flags = MB_OK | MB_ICONWARNING;
      break;
    case 2:
      Caption = Links::GetTxt("Info");
      Flags = MB_OK | MB_ICONINFORMATION;
      break;
    case 11:
      Caption = Links::GetTxt("Confirmation");
      Flags = MB_YESNOCANCEL | MB_ICONQUESTION;
      S = Text.empty() ? Links::GetTxt("File modified. Save changes?") : Text + Links::GetTxt(" modified. Save changes?");
      break;
    case 768:
      Caption = Links::GetTxt("Confirmation");
      Flags = MB_YESNO | MB_ICONQUESTION;
      break;
    case 2816:
      Caption = Links::GetTxt("Confirmation");
      Flags = MB_YESNOCANCEL | MB_ICONQUESTION;
      break;
    case 4864:
      Caption = Links::GetTxt("Confirmation");
      Flags = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
      break;
    default:
      break;
  }
  if (S.size() > MaxTextLength) S.resize(MaxTextLength);
  TShownScope Shown;
  return ResultCode(MessageBox(S, Caption, Flags));
}

void SysError(const std::string& Text) { ShowMessage(Text, 1, 0); }

}  // namespace vexa::Showmsg
