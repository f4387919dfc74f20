/*
 * Passes the arguments after the program name to RunVexa and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/vexa/Vexa.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vexa::VexaTool::RunVexa(args, std::cout, std::cerr);
}
