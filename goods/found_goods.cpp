#include "goods/found_goods.h"

#include "store/statement.h"

namespace qinghe {

store::Source FoundGoodsSource(const std::vector<FoundGoods>& goods) {
    store::Condition urls;
    urls.column = "url";
    urls.op = store::Condition::Operator::kIn;
    for (const FoundGoods& found : goods)
        urls.values.push_back(store::TextLiteral(found.url));
    store::Source source;
    source.table = "list_mocang";
    source.where.push_back(std::move(urls));
    return source;
}

namespace {
bool WriteFoundGoods(store::Recordset& recordset, const std::vector<FoundGoods>& goods,
                     const std::string& owner, const DateTime& searchTime,
                     const std::function<void(int written)>& onWritten) {
    if (!recordset.Open(FoundGoodsSource(goods))) return false;
    int written = 0;
    for (const FoundGoods& found : goods) {
        // An address twice in one answer finds the row its first appearance added.
        if (!recordset.Find("url", found.url)) recordset.AddNew();
        recordset.SetField("tp", found.picture);
        recordset.SetField("title", found.title);
        recordset.SetField("q1", found.price);
        recordset.SetField("q2", found.rebate);
        recordset.SetField("q3", found.discounted);
        recordset.SetField("sc", found.sales);
        recordset.SetField("ttime", searchTime);
        recordset.SetField("url", found.url);
        recordset.SetField("username", owner);
        if (onWritten) onWritten(++written);
    }
    return recordset.UpdateBatch();
}
}  // namespace

bool StoreFoundGoods(store::Recordset& recordset, const std::vector<FoundGoods>& goods,
                     const std::string& owner, const DateTime& searchTime,
                     const std::function<void(int written)>& onWritten) {
    if (goods.empty()) return true;
    // Another client may store one of these goods between the read and the write (it searched
    // for the same thing), which fails the batch as busy: read the rows afresh and write once
    // more. Other failures would fail again.
    if (WriteFoundGoods(recordset, goods, owner, searchTime, onWritten)) return true;
    if (recordset.LastErrorKind() != store::ErrorKind::kBusy) return false;
    return WriteFoundGoods(recordset, goods, owner, searchTime, onWritten);
}

}  // namespace qinghe
