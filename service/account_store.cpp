/*
 * Copies every record between databases: export reads members, orders, withdrawals, queue places
 * and remembered outcomes in one read transaction, and import writes them with their own keys in
 * one write transaction that opens with StartCopy and closes with EndCopy.
 */
#include "service/account_store.h"

namespace qinghe::service {

AccountRecords AccountStore::ExportRecords() {
    AccountRecords records;
    Read([&](AccountSession& session) {
        // Assigned whole rather than appended, so the result holds a single reading even if the
        // work runs more than once.
        records = AccountRecords{.members = session.Members(),
                                 .orders = session.Orders(std::nullopt),
                                 .withdrawals = session.Withdrawals(std::nullopt),
                                 .places = session.QueuePlaces(std::nullopt),
                                 .outcomes = session.RememberedOutcomes()};
    });
    return records;
}

void AccountStore::ImportRecords(const AccountRecords& records) {
    Write([&](AccountSession& session) {
        if (!session.StartCopy())
            throw StoreError("the database already holds members; a copy goes into an empty one");
        for (const Member& member : records.members)
            session.CopyMember(member);
        for (const Order& order : records.orders)
            session.CopyOrder(order);
        for (const Withdrawal& withdrawal : records.withdrawals)
            session.CopyWithdrawal(withdrawal);
        // A queue place carries its position in the record itself, so the ordinary add writes it
        // as it was.
        for (const QueuePlace& place : records.places)
            session.AddQueuePlace(place);
        for (const RememberedOutcome& outcome : records.outcomes)
            session.CopyOutcome(outcome);
        session.EndCopy();
    });
}

}  // namespace qinghe::service
