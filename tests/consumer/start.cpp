#include <iostream>

#include "vexalib/logging/ExeLogu.h"
#include "vexalib/package/Package.h"

int main() {
  vexa::Package::TLibraryScope vexalib;  // starts every module; stops them at the end
  vexa::ExeLogu::ExeLog->Log("the application is running");
  std::cout << "vexalib started\n";
  return 0;
}
