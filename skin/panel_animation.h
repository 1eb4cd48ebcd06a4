// The animated picture of a skin panel (SkinPanel::StartAnimation): a thread of its own draws each
// frame over a copy of the panel's rendered background.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "imaging/gdiplus.h"
#include "imaging/image.h"
#include "skin/memory_canvas.h"
#include "util/win/handles.h"

namespace qinghe::skin {

using imaging::Bytes;

// A frame shown for less than this would only keep the thread busy (GIF delays of 0 are common).
inline constexpr std::chrono::milliseconds kShortestFrame{20};

// The running animation of one panel. The thread draws each frame over a copy of the panel's
// rendered background into a canvas of its own and copies it to the panel's DC, all under the
// lock; Stop sets the flag under that lock and joins the thread, so no frame is drawn after Stop
// has returned and the DC can be released.
class PanelAnimation {
  public:
    PanelAnimation(HWND panel, const Bytes& picture, RECT place)
        : dc_(panel), image_(picture), place_(place) {
        ReadFrames();
    }
    PanelAnimation(const PanelAnimation&) = delete;
    PanelAnimation& operator=(const PanelAnimation&) = delete;
    ~PanelAnimation() {
        Stop();  // before the DC goes
    }

    void Start() {
        thread_ = std::thread([this] { Play(); });
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    RECT Place() {
        std::lock_guard lock(mutex_);
        return place_;
    }

    // New place and the background under it (from the panel's rendered buffer).
    void Move(RECT place, HDC background) {
        std::lock_guard lock(mutex_);
        place_ = place;
        TakeBackground(background);
    }

    void SetBackground(HDC background) {
        std::lock_guard lock(mutex_);
        TakeBackground(background);
    }

  private:
    void ReadFrames() {
        Gdiplus::Bitmap* bitmap = image_.Native();
        if (!bitmap) return;
        GUID time = Gdiplus::FrameDimensionTime;
        frameCount_ = std::max<UINT>(1, bitmap->GetFrameCount(&time));
        const UINT size = bitmap->GetPropertyItemSize(PropertyTagFrameDelay);
        if (size == 0) return;
        std::vector<BYTE> buffer(size);
        auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
        if (bitmap->GetPropertyItem(PropertyTagFrameDelay, size, item) != Gdiplus::Ok) return;
        const auto* values = static_cast<const UINT*>(item->value);
        delays_.assign(values, values + item->length / sizeof(UINT));
    }

    void TakeBackground(HDC background) {
        const int width = place_.right - place_.left;
        const int height = place_.bottom - place_.top;
        if (!background_.Resize(width, height) || !frame_.Resize(width, height)) return;
        if (background) {
            BitBlt(background_.Dc(), 0, 0, width, height, background, place_.left, place_.top,
                   SRCCOPY);
        }
    }

    // The body of the animation thread: frames in order, again and again, until stopped.
    void Play() {
        Gdiplus::Bitmap* bitmap = image_.Native();
        if (!bitmap) return;
        GUID time = Gdiplus::FrameDimensionTime;
        std::unique_lock lock(mutex_);
        for (UINT frame = 0; !stopped_; frame = (frame + 1) % frameCount_) {
            if (frameCount_ > 1) bitmap->SelectActiveFrame(&time, frame);
            PaintAnimationFrame(*bitmap);
            const UINT hundredths = frame < delays_.size() ? delays_[frame] : 0;
            const auto delay = std::max<std::chrono::milliseconds>(
                std::chrono::milliseconds(hundredths * 10), kShortestFrame);
            wake_.wait_for(lock, delay, [this] { return stopped_; });
        }
    }

    // One frame scaled to the place, over the background, onto the panel. Called with the lock.
    void PaintAnimationFrame(Gdiplus::Bitmap& bitmap) {
        const int width = place_.right - place_.left;
        const int height = place_.bottom - place_.top;
        if (!dc_.Get() || !frame_ || width <= 0 || height <= 0) return;
        BitBlt(frame_.Dc(), 0, 0, width, height, background_.Dc(), 0, 0, SRCCOPY);
        {
            Gdiplus::Graphics graphics(frame_.Dc());
            graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
            graphics.DrawImage(&bitmap, 0, 0, width, height);
        }
        BitBlt(dc_.Get(), place_.left, place_.top, width, height, frame_.Dc(), 0, 0, SRCCOPY);
    }

    WindowDc dc_;
    imaging::Image image_;
    UINT frameCount_ = 1;
    std::vector<UINT> delays_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    RECT place_;
    MemoryCanvas background_;
    MemoryCanvas frame_;
    std::thread thread_;
};

}  // namespace qinghe::skin
