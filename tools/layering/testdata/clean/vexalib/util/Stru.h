#pragma once
#include "vexalib/platform/System.h"
