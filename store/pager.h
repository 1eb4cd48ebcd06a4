// Pages of one database file, read and written inside transactions. A read transaction holds the
// shared file lock, a write transaction the exclusive one; pages read in a transaction are cached
// until it ends, so every transaction sees the file as the last commit left it (other programs may
// write between transactions). Changed pages stay in memory until Commit(), which writes them
// through the rollback journal (journal.h); a transaction that ends without Commit() leaves the
// file untouched. In files whose header names an encoding key, pages after page 0 are RC4-encrypted
// and are decrypted here on the way in and encrypted on the way out.
//
// States, told apart by the file lock, and the functions that move between them:
//
//   idle ──BeginRead()──▶ reading ──End()──▶ idle
//   idle ──BeginWrite()─▶ writing ──End()──▶ idle (changes dropped)
//                         writing ──Commit(): WriteJournal() ▶ journal on disk
//                                   ▶ pages written, file flushed ▶ EmptyJournal() ▶ writing,
//                                   with no changes (the lock is kept for what must follow the
//                                   commit before another writer may come) ──End()──▶ idle
//   Begin*() first runs RecoverIfNeeded(), which takes the exclusive lock for RecoverJournal()
//   when it finds a journal with something in it, and goes back to the lock it was asked for.
//
// Invariants (checked by CheckState() at every change of state, see check.h):
// - idle: no lock, no pages held, no page count.
// - reading: the shared lock, no changed pages.
// - writing: the exclusive lock; the page count is at least the file's at the start, and every
//   changed page lies below it; a page is held either clean (as the file has it) or changed,
//   never both.
// - Between WriteJournal() and EmptyJournal() the journal holds every page below the file's old
//   length that the commit writes, as it was and as it is being written, so whatever moment the
//   writer dies at, the next Begin*() puts the file back as the last commit left it.
// - A page buffer is one whole page (Page is a fixed-size array), page 0 is always the database
//   definition page, and no commit writes a page kind the engine does not know.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/bytes.h"
#include "store/os_file.h"

namespace qinghe::store {

// Why a reader that may not write refuses a file an interrupted write left behind.
extern const char kHotJournalReadOnly[];

class Pager {
  public:
    // Throws StoreError when the file cannot be opened.
    Pager(const std::string& path, bool writable);
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    const std::string& Path() const { return path_; }
    bool Writable() const { return writable_; }

    void BeginRead();
    void BeginWrite();
    // Stores the changes; the transaction stays open, with none, until End().
    void Commit();
    // Ends the transaction, dropping uncommitted changes and the page cache.
    void End();
    bool InTransaction() const { return file_.CurrentLock() != OsFile::Lock::kNone; }
    bool InWriteTransaction() const { return file_.CurrentLock() == OsFile::Lock::kExclusive; }

    // Pages in the file, including those allocated by the current transaction.
    uint32_t PageCount() const { return pageCount_; }
    // Throws StoreError for a page beyond the end of the file.
    const Page& Read(uint32_t number);
    // The page as the current write transaction will commit it.
    Page& Modify(uint32_t number);
    // A new zero-filled page at the end of the file.
    uint32_t Allocate();
    // Reads up to `count` pages from `first` on with one read of the file, as far as none of
    // them is at hand yet, so that reading them next costs nothing. Pages beyond the file are
    // left out.
    void ReadRun(uint32_t first, uint32_t count);
    // Forgets the clean pages read so far once they are more than `keep`, so that reading a
    // large table holds a bounded number of pages. Every reference Read() gave out for a clean
    // page is invalid afterwards: call it only where the caller holds none. A page read again
    // comes from the file, which the transaction's lock keeps as it was.
    void ForgetCleanPages(size_t keep);

    void SetEncodingKey(uint32_t key) { encodingKey_ = key; }

    // The stamp the last commit of this store left beside the file (see journal.h), read in a
    // transaction; nothing when there is none.
    std::optional<uint64_t> CommitStamp() const;

    // The message of the last journal set aside because it was not written for this file as it
    // is now; nothing when none was.
    const std::optional<std::string>& JournalSetAside() const { return journalSetAside_; }

    // Counts long-value bytes read in this transaction. Every long-value row belongs to one field,
    // so a valid file never gives out much more than its own size; a damaged one whose fields
    // share a chain could otherwise make a reader allocate without bound.
    void ChargeLongValueRead(size_t bytes);

  private:
    void Begin(OsFile::Lock lock);
    void RecoverIfNeeded();
    void Encode(uint32_t number, Page& page) const;
    void CheckState() const;

    std::string path_;
    bool writable_;
    OsFile file_;
    uint32_t filePageCount_ = 0;  // at the start of the transaction
    uint32_t pageCount_ = 0;
    uint32_t encodingKey_ = 0;
    uint64_t longValueBytesRead_ = 0;
    std::unordered_map<uint32_t, std::unique_ptr<Page>> clean_;
    std::vector<std::unique_ptr<Page>> spare_;  // buffers of forgotten pages
    Bytes runBuffer_;                           // a run of pages as read from the file
    std::map<uint32_t, std::unique_ptr<Page>> dirty_;
    std::optional<std::string> journalSetAside_;
};

}  // namespace qinghe::store
