#include "vexalib/ui/Grid.h"
#include "vexalib/platform/System.h"
