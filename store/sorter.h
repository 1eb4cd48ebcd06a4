// Records put in the order of a byte key in bounded memory, for reading a statement's rows in
// order without going back to the database's pages. Records are gathered in memory; when they
// outgrow the memory budget, each batch is sorted and written to a temporary file as a run, and
// the runs are merged into one sorted result in the same file, with the place of every
// kIndexStride-th record remembered so that any record can be reached by its position. Results
// that fit the budget (the common case) never touch a file. The temporary file is made by
// OsFile::OpenTemporary and goes with the result; failing to write it (a full disk) throws
// StoreError like any other failed write of the store.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "store/bytes.h"
#include "store/os_file.h"

namespace qinghe::store {

// The records of a finished sort, in order.
class SortedRecords {
  public:
    SortedRecords() = default;

    size_t Count() const { return count_; }
    // Visits the records at positions [first, first + count) in order; the bytes are valid
    // during the call only. Throws StoreError when the temporary file cannot be read.
    using Visitor = std::function<void(size_t position, ByteView record)>;
    void Read(size_t first, size_t count, const Visitor& visit) const;

  private:
    friend class RecordSorter;
    static constexpr size_t kIndexStride = 128;

    size_t count_ = 0;
    // In memory: the entries (see RecordSorter) and where each begins, in order.
    Bytes entries_;
    std::vector<uint32_t> order_;
    // In the temporary file: records (4-byte length, bytes) one after another up to resultEnd_,
    // and the offset of every kIndexStride-th, the first among them.
    std::optional<OsFile> file_;
    std::vector<uint64_t> index_;
    uint64_t resultEnd_ = 0;
    mutable Bytes readBuffer_;
};

class RecordSorter {
  public:
    // The memory the gathered records may take before they go to a file: with the rows of one
    // window and the pages of a scan, an ordered read stays within a few megabytes.
    static constexpr size_t kMemoryBudget = size_t{3} << 19;

    // kAsAdded keeps the records in the order they were added (the keys are not looked at).
    enum class Order { kAsAdded, kAscending, kDescending };

    explicit RecordSorter(Order order, size_t memoryBudget = kMemoryBudget);

    // Adds a record under its key; records with equal keys keep the order they were added in,
    // ascending or descending.
    void Add(std::string_view key, ByteView record);
    // The records in order; the sorter is empty afterwards.
    SortedRecords Finish();

  private:
    struct Run {
        uint64_t start = 0;
        uint64_t end = 0;
    };
    // Whether the entry at `a` goes before the one at `b` (both in their own buffers).
    bool Before(const uint8_t* a, const uint8_t* b) const;
    void SortGathered();
    void Spill();
    void Merge(SortedRecords& result);

    Order order_;
    size_t memoryBudget_;
    size_t count_ = 0;
    // Each entry: key length and record length (4 bytes each), key, record.
    Bytes gathered_;
    std::vector<uint32_t> entries_;
    std::optional<OsFile> file_;
    uint64_t fileEnd_ = 0;
    std::vector<Run> runs_;
};

}  // namespace qinghe::store
