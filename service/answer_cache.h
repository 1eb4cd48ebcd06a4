// The last snapshot answer of each member, kept in memory so that a snapshot asked again before
// anything in it changed costs one short reading of the database instead of several readings and
// the writing of the answer. An answer is kept with the version of the snapshot it was made from
// (service/account_store.h); whoever takes it checks first that the database still has that
// version, so a change made by another process is never hidden behind a kept answer.
//
// Memory stays bounded whatever the number of members: the kept answers' charges (their bytes and
// a fixed amount for each entry's bookkeeping) never add up to more than the capacity. The
// answer used least recently goes first, and one larger than the capacity is not kept at all.
//
// Invariants, checked in every test build: the charges of the entries add up to `bytes_`, which
// is at most the capacity; the list and the index hold the same entries, the list most recently
// used first.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "service/account_store.h"
#include "service/web_reply.h"

namespace qinghe::service {

struct KeptAnswer {
    SnapshotVersion version{};
    WebReply reply{};
};

class AnswerCache {
  public:
    // What each entry costs beyond its texts: the list and index nodes and the strings' headers.
    static constexpr size_t kEntryCharge = 256;

    explicit AnswerCache(size_t capacityBytes);

    // The member's kept answer, from now on the most recently used; nothing when none is kept.
    std::shared_ptr<const KeptAnswer> Find(const std::string& memberId);
    // Keeps `answer` as the member's in place of the one kept before, making room for it.
    void Keep(const std::string& memberId, KeptAnswer answer);

    size_t Bytes() const;
    size_t Count() const;

  private:
    struct Entry {
        std::string memberId;
        std::shared_ptr<const KeptAnswer> answer;
        size_t charge = 0;
    };
    using Entries = std::list<Entry>;

    void Remove(Entries::iterator entry);
    void CheckInvariants() const;

    const size_t capacity_;
    mutable std::mutex mutex_;
    Entries entries_;  // most recently used first
    std::unordered_map<std::string, Entries::iterator> index_;
    size_t bytes_ = 0;
};

}  // namespace qinghe::service
