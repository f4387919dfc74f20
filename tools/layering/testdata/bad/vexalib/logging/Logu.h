#pragma once
#include "vexalib/gadgets/Thing.h"
