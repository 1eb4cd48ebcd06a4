/*
 * Turns table values into the text mdb-export prints, and turns that text back into values.
 * ExportCsv walks a table's rows and prints each value through ExportField, which picks a
 * formatter for the column's type (NumericText, DateText, GuidText, ExportText) and wraps text,
 * dates and binary values in Quoted. ParseCsv splits text into records of fields without knowing
 * the columns. ImportField then maps one field to a Value for a given column, using ParseReal,
 * ParseDate or ParseCurrency, and throws StoreError through NotA for text the column cannot take.
 */
#include "store/csv.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "store/currency.h"
#include "store/jet_date.h"
#include "store/text.h"
#include "util/gbk.h"

namespace qinghe::store {

namespace {
// mdb-export binds at most this many bytes of a text value.
constexpr size_t kExportTextLimit = 200000 - 1;

// 64 bytes hold any %.8g or %.16g result, including the sign and the exponent.
std::string Printf(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Decimal digits of an unsigned magnitude with `scale` of them after the point.
std::string ScaledDecimal(std::string digits, unsigned scale, bool negative) {
    // Pads with leading zeros so that at least one digit stays before the point: digits "5" with
    // scale 2 become "005", then "0.05". An empty digit string, which is what a zero magnitude
    // gives, becomes "0" or "0.00".
    while (digits.size() < scale + 1)
        digits.insert(digits.begin(), '0');
    if (scale > 0) digits.insert(digits.end() - scale, '.');
    return (negative ? "-" : "") + digits;
}

// Sign byte, then four 32-bit words, most significant first.
std::string NumericText(const Bytes& raw, unsigned scale) {
    // Fewer than 17 bytes cannot hold the sign byte and the four words, so such a value prints as
    // nothing.
    if (raw.size() < 17) return {};
    uint32_t words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = Get32(raw, 1 + 4 * static_cast<size_t>(i));
    std::string digits;
    // Long division by ten of the 128-bit magnitude.
    while (words[0] || words[1] || words[2] || words[3]) {
        // Each pass divides the whole number by ten, one word at a time from the most significant,
        // and carries the remainder into the next word. The last remainder is the lowest decimal
        // digit, so a magnitude of 123 yields 3, then 2, then 1, each put at the front.
        uint64_t remainder = 0;
        for (uint32_t& word : words) {
            uint64_t current = remainder << 32 | word;
            word = static_cast<uint32_t>(current / 10);
            remainder = current % 10;
        }
        digits.insert(digits.begin(), static_cast<char>('0' + remainder));
    }
    // Only the top bit of the sign byte marks a negative value.
    return ScaledDecimal(digits, scale, raw[0] & 0x80);
}

// The day arithmetic mdb-export uses: whole days and seconds rounded, hours may reach 24, and
// dates before 1899-12-30 or after about 4637 print as an empty calendar.
std::string DateText(double value) {
    static const int kNoLeap[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    static const int kLeap[] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
    long year = 1, month = 0, mday = 0, hour = 0, minute = 0, second = 0;
    // Values below zero or above 1e6 days skip the arithmetic and print the unset calendar.
    if (value >= 0.0 && value <= 1e6) {
        long day = static_cast<long>(value);
        // The fraction of a day becomes whole seconds, rounded to the nearest. A value of
        // 0.99999999 gives 86400 seconds, which prints as hour 24 of the same day.
        long time = static_cast<long>((value - static_cast<double>(day)) * 86400.0 + 0.5);
        hour = time / 3600;
        minute = (time / 60) % 60;
        second = time % 60;
        day += 693593;
        // Takes off whole 400-year (146097-day), 100-year (36524) and 4-year (1461) cycles, then
        // single years. The clamps to 3 keep the last day of a 400-year cycle in its fourth
        // century, and the last day of a 4-year cycle in its fourth year, which is the leap year.
        long q = day / 146097;
        year += 400 * q;
        day -= q * 146097;
        q = std::min(day / 36524, 3L);
        year += 100 * q;
        day -= q * 36524;
        q = day / 1461;
        year += 4 * q;
        day -= q * 1461;
        q = std::min(day / 365, 3L);
        year += q;
        day -= q * 365;
        const int* calendar =
            year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? kLeap : kNoLeap;
        // Finds the first month whose cumulative end lies past the day of the year; mday counts
        // from 1.
        for (month = 0; month < 12; ++month) {
            if (day < calendar[month + 1]) break;
        }
        mday = day - calendar[month] + 1;
    } else {
        // With month 0 and mday 0, the output reads "01/00/00 00:00:00".
        year = 1900;  // an unset calendar: year field 0, month 0, day 0
    }
    char buffer[64];
    // Only the last two digits of the year are printed, so 1999 and 2099 look alike.
    std::snprintf(buffer, sizeof buffer, "%02ld/%02ld/%02ld %02ld:%02ld:%02ld", month + 1, mday,
                  year % 100, hour, minute, second);
    return buffer;
}

std::string GuidText(const Bytes& raw) {
    if (raw.size() < 16) return {};
    char buffer[64];
    // The first three groups are stored least significant byte first and are printed reversed; the
    // last eight bytes print in the order they are stored.
    std::snprintf(buffer, sizeof buffer,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X%02X%02X}", raw[3],
                  raw[2], raw[1], raw[0], raw[5], raw[4], raw[7], raw[6], raw[8], raw[9], raw[10],
                  raw[11], raw[12], raw[13], raw[14], raw[15]);
    return buffer;
}

// mdb-export reads text as UCS-2: a surrogate becomes "?", and the text ends at a zero character.
std::string ExportText(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c == 0) break;
        std::string piece = c >= 0xD800 && c <= 0xDFFF ? "?" : Utf16ToUtf8(std::u16string(1, c));
        // The limit counts UTF-8 bytes. A character that would cross it is dropped whole, so no
        // multi-byte sequence is cut.
        if (out.size() + piece.size() > kExportTextLimit) break;
        out += piece;
    }
    return out;
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // A quote inside the text is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}
}  // namespace

std::string ExportField(const Column& column, const Value& value) {
    // Yes/No is handled before the null test, so a null Yes/No prints 0 rather than nothing.
    if (column.type == jet::kBoolean) {
        auto* flag = std::get_if<bool>(&value);
        return flag && *flag ? "1" : "0";
    }
    if (IsNull(value)) return {};
    std::string text;
    bool quote = false;
    switch (column.type) {
        case jet::kByte:
        case jet::kInteger:
        case jet::kLong:
            text = std::to_string(std::get<int64_t>(value));
            break;
        case jet::kCurrency:
            text = CurrencyText(std::get<int64_t>(value));
            break;
        case jet::kSingle:
            text = Printf("%.8g", std::get<double>(value));
            break;
        case jet::kDouble:
            text = Printf("%.16g", std::get<double>(value));
            break;
        case jet::kDateTime:
            text = DateText(std::get<double>(value));
            quote = true;
            break;
        case jet::kText:
        case jet::kMemo:
            text = ExportText(std::get<std::u16string>(value));
            quote = true;
            break;
        case jet::kBinary: {
            const Bytes& raw = std::get<Bytes>(value);
            text.assign(raw.begin(), raw.end());
            // Binary text stops at its first zero byte. When there is none, find gives npos and
            // the export limit applies instead.
            text = text.substr(0, std::min(text.find('\0'), kExportTextLimit));
            quote = true;
            break;
        }
        // OLE values print whole, with no limit and zero bytes included.
        case jet::kOle: {
            const Bytes& raw = std::get<Bytes>(value);
            text.assign(raw.begin(), raw.end());
            quote = true;
            break;
        }
        case jet::kGuid:
            text = GuidText(std::get<Bytes>(value));
            quote = true;
            break;
        case jet::kNumeric:
            // Numeric values are printed without quotes, like the other numbers.
            text = NumericText(std::get<Bytes>(value), column.scale);
            break;
        default:
            break;
    }
    // An empty result prints nothing even for a quoted type, so an empty text and a null look
    // alike in the output.
    if (text.empty()) return {};
    return quote ? Quoted(text) : text;
}

void ExportCsv(Table& table, std::ostream& out) {
    const TableDef& def = table.Def();
    for (size_t i = 0; i < def.columns.size(); ++i)
        out << (i ? "," : "") << def.columns[i].name;
    out << '\n';
    // Each row is printed in the column order of the table definition, with the same separators as
    // the header.
    table.Scan([&](const RowId&, const RowReader& row) {
        for (size_t i = 0; i < def.columns.size(); ++i)
            out << (i ? "," : "") << ExportField(def.columns[i], row.Get(i));
        out << '\n';
    });
}

std::vector<std::vector<CsvField>> ParseCsv(std::string_view text) {
    std::vector<std::vector<CsvField>> records;
    std::vector<CsvField> record;
    CsvField field;
    size_t i = 0;
    // This flag is set once a field has content or an opening quote. A quote opens a quoted field
    // only when it is the field's first character; a quote later in an unquoted field is kept as
    // text.
    bool fieldStarted = false;
    auto endField = [&] {
        record.push_back(std::move(field));
        field = {};
        fieldStarted = false;
    };
    auto endRecord = [&] {
        endField();
        records.push_back(std::move(record));
        record.clear();
    };
    while (i < text.size()) {
        char c = text[i];
        // Inside quotes, commas and line breaks are part of the text, and a doubled quote stands
        // for one quote. The loop ends after the closing quote, or at the end of the text when no
        // closing quote comes. Characters after the closing quote fall to the plain branch and are
        // added to the same field.
        if (!fieldStarted && c == '"') {
            field.quoted = true;
            fieldStarted = true;
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field.text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.text += text[i++];
            }
            continue;
        }
        if (c == ',') {
            endField();
            ++i;
        } else if (c == '\n' || c == '\r') {
            endRecord();
            // CR LF counts as one line end, and a lone CR or LF counts as one too. An empty line
            // yields a record with one empty field.
            i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        } else {
            field.text += c;
            fieldStarted = true;
            ++i;
        }
    }
    // Text that ends in a line break gets no extra empty record, and a last line without a line
    // break is still kept.
    if (fieldStarted || !record.empty()) endRecord();
    return records;
}

namespace {
[[noreturn]] void NotA(const char* what, const Column& column, const std::string& text) {
    throw StoreError("\"" + text + "\" is not " + what + " for column " + column.name);
}

double ParseReal(const Column& column, const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // strtod must consume the whole text, so an empty text or trailing characters fail.
    if (text.empty() || *end != '\0') NotA("a number", column, text);
    return value;
}

// "MM/DD/YY HH:MM:SS" as exported (two-digit years: 30-99 are 19xx, 00-29 are 20xx, as Windows
// reads them), or with a four-digit year.
double ParseDate(const Column& column, const std::string& text) {
    DateTime t;
    int consumed = 0;
    // %n stores how many characters the pattern used, and that must be the whole text, so
    // "01/02/03 04:05:06x" fails. sscanf does not count %n in its result of 6.
    if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d%n", &t.month, &t.day, &t.year, &t.hour,
                    &t.minute, &t.second, &consumed) != 6 ||
        static_cast<size_t>(consumed) != text.size())
        NotA("a date", column, text);
    // A year counts as two-digit when exactly two characters lie between the second slash and the
    // space. In "01/02/03 04:05:06" the slashes are at 2 and 5 and the space is at 8, so year 3
    // becomes 2003.
    bool twoDigits = text.find('/', text.find('/') + 1) + 3 == text.find(' ');
    if (twoDigits) t.year += t.year < 30 ? 2000 : 1900;
    if (!IsValidDateTime(t)) NotA("a date", column, text);
    return ToJetDate(t);
}
}  // namespace

Value ImportField(const Column& column, const CsvField& field) {
    const std::string& text = field.text;
    if (column.type == jet::kBoolean) {
        // Both 1 and -1 read as Yes, and an empty field reads as No, which matches the 0 that
        // export prints for a null.
        if (text == "1" || text == "-1" || text == "true" || text == "TRUE") return true;
        if (text.empty() || text == "0" || text == "false" || text == "FALSE") return false;
        NotA("Yes/No", column, text);
    }
    // Any other empty field becomes null, whether it was quoted or not.
    if (text.empty()) return Value{};
    switch (column.type) {
        case jet::kByte:
        case jet::kInteger:
        case jet::kLong: {
            char* end = nullptr;
            // The number is read in base 10 and the whole text must be consumed.
            long long number = std::strtoll(text.c_str(), &end, 10);
            if (*end != '\0') NotA("a whole number", column, text);
            return int64_t{number};
        }
        case jet::kCurrency: {
            // ParseCurrency reads the text directly rather than through a double, so every digit
            // of a large amount survives.
            std::optional<int64_t> amount = ParseCurrency(text);
            if (!amount) NotA("an amount within the Currency range", column, text);
            return *amount;
        }
        case jet::kSingle:
        case jet::kDouble:
            return ParseReal(column, text);
        case jet::kDateTime:
            return ParseDate(column, text);
        case jet::kText:
        case jet::kMemo:
            return Utf8ToUtf16(text);
        case jet::kBinary:
        case jet::kOle:
            // The bytes of the field are taken as they are.
            return Bytes(text.begin(), text.end());
        default:
            throw StoreError("column " + column.name + " has a type this store cannot import");
    }
}

}  // namespace qinghe::store
