/*
 * Connects the client's window tests to the vendor service that CTest starts. It reads the
 * service's address and request log from the service directory, and before any test runs it points
 * the program's host environment variables at that address. Each test can get a throwaway
 * temporary data directory and a timer-driven hand that answers and records this thread's message
 * boxes. It can also save screenshots as PNGs into the service directory and build a store file
 * filled with numbered goods. MessageBoxHand works through one file-wide pointer, so boxes are
 * answered by the most recently constructed hand, and only while this thread's message loop
 * dispatches its timer.
 */
#include "tests/app/client_test_support.h"

#include <cstdlib>
#include <sstream>
#include <utility>

#include "app/client_database.h"
#include "app/main_window.h"
#include "app/program_state.h"
#include "app/registration_window.h"
#include "forms/message_loop.h"
#include "imaging/encoders.h"
#include "imaging/gdiplus_session.h"
#include "skin/memory_canvas.h"
#include "store/database.h"
#include "store/jet_date.h"
#include "tests/app/gui_test_support.h"
#include "util/date_time.h"
#include "util/gbk.h"
#include "util/vendor_config.h"
#include "util/win/handles.h"
#include "util/win/whole_file.h"

namespace qinghe::testing {

namespace {

// Before any test runs, the configured hosts give way to the service CTest started.
const bool hostsInPlace = [] {
    // service.url must already exist here, since this runs at static initialisation before main.
    std::string address = ServiceAddress();
    for (const char* name : {"QINGHE_ACCOUNT_HOST", "QINGHE_PAIPAI_HOST", "QINGHE_DANGDANG_HOST",
                             "QINGHE_NAVIGATION_HOST", "QINGHE_FORUM_HOST"})
        _putenv_s(name, address.c_str());
    _putenv_s("QINGHE_DANGDANG_SEARCH_HOST", address.substr(address.find("//") + 2).c_str());
    return true;
}();

// Set by each MessageBoxHand constructor and cleared by its destructor; Look does nothing while it
// is null.
MessageBoxHand* currentHand = nullptr;

// The share of the box's pixels that are not black, read back from the screen: a box whose skin
// never reached the screen shows as a black rectangle.
double DrawnShare(HWND box) {
    // Screen coordinates of the whole box, frame included; the copy comes from the screen DC, so
    // anything lying over the box is counted too.
    RECT bounds{};
    GetWindowRect(box, &bounds);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    skin::MemoryCanvas copy;
    // An empty or failed canvas gives a share of 0, the same as an all-black box.
    if (!copy.Resize(width, height)) return 0;
    {
        // The screen DC is released at the end of this block, before the pixels are read.
        WindowDc screen(nullptr);
        BitBlt(copy.Dc(), 0, 0, width, height, screen.Get(), bounds.left, bounds.top, SRCCOPY);
    }
    // Makes GDI finish the BitBlt before its result is read through the bitmap's bits pointer.
    GdiFlush();
    DIBSECTION section{};
    if (!GetObjectW(copy.Bitmap(), sizeof section, &section)) return 0;
    // The canvas bitmap is read as a DIB section with one DWORD per pixel.
    const auto* pixels = static_cast<const DWORD*>(section.dsBm.bmBits);
    int drawn = 0;
    for (int i = 0; i < width * height; ++i)
        drawn += (pixels[i] & 0xFFFFFF) != 0;
    return static_cast<double>(drawn) / (width * height);
}

}  // namespace

std::wstring ServiceDirectory() {
    // A compile-time definition in UTF-8, widened for the Windows file calls.
    std::string directory = QINGHE_CLIENT_SERVICE_DIR;
    return Utf8ToWide(directory);
}

std::string ServiceAddress() {
    // A missing file gives an empty address; trailing CR and LF are dropped so that paths can be
    // appended to the address.
    std::string address = ReadWholeFile(ServiceDirectory() + L"/service.url").value_or("");
    while (!address.empty() && (address.back() == '\n' || address.back() == '\r'))
        address.pop_back();
    return address;
}

std::vector<std::string> ServiceLog() {
    std::vector<std::string> lines;
    // A missing log reads as no lines; getline splits on '\n' only, so CRLF line ends leave a '\r'
    // on each line.
    std::istringstream log(ReadWholeFile(ServiceDirectory() + L"/service.log").value_or(""));
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    return lines;
}

DataDirectory::DataDirectory() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The tick count alone can repeat, so i counts up until CreateDirectoryW succeeds on a name
    // that did not exist yet; the loop leaves only on success.
    for (int i = 0;; ++i) {
        path_ = std::wstring(temp) + L"qinghe-client-" + std::to_wstring(GetTickCount()) + L"-" +
                std::to_wstring(i);
        if (CreateDirectoryW(path_.c_str(), nullptr)) break;
    }
    // With the trailing backslash, File and the destructor can append names directly.
    path_ += L'\\';
}

DataDirectory::~DataDirectory() {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path_ + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            DeleteFileW((path_ + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(path_.c_str());
}

MessageBoxHand::MessageBoxHand(std::vector<int> answers) : answers_(std::move(answers)) {
    currentHand = this;
    // A windowless thread timer: its callback runs from whatever loop dispatches this thread's
    // messages, including a message box's modal loop, every 50 ms.
    timer_ = SetTimer(nullptr, 0, 50, Look);
}

MessageBoxHand::~MessageBoxHand() {
    KillTimer(nullptr, timer_);
    currentHand = nullptr;
}

void CALLBACK MessageBoxHand::Look(HWND, UINT, UINT_PTR, DWORD) {
    MessageBoxHand* hand = currentHand;
    if (!hand) return;
    // Message boxes use the dialog class "#32770"; only a visible window of this thread is
    // considered.
    const HWND box = VisibleThreadWindow(L"#32770");
    if (!box) return;
    Seen seen;
    seen.caption = TextOf(box);
    seen.canCancel = GetDlgItem(box, IDCANCEL) != nullptr;
    // Measured while the box is still shown, before the screenshot and the hide below.
    seen.drawnShare = DrawnShare(box);
    // The message is the box's longest static text (the icon is a static without text).
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        std::wstring text = TextOf(child);
        if (_wcsicmp(ClassOf(child).c_str(), L"Static") == 0 && text.size() > seen.text.size())
            seen.text = text;
    }
    hand->seen.push_back(seen);
    if (!hand->nextShot_.empty()) {
        RECT area{}, owner{};
        GetWindowRect(box, &area);
        // When the box has an owner, its rectangle is joined in so the shot shows the box over its
        // window.
        if (GetWindowRect(GetWindow(box, GW_OWNER), &owner)) UnionRect(&area, &area, &owner);
        // exchange empties nextShot_, so only the first box after ScreenshotNextBox is saved.
        SaveScreenArea(area, std::exchange(hand->nextShot_, {}).c_str());
    }
    int answer = IDOK;
    // Answers are used front first; for example, {IDYES, IDNO} answers the first two boxes, and
    // every later box gets IDOK.
    if (!hand->answers_.empty()) {
        answer = hand->answers_.front();
        hand->answers_.erase(hand->answers_.begin());
    }
    // Hidden at once, so the next look does not find it again while it closes.
    ShowWindow(box, SW_HIDE);
    // A posted BN_CLICKED with the button's handle imitates a click, which the box's own loop
    // handles after this callback returns.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
}

void StopProgram() {
    // Returns at once when no program exists, so a test can call this in any state.
    if (!ProgramExists()) return;
    Program().Main->Destroy();
    Program().Registration->Destroy();
    // The windows are destroyed and their messages run before ReleaseProgramObjects.
    forms::WaitWhileMessagesRun(0);
    ReleaseProgramObjects();
}

void SaveScreenshot(HWND window, const wchar_t* name) {
    RECT bounds{};
    GetWindowRect(window, &bounds);
    SaveScreenArea(bounds, name);
}

void SaveScreenArea(const RECT& bounds, const wchar_t* name) {
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    WindowDc screen(nullptr);
    // A bitmap made compatible with the screen DC has the screen's colour format, not the one-bit
    // default of a fresh memory DC.
    UniqueMemoryDc memory(CreateCompatibleDC(screen.Get()));
    UniqueBitmap picture(CreateCompatibleBitmap(screen.Get(), width, height));
    {
        // The selection ends with this block, before GDI+ is given the bitmap.
        SelectedObject selected(memory.Get(), picture.Get());
        BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), bounds.left, bounds.top, SRCCOPY);
    }
    // A session of its own, because shots can be taken after the program's session has ended.
    const imaging::GdiplusSession gdiplus;  // screenshots are taken after the program too
    Gdiplus::Bitmap bitmap(picture.Get(), nullptr);
    imaging::SaveToFile(bitmap, ServiceDirectory() + L"/" + name, imaging::kPngFormat);
}

std::vector<std::vector<std::wstring>> Rows(forms::ListViewControl list) {
    std::vector<std::vector<std::wstring>> rows;
    // For example, 2 items and 3 columns give two rows of three cell strings each.
    for (int item = 0; item < list.ItemCount(); ++item) {
        std::vector<std::wstring> row;
        for (int column = 0; column < list.ColumnCount(); ++column)
            row.push_back(list.Cell(item, column));
        rows.push_back(row);
    }
    return rows;
}

void WriteGoodsFile(const std::wstring& path, const std::string& member, int count) {
    const std::string file = WideToUtf8(path);
    // The vendor's database password, so the program under test can open the file.
    const std::string password = Vendor().databasePassword.Reveal();
    CreateDefaultDatabase(file, password);
    store::Database database(file, password, true);
    store::Transaction transaction(database, store::Transaction::Kind::kWrite);
    store::Table goods = transaction.OpenTable("list_mocang");
    // Every row gets the same stored time.
    const double stored = store::ToJetDate(DateTime{2012, 6, 1, 12, 0, 0});
    for (int i = 0; i < count; ++i) {
        // For example, i = 25 gives 0.25, 0.025 and 0.225 as the three money columns, and 25 as
        // the count column.
        const double price = i / 100.0;
        goods.Insert({store::Value{}, Utf8ToUtf16("http://img.example.com/" + std::to_string(i)),
                      Utf8ToUtf16("宝贝 " + std::to_string(i)), price, price / 10,
                      price - price / 10, int64_t{i}, stored, false,
                      Utf8ToUtf16("http://buy.example.com/item?id=" + std::to_string(i)),
                      Utf8ToUtf16(member)});
    }
    // Commit comes after all count rows are inserted.
    transaction.Commit();
}

}  // namespace qinghe::testing
