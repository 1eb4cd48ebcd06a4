// A PaiPai search against a marketplace that is gone or silent, on real windows under Wine: the
// search gives up within its bound, the window keeps painting meanwhile and ignores a second press
// of "立刻搜索", one message names the part that could not be reached (the vendor's clock the
// request is signed with, or the marketplace), and the goods list and its progress stay as they
// were, the progress to its fraction.
#include "tests/app/host_service.h"

#include <windows.h>

#include <optional>

#include <gtest/gtest.h>

#include "forms/bounded_fetch.h"
#include "tests/app/loopback_server.h"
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
        ASSERT_TRUE(testing::RunQueuedMessages());

        EXPECT_LT(took, forms::kTextFetch.wholeMs + 2'000);
        if (listening) {
            EXPECT_GT(watch.repaints, 3);
        }
        ASSERT_EQ(hand.seen.size(), 1u);
        // The clock is asked first, and here the vendor's service is gone with the marketplace.
        EXPECT_EQ(hand.seen[0].text, L"搜索没有成功：连接不上青禾的时间服务，请检查网络后再试。");
        EXPECT_EQ(Rows(Goods()), rowsBefore);
        EXPECT_EQ(Status(1), progressBefore);
    }
}

TEST_F(SearchBoundsTest, TheMessageNamesThePartThatFailedAndTheProgressKeepsItsFraction) {
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    Search(L"零食", L"拍拍网");
    const auto rowsBefore = Rows(Goods());
    ASSERT_FALSE(rowsBefore.empty());
    const std::wstring progressBefore = Status(1);

    testing::SilentService stopped;
    struct Case {
        const char* name;
        bool clockAnswers;  // else only the marketplace answers
        const wchar_t* message;
    } cases[] = {
        {"the vendor's clock fails", false,
         L"搜索没有成功：连接不上青禾的时间服务，请检查网络后再试。"},
        {"the marketplace fails", true, L"搜索没有成功：连接不上拍拍网，请检查网络后再试。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stand-in on the service's port that answers one of the two and refuses the other.
        testing::LoopbackServer standIn(static_cast<u_short>(testing::ServicePort()));
        const std::string refused =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\nConnection: "
            "close\r\n\r\nbusy";
        standIn.Answer("/time/time.asp", c.clockAnswers
                                             ? testing::LoopbackServer::Ok("2026-12-14 10:20:30")
                                             : refused);
        standIn.AnswerOtherPaths(c.clockAnswers ? refused : testing::LoopbackServer::Ok("<x/>"));
        // A progress the list fill never leaves, to see that a failed search brings it back whole.
        Program().GoodsList.LoadProgress = 66.5;
        MessageBoxHand hand;
        Search(L"饼干", L"拍拍网");
        ASSERT_EQ(hand.seen.size(), 1u);
        EXPECT_EQ(hand.seen[0].text, c.message);
        EXPECT_EQ(Program().GoodsList.LoadProgress, 66.5);
        EXPECT_EQ(Status(1), progressBefore);
        EXPECT_EQ(Rows(Goods()), rowsBefore);
        const bool clockAsked = !standIn.Requests().empty() &&
                                standIn.Requests()[0].find("/time/time.asp") != std::string::npos;
        EXPECT_TRUE(clockAsked);
    }
}

}  // namespace
}  // namespace qinghe
