// Pictures from the network (the goods thumbnails) go through the client's picture loading: a
// stream over a copy of the bytes, GDI+'s decoder, and a private copy drawn from the decoded
// picture. Damaged ones (cut, bits flipped, bytes changed, sizes declared huge) must leave the
// canvas empty or showing a picture, and never crash, hang or leak handles.
#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "forms/form.h"
#include "forms/picture.h"
#include "imaging/encoders.h"
#include "imaging/gdiplus_session.h"
#include "util/win/handles.h"

namespace qinghe::forms {
namespace {

const ControlDefinition kThumbnailControls[] = {
    {L"画板1", ControlKind::Canvas, kOnWindow, {7, 21, 200, 200}},
};
const FormDefinition kThumbnailForm{L"缩略图", 300, 300, kThumbnailControls};

// A small picture with some detail (a gradient and stripes) in the platform's own encoding.
std::string EncodedPicture(const wchar_t* format) {
    Gdiplus::Bitmap bitmap(48, 36, PixelFormat24bppRGB);
    for (UINT y = 0; y < 36; ++y) {
        for (UINT x = 0; x < 48; ++x) {
            bitmap.SetPixel(x, y,
                            Gdiplus::Color(255, static_cast<BYTE>(x * 5), static_cast<BYTE>(y * 7),
                                           static_cast<BYTE>((x / 4 + y / 4) % 2 ? 220 : 30)));
        }
    }
    imaging::Bytes bytes = imaging::SaveToBytes(bitmap, format);
    return std::string(bytes.begin(), bytes.end());
}

std::uint32_t Crc32(const char* data, size_t size) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<unsigned char>(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

void PutBigEndian(std::string& bytes, size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
}
void PutLittleEndian(std::string& bytes, size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The picture with its declared width and height replaced, the file otherwise as it was (the PNG
// header's checksum made right again, so that only the size is wrong).
std::string WithDeclaredSize(std::string bytes, std::uint32_t width, std::uint32_t height) {
    if (bytes.starts_with("\x89PNG")) {
        PutBigEndian(bytes, 16, width, 4);
        PutBigEndian(bytes, 20, height, 4);
        PutBigEndian(bytes, 29, Crc32(bytes.data() + 12, 17), 4);
    } else if (bytes.starts_with("\xFF\xD8")) {
        for (size_t at = 2; at + 9 < bytes.size(); ++at) {
            if (bytes[at] == '\xFF' && (bytes[at + 1] == '\xC0' || bytes[at + 1] == '\xC2')) {
                PutBigEndian(bytes, at + 5, height, 2);
                PutBigEndian(bytes, at + 7, width, 2);
                break;
            }
        }
    } else if (bytes.starts_with("GIF")) {
        PutLittleEndian(bytes, 6, width, 2);
        PutLittleEndian(bytes, 8, height, 2);
        const size_t descriptor = bytes.find('\x2C', 13);
        if (descriptor != std::string::npos && descriptor + 9 < bytes.size()) {
            PutLittleEndian(bytes, descriptor + 5, width, 2);
            PutLittleEndian(bytes, descriptor + 7, height, 2);
        }
    } else if (bytes.starts_with("BM")) {
        PutLittleEndian(bytes, 18, width, 4);
        PutLittleEndian(bytes, 22, height, 4);
    }
    return bytes;
}

std::string Mutated(std::string bytes, std::mt19937& random) {
    static const unsigned char kInteresting[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0xFE};
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes && !bytes.empty(); ++i) {
        const size_t at = random() % bytes.size();
        switch (random() % 4) {
            case 0:
                bytes[at] ^= static_cast<char>(1 << (random() % 8));
                break;
            case 1:
                bytes[at] = static_cast<char>(random());
                break;
            case 2:
                bytes[at] = static_cast<char>(kInteresting[random() % sizeof kInteresting]);
                break;
            default: {
                const size_t length = std::min<size_t>(1 + random() % 32, bytes.size() - at);
                bytes.insert(random() % bytes.size(), bytes.substr(at, length));
                break;
            }
        }
    }
    return bytes;
}

// Ends the process with the name of the picture that is taking too long: a hang must not pass
// silently as a slow test.
class Watchdog {
  public:
    explicit Watchdog(DWORD limitMs) : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        thread_ = std::thread([this, limitMs] {
            int seen = -1;
            while (WaitForSingleObject(stop_.Get(), limitMs) == WAIT_TIMEOUT) {
                if (progress_ == seen) {
                    std::lock_guard lock(mutex_);
                    std::fprintf(stderr, "no progress for %lu ms at: %s\n", limitMs,
                                 current_.c_str());
                    std::fflush(stderr);
                    TerminateProcess(GetCurrentProcess(), 3);
                }
                seen = progress_;
            }
        });
    }
    ~Watchdog() {
        SetEvent(stop_.Get());
        thread_.join();
    }
    void Now(const std::string& what) {
        std::lock_guard lock(mutex_);
        current_ = what;
        ++progress_;
    }

  private:
    UniqueKernelHandle stop_;
    std::thread thread_;
    std::mutex mutex_;
    std::string current_;
    std::atomic<int> progress_{0};
};

// Handles the process holds, and its committed private memory (Wine counts no GDI or USER objects
// nor handles, so a leak there shows as memory; it reports private memory as the page-file usage).
struct Resources {
    DWORD gdi = 0, user = 0, kernel = 0;
    SIZE_T privateBytes = 0;
    static Resources Now() {
        Resources r;
        r.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
        r.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
        GetProcessHandleCount(GetCurrentProcess(), &r.kernel);
        PROCESS_MEMORY_COUNTERS_EX memory{};
        memory.cb = sizeof memory;
        if (K32GetProcessMemoryInfo(GetCurrentProcess(),
                                    reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                                    sizeof memory))
            r.privateBytes = memory.PagefileUsage;
        return r;
    }
};

// Shows the bytes on the canvas and has it paint into a memory bitmap, as a thumbnail is shown.
void ShowAndPaint(FormControl& canvas, const std::string& bytes) {
    canvas.SetPicture(bytes);
    WindowDc screen(nullptr);
    UniqueMemoryDc memory(CreateCompatibleDC(screen.Get()));
    UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), 200, 200));
    SelectedObject selected(memory.Get(), bitmap.Get());
    SendMessageW(canvas.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.Get()),
                 PRF_CLIENT);
}

// A GIF the platform's encoder cannot make (Wine's writes no frame): 48 × 36 pixels of a
// 128-colour table, its codes kept at 8 bits by a clear code before every 126 pixels.
std::string GifPicture() {
    constexpr int kWidth = 48, kHeight = 36, kClear = 128, kEnd = 129;
    std::string gif = "GIF89a";
    gif += {static_cast<char>(kWidth), 0, static_cast<char>(kHeight), 0, '\xF6', 0, 0};
    for (int i = 0; i < 128; ++i)
        gif += {static_cast<char>(i * 2), static_cast<char>(255 - i), static_cast<char>(i * 37)};
    gif += {'\x2C', 0, 0, 0, 0, static_cast<char>(kWidth), 0, static_cast<char>(kHeight), 0, 0, 7};
    std::string codes;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        if (i % 126 == 0) codes += static_cast<char>(kClear);
        codes += static_cast<char>((i % kWidth / 6 + i / kWidth / 6 * 8) % 128);
    }
    codes += static_cast<char>(kEnd);
    for (size_t at = 0; at < codes.size(); at += 255) {
        const std::string block = codes.substr(at, 255);
        gif += static_cast<char>(block.size());
        gif += block;
    }
    return gif + std::string(1, '\0') + ";";
}

TEST(DamagedPictures, NeitherCrashNorHangNorLeak) {
    imaging::GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.Started());
    Form form(kThumbnailForm);
    form.Load();
    FormControl& canvas = form.Control(L"画板1");

    struct Source {
        const char* name;
        std::string bytes;
    };
    const Source sources[] = {{"JPEG", EncodedPicture(imaging::kJpegFormat)},
                              {"PNG", EncodedPicture(imaging::kPngFormat)},
                              {"GIF", GifPicture()},
                              {"BMP", EncodedPicture(imaging::kBmpFormat)}};
    for (const Source& source : sources) {
        ShowAndPaint(canvas, source.bytes);
        ASSERT_TRUE(canvas.HasPicture()) << source.name << " does not decode undamaged";
    }

    Watchdog watchdog(60000);
    std::mt19937 random(20261214);
    int shown = 0, refused = 0;
    const auto show = [&](const std::string& what, const std::string& bytes) {
        watchdog.Now(what);
        ShowAndPaint(canvas, bytes);
        ++(canvas.HasPicture() ? shown : refused);
    };
    const auto showAll = [&] {
        for (const Source& source : sources) {
            const std::string name = source.name;
            const std::string& bytes = source.bytes;
            for (size_t cut = 0; cut < bytes.size(); cut += std::max<size_t>(1, bytes.size() / 40))
                show(name + " cut to " + std::to_string(cut) + " bytes", bytes.substr(0, cut));
            const std::pair<std::uint32_t, std::uint32_t> hugeSizes[] = {
                {65535, 65535},   {1, 65535},      {65535, 1},
                {0, 0},           {34464, 34464},  {16384, 16384},
                {100000, 100000}, {0x7FFFFFFF, 1}, {0x7FFFFFFF, 0x7FFFFFFF}};
            for (const auto& [width, height] : hugeSizes) {
                show(name + " declared " + std::to_string(width) + "x" + std::to_string(height),
                     WithDeclaredSize(bytes, width, height));
            }
            for (int i = 0; i < 150; ++i)
                show(name + " mutation " + std::to_string(i), Mutated(bytes, random));
        }
    };
    const Resources start = Resources::Now();
    showAll();
    canvas.SetPicture({});
    const Resources damaged = Resources::Now();
    const int damagedShown = shown, damagedRefused = refused;
    EXPECT_GT(damagedRefused, 0);
    EXPECT_GT(damagedShown, 0);

    // Whole pictures shown again and again: the first round fills whatever caches the decoders
    // keep, the second must leave the process as it found it.
    const auto showWhole = [&] {
        for (int i = 0; i < 400; ++i)
            show("whole picture " + std::to_string(i), sources[i % std::size(sources)].bytes);
        canvas.SetPicture({});
    };
    showWhole();
    const Resources before = Resources::Now();
    showWhole();
    const Resources after = Resources::Now();
    std::printf(
        "%d damaged pictures shown, %d refused (private KiB %zu -> %zu); 400 whole ones: "
        "GDI objects %lu -> %lu, USER objects %lu -> %lu, handles %lu -> %lu, private KiB "
        "%zu -> %zu\n",
        shown, refused, start.privateBytes / 1024, damaged.privateBytes / 1024, before.gdi,
        after.gdi, before.user, after.user, before.kernel, after.kernel, before.privateBytes / 1024,
        after.privateBytes / 1024);
    // One handle or one picture's bytes lost per picture would show as hundreds, or as megabytes.
    EXPECT_LE(after.gdi, before.gdi + 16);
    EXPECT_LE(after.user, before.user + 16);
    EXPECT_LE(after.kernel, before.kernel + 16);
    EXPECT_LE(after.privateBytes, before.privateBytes + 512 * 1024);
    form.Destroy();
}

}  // namespace
}  // namespace qinghe::forms
