#include "util/gbk.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>

#include <algorithm>

#include <cerrno>
#include <vector>
#endif

namespace qinghe {

namespace {
constexpr unsigned kGbkCodePage = 936;

#ifdef _WIN32
std::wstring ToWide(unsigned codePage, std::string_view bytes) {
    if (bytes.empty()) return {};
    int n =
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

// GBK has no character outside the basic plane: such a character (a surrogate pair) becomes one
// "?", as it does with iconv.
std::wstring WithoutSurrogatePairs(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                    text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        out += pair ? L'?' : text[i];
        if (pair) ++i;
    }
    return out;
}

std::string FromWide(unsigned codePage, std::wstring_view text) {
    if (text.empty()) return {};
    std::wstring narrowable;
    if (codePage != CP_UTF8) {
        narrowable = WithoutSurrogatePairs(text);
        text = narrowable;
    }
    const char* fallback = codePage == CP_UTF8 ? nullptr : "?";
    int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                fallback, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        fallback, nullptr);
    return out;
}
#else
// Converts with iconv, replacing what cannot be converted by `replacement` (in the target code).
// Opening a converter loads and looks up its tables, which costs more than converting a title:
// each thread keeps the descriptors it opened (the directions are a handful of constants).
class ConverterCache {
  public:
    ~ConverterCache() {
        for (const Entry& entry : entries_)
            iconv_close(entry.cd);
    }
    // A descriptor in its initial state, or (iconv_t)-1.
    iconv_t Get(const char* to, const char* from) {
        for (const Entry& entry : entries_)
            if (entry.to == to && entry.from == from) {
                iconv(entry.cd, nullptr, nullptr, nullptr, nullptr);
                return entry.cd;
            }
        iconv_t cd = iconv_open(to, from);
        if (cd != reinterpret_cast<iconv_t>(-1)) entries_.push_back({to, from, cd});
        return cd;
    }

  private:
    struct Entry {
        const char* to;
        const char* from;
        iconv_t cd;
    };
    std::vector<Entry> entries_;
};

std::string Iconv(const char* to, const char* from, std::string_view in,
                  std::string_view replacement, size_t inputSkip) {
    thread_local ConverterCache converters;
    iconv_t cd = converters.Get(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out;
    out.reserve(in.size() * 2);
    char buffer[1024];
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            // EILSEQ or EINVAL (truncated sequence): replace and step over the offending unit.
            out.append(replacement);
            size_t step = errno == EINVAL ? srcLeft : inputSkip;
            if (errno == EILSEQ && inputSkip == 0) {
                // UTF-8 input: skip the whole (unconvertible or broken) character.
                auto lead = static_cast<unsigned char>(*src);
                step = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            }
            step = std::min(step, srcLeft);
            src += step;
            srcLeft -= step;
        }
    }
    return out;
}
#endif
}  // namespace

#ifdef _WIN32
std::string Utf8ToGbk(std::string_view utf8) {
    return FromWide(kGbkCodePage, ToWide(CP_UTF8, utf8));
}
std::string GbkToUtf8(std::string_view gbk) {
    return FromWide(CP_UTF8, ToWide(kGbkCodePage, gbk));
}
std::string WideToGbk(std::wstring_view text) {
    return FromWide(kGbkCodePage, text);
}
std::wstring GbkToWide(std::string_view gbk) {
    return ToWide(kGbkCodePage, gbk);
}
std::string WideToUtf8(std::wstring_view text) {
    return FromWide(CP_UTF8, text);
}
std::wstring Utf8ToWide(std::string_view utf8) {
    return ToWide(CP_UTF8, utf8);
}
#else
std::string Utf8ToGbk(std::string_view utf8) {
    return Iconv("CP936", "UTF-8", utf8, "?", 0);
}
std::string GbkToUtf8(std::string_view gbk) {
    return Iconv("UTF-8", "CP936", gbk, "\xEF\xBF\xBD", 1);
}
#endif

bool IsValidGbk(std::string_view gbk) {
    for (size_t i = 0; i < gbk.size();) {
        auto lead = static_cast<unsigned char>(gbk[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (!IsGbkLeadByte(lead) || i + 1 >= gbk.size()) return false;
        auto trail = static_cast<unsigned char>(gbk[i + 1]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
        i += 2;
    }
    return true;
}

std::string_view GbkPrefix(std::string_view gbk, size_t maxBytes) {
    size_t end = 0;
    while (end < gbk.size()) {
        size_t next = end + GbkCharLength(gbk, end);
        if (next > maxBytes) break;
        end = next;
    }
    return gbk.substr(0, end);
}

}  // namespace qinghe
