#include "vexalib/util/Stru.h"
#include "vexalib/platform/System.h"
#include "vexalib/util/internal/Buf.h"
