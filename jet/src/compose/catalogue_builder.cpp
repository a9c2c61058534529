/*
 * Builds the column layouts and the starting rows of the four system tables a new file gets:
 * MSysObjects, MSysACEs, MSysQueries and MSysRelationships. Each rows function fills its rows in
 * the column order of the matching layout function, so a column added to, removed from or moved
 * within a layout must be matched in the rows built for it. MSysObjects and MSysACEs both begin
 * with fixed engine entries, then add entries for each user table or query in the order the caller
 * gives. MSysQueries gets a run of attribute rows for each saved query.
 */
#include "compose/catalogue_builder.h"

#include <array>

#include "layout.h"

namespace jet::build {

namespace {

// The flags every system column gets unless system() is given others.
constexpr std::uint8_t kSystemFlags =
    layout::kColumnFlagUpdatable | layout::kColumnFlagReplication;  // 0x12
// The owner and security-id columns carry one more flag bit in Jet's own tables.
constexpr std::uint8_t kSystemSidFlags = kSystemFlags | layout::kColumnFlagSecurityId;
// Both 510-byte maximums are given to system() columns of the matching type; the binary one
// matches the 510-byte limit builder.h states for binary columns.
constexpr std::uint16_t kSystemTextLength = 510;  // bytes
constexpr std::uint16_t kSystemBinaryLength = 510;

// The security ids the Jet engine writes when no workgroup file is in use: the engine itself
// (owner of the containers and system tables), the Admin user (owner of the database and of
// every object it creates), the Admins group, and the "creator" entry that containers pass on.
const std::vector<std::uint8_t> kSidEngine = {0x65, 0x89};
const std::vector<std::uint8_t> kSidAdmin = {0x64, 0x8B};
const std::vector<std::uint8_t> kSidAdmins = {0x65, 0x8B};
const std::vector<std::uint8_t> kSidCreator = {0x65, 0x8E};

// Rights a new table or query receives from the Tables container, for its owner and for Admins.
constexpr std::int64_t kObjectFullRights = 0x000FFEFF;

// Only text and binary columns get a maximum length here; every other type keeps ColumnDraft's
// default length.
ColumnDraft system(const char16_t* name, std::uint8_t type, std::uint8_t flags = kSystemFlags) {
    ColumnDraft draft;
    draft.name = name;
    draft.type = type;
    draft.flags = flags;
    if (type == layout::kTypeText) draft.length = kSystemTextLength;
    if (type == layout::kTypeBinary) draft.length = kSystemBinaryLength;
    return draft;
}

// Reads the 32-bit pattern as signed before widening, so a value above 0x7FFFFFFF stays within a
// long column's range: 0x80000000 becomes -2147483648 rather than 2147483648.
Value i32(std::uint32_t value) {
    return static_cast<std::int64_t>(static_cast<std::int32_t>(value));
}

// Seventeen slots, one per MSysObjects column. Only Id through Flags (indexes 0 to 7) are filled.
// Database, Connect, ForeignName and the remote and Lv columns stay Null. DateCreate and
// DateUpdate both get the same date.
std::vector<Value> objectRow(std::uint32_t id, std::uint32_t parentId, std::u16string name,
                             std::int16_t type, std::uint32_t flags,
                             const std::vector<std::uint8_t>& owner, double date) {
    std::vector<Value> row(17, Null{});
    row[0] = i32(id);
    row[1] = i32(parentId);
    row[2] = std::move(name);
    row[3] = static_cast<std::int64_t>(type);
    row[4] = DateTime{date};
    row[5] = DateTime{date};
    row[6] = owner;
    row[7] = i32(flags);
    return row;
}

// Values in MSysACEs column order: ObjectId, SID, ACM (the rights), FInheritable.
std::vector<Value> aceRow(std::uint32_t objectId, const std::vector<std::uint8_t>& sid,
                          std::int64_t rights, bool inheritable) {
    return {i32(objectId), sid, rights, inheritable};
}

}  // namespace

// The column order fixes the indexes objectRow writes; for example, Owner is index 6 and Flags is
// index 7.
TableLayout msysObjectsLayout() {
    using namespace layout;
    return makeTableLayout(
        u"MSysObjects",
        {system(u"Id", kTypeLong), system(u"ParentId", kTypeLong), system(u"Name", kTypeText),
         system(u"Type", kTypeInteger), system(u"DateCreate", kTypeDateTime),
         system(u"DateUpdate", kTypeDateTime), system(u"Owner", kTypeBinary, kSystemSidFlags),
         system(u"Flags", kTypeLong), system(u"Database", kTypeMemo), system(u"Connect", kTypeMemo),
         system(u"ForeignName", kTypeText), system(u"RmtInfoShort", kTypeBinary),
         system(u"RmtInfoLong", kTypeOle), system(u"Lv", kTypeOle), system(u"LvProp", kTypeOle),
         system(u"LvModule", kTypeOle), system(u"LvExtra", kTypeOle)},
        true);
}

TableLayout msysAcesLayout() {
    using namespace layout;
    return makeTableLayout(
        u"MSysACEs",
        {system(u"ObjectId", kTypeLong), system(u"SID", kTypeBinary, kSystemSidFlags),
         system(u"ACM", kTypeLong), system(u"FInheritable", kTypeBoolean)},
        true);
}

// msysQueriesRows relies on this order; it leaves Name2 and LvExtra Null in every row.
TableLayout msysQueriesLayout() {
    using namespace layout;
    return makeTableLayout(u"MSysQueries",
                           {system(u"ObjectId", kTypeLong), system(u"Attribute", kTypeByte),
                            system(u"Order", kTypeBinary), system(u"Name1", kTypeText),
                            system(u"Name2", kTypeText), system(u"Expression", kTypeMemo),
                            system(u"Flag", kTypeInteger), system(u"LvExtra", kTypeLong)},
                           true);
}

TableLayout msysRelationshipsLayout() {
    using namespace layout;
    return makeTableLayout(
        u"MSysRelationships",
        {system(u"szRelationship", kTypeText), system(u"grbit", kTypeLong),
         system(u"ccolumn", kTypeLong), system(u"icolumn", kTypeLong),
         system(u"szObject", kTypeText), system(u"szColumn", kTypeText),
         system(u"szReferencedObject", kTypeText), system(u"szReferencedColumn", kTypeText)},
        true);
}

// Eight fixed rows come first. The three containers hang from kContainersParentId and MSysDb from
// the Databases container. Each system table's Id is its TDEF page constant. The caller's objects
// then follow, each under the Tables container with Flags 0 and Admin as owner.
std::vector<std::vector<Value>> msysObjectsRows(const std::vector<CatalogueObject>& objects,
                                                double date) {
    using namespace layout;
    const auto containerFlags = kObjectFlagsSystemTable;
    std::vector<std::vector<Value>> rows = {
        objectRow(kTablesContainerId, kContainersParentId, u"Tables", kObjectTypeContainer,
                  containerFlags, kSidEngine, date),
        objectRow(kDatabasesContainerId, kContainersParentId, u"Databases", kObjectTypeContainer,
                  containerFlags, kSidEngine, date),
        objectRow(kRelationshipsContainerId, kContainersParentId, u"Relationships",
                  kObjectTypeContainer, containerFlags, kSidEngine, date),
        objectRow(kMSysDbId, kDatabasesContainerId, u"MSysDb", kObjectTypeDatabase, containerFlags,
                  kSidAdmin, date),
        objectRow(kMSysObjectsTdefPage, kTablesContainerId, u"MSysObjects", kObjectTypeTable,
                  kObjectFlagsSystemTable, kSidEngine, date),
        objectRow(kMSysAcesTdefPage, kTablesContainerId, u"MSysACEs", kObjectTypeTable,
                  kObjectFlagsSystemTable, kSidEngine, date),
        objectRow(kMSysQueriesTdefPage, kTablesContainerId, u"MSysQueries", kObjectTypeTable,
                  kObjectFlagsSystemTable, kSidEngine, date),
        objectRow(kMSysRelationshipsTdefPage, kTablesContainerId, u"MSysRelationships",
                  kObjectTypeTable, kObjectFlagsSystemTable, kSidEngine, date),
    };
    // Objects are added in the given order; ids and names are used as given, with no check here
    // for duplicates.
    for (const CatalogueObject& object : objects) {
        // Saved queries live under the Tables container too.
        rows.push_back(objectRow(object.id, kTablesContainerId, object.name,
                                 object.query ? kObjectTypeQuery : kObjectTypeTable, 0, kSidAdmin,
                                 date));
    }
    return rows;
}

// The fixed engine entries come first, then exactly two per object (Admin and Admins, full rights,
// not inheritable). A list of n objects therefore yields 16 + 2n rows.
std::vector<std::vector<Value>> msysAcesRows(const std::vector<CatalogueObject>& objects) {
    using namespace layout;
    // The engine's own entries, as it writes them into a new database.
    std::vector<std::vector<Value>> rows = {
        aceRow(kMSysObjectsTdefPage, kSidAdmin, 0x60000, false),
        aceRow(kMSysAcesTdefPage, kSidAdmin, 0x60000, false),
        aceRow(kMSysQueriesTdefPage, kSidAdmin, 0x60000, false),
        aceRow(kMSysRelationshipsTdefPage, kSidAdmin, 0xE0000, false),
        aceRow(kTablesContainerId, kSidCreator, 0xF00FE, true),
        aceRow(kTablesContainerId, kSidAdmin, 0x60001, false),
        aceRow(kRelationshipsContainerId, kSidCreator, 0xF00FE, true),
        aceRow(kRelationshipsContainerId, kSidAdmin, 0x60001, false),
        aceRow(kDatabasesContainerId, kSidAdmin, 0x60000, false),
        aceRow(kMSysDbId, kSidAdmin, 0x6000E, false),
        aceRow(kMSysDbId, kSidAdmins, 0xE, false),
        aceRow(kMSysQueriesTdefPage, kSidAdmins, 0x14, false),
        aceRow(kMSysRelationshipsTdefPage, kSidAdmins, 0x14, false),
        aceRow(kMSysObjectsTdefPage, kSidAdmins, 0x14, false),
        aceRow(kTablesContainerId, kSidAdmins, kObjectFullRights, true),
        aceRow(kRelationshipsContainerId, kSidAdmins, 0xFFFFF, true),
    };
    for (const CatalogueObject& object : objects) {
        rows.push_back(aceRow(object.id, kSidAdmin, kObjectFullRights, false));
        rows.push_back(aceRow(object.id, kSidAdmins, kObjectFullRights, false));
    }
    return rows;
}

std::vector<std::vector<Value>> msysQueriesRows(const std::vector<CatalogueQuery>& queries) {
    using namespace layout;
    std::vector<std::vector<Value>> rows;
    for (const CatalogueQuery& query : queries) {
        // Restarts for each query, so every query's first row gets Order 1.
        std::uint32_t order = 0;
        auto add = [&](std::uint8_t attribute, std::int16_t flag, Value name1,
                       Value expression = Null{}) {
            ++order;
            // Order is a big-endian sequence number: the rows of a query in the order written.
            std::vector<std::uint8_t> orderBytes(kQueryOrderSize);
            for (std::size_t i = 0; i < kQueryOrderSize; ++i)
                orderBytes[i] = static_cast<std::uint8_t>(order >> (8 * (kQueryOrderSize - 1 - i)));
            rows.push_back({i32(query.id), static_cast<std::int64_t>(attribute),
                            std::move(orderBytes), std::move(name1), Null{}, std::move(expression),
                            static_cast<std::int64_t>(flag), Null{}});
        };
        // A query gets start, kind, options and table rows, then an optional where row, then one
        // row per ORDER BY key, then an end row. A query with a WHERE and two keys therefore
        // writes 7 rows.
        const QuerySpec& spec = query.spec;
        // The all-fields bit is always set, since every QuerySpec is SELECT *. DISTINCT and a
        // nonzero TOP each add their own bit.
        std::int16_t options = kQueryOptionAllFields;
        if (spec.distinct) options |= kQueryOptionDistinct;
        if (spec.top != 0) options |= kQueryOptionTop;
        add(kQueryAttrStart, 0, Null{});
        add(kQueryAttrKind, kQueryKindSelect, Null{});
        // The TOP count is stored as decimal text in Name1, e.g. top 25 gives u"25". Name1 is Null
        // when top is 0.
        add(kQueryAttrOptions, options,
            spec.top != 0 ? Value(fromUtf8(std::to_string(spec.top))) : Value(Null{}));
        add(kQueryAttrTable, 0, spec.table);
        // The condition text goes into Expression exactly as written, and only when it is
        // non-empty.
        if (!spec.where.empty()) add(kQueryAttrWhere, 0, Null{}, spec.where);
        // A descending key puts u"D" in Name1, and an ascending one leaves it Null. The column
        // name always goes into Expression.
        for (const QuerySpec::OrderKey& key : spec.orderBy)
            add(kQueryAttrOrderBy, 0, key.descending ? Value(std::u16string(u"D")) : Value(Null{}),
                key.column);
        // Closes the run of rows for this query, after its last ORDER BY row.
        add(kQueryAttrEnd, 0, Null{});
    }
    return rows;
}

}  // namespace jet::build
