#pragma once
#include "vexalib/util/Stru.h"
