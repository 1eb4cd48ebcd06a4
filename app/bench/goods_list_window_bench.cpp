// Benchmark under Wine (prints figures; not a test): the real client with the goods list on its
// main window, filled from a store file of a given number of goods. It times a header click (the
// list reloads in the new order), a PaiPai search that adds 40 goods (its answer comes from a
// server on loopback, so the figure is what happens after the answer arrives), and the start to
// the main window drawn.
//
//   goods_list_window_bench [ROWS...]     the reload and search figures (default 80 200 1000 10000)
//   goods_list_window_bench --prepare DIR  writes a data directory of 80 goods for --start
//   goods_list_window_bench --start DIR    starts the client on DIR, prints the milliseconds from
//                                          the process's creation and from main() to the main
//                                          window's first paint, and the Unix time of that paint
//                                          in milliseconds (so that the caller can count from the
//                                          launch, Wine's own start included), and ends
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/client_database.h"
#include "app/logon_user.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/program_state.h"
#include "app/registration_rules.h"
#include "app/registration_window.h"
#include "app/registry.h"
#include "forms/message_loop.h"
#include "goods/win/goods_page_controls.h"
#include "search/win/search_row_controls.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/text.h"
#include "tests/app/loopback_server.h"
#include "util/gbk.h"
#include "util/protocol_paths.h"
#include "util/vendor_config.h"

namespace qinghe {
namespace {

constexpr wchar_t kUser[] = L"测试用户";
constexpr char kMember[] = "12345";
constexpr int kSearchGoods = 40;
constexpr int kReloadRuns = 3;
constexpr DWORD kLoadBoundMs = 120'000;

double NowMs() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double FileTimeMs(const FILETIME& time) {
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return static_cast<double>(value.QuadPart) / 10'000.0;
}

// The main thread's processor time so far, user and kernel.
double ThreadCpuMs() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    return FileTimeMs(kernel) + FileTimeMs(user);
}

// FILETIME counts from 1601; the Unix epoch is this many milliseconds later.
constexpr double kUnixEpochInFileTimeMs = 11'644'473'600'000.0;

double NowUnixMs() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return FileTimeMs(now) - kUnixEpochInFileTimeMs;
}

// Milliseconds since this process was created, on the system clock.
double MsSinceProcessCreation() {
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimePreciseAsFileTime(&now);
    return FileTimeMs(now) - FileTimeMs(created);
}

std::string Title(std::mt19937& random, int number) {
    static const char* const kWords[] = {"韩版",   "修身",   "连衣裙", "女装", "零食",
                                         "化妆品", "饰品",   "男装",   "夹克", "牛仔裤",
                                         "T恤",    "运动鞋", "包邮",   "新款"};
    std::string title;
    const int words = 3 + static_cast<int>(random() % 5);
    for (int w = 0; w < words; ++w)
        title += kWords[random() % std::size(kWords)];
    return title + " " + std::to_string(number);
}

// A data directory whose store holds the registered user and `rows` goods of the member.
void WriteDataDirectory(const std::wstring& directory, int rows) {
    CreateDirectoryW(directory.c_str(), nullptr);
    const std::string path = WideToUtf8(directory + L"qh_lumo.mdb");
    DeleteFileW((directory + L"qh_lumo.mdb").c_str());
    const std::string password = Vendor().databasePassword.Reveal();
    CreateDefaultDatabase(path, password);
    store::Database database(path, password, true);
    store::Transaction transaction(database, store::Transaction::Kind::kWrite);
    store::Table users = transaction.OpenTable("lc_mocang");
    std::vector<store::Value> user(users.Def().columns.size());
    user[static_cast<size_t>(users.Def().Find("username") - users.Def().columns.data())] =
        Utf8ToUtf16(WideToUtf8(kUser));
    user[static_cast<size_t>(users.Def().Find("qq") - users.Def().columns.data())] =
        Utf8ToUtf16(kMember);
    users.Insert(user);
    store::Table goods = transaction.OpenTable("list_mocang");
    const double stored = store::ToJetDate(DateTime{2012, 6, 1, 12, 0, 0});
    std::mt19937 random(42);
    for (int i = 0; i < rows; ++i) {
        const double price = static_cast<double>(random() % 100000) / 100;
        goods.Insert({store::Value{},
                      Utf8ToUtf16("http://img.example.com/" + std::to_string(i) + ".jpg"),
                      Utf8ToUtf16(Title(random, i)), price, price / 10, price - price / 10,
                      int64_t{static_cast<int>(random() % 5000)}, stored, false,
                      Utf8ToUtf16("http://buy.example.com/item?id=" + std::to_string(i)),
                      Utf8ToUtf16(kMember)});
    }
    transaction.Commit();
}

std::wstring TempDirectory(const wchar_t* name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + name + L"\\";
}

void RemoveTree(const std::wstring& directory) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((directory + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            DeleteFileW((directory + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(directory.c_str());
}

void UseLogonUser() {
    WriteRegistryBytes(kLogonUserNameKey, kLogonUserNameName, REG_SZ, RegistryTextBytes(kUser));
}

forms::ListViewControl GoodsList() {
    return Program().Main->Form().Control(goods_page::kGoodsList).AsListView();
}

// Runs the window's messages until `done` holds (false when it did not within the bound).
bool RunMessagesUntil(const std::function<bool()>& done) {
    const ULONGLONG end = GetTickCount64() + kLoadBoundMs;
    while (!done()) {
        if (GetTickCount64() >= end) return false;
        forms::WaitWhileMessagesRun(5);
    }
    return true;
}

struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
};

// Runs `action` and the messages it left (the repaint of the list); its wall and processor time.
Timing Time(const std::function<void()>& action) {
    const double wall = NowMs(), cpu = ThreadCpuMs();
    action();
    forms::WaitWhileMessagesRun(0);
    UpdateWindow(Program().Main->Form().Handle());
    return {NowMs() - wall, ThreadCpuMs() - cpu};
}

void ClickHeader(int column) {
    HWND header = ListView_GetHeader(GoodsList().Handle());
    RECT bounds{};
    Header_GetItemRect(header, column, &bounds);
    const LPARAM at =
        MAKELPARAM((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
}

void Search(const wchar_t* text) {
    forms::Form& form = Program().Main->Form();
    SetWindowTextW(form.Control(search_row::kSearchText).Handle(), text);
    SendMessageW(form.Control(search_row::kSource).Handle(), CB_SELECTSTRING,
                 static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"拍拍网"));
    SendMessageW(form.Control(search_row::kSearchButton).Handle(), BM_CLICK, 0, 0);
}

// PaiPai's answer with `count` goods, the used children at their positions.
std::string PaipaiAnswer(int count) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><errorCode>0</errorCode>"
        "<errorMessage/><total>" +
        std::to_string(count) + "</total><list>";
    for (int item = 0; item < count; ++item) {
        xml += "<item>";
        for (int child = 1; child <= 33; ++child) {
            std::string text = "v";
            if (child == 2) text = "http://buy.example.com/found?id=" + std::to_string(item);
            if (child == 13) text = "http://img.example.com/found/" + std::to_string(item) + ".jpg";
            if (child == 14) text = "新款女装 " + std::to_string(item);
            if (child == 26) text = std::to_string(300 * (item + 1));
            if (child == 29) text = std::to_string(1999 + item);
            if (child == 33) text = std::to_string(item * 7);
            xml += "<f>" + text + "</f>";
        }
        xml += "</item>";
    }
    return xml + "</list><more>x</more></root>";
}

struct ListFigures {
    int rows = 0;
    double firstFillMs = 0;
    Timing reload, search;
    bool complete = false;
};

ListFigures MeasureList(int rows, testing::LoopbackServer& server) {
    ListFigures figures;
    figures.rows = rows;
    const std::wstring directory = TempDirectory(L"qinghe-list-bench");
    RemoveTree(directory);
    WriteDataDirectory(directory, rows);
    UseLogonUser();

    const double start = NowMs();
    StartProgram(GetModuleHandleW(nullptr), directory);
    RunMessagesUntil([] { return Program().Main && Program().Main->IsLoaded(); });
    if (!Program().Main || !Program().Main->IsLoaded()) {
        store::Connection connection;
        store::Recordset users;
        const bool opened = OpenUserRow(connection, users, WideToUtf8(directory + L"qh_lumo.mdb"),
                                        WideToUtf8(kUser));
        std::fprintf(
            stderr,
            "the main window did not open (registration %s; store %s; %d users of "
            "\"%s\")\n",
            Program().Registration && Program().Registration->IsLoaded() ? "open" : "closed",
            opened ? "opens" : connection.LastError().c_str(), users.RecordCount(),
            WideToUtf8(ReadLogonUserName()).c_str());
        std::exit(1);
    }
    if (!RunMessagesUntil([&] { return GoodsList().ItemCount() == rows; })) {
        std::fprintf(stderr, "the goods list did not fill with %d rows\n", rows);
        std::exit(1);
    }
    figures.firstFillMs = NowMs() - start;

    // The price column, alternately descending and ascending: the best of a few clicks.
    for (int run = 0; run < kReloadRuns; ++run) {
        Timing reload = Time([] { ClickHeader(3); });
        if (GoodsList().ItemCount() != rows) std::exit(1);
        if (run == 0 || reload.wallMs < figures.reload.wallMs) figures.reload = reload;
    }
    server.AnswerOtherPaths(testing::LoopbackServer::Ok(PaipaiAnswer(kSearchGoods), "text/xml"));
    figures.search = Time([] { Search(L"女装"); });
    figures.complete = GoodsList().ItemCount() == rows + kSearchGoods;

    if (Program().Main) Program().Main->Destroy();
    if (Program().Registration) Program().Registration->Destroy();
    forms::WaitWhileMessagesRun(0);
    ReleaseProgramObjects();
    RemoveTree(directory);
    return figures;
}

int RunListBench(std::vector<int> sizes) {
    testing::LoopbackServer server;
    std::string address = WideToUtf8(server.Address(""));
    for (const char* name : {"QINGHE_ACCOUNT_HOST", "QINGHE_PAIPAI_HOST", "QINGHE_DANGDANG_HOST",
                             "QINGHE_NAVIGATION_HOST", "QINGHE_FORUM_HOST"})
        _putenv_s(name, address.c_str());
    server.Answer(std::string(kTimeRequest), testing::LoopbackServer::Ok("2012-06-02 09:30:00"));

    std::vector<ListFigures> lines;
    for (int rows : sizes)
        lines.push_back(MeasureList(rows, server));

    std::printf(
        "goods list on the main window under Wine: wall time (main thread's processor time); "
        "reload = a click on the price header, best of %d; search = a PaiPai search adding %d "
        "goods, from the click (its answer on loopback) to the list repainted\n\n",
        kReloadRuns, kSearchGoods);
    std::printf(
        "| goods rows | first fill after start | reload | search of %d | goal |\n"
        "|---|---|---|---|---|\n",
        kSearchGoods);
    for (const ListFigures& l : lines) {
        const char* goal = l.rows >= 10000 ? "reload ≤ 1,000 ms"
                           : l.rows <= 200 ? "no visible pause; search well under 1 s"
                                           : "";
        std::printf("| %d | %.0f ms | %.0f ms (%.0f ms) | %.0f ms (%.0f ms)%s | %s |\n", l.rows,
                    l.firstFillMs, l.reload.wallMs, l.reload.cpuMs, l.search.wallMs, l.search.cpuMs,
                    l.complete ? "" : " INCOMPLETE", goal);
    }
    std::printf(
        "\nanchors before: reload of 80 rows 1,900-2,400 ms (1,100 ms processor); search of 40 "
        "into 200 goods 8,400 ms\n"
        "with the list filled row by row (quiet machine): reload of 80 rows 383 ms, 1,000 rows "
        "3,699 ms, 10,000 rows 40,542 ms; search of 40 with 1,000 goods stored 4,276 ms\n");
    return 0;
}

int Prepare(const std::wstring& directory) {
    RemoveTree(directory);
    WriteDataDirectory(directory, 80);
    UseLogonUser();
    return 0;
}

// Runs the client until its main window has been painted once, then ends it.
int StartOnce(const std::wstring& directory, double mainEnteredMs) {
    StartProgram(GetModuleHandleW(nullptr), directory);
    RunMessagesUntil([] { return Program().Main && Program().Main->IsLoaded(); });
    HWND main = Program().Main ? Program().Main->Form().Handle() : nullptr;
    if (!main) {
        std::fprintf(stderr, "the main window did not open\n");
        return 1;
    }
    // Painted: visible, with nothing left to paint.
    RunMessagesUntil([&] { return IsWindowVisible(main) && !GetUpdateRect(main, nullptr, FALSE); });
    const double sinceCreation = MsSinceProcessCreation();
    std::printf("%.0f %.0f %.0f\n", sinceCreation, sinceCreation - mainEnteredMs, NowUnixMs());
    std::fflush(stdout);
    Program().Main->Destroy();
    if (Program().Registration) Program().Registration->Destroy();
    forms::WaitWhileMessagesRun(0);
    ReleaseProgramObjects();
    return 0;
}

}  // namespace
}  // namespace qinghe

int wmain(int argc, wchar_t** argv) {
    using namespace qinghe;
    const double mainEntered = MsSinceProcessCreation();
    // As the program's own start does: the main window holds a web browser control.
    OleInitialize(nullptr);
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (argc == 3 && mode == L"--prepare") return Prepare(argv[2]);
    if (argc == 3 && mode == L"--start") return StartOnce(argv[2], mainEntered);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(_wtoi(argv[i]));
    if (sizes.empty()) sizes = {80, 200, 1000, 10000};
    return RunListBench(sizes);
}
