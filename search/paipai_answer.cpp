/*
 * Turns the raw bytes of a search answer into item texts in two passes. DocumentText decodes the
 * bytes to UTF-8, makes line ends uniform and refuses any character that XML forbids.
 * DocumentReader then walks that text once, refusing anything that is not well-formed and calling
 * ItemCollector at each start tag, end tag and run of text. ItemCollector numbers every element
 * among its siblings and, for the children of items under the root's fourth child, puts their text
 * into the fields that UsedChildText picks. ReadPaipaiAnswer asks for the items only after the
 * whole read has succeeded.
 */
#include "search/paipai_answer.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "util/gbk.h"

namespace qinghe {

namespace {

// Positions inside the document: the item list is child 4 of the root; the item fields are
// children of an item.
constexpr int kItemListPosition = 4;
// Each depth is an index into ItemCollector's path_, and the open element is at depth d when
// path_.size() is d + 1: the root gives size 1, an item gives size 3 and an item's field gives
// size 4.
enum Depth : size_t { kRootDepth = 0, kItemListDepth = 1, kItemDepth = 2, kFieldDepth = 3 };
// The platform parser's default limit of nested elements; deeper documents are refused.
constexpr size_t kMaxElementDepth = 256;

// It lies above 0x10FFFF, so no code point equals it, and IsXmlChar and both name tests reject it.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// --- Characters --------------------------------------------------------------------------------

// The code point at `pos` (advanced past it), or kInvalid for a malformed, overlong or surrogate
// sequence.
char32_t NextUtf8(std::string_view text, size_t& pos) {
    return NextUtf8Character(text, pos).value_or(kInvalid);
}

// XML 1.0's Char production.
bool IsXmlChar(char32_t c) {
    // Refuses the other C0 controls, the surrogate range and U+FFFE and U+FFFF, so for example 0x1
    // or a lone 0xD800 fails.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsNameStartChar(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
    // Adds digits, '-', '.', U+00B7 and the combining ranges, which may follow but not begin a
    // name. A colon also passes, and PrefixOf splits qualified names later.
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsSpace(char c) {
    // Only the four XML white-space characters, whatever the locale; std::isspace would also
    // accept form feed and vertical tab.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// --- Encodings ---------------------------------------------------------------------------------

std::string Lowercase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsGbkName(std::string_view lowerName) {
    return lowerName == "gbk" || lowerName == "gb2312" || lowerName == "gb18030" ||
           lowerName == "cp936";
}

// The value of `encoding="…"` in a leading XML declaration, if there is one.
std::optional<std::string_view> DeclaredEncoding(std::string_view bytes, size_t& valueStart) {
    // The search stops at the first "?>", or covers everything when there is none. For <?xml
    // version='1.0' encoding='GBK'?> the value is GBK, and valueStart is the index of its G.
    std::string_view head = bytes.substr(0, bytes.find("?>"));
    if (!head.starts_with("<?xml")) return std::nullopt;
    size_t key = head.find("encoding");
    if (key == std::string_view::npos) return std::nullopt;
    size_t quote = head.find_first_of("\"'", key);
    if (quote == std::string_view::npos) return std::nullopt;
    size_t end = head.find(head[quote], quote + 1);
    if (end == std::string_view::npos) return std::nullopt;
    // valueStart is written only on success. DocumentText uses it to convert from the name onward
    // while keeping the declaration's earlier bytes.
    valueStart = quote + 1;
    return head.substr(valueStart, end - valueStart);
}

// UTF-16 bytes in the given order as UTF-8, or nothing when they are not whole UTF-16 text.
std::optional<std::string> Utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2) return std::nullopt;
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        // In little-endian order the second byte of each pair is the high one, so bytes 0x41 0x00
        // give the unit 0x0041.
        auto high = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
        auto low = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
        units[i] = static_cast<char16_t>(high << 8 | low);
    }
    std::string utf8;
    utf8.reserve(bytes.size());
    for (size_t pos = 0; pos < units.size();) {
        std::optional<char32_t> c = NextUtf16Character(units, pos);
        // A unit that NextUtf16Character cannot decode rejects the whole text instead of being
        // dropped or replaced.
        if (!c) return std::nullopt;
        AppendUtf8(utf8, *c);
    }
    return utf8;
}

// The document as UTF-8 text with its line ends made "\n", or nothing when its bytes are not text
// in an encoding the reader knows. A byte-order mark decides the encoding; without one the
// declaration does (GBK and its aliases are converted, PaiPai's own answers are GBK), and UTF-8 is
// the default. The declaration keeps naming the original encoding; the parser does not look again.
std::optional<std::string> DocumentText(std::string_view bytes) {
    std::string text;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        text = bytes.substr(3);
    } else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        auto utf8 = Utf16BytesToUtf8(bytes.substr(2), bytes[0] == '\xFE');
        if (!utf8) return std::nullopt;
        text = std::move(*utf8);
    } else {
        size_t valueStart = 0;
        std::optional<std::string_view> encoding = DeclaredEncoding(bytes, valueStart);
        std::string name = encoding ? Lowercase(*encoding) : "utf-8";
        if (IsGbkName(name)) {
            // The bytes before the encoding name are copied as they are, since GBK and UTF-8 share
            // ASCII; everything from the name onward goes through GbkToUtf8.
            text = bytes.substr(0, valueStart);
            text += GbkToUtf8(bytes.substr(valueStart));
        } else if (name == "utf-8" || name == "utf8") {
            text = bytes;
        } else {
            return std::nullopt;
        }
    }

    std::string normalised;
    normalised.reserve(text.size());
    // Every code point is decoded and checked, so the reader sees only valid UTF-8 made of XML
    // characters. For example, "a\r\nb\rc" becomes "a\nb\nc": a lone "\r" and the "\r\n" pair each
    // give one "\n".
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        const char32_t c = NextUtf8(text, pos);
        if (c == kInvalid || !IsXmlChar(c)) return std::nullopt;
        if (c == '\r') {
            normalised += '\n';
            if (pos < text.size() && text[pos] == '\n') ++pos;
        } else {
            normalised.append(text, start, pos - start);
        }
    }
    return normalised;
}

// --- The document's items ----------------------------------------------------------------------

void StoreField(PaipaiItemTexts& item, int position, std::string&& text) {
    if (std::string* field = UsedChildText(item, position)) *field = std::move(text);
}

// Keeps the child position of each open element and collects the texts of the used fields (a
// field's text is all the text inside it, its descendants' included).
class ItemCollector {
  public:
    // Positions are numbered per parent: siblingCounts_ at the new element's depth counts the
    // children already seen under the open parent, and the new element takes the next number. For
    // the fourteenth child of the second child of the root's fourth child, path_ becomes [1, 4, 2,
    // 14].
    void ElementStarted() {
        if (siblingCounts_.size() <= path_.size()) siblingCounts_.resize(path_.size() + 1, 0);
        path_.push_back(++siblingCounts_[path_.size()]);
        // Grows again for the new element's own children. Their count restarts at zero so that
        // numbers left by an earlier sibling's children do not carry over.
        if (siblingCounts_.size() <= path_.size()) siblingCounts_.resize(path_.size() + 1, 0);
        siblingCounts_[path_.size()] = 0;

        // A path_ of size 2 means a child of the root; Items needs at least four of these.
        if (path_.size() == kItemListDepth + 1) ++rootChildren_;
        // Every child of the item list starts an item, even one that has none of the used fields;
        // that item's texts stay empty.
        if (InsideItemList() && path_.size() == kItemDepth + 1) items_.emplace_back();
        // Only a field at exactly this depth clears the text; elements nested inside the field
        // keep adding to the same text.
        if (InsideField() && path_.size() == kFieldDepth + 1) fieldText_.clear();
    }

    void ElementEnded() {
        // items_.back() exists because InsideField holds only below a child of the item list, and
        // starting that child added an item. path_.back() is the field's position among the item's
        // children.
        if (InsideField() && path_.size() == kFieldDepth + 1)
            StoreField(items_.back(), path_.back(), std::move(fieldText_));
        path_.pop_back();
    }

    void Text(std::string_view text) {
        // Text that sits directly inside an item or the list, such as the white space between
        // fields, is not inside a field and is ignored.
        if (InsideField()) fieldText_ += text;
    }

    std::vector<PaipaiItemTexts> Items() && {
        if (rootChildren_ < kItemListPosition) return {};
        return std::move(items_);
    }

  private:
    bool InsideItemList() const {
        return path_.size() > kItemListDepth && path_[kItemListDepth] == kItemListPosition;
    }
    bool InsideField() const { return InsideItemList() && path_.size() > kFieldDepth; }

    std::vector<int> path_;           // child positions from the root down to the open element
    std::vector<int> siblingCounts_;  // per depth: child elements seen so far under the open parent
    int rootChildren_ = 0;
    std::vector<PaipaiItemTexts> items_;
    // The text of the field being read; it is cleared when a field starts and moved into the item
    // when the field ends.
    std::string fieldText_;
};

// A strict reader of an XML 1.0 document with namespaces, without a document type declaration,
// passing elements and character data to the collector. Every method returns false as soon as the
// document proves not well-formed.
class DocumentReader {
  public:
    DocumentReader(std::string_view text, ItemCollector& collector)
        : text_(text), collector_(collector) {}

    // A declaration is read only at the very first byte, and only when "<?xml" is followed by
    // white space. Otherwise a leading "<?xml…" reaches ProcessingInstruction, which refuses the
    // target xml, while "<?xml-stylesheet" passes as an instruction.
    bool Read() {
        if (At("<?xml") && pos_ + 5 < text_.size() && IsSpace(text_[pos_ + 5]) && !XmlDeclaration())
            return false;
        // Exactly one root element, with comments, instructions and space around it. A second root
        // stops the trailing Miscellany at its "<", so the length check below fails.
        if (!Miscellany() || !At("<") || !Element() || !Miscellany()) return false;
        return pos_ == text_.size();
    }

  private:
    bool At(std::string_view s) const { return text_.substr(pos_).starts_with(s); }
    bool Take(std::string_view s) {
        if (!At(s)) return false;
        pos_ += s.size();
        return true;
    }
    bool SkipSpace() {
        const size_t start = pos_;
        while (pos_ < text_.size() && IsSpace(text_[pos_]))
            ++pos_;
        return pos_ > start;
    }

    std::optional<std::string_view> Name() {
        const size_t start = pos_;
        size_t next = pos_;
        if (pos_ >= text_.size() || !IsNameStartChar(NextUtf8(text_, next))) return std::nullopt;
        pos_ = next;
        while (pos_ < text_.size()) {
            next = pos_;
            if (!IsNameChar(NextUtf8(text_, next))) break;
            pos_ = next;
        }
        return text_.substr(start, pos_ - start);
    }

    // A quoted value up to its closing quote; `valid` checks the value.
    template <typename Valid>
    std::optional<std::string_view> Quoted(Valid valid) {
        if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\''))
            return std::nullopt;
        const char quote = text_[pos_++];
        const size_t end = text_.find(quote, pos_);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view value = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        if (!valid(value)) return std::nullopt;
        return value;
    }

    bool Equals() {
        SkipSpace();
        if (!Take("=")) return false;
        SkipSpace();
        return true;
    }

    // <?xml version="1.x" encoding="…" standalone="yes|no"?>
    bool XmlDeclaration() {
        pos_ += 5;
        const auto pseudoAttribute = [&](std::string_view name, auto valid) {
            const size_t start = pos_;
            // An absent pseudo-attribute gives no value and restores pos_, so the space before the
            // next one can still be read. A present one gives whether its value is well-formed.
            if (!SkipSpace() || !Take(name)) {
                pos_ = start;
                return std::optional<bool>();  // absent
            }
            return std::optional<bool>(Equals() && Quoted(valid).has_value());
        };
        const auto version = [](std::string_view v) {
            return v.size() > 2 && v.starts_with("1.") &&
                   std::all_of(v.begin() + 2, v.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        const auto encodingName = [](std::string_view v) {
            return !v.empty() && std::isalpha(static_cast<unsigned char>(v[0])) &&
                   std::all_of(v.begin(), v.end(), [](char c) {
                       return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' ||
                              c == '-';
                   });
        };
        const auto yesOrNo = [](std::string_view v) { return v == "yes" || v == "no"; };
        // The order is fixed: version must be present and valid, while encoding and standalone may
        // be absent but not malformed. For <?xml version="1.0" standalone="yes"?> the encoding is
        // absent and standalone gives true; version "1." fails because no digit follows the dot.
        if (pseudoAttribute("version", version) != true) return false;
        if (pseudoAttribute("encoding", encodingName) == false) return false;
        if (pseudoAttribute("standalone", yesOrNo) == false) return false;
        SkipSpace();
        return Take("?>");
    }

    // Comments, processing instructions and white space; a document type declaration is refused.
    bool Miscellany() {
        for (;;) {
            SkipSpace();
            if (At("<!--")) {
                if (!Comment()) return false;
            } else if (At("<?")) {
                if (!ProcessingInstruction()) return false;
            } else {
                // Stops at the first thing that is not space, a comment or an instruction. It
                // fails only on "<!", which here is a document type declaration or a CDATA section
                // outside the root.
                return !At("<!");
            }
        }
    }

    bool Comment() {
        pos_ += 4;
        const size_t end = text_.find("--", pos_);
        // The first "--" must begin the closing "-->", so a "--" inside a comment fails; "<!-- a
        // -- b -->" is refused.
        if (end == std::string_view::npos || text_.substr(end, 3) != "-->") return false;
        pos_ = end + 3;
        return true;
    }

    bool ProcessingInstruction() {
        pos_ += 2;
        std::optional<std::string_view> target = Name();
        // The target xml is reserved in any letter case, and the target must be followed by "?>"
        // or by white space: "<?pi?>" and "<?pi data?>" pass, but "<?pi!x?>" does not.
        if (!target || Lowercase(*target) == "xml") return false;
        if (!At("?>") && !SkipSpace()) return false;
        const size_t end = text_.find("?>", pos_);
        if (end == std::string_view::npos) return false;
        pos_ = end + 2;
        return true;
    }

    // &name; or &#…; at pos_, appended to `out` as UTF-8.
    bool Reference(std::string& out) {
        ++pos_;
        const size_t end = text_.find(';', pos_);
        if (end == std::string_view::npos) return false;
        std::string_view body = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        if (body.starts_with('#')) {
            const bool hex = body.starts_with("#x");
            std::string_view digits = body.substr(hex ? 2 : 1);
            if (digits.empty()) return false;
            char32_t c = 0;
            for (char d : digits) {
                int value = std::isdigit(static_cast<unsigned char>(d)) ? d - '0'
                            : hex && std::isxdigit(static_cast<unsigned char>(d))
                                ? std::tolower(static_cast<unsigned char>(d)) - 'a' + 10
                                : -1;
                if (value < 0) return false;
                // Only a lowercase x marks hexadecimal, so "&#X41;" is read as decimal and fails
                // on the X. "&#x41;" accumulates 4 × 16 + 1 = 65, which is 'A'.
                c = c * (hex ? 16 : 10) + static_cast<char32_t>(value);
                // Checked after each digit so that c cannot wrap: "&#1114112;" reaches 0x110000
                // and fails.
                if (c > 0x10FFFF) return false;
            }
            if (!IsXmlChar(c)) return false;
            AppendUtf8(out, c);
            return true;
        }
        static constexpr std::pair<std::string_view, char> kPredefined[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
        for (const auto& [name, c] : kPredefined) {
            if (body == name) {
                out += c;
                return true;
            }
        }
        return false;
    }

    // An attribute value: no "<", and every "&" starts a known reference.
    bool ValidAttributeValue(std::string_view value) {
        if (value.find('<') != std::string_view::npos) return false;
        std::string ignored;
        // A second reader runs over the value only to reuse Reference. The resolved text is
        // discarded, since attribute values never reach the collector.
        DocumentReader inner(value, collector_);
        while ((inner.pos_ = value.find('&', inner.pos_)) != std::string_view::npos) {
            if (!inner.Reference(ignored)) return false;
        }
        return true;
    }

    // The prefix of a qualified name ("" when it has none); false for a malformed one.
    static bool PrefixOf(std::string_view name, std::string_view& prefix) {
        // "a:b" gives the prefix a, while ":b", "a:", "a:b:c" and "a:1" are malformed.
        const size_t colon = name.find(':');
        prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
        if (colon == std::string_view::npos) return true;
        std::string_view local = name.substr(colon + 1);
        size_t first = 0;
        return colon > 0 && !local.empty() && local.find(':') == std::string_view::npos &&
               IsNameStartChar(NextUtf8(local, first));
    }

    bool PrefixDeclared(std::string_view prefix) const {
        // xml is bound without a declaration. Any other prefix must be in declaredPrefixes_, which
        // holds the prefixes of the open elements and of the tag being read.
        return prefix.empty() || prefix == "xml" ||
               std::find(declaredPrefixes_.begin(), declaredPrefixes_.end(), prefix) !=
                   declaredPrefixes_.end();
    }

    // The start tag at pos_ ("<" seen); fills the element's name and whether it is empty.
    bool StartTag(std::string_view& name, bool& empty) {
        ++pos_;
        std::optional<std::string_view> elementName = Name();
        if (!elementName) return false;
        name = *elementName;
        std::vector<std::string_view> attributes;
        for (;;) {
            const bool spaced = SkipSpace();
            if (Take("/>")) {
                empty = true;
                break;
            }
            if (Take(">")) {
                empty = false;
                break;
            }
            std::optional<std::string_view> attribute;
            // An attribute must be separated by space from the element name and from the attribute
            // before it, so "<a b='1'c='2'>" fails.
            if (!spaced || !(attribute = Name()) || !Equals()) return false;
            std::optional<std::string_view> value =
                Quoted([this](std::string_view v) { return ValidAttributeValue(v); });
            if (!value) return false;
            if (std::find(attributes.begin(), attributes.end(), *attribute) != attributes.end())
                return false;
            attributes.push_back(*attribute);
            // Declarations are collected before any prefix is checked, so a tag may use a prefix
            // it declares itself, whatever the attribute order. An empty declared value is
            // refused.
            if (attribute->starts_with("xmlns:")) {
                if (value->empty()) return false;
                declaredPrefixes_.push_back(attribute->substr(6));
            }
        }
        std::string_view prefix;
        if (!PrefixOf(name, prefix) || !PrefixDeclared(prefix)) return false;
        for (std::string_view attribute : attributes) {
            if (!PrefixOf(attribute, prefix) || (prefix != "xmlns" && !PrefixDeclared(prefix)))
                return false;
        }
        return true;
    }

    // The element starting at pos_ and everything in it, without recursion.
    bool Element() {
        // An explicit stack replaces recursion, so nesting uses heap memory instead of the call
        // stack. Each entry keeps the name that its end tag must repeat, and the size of
        // declaredPrefixes_ before its start tag, which limits its prefix declarations to its own
        // content.
        struct Open {
            std::string_view name;
            size_t prefixesBefore;
        };
        std::vector<Open> open;
        do {
            if (At("</")) {
                if (open.empty()) return false;
                pos_ += 2;
                std::optional<std::string_view> name = Name();
                SkipSpace();
                if (!name || *name != open.back().name || !Take(">")) return false;
                declaredPrefixes_.resize(open.back().prefixesBefore);
                open.pop_back();
                collector_.ElementEnded();
            } else if (At("<!--")) {
                if (!Comment()) return false;
            } else if (At("<?")) {
                if (!ProcessingInstruction()) return false;
            } else if (Take("<![CDATA[")) {
                const size_t end = text_.find("]]>", pos_);
                if (end == std::string_view::npos) return false;
                collector_.Text(text_.substr(pos_, end - pos_));
                pos_ = end + 3;
            } else if (At("<")) {
                const size_t prefixesBefore = declaredPrefixes_.size();
                std::string_view name;
                bool empty = false;
                // The new element would sit at depth open.size() + 1, counting the root as 1, so
                // the 257th level of nesting fails.
                if (!StartTag(name, empty) || open.size() + 1 > kMaxElementDepth) return false;
                collector_.ElementStarted();
                if (empty) {
                    // An empty element gets both notifications, so the collector still counts it
                    // as a child.
                    declaredPrefixes_.resize(prefixesBefore);
                    collector_.ElementEnded();
                } else {
                    open.push_back({name, prefixesBefore});
                }
            } else if (!CharacterData()) {
                return false;
            }
        } while (!open.empty() && pos_ < text_.size());
        return open.empty();
    }

    // Text up to the next markup, with its references resolved; "]]>" may not appear in it.
    bool CharacterData() {
        std::string data;
        while (pos_ < text_.size() && text_[pos_] != '<') {
            if (text_[pos_] == '&') {
                if (!Reference(data)) return false;
                continue;
            }
            const size_t end = std::min(text_.find_first_of("<&", pos_), text_.size());
            std::string_view piece = text_.substr(pos_, end - pos_);
            // Pieces end at "<" or "&", so any "]]>" in the raw text lies wholly inside one piece.
            // For example, "a&amp;b" gives a, then &, then b, as the data "a&b".
            if (piece.find("]]>") != std::string_view::npos) return false;
            data += piece;
            pos_ = end;
        }
        collector_.Text(data);
        return true;
    }

    std::string_view text_;
    size_t pos_ = 0;
    ItemCollector& collector_;
    std::vector<std::string_view> declaredPrefixes_;
};

}  // namespace

std::vector<PaipaiItemTexts> ReadPaipaiAnswer(std::string_view bytes) {
    if (bytes.empty()) return {};
    std::optional<std::string> text = DocumentText(bytes);
    if (!text) return {};
    ItemCollector collector;
    if (!DocumentReader(*text, collector).Read()) return {};
    return std::move(collector).Items();
}

}  // namespace qinghe
