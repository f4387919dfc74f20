#include "vexalib/util/Stru.h"

#include "vexalib/util/internal/Buf.h"
