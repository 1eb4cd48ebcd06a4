/*
 * Keeps each member's last answer in a size-bounded, least-recently-used store. Find moves a hit
 * to the front of the list. Keep replaces the member's entry and evicts from the back until the
 * new charge fits. One mutex guards the list, the index into it and the running byte total.
 */
#include "service/answer_cache.h"

#include <cassert>

namespace qinghe::service {

namespace {

// For example, a member id of 6 bytes, a content type of 16 and a body of 1000, with empty member,
// result and tag, charges 256 + 6 + 16 + 1000 = 1278.
size_t ChargeOf(const std::string& memberId, const KeptAnswer& answer) {
    const WebReply& reply = answer.reply;
    return AnswerCache::kEntryCharge + memberId.size() + reply.contentType.size() +
           reply.body.size() + reply.member.size() + reply.result.size() + reply.entityTag.size();
}

}  // namespace

AnswerCache::AnswerCache(size_t capacityBytes) : capacity_(capacityBytes) {}

std::shared_ptr<const KeptAnswer> AnswerCache::Find(const std::string& memberId) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(memberId);
    if (found == index_.end()) return nullptr;
    // Splicing moves the node without invalidating the iterator held in the index, and the
    // returned shared pointer stays usable after the entry is evicted.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->answer;
}

void AnswerCache::Keep(const std::string& memberId, KeptAnswer answer) {
    size_t charge = ChargeOf(memberId, answer);
    // Built before the lock is taken, so the move and allocation do not hold up other threads.
    auto kept = std::make_shared<const KeptAnswer>(std::move(answer));
    std::lock_guard lock(mutex_);
    // The old entry goes first so its bytes do not count against the room needed; if the new
    // answer is too large, the member is left with nothing kept.
    if (auto found = index_.find(memberId); found != index_.end()) Remove(found->second);
    if (charge <= capacity_) {
        // Ends because the charge fits the capacity: at worst the list empties and bytes_ falls to
        // zero.
        while (bytes_ + charge > capacity_)
            Remove(std::prev(entries_.end()));
        entries_.push_front(
            Entry{.memberId = memberId, .answer = std::move(kept), .charge = charge});
        index_.emplace(memberId, entries_.begin());
        bytes_ += charge;
    }
    CheckInvariants();
}

size_t AnswerCache::Bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

size_t AnswerCache::Count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void AnswerCache::Remove(Entries::iterator entry) {
    bytes_ -= entry->charge;
    // The index entry is erased before the node because its key is the node's own string.
    index_.erase(entry->memberId);
    entries_.erase(entry);
}

void AnswerCache::CheckInvariants() const {
#ifndef NDEBUG
    size_t sum = 0;
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        sum += entry->charge;
        auto indexed = index_.find(entry->memberId);
        assert(indexed != index_.end() && indexed->second == entry);
    }
    assert(sum == bytes_ && bytes_ <= capacity_ && index_.size() == entries_.size());
#endif
}

}  // namespace qinghe::service
