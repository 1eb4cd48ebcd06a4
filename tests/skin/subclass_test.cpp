// Hooks stacked on one window come off in any order without cutting the chain: the window keeps
// answering, and every hook still in place keeps seeing its messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <memory>

#include "util/win/window_subclass.h"

namespace qinghe {
namespace {

// A private message that only AnsweringWindow answers with kWindowAnswer. Getting 42 back shows
// the call passed through every hook and reached the window's own procedure.
constexpr UINT kProbe = WM_APP + 7;
constexpr LRESULT kWindowAnswer = 42;

LRESULT CALLBACK AnsweringWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kProbe) return kWindowAnswer;
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeAnsweringWindow() {
    // The static initializer registers the class once per process. Each test case then creates its
    // own window of that class.
    static const ATOM windowClass = [] {
        WNDCLASSW description{};
        description.lpfnWndProc = AnsweringWindow;
        description.hInstance = GetModuleHandleW(nullptr);
        description.lpszClassName = L"QingheHookTest";
        return RegisterClassW(&description);
    }();
    // Only reported: on failure, CreateWindowExW is still tried, and callers check the returned
    // handle.
    EXPECT_NE(windowClass, 0);
    return CreateWindowExW(0, L"QingheHookTest", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Probes seen by the two procedure hooks; plain procedures have nowhere else to count.
std::array<int, 2> procedureSeen;

// Each Slot yields a distinct function, so two procedure hooks on one window have different
// addresses and count in separate slots of procedureSeen.
template <int Slot>
LRESULT CALLBACK CountingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kProbe) ++procedureSeen[Slot];
    // Passes the message on, so lower hooks and the window itself still see it and its answer
    // comes back up.
    return CallNextHook(window, message, wParam, lParam);
}

// One hook in the stack, of either kind, and how many probes it has seen.
class Hook {
  public:
    virtual ~Hook() = default;
    virtual void Add(HWND window) = 0;
    virtual void Remove(HWND window) = 0;
    virtual int Seen() const = 0;
};

template <int Slot>
class ProcedureHook : public Hook {
  public:
    void Add(HWND window) override {
        // The counter array outlives every case, so the slot is reset whenever its hook is added.
        procedureSeen[Slot] = 0;
        ASSERT_TRUE(AddHook(window, &CountingProcedure<Slot>));
        EXPECT_TRUE(HasHook(window, &CountingProcedure<Slot>));
    }
    void Remove(HWND window) override {
        RemoveHook(window, &CountingProcedure<Slot>);
        EXPECT_FALSE(HasHook(window, &CountingProcedure<Slot>));
    }
    int Seen() const override { return procedureSeen[Slot]; }
};

class ObjectHook : public Hook {
  public:
    void Add(HWND window) override {
        // The lambda captures this, so the ObjectHook must outlive its attachment. Each case keeps
        // both hooks alive until both are removed.
        ASSERT_TRUE(
            hook_.Attach(window, [this](HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
                if (message == kProbe) ++seen_;
                return CallNextHook(w, message, wParam, lParam);
            }));
    }
    // Detach needs no window; the hook drops whatever it attached.
    void Remove(HWND) override { hook_.Detach(); }
    int Seen() const override { return seen_; }

  private:
    WindowHook hook_;
    int seen_ = 0;
};

enum class Kind { Procedure, Object };

template <int Slot>
std::unique_ptr<Hook> MakeHook(Kind kind) {
    if (kind == Kind::Procedure) return std::make_unique<ProcedureHook<Slot>>();
    return std::make_unique<ObjectHook>();
}

TEST(WindowHookTest, StackedHooksComeOffInEitherOrderWithoutBreakingTheChain) {
    struct Case {
        const char* name;
        Kind lower;
        Kind upper;
        bool upperFirst;
    };
    // Same-kind pairs are tried in both orders. Mixed pairs are tried only with the bottom hook
    // removed first.
    const Case cases[] = {
        {"two procedures, top one first", Kind::Procedure, Kind::Procedure, true},
        {"two procedures, bottom one first", Kind::Procedure, Kind::Procedure, false},
        {"two objects, top one first", Kind::Object, Kind::Object, true},
        {"two objects, bottom one first", Kind::Object, Kind::Object, false},
        {"object over procedure, bottom one first", Kind::Procedure, Kind::Object, false},
        {"procedure over object, bottom one first", Kind::Object, Kind::Procedure, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = MakeAnsweringWindow();
        ASSERT_NE(window, nullptr);
        // Slots 0 and 1 keep two procedure hooks apart when both cases are procedures.
        auto lower = MakeHook<0>(c.lower);
        auto upper = MakeHook<1>(c.upper);
        lower->Add(window);
        upper->Add(window);

        // The first probe passes through both hooks, counting 1 each, and still returns the
        // window's answer.
        EXPECT_EQ(SendMessageW(window, kProbe, 0, 0), kWindowAnswer);
        EXPECT_EQ(lower->Seen(), 1);
        EXPECT_EQ(upper->Seen(), 1);

        Hook& first = c.upperFirst ? *upper : *lower;
        Hook& second = c.upperFirst ? *lower : *upper;
        // After one removal, the second probe must skip the removed hook (still 1) and reach the
        // remaining hook (now 2).
        first.Remove(window);
        EXPECT_EQ(SendMessageW(window, kProbe, 0, 0), kWindowAnswer);
        EXPECT_EQ(first.Seen(), 1) << "a removed hook still sees messages";
        EXPECT_EQ(second.Seen(), 2) << "the hook left in place was cut off";

        second.Remove(window);
        // With both hooks gone, the window answers on its own and neither count moves.
        EXPECT_EQ(SendMessageW(window, kProbe, 0, 0), kWindowAnswer);
        EXPECT_EQ(first.Seen(), 1);
        EXPECT_EQ(second.Seen(), 2);
        DestroyWindow(window);
    }
}

TEST(WindowHookTest, AProcedureIsHookedOnceAndAnObjectLeavesWithItsWindow) {
    HWND window = MakeAnsweringWindow();
    // Reset here because the previous test may have left counts in the shared array.
    procedureSeen = {};
    ASSERT_TRUE(AddHook(window, &CountingProcedure<0>));
    // A second AddHook of the same procedure is refused, so one probe counts only once.
    EXPECT_FALSE(AddHook(window, &CountingProcedure<0>));
    SendMessageW(window, kProbe, 0, 0);
    EXPECT_EQ(procedureSeen[0], 1) << "hooked twice";

    WindowHook hook;
    ASSERT_TRUE(hook.Attach(window, [](HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        return CallNextHook(w, message, wParam, lParam);
    }));
    // While attached, Window() reports the hooked window. Destroying the window detaches the hook,
    // so the check after DestroyWindow must read null.
    EXPECT_EQ(hook.Window(), window);
    DestroyWindow(window);
    EXPECT_EQ(hook.Window(), nullptr);  // and its destructor has nothing left to remove
}

}  // namespace
}  // namespace qinghe
