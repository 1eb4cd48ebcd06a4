/*
 * Builds the users-table lookup for a logon user name, opens it on a store connection, and words
 * the notice for a store opened for reading only.
 */
#include "app/registration_rules.h"

#include "store/statement.h"
#include "util/vendor_config.h"

namespace qinghe {

std::string UsersLookupSource(std::string_view logonUserName) {
    return "lc_mocang where username=" + store::QuoteText(logonUserName);
}

bool OpenUserRow(store::Connection& connection, store::Recordset& users,
                 const std::string& databasePath, std::string_view logonUserName) {
    if (!connection.Open(databasePath, Vendor().databasePassword.Reveal())) return false;
    users.ClearFilter();
    users.Bind(connection);
    // True once the connection opens; the recordset may hold no row.
    users.Open(UsersLookupSource(logonUserName));
    return true;
}

std::wstring ReadOnlyStoreMessage(store::ReadOnlyReason reason) {
    // Any reason other than kInUse gets the wording about write permission.
    std::wstring why = reason == store::ReadOnlyReason::kInUse
                           ? L"另一个程序正在使用本地数据库 qh_lumo.mdb，本软件只能读取它。"
                           : L"本地数据库 qh_lumo.mdb 不能写入（没有写入权限，或者磁盘是只读的），"
                             L"本软件只能读取它。";
    return why +
           L"注册、收藏、删除和搜索到的商品都不能保存；已有的商品仍可浏览。"
           L"请关闭占用它的程序或取得写入权限后重新启动本软件。";
}

}  // namespace qinghe
