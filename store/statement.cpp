/*
 * Parses the client's source and statement texts and turns their conditions and ordering into
 * per-row checks and sort keys against a table's columns. The whole text is tokenized first, then
 * Parser walks the tokens by recursive descent; any failure throws StoreError naming the text and
 * the token it stopped at. RowFilter resolves each condition once into a Test, rejecting type
 * mismatches up front, and Matches runs those Tests in order. RowOrder builds one byte key per
 * row: a leading 0 byte for null or 1 for a value, then a collation sort key for text or an
 * order-preserving encoding of the number.
 */
#include "store/statement.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "store/collation.h"
#include "store/text.h"
#include "util/gbk.h"

namespace qinghe::store {

namespace {

// Tokenize always ends the vector with exactly one kEnd, and no parser step advances past it, so
// Peek can index tokens_ without a bounds check.
struct Token {
    enum class Kind { kWord, kText, kNumber, kSymbol, kEnd };
    Kind kind = Kind::kEnd;
    std::string text;  // the word, symbol, number as written, or the text's contents
};

// Bytes 0x80 and above count as word bytes, so multibyte names form words. Digits are allowed only
// after the first byte, so a leading digit goes to the number branch instead.
bool IsWordByte(char c, bool first) {
    auto byte = static_cast<unsigned char>(c);
    return std::isalpha(byte) || c == '_' || byte >= 0x80 || (!first && std::isdigit(byte));
}

// Scans the text once. A '-' starts a number only when a digit follows it, so "x <> -3" yields
// word, symbol, number, while "-x" is refused as an unexpected character.
std::vector<Token> Tokenize(std::string_view text) {
    std::vector<Token> tokens;
    size_t i = 0;
    auto fail = [&](const std::string& what) -> void {
        throw StoreError("cannot understand \"" + std::string(text) + "\": " + what);
    };
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (IsWordByte(c, true)) {
            size_t start = i;
            while (i < text.size() && IsWordByte(text[i], false))
                ++i;
            tokens.push_back({Token::Kind::kWord, std::string(text.substr(start, i - start))});
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '-' && i + 1 < text.size() &&
                    std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            size_t start = i++;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                ++i;
            // Only one fractional part is read: "1.2.3" stops after "1.2" and then fails on the
            // second '.', and "1e5" fails because 'e' runs into the number.
            if (i < text.size() && text[i] == '.') {
                ++i;
                while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                    ++i;
            }
            if (i < text.size() && IsWordByte(text[i], false)) fail("a number runs into a word");
            tokens.push_back({Token::Kind::kNumber, std::string(text.substr(start, i - start))});
        } else if (c == '"') {
            std::string value;
            ++i;
            for (;;) {
                if (i >= text.size()) fail("a text in quotes is not closed");
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        value += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            tokens.push_back({Token::Kind::kText, value});
        } else if (c == '<' && i + 1 < text.size() && text[i + 1] == '>') {
            tokens.push_back({Token::Kind::kSymbol, "<>"});
            i += 2;
        } else if (c == '=' || c == '*' || c == '(' || c == ')' || c == ',') {
            tokens.push_back({Token::Kind::kSymbol, std::string(1, c)});
            ++i;
        } else {
            fail(std::string("unexpected character '") + c + "'");
        }
    }
    tokens.push_back({Token::Kind::kEnd, ""});
    return tokens;
}

// Compares byte by byte through std::tolower, so case is folded only for letters the current C
// locale knows; bytes it does not fold must match exactly.
bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Name refuses any of these words, in any case, as a table or column name, so they stay reserved
// even where no rule expects them.
const char* const kKeywords[] = {
    "where", "and",   "order", "by",  "asc",    "desc",   "like", "update", "set", "delete", "from",
    "true",  "false", "or",    "not", "select", "insert", "into", "values", "is",  "null",   "in"};

class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text), tokens_(Tokenize(text)) {}

    // A where clause is optional here, unlike in statements. The ordering defaults to ascending,
    // so "order by C" and "order by C asc" give the same Ordering.
    Source ParseSource() {
        Source source;
        source.table = Name("a table name");
        if (AcceptWord("where")) source.where = Conditions();
        if (AcceptWord("order")) {
            ExpectWord("by");
            source.order = Ordering{Name("a column name"), true};
            if (AcceptWord("desc")) {
                source.order->ascending = false;
            } else {
                AcceptWord("asc");
            }
        }
        ExpectEnd();
        return source;
    }

    Statement ParseStatement() {
        Statement statement;
        if (AcceptWord("update")) {
            statement.kind = Statement::Kind::kUpdate;
            statement.table = Name("a table name");
            ExpectWord("set");
            statement.setColumn = Name("a column name");
            ExpectSymbol("=");
            statement.setValue = ParseLiteral();
        } else if (AcceptWord("delete")) {
            statement.kind = Statement::Kind::kDelete;
            // The '*' is optional, so "delete from T" and "delete * from T" parse alike.
            AcceptSymbol("*");
            ExpectWord("from");
            statement.table = Name("a table name");
        } else {
            Fail("only update and delete statements are supported");
        }
        // A statement without a condition would change every row; the client never means that.
        ExpectWord("where");
        statement.where = Conditions();
        ExpectEnd();
        return statement;
    }

  private:
    const Token& Peek() const { return tokens_[at_]; }

    // The error quotes a text token's contents as decoded, without the doubled quotes it was
    // written with.
    [[noreturn]] void Fail(const std::string& what) const {
        const Token& token = Peek();
        std::string near = token.kind == Token::Kind::kEnd ? "the end" : "\"" + token.text + "\"";
        throw StoreError("cannot understand \"" + std::string(text_) + "\": " + what + " at " +
                         near);
    }

    bool IsKeyword(const std::string& word) const {
        return std::any_of(std::begin(kKeywords), std::end(kKeywords),
                           [&](const char* keyword) { return SameWord(word, keyword); });
    }

    // Only word tokens match, so a quoted "where" is a text literal and never acts as a keyword.
    bool AcceptWord(const char* word) {
        if (Peek().kind == Token::Kind::kWord && SameWord(Peek().text, word)) {
            ++at_;
            return true;
        }
        return false;
    }

    void ExpectWord(const char* word) {
        if (!AcceptWord(word)) Fail(std::string("expected ") + word);
    }

    bool AcceptSymbol(const char* symbol) {
        if (Peek().kind == Token::Kind::kSymbol && Peek().text == symbol) {
            ++at_;
            return true;
        }
        return false;
    }

    void ExpectSymbol(const char* symbol) {
        if (!AcceptSymbol(symbol)) Fail(std::string("expected ") + symbol);
    }

    void ExpectEnd() {
        if (Peek().kind != Token::Kind::kEnd) Fail("expected nothing more");
    }

    // The keyword check runs before at_ advances, so a refused name leaves Fail pointing at the
    // offending word.
    std::string Name(const char* what) {
        if (Peek().kind != Token::Kind::kWord || IsKeyword(Peek().text))
            Fail(std::string("expected ") + what);
        return tokens_[at_++].text;
    }

    // The token reference is taken before at_ is advanced; Fail throws, so at_ moves only past a
    // literal that was accepted. A number token has already been limited to digits with an
    // optional '-' and one '.', so strtod reads all of it.
    Literal ParseLiteral() {
        const Token& token = Peek();
        Literal literal;
        if (token.kind == Token::Kind::kText) {
            literal.kind = Literal::Kind::kText;
            literal.text = Utf8ToUtf16(token.text);
        } else if (token.kind == Token::Kind::kNumber) {
            literal.kind = Literal::Kind::kNumber;
            literal.number = std::strtod(token.text.c_str(), nullptr);
        } else if (token.kind == Token::Kind::kWord &&
                   (SameWord(token.text, "true") || SameWord(token.text, "false"))) {
            literal.kind = Literal::Kind::kBoolean;
            literal.flag = SameWord(token.text, "true");
        } else {
            Fail("expected a text in double quotes, a number, true or false");
        }
        ++at_;
        return literal;
    }

    // Conditions join only by "and"; "or" and "not" are reserved but not parsed, so "a = 1 or b =
    // 2" fails at ExpectEnd naming "or".
    std::vector<Condition> Conditions() {
        std::vector<Condition> conditions;
        do {
            Condition condition;
            condition.column = Name("a column name");
            if (AcceptSymbol("=")) {
                condition.op = Condition::Operator::kEqual;
            } else if (AcceptSymbol("<>")) {
                condition.op = Condition::Operator::kNotEqual;
            } else if (AcceptWord("like")) {
                condition.op = Condition::Operator::kLike;
            } else if (AcceptWord("in")) {
                condition.op = Condition::Operator::kIn;
                ExpectSymbol("(");
                // An in list needs at least one literal; "in ()" fails inside ParseLiteral at ")".
                do {
                    condition.values.push_back(ParseLiteral());
                } while (AcceptSymbol(","));
                ExpectSymbol(")");
                conditions.push_back(std::move(condition));
                // In a do-while, continue jumps to the loop condition, so an in condition can
                // still be followed by "and".
                continue;
            } else {
                Fail("expected =, <>, like or in");
            }
            condition.value = ParseLiteral();
            if (condition.op == Condition::Operator::kLike &&
                condition.value.kind != Literal::Kind::kText) {
                // Stepping back makes the error name the offending literal rather than the token
                // after it.
                --at_;
                Fail("like needs a text in double quotes");
            }
            conditions.push_back(std::move(condition));
        } while (AcceptWord("and"));
        return conditions;
    }

    std::string_view text_;
    std::vector<Token> tokens_;
    size_t at_ = 0;
};

const Column& FindColumn(const TableDef& def, const std::string& name, size_t* index) {
    const Column* column = def.Find(name);
    if (!column) throw StoreError("no column named " + name);
    *index = static_cast<size_t>(column - def.columns.data());
    return *column;
}

// Boolean and DateTime count as numeric, so they are compared and ordered by their double values.
bool IsNumeric(const Column& column) {
    switch (column.type) {
        case jet::kBoolean:
        case jet::kByte:
        case jet::kInteger:
        case jet::kLong:
        case jet::kCurrency:
        case jet::kSingle:
        case jet::kDouble:
        case jet::kDateTime:
            return true;
        default:
            return false;
    }
}

// Yes/No true becomes -1, as in Jet. Currency is stored scaled by 10000, so 12345 reads as 1.2345.
// Any other alternative gives 0, so callers must check for null first.
double NumberOf(const Column& column, const Value& value) {
    if (auto* flag = std::get_if<bool>(&value)) return *flag ? -1 : 0;
    if (auto* integer = std::get_if<int64_t>(&value)) {
        return column.type == jet::kCurrency ? static_cast<double>(*integer) / 10000
                                             : static_cast<double>(*integer);
    }
    if (auto* real = std::get_if<double>(&value)) return *real;
    return 0;
}

// A boolean literal is -1 or 0, so "Flag = true" matches a stored true. Text literals are rejected
// before this is called.
double LiteralNumber(const Literal& literal) {
    return literal.kind == Literal::Kind::kBoolean ? (literal.flag ? -1 : 0) : literal.number;
}

[[noreturn]] void Mismatch(const Column& column) {
    throw StoreError("data type mismatch: column " + column.name + " compared with another type");
}

// Keys whose byte order is the wanted order: a leading byte puts nulls first, numbers are
// transformed so that their bytes sort like their values.
void AppendNumberKey(double number, std::string& key) {
    // The 1 byte follows the null key's 0, so nulls sort before every number.
    key.push_back('\1');
    if (number == 0) number = 0;  // -0 and +0 are the same key
    uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    // For negatives every bit is inverted, so a larger magnitude sorts lower; for non-negatives
    // the sign bit is set, so they sort above every negative. For example, -1.0 (0xBFF0…) becomes
    // 0x400F…, 0 becomes 0x8000…, and 1.0 (0x3FF0…) becomes 0xBFF0…, so the order is -1 < 0 < 1.
    bits = bits >> 63 ? ~bits : bits | (uint64_t{1} << 63);
    // The bytes are written most significant first, so comparing the bytes compares the integers.
    for (int shift = 56; shift >= 0; shift -= 8)
        key.push_back(static_cast<char>(bits >> shift));
}

}  // namespace

// The constructor tokenizes the text, so a tokenizer error is thrown before any parsing starts.
Source ParseSource(std::string_view text) {
    return Parser(text).ParseSource();
}

Statement ParseStatement(std::string_view text) {
    return Parser(text).ParseStatement();
}

// This relies on Literal's default kind being kText.
Literal TextLiteral(std::string_view text) {
    Literal literal;
    literal.text = Utf8ToUtf16(text);
    return literal;
}

Literal NumberLiteral(double number) {
    Literal literal;
    literal.kind = Literal::Kind::kNumber;
    literal.number = number;
    return literal;
}

Literal BooleanLiteral(bool flag) {
    Literal literal;
    literal.kind = Literal::Kind::kBoolean;
    literal.flag = flag;
    return literal;
}

// For example, a"b becomes "a""b", which Tokenize reads back as a"b.
std::string QuoteText(std::string_view value) {
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Builds one Test per condition, in order. Every literal's type is checked here, so Matches never
// meets a mismatch.
RowFilter::RowFilter(const TableDef& def, const std::vector<Condition>& conditions) {
    for (const Condition& condition : conditions) {
        Test test;
        test.op = condition.op;
        test.column = FindColumn(def, condition.column, &test.index);
        const Column& column = test.column;
        const bool isIn = condition.op == Condition::Operator::kIn;
        // A single value is checked through the same loop as an in list, so both paths enforce the
        // same type rules.
        const std::vector<Literal> single{condition.value};
        const std::vector<Literal>& literals = isIn ? condition.values : single;
        if (column.IsTextual()) {
            test.isText = true;
            std::vector<std::u16string> texts;
            for (const Literal& literal : literals) {
                if (literal.kind != Literal::Kind::kText) Mismatch(column);
                if (isIn) texts.push_back(literal.text);
            }
            // The set is built for every text test but is filled only for in. For in, test.text
            // stays the unused default value.
            test.texts = TextSetIgnoringCase(texts);
            test.text = condition.value.text;
        } else if (IsNumeric(column)) {
            // like is refused on numeric columns, while <> and in are accepted.
            if (condition.op == Condition::Operator::kLike)
                throw StoreError("like is supported on text columns only");
            for (const Literal& literal : literals) {
                if (literal.kind == Literal::Kind::kText) Mismatch(column);
                if (isIn) test.numbers.push_back(LiteralNumber(literal));
            }
            test.number = LiteralNumber(condition.value);
        } else {
            throw StoreError("column " + column.name + " cannot be compared");
        }
        tests_.push_back(std::move(test));
    }
}

// Conditions are ANDed and checked in the order they were written. A null or unreadable value
// fails the row even for <>. Because text_ is a shared decode buffer, one filter must not run
// Matches from two callers at once.
bool RowFilter::Matches(const RowReader& row) const {
    for (const Test& test : tests_) {
        bool match;
        if (test.isText && test.op == Condition::Operator::kLike) {
            if (!row.Text(test.index, text_)) return false;
            match = Like(text_, test.text);
        } else if (test.isText && test.op == Condition::Operator::kIn) {
            std::optional<bool> in = row.TextIn(test.index, test.texts);
            if (!in) return false;
            match = *in;
        } else if (test.isText) {
            std::optional<bool> equal = row.TextEquals(test.index, test.text);
            if (!equal) return false;
            // With op <>, a row whose text equals the value gives true == false, so the row does
            // not match.
            match = *equal == (test.op == Condition::Operator::kEqual);
        } else {
            Value value = row.Get(test.index);
            if (IsNull(value)) return false;
            const double number = NumberOf(test.column, value);
            if (test.op == Condition::Operator::kIn) {
                // Numbers must be exactly equal as doubles; there is no tolerance.
                match = std::find(test.numbers.begin(), test.numbers.end(), number) !=
                        test.numbers.end();
            } else {
                match = (number == test.number) == (test.op == Condition::Operator::kEqual);
            }
        }
        if (!match) return false;
    }
    return true;
}

// column_ refers into def, so def must outlive this RowOrder. index_ is declared before column_,
// so its default of 0 is set before FindColumn writes the found index. Swapping those two fields
// would let the default overwrite it.
RowOrder::RowOrder(const TableDef& def, const Ordering& order)
    : column_(FindColumn(def, order.column, &index_)), ascending_(order.ascending) {
    if (!column_.IsTextual() && !IsNumeric(column_))
        throw StoreError("column " + column_.name + " cannot be ordered");
}

std::optional<size_t> RowOrder::TextColumn() const {
    if (!column_.IsTextual()) return std::nullopt;
    return index_;
}

// The key does not depend on ascending_; the caller reads Ascending to pick the direction. A
// column with no sortOrder falls back to the general sort order.
void RowOrder::KeyOfText(const std::u16string* text, std::string& key) const {
    key.clear();
    if (text) {
        key.push_back('\1');
        AppendSortKey(column_.sortOrder ? column_.sortOrder : jet::kSortGeneral, *text, key);
    } else {
        key.push_back('\0');
    }
}

// The row's text is decoded into the member buffer, which is reused across rows.
void RowOrder::KeyOf(const RowReader& row, std::string& key) {
    key.clear();
    if (column_.IsTextual()) {
        KeyOfText(row.Text(index_, text_) ? &text_ : nullptr, key);
    } else {
        Value value = row.Get(index_);
        if (IsNull(value)) {
            key.push_back('\0');
        } else {
            AppendNumberKey(NumberOf(column_, value), key);
        }
    }
}

// Unlike RowFilter, a number or boolean is accepted for any non-text column, and the column
// converts the value afterwards.
Value LiteralValue(const Column& column, const Literal& literal) {
    switch (literal.kind) {
        case Literal::Kind::kText:
            if (!column.IsTextual()) Mismatch(column);
            return literal.text;
        case Literal::Kind::kNumber:
            if (column.IsTextual()) Mismatch(column);
            return literal.number;
        case Literal::Kind::kBoolean:
            if (column.IsTextual()) Mismatch(column);
            return literal.flag;
    }
    return Value{};
}

}  // namespace qinghe::store
