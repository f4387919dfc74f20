// Uses the installed platform layer the way an application does: its headers from the
// installed include folder, its library through vexalib::platform.
#include <iostream>
#include <string>

#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/System.h"

int main() {
  using vexa::SysUtils::SameText;
  if (!SameText("a", "A") || SameText("a", "b")) {
    std::cerr << "consumer: SameText gave the wrong answer\n";
    return 1;
  }
  try {
    throw vexa::SysUtils::EConvertError("'x' is not a valid integer value");
  } catch (const vexa::System::Exception& E) {
    if (std::string(E.ClassName()) != "EConvertError") {
      std::cerr << "consumer: caught " << E.ClassName() << " in place of EConvertError\n";
      return 1;
    }
    std::cout << "consumer: " << E.ClassName() << ": " << E.Message() << "\n";
  }
  return 0;
}
