// The member's account as the client holds it between refreshes: the three amounts of the last
// complete snapshot (adjusted at once after an accepted withdrawal), the number of queue places
// and whether a refresh has finished since the main window opened.
#pragma once

namespace qinghe {

struct AccountState {
    double AvailableAmount = 0;  // yuan
    double WithdrawnAmount = 0;
    double PendingAmount = 0;
    int QueuePlaceCount = 0;
    bool AccountLoaded = false;
};

}  // namespace qinghe
