// qinghe-store: looks into and repairs by hand a user's qh_lumo.mdb (or any Jet 4 file) from the
// command line, with the store's own engine.
//
//   qinghe-store [--password P] create FILE           a new default database
//   qinghe-store [--password P] tables FILE [--system] its tables, one per line
//   qinghe-store [--password P] export FILE TABLE     the table as CSV, as mdb-export prints it
//   qinghe-store [--password P] import FILE TABLE     adds the rows of such a CSV from stdin
//   qinghe-store [--password P] exec FILE STATEMENT   runs an update or delete statement
//   qinghe-store [--password P] remove-user FILE USER forgets a logon user (see RemoveUser)
//   qinghe-store [--password P] remove-user FILE      (Windows) forgets the logon user running it
//
// The password defaults to the configured database password; it is never printed. On Windows the
// arguments are read as Unicode, so a path or user name in any language arrives whole.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client_database.h"
#include "store/connection.h"
#include "store/create.h"
#include "store/csv.h"
#include "store/database.h"
#include "store/os_file.h"
#include "store/side_index.h"
#include "store/statement.h"
#include "util/vendor_config.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include "app/logon_user.h"
#include "util/gbk.h"
#endif

namespace qinghe::store {
namespace {

constexpr char kUsage[] =
    "usage: qinghe-store [--password P] create FILE\n"
    "       qinghe-store [--password P] tables FILE [--system]\n"
    "       qinghe-store [--password P] export FILE TABLE\n"
    "       qinghe-store [--password P] import FILE TABLE < rows.csv\n"
    "       qinghe-store [--password P] exec FILE STATEMENT\n"
    "       qinghe-store [--password P] remove-user FILE USER\n"
#ifdef _WIN32
    "       qinghe-store [--password P] remove-user FILE\n"
#endif
    ;

// A journal left beside the file that was not written for it is kept, not played: worth saying,
// since the rows of the interrupted write are in it.
void SayIfJournalSetAside(const std::optional<std::string>& message) {
    if (message) std::cerr << "qinghe-store: " << *message << '\n';
}

// The reading commands open for writing where they may, so that a file an interrupted write left
// behind is put right first rather than refused.
std::unique_ptr<Database> Open(const std::string& file, const std::string& password) {
    std::unique_ptr<Database> database = OpenDatabase(file, password).database;
    SayIfJournalSetAside(database->GetPager().JournalSetAside());
    return database;
}

int Tables(const std::string& file, const std::string& password, bool system) {
    std::unique_ptr<Database> database = Open(file, password);
    Transaction transaction(*database, Transaction::Kind::kRead);
    for (const std::string& name : transaction.TableNames(system))
        std::cout << name << '\n';
    return 0;
}

int Export(const std::string& file, const std::string& password, const std::string& table) {
    std::unique_ptr<Database> database = Open(file, password);
    Transaction transaction(*database, Transaction::Kind::kRead);
    Table opened = transaction.OpenTable(table);
    // Streamed row by row; a failure half-way still ends with an error and a failing status.
    ExportCsv(opened, std::cout);
    std::cout.flush();
    return 0;
}

int Import(const std::string& file, const std::string& password, const std::string& table) {
    std::string text(std::istreambuf_iterator<char>(std::cin), {});
    std::vector<std::vector<CsvField>> records = ParseCsv(text);
    if (records.empty()) throw StoreError("the input has no header line");
    Database database(file, password, true);
    SayIfJournalSetAside(database.GetPager().JournalSetAside());
    Transaction transaction(database, Transaction::Kind::kWrite);
    Table opened = transaction.OpenTable(table);
    const TableDef& def = opened.Def();
    std::vector<const Column*> columns;
    for (const CsvField& name : records[0]) {
        const Column* column = def.Find(name.text);
        if (!column) throw StoreError("table " + table + " has no column " + name.text);
        if (column->IsAutoNumber()) {
            std::cerr << "qinghe-store: " << column->name
                      << " is an AutoNumber; new numbers are given\n";
            column = nullptr;
        }
        columns.push_back(column);
    }
    size_t added = 0;
    for (size_t line = 1; line < records.size(); ++line) {
        const std::vector<CsvField>& record = records[line];
        if (record.size() != columns.size())
            throw StoreError("line " + std::to_string(line + 1) + " has " +
                             std::to_string(record.size()) + " fields, the header " +
                             std::to_string(columns.size()));
        std::vector<Value> values(def.columns.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i])
                values[static_cast<size_t>(columns[i] - def.columns.data())] =
                    ImportField(*columns[i], record[i]);
        }
        opened.Insert(std::move(values));
        ++added;
    }
    transaction.Commit();
    std::cerr << "qinghe-store: added " << added << " rows to " << opened.Name() << '\n';
    return 0;
}

int Exec(const std::string& file, const std::string& password, const std::string& statement) {
    Connection connection;
    if (!connection.Open(file, password))
        throw StoreError(connection.LastError(), connection.LastErrorKind());
    SayIfJournalSetAside(connection.JournalSetAside());
    std::optional<int> changed = connection.Execute(statement);
    if (!changed) throw StoreError(connection.LastError(), connection.LastErrorKind());
    std::cout << *changed << " rows changed\n";
    return 0;
}

// The rows of `source`'s one text field, read through `connection`.
std::vector<std::string> FieldTexts(Connection& connection, const std::string& source,
                                    std::string_view field) {
    Recordset rows;
    rows.Bind(connection);
    if (!rows.Open(source)) throw StoreError(rows.LastError(), rows.LastErrorKind());
    std::vector<std::string> texts;
    for (; !rows.AtEnd(); rows.Next())
        texts.push_back(rows.FieldText(field));
    return texts;
}

int Changed(Connection& connection, const std::string& statement) {
    std::optional<int> changed = connection.Execute(statement);
    if (!changed) throw StoreError(connection.LastError(), connection.LastErrorKind());
    return *changed;
}

// What the uninstaller's "remove my data" does for one logon user of a file every user of the
// machine shares: the user's row of lc_mocang goes, and with it the goods of its member, unless
// another user registered the same member; the file itself goes only once no user is left in it.
// Values reach the statements only through QuoteText. Goods go before the user's row, so that a run
// cut short leaves the user registered and is simply run again.
int RemoveUser(const std::string& file, const std::string& password, const std::string& user) {
    Connection connection;
    if (!connection.Open(file, password))
        throw StoreError(connection.LastError(), connection.LastErrorKind());
    SayIfJournalSetAside(connection.JournalSetAside());
    const std::string userCondition = "username=" + QuoteText(user);
    int goods = 0;
    for (const std::string& member :
         FieldTexts(connection, "lc_mocang where " + userCondition, "qq")) {
        if (member.empty()) continue;
        const std::string memberText = QuoteText(member);
        if (!FieldTexts(connection,
                        "lc_mocang where qq=" + memberText + " and username<>" + QuoteText(user),
                        "qq")
                 .empty()) {
            std::cout << "member " << member << " is also another user's: its goods stay\n";
            continue;
        }
        goods += Changed(connection, "delete * from list_mocang where username=" + memberText);
    }
    const int users = Changed(connection, "delete * from lc_mocang where " + userCondition);
    const size_t remaining = FieldTexts(connection, "lc_mocang", "username").size();
    connection.Close();
    std::cout << "removed " << users << " user rows and " << goods << " goods rows; " << remaining
              << " users remain\n";
    if (remaining == 0) {
        RemoveFile(file + "-journal");
        RemoveFile(store::SideIndexPathFor(file));
        RemoveFile(file);
        std::cout << "removed " << file << '\n';
    }
    return 0;
}

const char* WhatToDo(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::kBusy:
            return "try again once the other program has finished with the file";
        case ErrorKind::kDamaged:
            return "the file is damaged: work on a copy, or restore a backup";
        case ErrorKind::kIo:
            return "the system could not read or write the file: check the disk or share and "
                   "the rights on the file and its folder";
        case ErrorKind::kFull:
            return "make room on the disk (or the file has reached 2 GB), then try again";
        case ErrorKind::kRefused:
            break;
    }
    return "nothing was changed";
}

int Run(std::vector<std::string> args) {
    std::string password = Vendor().databasePassword.Reveal();
    for (size_t i = 0; i < args.size();) {
        if (args[i] == "--password" && i + 1 < args.size()) {
            password = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
        } else {
            ++i;
        }
    }
    bool system = false;
    if (!args.empty() && args.back() == "--system") {
        system = true;
        args.pop_back();
    }
    const std::string command = args.empty() ? "" : args[0];
    if (command == "create" && args.size() == 2) {
        CreateDefaultDatabase(args[1], password);
        return 0;
    }
    if (command == "tables" && args.size() == 2) return Tables(args[1], password, system);
    if (command == "export" && args.size() == 3) return Export(args[1], password, args[2]);
    if (command == "import" && args.size() == 3) return Import(args[1], password, args[2]);
    if (command == "exec" && args.size() == 3) return Exec(args[1], password, args[2]);
    if (command == "remove-user" && args.size() == 3) return RemoveUser(args[1], password, args[2]);
#ifdef _WIN32
    if (command == "remove-user" && args.size() == 2)
        return RemoveUser(args[1], password, WideToUtf8(ReadLogonUserName()));
#endif
    std::cerr << kUsage;
    return 2;
}

}  // namespace
}  // namespace qinghe::store

namespace {

#ifdef _WIN32
// The arguments as UTF-8, the store's encoding; the narrow ones of main() are in the system's code
// page, which cannot hold every name.
std::vector<std::string> Arguments(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(qinghe::WideToUtf8(wide[i]));
    LocalFree(wide);
    return arguments;
}
#else
std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // CSV is UTF-8 with LF line ends, byte for byte as on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    try {
        return qinghe::store::Run(Arguments(argc, argv));
    } catch (const qinghe::store::StoreError& error) {
        std::cerr << "qinghe-store: " << error.what() << '\n'
                  << "qinghe-store: " << qinghe::store::WhatToDo(error.Kind()) << '\n';
        return 1;
    }
}
