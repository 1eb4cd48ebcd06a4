// Writes driven by arbitrary bytes, for the writer fuzzer and for the check that mdbtools reads
// what they leave: each byte picks the client's next write (adding goods, changing a row through a
// recordset, favourite, deleting one, deleting the non-favourites, or a statement text made of the
// bytes themselves), the following bytes give its values. A model of the goods table follows
// every write and the file is read back and compared after each one.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "store/connection.h"
#include "store/database.h"
#include "store/text.h"

namespace qinghe::store::testing {

class ScriptBytes {
  public:
    ScriptBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t Number() { return Byte() | uint32_t{Byte()} << 8 | uint32_t{Byte()} << 16; }
    // Text from an alphabet that holds what trips statements and encodings up.
    std::string Text(size_t scale) {
        static const char* const kPieces[] = {"a",  "Z",  "0",  " ", "\"", "%", "_", "'",
                                              "\\", "长", "号", "é", "\t", "x", "y", "<"};
        size_t length = size_t{Byte()} * scale;
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += kPieces[(i < 8 ? Byte() : data_[(at_ + i) % (size_ ? size_ : 1)]) % 16];
        return text;
    }
    std::string Raw() {
        size_t length = Byte();
        std::string text;
        while (length-- > 0 && !Empty())
            text.push_back(static_cast<char>(Byte()));
        return text;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct GoodsModel {
    std::string title;
    std::string url;
    double price = 0;
    int32_t sold = 0;
    bool favourite = false;
    bool operator==(const GoodsModel&) const = default;
};

using GoodsTable = std::map<int32_t, GoodsModel>;

inline GoodsTable ReadGoods(Connection& connection) {
    GoodsTable goods;
    Recordset rows;
    rows.Bind(connection);
    if (!rows.Open("list_mocang")) return goods;
    for (; !rows.AtEnd(); rows.Next()) {
        goods[rows.FieldInt32("id")] = {rows.FieldText("title"), rows.FieldText("url"),
                                        rows.FieldDouble("q1"), rows.FieldInt32("sc"),
                                        rows.FieldText("zc") == "True"};
    }
    return goods;
}

inline bool WriteGoods(Recordset& rows, const GoodsModel& goods) {
    return rows.SetField("title", goods.title) && rows.SetField("url", goods.url) &&
           rows.SetField("q1", goods.price) && rows.SetField("sc", goods.sold) &&
           rows.SetField("username", "fz") && rows.Update();
}

// Runs the script on the database at `path`; returns what went wrong, or nothing.
inline std::string RunWriterScript(const std::string& path, const std::string& password,
                                   ScriptBytes script) {
    Connection connection;
    if (!connection.Open(path, password)) return "open: " + connection.LastError();
    GoodsTable model = ReadGoods(connection);
    for (int step = 0; !script.Empty(); ++step) {
        int32_t someId = static_cast<int32_t>(script.Byte() % 64);
        switch (script.Byte() % 6) {
            case 0:
            case 1: {
                GoodsModel goods{script.Text(3), script.Text(23),
                                 std::round(static_cast<double>(script.Number()) - 8e6) / 100,
                                 static_cast<int32_t>(script.Number()) - 1000, false};
                Recordset rows;
                rows.Bind(connection);
                bool adding = !model.count(someId);
                if (!rows.Open("list_mocang where id=" + std::to_string(someId)))
                    return "open recordset: " + rows.LastError();
                if (adding) rows.AddNew();
                if (!WriteGoods(rows, goods)) return "write goods: " + rows.LastError();
                if (adding) someId = rows.FieldInt32("id");
                goods.favourite = model[someId].favourite;
                model[someId] = goods;
                break;
            }
            case 2:
                if (!connection.Execute("update  list_mocang set zc=true where id=" +
                                        std::to_string(someId)))
                    return "favourite: " + connection.LastError();
                if (model.count(someId)) model[someId].favourite = true;
                break;
            case 3:
                if (!connection.Execute("delete * from list_mocang where id=" +
                                        std::to_string(someId)))
                    return "delete: " + connection.LastError();
                model.erase(someId);
                break;
            case 4:
                if (!connection.Execute("delete * from list_mocang where zc<>true"))
                    return "delete non-favourites: " + connection.LastError();
                std::erase_if(model, [](const auto& entry) { return !entry.second.favourite; });
                break;
            default:
                // Anything the parser takes may change rows; the model follows the file.
                connection.Execute(script.Raw());
                model = ReadGoods(connection);
                continue;
        }
        GoodsTable stored = ReadGoods(connection);
        if (stored != model)
            return "step " + std::to_string(step) + ": the goods read back differ from the writes";
    }
    // A fresh open sees the same rows, and the table's row count agrees with them.
    Connection again;
    if (!again.Open(path, password)) return "reopen: " + again.LastError();
    if (ReadGoods(again) != model) return "the goods differ after reopening";
    Database database(path, password, false);
    Transaction transaction(database, Transaction::Kind::kRead);
    Table goods = transaction.OpenTable("list_mocang");
    if (goods.Def().rowCount != goods.ReadAll().size()) return "the row count is off";
    return {};
}

}  // namespace qinghe::store::testing
