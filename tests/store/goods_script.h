// A deterministic mix of goods writes (adds, changes that move rows and long values, deletes)
// for the crash test, both as the writer process performs it and as a model the test keeps.
#pragma once

#include <map>
#include <string>

#include "store/connection.h"

namespace qinghe::store::testing {

// Step k of writer w: every 7th step deletes an earlier row, every 4th lengthens the address of
// the previous one (moving it and its long value), the others add a row.
struct Step {
    enum Kind { kAdd, kChange, kDelete } kind;
    std::string title;
    std::string url;
};

inline std::string TitleOf(const std::string& writer, long step) {
    return writer + "-" + std::to_string(step);
}

inline Step StepOf(const std::string& writer, long step) {
    if (step % 7 == 6) return {Step::kDelete, TitleOf(writer, step - 3), {}};
    if (step % 4 == 3)
        return {Step::kChange, TitleOf(writer, step - 1),
                "http://buy.example/changed?" +
                    std::string(static_cast<size_t>(step * 37 % 5000), 'c')};
    return {Step::kAdd, TitleOf(writer, step),
            "http://buy.example/" + std::string(static_cast<size_t>(step * 13 % 3000), 'a')};
}

// The model: title → address.
using Goods = std::map<std::string, std::string>;

inline void Apply(Goods& goods, const std::string& writer, long step) {
    Step s = StepOf(writer, step);
    if (s.kind == Step::kDelete) {
        goods.erase(s.title);
    } else if (s.kind == Step::kChange) {
        if (goods.count(s.title)) goods[s.title] = s.url;
    } else {
        goods[s.title] = s.url;
    }
}

// Performs one step through the connection; returns an error text, empty on success.
inline std::string ApplyStep(Connection& connection, const std::string& writer, long step) {
    Step s = StepOf(writer, step);
    if (s.kind == Step::kDelete) {
        return connection.Execute("delete * from list_mocang where title=" + QuoteText(s.title))
                   ? ""
                   : connection.LastError();
    }
    Recordset goods;
    goods.Bind(connection);
    if (!goods.Open("list_mocang where title=" + QuoteText(s.title))) return goods.LastError();
    if (s.kind == Step::kChange && goods.RecordCount() == 0) return "";
    if (s.kind == Step::kAdd) {
        goods.AddNew();
        goods.SetField("title", s.title);
        goods.SetField("username", writer);
        goods.SetField("q1", static_cast<double>(step));
    }
    goods.SetField("url", s.url);
    goods.SetField("tp", s.kind == Step::kChange ? std::string(60, 'p') : std::string("p"));
    return goods.Update() ? "" : goods.LastError();
}

}  // namespace qinghe::store::testing
