#include "service/wire_text.h"

#include <algorithm>

#include "util/gbk.h"

namespace qinghe::service {

namespace {
// GBK trail bytes are 0x40 or above, so a byte below 0x20 (or 0x7F) is always a character.
bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}
bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
}  // namespace

// ASCII is the same in GBK and UTF-8; member numbers, amounts and most values are ASCII, and
// they skip the conversions.
std::optional<std::string> GbkTextToUtf8(std::string_view gbk) {
    if (HasControlCharacter(gbk)) return std::nullopt;
    if (IsAscii(gbk)) return std::string(gbk);
    if (!IsValidGbk(gbk)) return std::nullopt;
    std::string utf8 = GbkToUtf8(gbk);
    if (Utf8ToGbk(utf8) != gbk) return std::nullopt;
    return utf8;
}

std::optional<std::string> Utf8TextToGbk(std::string_view utf8) {
    if (HasControlCharacter(utf8)) return std::nullopt;
    if (IsAscii(utf8)) return std::string(utf8);
    std::string gbk = Utf8ToGbk(utf8);
    if (GbkToUtf8(gbk) != utf8) return std::nullopt;
    return gbk;
}

std::string StoredTextToGbk(std::string_view utf8) {
    return IsAscii(utf8) ? std::string(utf8) : Utf8ToGbk(utf8);
}

bool CanStandInAnswer(std::string_view utf8) {
    // Checked on the GBK bytes the answer carries: there "[" (0x5B) is also the second byte of
    // many double-byte characters, which a reader splitting at byte "[" would cut.
    return StoredTextToGbk(utf8).find('[') == std::string::npos;
}

std::string LogText(const std::optional<std::string>& gbk) {
    return gbk ? GbkTextToUtf8(*gbk).value_or(*gbk) : std::string();
}

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace qinghe::service
