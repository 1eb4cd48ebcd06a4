/*
 * Connection opens a database file and runs where-conditioned updates and deletes; Recordset reads
 * the rows of one table that pass a where condition, optionally ordered, and lets the caller read,
 * change, add and write them back. Failures caught as StoreError are kept as a message and an
 * ErrorKind, and the call returns false, nullopt, null or zero. A Recordset reads all matching
 * rows once, in a read transaction, into a sorter, then decodes them on demand a window of
 * kWindowRows at a time into rows_, which also holds added or changed rows not yet written.
 */
#include "store/connection.h"

#include "store/index_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "store/currency.h"
#include "store/database.h"
#include "store/index_scan.h"
#include "store/row_record.h"
#include "store/text.h"
#include "util/gbk.h"

namespace qinghe::store {

namespace {

// %.15g keeps at most 15 significant digits and drops trailing zeros: 0.1 gives "0.1", 1e20 gives
// "1e+20".
std::string RealText(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// A Currency amount exactly, without the decimals that are zero ("12.5", "-3").
std::string AmountText(int64_t tenThousandths) {
    // Trailing zeros go, then a bare point: if the text is "12.5000" the result is "12.5", and
    // "-3.0000" gives "-3".
    std::string text = CurrencyText(tenThousandths);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string DateText(double value) {
    DateTime t = FromJetDate(value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return buffer;
}

// A number written as text ("12.5", " -3 "), or nothing.
std::optional<double> ParseNumber(std::string_view text) {
    // strtod needs a terminated string, so the view is copied; strtod skips leading blanks itself,
    // and only spaces and tabs may follow the number. Empty text, "12x", infinity and NaN give
    // nothing.
    std::string copy(text);
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (end == copy.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The database numbers these rows itself, and the client keys favourites and deletions on the
// number: a number given by hand could name two rows.
void RefuseAutoNumber(const Column& column) {
    if (column.IsAutoNumber())
        throw StoreError("column " + column.name + " is an AutoNumber, which the database sets");
}

}  // namespace

Connection::Connection() = default;
Connection::~Connection() = default;

bool Connection::Open(const std::string& path, const std::string& password) {
    // Whatever was open is closed first, so a failed Open leaves the connection closed; lastError_
    // is written only on failure and otherwise keeps the earlier error.
    Close();
    try {
        OpenedDatabase opened = OpenDatabase(path, password);
        database_ = std::move(opened.database);
        readOnlyReason_ = std::move(opened.readOnlyReason);
        return true;
    } catch (const StoreError& error) {
        lastError_ = error.what();
        lastErrorKind_ = error.Kind();
    }
    return false;
}

const std::optional<std::string>& Connection::JournalSetAside() const {
    // A static empty optional keeps the returned reference valid when no database is open.
    static const std::optional<std::string> none;
    return database_ ? database_->GetPager().JournalSetAside() : none;
}

void Connection::Close() {
    database_.reset();
    readOnlyReason_.reset();
}

bool Connection::IsOpen() const {
    return database_ != nullptr;
}

std::optional<int> Connection::Execute(std::string_view text) {
    try {
        // Parse errors are reported through lastError_ the same way as errors while executing.
        return Execute(ParseStatement(text));
    } catch (const StoreError& error) {
        lastError_ = error.what();
        lastErrorKind_ = error.Kind();
        return std::nullopt;
    }
}

std::optional<int> Connection::Execute(const Statement& statement) {
    if (!database_) {
        lastError_ = "the connection is not open";
        lastErrorKind_ = ErrorKind::kRefused;
        return std::nullopt;
    }
    try {
        // Without a condition it would change every row; the client never means that.
        if (statement.where.empty()) throw StoreError("a statement needs a where condition");
        // One write transaction covers the whole statement; Commit is reached only after every
        // matching row was handled, and any throw before it skips the Commit.
        Transaction transaction(*database_, Transaction::Kind::kWrite);
        Table table = transaction.OpenTable(statement.table);
        const TableDef& def = table.Def();
        RowFilter filter(def, statement.where);
        std::optional<size_t> setIndex;
        Value setValue;
        if (statement.kind == Statement::Kind::kUpdate) {
            const Column* column = def.Find(statement.setColumn);
            if (!column) throw StoreError("no column named " + statement.setColumn);
            RefuseAutoNumber(*column);
            // The column's position is its offset in def.columns, which pointer subtraction gives
            // because Find's pointer points into that vector.
            setIndex = static_cast<size_t>(column - def.columns.data());
            // The value is converted once, before any row is touched, so a value the column cannot
            // take fails the statement with no row changed.
            setValue = Coerce(*column, LiteralValue(*column, statement.setValue));
        }
        // Matching rows are only collected during the scan and changed after it ends, so the scan
        // never meets a row this statement already changed.
        std::vector<RowId> matching;
        std::map<RowId, RowId> movedFrom =
            ScanWhere(table, statement.where, [&](const RowId& here, const RowReader& row) {
                if (filter.Matches(row)) matching.push_back(here);
            });
        int changed = 0;
        for (RowId id : matching) {
            // The position the scan reported is mapped through movedFrom before the row is read,
            // updated or deleted.
            id = OriginalRowId(movedFrom, id);
            if (setIndex) {
                std::optional<std::vector<Value>> values = table.ReadRow(id);
                // A row that can no longer be read is skipped and not counted, so the result can
                // be smaller than the number of matches.
                if (!values) continue;
                (*values)[*setIndex] = setValue;
                table.Update(id, std::move(*values));
            } else {
                table.Delete(id);
            }
            ++changed;
        }
        transaction.Commit();
        return changed;
    } catch (const StoreError& error) {
        lastError_ = error.what();
        lastErrorKind_ = error.Kind();
        return std::nullopt;
    }
}

bool Recordset::Fail(const std::string& reason, ErrorKind kind) {
    lastError_ = reason;
    lastErrorKind_ = kind;
    return false;
}

bool Recordset::Open(std::string_view text) {
    try {
        return Open(ParseSource(text));
    } catch (const StoreError& error) {
        Close();
        return Fail(error);
    }
}

bool Recordset::Open(const Source& source) {
    Close();
    if (!connection_ || !connection_->database_) return Fail("the connection is not open");
    try {
        Transaction transaction(*connection_->database_, Transaction::Kind::kRead);
        Table table = transaction.OpenTable(source.table);
        const TableDef& def = table.Def();
        RowFilter filter(def, source.where);
        std::optional<RowOrder> order;
        if (source.order) order.emplace(def, *source.order);
        // With no order the records come back in the order the scan added them; otherwise they
        // sort by the key written for each row, ascending or descending.
        RecordSorter sorter(!order               ? RecordSorter::Order::kAsAdded
                            : order->Ascending() ? RecordSorter::Order::kAscending
                                                 : RecordSorter::Order::kDescending);
        std::string key;
        Bytes record;
        std::u16string text;
        // An order by a text column takes its key from the record's own decoding of that text.
        const std::optional<size_t> keyText = order ? order->TextColumn() : std::nullopt;
        TextSeen seen;
        if (keyText) {
            seen = [&](size_t column, const std::u16string* value) {
                if (column == *keyText) order->KeyOfText(value, key);
            };
        }
        movedFrom_ = ScanWhere(table, source.where, [&](const RowId& here, const RowReader& row) {
            if (!filter.Matches(row)) return;
            if (order && !keyText) order->KeyOf(row, key);
            record.clear();
            AppendRowRecord(def, here, row, record, text, seen);
            sorter.Add(key, record);
        });
        // The sorter yields records only after the whole scan; count_ is fixed here and afterwards
        // grows only through AddNew. ReadWindow(0) decodes the first window at once.
        read_ = sorter.Finish();
        count_ = read_.Count();
        table_ = table.Name();
        def_ = def;
        ReadWindow(0);
    } catch (const StoreError& error) {
        Close();
        return Fail(error);
    }
    // open_ becomes true only after every step succeeded; any failure went through Close and left
    // the recordset empty.
    open_ = true;
    current_ = 0;
    return true;
}

void Recordset::ReadWindow(size_t position) {
    // Rows neither new nor changed are dropped before reading, so unchanged rows are held for one
    // window at a time while pending rows stay whatever their position.
    std::erase_if(rows_,
                  [](const auto& entry) { return !entry.second.isNew && !entry.second.changed; });
    // The window starts at the multiple of kWindowRows at or below position: were it 100, position
    // 250 would read from 200.
    const size_t first = position / kWindowRows * kWindowRows;
    read_.Read(first, kWindowRows, [&](size_t at, ByteView record) {
        // A position already in rows_ holds a pending row, which the stored record must not
        // overwrite.
        if (rows_.contains(at)) return;
        StoredRow stored = DecodeRowRecord(record, def_.columns.size());
        Row& row = rows_[at];
        row.id = OriginalRowId(movedFrom_, stored.id);
        row.values = std::move(stored.values);
    });
}

Recordset::Row* Recordset::Current() {
    if (!open_ || AtEnd()) {
        Fail("no current row");
        return nullptr;
    }
    // A decoded row is returned directly; otherwise the window holding current_ is read, after
    // which at() finds the row there.
    if (auto it = rows_.find(current_); it != rows_.end()) return &it->second;
    try {
        ReadWindow(current_);
    } catch (const StoreError& error) {
        Fail(error);
        return nullptr;
    }
    return &rows_.at(current_);
}

const Column* Recordset::FindColumn(std::string_view name) {
    // A caller reads the same fields of every row in the same order: the name after the last
    // one asked for is nearly always the one asked for now, and many names are equally short.
    const size_t known = columnsByName_.size();
    for (size_t tried = 0; tried < known; ++tried) {
        // The search starts at nextName_ and wraps round: with three cached names and nextName_ 2
        // it tries 2, then 0, then 1.
        const size_t at = nextName_ + tried < known ? nextName_ + tried : nextName_ + tried - known;
        if (columnsByName_[at].first == name) {
            // nextName_ moves just past the hit, back to 0 after the last name.
            nextName_ = at + 1 < known ? at + 1 : 0;
            return columnsByName_[at].second;
        }
    }
    // An uncached name is looked up in the definition and cached; names not found are never
    // cached, so each miss searches the definition again.
    const Column* column = def_.Find(name);
    if (column) {
        columnsByName_.emplace_back(name, column);
        nextName_ = 0;
    }
    return column;
}

void Recordset::Close() {
    open_ = false;
    columnsByName_.clear();
    nextName_ = 0;
    read_ = {};
    movedFrom_.clear();
    count_ = 0;
    rows_.clear();
    current_ = 0;
    table_.clear();
    def_ = {};
}

bool Recordset::Next() {
    // Returns false both when already at the end and when this step reaches it; current_ never
    // moves past the end.
    if (AtEnd()) return false;
    ++current_;
    return !AtEnd();
}

std::optional<std::pair<const Value*, const Column*>> Recordset::Field(std::string_view name) {
    Row* row = Current();
    if (!row) return std::nullopt;
    const Column* column = FindColumn(name);
    if (!column) {
        Fail("no field named " + std::string(name));
        return std::nullopt;
    }
    // The value's index is the column's offset in def_.columns, the same order as the row's
    // values.
    return std::pair{&row->values[static_cast<size_t>(column - def_.columns.data())], column};
}

std::string Recordset::FieldText(std::string_view name) {
    auto field = Field(name);
    // A null value and a failed lookup both give empty text; only the failed lookup records an
    // error.
    if (!field || IsNull(*field->first)) return {};
    const auto& [value, column] = *field;
    if (auto* text = std::get_if<std::u16string>(value)) return Utf16ToUtf8(*text);
    if (auto* flag = std::get_if<bool>(value)) return *flag ? "True" : "False";
    if (auto* integer = std::get_if<int64_t>(value)) {
        // A Currency integer counts ten-thousandths, so it goes through AmountText; other integers
        // print as they are.
        return column->type == jet::kCurrency ? AmountText(*integer) : std::to_string(*integer);
    }
    if (auto* real = std::get_if<double>(value))
        return column->type == jet::kDateTime ? DateText(*real) : RealText(*real);
    // Whatever value is left is taken as Bytes and returned byte for byte, with no conversion of
    // text.
    const Bytes& bytes = std::get<Bytes>(*value);
    return std::string(bytes.begin(), bytes.end());
}

double Recordset::FieldDouble(std::string_view name) {
    auto field = Field(name);
    if (!field || IsNull(*field->first)) return 0;
    const auto& [value, column] = *field;
    // True gives -1 and False 0.
    if (auto* flag = std::get_if<bool>(value)) return *flag ? -1 : 0;
    if (auto* integer = std::get_if<int64_t>(value)) {
        // A Currency amount of 125000 ten-thousandths gives 12.5.
        return column->type == jet::kCurrency ? static_cast<double>(*integer) / 10000
                                              : static_cast<double>(*integer);
    }
    if (auto* real = std::get_if<double>(value)) return *real;
    if (auto* text = std::get_if<std::u16string>(value)) {
        // Text counts when ParseNumber accepts it; otherwise the call fails and gives 0. Binary
        // values give 0 without recording an error.
        if (std::optional<double> number = ParseNumber(Utf16ToUtf8(*text))) return *number;
        Fail("field " + column->name + " does not hold a number");
    }
    return 0;
}

int32_t Recordset::FieldInt32(std::string_view name) {
    double number = FieldDouble(name);
    // Rounded as Jet and VB convert to Long: to nearest, halves to even.
    double rounded = std::nearbyint(number);
    // The negated test also rejects NaN, for which both comparisons are false; 2147483647.5 rounds
    // to 2147483648 and fails.
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) {
        Fail("field " + std::string(name) + " is out of the 32-bit range");
        return 0;
    }
    return static_cast<int32_t>(rounded);
}

bool Recordset::AddNew() {
    if (!open_) return Fail("the recordset is not open");
    Row row;
    row.isNew = true;
    row.values.resize(def_.columns.size());
    // The new row takes the position after every existing one and becomes current; its values
    // start default-constructed and it lives only in rows_ until written.
    current_ = count_++;
    rows_[current_] = std::move(row);
    return true;
}

bool Recordset::Set(std::string_view name, Value value) {
    Row* current = Current();
    if (!current) return false;
    const Column* column = FindColumn(name);
    if (!column) return Fail("no field named " + std::string(name));
    Row& row = *current;
    try {
        // The AutoNumber refusal and the coercion both come before the row is touched, so a
        // refused value leaves the row as it was.
        RefuseAutoNumber(*column);
        Value coerced = Coerce(*column, std::move(value));
        // The values as read are kept only for rows that change, for the optimistic check.
        if (!row.isNew && !row.changed) row.original = row.values;
        row.values[static_cast<size_t>(column - def_.columns.data())] = std::move(coerced);
    } catch (const StoreError& error) {
        return Fail(error);
    }
    row.changed = true;
    return true;
}

bool Recordset::SetField(std::string_view name, std::string_view text) {
    const Column* column = FindColumn(name);
    // Currency text is parsed by ParseCurrency straight into an integer amount and passed on as an
    // integer, which Set stores as ten-thousandths.
    if (column && column->type == jet::kCurrency) {
        std::optional<int64_t> amount = ParseCurrency(text);
        if (!amount) {
            return Fail("\"" + std::string(text) + "\" is not an amount within the range of " +
                        column->name);
        }
        return Set(name, *amount);
    }
    // Other non-text columns except Binary and OLE need a number; Binary and OLE take the UTF-8
    // bytes as given; text columns take the text as UTF-16, and an unknown name reaches Set, which
    // reports it.
    if (column && !column->IsTextual() && column->type != jet::kBinary &&
        column->type != jet::kOle) {
        std::optional<double> number = ParseNumber(text);
        if (!number) {
            std::string reason = "\"";
            reason.append(text);
            reason += "\" is not a number for ";
            reason += column->name;
            return Fail(reason);
        }
        return Set(name, *number);
    }
    if (column && !column->IsTextual()) return Set(name, Bytes(text.begin(), text.end()));
    return Set(name, Utf8ToUtf16(text));
}

bool Recordset::SetField(std::string_view name, double value) {
    const Column* column = FindColumn(name);
    // A number written into a text column takes the form RealText gives, at most 15 significant
    // digits.
    if (column && column->IsTextual()) return Set(name, Utf8ToUtf16(RealText(value)));
    return Set(name, value);
}

bool Recordset::SetField(std::string_view name, int32_t value) {
    const Column* column = FindColumn(name);
    if (column && column->IsTextual()) return Set(name, Utf8ToUtf16(std::to_string(value)));
    // A whole number of yuan; as an integer it would be taken as ten-thousandths.
    if (column && column->type == jet::kCurrency) return Set(name, static_cast<double>(value));
    return Set(name, int64_t{value});
}

bool Recordset::SetField(std::string_view name, const DateTime& value) {
    if (!IsValidDateTime(value)) return Fail("invalid date");
    const Column* column = FindColumn(name);
    // A date written into a text column takes the same form FieldText shows for a date column.
    if (column && column->IsTextual()) return Set(name, Utf8ToUtf16(DateText(ToJetDate(value))));
    return Set(name, ToJetDate(value));
}

std::optional<std::vector<Value>> Recordset::Write(Table& table, Row& row) {
    // A new row is inserted and takes its id and the values as the table stored them.
    if (row.isNew) {
        StoredRow stored = table.Insert(row.values);
        row.id = stored.id;
        return std::move(stored.values);
    }
    std::optional<std::vector<Value>> stored = table.ReadRow(row.id);
    if (!stored) {
        Fail("the row was deleted by another user", ErrorKind::kBusy);
        return std::nullopt;
    }
    // A read row is written only when the table still holds exactly the values read before its
    // first Set; a deleted or differing row fails as busy and nothing is written.
    if (*stored != row.original) {
        Fail("the row was changed by another user", ErrorKind::kBusy);
        return std::nullopt;
    }
    table.Update(row.id, row.values);
    return row.values;
}

void Recordset::MarkStored(Row& row, std::vector<Value> stored) {
    // After a commit the row holds what was stored, needs no original and counts as read, so
    // ReadWindow may drop it again.
    row.values = std::move(stored);
    row.original.clear();
    row.isNew = false;
    row.changed = false;
}

bool Recordset::Update() {
    Row* current = Current();
    if (!current) return false;
    if (!connection_ || !connection_->database_) return Fail("the connection is not open");
    Row& row = *current;
    // A row with nothing pending needs no transaction.
    if (!row.isNew && !row.changed) return true;
    // Write gives a new row its id before Commit, so the earlier id is kept to be put back if
    // anything fails afterwards.
    const RowId before = row.id;
    try {
        Transaction transaction(*connection_->database_, Transaction::Kind::kWrite);
        Table table = transaction.OpenTable(table_);
        std::optional<std::vector<Value>> stored = Write(table, row);
        if (!stored) return false;
        transaction.Commit();
        // The row is marked stored only after Commit returns.
        MarkStored(row, std::move(*stored));
    } catch (const StoreError& error) {
        row.id = before;
        return Fail(error);
    }
    return true;
}

bool Recordset::UpdateBatch() {
    if (!open_) return Fail("the recordset is not open");
    if (!connection_ || !connection_->database_) return Fail("the connection is not open");
    std::vector<size_t> pending;
    // Every new or changed row in rows_, wherever it lies, is written in position order within one
    // transaction, and none is marked stored unless all are written and committed.
    for (const auto& [position, row] : rows_) {
        if (row.isNew || row.changed) pending.push_back(position);
    }
    if (pending.empty()) return true;
    std::sort(pending.begin(), pending.end());
    // Where each new row lies is known only once it is written, and holds only if the
    // transaction commits.
    auto restore = [&] {
        for (size_t position : pending) {
            Row& row = rows_.at(position);
            // A new row goes back to an empty id; a changed row keeps its id, which Write leaves
            // as it was.
            if (row.isNew) row.id = {};
        }
    };
    std::vector<std::vector<Value>> stored;
    stored.reserve(pending.size());
    try {
        Transaction transaction(*connection_->database_, Transaction::Kind::kWrite);
        Table table = transaction.OpenTable(table_);
        for (size_t position : pending) {
            std::optional<std::vector<Value>> values = Write(table, rows_.at(position));
            if (!values) {
                restore();
                return false;
            }
            stored.push_back(std::move(*values));
        }
        transaction.Commit();
    } catch (const StoreError& error) {
        restore();
        return Fail(error);
    }
    // stored[i] belongs to pending[i] because the rows were written in that order.
    for (size_t i = 0; i < pending.size(); ++i)
        MarkStored(rows_.at(pending[i]), std::move(stored[i]));
    return true;
}

bool Recordset::Find(std::string_view name, std::string_view text) {
    if (!open_) return Fail("the recordset is not open");
    const Column* column = FindColumn(name);
    if (!column) return Fail("no field named " + std::string(name));
    const size_t index = static_cast<size_t>(column - def_.columns.data());
    const std::u16string wanted = Utf8ToUtf16(text);
    // The search always starts at the first row and leaves current_ on the first match, or at
    // count_ when none matches; only text values are compared, ignoring case.
    for (current_ = 0; current_ < count_; ++current_) {
        // Current reads windows as it goes, so a search can decode every stored record.
        Row* row = Current();
        if (!row) return false;
        const auto* stored = std::get_if<std::u16string>(&row->values[index]);
        if (stored && EqualsIgnoringCase(*stored, wanted)) return true;
    }
    return false;
}

}  // namespace qinghe::store
