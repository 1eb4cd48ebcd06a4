// Records put in the order of a byte key in bounded memory, for reading a statement's rows in
// order without going back to the database's pages. Records are gathered in memory; when they
// outgrow the memory budget, each batch is sorted and written to a temporary file as a run, and
// the runs are merged as the records are read, each run through a buffer of its own. Reading goes
// forward; going back resumes the merge from a note of where it stood, taken every few thousand
// records in bounded memory. Results that fit the budget (the common case) never
// touch a file. The temporary file is made by OsFile::OpenTemporary and goes with the result;
// failing to write it (a full disk) throws StoreError like any other failed write of the store.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "store/bytes.h"
#include "store/os_file.h"

namespace qinghe::store {

class RunMerger;

// The records of a finished sort, in order.
class SortedRecords {
  public:
    SortedRecords();
    SortedRecords(SortedRecords&&) noexcept;
    SortedRecords& operator=(SortedRecords&&) noexcept;
    ~SortedRecords();

    size_t Count() const { return count_; }
    // Visits the records at positions [first, first + count) in order; the bytes are valid
    // during the call only. Throws StoreError when the temporary file cannot be read.
    using Visitor = std::function<void(size_t position, ByteView record)>;
    void Read(size_t first, size_t count, const Visitor& visit);

  private:
    friend class RecordSorter;

    size_t count_ = 0;
    // In memory: the entries (see RecordSorter) and where each begins, in order.
    Bytes entries_;
    std::vector<uint32_t> order_;
    // In the temporary file: the runs, merged as they are read.
    std::unique_ptr<RunMerger> merger_;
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
    friend class RunMerger;
    void SortGathered();
    void Spill();

    Order order_;
    size_t memoryBudget_;
    size_t count_ = 0;
    // Where an entry begins, beside the rank of its key (see sorter.cpp).
    struct Entry {
        uint64_t rank;
        uint32_t at;
    };
    // Each entry: key length and record length (4 bytes each), key, record.
    Bytes gathered_;
    std::vector<Entry> entries_;
    std::optional<OsFile> file_;
    uint64_t fileEnd_ = 0;
    std::vector<Run> runs_;
};

}  // namespace qinghe::store
