// An index the store keeps for itself beside the database, in "<file>.qhidx": the rows of one
// table by the text of one column, so that a lookup of a few texts (a search's goods addresses,
// `url in (…)`) reads those rows instead of the whole table. The client's file has no index on the
// address, and Jet's own text index keys cannot hold an address's punctuation, so the index lives
// outside the file: the database and what every other reader sees of it stay exactly as they
// were, and a file without the side file (an older version's, one copied elsewhere) works as
// before.
//
// The side file holds, for each row with a value in the column, a 64-bit hash of the text with its
// letters folded as `=` compares them, and the row's place; with it the state of the file it
// describes: the commit stamp the last commit left in the journal (journal.h), the file's length in
// pages, the table's definition page, row count and last AutoNumber, and the column; and a checksum
// of all of it. It is trusted only while every one of these agrees with the file as it is, read
// under the file's lock:
// - Every commit of this store draws a new stamp, and the commit that changes the table (or any
//   other) brings the side file up to date with what it inserted, deleted and changed, under the
//   same exclusive lock, or leaves it describing the previous stamp; so a side file whose stamp is
//   the journal's lists every row's text.
// - An earlier version of this store removes the stamp (it takes it for a torn journal) and
//   leaves an empty journal: no stamp, no trust.
// - Access and other programs leave the journal alone. Rows they add raise the row count and the
//   last AutoNumber, rows they delete lower the row count, and most changes move the file's
//   length; what none of these shows is a text changed in place, which the client never does to
//   its key column (a search rewrites a row under the same address).
// - A side file that is missing, cut short, damaged (checksum) or of another table or column is
//   not trusted either.
// When in doubt the lookup scans the table, as it would without the index, and files every row's
// text on the way, so a rebuild costs one lookup at the old price. A row the index names is still
// read and its text checked against the hash it is filed under; a row that is gone or holds
// another text means the index is wrong, and the lookup scans and rebuilds too. So a stale or
// damaged side file can cost time but never select a wrong row, and a text it does not list is in
// no row of the table.
//
// The side file is written whole under another name and renamed over the old one, without a flush:
// a power cut can leave it torn or old, which its checksum or its stamp shows. Failing to write it
// (a folder that may only be read) leaves lookups scanning; it never fails the commit.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/table.h"

namespace qinghe::store {

std::string SideIndexPathFor(const std::string& databasePath);

// The file as the side index describes it.
struct SideIndexState {
    uint64_t commitStamp = 0;
    uint32_t filePages = 0;
    uint32_t tablePage = 0;  // the table's definition page
    uint32_t rowCount = 0;
    uint32_t lastAutoNumber = 0;
    uint16_t columnNumber = 0;
    bool operator==(const SideIndexState&) const = default;
};

// The hash a text is filed under: letters folded as `=` compares them.
uint64_t SideIndexKey(std::u16string_view text);

class SideIndex {
  public:
    explicit SideIndex(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }

    // Whether the index describes `state`, reading the side file when the copy at hand does not.
    bool Describes(const SideIndexState& state);
    // The rows filed under `key`, in place order (after Describes() said yes).
    std::vector<RowId> RowsFiledUnder(uint64_t key) const;
    // Takes `filed` (hash, row) as the index of the file in `state` and keeps it beside the file.
    void Rebuilt(const SideIndexState& state, std::vector<std::pair<uint64_t, RowId>> filed);

    // A write transaction began on `pager`: when the index (at hand or beside the file) describes
    // the file as it is, the changes to its table are recorded from here on.
    void BeginRecording(Pager& pager);
    bool Recording() const { return recording_.has_value(); }
    // The table and column recorded (while Recording()).
    uint32_t TablePage() const { return held_->tablePage; }
    uint16_t ColumnNumber() const { return held_->columnNumber; }
    void Removed(uint64_t key, const RowId& row);
    void Added(uint64_t key, const RowId& row);
    void TableCounters(uint32_t rowCount, uint32_t lastAutoNumber);
    // The transaction committed and left the file `commitStamp` and `filePages`: the recorded
    // changes are applied and the side file rewritten.
    void Committed(uint64_t commitStamp, uint32_t filePages);
    // The transaction ended without committing.
    void StopRecording() { recording_.reset(); }

  private:
    struct Entry {
        uint64_t key = 0;
        uint32_t row = 0;  // page << 8 | row, as Jet packs a row's place
        auto operator<=>(const Entry&) const = default;
    };
    struct Changes {
        std::set<Entry> removed;
        std::set<Entry> added;
        uint32_t rowCount = 0;
        uint32_t lastAutoNumber = 0;
    };

    size_t EntryCount() const;
    Entry EntryAt(size_t at) const;
    size_t LowerBound(const Entry& entry) const;
    // Reads the side file into bytes_ and held_; false (and nothing held) when it cannot be
    // trusted as a side file at all.
    bool ReadFile();
    // Completes bytes_ (entries in place) as the side file of held_, and writes it.
    void Write();
    void Forget();

    std::string path_;
    std::optional<SideIndexState> held_;  // what bytes_ describes, when it holds an index
    Bytes bytes_;                         // the side file's contents
    std::optional<Changes> recording_;
};

// As Table::Scan, restricted to the rows whose text column `column` (an index into the table's
// columns) may equal one of `texts` without regard to case: through `index` when it describes the
// file as it is, and otherwise by a scan that rebuilds it. The caller still tests every row; rows
// and order are those the scan would give.
std::map<RowId, RowId> ScanForTexts(Table& table, SideIndex& index, size_t column,
                                    const std::vector<std::u16string>& texts,
                                    const Table::RowVisitor& visit);

}  // namespace qinghe::store
