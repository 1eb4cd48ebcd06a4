// Benchmark (prints figures; not a test): the goods list reload over 10,000 rows, "list_mocang
// where username=… order by title asc", read through the store's recordset the way the goods list
// fills itself, side by side with mdb-export of the same table and with SQLite running the same
// query on the same data. Each contender runs as a fresh process, so its wall time and peak
// memory are its own; the figures come from one run and are printed as ratios too.
//
//   goods_list_bench [ROWS]     (default 10000)
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/client_database.h"
#include "store/connection.h"
#include "store/create.h"
#include "store/database.h"
#include "store/text.h"

// Builds a seeded set of goods rows, writes them both into a store database and into a SQLite file
// in a per-process temporary directory, then times three child processes reading them back. The
// three readers are this binary in store mode, mdb-export on the store file, and this binary in
// SQLite mode. main picks the role from argv: "--run-store" or "--run-sqlite" with a path makes it
// a child that runs one read, and anything else makes it the parent. Spawn discards each child's
// output and collects its wall time and peak memory through wait4. Each reader folds every field
// it reads into a printed sum, so all of them are fetched and used. environ is declared here so
// children inherit the parent's environment.
extern char** environ;

namespace qinghe::store {
namespace {

constexpr char kPassword[] = "bench-password";
constexpr char kMember[] = "12345";
// The same query in two dialects: the store's text quotes the member in double quotes, SQLite's in
// single quotes, and both filter on kMember and order by title.
const std::string kSource = "list_mocang where username=\"12345\" order by title asc";
const char* kSql = "select * from list_mocang where username='12345' order by title asc";

// One generated row; q2 is always a tenth of q1, and the writers store q1 - q2 as a third price.
struct Goods {
    std::string tp, title, url;
    double q1, q2;
    int sc;
};

// The fixed seed 42 makes every run generate the same rows, so figures from separate runs compare
// on identical data.
std::vector<Goods> MakeGoods(int rows) {
    const char* words[] = {"韩版", "修身", "连衣裙", "女装",   "零食",   "化妆品", "饰品",
                           "男装", "夹克", "牛仔裤", "T恤",    "运动鞋", "包邮",   "新款",
                           "特价", "Nike", "apple",  "手机壳", "围巾",   "羽绒服"};
    std::mt19937 random(42);
    std::vector<Goods> goods;
    for (int i = 0; i < rows; ++i) {
        Goods g;
        // random() % 6 is 0 to 5, so each title has 3 to 8 words drawn from the 20 above.
        int length = 3 + static_cast<int>(random() % 6);
        for (int w = 0; w < length; ++w)
            g.title += words[random() % 20];
        g.title += ' ';
        // The row index appended after a space makes every title distinct.
        g.title += std::to_string(i);
        g.tp = "http://img.example.com/item/" + std::to_string(random()) + ".jpg";
        // Pads each url with 60 to 259 'x' characters so text fields carry realistic lengths.
        g.url = "http://buy.example.com/item?id=" + std::to_string(i) +
                "&pid=" + std::string(60 + random() % 200, 'x');
        // Prices are whole hundredths from 0.00 to 999.99.
        g.q1 = static_cast<double>(random() % 100000) / 100;
        g.q2 = g.q1 / 10;
        g.sc = static_cast<int>(random() % 5000);
        goods.push_back(std::move(g));
    }
    return goods;
}

void WriteStore(const std::string& path, const std::vector<Goods>& goods) {
    CreateDefaultDatabase(path, kPassword);
    Database database(path, kPassword, true);
    Transaction transaction(database, Transaction::Kind::kWrite);
    // The table opened here is the one CreateDefaultDatabase just made.
    Table table = transaction.OpenTable("list_mocang");
    double time = ToJetDate(DateTime{2012, 6, 1, 12, 0, 0});
    for (const Goods& g : goods) {
        // The first slot is an empty Value where SQLite's schema has its id column; every row
        // shares one timestamp and a false flag.
        table.Insert({Value{}, Utf8ToUtf16(g.tp), Utf8ToUtf16(g.title), g.q1, g.q2, g.q1 - g.q2,
                      int64_t{g.sc}, time, false, Utf8ToUtf16(g.url), Utf8ToUtf16(kMember)});
    }
    // All rows go in under a single write transaction committed once at the end.
    transaction.Commit();
}

void WriteSqlite(const std::string& path, const std::vector<Goods>& goods) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // The table is created and a transaction begun in one exec, so every insert below lands in
    // that transaction until the commit.
    sqlite3_exec(db,
                 "create table list_mocang (id integer primary key autoincrement, tp text, "
                 "title text, q1 real, q2 real, q3 real, sc integer, ttime real, zc integer, "
                 "url text, username text); begin;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // ttime and zc are constants in the statement, matching the store's shared timestamp and false
    // flag.
    sqlite3_prepare_v2(db,
                       "insert into list_mocang (tp, title, q1, q2, q3, sc, ttime, zc, url, "
                       "username) values (?, ?, ?, ?, ?, ?, 41061.5, 0, ?, ?)",
                       -1, &insert, nullptr);
    for (const Goods& g : goods) {
        // SQLITE_TRANSIENT makes SQLite take its own copy of each string; kMember uses
        // SQLITE_STATIC because it is a static array.
        sqlite3_bind_text(insert, 1, g.tp.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, g.title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, g.q1);
        sqlite3_bind_double(insert, 4, g.q2);
        sqlite3_bind_double(insert, 5, g.q1 - g.q2);
        sqlite3_bind_int(insert, 6, g.sc);
        sqlite3_bind_text(insert, 7, g.url.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 8, kMember, -1, SQLITE_STATIC);
        sqlite3_step(insert);
        // Reset lets the one prepared statement be reused for the next row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The goods list fill: every row's id, addresses, title, prices and sales.
int RunStore(const std::string& path) {
    Connection connection;
    if (!connection.Open(path, kPassword)) return 1;
    Recordset goods;
    goods.ClearFilter();
    // The recordset is bound to the open connection before Open runs the query against it.
    goods.Bind(connection);
    // A failing open or query returns 1, which Spawn reports as the child failing.
    if (!goods.Open(kSource)) return 1;
    size_t bytes = 0;
    // RecordCount bounds the loop while Next advances the cursor in step with i.
    for (int i = 0; i < goods.RecordCount(); ++i, goods.Next()) {
        bytes += static_cast<size_t>(goods.FieldInt32("id"));
        bytes += goods.FieldText("tp").size() + goods.FieldText("title").size() +
                 goods.FieldText("url").size();
        bytes += static_cast<size_t>(goods.FieldDouble("q1") + goods.FieldDouble("q2") +
                                     goods.FieldDouble("q3") + goods.FieldInt32("sc"));
    }
    std::printf("%d rows %zu\n", goods.RecordCount(), bytes);
    return 0;
}

int RunSqlite(const std::string& path) {
    sqlite3* db = nullptr;
    // Opened read-only so the timed run never writes to the file.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, kSql, -1, &query, nullptr);
    int rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(query) == SQLITE_ROW) {
        ++rows;
        // Column numbers follow the created table's order: 0 id, 1 tp, 2 title, 3 to 5 the prices,
        // 6 sc, 9 url.
        bytes += static_cast<size_t>(sqlite3_column_int(query, 0));
        for (int column : {1, 2, 9})
            bytes += std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, column)))
                         .size();
        bytes +=
            static_cast<size_t>(sqlite3_column_double(query, 3) + sqlite3_column_double(query, 4) +
                                sqlite3_column_double(query, 5) + sqlite3_column_int(query, 6));
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    std::printf("%d rows %zu\n", rows, bytes);
    return 0;
}

struct Measure {
    double milliseconds = 0;
    double peakMegabytes = 0;
};

// Runs a program with its output discarded; wall time and peak resident memory of the process.
Measure Spawn(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout goes to /dev/null, so its printed sum never mixes with the parent's
    // table.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The clock starts before the spawn, so process start-up counts toward the measured time.
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    // Blocks until this child exits and fills usage with that child's resource figures.
    wait4(pid, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    // Any abnormal end or nonzero exit status stops the whole benchmark rather than printing
    // figures for a failed run.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            static_cast<double>(usage.ru_maxrss) / 1024};
}

}  // namespace
}  // namespace qinghe::store

int main(int argc, char** argv) {
    using namespace qinghe::store;
    if (argc == 3 && std::string(argv[1]) == "--run-store") return RunStore(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--run-sqlite") return RunSqlite(argv[2]);
    // std::atoi turns a non-numeric argument into 0 rows.
    int rows = argc > 1 ? std::atoi(argv[1]) : 10000;

    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qinghe-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string mdb = (dir / "qh_lumo.mdb").string();
    std::string sqlite = (dir / "goods.sqlite").string();
    std::vector<Goods> goods = MakeGoods(rows);
    WriteStore(mdb, goods);
    WriteSqlite(sqlite, goods);

    // Resolves the running executable, so the store and SQLite children run this same program in
    // child mode.
    std::string self = std::filesystem::canonical("/proc/self/exe").string();
    Measure store = Spawn({self, "--run-store", mdb});
    Measure mdbExport = Spawn({"mdb-export", mdb, "list_mocang"});
    Measure sql = Spawn({self, "--run-sqlite", sqlite});

    std::printf("goods list of %d rows, \"%s\" (file %.1f MB)\n", rows, kSource.c_str(),
                static_cast<double>(std::filesystem::file_size(mdb)) / 1048576);
    std::printf("%-34s %12s %18s\n", "", "time (ms)", "peak memory (MB)");
    std::printf("%-34s %12.1f %18.1f\n", "qinghe store (recordset, ordered)", store.milliseconds,
                store.peakMegabytes);
    std::printf("%-34s %12.1f %18.1f\n", "mdb-export list_mocang", mdbExport.milliseconds,
                mdbExport.peakMegabytes);
    std::printf("%-34s %12.1f %18.1f\n", "SQLite, same query", sql.milliseconds, sql.peakMegabytes);
    // A ratio above 1 means the store took longer or used more memory than the other contender.
    std::printf("%-34s %12.2f %18.2f\n", "store / mdb-export",
                store.milliseconds / mdbExport.milliseconds,
                store.peakMegabytes / mdbExport.peakMegabytes);
    std::printf("%-34s %12.2f %18.2f\n", "store / SQLite", store.milliseconds / sql.milliseconds,
                store.peakMegabytes / sql.peakMegabytes);
    // Removes both generated databases with their directory.
    std::filesystem::remove_all(dir);
    return 0;
}
