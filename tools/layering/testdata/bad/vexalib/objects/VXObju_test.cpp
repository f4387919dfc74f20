#include <gtest/gtest.h>
#include "vexalib/util/Stru.h"
#  include <vexalib/report/AlRep.h>
