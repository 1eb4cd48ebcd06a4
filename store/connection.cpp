#include "store/connection.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "store/database.h"
#include "store/text.h"

namespace qinghe::store {

namespace {

std::string RealText(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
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
    Close();
    try {
        OpenedDatabase opened = OpenDatabase(path, password);
        database_ = std::move(opened.database);
        readOnlyReason_ = std::move(opened.readOnlyReason);
        return true;
    } catch (const StoreError& error) {
        lastError_ = error.what();
    }
    return false;
}

void Connection::Close() {
    database_.reset();
    readOnlyReason_.reset();
}

bool Connection::IsOpen() const {
    return database_ != nullptr;
}

std::optional<int> Connection::Execute(std::string_view text) {
    if (!database_) {
        lastError_ = "the connection is not open";
        return std::nullopt;
    }
    try {
        Statement statement = ParseStatement(text);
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
            setIndex = static_cast<size_t>(column - def.columns.data());
            setValue = Coerce(*column, LiteralValue(*column, statement.setValue));
        }
        int changed = 0;
        for (StoredRow& row : table.ReadAll()) {
            if (!filter.Matches(row.values)) continue;
            if (setIndex) {
                row.values[*setIndex] = setValue;
                table.Update(row.id, std::move(row.values));
            } else {
                table.Delete(row.id);
            }
            ++changed;
        }
        transaction.Commit();
        return changed;
    } catch (const StoreError& error) {
        lastError_ = error.what();
        return std::nullopt;
    }
}

bool Recordset::Fail(const std::string& reason) {
    lastError_ = reason;
    return false;
}

bool Recordset::Open(std::string_view text) {
    Close();
    if (!connection_ || !connection_->database_) return Fail("the connection is not open");
    try {
        Source source = ParseSource(text);
        Transaction transaction(*connection_->database_, Transaction::Kind::kRead);
        Table table = transaction.OpenTable(source.table);
        RowFilter filter(table.Def(), source.where);
        std::vector<StoredRow> rows;
        for (StoredRow& row : table.ReadAll()) {
            if (filter.Matches(row.values)) rows.push_back(std::move(row));
        }
        if (source.order) SortRows(table.Def(), *source.order, rows);
        table_ = table.Name();
        def_ = table.Def();
        rows_.reserve(rows.size());
        for (StoredRow& row : rows)
            rows_.push_back({row.id, std::move(row.values), {}});
    } catch (const StoreError& error) {
        rows_.clear();
        return Fail(error.what());
    }
    open_ = true;
    current_ = 0;
    return true;
}

void Recordset::Close() {
    open_ = false;
    rows_.clear();
    current_ = 0;
    table_.clear();
    def_ = {};
}

bool Recordset::Next() {
    if (AtEnd()) return false;
    ++current_;
    return !AtEnd();
}

std::optional<std::pair<const Value*, const Column*>> Recordset::Field(std::string_view name) {
    if (!open_ || AtEnd()) {
        lastError_ = "no current row";
        return std::nullopt;
    }
    const Column* column = def_.Find(name);
    if (!column) {
        lastError_ = "no field named " + std::string(name);
        return std::nullopt;
    }
    return std::pair{&rows_[current_].values[static_cast<size_t>(column - def_.columns.data())],
                     column};
}

std::string Recordset::FieldText(std::string_view name) {
    auto field = Field(name);
    if (!field || IsNull(*field->first)) return {};
    const auto& [value, column] = *field;
    if (auto* text = std::get_if<std::u16string>(value)) return Utf16ToUtf8(*text);
    if (auto* flag = std::get_if<bool>(value)) return *flag ? "True" : "False";
    if (auto* integer = std::get_if<int64_t>(value)) {
        return column->type == jet::kCurrency ? RealText(static_cast<double>(*integer) / 10000)
                                              : std::to_string(*integer);
    }
    if (auto* real = std::get_if<double>(value))
        return column->type == jet::kDateTime ? DateText(*real) : RealText(*real);
    const Bytes& bytes = std::get<Bytes>(*value);
    return std::string(bytes.begin(), bytes.end());
}

double Recordset::FieldDouble(std::string_view name) {
    auto field = Field(name);
    if (!field || IsNull(*field->first)) return 0;
    const auto& [value, column] = *field;
    if (auto* flag = std::get_if<bool>(value)) return *flag ? -1 : 0;
    if (auto* integer = std::get_if<int64_t>(value)) {
        return column->type == jet::kCurrency ? static_cast<double>(*integer) / 10000
                                              : static_cast<double>(*integer);
    }
    if (auto* real = std::get_if<double>(value)) return *real;
    if (auto* text = std::get_if<std::u16string>(value)) {
        if (std::optional<double> number = ParseNumber(Utf16ToUtf8(*text))) return *number;
        lastError_ = "field " + column->name + " does not hold a number";
    }
    return 0;
}

int32_t Recordset::FieldInt32(std::string_view name) {
    double number = FieldDouble(name);
    // Rounded as Jet and VB convert to Long: to nearest, halves to even.
    double rounded = std::nearbyint(number);
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) {
        lastError_ = "field " + std::string(name) + " is out of the 32-bit range";
        return 0;
    }
    return static_cast<int32_t>(rounded);
}

bool Recordset::AddNew() {
    if (!open_) return Fail("the recordset is not open");
    Row row;
    row.isNew = true;
    row.values.resize(def_.columns.size());
    rows_.push_back(std::move(row));
    current_ = rows_.size() - 1;
    return true;
}

bool Recordset::Set(std::string_view name, Value value) {
    if (!open_ || AtEnd()) return Fail("no current row");
    const Column* column = def_.Find(name);
    if (!column) return Fail("no field named " + std::string(name));
    Row& row = rows_[current_];
    try {
        RefuseAutoNumber(*column);
        Value coerced = Coerce(*column, std::move(value));
        // The values as read are kept only for rows that change, for the optimistic check.
        if (!row.isNew && !row.changed) row.original = row.values;
        row.values[static_cast<size_t>(column - def_.columns.data())] = std::move(coerced);
    } catch (const StoreError& error) {
        return Fail(error.what());
    }
    row.changed = true;
    return true;
}

bool Recordset::SetField(std::string_view name, std::string_view text) {
    const Column* column = def_.Find(name);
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
    const Column* column = def_.Find(name);
    if (column && column->IsTextual()) return Set(name, Utf8ToUtf16(RealText(value)));
    return Set(name, value);
}

bool Recordset::SetField(std::string_view name, int32_t value) {
    const Column* column = def_.Find(name);
    if (column && column->IsTextual()) return Set(name, Utf8ToUtf16(std::to_string(value)));
    // A whole number of yuan; as an integer it would be taken as ten-thousandths.
    if (column && column->type == jet::kCurrency) return Set(name, static_cast<double>(value));
    return Set(name, int64_t{value});
}

bool Recordset::SetField(std::string_view name, const DateTime& value) {
    if (!IsValidDateTime(value)) return Fail("invalid date");
    const Column* column = def_.Find(name);
    if (column && column->IsTextual()) return Set(name, Utf8ToUtf16(DateText(ToJetDate(value))));
    return Set(name, ToJetDate(value));
}

bool Recordset::Update() {
    if (!open_ || AtEnd()) return Fail("no current row");
    if (!connection_ || !connection_->database_) return Fail("the connection is not open");
    Row& row = rows_[current_];
    if (!row.isNew && !row.changed) return true;
    try {
        Transaction transaction(*connection_->database_, Transaction::Kind::kWrite);
        Table table = transaction.OpenTable(table_);
        if (row.isNew) {
            StoredRow stored = table.Insert(row.values);
            row.id = stored.id;
            row.values = std::move(stored.values);
        } else {
            std::optional<std::vector<Value>> current = table.ReadRow(row.id);
            if (!current) return Fail("the row was deleted by another user");
            if (*current != row.original) return Fail("the row was changed by another user");
            table.Update(row.id, row.values);
        }
        transaction.Commit();
    } catch (const StoreError& error) {
        return Fail(error.what());
    }
    row.original.clear();
    row.isNew = false;
    row.changed = false;
    return true;
}

}  // namespace qinghe::store
