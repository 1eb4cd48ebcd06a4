/*
 * Assembles the vendor addresses by plain string concatenation; only the program name in the help
 * search is encoded, first to GBK and then percent-encoded, while the QQ number, host and form
 * token go in as given.
 */
#include "app/vendor_addresses.h"

#include "util/gbk.h"
#include "util/percent_encode.h"

namespace qinghe {

namespace {
constexpr std::string_view kProgramName = "青禾";
}  // namespace

std::string ServiceChatAddress(std::string_view qq) {
    return "tencent://message/?uin=" + std::string(qq) + "&Site=" + std::string(kProgramName) +
           "&Menu=yes";
}

std::string NewVersionAddress(std::string_view forumHost) {
    return std::string(forumHost) + "/forum.php?mod=viewthread&tid=1460&extra=page%3D1";
}

std::string HelpAddress(std::string_view forumHost, std::string_view formToken) {
    return std::string(forumHost) +
           "/search.php?mod=forum&srchtxt=" + PercentEncode(Utf8ToGbk(kProgramName)) +
           "&formhash=" + std::string(formToken) + "&searchsubmit=true&source=hotsearch";
}

}  // namespace qinghe
