// The pieces of the form layer that stand beside the forms: pictures in canvases and picture
// boxes, pop-up menus from tables, and the tray icon that lives as long as its window.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/resource_ids.h"
#include "forms/form.h"
#include "forms/message_loop.h"
#include "forms/picture.h"
#include "forms/popup_menu.h"
#include "imaging/gdiplus_session.h"
#include "tests/app/gui_test_support.h"
#include "util/win/handles.h"
#include "util/win/resource_data.h"

namespace qinghe::forms {
namespace {

// A 24-bit BMP file of one colour: a picture format GDI+ reads, made without any encoder.
std::string SolidBitmapFile(int width, int height, COLORREF colour) {
    // BMP rows are padded to a multiple of four bytes: width 4 gives 12 bytes, and width 10 gives
    // 30 bytes rounded up to 32.
    int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    // A positive height means rows are stored bottom-up; since every row is alike, the order does
    // not matter here.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    file.bfType = 0x4D42;  // "BM"
    // At 24 bits there is no colour table, so the pixels start right after the two headers.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + stride * height;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    std::string row(stride, '\0');
    for (int x = 0; x < width; ++x) {
        // BMP stores each pixel as blue, green, red, the reverse of COLORREF's byte order.
        row[x * 3] = static_cast<char>(GetBValue(colour));
        row[x * 3 + 1] = static_cast<char>(GetGValue(colour));
        row[x * 3 + 2] = static_cast<char>(GetRValue(colour));
    }
    for (int y = 0; y < height; ++y)
        bytes += row;
    return bytes;
}

// What the window paints into its client area, read back at one point.
COLORREF PaintedPixel(HWND window, int x, int y, COLORREF background = RGB(1, 2, 3)) {
    RECT client;
    GetClientRect(window, &client);
    WindowDc screen(nullptr);
    UniqueMemoryDc memory(CreateCompatibleDC(screen.Get()));
    // Sized to the client area, so x and y must lie inside it.
    UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), client.right, client.bottom));
    SelectedObject selected(memory.Get(), bitmap.Get());
    UniqueBrush fill(CreateSolidBrush(background));
    // Pixels the control leaves unpainted read back as the background colour, which is how the
    // picture box check below tells "nothing drawn" from white.
    FillRect(memory.Get(), &client, fill.Get());
    // WM_PRINTCLIENT has the control paint into the memory DC, so the result does not depend on
    // what covers the window on screen.
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.Get()), PRF_CLIENT);
    return GetPixel(memory.Get(), x, y);
}

const ControlDefinition kPictureControls[] = {
    {L"画板1", ControlKind::Canvas, kOnWindow, {7, 21, 200, 200}},
    {L"图片框1", ControlKind::PictureBox, kOnWindow, {220, 21, 100, 80}},
};
const FormDefinition kPictureForm{L"图片", 400, 300, kPictureControls};

// GDI+ as the program holds it around its windows.
class Pictures : public ::testing::Test {
    // Lives as long as each test, so the session covers every picture decoded in it.
    imaging::GdiplusSession gdiplus_;
};

TEST_F(Pictures, CanvasStretchesItsPictureOverWhiteAndPictureBoxKeepsItsSize) {
    Form form(kPictureForm);
    form.Load();
    FormControl& canvas = form.Control(L"画板1");
    FormControl& box = form.Control(L"图片框1");

    EXPECT_FALSE(canvas.HasPicture());
    // With no picture, the canvas paints white.
    EXPECT_EQ(PaintedPixel(canvas.Handle(), 100, 100), RGB(255, 255, 255));

    canvas.SetPicture(SolidBitmapFile(4, 4, RGB(255, 0, 0)));
    EXPECT_TRUE(canvas.HasPicture());
    // A 4 by 4 picture stretched over the 200 by 200 canvas: points near both corners and in the
    // middle all read red.
    for (POINT p : {POINT{1, 1}, POINT{100, 100}, POINT{198, 198}})
        EXPECT_EQ(PaintedPixel(canvas.Handle(), p.x, p.y), RGB(255, 0, 0)) << p.x << "," << p.y;

    // A failed thumbnail read leaves an empty background, not the old picture.
    for (const std::string& bytes : {std::string(), std::string("<html>404</html>")}) {
        canvas.SetPicture(bytes);
        EXPECT_FALSE(canvas.HasPicture());
        EXPECT_EQ(PaintedPixel(canvas.Handle(), 100, 100), RGB(255, 255, 255));
    }

    // The picture box draws the picture at its natural size and nothing around it.
    box.SetPicture(SolidBitmapFile(10, 8, RGB(0, 0, 255)));
    EXPECT_EQ(PaintedPixel(box.Handle(), 5, 4), RGB(0, 0, 255));
    // (50, 40) lies outside the 10 by 8 picture, so it reads the fill colour, showing that the box
    // paints nothing there.
    EXPECT_EQ(PaintedPixel(box.Handle(), 50, 40), RGB(1, 2, 3));
    form.Destroy();
}

TEST_F(Pictures, JpegAndPngFromTheProgramsArtworkDecode) {
    Form form(kPictureForm);
    form.Load();
    for (const char* file : {"main.jpg", "logo.png"}) {
        // QINGHE_ASSETS_DIR is a compile-time path to the program's artwork.
        std::string path = std::string(QINGHE_ASSETS_DIR) + "/" + file;
        std::string bytes;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buffer[65536];
            // Read in 64 KiB chunks until fread returns 0.
            for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                bytes.append(buffer, got);
            std::fclose(f);
        }
        // Stops the test when the file cannot be read, so a missing asset is not mistaken for a
        // failed decode.
        ASSERT_FALSE(bytes.empty()) << path;
        form.Control(L"画板1").SetPicture(bytes);
        EXPECT_TRUE(form.Control(L"画板1").HasPicture()) << file;
    }
    form.Destroy();
}

TEST_F(Pictures, EveryEmbeddedPictureHasItsSize) {
    struct Case {
        int id;
        int width, height;
    } cases[] = {
        {IDR_LOGIN_PICTURE, 540, 490},
        {IDR_MAIN_PICTURE, 780, 560},
        {IDR_LOGO, 200, 80},
        {IDR_NAV_GOODS, 50, 50},
        {IDR_NAV_REBATES, 50, 50},
        {IDR_NAV_QUEUE, 50, 50},
        {IDR_NAV_WITHDRAWALS, 50, 50},
        {IDR_NAV_TAOBAO, 50, 50},
        {IDR_NAV_JD, 50, 50},
        {IDR_STATUS_PROGRESS_ICON, 14, 14},
        {IDR_STATUS_GOODS_ICON, 16, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // ASSERT_NE stops the loop at the first resource that does not decode; SCOPED_TRACE names
        // its id.
        auto picture = Picture::FromBytes(ResourceData(c.id));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Width(), c.width);
        EXPECT_EQ(picture->Height(), c.height);
    }
    // An id with no resource gives empty bytes, not a failure.
    EXPECT_TRUE(ResourceData(999).empty());
}

// Entries with empty text become separators; there are seven entries in all.
const MenuItem kGoodsMenu[] = {
    {L"购买", {}}, {L"计算实际返利", {}}, {L"加入收藏", {}}, {L"", {}}, {L"推广赚返利", {}},
    {L"", {}},     {L"删除", {}},
};

// A control whose window is gone (closed by a handler, say) has no place: the layout code that
// reads it moves nothing to where uninitialised bounds would say.
TEST(FormControls, AControlWhoseWindowIsGoneHasNoPlace) {
    Form form(kPictureForm);
    form.Load();
    FormControl& box = form.Control(L"图片框1");
    // Checked first, so the zeros below come from the destroyed window and not from a control that
    // never had a place.
    ASSERT_GT(box.Place().width, 0);
    // The window is destroyed directly, without going through the form.
    ASSERT_TRUE(DestroyWindow(box.Handle()));
    const Bounds place = box.Place();
    EXPECT_EQ(place.x, 0);
    EXPECT_EQ(place.y, 0);
    EXPECT_EQ(place.width, 0);
    EXPECT_EQ(place.height, 0);
    form.Destroy();
}

TEST(PopupMenus, AreBuiltFromTheirTableWithSeparators) {
    UniqueMenu menu = BuildPopupMenu(kGoodsMenu);
    ASSERT_EQ(GetMenuItemCount(menu.Get()), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        MENUITEMINFOW info{};
        wchar_t text[64] = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 64;
        ASSERT_TRUE(GetMenuItemInfoW(menu.Get(), i, TRUE, &info));
        // Ids are 1-based positions in the table, separators included: the fourth entry gets id 4.
        EXPECT_EQ(info.wID, static_cast<UINT>(i + 1));
        EXPECT_EQ((info.fType & MFT_SEPARATOR) != 0, kGoodsMenu[i].text.empty());
        EXPECT_EQ(std::wstring_view(text), kGoodsMenu[i].text);
    }
}

TEST(PopupMenus, RunTheChosenItemsActionAfterTheMenuCloses) {
    Form form(kPictureForm);
    form.Load();
    std::vector<std::wstring> ran;
    bool menuGoneWhenRun = false;
    const MenuItem items[] = {
        {L"购买", [&] { ran.push_back(L"购买"); }},
        {L"", {}},
        {L"加入收藏",
         [&] {
             ran.push_back(L"加入收藏");
             menuGoneWhenRun = testing::VisibleThreadWindow(L"#32768") == nullptr;
         }},
    };
    // Keys waiting in the queue drive the menu: down to the second item (past the separator).
    for (WPARAM key : {VK_DOWN, VK_DOWN, VK_RETURN})
        PostMessageW(form.Handle(), WM_KEYDOWN, key, 0);
    // The result is the chosen entry's index in the table, separator counted: 2 here, not its menu
    // id 3.
    EXPECT_EQ(PopUpMenu(form.Handle(), items, {60, 60}), 2);
    EXPECT_EQ(ran, std::vector<std::wstring>{L"加入收藏"});
    // The action ran after the menu window, class "#32768", was gone.
    EXPECT_TRUE(menuGoneWhenRun);

    PostMessageW(form.Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    // Escape chooses nothing: the result is -1 and no action runs.
    EXPECT_EQ(PopUpMenu(form.Handle(), items, {60, 60}), -1);
    EXPECT_EQ(ran.size(), 1u);
    form.Destroy();
}

// Only the part before the bar shows in the dialog's type list, as seenFilter checks below.
const std::wstring_view kPictureFilter[] = {L"*.jpg|*.jpg"};
const ControlDefinition kDialogControls[] = {
    {L"通用对话框1",
     ControlKind::OpenFileDialog,
     kOnWindow,
     {424, 72, 0, 0},
     L"选择一张漂亮的图片作为背景图：",
     kPictureFilter},
};
const FormDefinition kDialogForm{L"对话框", 300, 200, kDialogControls};

// What the test's hand does inside the open-file dialog, from a timer of the dialog's own loop.
struct DialogHand {
    std::wstring typedPath;  // empty: press Cancel
    std::wstring seenTitle;
    std::wstring seenFilter;
};
// File-wide so the windowless timer callback can reach the test's hand.
DialogHand* currentHand = nullptr;

void CALLBACK ActInDialog(HWND, UINT, UINT_PTR id, DWORD) {
    // Only this thread's dialog: other test programs may show dialogs of their own meanwhile.
    HWND dialog = testing::VisibleThreadWindow(L"#32770");
    if (!dialog) return;
    // Killed only once a dialog is found: earlier ticks return and keep the timer running until
    // the dialog appears.
    KillTimer(nullptr, id);
    currentHand->seenTitle = testing::TextOf(dialog);
    HWND types = GetDlgItem(dialog, 0x470);  // the file-type list
    wchar_t filter[128] = {};
    // The text of the type list's first entry.
    SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(filter));
    currentHand->seenFilter = filter;
    if (currentHand->typedPath.empty()) {
        // An empty typedPath means Cancel, so ChooseFile gives no value.
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    HWND name = GetDlgItem(dialog, 0x47C);  // the file-name field
    // The full path typed into the name field is what the dialog returns on OK.
    SetWindowTextW(name, currentHand->typedPath.c_str());
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

TEST(OpenFileDialog, ShowsItsTitleAndFilterAndGivesTheChosenPath) {
    Form form(kDialogForm);
    form.Load();
    std::string asset = std::string(QINGHE_ASSETS_DIR) + "/main.jpg";
    std::wstring path(asset.begin(), asset.end());
    // Backslashes, so that the path can be compared with what the dialog returns; the comparison
    // below also ignores case.
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';

    DialogHand choose{path, {}, {}};
    currentHand = &choose;
    // Set before ChooseFile, which blocks in the dialog's loop; the callback runs from there.
    SetTimer(nullptr, 0, 100, ActInDialog);
    std::optional<std::wstring> chosen = form.Control(L"通用对话框1").ChooseFile();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(CompareStringOrdinal(chosen->c_str(), -1, path.c_str(), -1, TRUE), CSTR_EQUAL)
        << std::string(chosen->begin(), chosen->end());
    EXPECT_EQ(choose.seenTitle, L"选择一张漂亮的图片作为背景图：");
    EXPECT_EQ(choose.seenFilter, L"*.jpg");

    DialogHand cancel{};
    currentHand = &cancel;
    SetTimer(nullptr, 0, 100, ActInDialog);
    EXPECT_FALSE(form.Control(L"通用对话框1").ChooseFile().has_value());
    // Cleared after the last dialog, so no later tick can use the stack-held hands.
    currentHand = nullptr;
    form.Destroy();
}

bool TrayIconPresent(HWND owner) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = kTrayIconId;
    data.uFlags = NIF_TIP;
    wcscpy(data.szTip, L"青禾");
    // NIM_MODIFY succeeds only for an icon that exists for this window and id, so setting the same
    // tip serves as a presence check that changes nothing visible.
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

TEST(TrayIcon, IsInTheTrayWhileItsWindowLives) {
    Form form(kPictureForm);
    form.Load();
    HWND window = form.Handle();
    ASSERT_TRUE(form.AddTrayIcon(LoadIconW(nullptr, IDI_APPLICATION), L"青禾"));
    EXPECT_TRUE(TrayIconPresent(window));

    UINT received = 0;
    form.OnMessage(kTrayCallbackMessage, [&](WPARAM, LPARAM lParam) -> LRESULT {
        // For this callback the tray puts the mouse message in lParam's low word.
        received = LOWORD(lParam);
        return 0;
    });
    // Sent directly, as the tray would send it on a click.
    SendMessageW(window, kTrayCallbackMessage, kTrayIconId, WM_LBUTTONUP);
    EXPECT_EQ(received, static_cast<UINT>(WM_LBUTTONUP));

    form.RemoveTrayIcon();
    EXPECT_FALSE(TrayIconPresent(window));
    // After removal, the icon can be added again.
    ASSERT_TRUE(form.AddTrayIcon(LoadIconW(nullptr, IDI_APPLICATION), L"青禾"));
    EXPECT_TRUE(TrayIconPresent(window));
    form.Destroy();
    // Destroying the form takes the icon out of the tray.
    EXPECT_FALSE(TrayIconPresent(window));
}

}  // namespace
}  // namespace qinghe::forms
