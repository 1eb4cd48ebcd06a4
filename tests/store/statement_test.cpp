// The statement language: exactly the client's shapes are accepted, everything else is refused with
// a reason; quoting keeps spliced values inside their literal; like and pinyin order.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "store/collation.h"
#include "store/statement.h"
#include "store/text.h"
#include "util/gbk.h"

namespace qinghe::store {
namespace {

// Every shape the client sends must parse. That covers double-quoted values, keywords in any case,
// optional spaces around operators, conditions joined by and, like, and order by with or without a
// direction. It also covers in-lists with uneven spacing and numbers, including a negative one.
TEST(Statement, AcceptsTheClientsSourcesAndStatements) {
    const char* sources[] = {
        "lc_mocang where username=\"Administrator\"",
        "list_mocang where url=\"http://buy.example/item?id=1&a=b\"",
        "list_mocang where username=\"12345\"",
        "list_mocang where username=\"12345\" and zc=false",
        "list_mocang where username=\"12345\" and zc=true",
        "list_mocang where username=\"12345\" and zc=true and zc=false",
        "list_mocang where username=\"12345\" and title like \"%女装%\"",
        "list_mocang where username=\"12345\" and zc=true and title like \"%a%\" order by title "
        "asc",
        "list_mocang where username=\"12345\" order by q1 desc",
        "list_mocang where username=\"12345\" order by q2 asc",
        "list_mocang where username=\"12345\" order by q3 desc",
        "list_mocang where username=\"12345\" order by sc asc",
        "LIST_MOCANG WHERE USERNAME = \"1\" AND ZC <> TRUE ORDER BY TITLE DESC",
        "list_mocang",
        "list_mocang where url in (\"http://a\")",
        "list_mocang where url IN(\"a\",\"b\" , \"c\") and username=\"1\"",
        "list_mocang where id in (1, 2, -3) order by title",
    };
    // ParseSource takes the table-and-filter text used for reads, without select. Write statements
    // go through ParseStatement.
    for (const char* source : sources)
        EXPECT_NO_THROW(ParseSource(source)) << source;
    // An update sets one column, and a delete may be written with or without *; each has a where.
    // Double spaces and mixed case are accepted.
    const char* statements[] = {
        "update  list_mocang set zc=true where id=7",
        "delete * from list_mocang where id=7",
        "delete * from list_mocang where zc<>true",
        "Delete From list_mocang Where id = -3",
    };
    for (const char* statement : statements)
        EXPECT_NO_THROW(ParseStatement(statement)) << statement;

    // Conditions keep their written order: username, zc, title.
    Source source = ParseSource(
        "list_mocang where username=\"12345\" and zc=true and title like \"%女装%\" order by q1 "
        "desc");
    EXPECT_EQ(source.table, "list_mocang");
    ASSERT_EQ(source.where.size(), 3u);
    EXPECT_EQ(source.where[1].column, "zc");
    EXPECT_EQ(source.where[1].value.kind, Literal::Kind::kBoolean);
    EXPECT_TRUE(source.where[1].value.flag);
    EXPECT_EQ(source.where[2].op, Condition::Operator::kLike);
    // The like pattern is kept as written, percent signs included, in UTF-16.
    EXPECT_EQ(source.where[2].value.text, u"%女装%");
    ASSERT_TRUE(source.order);
    EXPECT_EQ(source.order->column, "q1");
    EXPECT_FALSE(source.order->ascending);

    // at(0) throws instead of reading past an empty where list.
    Statement update = ParseStatement("update  list_mocang set zc=true where id=12");
    EXPECT_EQ(update.kind, Statement::Kind::kUpdate);
    EXPECT_EQ(update.setColumn, "zc");
    EXPECT_EQ(update.where.at(0).value.number, 12);
}

TEST(Statement, RefusesEverythingElseWithAReason) {
    // These are refused: select syntax, single quotes, or, operators such as >, a number as a like
    // pattern, and an unclosed quote. So are a second statement after a semicolon, a comment, two
    // adjacent literals, an empty order by, parentheses, bracketed names, malformed in-lists and
    // the empty text.
    const char* sources[] = {
        "select * from list_mocang",
        "list_mocang where url='x'",
        "list_mocang where id=1 or id=2",
        "list_mocang where id>1",
        "list_mocang where title like 5",
        "list_mocang where title like \"x",
        "list_mocang; delete * from list_mocang where zc<>true",
        "list_mocang where username=\"a\" -- comment",
        "list_mocang where username=\"a\" \"b\"",
        "list_mocang order by",
        "list_mocang where (id=1)",
        "[list_mocang] where id=1",
        "list_mocang where url in ()",
        "list_mocang where url in (\"a\",)",
        "list_mocang where url in \"a\"",
        "list_mocang where url in (\"a\"",
        "list_mocang where url in (\"a\" \"b\")",
        "",
    };
    for (const char* source : sources) {
        try {
            ParseSource(source);
            ADD_FAILURE() << "accepted " << source;
        } catch (const StoreError& error) {
            // A refusal must carry "cannot understand" in its message, not just be some
            // StoreError.
            EXPECT_NE(std::string(error.what()).find("cannot understand"), std::string::npos)
                << error.what();
        }
    }
    // A write is refused when it lacks a where (which would touch every row), sets two columns, is
    // another kind of statement, or ends after and.
    const char* statements[] = {
        "delete * from list_mocang",       // no condition: every row
        "update list_mocang set zc=true",  // no condition
        "update list_mocang set zc=true, sc=1 where id=1",
        "insert into list_mocang values (1)",
        "drop table list_mocang",
        "delete * from list_mocang where id=1 and",
    };
    // Here only the exception type is checked.
    for (const char* statement : statements)
        EXPECT_THROW(ParseStatement(statement), StoreError) << statement;
}

TEST(Statement, QuotedValuesCannotChangeTheStatement) {
    struct Case {
        const char* value;
    } cases[] = {{"x\" or \"1\"=\"1"}, {"\""}, {"\"\""}, {"a\" and zc=true and title like \"%"},
                 {"普通用户"},         {""}};
    for (const Case& c : cases) {
        // Each value spliced in through QuoteText must come back as the text of the single
        // condition, unchanged. No condition or order may be added, even when the value holds
        // quotes, and, like, or is empty.
        std::string text = "lc_mocang where username=" + QuoteText(c.value);
        Source source = ParseSource(text);
        ASSERT_EQ(source.where.size(), 1u) << text;
        EXPECT_EQ(Utf16ToUtf8(source.where[0].value.text), c.value) << text;
        EXPECT_FALSE(source.order);
    }
    // QuoteText doubles each quote inside and wraps the result in quotes; the parser reads doubled
    // quotes as one quote of text.
    EXPECT_EQ(QuoteText("x\" or \"1\"=\"1"), "\"x\"\" or \"\"1\"\"=\"\"1\"");
    EXPECT_EQ(QuoteText("Administrator"), "\"Administrator\"");
}

// % matches any run, even an empty one; _ matches exactly one character; case is ignored. Brackets
// are plain characters, an empty pattern matches only empty text, and %% also matches the empty
// text.
TEST(Collation, LikeUsesPercentAndUnderscoreAndIgnoresCase) {
    struct Case {
        std::u16string text, pattern;
        bool match;
    } cases[] = {
        {u"韩版女装连衣裙", u"%女装%", true},
        {u"女装", u"%女装%", true},
        {u"男装", u"%女装%", false},
        {u"Nike Shoes", u"%nike%", true},
        {u"abc", u"a_c", true},
        {u"abbc", u"a_c", false},
        {u"abc", u"abc", true},
        {u"abcd", u"abc", false},
        {u"", u"%", true},
        {u"", u"%%", true},
        {u"a", u"", false},
        {u"[x]", u"[x]", true},
        {u"50%off", u"%50%%", true},
        {u"aXbXc", u"%x%x%", true},
    };
    // The text comes first and the pattern second.
    for (const Case& c : cases)
        EXPECT_EQ(Like(c.text, c.pattern), c.match)
            << Utf16ToUtf8(c.text) << " like " << Utf16ToUtf8(c.pattern);
}

TEST(Collation, ChineseOrderIsPinyinForCommonCharacters) {
    // a (阿), ba (八), cai (菜), da (大), nv (女), zhong (中): GBK level-1 order.
    std::vector<std::u16string> pinyin = {u"阿", u"八", u"菜", u"大", u"女装", u"中"};
    // Each key must sort strictly below the next one in the list. SortKey returns bytes that
    // compare as strings.
    for (size_t i = 0; i + 1 < pinyin.size(); ++i)
        EXPECT_LT(SortKey(jet::kSortChinesePrc, pinyin[i]),
                  SortKey(jet::kSortChinesePrc, pinyin[i + 1]))
            << Utf16ToUtf8(pinyin[i]);
    // ASCII before Chinese, letters without regard to case, prefixes first.
    EXPECT_LT(SortKey(jet::kSortChinesePrc, u"zebra"), SortKey(jet::kSortChinesePrc, u"阿"));
    // Texts differing only in case get identical keys, not merely neighbouring ones.
    EXPECT_EQ(SortKey(jet::kSortChinesePrc, u"Apple"), SortKey(jet::kSortChinesePrc, u"aPPLE"));
    EXPECT_LT(SortKey(jet::kSortChinesePrc, u"女"), SortKey(jet::kSortChinesePrc, u"女装"));
    // The general order ignores case too: apple sorts before Banana although 'B' comes before 'a'
    // in ASCII.
    EXPECT_LT(SortKey(jet::kSortGeneral, u"apple"), SortKey(jet::kSortGeneral, u"Banana"));
}

TEST(Collation, StoredTextsCompareAsTheirDecodedTexts) {
    // Each pair in both stored forms: compressed (with mode switches around Chinese) and not.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"http://Buy.example/a", u"HTTP://buy.EXAMPLE/A"},
        {u"http://buy.example/a", u"http://buy.example/ab"},
        {u"http://buy.example/ab", u"http://buy.example/a"},
        {u"韩版T恤 Nike", u"韩版t恤 nike"},
        {u"韩版T恤", u"韩版T裤"},
        {u"", u""},
        {u"", u"a"},
        {u"ab", u"a"},
    };
    // Comparing stored bytes directly must give the same answer as decoding first. The pairs cover
    // case, prefixes in both directions and empty texts.
    for (const auto& [stored, wanted] : cases) {
        for (bool compress : {true, false}) {
            Bytes bytes = EncodeJetText(stored, compress);
            EXPECT_EQ(JetTextEqualsIgnoringCase(bytes, wanted),
                      EqualsIgnoringCase(DecodeJetText(bytes), wanted))
                << Utf16ToUtf8(stored) << " / " << Utf16ToUtf8(wanted) << " " << compress;
            // Both stored forms must decode back to the original text.
            EXPECT_EQ(DecodeJetText(bytes), stored);
        }
    }
}

TEST(Collation, StoredTextsAreFoundAmongManyAsAmongOne) {
    struct Case {
        const char* name;
        std::vector<std::u16string> wanted;
        std::vector<std::u16string> stored;
    } cases[] = {
        {"texts sharing beginnings, prefixes of each other, differing only in case, and texts of "
         "one-byte characters that go on in two-byte ones",
         {u"http://buy.example/item?id=1", u"http://buy.example/item?id=10",
          u"http://buy.example/item?id=12", u"HTTP://buy.example/item?id=2&X", u"韩版T恤", u"韩版",
          u"", u"http://buy.example/item?id=1", u"café", u"http://buy.example/item?id=1韩"},
         {u"http://buy.example/item?id=1", u"http://BUY.example/item?id=10",
          u"http://buy.example/item?id=", u"http://buy.example/item?id=11",
          u"http://buy.example/item?id=2&x", u"http://buy.example/item?id=2", u"韩版t恤", u"韩",
          u"韩版T恤 ", u"", u"z", u"CAFÉ", u"cafe", u"http://BUY.example/item?id=1韩",
          u"http://buy.example/item?id=1韩版", u"http://buy.example/item?id=10韩"}},
        {"addresses of one shop: a long beginning all of them share, compared a word at a time",
         {u"http://buy.example/item?id=1", u"http://buy.example/item?id=10",
          u"http://buy.example/item?id=2&x", u"HTTP://BUY.EXAMPLE/ITEM?ID=12",
          u"http://buy.example/item?id=[1]"},
         {u"http://buy.example/item?id=1", u"HTTP://BUY.EXAMPLE/ITEM?ID=1",
          u"hTtP://bUy.ExAmPlE/iTeM?Id=10", u"http://buy.example/item?iD=2&X",
          u"http://buy.example/item?id=12", u"http://buy.example/item?id={1}",
          u"http://buy.example/item?id=[1]", u"http://buy.example/item?id=",
          u"http://buy.example/item?id", u"http://bu", u"http://buy.examplé/item?id=1",
          u"http://buy.exampl€/item?id=1", u"http://韩buy.example/item?id=1",
          u"http://buy.example/item?id=1韩", u"http://buy.example/item?id=2&x ",
          u"http:/\buy.example/item?id=1", u"http://buy.example/item/id=1"}},
        {"signs next to the letters, which fold to nothing",
         {u"z@a[c]-d{e}z", u"z@a[c]-d{e}zz"},
         {u"Z@A[C]-D{E}Z", u"z@a[c]-d{e}z", u"z@a[c]-d{e}Zz", u"z`a[c]-d{e}z", u"z@a{c]-d{e}z",
          u"z@a[c]-d[e]z", u"z@a[c]-d{e}", u"Z@A[C]-D{E}ZZZ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The set is built once from the wanted texts. Each stored text, in both forms, must be
        // found exactly when some wanted text equals it ignoring case, as a one-by-one
        // EqualsIgnoringCase search would find it.
        const TextSetIgnoringCase set(c.wanted);
        for (const std::u16string& text : c.stored) {
            const bool expected =
                std::any_of(c.wanted.begin(), c.wanted.end(),
                            [&](const auto& one) { return EqualsIgnoringCase(text, one); });
            for (bool compress : {true, false}) {
                EXPECT_EQ(set.ContainsJetText(EncodeJetText(text, compress)), expected)
                    << Utf16ToUtf8(text) << " " << compress;
            }
        }
    }
    // An empty set contains nothing, not even the empty text.
    EXPECT_FALSE(TextSetIgnoringCase().ContainsJetText(EncodeJetText(u"", false)));
}

TEST(Collation, ChineseKeysAreTheGbkBytesOfEveryCharacter) {
    // The keys come from a table filled a block of characters at a time; each character must
    // still give exactly its own GBK bytes ('?' where GBK has none), letters folded.
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        // Lone surrogate units are left to the checks at the end.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        // Each character sits between x and y, so its key is checked in the middle of a text,
        // where the neighbours' keys must stay unchanged.
        std::u16string text = {u'x', static_cast<char16_t>(c), u'y'};
        std::string middle = Utf8ToGbk(Utf16ToUtf8(text.substr(1, 1)));
        // Lowercase ASCII is raised by 32 to uppercase, as 'x' and 'y' become "X" and "Y" in the
        // expected key.
        if (middle.size() == 1 && middle[0] >= 'a' && middle[0] <= 'z') middle[0] -= 32;
        std::string expected = "X" + middle + "Y";
        ASSERT_EQ(SortKey(jet::kSortChinesePrc, text), expected)
            << "U+" << std::hex << static_cast<uint32_t>(c);
    }
    // Characters beyond GBK's reach, paired or not, count as one '?' each.
    EXPECT_EQ(SortKey(jet::kSortChinesePrc, u"a\U0001F600b"), "A?B");
    EXPECT_EQ(SortKey(jet::kSortChinesePrc, std::u16string{u'a', 0xD800, u'b'}), "A?B");
}

}  // namespace
}  // namespace qinghe::store
