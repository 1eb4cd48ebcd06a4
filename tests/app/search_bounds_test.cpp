// A PaiPai search against a marketplace that is gone or silent, on real windows under Wine: the
// search gives up within its bound, the window keeps painting meanwhile and ignores a second press
// of "立刻搜索", one message says that the marketplace could not be reached, and the goods list and
// its progress stay as they were.
#include "tests/app/host_service.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "forms/bounded_fetch.h"
#include "tests/app/main_window_fixture.h"

namespace qinghe {
namespace {

using testing::MessageBoxHand;
using testing::Rows;

// Counts the repaints of `window` while it lives: every tick asks for one and notes whether the
// previous request was painted, which needs the GUI thread's messages to run.
class RepaintWatch {
  public:
    explicit RepaintWatch(HWND window) : window_(window) {
        current = this;
        timer_ = SetTimer(nullptr, 0, 100, Tick);
    }
    ~RepaintWatch() {
        KillTimer(nullptr, timer_);
        current = nullptr;
    }
    RepaintWatch(const RepaintWatch&) = delete;
    RepaintWatch& operator=(const RepaintWatch&) = delete;
    int repaints = 0;
    std::function<void()> onFirstTick;

  private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        RepaintWatch* watch = current;
        if (!watch) return;
        if (auto first = std::exchange(watch->onFirstTick, {})) first();
        if (watch->asked && !GetUpdateRect(watch->window_, nullptr, FALSE)) ++watch->repaints;
        InvalidateRect(watch->window_, nullptr, FALSE);
        watch->asked = true;
    }
    static inline RepaintWatch* current = nullptr;
    HWND window_;
    UINT_PTR timer_ = 0;
    bool asked = false;
};

class SearchBoundsTest : public testing::MainWindowTest {};

TEST_F(SearchBoundsTest, AStoppedOrSilentMarketplaceEndsTheSearchSoonAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    Search(L"零食", L"拍拍网");
    const auto rowsBefore = Rows(Goods());
    ASSERT_FALSE(rowsBefore.empty());
    const std::wstring progressBefore = Status(1);

    testing::SilentService silent;
    for (bool listening : {false, true}) {
        if (listening) silent.Listen();
        SCOPED_TRACE(listening ? "silent" : "stopped");
        MessageBoxHand hand;
        RepaintWatch watch(Goods().Handle());
        HWND searchButton = MainControl(search_row::kSearchButton).Handle();
        // A second press while the first search waits is no second search (nor a second
        // message). A stopped service refuses at once: there is no waiting to press into.
        if (listening)
            watch.onFirstTick = [searchButton] { PostMessageW(searchButton, BM_CLICK, 0, 0); };

        const ULONGLONG start = GetTickCount64();
        Search(L"饼干", L"拍拍网");
        const ULONGLONG took = GetTickCount64() - start;
        // Whatever the second press left in the queue runs before the outcome is read.
        forms::WaitWhileMessagesRun(300);

        EXPECT_LT(took, forms::kTextFetch.wholeMs + 2'000);
        if (listening) {
            EXPECT_GT(watch.repaints, 3);
        }
        ASSERT_EQ(hand.seen.size(), 1u);
        EXPECT_EQ(hand.seen[0].text, L"搜索没有成功：连接不上拍拍网，请检查网络后再试。");
        EXPECT_EQ(Rows(Goods()), rowsBefore);
        EXPECT_EQ(Status(1), progressBefore);
    }
}

}  // namespace
}  // namespace qinghe
