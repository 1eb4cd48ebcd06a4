// An open database file and the transactions on it. Opening checks the header and the password.
// Everything else happens inside a Transaction: a read transaction sees the file as the last
// commit left it; a write transaction holds the file exclusively and changes nothing on disk until
// Commit(), which also brings the side index (side_index.h) up to date before another writer may
// come. The catalogue (MSysObjects) is read afresh in every transaction, since another program
// may have changed the file in between.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/header.h"
#include "store/pager.h"
#include "store/side_index.h"
#include "store/table.h"

namespace qinghe::store {

struct CatalogEntry {
    std::string name;
    int32_t id = 0;
    int32_t parentId = 0;
    int32_t type = 0;
    uint32_t flags = 0;

    bool IsTable() const { return type == jet::kCatalogueTableType; }
    bool IsSystem() const { return (flags & jet::kSystemObjectFlags) != 0; }
    uint32_t DefinitionPage() const { return static_cast<uint32_t>(id) & 0x00FFFFFF; }
};

class Database {
  public:
    // Throws StoreError: file missing or unreadable, not a Jet 4 file, damaged, wrong password.
    Database(const std::string& path, std::string_view password, bool writable);

    const DatabaseHeader& Header() const { return header_; }
    Pager& GetPager() { return pager_; }
    SideIndex& GetSideIndex() { return sideIndex_; }

  private:
    Pager pager_;
    DatabaseHeader header_;
    SideIndex sideIndex_;
};

class Transaction {
  public:
    enum class Kind { kRead, kWrite };

    Transaction(Database& database, Kind kind);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Ends the transaction; uncommitted changes are dropped.
    ~Transaction();

    const std::vector<CatalogEntry>& Catalogue();
    // Tables in catalogue order; system tables only when asked for.
    std::vector<std::string> TableNames(bool includeSystem);
    // Case-insensitive; throws StoreError when there is no such table.
    Table OpenTable(std::string_view name);
    void Commit();

  private:
    Database& database_;
    std::optional<std::vector<CatalogEntry>> catalogue_;
};

// Why a database opened for reading only.
enum class ReadOnlyReason {
    kFileNotWritable,  // the file, its medium or the user's rights allow reading only
    kInUse,            // another program has the file open and keeps others from writing
};

struct OpenedDatabase {
    std::unique_ptr<Database> database;
    std::optional<ReadOnlyReason> readOnlyReason;  // set when opened for reading only
};

// Opens for writing where the file and its folder allow it, which also undoes an interrupted
// write at once, and for reading otherwise. Throws StoreError as Database does.
OpenedDatabase OpenDatabase(const std::string& path, std::string_view password);

// The catalogue's own definition lives on page 2; its rows describe every other object.
std::vector<CatalogEntry> ReadCatalogue(Pager& pager);

}  // namespace qinghe::store
