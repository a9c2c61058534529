/*
 * Builds a test collection file by filling a jet::DatabaseSpec and passing it to
 * jet::createDatabase. For each content table name it adds a table with a text title and three
 * memo columns, two optional extra columns, and either the caller's records or three default ones.
 * It then adds a saved query named "Q" plus the table name, using the caller's description if one
 * is given. Tables and queries are left out independently, so a query may name a missing table.
 */
#include "collection_fixture.h"

#include "jet/builder.h"

namespace fixtures {

// The list is built once on first call, and its order sets the order of tables and queries in the
// spec.
const std::vector<std::u16string>& contentTables() {
    static const std::vector<std::u16string> tables = {
        u"kolliyat", u"ejaz", u"elm", u"payambaran", u"vahy", u"mohamad", u"pkelvora"};
    return tables;
}

// The first record's answer holds a CRLF line break, and the second record has null footnotes.
std::vector<Record> defaultRecords(const std::u16string& table) {
    return {
        {u"نخست " + table, u"پرسش يکم " + table, u"پاسخ يکم\r\nسطر دوم", u"سوره بقره، آيه ۲"},
        {u"دوم " + table, u"پرسش دوم", u"پاسخ دوم", std::nullopt},
        {u"سوم " + table, u"پرسش سوم", u"پاسخ سوم", u"منبع"},
    };
}

jet::Status writeCollection(const std::filesystem::path& path, const CollectionOptions& options) {
    jet::DatabaseSpec spec;
    for (const std::u16string& table : contentTables()) {
        if (options.withoutTables.count(table) == 0) {
            jet::TableSpec tableSpec;
            tableSpec.name = table;
            tableSpec.columns = {{u"kholase", jet::ColumnType::text, 255},
                                 {u"porsesh", jet::ColumnType::memo},
                                 {u"pasokh", jet::ColumnType::memo},
                                 {u"pavaraghi", jet::ColumnType::memo}};
            if (options.extraFields) {
                tableSpec.columns.push_back({u"shomare", jet::ColumnType::longInteger});
                tableSpec.columns.push_back({u"tozih", jet::ColumnType::text, 50});
            }
            const auto found = options.records.find(table);
            // A table listed with an empty vector gets no rows at all, not the default records.
            const std::vector<Record> records =
                found != options.records.end() ? found->second : defaultRecords(table);
            // The shomare value restarts for each table, so the rows of a table get 1, 2, 3 in
            // turn.
            std::int64_t number = 0;
            for (const Record& record : records) {
                std::vector<jet::Value> row = {record.title, record.question, record.answer};
                // A missing footnote is stored as jet::Null, which keeps each row's values lined
                // up with the columns.
                if (record.footnotes)
                    row.emplace_back(*record.footnotes);
                else
                    row.emplace_back(jet::Null{});
                if (options.extraFields) {
                    row.emplace_back(++number);
                    row.emplace_back(std::u16string(u"extra"));
                }
                tableSpec.rows.push_back(std::move(row));
            }
            spec.tables.push_back(std::move(tableSpec));
        }
        // For the table ejaz, for example, the query is named u"Qejaz".
        const std::u16string query = u"Q" + table;
        if (options.withoutQueries.count(query) != 0) continue;
        if (const auto given = options.queries.find(query); given != options.queries.end())
            spec.queries.push_back(given->second);
        else
            spec.queries.push_back({query, table});
    }
    return jet::createDatabase(path, spec);
}

}  // namespace fixtures
