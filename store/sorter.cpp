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
// What a run's reader reads first, doubling from there up to its share of the budget: a merge
// resumed from a note may need only a few entries of most runs before it is resumed again.
constexpr size_t kFirstRead = size_t{2} << 10;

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

// The keys of two entries compared by their bytes: negative, zero or positive.
int CompareKeys(const uint8_t* a, const uint8_t* b) {
    const uint32_t lengthA = Length(a), lengthB = Length(b);
    const int compared =
        std::memcmp(a + kEntryHeader, b + kEntryHeader, std::min(lengthA, lengthB));
    if (compared != 0) return compared;
    return lengthA < lengthB ? -1 : lengthA > lengthB ? 1 : 0;
}

// The first eight bytes of a key as a number in the key's order (a shorter key padded with zero
// bytes), turned round for a descending order: most comparisons are settled by these alone,
// without reaching into the entries. Equal ranks say nothing; the whole keys decide then.
uint64_t RankOf(RecordSorter::Order order, const uint8_t* key, size_t length) {
    if (order == RecordSorter::Order::kAsAdded) return 0;
    uint64_t rank = 0;
    const size_t taken = std::min<size_t>(length, 8);
    for (size_t i = 0; i < taken; ++i)
        rank |= uint64_t{key[i]} << (56 - 8 * i);
    return order == RecordSorter::Order::kDescending ? ~rank : rank;
}

uint64_t RankOfEntry(RecordSorter::Order order, const uint8_t* entry) {
    return RankOf(order, entry + kEntryHeader, Length(entry));
}

// How the entry at `a` (of rank `rankA`) stands to the one at `b` in `order`: negative when it
// goes before, zero for equal keys.
int CompareEntries(RecordSorter::Order order, uint64_t rankA, const uint8_t* a, uint64_t rankB,
                   const uint8_t* b) {
    if (rankA != rankB) return rankA < rankB ? -1 : 1;
    if (order == RecordSorter::Order::kAsAdded) return 0;
    const int compared = CompareKeys(a, b);
    return order == RecordSorter::Order::kDescending ? -compared : compared;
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
        : file_(file),
          next_(start),
          end_(end),
          buffer_(buffer),
          chunk_(std::min(chunk, kFirstRead)),
          fullChunk_(chunk) {}
    bool AtEnd() const { return at_ == filled_ && next_ == end_; }
    // Where in the file the next byte not yet taken lies.
    uint64_t Offset() const { return next_ - (filled_ - at_); }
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
        chunk_ = std::min(fullChunk_, chunk_ * 2);
        if (kept + wanted < length)
            throw StoreError("a temporary file of the store was cut short", ErrorKind::kIo);
        // The buffer only grows, so that it is not cleared before every read.
        if (buffer_.size() < kept + wanted) buffer_.resize(kept + wanted);
        if (file_.ReadAt(next_, std::span(buffer_).subspan(kept, wanted)) != wanted)
            throw StoreError("a temporary file of the store was cut short", ErrorKind::kIo);
        next_ += wanted;
        filled_ = kept + wanted;
    }

    const OsFile& file_;
    uint64_t next_;
    uint64_t end_;
    Bytes& buffer_;
    size_t chunk_;
    size_t fullChunk_;
    size_t at_ = 0;
    size_t filled_ = 0;
};

}  // namespace

// Merges the runs of one file through a tournament: each inner node of a tree over the runs holds
// the run that lost the match there, so taking an entry costs one match per level on the way
// from its run to the top. On equal keys the earlier run goes first, which keeps records in the
// order they were added. Every `checkpointEvery_` records it notes where each run stood, so that
// reading from an earlier position resumes from the nearest note instead of from the start; within
// the stretch between two checkpoints it went through last it notes kFinerNotes times as often, so
// that a list read backwards block by block resumes close to each block.
class RunMerger {
  public:
    RunMerger(OsFile file, const std::vector<RecordSorter::Run>& runs, RecordSorter::Order order,
              size_t memoryBudget, size_t count)
        : file_(std::move(file)),
          runs_(runs),
          order_(order),
          buffers_(runs.size()),
          chunk_(std::max(kSmallestRunBuffer, memoryBudget / runs.size())),
          // The notes take at most an eighth of the budget, however many records and runs.
          checkpointEvery_(std::max<size_t>(
              kFewestBetweenCheckpoints,
              count / std::max<size_t>(1, memoryBudget / 8 / (runs.size() * sizeof(uint64_t))) +
                  1)) {
        leaves_ = 1;
        while (leaves_ < runs_.size())
            leaves_ *= 2;
        heads_.resize(leaves_);
        tree_.resize(leaves_);
        finerEvery_ = std::max<size_t>(1, checkpointEvery_ / kFinerNotes);
        for (const RecordSorter::Run& run : runs_)
            checkpoints_.push_back(run.start);
        ResumeAt(checkpoints_.data(), 0);
    }

    size_t Position() const { return position_; }

    // Makes `position` the next record, resuming from the nearest note at or before it when that
    // is nearer than where the merge stands.
    void Seek(size_t position) {
        const size_t stretch = position / checkpointEvery_;
        const uint64_t* offsets;
        size_t from;
        if (stretch == finerStretch_ && !finer_.empty()) {
            const size_t note = std::min((position % checkpointEvery_) / finerEvery_,
                                         finer_.size() / runs_.size() - 1);
            offsets = finer_.data() + note * runs_.size();
            from = stretch * checkpointEvery_ + note * finerEvery_;
        } else {
            const size_t checkpoint = std::min(stretch, checkpoints_.size() / runs_.size() - 1);
            offsets = checkpoints_.data() + checkpoint * runs_.size();
            from = checkpoint * checkpointEvery_;
        }
        if (position < position_ || from > position_) ResumeAt(offsets, from);
        while (position_ < position)
            Next();
    }

    // The next record; its bytes stay valid until the next call. The caller knows how many
    // there are.
    ByteView Next() {
        // The run the last record came from plays again only now, so that its bytes stayed put.
        if (taken_) {
            Load(*taken_);
            Replay(*taken_);
            taken_.reset();
        }
        const size_t stretch = position_ / checkpointEvery_, within = position_ % checkpointEvery_;
        if (within == 0) {
            if (stretch == checkpoints_.size() / runs_.size()) Note(checkpoints_);
            if (stretch != finerStretch_) {
                finerStretch_ = stretch;
                finer_.clear();
            }
        }
        if (stretch == finerStretch_ && within % finerEvery_ == 0 &&
            within / finerEvery_ == finer_.size() / runs_.size())
            Note(finer_);
        const size_t winner = tree_[0];
        if (!heads_[winner].entry)
            throw StoreError("a temporary file of the store was cut short", ErrorKind::kIo);
        const uint8_t* entry = readers_[winner].Take(EntrySize(heads_[winner].entry));
        taken_ = winner;
        ++position_;
        return RecordOf(entry);
    }

  private:
    // A run's next entry while the run has one, with its rank (see RankOf).
    struct Head {
        uint64_t rank = 0;
        const uint8_t* entry = nullptr;
    };
    // Between checkpoints: fewer would make notes that save little work.
    static constexpr size_t kFewestBetweenCheckpoints = 64;
    static constexpr size_t kFinerNotes = 16;

    // Appends where each run stands to `notes`.
    void Note(std::vector<uint64_t>& notes) const {
        for (const FileReader& reader : readers_)
            notes.push_back(reader.Offset());
    }

    // Starts the merge again at `position`, each run at its offset in `offsets` (one of the
    // notes, which the readers do not change).
    void ResumeAt(const uint64_t* offsets, size_t position) {
        readers_.clear();
        readers_.reserve(runs_.size());
        for (size_t i = 0; i < runs_.size(); ++i)
            readers_.emplace_back(file_, offsets[i], runs_[i].end, buffers_[i], chunk_);
        for (size_t i = 0; i < leaves_; ++i)
            Load(i);
        // The first matches, level by level from the leaves up; `winners` holds who goes on.
        std::vector<uint32_t> winners(2 * leaves_);
        for (size_t i = 0; i < leaves_; ++i)
            winners[leaves_ + i] = static_cast<uint32_t>(i);
        for (size_t node = leaves_ - 1; node >= 1; --node) {
            uint32_t a = winners[2 * node], b = winners[2 * node + 1];
            if (Before(b, a)) std::swap(a, b);
            winners[node] = a;
            tree_[node] = b;
        }
        tree_[0] = winners[1];
        taken_.reset();
        position_ = position;
    }

    // Reads run `run`'s next entry into its head; a leaf beyond the runs stays empty.
    void Load(size_t run) {
        Head& head = heads_[run];
        if (run >= readers_.size() || readers_[run].AtEnd()) {
            head = {};
            return;
        }
        FileReader& reader = readers_[run];
        head.entry = reader.Peek(EntrySize(reader.Peek(kEntryHeader)));
        head.rank = RankOfEntry(order_, head.entry);
    }

    // Plays run `run`'s new head up from its leaf: at each node the loser stays.
    void Replay(size_t run) {
        auto winner = static_cast<uint32_t>(run);
        for (size_t node = (leaves_ + run) / 2; node >= 1; node /= 2) {
            if (Before(tree_[node], winner)) std::swap(tree_[node], winner);
        }
        tree_[0] = winner;
    }

    // Whether run `a`'s head goes before run `b`'s; an exhausted run goes last.
    bool Before(size_t a, size_t b) const {
        const Head& headA = heads_[a];
        const Head& headB = heads_[b];
        if (!headA.entry || !headB.entry) return headA.entry ? true : headB.entry ? false : a < b;
        const int compared =
            CompareEntries(order_, headA.rank, headA.entry, headB.rank, headB.entry);
        return compared != 0 ? compared < 0 : a < b;
    }

    OsFile file_;
    std::vector<RecordSorter::Run> runs_;
    RecordSorter::Order order_;
    std::vector<Bytes> buffers_;
    size_t chunk_;
    size_t checkpointEvery_;
    size_t leaves_ = 1;  // the runs rounded up to a power of two
    std::vector<FileReader> readers_;
    std::vector<Head> heads_;     // per leaf
    std::vector<uint32_t> tree_;  // [0] the winner; [node] the loser at inner node `node`
    std::optional<size_t> taken_;
    size_t position_ = 0;
    // Checkpoint i: where each run's next entry lay before record i * checkpointEvery_.
    std::vector<uint64_t> checkpoints_;
    size_t finerEvery_ = 1;
    // Note k of stretch finerStretch_: where each run stood before record
    // finerStretch_ * checkpointEvery_ + k * finerEvery_.
    size_t finerStretch_ = SIZE_MAX;
    std::vector<uint64_t> finer_;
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
    merger_->Seek(first);
    for (size_t position = first; position < first + count; ++position)
        visit(position, merger_->Next());
}

RecordSorter::RecordSorter(Order order, size_t memoryBudget)
    : order_(order), memoryBudget_(memoryBudget) {}

void RecordSorter::Add(std::string_view key, ByteView record) {
    const size_t size = kEntryHeader + key.size() + record.size();
    if (!entries_.empty() &&
        gathered_.size() + size + (entries_.size() + 1) * sizeof(Entry) > memoryBudget_)
        Spill();
    // One reservation of the whole budget: growing by copying would hold the records twice.
    if (gathered_.capacity() == 0) gathered_.reserve(memoryBudget_);
    entries_.push_back({RankOf(order_, reinterpret_cast<const uint8_t*>(key.data()), key.size()),
                        static_cast<uint32_t>(gathered_.size())});
    AppendLength(gathered_, key.size());
    AppendLength(gathered_, record.size());
    gathered_.insert(gathered_.end(), key.begin(), key.end());
    gathered_.insert(gathered_.end(), record.begin(), record.end());
    ++count_;
}

void RecordSorter::SortGathered() {
    if (order_ == Order::kAsAdded) return;
    std::stable_sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
        return CompareEntries(order_, a.rank, gathered_.data() + a.at, b.rank,
                              gathered_.data() + b.at) < 0;
    });
}

void RecordSorter::Spill() {
    SortGathered();
    if (!file_) file_ = OsFile::OpenTemporary();
    FileWriter writer(*file_, fileEnd_);
    for (const Entry& entry : entries_) {
        const uint8_t* at = gathered_.data() + entry.at;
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
        result.order_.reserve(entries_.size());
        for (const Entry& entry : entries_)
            result.order_.push_back(entry.at);
    } else {
        if (!entries_.empty()) Spill();
        gathered_ = {};
        entries_ = {};
        result.merger_ =
            std::make_unique<RunMerger>(std::move(*file_), runs_, order_, memoryBudget_, count_);
    }
    *this = RecordSorter(order_, memoryBudget_);
    return result;
}

}  // namespace qinghe::store
