// The rollback journal beside a database file ("<file>-journal"). Before a commit changes any page
// of the file, the original contents of those pages and the file's original length are written
// here and flushed; the commit then writes the file, flushes it and cuts the journal down to its
// first 8 bytes, the commit's stamp (a random number drawn for each commit), which ends the commit:
// what is left no longer reads as a journal. The stamp stays for the next commit: its name is on
// the disk already, so writing the next journal into it needs no flush of the folder, and the
// stamp tells whoever kept something about the file (the address index, side_index.h) whether a
// commit of this store came since. A journal of at most a stamp's length (or none) means no commit
// is under way; earlier versions leave an empty journal, which means the same, and take a stamp
// for a journal torn before it reached the disk, which they remove, losing only the stamp. A
// journal with more in it found at the start of a transaction belongs to a writer that died
// mid-commit (a live writer holds the exclusive lock), so it is played back: the original pages
// return and the file is cut to its old length. Records carry checksums, so a journal torn by the
// crash is replayed only as far as it is intact, which is always enough, because the file is
// touched only after the whole journal reached the disk.
//
// A journal names the file it belongs to: a random nonce (which also salts the record checksums,
// so records of an older journal never pass for this one), the file's size before the commit and
// after it, a checksum of pages the commit leaves alone, the header page among them, and for every
// page it would write back both that page's original and a checksum of each sector the commit was
// writing over it. Whether the writer died before, during or after writing the file, each of those
// pages holds, sector by sector, either the original or what the commit wrote (a power cut may
// tear a page between sectors; a recovery cut short leaves originals back in place), and the
// untouched pages read as they were. A file where any of this fails is not the one the journal
// was written for (a backup restored over it, even one of the same length, another copy put in
// its place, a new file made under the old name): the journal is set aside under another name,
// never played, and the file is left as it is. Journals of the previous layout (no checksums of
// what the commit wrote) are judged by the size and the untouched pages alone, as they were.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/bytes.h"
#include "store/os_file.h"

namespace qinghe::store {

// The bytes a commit leaves in its journal.
inline constexpr size_t kCommitStampSize = 8;

// A page a commit changes: as the file holds it before the commit, and as the commit writes it
// (both as stored, that is encoded where the file is).
struct JournalPage {
    uint32_t number;
    Page original;
    Page written;
};

std::string JournalPathFor(const std::string& databasePath);

// Whether there is a journal to deal with: a journal file with more in it than a stamp.
bool JournalExists(const std::string& journalPath);

// The stamp the last commit left, when the journal is just that (read it holding a lock on the
// database, so that no commit is under way); nothing when there is no stamp (no journal, an empty
// one an earlier version left, or a commit under way or interrupted).
std::optional<uint64_t> CommitStamp(const std::string& journalPath);

// Writes and flushes the journal for a commit that changes `pages` of `database` (read as it is
// before the commit; pages it adds beyond the end are not among them) and leaves it
// `finalPageCount` pages long. A journal file holding no more than a stamp is written into;
// otherwise a new file is made and its name flushed to the disk with it.
void WriteJournal(const std::string& journalPath, const OsFile& database, uint32_t finalPageCount,
                  const std::vector<JournalPage>& pages);

// Ends a commit whose pages reached the file and were flushed: cuts its journal to the commit's
// stamp, after which the commit stands, and flushes that.
void EmptyJournal(const std::string& journalPath);

enum class JournalState {
    kAbsent,   // none, or no more than a stamp
    kHot,      // left by a writer of this file that died mid-commit: must be played back
    kForeign,  // intact, but written for another file (or this file as it was before a restore)
    kTorn,     // its header never reached the disk: the writer died before touching the file
};

// What the journal beside `database` is, without changing anything.
JournalState InspectJournal(const std::string& journalPath, const OsFile& database);

struct Recovery {
    JournalState state;
    std::string setAsideAs;  // where a foreign journal went
};

// Deals with the journal as its state asks (`database` is held exclusively): a hot journal is
// played back and removed, a foreign one set aside, a torn one removed; a stamp is left for the
// next commit.
Recovery RecoverJournal(const std::string& journalPath, OsFile& database);

// Why a journal was set aside, for whoever can tell the user.
std::string JournalSetAsideMessage(const std::string& asidePath);

// Moves a journal out of the way under the first free name "<journal>.foreign", "….foreign2" …;
// returns that name.
std::string SetJournalAside(const std::string& journalPath);

}  // namespace qinghe::store
