// An index the store keeps for itself beside the database, in "<file>.qhidx": the rows of one
// table by the text of one column, so that a lookup of a few texts (a search's goods addresses,
// `url in (…)`) reads those rows instead of the whole table. The client's file has no index on the
// address, and Jet's own text index keys cannot hold an address's punctuation, so the index lives
// outside the file: the database and what every other reader sees of it stay exactly as they
// were, and a file without the side file (an older version's, one copied elsewhere) works as
// before.
//
// The side file is a hash table on disk, read and written a page at a time, so that a lookup of
// 40 texts reads the header and at most 40 pages, and the commit after it writes only the pages
// it changed and the header, whatever the size of the table:
// - The header holds the state of the file it describes: the commit stamp the last commit left in
//   the journal (journal.h), the file's length in pages, the table's definition page, row count
//   and last AutoNumber, and the column; the number of bucket pages (a power of two); a random
//   number naming this side file; and for each bucket page the generation it was last written in.
//   A checksum covers all of it.
// - A bucket page holds, for each row whose text hashes to it, a 64-bit hash of the text with its
//   letters folded as `=` compares them and the row's place; with the side file's number, its
//   generation, and a checksum of the page.
// The side file is trusted only while its header agrees with the file as it is, read under the
// file's lock, and a page only while its checksum holds and its number and generation are the
// header's:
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
// - A side file that is missing, cut short, damaged or of another table or column is not trusted
//   either.
// When in doubt the lookup scans the table, as it would without the index, and files every row's
// text on the way, so a rebuild costs one lookup at the old price. A row the index names is still
// read and its text checked against the hash it is filed under; a row that is gone or holds
// another text means the index is wrong, and the lookup scans and rebuilds too. So a stale or
// damaged side file can cost time but never select a wrong row, and a text it does not list is in
// no row of the table.
//
// A commit writes the pages it changes, each under a generation no page of this side file had,
// then the header naming them; nothing is flushed. A writer stopped between two of these writes
// leaves a header that describes the previous commit (not trusted, the stamp moved on) or pages
// whose generation is not the header's; a power cut can keep any of the writes and lose others,
// and a page or header it tears fails its checksum. Each leaves the index untrusted as a whole or
// a page that does not check, which the lookup that reads it takes for an untrusted index. A
// rebuild, and the rare doubling of the bucket pages when they fill, write a whole new side file
// under another name and rename it over the old one. Failing to write the side file (a folder that
// may only be read) leaves lookups scanning; it never fails the commit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/os_file.h"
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

// Everything a side file holds, every page checked: what it describes, and its entries (hash,
// row) in ascending order.
struct SideIndexContents {
    SideIndexState state;
    uint32_t bucketPages = 0;
    std::vector<std::pair<uint64_t, RowId>> entries;
};
// Nothing when the side file is missing or any part of it fails its checks.
std::optional<SideIndexContents> ReadSideIndex(const std::string& path);

class SideIndex {
  public:
    explicit SideIndex(std::string path);
    ~SideIndex();
    SideIndex(const SideIndex&) = delete;
    SideIndex& operator=(const SideIndex&) = delete;

    const std::string& Path() const { return path_; }

    // The rows filed under `keys` (hash, row), when the side file describes `state` and every
    // page read checks; nothing otherwise.
    std::optional<std::vector<std::pair<uint64_t, RowId>>> RowsFiledUnder(
        const SideIndexState& state, const std::vector<uint64_t>& keys) const;
    // Takes `filed` (hash, row) as the index of the file in `state` and writes it beside the file.
    void Rebuilt(const SideIndexState& state, const std::vector<std::pair<uint64_t, RowId>>& filed);

    // A write transaction began on `pager`: when the side file describes the file as it is, the
    // changes to its table are recorded from here on.
    void BeginRecording(Pager& pager);
    bool Recording() const { return recording_ != nullptr; }
    // The table and column recorded (while Recording()).
    uint32_t TablePage() const;
    uint16_t ColumnNumber() const;
    void Removed(uint64_t key, const RowId& row);
    void Added(uint64_t key, const RowId& row);
    void TableCounters(uint32_t rowCount, uint32_t lastAutoNumber);
    // The transaction committed and left the file `commitStamp` and `filePages`: the pages the
    // recorded changes fall in are rewritten, then the header.
    void Committed(uint64_t commitStamp, uint32_t filePages);
    // The transaction ended without committing.
    void StopRecording();

  private:
    struct Changes;

    std::string path_;
    std::unique_ptr<Changes> recording_;
};

// As Table::Scan, restricted to the rows whose text column `column` (an index into the table's
// columns) may equal one of `texts` without regard to case: through `index` when it describes the
// file as it is, and otherwise by a scan that rebuilds it. The caller still tests every row; rows
// and order are those the scan would give.
std::map<RowId, RowId> ScanForTexts(Table& table, SideIndex& index, size_t column,
                                    const std::vector<std::u16string>& texts,
                                    const Table::RowVisitor& visit);

}  // namespace qinghe::store
