// GraphicsParts: what the files of the canvas share.
#pragma once

#include "vexalib/platform/Graphics.h"

namespace vexa::Graphics::Parts {

// Makes the colour the source of Cr.
void SetSourceColor(cairo_t* Cr, TColor C);

}  // namespace vexa::Graphics::Parts
