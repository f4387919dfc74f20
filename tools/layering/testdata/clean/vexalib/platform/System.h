#pragma once
#include <string>
// #include "vexalib/ui/Grid.h" is a comment, not an include
