// The rollback journal beside a database file ("<file>-journal"). Before a commit changes any page
// of the file, the original contents of those pages and the file's original length are written
// here and flushed; the commit then writes the file, flushes it and removes the journal. A journal
// found at the start of a transaction belongs to a writer that died mid-commit (a live writer
// holds the exclusive lock), so it is played back: the original pages return and the file is cut
// to its old length. Records carry checksums, so a journal torn by the crash is replayed only as
// far as it is intact, which is always enough, because the file is touched only after the whole
// journal reached the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/bytes.h"
#include "store/os_file.h"

namespace qinghe::store {

struct JournalPage {
    uint32_t number;
    Page original;
};

std::string JournalPathFor(const std::string& databasePath);

// Writes and flushes the journal for a commit that starts from `originalPageCount` pages.
void WriteJournal(const std::string& journalPath, uint32_t originalPageCount,
                  const std::vector<JournalPage>& pages);

// Plays a hot journal back into `database` (which the caller holds exclusively), flushes it and
// removes the journal. Returns false when there was no journal.
bool RollBackJournal(const std::string& journalPath, OsFile& database);

}  // namespace qinghe::store
