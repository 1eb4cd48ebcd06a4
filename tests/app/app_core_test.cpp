// The portable rules of the start, the registration, the main window's layout and the addresses
// its program menu opens.
#include <gtest/gtest.h>

#include "app/column_widths.h"
#include "app/navigation_sound.h"
#include "app/registration_rules.h"
#include "app/vendor_addresses.h"

namespace qinghe {
namespace {

// SaveColumnWidths puts an empty entry first, so position n holds the nth width. Positions 0 and
// past the end give no value, and a saved zero comes back as 0 rather than as missing.
TEST(ColumnWidths, SavedWidthsComeBackByTheirPosition) {
    const int design[] = {400, 85, 85, 85, 85};
    std::vector<std::string> saved = SaveColumnWidths(design);
    ASSERT_EQ(saved.size(), 6u);
    EXPECT_EQ(saved[0], "");
    EXPECT_EQ(SavedWidth(saved, 1), 400);
    EXPECT_EQ(SavedWidth(saved, 5), 85);
    EXPECT_EQ(SavedWidth(saved, 6), std::nullopt);
    EXPECT_EQ(SavedWidth(saved, 0), std::nullopt);
    const int withZeros[] = {0, 0, 230};
    EXPECT_EQ(SavedWidth(SaveColumnWidths(withZeros), 2), 0);
}

// Every case matches window × column / 768, truncated. For example, 1024 × 400 / 768 = 533.3 gives
// 533, and 786 × 400 / 768 = 409.4 gives 409.
TEST(ColumnWidths, WideWindowsScaleFromTheCurrentWidths) {
    struct Case {
        int window, column, scaled;
    } cases[] = {
        {1024, 400, 533}, {1024, 85, 113},  {1024, 0, 0},
        {786, 400, 409},  {1280, 533, 888},  // a second wide size scales the scaled width again
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaledColumnWidth(c.window, c.column), c.scaled) << c.window << " " << c.column;
    // 785 is the widest normal width; from 786 on, widths scale.
    EXPECT_TRUE(IsNormalWidth(785));
    EXPECT_FALSE(IsNormalWidth(786));
}

// A double quote inside the name is doubled, so a"b is written as "a""b" and stays within the
// quoted value.
TEST(Registration, UsersLookupQuotesTheName) {
    EXPECT_EQ(UsersLookupSource("Administrator"), "lc_mocang where username=\"Administrator\"");
    EXPECT_EQ(UsersLookupSource("a\"b"), "lc_mocang where username=\"a\"\"b\"");
}

// Only text whose last character, untrimmed, is 1 yields a value, and that value is the text
// without the 1, so "1" gives "". Any other text, blank or empty, yields no value.
TEST(NavigationSound, OnlyATrailingOneIsTakenOff) {
    struct Case {
        const wchar_t* value;
        std::optional<std::wstring> written;
    } cases[] = {
        {L"C:\\Windows\\Media\\click.wav1", L"C:\\Windows\\Media\\click.wav"},
        {L"11", L"1"},
        {L"1", L""},
        {L"click.wav", std::nullopt},
        {L"click.wav1 ", std::nullopt},  // the untrimmed text must end in 1
        {L"   ", std::nullopt},
        {L"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NavigationSoundAfterClose(c.value), c.written) << c.value;
}

// The chat address carries the site name as it is, while the help address percent-encodes its
// search text.
TEST(VendorAddresses, HaveTheirFixedPathsAndQueryKeys) {
    EXPECT_EQ(ServiceChatAddress("800012345"),
              "tencent://message/?uin=800012345&Site=青禾&Menu=yes");
    EXPECT_EQ(NewVersionAddress("http://bbs.example"),
              "http://bbs.example/forum.php?mod=viewthread&tid=1460&extra=page%3D1");
    // 青禾 is C7E0 BACC in GBK, written with upper-case hexadecimal digits.
    EXPECT_EQ(HelpAddress("http://bbs.example", "9f3c1a7e"),
              "http://bbs.example/search.php?mod=forum&srchtxt=%C7%E0%BA%CC&formhash=9f3c1a7e"
              "&searchsubmit=true&source=hotsearch");
}

}  // namespace
}  // namespace qinghe
