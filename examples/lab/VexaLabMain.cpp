// vexa-lab: the lab example as a desktop program.
#include "examples/lab/VexaLab.h"

int main(int argc, char** argv) { return vexa::VexaLab::Main(argc, argv); }
