// A public header that pulls in an internal header, which is not installed.
#pragma once
#include "vexalib/platform/System.h"
#include "vexalib/util/internal/Buf.h"
