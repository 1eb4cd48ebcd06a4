// The client's answer reader against the platform's XML parser (XmlLite), under Wine, on the
// answers of the corpus and on damaged copies of the sandbox's answer (cut, bytes changed, markup
// characters put in). Wine's XmlLite is more lenient than the XML standard (and Windows' XmlLite):
// it reads unknown entities, control characters, invalid UTF-8 and crossed tags that a conformant
// parser refuses. So the client's reader must never read a document XmlLite refuses, and where both
// read one, they must find the same items.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "search/paipai_answer.h"
#include "tests/search/answer_corpus.h"
#include "tests/search/xmllite_answer_reader.h"

namespace qinghe {

bool operator==(const PaipaiItemTexts& a, const PaipaiItemTexts& b) {
    return a.link == b.link && a.picture == b.picture && a.title == b.title &&
           a.commission == b.commission && a.price == b.price && a.sales == b.sales;
}

namespace {

// The first `count` items of the sandbox's answer: short enough to damage a few thousand times.
std::string ShortSandboxAnswer(size_t count) {
    std::string answer = testing::SandboxAnswer();
    size_t end = 0;
    for (size_t i = 0; i < count; ++i)
        end = answer.find("</comm>", end) + 7;
    return answer.substr(0, end) + "\n</commList>\n</cpsCommSearchResult>\n";
}

std::string Damaged(const std::string& answer, std::mt19937& random) {
    // No carriage return: Wine's XmlLite does not turn line ends into line feeds as XML requires.
    static const char kMarkup[] = "<>&;/!?[]-\"'=:#x\n\xC3\xE4\xBD\xA0";
    std::string copy = answer;
    auto at = [&] { return std::uniform_int_distribution<size_t>(0, copy.size() - 1)(random); };
    switch (random() % 4) {
        case 0:
            copy.resize(at());
            break;
        case 1:
            copy[at()] ^= static_cast<char>(1 << (random() % 8));
            break;
        case 2:
            copy[at()] = kMarkup[random() % (sizeof kMarkup - 1)];
            break;
        default:
            copy.insert(at(), 1, kMarkup[random() % (sizeof kMarkup - 1)]);
            break;
    }
    return copy;
}

// Nothing read that XmlLite refuses; the same items where both read the document.
bool ReadAlike(const std::string& bytes) {
    std::vector<PaipaiItemTexts> ours = ReadPaipaiAnswer(bytes);
    return ours.empty() || ours == ReadAnswerWithXmlLite(bytes);
}

TEST(PaipaiAnswerAgainstXmlLite, EveryAnswerOfTheCorpusIsReadAlike) {
    // Where Wine's XmlLite falls short of the standard: no UTF-16 big-endian, no line-end
    // normalisation, and a limit of nested elements one below Windows'.
    const std::set<std::string> wineFallsShort = {
        "UTF-16 big-endian", "line ends become line feeds", "256 elements deep"};
    for (const testing::AnswerCase& c : testing::AnswerCases()) {
        if (wineFallsShort.contains(c.name)) continue;
        EXPECT_TRUE(ReadAlike(c.bytes)) << c.name;
        if (c.items > 0) {
            EXPECT_EQ(ReadAnswerWithXmlLite(c.bytes).size(), c.items) << c.name;
        }
    }
}

TEST(PaipaiAnswerAgainstXmlLite, DamagedAnswersAreReadAlike) {
    const std::string answer = ShortSandboxAnswer(2);
    std::mt19937 random(20261214);
    int differences = 0, read = 0;
    for (int i = 0; i < 3000 && differences < 10; ++i) {
        std::string damaged = Damaged(answer, random);
        if (!ReadPaipaiAnswer(damaged).empty()) ++read;
        if (!ReadAlike(damaged)) {
            ++differences;
            ADD_FAILURE() << "read differently: " << damaged;
        }
    }
    // Much of the damage hits text inside the items, which both readers still read: the
    // comparison is not only of refusals.
    EXPECT_GT(read, 300);
}

}  // namespace
}  // namespace qinghe
