// VXDrvTyp: the events an instrument driver of the application reports. The library
// declares the type for the application and does not use it itself.
#pragma once

#include "vexalib/platform/System.h"

namespace vexa::VXDrvTyp {

// Ordinals 0 to 11 in this order.
VX_ENUM(TVXDriverEventID, deMessageOpen, deMessageOpenFail, deMessageTailOpen, deMessageReadBuf, deMessageCreate,
        deMessageWriteBuf, deMessageClose, deMessageAbort, deFilterAdd, deDrvOpen, deDrvClose, deMessageTailCreate)

}  // namespace vexa::VXDrvTyp
