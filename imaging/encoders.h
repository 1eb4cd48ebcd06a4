// Saving pictures. An encoder is chosen by the text of its GDI+ image-format GUID in braces,
// compared byte for byte with the installed encoders' format GUIDs as StringFromGUID2 writes them
// (upper-case hex), so a format named in another spelling finds no encoder and the save fails.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "imaging/gdiplus.h"

namespace qinghe::imaging {

inline constexpr wchar_t kBmpFormat[] = L"{B96B3CAB-0728-11D3-9D7B-0000F81EF32E}";
inline constexpr wchar_t kJpegFormat[] = L"{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}";
inline constexpr wchar_t kPngFormat[] = L"{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}";

// The CLSID of the first installed encoder for that format text, if any.
std::optional<CLSID> FindEncoder(std::wstring_view formatGuidText);

// One encoder parameter: its category GUID as text in braces (e.g. the JPEG quality category), the
// number of values, their GDI+ value type and the values' bytes.
struct EncoderParameter {
    std::wstring categoryGuidText;
    ULONG numberOfValues = 1;
    ULONG type = Gdiplus::EncoderParameterValueTypeLong;
    Bytes value;
};

// Saves to a file; the format defaults to BMP. False without calling GDI+ when no encoder matches.
bool SaveToFile(Gdiplus::Image& image, const std::wstring& path,
                std::wstring_view formatGuidText = kBmpFormat,
                std::span<const EncoderParameter> parameters = {});

// Saves into fresh bytes; the format defaults to the image's own (raw) format. Empty on failure.
Bytes SaveToBytes(Gdiplus::Image& image, std::optional<std::wstring_view> formatGuidText = {},
                  std::span<const EncoderParameter> parameters = {});

}  // namespace qinghe::imaging
