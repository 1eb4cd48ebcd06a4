/*
 * Opens a database file, reads its catalogue and gives access to it through transactions. The
 * Database constructor checks the file inside a pager read and fails at once on a short file, a
 * wrong password or an unreadable catalogue. OpenDatabase falls back to read-only when writing is
 * refused. A Transaction begins a read or a write on the pager, keeps the catalogue for its
 * lifetime and opens tables by name. On commit it records the commit stamp in the side index
 * before it lets go of the file.
 */
#include "store/database.h"

#include "store/text.h"
#include "util/gbk.h"

namespace qinghe::store {

namespace {
constexpr uint32_t kMinimumPages = 3;  // header, global usage map, catalogue definition

// A missing or non-integer value reads as 0.
int64_t IntegerOf(const Value& value) {
    auto* integer = std::get_if<int64_t>(&value);
    return integer ? *integer : 0;
}
}  // namespace

Database::Database(const std::string& path, std::string_view password, bool writable)
    : pager_(path, writable), sideIndex_(SideIndexPathFor(path)) {
    pager_.BeginRead();
    try {
        if (pager_.PageCount() < kMinimumPages)
            throw StoreError("not an Access database (the file is too short)");
        header_ = ReadHeader(pager_.Read(0));
        // The password is checked before the encoding key is set, and the key is set before any
        // page past the header is read.
        if (!PasswordMatches(header_, password)) throw StoreError("wrong database password");
        pager_.SetEncodingKey(header_.encodingKey);
        if (pager_.Read(jet::kCataloguePage)[0] != jet::kTableDefinitionPage)
            Corrupt("the catalogue definition is missing");
        // A file whose catalogue cannot be read is refused at once rather than at first use.
        ReadCatalogue(pager_);
    } catch (...) {
        // The read is ended before the error leaves, so a failed open does not leave the pager
        // inside a read.
        pager_.End();
        throw;
    }
    pager_.End();
}

OpenedDatabase OpenDatabase(const std::string& path, std::string_view password) {
    OpenedDatabase opened;
    try {
        opened.database = std::make_unique<Database>(path, password, true);
        return opened;
    } catch (const OpenError& error) {
        // A file the user may only read still serves the reading windows.
        if (!error.AccessDenied() || error.Path() != path) throw;
        opened.readOnlyReason =
            error.InUse() ? ReadOnlyReason::kInUse : ReadOnlyReason::kFileNotWritable;
    }
    // The second attempt opens the file without writing, and its own errors propagate.
    opened.database = std::make_unique<Database>(path, password, false);
    return opened;
}

std::vector<CatalogEntry> ReadCatalogue(Pager& pager) {
    Table objects(pager, "MSysObjects", ReadTableDef(pager, jet::kCataloguePage));
    const TableDef& def = objects.Def();
    // Returns the column's position in the definition; a missing column means the catalogue is
    // damaged.
    auto column = [&](const char* name) -> ptrdiff_t {
        const Column* found = def.Find(name);
        if (!found) Corrupt(std::string("the catalogue has no column ") + name);
        return found - def.columns.data();
    };
    ptrdiff_t id = column("Id"), parent = column("ParentId"), name = column("Name"),
              type = column("Type"), flags = column("Flags");
    std::vector<CatalogEntry> entries;
    for (StoredRow& row : objects.ReadAll()) {
        CatalogEntry entry;
        // A name that is not text leaves the entry's name empty.
        if (auto* text = std::get_if<std::u16string>(&row.values[name]))
            entry.name = Utf16ToUtf8(*text);
        entry.id = static_cast<int32_t>(IntegerOf(row.values[id]));
        entry.parentId = static_cast<int32_t>(IntegerOf(row.values[parent]));
        entry.type = static_cast<int32_t>(IntegerOf(row.values[type]));
        entry.flags = static_cast<uint32_t>(IntegerOf(row.values[flags]));
        entries.push_back(std::move(entry));
    }
    return entries;
}

Transaction::Transaction(Database& database, Kind kind) : database_(database) {
    if (kind == Kind::kWrite) {
        database.GetPager().BeginWrite();
        // Recording starts only for writes, but the destructor stops it in both cases.
        database.GetSideIndex().BeginRecording(database.GetPager());
    } else {
        database.GetPager().BeginRead();
    }
}

Transaction::~Transaction() {
    database_.GetSideIndex().StopRecording();
    // Commit ends the pager's transaction, so this only ends a transaction that was never
    // committed, and it does so without committing.
    if (database_.GetPager().InTransaction()) database_.GetPager().End();
}

const std::vector<CatalogEntry>& Transaction::Catalogue() {
    // The catalogue is read once per transaction and reused by TableNames and OpenTable.
    if (!catalogue_) catalogue_ = ReadCatalogue(database_.GetPager());
    return *catalogue_;
}

std::vector<std::string> Transaction::TableNames(bool includeSystem) {
    std::vector<std::string> names;
    for (const CatalogEntry& entry : Catalogue()) {
        if (entry.IsTable() && (includeSystem || !entry.IsSystem())) names.push_back(entry.name);
    }
    return names;
}

Table Transaction::OpenTable(std::string_view name) {
    std::u16string wanted = Utf8ToUtf16(name);
    for (const CatalogEntry& entry : Catalogue()) {
        // Names are compared case-insensitively in UTF-16. The first matching table wins, and the
        // table keeps the stored spelling of its name.
        if (entry.IsTable() && EqualsIgnoringCase(Utf8ToUtf16(entry.name), wanted)) {
            Table table(database_.GetPager(), entry.name,
                        ReadTableDef(database_.GetPager(), entry.DefinitionPage()));
            table.KeepSideIndex(database_.GetSideIndex());
            return table;
        }
    }
    throw StoreError("no table named " + std::string(name));
}

void Transaction::Commit() {
    Pager& pager = database_.GetPager();
    SideIndex& index = database_.GetSideIndex();
    pager.Commit();
    // Still holding the file: no other commit can come between this one and its side index.
    if (index.Recording()) {
        // Without a commit stamp the side index is not updated, and recording stops.
        if (std::optional<uint64_t> stamp = pager.CommitStamp()) {
            index.Committed(*stamp, pager.PageCount());
        } else {
            index.StopRecording();
        }
    }
    // The pager is ended only after the side index has the stamp.
    pager.End();
}

}  // namespace qinghe::store
