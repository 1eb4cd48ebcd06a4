/*
 * Creates a new Jet 4 database file from a NewDatabase description. WriteFirstPages writes the
 * header page, the global usage map page and an empty catalogue definition page straight to disk.
 * CreateDatabase then opens a Pager on the file and, in one write transaction, Build does the
 * rest. Builder::Define lays out the four system tables, MSysAccessObjects and every user table.
 * Build then inserts the catalogue rows into MSysObjects and the permission rows into MSysACEs.
 * Builder::Finish then fills each index's single leaf page from the rows read back. If anything
 * fails, the new file and its journal are removed.
 */
#include "store/create.h"

#include <algorithm>
#include <map>

#include "store/data_page.h"
#include "store/header.h"
#include "store/journal.h"
#include "store/table.h"
#include "store/text.h"
#include "store/usage_map.h"
#include "util/gbk.h"

namespace qinghe::store {

namespace {

// Built-in security identifiers, as a new Access 2000 file carries them.
const Bytes kEngineSid{0xA7, 0x31};
const Bytes kAdminUserSid{0xA6, 0x33};
const Bytes kUsersSid{0xA7, 0x33};
const Bytes kCreatorSid{0xA7, 0x36};
const Bytes kAdminsSid{0xA4, 0xF7, 0x46, 0x67, 0xE1, 0x71, 0x67, 0xEE, 0xD7, 0xB1, 0x0F,
                       0x8F, 0xFE, 0xEF, 0x76, 0xFF, 0xAA, 0xE3, 0x66, 0x51, 0x05, 0xBD,
                       0xD2, 0x9D, 0x4D, 0x4B, 0x39, 0x52, 0xD9, 0xFB, 0x9A, 0x07, 0x66,
                       0x0C, 0x5B, 0xD2, 0xD8, 0x7D, 0xDD, 0xB3, 0x1E, 0x65, 0x90, 0x19};

// Catalogue ids of Access's containers and documents.
constexpr int32_t kRootContainer = 0x0F000000;
constexpr int32_t kTablesContainer = 0x0F000001;
constexpr int32_t kDatabasesContainer = 0x0F000002;
constexpr int32_t kRelationshipsContainer = 0x0F000003;
constexpr int32_t kDatabaseDocument = 0x10000000;
// Access's own containers and documents take ids counting up from here, one per object, in the
// order Build inserts them.
constexpr int32_t kAccessObjectBase = INT32_MIN;
constexpr int32_t kContainerType = 3;
constexpr int32_t kDatabaseType = 2;
constexpr int32_t kDocumentType = -32757;
constexpr int32_t kSystemFlag = INT32_MIN;  // 0x80000000
constexpr int32_t kAccessSystemFlag = 2;

// Access rights (ACM) for user tables: everything but the right to change permissions.
constexpr int32_t kTableRights = 1048319;
// kAllRights is 0xFFFFF; kTableRights is the same value with bit 0x100 (256) clear.
constexpr int32_t kAllRights = 1048575;

// The type byte written into each property's value entry.
enum PropertyType : uint8_t { kPropertyBoolean = 1, kPropertyLong = 4, kPropertyText = 10 };

// Object properties (the LvProp blob): a chunk of names, then one chunk of values for the object
// itself and one per column.
class PropertyBlob {
  public:
    // Each name is stored once, in the names chunk; an entry refers to it by its 16-bit position
    // in names_, which is appended only when the name is new. An entry's length of 8 plus the
    // value size covers its own 8-byte header. For example, AllowZeroLength with the one-byte
    // value {1} gives length 9. values_[owner] creates the owner's chunk on first use.
    void Add(const std::string& owner, const std::string& name, PropertyType type, Bytes value) {
        auto found = std::find(names_.begin(), names_.end(), name);
        auto index = static_cast<uint16_t>(found - names_.begin());
        if (found == names_.end()) names_.push_back(name);
        Bytes& chunk = values_[owner];
        Append16(chunk, static_cast<uint16_t>(8 + value.size()));
        chunk.push_back(0);
        chunk.push_back(type);
        Append16(chunk, index);
        Append16(chunk, static_cast<uint16_t>(value.size()));
        chunk.insert(chunk.end(), value.begin(), value.end());
    }

    // The blob starts with the 4-byte signature, then the names chunk (type 0x0080), then one
    // chunk per owner. The object's own chunk is type 0 and a column's is type 1. Each owner block
    // begins with a 32-bit length of 4 plus its encoded name, then the name, then its value
    // entries.
    Bytes Build() const {
        Bytes out{'M', 'R', '2', 0};
        Bytes names;
        for (const std::string& name : names_)
            AppendJetName(names, name);
        AppendChunk(out, 0x0080, names);
        for (const auto& [owner, values] : values_) {
            Bytes block;
            Bytes ownerName;
            AppendJetName(ownerName, owner);
            Append32(block, static_cast<uint32_t>(4 + ownerName.size()));
            block.insert(block.end(), ownerName.begin(), ownerName.end());
            block.insert(block.end(), values.begin(), values.end());
            AppendChunk(out, owner.empty() ? 0x0000 : 0x0001, block);
        }
        return out;
    }

  private:
    // The 32-bit length counts the chunk's own 6-byte header (4 bytes of length and 2 of type) as
    // well as the body.
    static void AppendChunk(Bytes& out, uint16_t type, const Bytes& body) {
        Append32(out, static_cast<uint32_t>(6 + body.size()));
        Append16(out, type);
        out.insert(out.end(), body.begin(), body.end());
    }

    std::vector<std::string> names_;
    // std::map orders owners by name, and the empty string sorts before any other, so the object's
    // chunk is built first.
    std::map<std::string, Bytes> values_;  // the object's own chunk ("") comes first
};

// A text property value: the UTF-8 text converted to UTF-16 and encoded as Jet stores text.
Bytes TextValue(const std::string& text) {
    return EncodeJetText(Utf8ToUtf16(text), false);
}

Bytes LongValue(uint32_t value) {
    Bytes out;
    Append32(out, value);
    return out;
}

ColumnSpec Column(const char* name, uint8_t type, uint16_t length = 0) {
    ColumnSpec column;
    column.name = name;
    column.type = type;
    column.length = length;
    return column;
}

// Every column of the system tables carries the replication flag on top of a plain column.
ColumnSpec System(const char* name, uint8_t type, uint16_t length = 0) {
    ColumnSpec column = Column(name, type, length);
    column.extraFlags = jet::kColumnReplication;
    return column;
}

// Key bytes of an index on a Long column: sign bit flipped, most significant byte first.
void AppendLongKey(Bytes& key, int64_t value) {
    // Flipping the sign bit makes unsigned byte order match signed order. For example, -1 becomes
    // 0x7FFFFFFF and 0 becomes 0x80000000, so -1 sorts first. INT32_MIN becomes 0x00000000, the
    // lowest key of all.
    auto bits = static_cast<uint32_t>(value) ^ 0x80000000u;
    key.push_back(jet::kIndexKeyPresent);
    for (int shift = 24; shift >= 0; shift -= 8)
        key.push_back(static_cast<uint8_t>(bits >> shift));
}

// Key bytes of an index on a text column in the General sort order, for the names the builder
// writes (letters, digits, underscore and space); Access compares them without regard to case.
void AppendTextKey(Bytes& key, const std::u16string& text) {
    // The key byte of each letter, indexed by the folded letter's offset from 'A'.
    static const uint8_t kLetters[26] = {0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59,
                                         0x5B, 0x5C, 0x5E, 0x60, 0x62, 0x64, 0x66, 0x68, 0x69,
                                         0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x76, 0x78};
    key.push_back(jet::kIndexKeyPresent);
    for (char16_t c : text) {
        // Letters are tested after folding, so 'a' and 'A' give the same byte; digits, underscore
        // and space are tested on the character itself.
        char16_t upper = FoldCase(c);
        if (upper >= u'A' && upper <= u'Z') {
            key.push_back(kLetters[upper - u'A']);
        } else if (c >= u'0' && c <= u'9') {
            // Digits take every second byte from 0x36: '0' gives 0x36 and '9' gives 0x48.
            key.push_back(static_cast<uint8_t>(0x36 + 2 * (c - u'0')));
        } else if (c == u'_') {
            key.push_back(0x2B);
            key.push_back(0x03);
        } else if (c == u' ') {
            key.push_back(0x07);
        } else {
            // Any other character makes the whole creation fail, and CreateDatabase then removes
            // the file.
            throw StoreError(
                "internal: a catalogue name uses a character the builder cannot index");
        }
    }
    // Two end markers close a text key, so a shorter name that is a prefix of a longer one sorts
    // first.
    key.push_back(jet::kIndexTextEnd);
    key.push_back(jet::kIndexTextExtraEnd);
}

// One leaf page holding all entries of an index (the system tables of a new file are small).
Page IndexLeafPage(uint32_t tablePage, std::vector<Bytes> entries) {
    // Entries sort by their unsigned bytes, a prefix first, as Jet compares them.
    std::sort(entries.begin(), entries.end(),
              [](const Bytes& a, const Bytes& b) { return CompareKeys(a, b) < 0; });
    // With no entries this is the empty root that Define writes. Its free space is then the page
    // size less kIndexEntriesStart.
    Page page{};
    page[0] = jet::kIndexLeafPage;
    page[1] = 0x01;
    Put32(page, jet::kOffsetIndexTable, tablePage);
    size_t at = jet::kIndexEntriesStart;
    for (const Bytes& entry : entries) {
        if (at + entry.size() > jet::kPageSize)
            throw StoreError("internal: a system index does not fit one page");
        // Entries lie back to back. After each one, the bit at its end offset (relative to the
        // entries' start) is set in the entry mask. A first entry of 10 bytes sets bit 2 of the
        // mask's byte 1.
        std::copy(entry.begin(), entry.end(), page.begin() + static_cast<long>(at));
        at += entry.size();
        size_t bit = at - jet::kIndexEntriesStart;
        page[jet::kOffsetIndexEntryMask + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    }
    Put16(page, jet::kOffsetIndexFreeSpace, static_cast<uint16_t>(jet::kPageSize - at));
    return page;
}

// `columns` are positions in the table's column list, so {1, 2} on MSysObjects means ParentId,
// then Name.
struct IndexPlan {
    std::string name;
    std::vector<uint16_t> columns;
    uint8_t flags;
    bool primary;
};

// `page` fixes where the definition goes; without it Define allocates a page.
struct TablePlan {
    std::string name;
    uint8_t type;
    std::vector<ColumnSpec> columns;
    std::vector<IndexPlan> indexes;
    std::optional<uint32_t> page;  // MSysObjects must sit on page 2
};

// The spec is kept so that Finish can rebuild the definition page with the final counts.
struct BuiltTable {
    std::string name;
    uint32_t page = 0;
    TableDefSpec spec;
};

// Lays out a new file page by page through the pager, so that pages, maps and rows are written
// by the same code that later changes them.
class Builder {
  public:
    explicit Builder(Pager& pager) : pager_(pager) {}

    // The usage maps and index roots are made before BuildTableDef, because the spec must hold
    // their row pointers and page numbers. Every table gets two maps (owned pages and free-space
    // pages), and every Memo or OLE column gets one more pair for its long values. Each index gets
    // a root page with an empty leaf and its own map that already lists that root.
    BuiltTable Define(const TablePlan& plan) {
        BuiltTable table{plan.name, plan.page ? *plan.page : AllocatePage(pager_), {}};
        TableDefSpec& spec = table.spec;
        spec.tableType = plan.type;
        spec.columns = plan.columns;
        spec.ownedPages = AddMapRow(NewInlineUsageMap(0));
        spec.freeSpacePages = AddMapRow(NewInlineUsageMap(0));
        for (const ColumnSpec& column : plan.columns) {
            if (column.type == jet::kMemo || column.type == jet::kOle)
                spec.longValueMaps.emplace_back(AddMapRow(NewInlineUsageMap(0)),
                                                AddMapRow(NewInlineUsageMap(0)));
        }
        for (const IndexPlan& index : plan.indexes) {
            uint32_t root = AllocatePage(pager_);
            pager_.Modify(root) = IndexLeafPage(table.page, {});
            uint32_t map = AddMapRow(NewInlineUsageMap(0));
            UsageMap(pager_, map).Add(root);
            spec.indexes.push_back(
                {index.columns, root, map, index.flags, index.primary, index.name});
        }
        pager_.Modify(table.page) = BuildTableDef(spec);
        return table;
    }

    // Fills the indexes of a table from its rows and records the final counts.
    void Finish(BuiltTable& table) {
        // The definition is read back from its page so that the last autonumber the inserts
        // recorded is at hand. All rows are read at once, which is possible because the tables of
        // a new file are small.
        TableDef def = ReadTableDef(pager_, table.page);
        std::vector<StoredRow> rows = Table(pager_, table.name, def).ReadAll();
        for (IndexSpec& index : table.spec.indexes) {
            std::vector<Bytes> entries;
            for (const StoredRow& row : rows) {
                Bytes entry;
                // An index on several columns concatenates the keys of its columns in the index's
                // column order.
                for (uint16_t number : index.columnNumbers) {
                    const Value& value = row.values.at(number);
                    if (auto* text = std::get_if<std::u16string>(&value)) {
                        AppendTextKey(entry, *text);
                    } else {
                        AppendLongKey(entry, std::get<int64_t>(value));
                    }
                }
                // The row's place follows the key: the page number as 3 bytes, most significant
                // first (only its low 24 bits), then the one-byte row number.
                entry.push_back(static_cast<uint8_t>(row.id.page >> 16));
                entry.push_back(static_cast<uint8_t>(row.id.page >> 8));
                entry.push_back(static_cast<uint8_t>(row.id.page));
                entry.push_back(row.id.row);
                entries.push_back(std::move(entry));
            }
            pager_.Modify(index.firstPage) = IndexLeafPage(table.page, std::move(entries));
        }
        // Every index of a table gets the table's row count as its entry count.
        table.spec.rowCount = static_cast<uint32_t>(rows.size());
        table.spec.indexEntryCount = table.spec.rowCount;
        Page page = BuildTableDef(table.spec);
        // The page is rebuilt from the spec, so the last autonumber is copied over from the
        // definition read back.
        Put32(page, jet::kOffsetTdefLastAutoNumber, def.lastAutoNumber);
        pager_.Modify(table.page) = page;
    }

  private:
    // Map rows share the current map page while it has room; otherwise a new data page is
    // allocated and becomes the current one. mapPage_ 0 means none yet, since page 0 is the
    // header. The result is a row pointer made of the page and the row's number on it.
    uint32_t AddMapRow(Bytes row) {
        if (mapPage_ != 0) {
            DataPageRows rows = DataPageRows::Read(pager_.Read(mapPage_), mapPage_);
            if (rows.CanAdd(row.size())) {
                unsigned number = rows.Add(0, std::move(row));
                rows.WriteTo(pager_.Modify(mapPage_));
                return jet::MakeRowPointer(mapPage_, number);
            }
        }
        mapPage_ = AllocatePage(pager_);
        DataPageRows rows(0);
        unsigned number = rows.Add(0, std::move(row));
        rows.WriteTo(pager_.Modify(mapPage_));
        return jet::MakeRowPointer(mapPage_, number);
    }

    Pager& pager_;
    uint32_t mapPage_ = 0;
};

// The order matters: Build reads MSysACEs as system[1], and its systemRights rows follow these
// four tables one by one. MSysObjects is placed on kCataloguePage, which WriteFirstPages has
// already marked as in use.
std::vector<TablePlan> SystemTables() {
    constexpr uint8_t kUniqueIndex = jet::kIndexAlways | jet::kIndexUnique;
    return {
        {"MSysObjects",
         jet::kSystemTable,
         {System("Id", jet::kLong), System("ParentId", jet::kLong), System("Name", jet::kText, 255),
          System("Type", jet::kInteger), System("DateCreate", jet::kDateTime),
          System("DateUpdate", jet::kDateTime),
          [] {
              ColumnSpec owner = System("Owner", jet::kBinary, 510);
              owner.extraFlags |= 0x20;
              return owner;
          }(),
          System("Flags", jet::kLong), System("Database", jet::kMemo),
          System("Connect", jet::kMemo), System("ForeignName", jet::kText, 255),
          System("RmtInfoShort", jet::kBinary, 510), System("RmtInfoLong", jet::kOle),
          System("Lv", jet::kOle), System("LvProp", jet::kOle), System("LvModule", jet::kOle),
          System("LvExtra", jet::kOle)},
         {{"ParentIdName", {1, 2}, kUniqueIndex, false}, {"Id", {0}, kUniqueIndex, true}},
         jet::kCataloguePage},
        {"MSysACEs",
         jet::kSystemTable,
         {System("ObjectId", jet::kLong),
          [] {
              ColumnSpec sid = System("SID", jet::kBinary, 510);
              sid.extraFlags |= 0x20;
              return sid;
          }(),
          System("ACM", jet::kLong), System("FInheritable", jet::kBoolean)},
         {{"ObjectId", {0}, jet::kIndexAlways | jet::kIndexRequired, false}},
         std::nullopt},
        {"MSysQueries",
         jet::kSystemTable,
         {System("ObjectId", jet::kLong), System("Attribute", jet::kByte),
          System("Order", jet::kBinary, 510), System("Name1", jet::kText, 255),
          System("Name2", jet::kText, 255), System("Expression", jet::kMemo),
          System("Flag", jet::kInteger), System("LvExtra", jet::kLong)},
         {{"ObjectIdAttribute", {0, 1, 2}, kUniqueIndex, false}},
         std::nullopt},
        {"MSysRelationships",
         jet::kSystemTable,
         {System("szRelationship", jet::kText, 255), System("grbit", jet::kLong),
          System("ccolumn", jet::kLong), System("icolumn", jet::kLong),
          System("szObject", jet::kText, 255), System("szColumn", jet::kText, 255),
          System("szReferencedObject", jet::kText, 255),
          System("szReferencedColumn", jet::kText, 255)},
         {{"szObject", {4}, jet::kIndexAlways | jet::kIndexIgnoreNulls, false},
          {"szReferencedObject", {6}, jet::kIndexAlways | jet::kIndexIgnoreNulls, false},
          {"szRelationship", {0}, jet::kIndexAlways | jet::kIndexIgnoreNulls, false}},
         std::nullopt},
    };
}

// Access's own table of stored forms, reports and code: present, and empty in a new file.
TablePlan AccessObjectsTable() {
    // Data is fixed-length; ID is explicitly variable. AOIndex, the primary key, is on column 1,
    // which is ID.
    ColumnSpec data = Column("Data", 0x11, 3992);
    data.fixed = true;
    ColumnSpec id = Column("ID", jet::kLong);
    id.fixed = false;
    return {"MSysAccessObjects",
            jet::kUserTable,
            {data, id},
            {{"AOIndex", {1}, jet::kIndexAlways | jet::kIndexUnique | jet::kIndexRequired, true}},
            std::nullopt};
}

// One value per MSysObjects column, all 17 of them. Position 14 is LvProp, where the property blob
// goes. Database, Connect and the other columns not set here stay default-constructed. DateCreate
// and DateUpdate both get the creation date.
std::vector<Value> CatalogueRow(int32_t id, int32_t parent, const std::string& name, int32_t type,
                                double created, const Bytes& owner, int32_t flags,
                                std::optional<Bytes> properties = std::nullopt) {
    std::vector<Value> row(17);
    row[0] = int64_t{id};
    row[1] = int64_t{parent};
    row[2] = Utf8ToUtf16(name);
    row[3] = int64_t{type};
    row[4] = created;
    row[5] = created;
    row[6] = owner;
    row[7] = int64_t{flags};
    if (properties) row[14] = *properties;
    return row;
}

// Only Text and Memo columns get properties: AllowZeroLength and whether the column compresses its
// text. A table with no such column gets a blob holding just the signature and an empty names
// chunk.
Bytes TableProperties(const std::vector<ColumnSpec>& columns) {
    PropertyBlob blob;
    for (const ColumnSpec& column : columns) {
        if (column.type != jet::kText && column.type != jet::kMemo) continue;
        blob.Add(column.name, "AllowZeroLength", kPropertyBoolean, {1});
        blob.Add(column.name, "UnicodeCompression", kPropertyBoolean,
                 {static_cast<uint8_t>(column.compressedText ? 1 : 0)});
    }
    return blob.Build();
}

// Pages 0 to 2 are written before any Pager exists. Page 2 carries only its page type; Define
// later writes the catalogue's real definition there. The file is flushed before CreateDatabase
// opens it through the Pager.
void WriteFirstPages(const std::string& path, const NewDatabase& database) {
    DatabaseHeader header;
    header.codePage = database.codePage;
    header.sortOrder = database.sortOrder;
    header.creationDate = ToJetDate(database.created);
    header.password = Utf8ToUtf16(database.password);
    Page first = BuildHeaderPage(header);

    // Page 1: the global usage map (row 0, every page free until allocated) and a second,
    // empty map that new files carry.
    DataPageRows rows(jet::kGlobalUsageMapPage);
    Bytes global = NewInlineUsageMap(0, true);
    global[jet::kInlineUsageMapHeader] = 0xF8;  // pages 0 to 2 are in use
    rows.Add(0, std::move(global));
    rows.Add(0, NewInlineUsageMap(0));
    Page second{};
    rows.WriteTo(second);

    Page third{};
    third[0] = jet::kTableDefinitionPage;  // the catalogue's definition, written later

    OsFile file = OsFile::Open(path, OsFile::Mode::kCreateNew);
    try {
        file.WriteAt(0, first);
        file.WriteAt(jet::kPageSize, second);
        file.WriteAt(2 * jet::kPageSize, third);
        file.Sync();
    } catch (...) {
        // The file is ours from the moment it was created; a half-written one must not stay.
        file.Close();
        RemoveFile(path);
        throw;
    }
}

// Every table is defined before any row is inserted, because catalogue rows use a table's
// definition page as its id. The catalogue and permission tables are opened with indexes left to
// the caller, so each Insert only stores the row. Finish fills the indexes once all rows are in.
void Build(Pager& pager, const NewDatabase& database) {
    Builder builder(pager);
    double created = ToJetDate(database.created);
    std::vector<BuiltTable> system;
    for (const TablePlan& plan : SystemTables())
        system.push_back(builder.Define(plan));
    BuiltTable accessObjects = builder.Define(AccessObjectsTable());
    std::vector<BuiltTable> user;
    for (const NewTable& table : database.tables)
        user.push_back(builder.Define({table.name, jet::kUserTable, table.columns, {}, {}}));

    Table objects(pager, "MSysObjects", ReadTableDef(pager, jet::kCataloguePage),
                  Table::Indexes::kRebuiltByCaller);
    Table aces(pager, "MSysACEs", ReadTableDef(pager, system[1].page),
               Table::Indexes::kRebuiltByCaller);
    auto ace = [&](int32_t object, const Bytes& sid, int32_t rights, bool inheritable) {
        aces.Insert({int64_t{object}, sid, int64_t{rights}, inheritable});
    };

    // The three engine containers hang under the root container.
    for (auto [id, name] : {std::pair{kTablesContainer, "Tables"},
                            {kDatabasesContainer, "Databases"},
                            {kRelationshipsContainer, "Relationships"}})
        objects.Insert(CatalogueRow(id, kRootContainer, name, kContainerType, created, kEngineSid,
                                    kSystemFlag));
    PropertyBlob databaseProperties;
    databaseProperties.Add("", "AccessVersion", kPropertyText, TextValue("08.50"));
    databaseProperties.Add("", "Build", kPropertyLong, LongValue(6620));
    objects.Insert(CatalogueRow(kDatabaseDocument, kDatabasesContainer, "MSysDb", kDatabaseType,
                                created, kAdminUserSid, kSystemFlag, databaseProperties.Build()));
    for (const BuiltTable& table : system)
        objects.Insert(CatalogueRow(static_cast<int32_t>(table.page), kTablesContainer, table.name,
                                    jet::kCatalogueTableType, created, kEngineSid, kSystemFlag));
    const char* accessContainers[] = {"DataAccessPages", "Forms",   "Modules",
                                      "Reports",         "Scripts", "SysRel"};
    int32_t accessId = kAccessObjectBase;
    // Six containers take ids INT32_MIN to INT32_MIN+5. Each gets four inheritable ACEs with
    // kAllRights.
    for (const char* name : accessContainers) {
        objects.Insert(CatalogueRow(accessId, kRootContainer, name, kContainerType, created,
                                    kAdminUserSid, 0));
        for (const Bytes* sid : {&kUsersSid, &kAdminsSid, &kAdminUserSid, &kCreatorSid})
            ace(accessId, *sid, kAllRights, true);
        ++accessId;
    }
    PropertyBlob summary;
    for (const char* name : {"Title", "Author", "Company"})
        summary.Add("", name, kPropertyText, TextValue(""));
    objects.Insert(CatalogueRow(accessId, kDatabasesContainer, "SummaryInfo", kDocumentType,
                                created, kAdminUserSid, 0, summary.Build()));
    // The post-increment gives this ACE the id of SummaryInfo, then moves accessId on to
    // UserDefined (INT32_MIN+7).
    ace(accessId++, kUsersSid, 65536, false);
    PropertyBlob userDefined;
    userDefined.Add("", "ReplicateProject", kPropertyBoolean, {1});
    objects.Insert(CatalogueRow(accessId, kDatabasesContainer, "UserDefined", kDocumentType,
                                created, kAdminUserSid, 0, userDefined.Build()));
    ace(accessId++, kUsersSid, 65536, false);
    objects.Insert(CatalogueRow(static_cast<int32_t>(accessObjects.page), kTablesContainer,
                                accessObjects.name, jet::kCatalogueTableType, created,
                                kAdminUserSid, kAccessSystemFlag));

    // Permissions of the containers and the system tables, as Access grants them.
    for (auto [object, sid, rights, inheritable] :
         std::initializer_list<std::tuple<int32_t, const Bytes*, int32_t, bool>>{
             {kDatabasesContainer, &kAdminUserSid, 393216, false},
             {kRelationshipsContainer, &kCreatorSid, 983294, true},
             {kRelationshipsContainer, &kAdminUserSid, 393217, false},
             {kRelationshipsContainer, &kAdminsSid, kAllRights, true},
             {kRelationshipsContainer, &kUsersSid, kAllRights, true},
             {kTablesContainer, &kCreatorSid, 983294, true},
             {kTablesContainer, &kAdminUserSid, kTableRights, true},
             {kTablesContainer, &kAdminsSid, kTableRights, true},
             {kTablesContainer, &kUsersSid, kTableRights, true},
             {kDatabaseDocument, &kAdminUserSid, 393230, false},
             {kDatabaseDocument, &kUsersSid, 14, false},
             {kDatabaseDocument, &kAdminsSid, 393230, false}})
        ace(object, *sid, rights, inheritable);
    // One row per system table, in SystemTables order: the rights of the admin user, of the
    // admins, and of users. A 0 in the third column means users get no ACE on that table.
    const int32_t systemRights[][3] = {
        {393216, 393300, 20}, {393216, 393300, 0}, {393216, 393236, 20}, {917504, 393236, 20}};
    for (size_t i = 0; i < system.size(); ++i) {
        auto id = static_cast<int32_t>(system[i].page);
        ace(id, kAdminUserSid, systemRights[i][0], false);
        ace(id, kAdminsSid, systemRights[i][1], false);
        if (systemRights[i][2] != 0) ace(id, kUsersSid, systemRights[i][2], false);
    }
    for (const Bytes* sid : {&kAdminUserSid, &kAdminsSid, &kUsersSid})
        ace(static_cast<int32_t>(accessObjects.page), *sid, kAllRights, false);

    // user[i] and database.tables[i] describe the same table, since Define was called in that
    // order.
    for (size_t i = 0; i < user.size(); ++i) {
        auto id = static_cast<int32_t>(user[i].page);
        objects.Insert(CatalogueRow(id, kTablesContainer, user[i].name, jet::kCatalogueTableType,
                                    created, kAdminUserSid, 0,
                                    TableProperties(database.tables[i].columns)));
        for (const Bytes* sid : {&kAdminUserSid, &kAdminsSid, &kUsersSid})
            ace(id, *sid, kTableRights, false);
    }

    // Finish runs only after every insert, so the leaf pages hold every row. User tables are not
    // finished: their plans have no indexes and no rows are inserted into them.
    for (BuiltTable& table : system)
        builder.Finish(table);
    builder.Finish(accessObjects);
}

}  // namespace

void CreateDatabase(const std::string& path, const NewDatabase& database) {
    if (!IsValidDateTime(database.created)) throw StoreError("invalid creation date");
    // File creation stays outside the try, so a failure to create the file never removes anything
    // already at `path`.
    WriteFirstPages(path, database);
    try {
        // A journal left under this name belongs to a file that is gone; played into the new
        // one it would overwrite it with pages of the old.
        std::string journal = JournalPathFor(path);
        if (JournalExists(journal)) SetJournalAside(journal);
        Pager pager(path, true);
        // All of Build runs in one transaction, which writes through the rollback journal.
        pager.BeginWrite();
        Build(pager, database);
        pager.Commit();
        pager.End();
    } catch (...) {
        // A commit that failed half-way leaves its journal; with the file gone it would be
        // played back into the next file made under this name.
        RemoveFile(JournalPathFor(path));
        RemoveFile(path);
        throw;
    }
}

// Text and Memo columns compress their text, and TableProperties then records UnicodeCompression
// as 1 for them.
ColumnSpec UserColumn(std::string name, uint8_t type, uint16_t sortOrder, uint16_t length) {
    ColumnSpec column;
    column.name = std::move(name);
    column.type = type;
    column.length = length;
    column.sortOrder = sortOrder;
    column.compressedText = type == jet::kText || type == jet::kMemo;
    return column;
}

}  // namespace qinghe::store
