// The member's account as the client holds it between refreshes: the three amounts of the last
// complete snapshot (adjusted at once after an accepted withdrawal), the number of queue places
// and whether a refresh has finished since the main window opened.
#pragma once

#include "util/money.h"

namespace qinghe {

struct AccountState {
    Fen AvailableAmount = 0;
    Fen WithdrawnAmount = 0;
    Fen PendingAmount = 0;
    int QueuePlaceCount = 0;
    bool AccountLoaded = false;
};

}  // namespace qinghe
