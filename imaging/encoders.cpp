/*
 * Finds an installed GDI+ encoder by comparing the text of each encoder's format GUID with the
 * requested text. It builds the GDI+ parameter block from the caller's parameters and saves either
 * to a file or into a global memory block that is then copied out as bytes. Each failure, from a
 * missing encoder to a GUID text that does not parse, is passed to Track and ends the save.
 */
#include "imaging/encoders.h"

#include <memory>
#include <vector>

#include "imaging/memory_stream.h"
#include "imaging/status.h"

namespace qinghe::imaging {

namespace {

std::wstring GuidText(const GUID& guid) {
    wchar_t text[40]{};
    // StringFromGUID2 counts the terminating null, so one character is dropped; it returns zero
    // when the buffer is too small, which gives an empty string.
    const int length = StringFromGUID2(guid, text, 40);
    return length > 0 ? std::wstring(text, length - 1) : std::wstring();
}

// The GDI+ EncoderParameters block: a count followed by {GUID, count, type, value pointer} entries.
// The pointers refer into `parameters`, which must outlive the block.
class EncoderParameterBlock {
  public:
    explicit EncoderParameterBlock(std::span<const EncoderParameter> parameters) {
        // With no parameters the storage stays null, so Get() hands GDI+ a null block and the
        // encoder uses its defaults.
        if (parameters.empty()) return;
        // new[] of bytes is aligned for any object of that size, so the block may hold pointers.
        storage_ = std::make_unique<unsigned char[]>(sizeof(Gdiplus::EncoderParameters) +
                                                     (parameters.size() - 1) *
                                                         sizeof(Gdiplus::EncoderParameter));
        // The size above counts the one entry EncoderParameters already declares: three parameters
        // take its size plus two more entries.
        auto* block = Get();
        block->Count = static_cast<UINT>(parameters.size());
        for (size_t i = 0; i < parameters.size(); ++i) {
            auto& entry = block->Parameter[i];
            // A GUID text that does not parse marks the whole block invalid, and both savers then
            // stop before calling the encoder.
            if (FAILED(CLSIDFromString(parameters[i].categoryGuidText.c_str(), &entry.Guid))) {
                valid_ = false;
            }
            entry.NumberOfValues = parameters[i].numberOfValues;
            entry.Type = parameters[i].type;
            entry.Value = const_cast<std::uint8_t*>(parameters[i].value.data());
        }
    }
    Gdiplus::EncoderParameters* Get() {
        return reinterpret_cast<Gdiplus::EncoderParameters*>(storage_.get());
    }
    bool Valid() const { return valid_; }

  private:
    std::unique_ptr<unsigned char[]> storage_;
    bool valid_ = true;
};

}  // namespace

std::optional<CLSID> FindEncoder(std::wstring_view formatGuidText) {
    UINT count = 0;
    UINT size = 0;
    if (!Track(Gdiplus::GetImageEncodersSize(&count, &size)) || size == 0) return std::nullopt;
    // The reported size covers the codec array together with the strings its entries point to,
    // which is why the buffer is sized in bytes and not by count.
    std::vector<std::uint8_t> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (!Track(Gdiplus::GetImageEncoders(count, size, codecs))) return std::nullopt;
    for (UINT i = 0; i < count; ++i) {
        if (GuidText(codecs[i].FormatID) == formatGuidText) return codecs[i].Clsid;
    }
    return std::nullopt;
}

bool SaveToFile(Gdiplus::Image& image, const std::wstring& path, std::wstring_view formatGuidText,
                std::span<const EncoderParameter> parameters) {
    const auto encoder = FindEncoder(formatGuidText);
    if (!encoder) return Track(Gdiplus::UnknownImageFormat);
    EncoderParameterBlock block(parameters);
    if (!block.Valid()) return Track(Gdiplus::InvalidParameter);
    return Track(image.Save(path.c_str(), &*encoder, block.Get()));
}

Bytes SaveToBytes(Gdiplus::Image& image, std::optional<std::wstring_view> formatGuidText,
                  std::span<const EncoderParameter> parameters) {
    std::wstring format;
    if (formatGuidText) {
        format = *formatGuidText;
    } else {
        GUID raw{};
        if (!Track(image.GetRawFormat(&raw))) return {};
        format = GuidText(raw);
    }
    const auto encoder = FindEncoder(format);
    if (!encoder) {
        Track(Gdiplus::UnknownImageFormat);
        return {};
    }
    EncoderParameterBlock block(parameters);
    if (!block.Valid()) {
        Track(Gdiplus::InvalidParameter);
        return {};
    }
    MemoryStream stream;
    if (!stream.Open({})) {
        Track(Gdiplus::OutOfMemory);
        return {};
    }
    if (!Track(image.Save(stream.Stream(), &*encoder, block.Get()))) return {};
    return stream.ToBytes();
}

}  // namespace qinghe::imaging
