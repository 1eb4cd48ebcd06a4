#include "store/sorter.h"

#include <algorithm>
#include <cstring>

namespace qinghe::store {

namespace {

constexpr size_t kEntryHeader = 8;  // key length, record length
// What a file is read and written in at a time (at least).
constexpr size_t kFileChunk = size_t{64} << 10;
// A merge reads every run through a buffer of its own, however many runs there are.
constexpr size_t kSmallestRunBuffer = size_t{4} << 10;

uint32_t Length(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void AppendLength(Bytes& out, size_t length) {
    if (length > UINT32_MAX) throw StoreError("a record too large to sort");
    const auto value = static_cast<uint32_t>(length);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

ByteView RecordOf(const uint8_t* entry) {
    return {entry + kEntryHeader + Length(entry), Length(entry + 4)};
}

size_t EntrySize(const uint8_t* entry) {
    return kEntryHeader + Length(entry) + Length(entry + 4);
}

// Whether the entry at `a` goes before the one at `b` (both in their own buffers).
bool EntryBefore(RecordSorter::Order order, const uint8_t* a, const uint8_t* b) {
    if (order == RecordSorter::Order::kAsAdded) return false;
    const uint32_t lengthA = Length(a), lengthB = Length(b);
    int compared = std::memcmp(a + kEntryHeader, b + kEntryHeader, std::min(lengthA, lengthB));
    if (compared == 0) compared = lengthA < lengthB ? -1 : lengthA > lengthB ? 1 : 0;
    return order == RecordSorter::Order::kDescending ? compared > 0 : compared < 0;
}

// Appends to a file through a buffer.
class FileWriter {
  public:
    FileWriter(OsFile& file, uint64_t at) : file_(file), at_(at) { buffer_.reserve(kFileChunk); }
    uint64_t Position() const { return at_ + buffer_.size(); }
    void Append(ByteView bytes) {
        if (buffer_.size() + bytes.size() > kFileChunk) Flush();
        if (bytes.size() >= kFileChunk) {
            file_.WriteAt(at_, bytes);
            at_ += bytes.size();
            return;
        }
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    }
    void Flush() {
        if (buffer_.empty()) return;
        file_.WriteAt(at_, buffer_);
        at_ += buffer_.size();
        buffer_.clear();
    }

  private:
    OsFile& file_;
    uint64_t at_;
    Bytes buffer_;
};

// Reads a region of a file piece by piece, each piece (entry or record) whole in memory.
class FileReader {
  public:
    FileReader(const OsFile& file, uint64_t start, uint64_t end, Bytes& buffer, size_t chunk)
        : file_(file), next_(start), end_(end), buffer_(buffer), chunk_(chunk) {}
    bool AtEnd() const { return at_ == filled_ && next_ == end_; }
    // The next `length` bytes, read from the file as needed; valid until the next call.
    const uint8_t* Take(size_t length) {
        if (filled_ - at_ < length) Fill(length);
        const uint8_t* taken = buffer_.data() + at_;
        at_ += length;
        return taken;
    }
    // The bytes just after the ones taken, at least `length` of them, without taking them.
    const uint8_t* Peek(size_t length) {
        if (filled_ - at_ < length) Fill(length);
        return buffer_.data() + at_;
    }

  private:
    void Fill(size_t length) {
        const size_t kept = filled_ - at_;
        if (kept > 0) std::memmove(buffer_.data(), buffer_.data() + at_, kept);
        at_ = 0;
        const size_t wanted =
            static_cast<size_t>(std::min<uint64_t>(std::max(chunk_, length) - kept, end_ - next_));
        if (kept + wanted < length) throw StoreError("a temporary file of the store was cut short");
        // The buffer only grows, so that it is not cleared before every read.
        if (buffer_.size() < kept + wanted) buffer_.resize(kept + wanted);
        if (file_.ReadAt(next_, std::span(buffer_).subspan(kept, wanted)) != wanted)
            throw StoreError("a temporary file of the store was cut short");
        next_ += wanted;
        filled_ = kept + wanted;
    }

    const OsFile& file_;
    uint64_t next_;
    uint64_t end_;
    Bytes& buffer_;
    size_t chunk_;
    size_t at_ = 0;
    size_t filled_ = 0;
};

}  // namespace

// Merges the runs of one file: a heap of the runs not yet exhausted, the run with the first entry
// on top; on equal keys the earlier run goes first, which keeps records in the order they were
// added.
class RunMerger {
    struct Later {
        RunMerger* merger;
        bool operator()(size_t a, size_t b) const { return merger->IsLater(a, b); }
    };

  public:
    RunMerger(OsFile file, const std::vector<RecordSorter::Run>& runs, RecordSorter::Order order,
              size_t memoryBudget)
        : file_(std::move(file)),
          runs_(runs),
          order_(order),
          buffers_(runs.size()),
          chunk_(std::max(kSmallestRunBuffer, memoryBudget / runs.size())),
          heads_(runs.size()) {
        Restart();
    }

    size_t Position() const { return position_; }

    void Restart() {
        readers_.clear();
        readers_.reserve(runs_.size());
        for (size_t i = 0; i < runs_.size(); ++i)
            readers_.emplace_back(file_, runs_[i].start, runs_[i].end, buffers_[i], chunk_);
        heap_.clear();
        for (size_t i = 0; i < readers_.size(); ++i) {
            if (!readers_[i].AtEnd()) {
                heads_[i] = PeekEntry(i);
                heap_.push_back(i);
            }
        }
        std::make_heap(heap_.begin(), heap_.end(), Later{this});
        taken_.reset();
        position_ = 0;
    }

    // The next record; its bytes stay valid until the next call. The caller knows how many
    // there are.
    ByteView Next() {
        // The run the last record came from goes back only now, so that its bytes stayed put.
        if (taken_ && !readers_[*taken_].AtEnd()) {
            heads_[*taken_] = PeekEntry(*taken_);
            heap_.push_back(*taken_);
            std::push_heap(heap_.begin(), heap_.end(), Later{this});
        }
        if (heap_.empty()) throw StoreError("a temporary file of the store was cut short");
        std::pop_heap(heap_.begin(), heap_.end(), Later{this});
        taken_ = heap_.back();
        heap_.pop_back();
        const uint8_t* entry = readers_[*taken_].Take(EntrySize(heads_[*taken_]));
        ++position_;
        return RecordOf(entry);
    }

  private:
    // The whole next entry of run `run`, at hand until the run is read from again.
    const uint8_t* PeekEntry(size_t run) {
        FileReader& reader = readers_[run];
        return reader.Peek(EntrySize(reader.Peek(kEntryHeader)));
    }

    // Whether run `a`'s next entry goes after run `b`'s (the heap's order).
    bool IsLater(size_t a, size_t b) const {
        if (EntryBefore(order_, heads_[b], heads_[a])) return true;
        if (EntryBefore(order_, heads_[a], heads_[b])) return false;
        return a > b;
    }

    OsFile file_;
    std::vector<RecordSorter::Run> runs_;
    RecordSorter::Order order_;
    std::vector<Bytes> buffers_;
    size_t chunk_;
    std::vector<FileReader> readers_;
    std::vector<const uint8_t*> heads_;  // each run's next entry, while it is in the heap
    std::vector<size_t> heap_;
    std::optional<size_t> taken_;
    size_t position_ = 0;
};

SortedRecords::SortedRecords() = default;
SortedRecords::SortedRecords(SortedRecords&&) noexcept = default;
SortedRecords& SortedRecords::operator=(SortedRecords&&) noexcept = default;
SortedRecords::~SortedRecords() = default;

void SortedRecords::Read(size_t first, size_t count, const Visitor& visit) {
    count = std::min(count, count_ - std::min(first, count_));
    if (!merger_) {
        for (size_t position = first; position < first + count; ++position)
            visit(position, RecordOf(entries_.data() + order_[position]));
        return;
    }
    if (count == 0) return;
    if (first < merger_->Position()) merger_->Restart();
    while (merger_->Position() < first)
        merger_->Next();
    for (size_t position = first; position < first + count; ++position)
        visit(position, merger_->Next());
}

RecordSorter::RecordSorter(Order order, size_t memoryBudget)
    : order_(order), memoryBudget_(memoryBudget) {}

void RecordSorter::Add(std::string_view key, ByteView record) {
    const size_t size = kEntryHeader + key.size() + record.size();
    if (!entries_.empty() &&
        gathered_.size() + size + (entries_.size() + 1) * sizeof(uint32_t) > memoryBudget_)
        Spill();
    // One reservation of the whole budget: growing by copying would hold the records twice.
    if (gathered_.capacity() == 0) gathered_.reserve(memoryBudget_);
    entries_.push_back(static_cast<uint32_t>(gathered_.size()));
    AppendLength(gathered_, key.size());
    AppendLength(gathered_, record.size());
    gathered_.insert(gathered_.end(), key.begin(), key.end());
    gathered_.insert(gathered_.end(), record.begin(), record.end());
    ++count_;
}

void RecordSorter::SortGathered() {
    if (order_ == Order::kAsAdded) return;
    std::stable_sort(entries_.begin(), entries_.end(), [&](uint32_t a, uint32_t b) {
        return EntryBefore(order_, gathered_.data() + a, gathered_.data() + b);
    });
}

void RecordSorter::Spill() {
    SortGathered();
    if (!file_) file_ = OsFile::OpenTemporary();
    FileWriter writer(*file_, fileEnd_);
    for (uint32_t entry : entries_) {
        const uint8_t* at = gathered_.data() + entry;
        writer.Append({at, EntrySize(at)});
    }
    writer.Flush();
    runs_.push_back({fileEnd_, writer.Position()});
    fileEnd_ = writer.Position();
    gathered_.clear();
    entries_.clear();
}

SortedRecords RecordSorter::Finish() {
    SortedRecords result;
    result.count_ = count_;
    if (runs_.empty()) {
        SortGathered();
        result.entries_ = std::move(gathered_);
        result.order_ = std::move(entries_);
    } else {
        if (!entries_.empty()) Spill();
        gathered_ = {};
        entries_ = {};
        result.merger_ =
            std::make_unique<RunMerger>(std::move(*file_), runs_, order_, memoryBudget_);
    }
    *this = RecordSorter(order_, memoryBudget_);
    return result;
}

}  // namespace qinghe::store
