// A deterministic mix of writes on a table with two indexes (Table1 of testV2000.mdb: a unique,
// required key on text column A and an index on text column B) for the crash test, both as the
// writer process performs it and as a model the test keeps. Keys arrive out of order and B is
// long, so that entries go into the middle of full leaves and split them.
#pragma once

#include <map>
#include <string>

#include "store/connection.h"

namespace qinghe::store::testing {

// Step k of writer w: every 7th step deletes an earlier row, every 5th changes both keys of
// another one, the others add a row. A step whose row is gone (deleted, or renamed by an earlier
// step) changes nothing.
struct IndexedStep {
    enum Kind { kAdd, kRename, kDelete } kind;
    std::string key;     // A of the row added, renamed or deleted
    std::string newKey;  // A after a rename
    std::string b;       // B of the row added or renamed
};

// Keys of one writer all start with its name and a blank; the digits scatter them over the index.
inline std::string IndexedKeyOf(const std::string& writer, long step) {
    return writer + " " + std::to_string(step * 7919 % 100003) + " " + std::to_string(step);
}

inline std::string IndexedBOf(long step, const char* tag) {
    // 50 to 93 characters (B holds 100): some dozens of entries fill a leaf. Three letters keep
    // the entries in a few places of the index, where they soon fill their leaves.
    std::string b(static_cast<size_t>(50 + step * 31 % 30), static_cast<char>('x' + step % 3));
    return b + " " + tag + "_" + std::to_string(step);
}

inline IndexedStep IndexedStepOf(const std::string& writer, long step) {
    if (step % 7 == 6) return {IndexedStep::kDelete, IndexedKeyOf(writer, step - 3), {}, {}};
    if (step % 5 == 4) {
        std::string key = IndexedKeyOf(writer, step - 2);
        return {IndexedStep::kRename, key, key + " renamed", IndexedBOf(step, "renamed")};
    }
    return {IndexedStep::kAdd, IndexedKeyOf(writer, step), {}, IndexedBOf(step, "added")};
}

// The model: A → B.
using IndexedRows = std::map<std::string, std::string>;

inline void ApplyIndexed(IndexedRows& rows, const std::string& writer, long step) {
    IndexedStep s = IndexedStepOf(writer, step);
    if (s.kind == IndexedStep::kDelete) {
        rows.erase(s.key);
    } else if (s.kind == IndexedStep::kRename) {
        if (rows.erase(s.key)) rows[s.newKey] = s.b;
    } else {
        rows[s.key] = s.b;
    }
}

// Performs one step through the connection; returns an error text, empty on success.
inline std::string ApplyIndexedStep(Connection& connection, const std::string& writer, long step) {
    IndexedStep s = IndexedStepOf(writer, step);
    if (s.kind == IndexedStep::kDelete) {
        return connection.Execute("delete * from Table1 where A=" + QuoteText(s.key))
                   ? ""
                   : connection.LastError();
    }
    Recordset rows;
    rows.Bind(connection);
    if (!rows.Open("Table1 where A=" + QuoteText(s.key))) return rows.LastError();
    if (s.kind == IndexedStep::kRename) {
        if (rows.RecordCount() == 0) return "";
        rows.SetField("A", s.newKey);
    } else {
        rows.AddNew();
        rows.SetField("A", s.key);
        rows.SetField("E", static_cast<int32_t>(step));
        rows.SetField("I", int32_t{0});
    }
    rows.SetField("B", s.b);
    return rows.Update() ? "" : rows.LastError();
}

}  // namespace qinghe::store::testing
