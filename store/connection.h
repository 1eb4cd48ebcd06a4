// The local store as the client's windows use it: a Connection to one Access 2000 (Jet 4) file and
// Recordsets opened on it, in the manner of ADO's Connection and Recordset. Texts here are UTF-8;
// the store converts to and from the file's UCS-2 itself. Calls report failure by their result
// (false, empty text, 0) and keep the reason in LastError(); nothing throws and nothing is logged
// (in particular no password).
//
// Typical use, as every window does it:
//     Connection connection;
//     if (connection.Open(path, Vendor().databasePassword.Reveal())) {
//         Recordset users;
//         users.ClearFilter();
//         users.Bind(connection);
//         users.Open("lc_mocang where username=" + QuoteText(logonUserName));
//         if (users.RecordCount() > 0) memberId = users.FieldText("qq");
//         users.Close();
//     }
//
// Sources and statements: the shapes of statement.h only (a table with `where` conditions and an
// optional `order by`; `update … set … where …`; `delete * from … where …`), with Jet's meanings:
// text comparison and `like` (wildcards % and _) ignore case, Yes/No true is -1, nulls sort first
// when ascending. A program builds its sources and statements as values (Source, Statement), whose
// literals are values whatever they hold; a value spliced into a source's text must go through
// QuoteText(), which doubles any double quote the way Jet SQL escapes it, so the value cannot
// change what the statement does.
//
// Text order ("order by title") follows the column's sort order. The client's database uses
// Chinese (PRC), where the store compares GBK bytes (letters folded to one case): GB2312's level-1
// characters, the 3,755 common ones, are laid out in pinyin order, so common characters sort by
// pinyin; rarer level-2 characters follow all of them in radical-stroke order, then GBK's
// additions; ASCII sorts before any Chinese character. Other sort orders compare UTF-16 code units
// without regard to letter case.
//
// Recordsets are static: Open() reads the matching rows at once, and the first row becomes
// current; changes other programs make later are not seen, except that storing a row another
// program changed or deleted since fails (updates are optimistic). A recordset keeps its rows
// compactly in order, in memory when they are few and otherwise in a temporary file (see
// sorter.h), and takes them apart a window of rows at a time as they become current, so a
// recordset of any size costs little memory and is read without going back to the database's
// pages. AddNew() starts a new row, SetField() changes the current (or new) row, Update() stores
// it, or UpdateBatch() stores every changed row at once (a search writes its few dozen goods in
// one transaction).
//
// Concurrency and crashes. Every call that reads holds the file's shared lock while it reads, and
// every call that writes (Update, Execute) holds the exclusive lock for one transaction, so two
// clients on one machine never write at the same time and a reader sees committed rows only. A
// write reaches the file through a rollback journal ("qh_lumo.mdb-journal"): the original pages
// are saved and flushed first, then the file is written and flushed, then the journal is emptied
// (the empty file stays beside the database for the next write). If the writer dies in between, the
// next transaction of any program using this store finds the journal and puts the original pages
// back, so the file always opens and keeps every row that was committed before. Access itself does
// not know this journal; it matters only while a write is interrupted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/database.h"
#include "store/jet_date.h"
#include "store/sorter.h"
#include "store/statement.h"

namespace qinghe::store {

class Connection {
  public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens `path` with the database password; an open connection is closed first. False when
    // the file is missing, damaged, not Jet 4, the password is wrong or another program keeps
    // it locked. A file that may not be written opens for reading (see ReadOnlyReason).
    bool Open(const std::string& path, const std::string& password);
    void Close();
    bool IsOpen() const;
    // Why every write on this connection will fail, when it was opened for reading only.
    const std::optional<ReadOnlyReason>& ReadOnly() const { return readOnlyReason_; }
    // Runs an update or delete statement in one transaction. Returns the number of rows it
    // changed (0 when no row matches), or nothing when it failed and changed nothing.
    std::optional<int> Execute(const Statement& statement);
    // The same for a statement's text (see statement.h).
    std::optional<int> Execute(std::string_view statement);
    const std::string& LastError() const { return lastError_; }
    // What the caller can do about the last failure (see ErrorKind).
    ErrorKind LastErrorKind() const { return lastErrorKind_; }
    // Why a journal found beside the file on opening was set aside instead of played back (it
    // was not written for the file as it is now); nothing when none was.
    const std::optional<std::string>& JournalSetAside() const;

  private:
    friend class Recordset;
    std::unique_ptr<Database> database_;
    std::optional<ReadOnlyReason> readOnlyReason_;
    std::string lastError_;
    ErrorKind lastErrorKind_ = ErrorKind::kRefused;
};

class Recordset {
  public:
    // No filter restricts the next Open (this store has no recordset filters; kept for the
    // windows' call sequence).
    void ClearFilter() {}
    // The next Open reads through `connection`, which must outlive this recordset's use of it.
    void Bind(Connection& connection) { connection_ = &connection; }
    // Reads the rows of `source` (see statement.h); the first row becomes current. An open
    // recordset is closed first. False when the connection is not open or the source is refused.
    bool Open(const Source& source);
    // The same for a source's text (see statement.h).
    bool Open(std::string_view source);
    bool IsOpen() const { return open_; }
    void Close();

    int RecordCount() const { return static_cast<int>(count_); }
    // True when there is no current row (after the last, or no rows at all).
    bool AtEnd() const { return current_ >= count_; }
    bool Next();
    // Makes the row at `position` (0-based, in the recordset's order) current; past the last row
    // there is none. Lets a list show any row without stepping through those before it.
    void MoveTo(size_t position) { current_ = std::min(position, count_); }

    // The field of the current row; on a null, an unknown field or no current row: "" or 0.
    std::string FieldText(std::string_view name);
    int32_t FieldInt32(std::string_view name);
    double FieldDouble(std::string_view name);

    // A new empty row becomes current; it is stored by Update().
    bool AddNew();
    bool SetField(std::string_view name, std::string_view text);
    bool SetField(std::string_view name, const char* text) {
        return SetField(name, std::string_view(text));
    }
    bool SetField(std::string_view name, double value);
    bool SetField(std::string_view name, int32_t value);
    bool SetField(std::string_view name, const DateTime& value);
    // Stores the current row's changes.
    bool Update();
    // Stores the changes of every changed or new row in one transaction, new rows in the order
    // they were added: all of them, or none (with LastError set) when one cannot be stored.
    bool UpdateBatch();
    // Makes the first row (new rows included) whose text field `name` equals `text` current,
    // letters compared without regard to case as `=` compares them; false, with no current row,
    // when there is none.
    bool Find(std::string_view name, std::string_view text);

    const std::string& LastError() const { return lastError_; }
    ErrorKind LastErrorKind() const { return lastErrorKind_; }

  private:
    struct Row {
        RowId id;  // where it lies (for a new row: once it is stored)
        std::vector<Value> values;
        std::vector<Value> original;  // as read, once the row changes (optimistic check)
        bool isNew = false;
        bool changed = false;
    };
    // Rows taken apart at a time.
    static constexpr size_t kWindowRows = 64;

    // The current row, read with its window when it is not at hand; nothing (with LastError set)
    // when there is no current row or it cannot be read.
    Row* Current();
    // Takes apart the rows of the window that holds `position` that are not at hand, forgetting
    // the unchanged rows of the last window.
    void ReadWindow(size_t position);
    // The column of a field name, remembered per name: a caller asks for the same few fields
    // of every row.
    const Column* FindColumn(std::string_view name);
    // The current row's value of a field and its column, or nothing (with LastError set).
    std::optional<std::pair<const Value*, const Column*>> Field(std::string_view name);
    bool Set(std::string_view name, Value value);
    // Writes `row` through `table`: the values it was stored with, or nothing when another
    // program changed or deleted it since it was read (LastError says which).
    std::optional<std::vector<Value>> Write(Table& table, Row& row);
    // The row as written, once its transaction committed.
    static void MarkStored(Row& row, std::vector<Value> stored);
    bool Fail(const std::string& reason, ErrorKind kind = ErrorKind::kRefused);
    bool Fail(const StoreError& error) { return Fail(error.what(), error.Kind()); }

    Connection* connection_ = nullptr;
    bool open_ = false;
    std::string table_;
    TableDef def_;
    SortedRecords read_;                    // the rows read at Open, in the recordset's order
    std::map<RowId, RowId> movedFrom_;      // their original places where they moved
    size_t count_ = 0;                      // rows read and rows added
    std::unordered_map<size_t, Row> rows_;  // rows at hand: the last window, and rows changed
    std::vector<std::pair<std::string, const Column*>> columnsByName_;
    size_t nextName_ = 0;  // where in columnsByName_ the next name is looked for first
    size_t current_ = 0;
    std::string lastError_;
    ErrorKind lastErrorKind_ = ErrorKind::kRefused;
};

}  // namespace qinghe::store
