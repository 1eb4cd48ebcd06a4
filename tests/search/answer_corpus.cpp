/*
 * Builds the corpus of search answers, each paired with the number of items a reader must find and
 * the first item's title. Item and Answer assemble documents as strings. Answer makes a root whose
 * fourth child is the item list. Item makes children numbered f1, f2…, with fixed texts at
 * positions 2, 13, 14, 26, 29 and 33. Utf16, Utf8ToGbk and Nested re-encode or deepen these
 * strings for the encoding and depth cases. FixtureText loads the two stored sandbox answers.
 * AnswerCases lists well-formed documents first, then broken or refused ones that must give no
 * items.
 */
#include "tests/search/answer_corpus.h"

#include <fstream>
#include <sstream>

#include "util/gbk.h"

namespace qinghe::testing {

namespace {

// Default declaration for Answer; passing an empty one leaves the document undeclared, so another
// can be put in front.
constexpr char kUtf8Declaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// An item with `count` children named f1…fN whose text is "vN", except the used positions.
std::string Item(int count, const std::string& title) {
    std::string xml = "<item>";
    // Positions start at 1, so Item(33, …) ends with f33, the last position given a fixed text.
    for (int i = 1; i <= count; ++i) {
        std::string text = "v" + std::to_string(i);
        // The &amp; is an entity reference that a conformant reader turns into a plain ampersand.
        if (i == 2) text = "http://shop.example/i?id=7&amp;outInfo=123";
        if (i == 13) text = "http://img.example/7.jpg";
        // Child 14 carries the title the cases compare with firstTitle; it goes in unescaped, so
        // callers may pass CDATA, references or other markup.
        if (i == 14) text = title;
        if (i == 26) text = "3001.5";
        if (i == 29) text = "12345";
        if (i == 33) text = "17";
        xml += "<f" + std::to_string(i) + ">" + text + "</f" + std::to_string(i) + ">";
    }
    return xml + "</item>";
}

// Three fixed children come before the list, which makes the list the root's fourth child.
std::string Answer(const std::string& items, const std::string& declaration = kUtf8Declaration) {
    return declaration + "<root><errorCode>0</errorCode><errorMessage/><total>2</total><list>" +
           items + "</list><more>x</more></root>";
}

// UTF-16 with its byte-order mark (the texts here are all in the Basic Multilingual Plane).
std::string Utf16(const std::string& utf8, bool bigEndian) {
    // The byte-order mark is FE FF for big-endian and FF FE for little-endian.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (size_t i = 0; i < utf8.size();) {
        auto b = [&](size_t k) { return static_cast<unsigned char>(utf8[i + k]); };
        unsigned unit;
        if (b(0) < 0x80) {
            unit = b(0), i += 1;
        } else if (b(0) < 0xE0) {
            // For example § is C2 A7: (0x02 << 6) | 0x27 = 0xA7.
            unit = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F), i += 2;
        } else {
            // For example 零 is E9 9B B6: (0x9 << 12) | (0x1B << 6) | 0x36 = 0x96F6.
            unit = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F), i += 3;
        }
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        // 0x96F6 becomes 96 F6 big-endian and F6 96 little-endian.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// Under the root, Nested(n) makes the document n + 1 elements deep: Nested(255) gives 256 and
// Nested(256) gives 257.
std::string Nested(int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<d>";
        close += "</d>";
    }
    return open + close;
}

// Binary mode keeps the stored bytes, line ends included, exactly as they are on disk.
std::string FixtureText(const char* name) {
    std::ifstream file(std::string(QINGHE_FIXTURES_DIR) + "/paipai/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::string SandboxAnswer() {
    return FixtureText("sandbox_answer.xml");
}
std::string SandboxErrorAnswer() {
    return FixtureText("sandbox_error.xml");
}

std::vector<AnswerCase> AnswerCases() {
    // Undeclared, so gbkDeclared can put each GBK-family declaration in front.
    const std::string snacks = Answer(Item(33, "零食大礼包"), "");
    const auto gbkDeclared = [&](const std::string& declaration) {
        // Declaration and document are converted together, so the title becomes GBK bytes while
        // the ASCII markup keeps its bytes.
        return Utf8ToGbk(declaration + snacks);
    };
    const std::string one = Item(33, "t");
    // Root children 1–3 and the list with one item, for documents built around them.
    const std::string head = "<r><a/><b/><c/><list>" + one + "</list>";
    // § is the only non-ASCII text, so its little-endian unit A7 00 is the first such byte pair
    // after the byte-order mark.
    std::string loneSurrogate = Utf16(Answer(Item(33, "§"), ""), false);
    // Writing 00 D8 there makes the unit 0xD800, a high surrogate with no low surrogate after it.
    loneSurrogate.replace(loneSurrogate.find(std::string("\xA7\0", 2)), 2, "\x00\xD8", 2);
    // Each case gives its name, its bytes, the expected item count and, when items are expected,
    // the first title.
    return {
        // Well-formed answers.
        {"sandbox answer", SandboxAnswer(), 40, "秋冬新款女装 加厚羽绒服 韩版 潮"},
        {"sandbox error document", SandboxErrorAnswer(), 0},
        {"two items, one in CDATA",
         Answer(Item(33, "春季连衣裙 女装") + Item(40, "<![CDATA[A&B]]>")), 2, "春季连衣裙 女装"},
        {"short items", Answer("<item><a/><b>lin<i>k</i></b></item><item/>"), 2, ""},
        {"empty item list", Answer(""), 0},
        {"no declaration", Answer(one, ""), 1, "t"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + Answer(one), 1, "t"},
        {"GBK", gbkDeclared("<?xml version=\"1.0\" encoding=\"GBK\"?>"), 1, "零食大礼包"},
        {"gb2312 in single quotes", gbkDeclared("<?xml version='1.0' encoding='gb2312'?>"), 1,
         "零食大礼包"},
        {"GB18030, standalone",
         gbkDeclared("<?xml version=\"1.0\" encoding=\"GB18030\" "
                     "standalone=\"yes\"?>"),
         1, "零食大礼包"},
        {"UTF-16 little-endian", Utf16(Answer(Item(33, "零食大礼包"), ""), false), 1, "零食大礼包"},
        {"UTF-16 big-endian", Utf16(Answer(Item(33, "零食大礼包"), ""), true), 1, "零食大礼包"},
        {"references", Answer(Item(33, "&lt;&#x4E2D;&#25991;&amp;&quot;&apos;&gt;")), 1,
         "<中文&\"'>"},
        {"line ends become line feeds", Answer(Item(33, "a\r\nb\rc&#13;")), 1, "a\nb\nc\r"},
        {"comments and instructions inside a title", Answer(Item(33, "a<!-- b -->c<?note d?>e")), 1,
         "ace"},
        {"attributes, namespaces, markup around the root",
         "<!-- c --><?pi x?>\n<r xmlns:p=\"urn:x\" p:k='1' k=\"&amp;\"><p:a/><b/><c/><list>" + one +
             "</list></r>\n<!-- end -->\n",
         1, "t"},
        {"256 elements deep", head + Nested(255) + "</r>", 1, "t"},
        // Broken or refused documents: no items, whatever came before the fault.
        {"empty", "", 0},
        {"not XML", "<html><body>502 Bad Gateway", 0},
        {"plain text", "ok", 0},
        {"error document with three children", "<err><code>1</code><msg>sign</msg><x/></err>", 0},
        {"broken off", Answer(one).substr(0, 120), 0},
        {"broken off after the list", Answer(one).substr(0, Answer(one).size() - 8), 0},
        {"tags crossed", head + "<x><y></x></y></r>", 0},
        {"second root", head + "</r><r/>", 0},
        {"text after the root", head + "</r>tail", 0},
        {"document type", "<!DOCTYPE r [<!ENTITY e \"t\">]>" + head + "</r>", 0},
        {"unknown entity", head + "<x>&nbsp;</x></r>", 0},
        {"reference to no character", head + "<x>&#0;</x></r>", 0},
        {"reference without its semicolon", head + "<x>&amp</x></r>", 0},
        {"control character", head + "<x>\x01</x></r>", 0},
        {"invalid UTF-8", head + "<x>\xC3\x28</x></r>", 0},
        {"GBK bytes declared as UTF-8", Utf8ToGbk(Answer(Item(33, "零食"))), 0},
        {"encoding the reader does not know",
         "<?xml version=\"1.0\" encoding=\"big5\"?>" + head + "</r>", 0},
        {"declaration not first", " <?xml version=\"1.0\"?>" + head + "</r>", 0},
        {"declaration without a version", "<?xml encoding=\"utf-8\"?>" + head + "</r>", 0},
        {"end of CDATA in text", head + "<x>a]]>b</x></r>", 0},
        {"double hyphen in a comment", head + "<!-- a -- b --></r>", 0},
        {"less-than in an attribute", "<r k=\"<\"><a/><b/><c/><list>" + one + "</list></r>", 0},
        {"attribute given twice", "<r k=\"1\" k=\"2\"><a/><b/><c/><list>" + one + "</list></r>", 0},
        {"undeclared prefix", head + "<p:x/></r>", 0},
        {"attribute without quotes", "<r k=1><a/><b/><c/><list>" + one + "</list></r>", 0},
        {"257 elements deep", head + Nested(256) + "</r>", 0},
        {"lone surrogate in UTF-16", loneSurrogate, 0},
    };
}

}  // namespace qinghe::testing
