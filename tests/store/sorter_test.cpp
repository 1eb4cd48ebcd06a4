// The sorter behind ordered reads: the same order as a stable sort whether the records stay in
// memory or go through a temporary file in many runs, every window of the result reachable by
// position, and a temporary file that cannot be written reported, never a short result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "store/sorter.h"
#include "tests/store/store_test_support.h"

namespace qinghe::store {
namespace {

struct Entry {
    std::string key;
    std::string record;
};

// Keys from a small alphabet, so that many are equal and many are prefixes of others (the empty
// key included); records of every size up to longer than a merge's smallest read.
std::vector<Entry> MakeEntries(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Entry> entries;
    for (size_t i = 0; i < count; ++i) {
        std::string key(random() % 4, 'a');
        for (char& c : key)
            c = static_cast<char>('a' + random() % 3);
        if (random() % 5 == 0) key.push_back('\0');
        std::string record = std::to_string(i) + ":";
        record.append(random() % 50 == 0 ? 9000 : random() % 200, static_cast<char>('0' + i % 10));
        entries.push_back({key, record});
    }
    return entries;
}

ByteView View(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> ReadRange(SortedRecords& sorted, size_t first, size_t count) {
    std::vector<std::string> records;
    sorted.Read(first, count, [&](size_t position, ByteView record) {
        EXPECT_EQ(position, first + records.size());
        records.emplace_back(record.begin(), record.end());
    });
    return records;
}

TEST(RecordSorter, OrdersLikeAStableSortInMemoryAndThroughAFile) {
    using Order = RecordSorter::Order;
    struct Case {
        const char* name;
        size_t count;
        Order order;
        size_t budget;
    };
    const Case cases[] = {
        {"nothing", 0, Order::kAscending, RecordSorter::kMemoryBudget},
        {"in memory", 3000, Order::kAscending, RecordSorter::kMemoryBudget},
        {"in memory, descending", 3000, Order::kDescending, RecordSorter::kMemoryBudget},
        {"in memory, as added", 3000, Order::kAsAdded, RecordSorter::kMemoryBudget},
        {"a few runs", 3000, Order::kAscending, 120 << 10},
        {"many runs, descending", 5000, Order::kDescending, 16 << 10},
        {"many runs, as added", 5000, Order::kAsAdded, 16 << 10},
        {"a record larger than the budget", 40, Order::kAscending, 4 << 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Entry> entries = MakeEntries(c.count, 7);
        RecordSorter sorter(c.order, c.budget);
        for (const Entry& entry : entries)
            sorter.Add(entry.key, View(entry.record));
        SortedRecords sorted = sorter.Finish();

        if (c.order != Order::kAsAdded) {
            std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
                return c.order == Order::kDescending ? b.key < a.key : a.key < b.key;
            });
        }
        std::vector<std::string> expected;
        for (const Entry& entry : entries)
            expected.push_back(entry.record);
        ASSERT_EQ(sorted.Count(), expected.size());
        ASSERT_EQ(ReadRange(sorted, 0, expected.size()), expected);
        // Windows anywhere: inside one indexed stretch, across several, running past the end.
        for (size_t first : {size_t{1}, size_t{127}, size_t{128}, size_t{1000}, c.count - 3}) {
            if (first > c.count) continue;
            for (size_t count : {size_t{1}, size_t{300}}) {
                const size_t end = std::min(first + count, expected.size());
                EXPECT_EQ(ReadRange(sorted, first, count),
                          std::vector<std::string>(expected.begin() + static_cast<long>(first),
                                                   expected.begin() + static_cast<long>(end)))
                    << first << "+" << count;
            }
        }
        EXPECT_TRUE(ReadRange(sorted, c.count, 10).empty());
    }
}

// A list scrolled up, or jumped about in, reads its blocks out of order: every block must be the
// one a forward read gives, with equal keys in the order they were added, wherever the merge of
// many runs resumes from.
TEST(RecordSorter, BlocksReadInAnyOrderMatchAForwardRead) {
    using Order = RecordSorter::Order;
    constexpr size_t kBlock = 64;
    for (Order order : {Order::kAscending, Order::kDescending, Order::kAsAdded}) {
        SCOPED_TRACE(static_cast<int>(order));
        const std::vector<Entry> entries = MakeEntries(6000, 11);
        RecordSorter sorter(order, 32 << 10);
        for (const Entry& entry : entries)
            sorter.Add(entry.key, View(entry.record));
        SortedRecords sorted = sorter.Finish();
        const std::vector<std::string> forward = ReadRange(sorted, 0, entries.size());
        ASSERT_EQ(forward.size(), entries.size());

        std::vector<size_t> blocks((entries.size() + kBlock - 1) / kBlock);
        for (size_t i = 0; i < blocks.size(); ++i)
            blocks[i] = blocks.size() - 1 - i;  // last to first
        std::vector<size_t> shuffled = blocks;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
        blocks.insert(blocks.end(), shuffled.begin(), shuffled.end());
        for (size_t block : blocks) {
            const size_t first = block * kBlock;
            const size_t end = std::min(first + kBlock, forward.size());
            ASSERT_EQ(ReadRange(sorted, first, kBlock),
                      std::vector<std::string>(forward.begin() + static_cast<long>(first),
                                               forward.begin() + static_cast<long>(end)))
                << "block " << block;
        }
    }
}

TEST(RecordSorter, AFullDiskWhileSpillingIsAnError) {
    for (IoFault fault : {IoFault::kDiskFull, IoFault::kShortWrite}) {
        int writes = 0;
        SetIoFaultHook([&](IoStep step, const std::string&) {
            return step == IoStep::kWrite && ++writes > 3 ? fault : IoFault::kNone;
        });
        RecordSorter sorter(RecordSorter::Order::kAscending, 16 << 10);
        bool failed = false;
        try {
            for (const Entry& entry : MakeEntries(3000, 3))
                sorter.Add(entry.key, View(entry.record));
            sorter.Finish();
        } catch (const StoreError& error) {
            failed = true;
            EXPECT_NE(std::string(error.what()).find("cannot write"), std::string::npos)
                << error.what();
        }
        SetIoFaultHook({});
        EXPECT_TRUE(failed);
    }
}

// The temporary file lives in the system's folder for temporary files and is gone once the
// result is (on Windows it is deleted when closed; elsewhere its name is removed at once).
TEST(RecordSorter, LeavesNoTemporaryFileBehind) {
    testing::ScratchDir scratch;
    const std::string folder = std::filesystem::path(scratch.File("x")).parent_path().string();
#ifdef _WIN32
    const char* variable = "TMP";
#else
    const char* variable = "TMPDIR";
#endif
    const char* before = std::getenv(variable);
    const std::string saved = before ? before : "";
#ifdef _WIN32
    _putenv_s(variable, folder.c_str());
#else
    setenv(variable, folder.c_str(), 1);
#endif
    {
        RecordSorter sorter(RecordSorter::Order::kAscending, 16 << 10);
        for (const Entry& entry : MakeEntries(2000, 5))
            sorter.Add(entry.key, View(entry.record));
        SortedRecords sorted = sorter.Finish();
        EXPECT_EQ(ReadRange(sorted, 1999, 1).size(), 1u);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
#ifdef _WIN32
    _putenv_s(variable, saved.c_str());
#else
    if (before) {
        setenv(variable, saved.c_str(), 1);
    } else {
        unsetenv(variable);
    }
#endif
}

}  // namespace
}  // namespace qinghe::store
