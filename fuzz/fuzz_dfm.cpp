// libFuzzer target: the input as a form file, read by the platform's component stream
// with the platform's classes (the root made through the class registry).
//
// Beyond surviving the input, the reader must refuse malformed text only with
// EParserError ("line N: ..."), leave nothing behind when it refuses (no component of the
// owner given), and a form it reads must write a text that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "vexalib/platform/Filer.h"
#include "vexalib/platform/Forms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size);

namespace {

using namespace vexa;
using Fuzz::Fail;

void FuzzDfm(const std::string& Input) {
  Forms::RegisterFormClasses();
  System::TOwned<Classes::TComponent> owner(Classes::TComponent::Create(nullptr));
  Classes::TComponent* root = nullptr;
  try {
    root = Classes::TextToComponent(Input, nullptr, owner.get());
  } catch (const Classes::EParserError& e) {
    if (e.Message().compare(0, 5, "line ") != 0) Fail("an error without its line", e.Message());
    if (owner->ComponentCount() != 0) Fail("a refused form left components", e.Message());
    return;
  }
  if (!root || root->Owner() != owner.get()) Fail("the root read is not owned by the owner given", "");
  const std::string text = Classes::ComponentToText(root);
  System::TOwned<Classes::TComponent> owner2(Classes::TComponent::Create(nullptr));
  Classes::TComponent* again = nullptr;
  try {
    again = Classes::TextToComponent(text, nullptr, owner2.get());
  } catch (const Classes::EParserError& e) {
    Fail("the text written does not read back", e.Message() + "\n" + Fuzz::Printable(text));
  }
  const std::string text2 = Classes::ComponentToText(again);
  if (text2 != text) Fail("the text written reads back otherwise", Fuzz::Printable(text) + "\n<>\n" + Fuzz::Printable(text2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  Fuzz::RunInput("the form reader raised", Data, Size, FuzzDfm);
  return 0;
}
