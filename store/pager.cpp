#include "store/pager.h"

#include <algorithm>
#include <vector>

#include "store/check.h"
#include "store/journal.h"
#include "store/rc4.h"

namespace qinghe::store {

const char kHotJournalReadOnly[] =
    "the database was left half-written by a program that stopped while saving, and it cannot be "
    "read until that change is undone; open it once with write access (start the client as a user "
    "who may change the file and its folder, or run \"qinghe-store tables\" on it as that user) "
    "to put it right";

Pager::Pager(const std::string& path, bool writable)
    : path_(path),
      writable_(writable),
      file_(OsFile::Open(path, writable ? OsFile::Mode::kReadWrite : OsFile::Mode::kRead)) {}

void Pager::BeginRead() {
    Begin(OsFile::Lock::kShared);
}

void Pager::BeginWrite() {
    if (!writable_) throw StoreError("the database was opened for reading only");
    Begin(OsFile::Lock::kExclusive);
}

void Pager::Begin(OsFile::Lock lock) {
    if (InTransaction()) throw StoreError("a transaction is already running on this connection");
    file_.SetLock(lock);
    try {
        RecoverIfNeeded();
        filePageCount_ = static_cast<uint32_t>(
            std::min<uint64_t>(file_.Size() / jet::kPageSize, jet::kMaxPages));
        pageCount_ = filePageCount_;
    } catch (...) {
        file_.SetLock(OsFile::Lock::kNone);
        throw;
    }
    CheckState();
}

void Pager::CheckState() const {
    switch (file_.CurrentLock()) {
        case OsFile::Lock::kNone:
            QH_CHECK(clean_.empty() && dirty_.empty() && pageCount_ == 0 && filePageCount_ == 0);
            break;
        case OsFile::Lock::kShared:
            QH_CHECK(dirty_.empty() && pageCount_ == filePageCount_);
            break;
        case OsFile::Lock::kExclusive:
            QH_CHECK(pageCount_ >= filePageCount_);
            QH_CHECK(dirty_.empty() || dirty_.rbegin()->first < pageCount_);
            for (const auto& [number, page] : dirty_)
                QH_CHECK(!clean_.contains(number));
            break;
    }
}

// A journal seen while holding any lock was left by a writer that died: a live writer keeps the
// exclusive lock until its journal is empty. Dealing with it needs the exclusive lock; a reader
// that may not write can still read when the journal is not this file's, but not past a hot one.
void Pager::RecoverIfNeeded() {
    std::string journal = JournalPathFor(path_);
    if (!JournalExists(journal)) return;
    if (!writable_) {
        if (InspectJournal(journal, file_) != JournalState::kHot) return;
        throw StoreError(kHotJournalReadOnly);
    }
    OsFile::Lock wanted = file_.CurrentLock();
    if (wanted != OsFile::Lock::kExclusive) file_.SetLock(OsFile::Lock::kExclusive);
    Recovery recovery = RecoverJournal(journal, file_);
    if (recovery.state == JournalState::kForeign)
        journalSetAside_ = JournalSetAsideMessage(recovery.setAsideAs);
    if (wanted != OsFile::Lock::kExclusive) {
        // Taking the shared lock back may let a writer in first; that is fine, it cannot leave a
        // journal behind unless it dies too, and then the next transaction recovers again.
        file_.SetLock(wanted);
        if (JournalExists(journal)) RecoverIfNeeded();
    }
}

void Pager::Commit() {
    if (!InWriteTransaction()) throw StoreError("commit outside a write transaction");
    CheckState();
    if (!dirty_.empty()) {
        // The journal keeps each page below the old end with the original it replaces and as
        // it goes to the disk; pages beyond the end need no undo, the cut to the old length is it.
        for (const auto& [number, page] : dirty_) {
            // Page 0 stays the header, and the engine writes pages of the kinds it knows.
            QH_CHECK(number != 0 || (*page)[0] == jet::kDatabaseDefinitionPage);
            QH_CHECK((*page)[0] <= jet::kUsageMapPage);
        }
        std::vector<JournalPage> changed;
        for (const auto& [number, page] : dirty_) {
            if (number >= filePageCount_) break;
            changed.push_back({number, {}, *page});
            file_.ReadAt(uint64_t{number} * jet::kPageSize, changed.back().original);
            Encode(number, changed.back().written);
        }
        std::string journal = JournalPathFor(path_);
        WriteJournal(journal, file_, pageCount_, changed);
        for (const JournalPage& page : changed)
            file_.WriteAt(uint64_t{page.number} * jet::kPageSize, page.written);
        Page bytes;
        for (auto it = dirty_.lower_bound(filePageCount_); it != dirty_.end(); ++it) {
            bytes = *it->second;
            Encode(it->first, bytes);
            file_.WriteAt(uint64_t{it->first} * jet::kPageSize, bytes);
        }
        file_.Sync();
        EmptyJournal(journal);
        // The file holds every change now; the transaction goes on, unchanged, until End().
        clean_.clear();
        dirty_.clear();
        filePageCount_ = pageCount_;
    }
    CheckState();
}

std::optional<uint64_t> Pager::CommitStamp() const {
    if (!InTransaction()) throw StoreError("the commit stamp is read outside a transaction");
    return store::CommitStamp(JournalPathFor(path_));
}

void Pager::ChargeLongValueRead(size_t bytes) {
    longValueBytesRead_ += bytes;
    constexpr uint64_t kAllowance = 4;  // the same rows read a few times in one transaction
    if (longValueBytesRead_ > kAllowance * pageCount_ * jet::kPageSize + (1u << 20))
        Corrupt("long values are shared between fields");
}

void Pager::End() {
    longValueBytesRead_ = 0;
    clean_.clear();
    spare_.clear();
    dirty_.clear();
    pageCount_ = filePageCount_ = 0;
    file_.SetLock(OsFile::Lock::kNone);
    CheckState();
}

void Pager::Encode(uint32_t number, Page& page) const {
    if (number == 0 || encodingKey_ == 0) return;
    uint32_t key = encodingKey_ ^ number;
    uint8_t keyBytes[4] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                           static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 24)};
    Rc4(keyBytes, page);
}

const Page& Pager::Read(uint32_t number) {
    if (!InTransaction()) throw StoreError("page read outside a transaction");
    if (auto it = dirty_.find(number); it != dirty_.end()) return *it->second;
    if (auto it = clean_.find(number); it != clean_.end()) return *it->second;
    if (number >= pageCount_)
        Corrupt("a pointer names page " + std::to_string(number) + " beyond the end of the file");
    ReadRun(number, 1);
    return *clean_.at(number);
}

void Pager::ReadRun(uint32_t first, uint32_t count) {
    if (!InTransaction()) throw StoreError("page read outside a transaction");
    uint32_t run = 0;
    while (run < count && first + run < filePageCount_ && !clean_.contains(first + run) &&
           !dirty_.contains(first + run))
        ++run;
    if (run == 0) return;
    runBuffer_.resize(size_t{run} * jet::kPageSize);
    size_t got = file_.ReadAt(uint64_t{first} * jet::kPageSize, runBuffer_);
    if (got < jet::kPageSize) Corrupt("page " + std::to_string(first) + " is cut short");
    run = static_cast<uint32_t>(std::min<size_t>(run, got / jet::kPageSize));
    for (uint32_t i = 0; i < run; ++i) {
        std::unique_ptr<Page> page;
        if (spare_.empty()) {
            page = std::make_unique<Page>();
        } else {
            page = std::move(spare_.back());
            spare_.pop_back();
        }
        std::copy_n(runBuffer_.begin() + static_cast<long>(size_t{i} * jet::kPageSize),
                    jet::kPageSize, page->begin());
        Encode(first + i, *page);  // RC4 undoes itself: decoding is encoding again
        clean_.emplace(first + i, std::move(page));
    }
}

void Pager::ForgetCleanPages(size_t keep) {
    if (clean_.size() <= keep) return;
    // Their buffers serve the next pages read.
    for (auto& [number, page] : clean_)
        spare_.push_back(std::move(page));
    clean_.clear();
}

Page& Pager::Modify(uint32_t number) {
    if (!InWriteTransaction()) throw StoreError("page write outside a write transaction");
    if (auto it = dirty_.find(number); it != dirty_.end()) return *it->second;
    auto page = std::make_unique<Page>(Read(number));
    clean_.erase(number);
    return *dirty_.emplace(number, std::move(page)).first->second;
}

uint32_t Pager::Allocate() {
    if (!InWriteTransaction()) throw StoreError("page allocation outside a write transaction");
    if (pageCount_ >= jet::kMaxPages)
        throw StoreError("the database is full (2 GB)", ErrorKind::kFull);
    uint32_t number = pageCount_++;
    dirty_.emplace(number, std::make_unique<Page>());
    return number;
}

}  // namespace qinghe::store
