// A platform header that reaches up into util.
#pragma once
#include <string>
#include "vexalib/platform/System.h"
#include "vexalib/util/Stru.h"
// #include "vexalib/ui/Grid.h" is a comment, not an include
