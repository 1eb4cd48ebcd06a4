// The client at the scale of its display, on real windows under Wine. The program runs once per
// scale (QINGHE_WINE_DPI: 96, 144, 192, each in a Wine prefix of that LogPixels): the run at 96
// writes down the layout it measured (the registration and main windows' sizes and controls, the
// skin's caption band, buttons and status band, list rows and columns, fonts, a message box's
// frame), and the runs at 144 and 192 compare theirs with it scaled by 1.5 and 2. Screenshots of
// each scale are saved for a person to look at.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/main_window_controls.h"
#include "app/resource_ids.h"
#include "forms/picture.h"
#include "forms/picture_window.h"
#include "goods/win/goods_page_controls.h"
#include "imaging/gdiplus_session.h"
#include "skin/message_box.h"
#include "tests/app/main_window_fixture.h"
#include "util/display_scale.h"
#include "util/gbk.h"
#include "util/win/resource_data.h"

namespace qinghe {
namespace {

using testing::SaveScreenshot;
using testing::WaitUntilDrawn;

// Which scale this run is for; Wine hands the Linux environment to the program.
int ExpectedDpi() {
    wchar_t value[16] = {};
    if (!GetEnvironmentVariableW(L"QINGHE_WINE_DPI", value, 16)) return DisplayScale::kDesignDpi;
    return _wtoi(value);
}

std::string LayoutFile(const char* part) {
    return std::string(QINGHE_DISPLAY_LAYOUT_DIR) + "/layout-96-" + part + ".txt";
}

std::wstring ShotName(const wchar_t* what) {
    return std::wstring(L"scale-") + std::to_wstring(ExpectedDpi()) + L"-" + what + L".png";
}

// Measured lengths by name, each a pixel count at the run's scale.
using Layout = std::map<std::string, int>;

void Put(Layout& layout, const std::string& name, const RECT& r) {
    layout[name + ".x"] = r.left;
    layout[name + ".y"] = r.top;
    layout[name + ".width"] = r.right - r.left;
    layout[name + ".height"] = r.bottom - r.top;
}

int FontHeight(HWND control) {
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW logical{};
    if (!font || !GetObjectW(font, sizeof logical, &logical)) return 0;
    return std::abs(logical.lfHeight);
}

// The form's own controls (not the parts the system makes inside them), placed in the window's
// client area, with the height of their font. A combo box's field is as high as the system makes
// it for its font, so only its place and width are the layout's.
struct ControlsOf {
    forms::Form* form;
    Layout* layout;
};

BOOL CALLBACK MeasureControl(HWND control, LPARAM state) {
    auto& of = *reinterpret_cast<ControlsOf*>(state);
    const forms::FormControl* formControl = of.form->FindControl(control);
    if (!formControl) return TRUE;
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, of.form->Handle(), reinterpret_cast<POINT*>(&r), 2);
    wchar_t className[32] = {};
    GetClassNameW(control, className, 32);
    const std::string name = WideToUtf8(formControl->Name());
    Put(*of.layout, name, r);
    if (lstrcmpiW(className, WC_COMBOBOXW) == 0) of.layout->erase(name + ".height");
    if (const int font = FontHeight(control)) (*of.layout)[name + ".font"] = font;
    return TRUE;
}

void MeasureForm(Layout& layout, const std::string& prefix, forms::Form& form) {
    layout[prefix + ".width"] = form.Width();
    layout[prefix + ".height"] = form.Height();
    Layout controls;
    ControlsOf of{&form, &controls};
    EnumChildWindows(form.Handle(), MeasureControl, reinterpret_cast<LPARAM>(&of));
    for (const auto& [name, value] : controls)
        layout[prefix + "." + name] = value;
}

void MeasureSkin(Layout& layout, const std::string& prefix, const skin::SkinWindowRecord& r) {
    layout[prefix + ".caption"] = r.CaptionHeight;
    layout[prefix + ".status"] = r.StatusHeight;
    layout[prefix + ".buttonRowWidth"] = r.ButtonRowWidth;
    layout[prefix + ".buttonRowHeight"] = r.ButtonRowHeight;
    for (size_t i = 0; i < r.CaptionButtons.size(); ++i) {
        const Gdiplus::RectF& b = r.CaptionButtons[i].bounds;
        const std::string name = prefix + ".button" + std::to_string(i);
        layout[name + ".x"] = static_cast<int>(b.X);
        layout[name + ".width"] = static_cast<int>(b.Width);
        layout[name + ".height"] = static_cast<int>(b.Height);
    }
    for (size_t i = 0; i < r.StatusItemRects.size(); ++i) {
        const skin::Rect& s = r.StatusItemRects[i];
        Put(layout, prefix + ".statusItem" + std::to_string(i),
            {s.x, s.y, s.x + s.width, s.y + s.height});
    }
}

void Write(const Layout& layout, const std::string& file) {
    std::ofstream out(file);
    for (const auto& [name, value] : layout)
        out << name << ' ' << value << '\n';
}

Layout Read(const std::string& file) {
    Layout layout;
    std::ifstream in(file);
    std::string name;
    int value = 0;
    while (in >> name >> value)
        layout[name] = value;
    return layout;
}

// Marks the lengths that the registration's explanation decides: the box grows until its lines
// show, and the help link and the window's bottom edge move down with it.
constexpr std::string_view kFitted = ".fitted";

void MarkFittedToText(Layout& layout) {
    using namespace registration_window;
    for (std::string name :
         {WideToUtf8(kExplanationText) + ".height", WideToUtf8(kExplanationGroup) + ".height",
          WideToUtf8(kHelpLink) + ".y", std::string("height")}) {
        name = "registration." + name;
        auto found = layout.find(name);
        if (found == layout.end()) continue;
        layout[name + std::string(kFitted)] = found->second;
        layout.erase(found);
    }
}

class DisplayScaleTest : public testing::MainWindowTest {
  protected:
    skin::SkinWindowRecord& SkinRecordOf(HWND window) {
        skin::SkinWindowRecord* r = Program().Skin->Record(Program().Skin->IndexOf(window));
        EXPECT_NE(r, nullptr);
        static skin::SkinWindowRecord none;
        return r ? *r : none;
    }

    // At 96 DPI the layout is written down; at any other scale it must be the 96-DPI one
    // multiplied out, to within the pixel that rounding each length on its own may cost.
    void CompareWithDesign(const Layout& measured, const char* part) {
        const int dpi = ExpectedDpi();
        if (dpi == DisplayScale::kDesignDpi) {
            Write(measured, LayoutFile(part));
            return;
        }
        const Layout design = Read(LayoutFile(part));
        ASSERT_FALSE(design.empty()) << "the 96-DPI run writes the layout these runs compare with";
        const DisplayScale scale(dpi);
        for (const auto& [name, value] : measured) {
            auto found = design.find(name);
            if (found == design.end()) continue;
            // What grows to fit a text follows the font's line height, which a larger font
            // rounds on its own (at 12 pixels 16 a line, at 18 pixels 22): within an eighth of the
            // scaled length.
            const int expected = scale.Scale(found->second);
            const int slack = name.ends_with(kFitted) ? std::max(1, expected / 8) : 1;
            EXPECT_NEAR(value, expected, slack)
                << name << " at " << dpi << " DPI; " << found->second << " at 96";
        }
    }
};

TEST_F(DisplayScaleTest, WindowsControlsFontsAndSkinAreTheDesignLayoutAtTheDisplaysScale) {
    const int dpi = ExpectedDpi();
    Layout layout;

    Start();
    ASSERT_TRUE(Registration().IsLoaded());
    forms::Form& registration = Registration().Form();
    EXPECT_EQ(registration.Scale().Dpi(), dpi);
    MeasureForm(layout, "registration", registration);
    MarkFittedToText(layout);
    MeasureSkin(layout, "registration.skin", SkinRecordOf(registration.Handle()));
    ASSERT_TRUE(WaitUntilDrawn(registration.Handle()));
    SaveScreenshot(registration.Handle(), ShotName(L"registration").c_str());

    SetWindowTextW(registration.Control(registration_window::kMemberNumber).Handle(), L"12345");
    SendMessageW(registration.Control(registration_window::kEnterButton).Handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(Main().IsLoaded());
    ASSERT_NO_FATAL_FAILURE(AwaitFirstGoodsLoad());
    forms::Form& main = Main().Form();
    EXPECT_EQ(main.Scale().Dpi(), dpi);
    MeasureForm(layout, "main", main);
    MeasureSkin(layout, "main.skin", SkinRecordOf(main.Handle()));
    const HWND goods = MainControl(goods_page::kGoodsList).Handle();
    int rowWidth = 0, rowHeight = 0;
    ImageList_GetIconSize(ListView_GetImageList(goods, LVSIL_SMALL), &rowWidth, &rowHeight);
    layout["main.rowHeight"] = rowHeight;
    const forms::ListViewControl list = Goods();
    for (int column = 0; column < list.ColumnCount(); ++column)
        layout["main.goodsColumn" + std::to_string(column)] = list.ColumnWidth(column);
    SaveScreenshot(main.Handle(), ShotName(L"main").c_str());

    CompareWithDesign(layout, "windows");
}

// A picture shown at its natural size (the goods thumbnail) is as large to the eye at every scale.
TEST(DisplayScalePictures, APictureAtItsNaturalSizeIsEnlargedWithTheDisplay) {
    const imaging::GdiplusSession gdiplus;
    static const forms::ControlDefinition kControls[] = {
        {L"图片框1", forms::ControlKind::PictureBox, forms::kOnWindow, {0, 0, 200, 200}}};
    const forms::FormDefinition definition{L"图片", 240, 240, kControls};
    forms::Form form(definition);
    form.Load();
    ASSERT_TRUE(form.IsLoaded());
    forms::FormControl& picture = form.Control(L"图片框1");
    const std::string_view logo = ResourceData(IDR_LOGO);
    picture.SetPicture(logo);
    ASSERT_TRUE(picture.HasPicture());
    const DisplayScale scale(ExpectedDpi());
    const SIZE shown = picture.PictureSize();
    const auto natural = forms::Picture::FromBytes(logo);
    ASSERT_TRUE(natural);
    EXPECT_EQ(shown.cx, scale.Scale(natural->Width()));
    EXPECT_EQ(shown.cy, scale.Scale(natural->Height()));
    form.Destroy();
}

TEST_F(DisplayScaleTest, TheMessageBoxFrameIsDrawnAtTheDisplaysScale) {
    StartRegistered();
    static Layout layout;
    static bool measured = false;
    layout.clear();
    measured = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        const HWND dialog = testing::VisibleThreadWindow(L"#32770");
        if (!dialog || measured) return;
        measured = true;
        skin::SkinEngine& engine = *Program().Skin;
        if (skin::SkinWindowRecord* r = engine.Record(engine.IndexOf(dialog))) {
            layout["box.caption"] = r->CaptionHeight;
            const Gdiplus::RectF& close = r->CaptionButtons.at(0).bounds;
            layout["box.closeWidth"] = static_cast<int>(close.Width);
            layout["box.closeHeight"] = static_cast<int>(close.Height);
        }
        EXPECT_TRUE(WaitUntilDrawn(dialog, skin::kMessageBoxOpacity));
        SaveScreenshot(dialog, ShotName(L"message-box").c_str());
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    skin::SkinnedMessageBox(Main().Form().Handle(), L"请输入正确的QQ号码", MB_OK);
    KillTimer(nullptr, timer);
    ASSERT_TRUE(measured);
    ASSERT_EQ(layout.size(), 3u) << "the box was skinned";
    CompareWithDesign(layout, "message-box");
}

}  // namespace
}  // namespace qinghe
