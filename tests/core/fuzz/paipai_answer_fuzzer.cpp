// libFuzzer target for the reading of PaiPai's XML answer: any bytes give items whose texts are
// valid UTF-8, the same items on a second reading, and none once the document has something after
// its root; never a crash, a read past the answer or a stack that grows with the nesting.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "search/paipai_answer.h"

namespace {

bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4)) return false;
        if (text.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

bool SameItems(const std::vector<qinghe::PaipaiItemTexts>& a,
               const std::vector<qinghe::PaipaiItemTexts>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].link != b[i].link || a[i].picture != b[i].picture || a[i].title != b[i].title ||
            a[i].commission != b[i].commission || a[i].price != b[i].price ||
            a[i].sales != b[i].sales)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qinghe;
    std::string_view answer(reinterpret_cast<const char*>(data), size);
    std::vector<PaipaiItemTexts> items = ReadPaipaiAnswer(answer);
    for (const PaipaiItemTexts& item : items) {
        for (const std::string* text :
             {&item.link, &item.picture, &item.title, &item.commission, &item.price, &item.sales})
            if (!IsUtf8(*text)) std::abort();
    }
    if (!SameItems(items, ReadPaipaiAnswer(answer))) std::abort();
    // A second root element makes any document ill-formed (a UTF-16 one reads the appended bytes
    // as other characters, which may still be well-formed text).
    if (!items.empty() && !answer.starts_with("\xFF\xFE") && !answer.starts_with("\xFE\xFF") &&
        !ReadPaipaiAnswer(std::string(answer) + "<r/>").empty())
        std::abort();
    return 0;
}
