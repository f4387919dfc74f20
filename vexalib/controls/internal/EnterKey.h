// EnterKey: Enter in the library's integer edits clicks every default button of the
// edit's form (each taking the focus for its click, then the focus comes back to the
// edit with its selection restored, or all selected with AutoSelect); with no default
// button the platform's beep sounds. Also the select-all of an edit entered by a click.
#pragma once

#include "vexalib/platform/StdCtrls.h"

namespace vexa::EnterKey {

// Clicks the default buttons of AEdit's form as described above.
void ClickDefaultButtons(StdCtrls::TCustomEdit* AEdit);

}  // namespace vexa::EnterKey
