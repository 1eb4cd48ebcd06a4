// LastStatus: the GDI+ status of the most recent call made through the imaging layer's own
// operations, shared by the whole program. Operations report success as a bool and leave the
// detailed status here, so callers that care can ask after a failure.
#pragma once

#include "imaging/gdiplus.h"

namespace qinghe::imaging {

Gdiplus::Status LastStatus();

// Stores `status` as the last status; true when it is Ok.
bool Track(Gdiplus::Status status);

}  // namespace qinghe::imaging
