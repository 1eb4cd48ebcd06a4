// The vendor's addresses the program menu opens: the chat with customer service in the QQ client,
// the forum thread with the newest version, and the forum's search for help on the program.
// Texts are UTF-8; hosts come from the vendor configuration.
#pragma once

#include <string>
#include <string_view>

namespace qinghe {

// "tencent://message/?uin=<qq>&Site=青禾&Menu=yes".
std::string ServiceChatAddress(std::string_view qq);

// <forum host>/forum.php?mod=viewthread&tid=1460&extra=page%3D1
std::string NewVersionAddress(std::string_view forumHost);

// <forum host>/search.php with mod=forum, srchtxt (青禾 in GBK, percent-encoded), formhash (the
// forum's form token), searchsubmit=true and source=hotsearch, in this order.
std::string HelpAddress(std::string_view forumHost, std::string_view formToken);

}  // namespace qinghe
