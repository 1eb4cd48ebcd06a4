/*
 * Chooses how ScanWhere reaches the candidate rows. ChooseIndex takes the first equality whose
 * literal converts exactly to a column value that a single-column real index covers, and computes
 * that index's key. ScanWhere reads the rows through that index when Table::FindByIndex returns
 * them. Otherwise it uses the side index for the first `in` list on a textual column, and
 * otherwise it scans. The same visitor is handed to every path.
 */
#include "store/index_scan.h"

#include <cmath>

#include "store/index_key.h"
#include "store/side_index.h"

namespace qinghe::store {

namespace {

// The value an equality compares with, when the index key of that value finds exactly the rows
// the comparison accepts: texts in text columns, and whole numbers in integer columns (where
// the comparison is by value, and a fraction or an out-of-range number matches nothing).
std::optional<Value> ExactValue(const Column& column, const Literal& literal) {
    switch (column.type) {
        case jet::kText:
            if (literal.kind != Literal::Kind::kText) return std::nullopt;
            return literal.text;
        case jet::kByte:
        case jet::kInteger:
        case jet::kLong: {
            if (literal.kind != Literal::Kind::kNumber) return std::nullopt;
            // A literal of 3.5, or 70000 against an Integer column's INT16_MAX of 32767, returns
            // nullopt.
            double lowest = column.type == jet::kByte      ? 0
                            : column.type == jet::kInteger ? INT16_MIN
                                                           : INT32_MIN;
            double highest = column.type == jet::kByte      ? UINT8_MAX
                             : column.type == jet::kInteger ? INT16_MAX
                                                            : INT32_MAX;
            // NaN fails this test too, since NaN never equals its floor.
            if (literal.number != std::floor(literal.number) || literal.number < lowest ||
                literal.number > highest)
                return std::nullopt;
            // The checks above make this conversion exact.
            return static_cast<int64_t>(literal.number);
        }
        default:
            return std::nullopt;
    }
}

// `column` is a position in def.columns, not a column number.
struct TextLookup {
    size_t column = 0;
    std::vector<std::u16string> texts;
};

// A lookup of a list of texts in a text column, which the side index serves.
std::optional<TextLookup> ChooseTextLookup(const TableDef& def,
                                           const std::vector<Condition>& where) {
    for (const Condition& condition : where) {
        if (condition.op != Condition::Operator::kIn) continue;
        const Column* column = def.Find(condition.column);
        if (!column || !column->IsTextual()) continue;
        // The position is the pointer's distance from the start of def.columns.
        TextLookup lookup{static_cast<size_t>(column - def.columns.data()), {}};
        for (const Literal& literal : condition.values) {
            // A single non-text literal gives up on the side index entirely; no later `in`
            // condition is tried.
            if (literal.kind != Literal::Kind::kText) return std::nullopt;
            lookup.texts.push_back(literal.text);
        }
        return lookup;
    }
    return std::nullopt;
}

}  // namespace

std::optional<IndexLookup> ChooseIndex(const TableDef& def, const std::vector<Condition>& where) {
    for (const Condition& condition : where) {
        if (condition.op != Condition::Operator::kEqual) continue;
        const Column* column = def.Find(condition.column);
        if (!column) continue;
        std::optional<Value> value = ExactValue(*column, condition.value);
        if (!value) continue;
        // Only a single-column index on exactly this column qualifies.
        for (size_t i = 0; i < def.realIndexes.size(); ++i) {
            const RealIndex& index = def.realIndexes[i];
            if (index.columns.size() != 1 || index.columns[0].number != column->number) continue;
            // IndexKey wants one value per column of the table, so the other columns are left
            // default-constructed.
            std::vector<Value> values(def.columns.size());
            values[static_cast<size_t>(column - def.columns.data())] = *value;
            try {
                return IndexLookup{i, IndexKey(def, index, values)};
            } catch (const UnindexableValue&) {
                // Only the loop over indexes ends; the next condition may still find an index.
                break;  // a scan finds what the index cannot
            }
        }
    }
    return std::nullopt;
}

std::map<RowId, RowId> ScanWhere(Table& table, const std::vector<Condition>& where,
                                 const Table::RowVisitor& visit) {
    // When FindByIndex gives no rows vector, ScanWhere falls through to the side index or to a
    // scan.
    if (std::optional<IndexLookup> lookup = ChooseIndex(table.Def(), where)) {
        if (std::optional<std::vector<RowId>> rows =
                table.FindByIndex(lookup->realIndex, lookup->key))
            return table.Visit(std::move(*rows), visit);
    }
    if (SideIndex* index = table.GetSideIndex()) {
        if (std::optional<TextLookup> lookup = ChooseTextLookup(table.Def(), where))
            return ScanForTexts(table, *index, lookup->column, lookup->texts, visit);
    }
    return table.Scan(visit);
}

}  // namespace qinghe::store
