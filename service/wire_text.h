// Texts between the wire and the store: requests and answers carry GBK bytes, the store keeps
// UTF-8. A text is only taken in when it comes back out byte for byte the same.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace qinghe::service {

// The UTF-8 form of a GBK text when it is valid GBK, every character converts both ways and it
// holds no control character; nothing otherwise.
std::optional<std::string> GbkTextToUtf8(std::string_view gbk);

// The GBK form of a UTF-8 text with the same checks the other way round (for the vendor's own
// input on the command line).
std::optional<std::string> Utf8TextToGbk(std::string_view utf8);

// The GBK form of a stored text (which was checked to have one when it came in).
std::string StoredTextToGbk(std::string_view utf8);

// Answers enclose every value in "[name]" markers; a stored text whose GBK form holds the byte
// "[" could add, cut or move a value of a member's snapshot, so such texts are refused at the
// door.
bool CanStandInAnswer(std::string_view utf8);

// A member number or code as received, for the log: its UTF-8 form when it is GBK text, else the
// raw bytes (the log escapes them); empty when there is none.
std::string LogText(const std::optional<std::string>& gbk);

// A non-empty text of the ASCII digits only.
bool IsDigits(std::string_view text);

// The whole text read as a decimal number; nothing when it is not one or does not fit.
template <typename Number>
std::optional<Number> ParseWhole(std::string_view text) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace qinghe::service
