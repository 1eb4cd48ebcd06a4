// The small part of Jet SQL the client speaks, parsed and evaluated with Jet's meanings.
//
// Sources (recordsets opened on a table):
//   T [where COND {and COND}] [order by C [asc|desc]]
// Statements:
//   update T set C = LITERAL where COND {and COND}
//   delete [*] from T where COND {and COND}
// where COND is `C = LITERAL`, `C <> LITERAL`, `C like "PATTERN"` or `C in (LITERAL {, LITERAL})`
// (equal to any of them), and a LITERAL is a text in
// double quotes (a double quote inside doubled), a number, true or false. Keywords and names are
// case-insensitive; any amount of blank separates words. Anything else is refused with the reason,
// never guessed at; so are comparisons Jet would refuse (text against number and the like).
//
// Meanings: text comparison and `like` ignore case (collation.h); Yes/No true is -1, false 0; a
// null value satisfies no condition; order is the column's collation, numbers by value, nulls first
// when ascending (last when descending), equal keys in table order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/table.h"

namespace qinghe::store {

struct Literal {
    enum class Kind { kText, kNumber, kBoolean };
    Kind kind = Kind::kText;
    std::u16string text;
    double number = 0;
    bool flag = false;
    bool operator==(const Literal&) const = default;
};

// Literals for sources and statements built as values; a text is UTF-8.
Literal TextLiteral(std::string_view text);
Literal NumberLiteral(double number);
Literal BooleanLiteral(bool flag);

struct Condition {
    enum class Operator { kEqual, kNotEqual, kLike, kIn };
    std::string column;
    Operator op = Operator::kEqual;
    Literal value;                // all but `in`
    std::vector<Literal> values;  // `in`
    bool operator==(const Condition&) const = default;
};

struct Ordering {
    std::string column;
    bool ascending = true;
    bool operator==(const Ordering&) const = default;
};

struct Source {
    std::string table;
    std::vector<Condition> where;
    std::optional<Ordering> order;
    bool operator==(const Source&) const = default;
};

struct Statement {
    enum class Kind { kUpdate, kDelete };
    Kind kind = Kind::kDelete;
    std::string table;
    std::string setColumn;  // update only
    Literal setValue;
    std::vector<Condition> where;
    bool operator==(const Statement&) const = default;
};

// Throw StoreError naming what is not understood.
Source ParseSource(std::string_view text);
Statement ParseStatement(std::string_view text);

// A text literal for splicing a value into a source or statement: in double quotes, with every
// double quote inside doubled, so the value can never end the literal early.
std::string QuoteText(std::string_view value);

// The conditions of a source or statement, checked against a table's columns.
class RowFilter {
  public:
    // Throws StoreError for unknown columns and comparisons Jet refuses.
    RowFilter(const TableDef& def, const std::vector<Condition>& conditions);
    bool Matches(const RowReader& row) const;

  private:
    struct Test {
        size_t index = 0;
        Column column;
        Condition::Operator op = Condition::Operator::kEqual;
        std::u16string text;  // text comparisons (pattern for like)
        double number = 0;    // other comparisons
        bool isText = false;
        // `in`: the texts, or the numbers.
        TextSetIgnoringCase texts;
        std::vector<double> numbers;
    };
    std::vector<Test> tests_;
    mutable std::u16string text_;  // a buffer the texts compared are decoded into
};

// The order of rows by one column, as one key per row whose bytes compare in that order (see
// sorter.h, which puts rows in order by such keys). Throws StoreError for an unknown column or one
// that cannot be ordered.
class RowOrder {
  public:
    RowOrder(const TableDef& def, const Ordering& order);
    bool Ascending() const { return ascending_; }
    // Replaces `key` by the row's key.
    void KeyOf(const RowReader& row, std::string& key);
    // The column whose text is the key, for an order by a text column: a caller that decodes
    // the row's texts anyway builds the key by KeyOfText from that decoding.
    std::optional<size_t> TextColumn() const;
    // Replaces `key` by the key of a row whose ordering text is `text` (nullptr for null).
    void KeyOfText(const std::u16string* text, std::string& key) const;

  private:
    size_t index_ = 0;
    const Column& column_;
    bool ascending_ = true;
    std::u16string text_;
};

// The value a literal assigns to a column (before the column's own coercion).
Value LiteralValue(const Column& column, const Literal& literal);

}  // namespace qinghe::store
