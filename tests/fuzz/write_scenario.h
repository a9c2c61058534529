/*
 * Plays one write scenario end to end from a single stream of fuzzer bytes. FuzzedDataProvider
 * hands those bytes out in call order, so every choice below (seed, patch places, table, record,
 * values) depends on where it falls in that order. A seed is copied, patched in place and written
 * to a fixed file in the folder. Each operation then reopens that file read-write, takes a
 * Snapshot of the chosen table, writes, releases the writer and checks the result from a fresh
 * read-only open. Snapshot keys each record's cells by page and row, so the before and after views
 * are compared place by place with the written record taken out of both.
 */
#pragma once

// One write scenario driven by fuzzer bytes: a seed file (built by our builder or written by
// Access), optionally damaged in a few places, then up to four updates, inserts and deletes of
// text and memo values. After each write the scenario checks what the user would see: a write
// that succeeded reads back (the record written holds the values given, every other record is
// as it was), and a write the engine refused left the file's bytes as they were. Used by the
// write fuzzer and by the test that replays the inputs it found.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "jet/builder.h"
#include "jet/database.h"
#include "jet/value.h"
#include "layout.h"

namespace kelvora::fuzz {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened yields empty bytes, which writeSeeds takes as an absent fixture.
inline Bytes readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates, so bytes left from a longer earlier run never trail a shorter seed.
inline void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The files a scenario starts from: two collection-shaped tables whose memos take every storage
// kind (made in `folder`), and the real Access files of `accessFolder`.
inline std::vector<Bytes> writeSeeds(const std::filesystem::path& folder,
                                     const std::filesystem::path& accessFolder) {
    std::vector<Bytes> seeds;
    jet::DatabaseSpec spec;
    // Both tables get the same columns and rows apart from their names, so the built seed holds
    // each memo length twice.
    for (const std::u16string name : {u"ejaz", u"elm"}) {
        jet::TableSpec table;
        table.name = name;
        table.columns = {{u"kholase", jet::ColumnType::text, 255, true},
                         {u"porsesh", jet::ColumnType::memo, 0, true},
                         {u"pasokh", jet::ColumnType::memo, 0, true}};
        // Memo lengths for the seven rows: row i takes lengths[i] copies of a Persian letter for
        // porsesh and half as many Latin letters for pasokh. For i = 4 that is 900 and 450. Every
        // third row (i = 0, 3 and 6) leaves pasokh null instead, and the title is the table name,
        // a space and 'a' + i, such as "ejaz e".
        const std::size_t lengths[] = {0, 30, 64, 65, 900, 3816, 5000};
        for (std::size_t i = 0; i < std::size(lengths); ++i)
            table.rows.push_back({jet::Value(name + u" " + std::u16string(1, u'a' + i)),
                                  jet::Value(std::u16string(lengths[i], u'س')),
                                  i % 3 == 0 ? jet::Value(jet::Null{})
                                             : jet::Value(std::u16string(lengths[i] / 2, u'q'))});
        spec.tables.push_back(std::move(table));
    }
    spec.queries.push_back({u"Qejaz", u"ejaz"});
    const auto built = folder / "seed.mdb";
    // The built seed is kept only when the builder succeeds, and the file is removed either way so
    // the scratch folder holds only what a scenario writes.
    if (jet::createDatabase(built, spec).ok()) seeds.push_back(readBytes(built));
    std::error_code ignored;
    std::filesystem::remove(built, ignored);
    // Fixture files that are absent read as empty and are skipped, so the seed list may have fewer
    // than four entries.
    for (const char* name :
         {"delTestV2000.mdb", "fixedNumericTestV2000.mdb", "delColTestV2000.mdb"}) {
        Bytes bytes = readBytes(accessFolder / name);
        if (!bytes.empty()) seeds.push_back(std::move(bytes));
    }
    return seeds;
}

namespace detail {

// locations and versions follow the table's row order, one entry per row; rows maps each page and
// row pair to that record's cells as display text; columns keeps the column descriptions used to
// build writes.
struct Snapshot {
    std::vector<jet::RowLocation> locations;
    std::vector<std::uint64_t> versions;
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::vector<std::string>> rows;
    std::vector<jet::ColumnInfo> columns;
};

inline std::string cellText(const jet::ResultSet& rows, std::size_t r, std::size_t c) {
    auto value = rows.value(r, c);
    // Messages name the file's page count, which a write may change.
    if (!value.ok()) return "<error>";
    if (jet::isNull(*value)) return "<null>";
    return jet::toDisplayText(*value);
}

// Returns nothing when the table cannot be opened by name; a row whose cell fails to read still
// lands in the snapshot, with the error marker as that cell.
inline std::optional<Snapshot> snapshot(jet::Database& database, std::u16string_view table) {
    auto rows = database.openByName(table);
    if (!rows.ok()) return std::nullopt;
    Snapshot out;
    out.columns = rows->columns();
    for (std::size_t r = 0; r < rows->rowCount(); ++r) {
        const jet::RowLocation location = rows->location(r);
        out.locations.push_back(location);
        out.versions.push_back(rows->rowVersion(r));
        std::vector<std::string>& cells = out.rows[{location.pageNumber, location.rowIndex}];
        for (std::size_t c = 0; c < rows->columns().size(); ++c)
            cells.push_back(cellText(*rows, r, c));
    }
    return out;
}

inline std::string describe(const jet::RowLocation& location) {
    return "page " + std::to_string(location.pageNumber) + " row " +
           std::to_string(location.rowIndex);
}

// Text of a length that lands on the storage limits now and then: inline up to 64 bytes, one
// LVAL row up to 3816, a chain beyond; Latin letters compress to one byte each, Persian ones
// do not.
inline std::u16string someText(FuzzedDataProvider& in) {
    // Boundaries from the storage limits above and the lengths on either side of them; 1908
    // uncompressed letters take 3816 bytes at two bytes each.
    static constexpr std::size_t kLengths[] = {
        0, 1, 31, 32, 33, 63, 64, 65, 255, 1907, 1908, 1909, 3815, 3816, 3817, 4072, 4073, 6000};
    // Half the time a listed boundary, otherwise any length from 0 to 9000.
    std::size_t length =
        in.ConsumeBool()
            ? kLengths[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kLengths) - 1)]
            : in.ConsumeIntegralInRange<std::size_t>(0, 9000);
    // Latin text repeats one letter picked by length, so a 65-letter value is all 'n' (65 % 26 =
    // 13).
    const char16_t letter = in.ConsumeBool() ? u'ب' : static_cast<char16_t>(u'a' + length % 26);
    return std::u16string(length, letter);
}

inline jet::Value someValue(FuzzedDataProvider& in) {
    // One value in eight is null, the rest text.
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return jet::Null{};
    return jet::Value(someText(in));
}

inline bool isTextual(std::uint8_t type) {
    return type == jet::layout::kTypeText || type == jet::layout::kTypeMemo;
}

}  // namespace detail

// Runs the scenario in `folder` (a fresh file there each time). Returns "" when every check
// held, else what went wrong.
inline std::string runWriteScenario(const std::uint8_t* data, std::size_t size,
                                    const std::vector<Bytes>& seeds,
                                    const std::filesystem::path& folder) {
    using namespace detail;
    namespace layout = jet::layout;
    // Without seeds there is nothing to write, which counts as every check holding.
    if (seeds.empty()) return "";
    FuzzedDataProvider in(data, size);
    // A copy, so damage never reaches the shared seed.
    Bytes bytes = seeds[in.ConsumeIntegralInRange<std::size_t>(0, seeds.size() - 1)];
    // Whole pages only; a partial page at the end is never patched.
    const auto pageCount = static_cast<std::uint32_t>(bytes.size() / layout::kPageSize);

    // Damage: a few bytes, at a field the engine trusts, inside a row (a table row, a usage
    // map, a long value), or anywhere.
    const int patches = in.ConsumeIntegralInRange<int>(0, 3);
    for (int p = 0; p < patches; ++p) {
        static constexpr std::size_t kFields[] = {0,
                                                  1,
                                                  layout::kDataFreeSpace,
                                                  layout::kDataOwner,
                                                  layout::kDataChainStamp,
                                                  layout::kDataRowCount,
                                                  layout::kDataRowSlots,
                                                  layout::kDataRowSlots + 2,
                                                  layout::kDataRowSlots + 4,
                                                  layout::kTdefRowCount,
                                                  layout::kTdefOwnedPagesMap,
                                                  layout::kTdefFreeSpaceMap,
                                                  layout::kPageSize - 4,
                                                  layout::kPageSize - 16};
        // Page 0 is never chosen, so the header stays as the seed had it.
        const std::uint32_t page = in.ConsumeIntegralInRange<std::uint32_t>(1, pageCount - 1);
        const std::size_t start = std::size_t{page} * layout::kPageSize;
        std::size_t offset = 0;
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
            case 0:
                offset = kFields[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kFields) - 1)];
                break;
            case 1: {
                const std::size_t slot =
                    layout::kDataRowSlots + 2 * in.ConsumeIntegralInRange<std::size_t>(0, 7);
                // Reads the slot's two bytes little-endian, masks them with kRowSlotOffsetMask and
                // steps up to 80 bytes past that row start; slot bytes 0x10 and 0x0F give 0x0F10
                // before the mask.
                offset = ((bytes[start + slot] | (bytes[start + slot + 1] << 8)) &
                          layout::kRowSlotOffsetMask) +
                         in.ConsumeIntegralInRange<std::size_t>(0, 80);
                break;
            }
            default:
                offset = in.ConsumeIntegralInRange<std::size_t>(0, layout::kPageSize - 1);
        }
        // One to eight bytes, fewer when the input runs out.
        const Bytes patch = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(1, 8));
        // Stops at the page's end, so a patch never spills into the next page.
        for (std::size_t i = 0; i < patch.size() && offset + i < layout::kPageSize; ++i)
            bytes[start + offset + i] = patch[i];
    }

    const auto path = folder / "write.mdb";
    std::error_code ignored;
    // Clears any file of this name left by an earlier run before the fresh copy is written beside
    // it.
    std::filesystem::remove(folder / "write.mdb-journal", ignored);
    writeBytes(path, bytes);

    // One to four operations; the loop ends early once the input is used up.
    const int operations = in.ConsumeIntegralInRange<int>(1, 4);
    for (int op = 0; op < operations && in.remaining_bytes() > 0; ++op) {
        // Reopened for every operation, so each write starts from what the last one left on disk.
        // A file that will not open, or has no tables, ends the scenario without a finding.
        auto database = jet::Database::open(path, jet::Database::Mode::readWrite);
        if (!database.ok()) return "";
        const std::vector<std::u16string> tables = (*database)->tableNames();
        if (tables.empty()) return "";
        const std::u16string table =
            tables[in.ConsumeIntegralInRange<std::size_t>(0, tables.size() - 1)];
        // Empty when the table cannot be read. The record and columns then come from readRow, and
        // the comparison of other records is skipped.
        const std::optional<Snapshot> before = snapshot(**database, table);

        // The record to change: one of the snapshot's, or (when the table cannot be read)
        // wherever the input says, with the version readRow gives there.
        jet::RowLocation location{in.ConsumeIntegral<std::uint16_t>() % std::max(pageCount, 1u),
                                  in.ConsumeIntegral<std::uint8_t>()};
        std::uint64_t version = in.ConsumeIntegral<std::uint64_t>();
        std::vector<jet::ColumnInfo> columns;
        // With a readable, non-empty snapshot, a listed record and its version replace the input's
        // location and version together.
        if (before && !before->locations.empty()) {
            const std::size_t r =
                in.ConsumeIntegralInRange<std::size_t>(0, before->locations.size() - 1);
            location = before->locations[r];
            version = before->versions[r];
        } else if (auto row = (*database)->readRow(table, location); row.ok()) {
            version = row->rowVersion(0);
        }
        // With neither a snapshot nor a readable row, columns stays empty: an insert then passes
        // no values, and an update writes column 0.
        if (before) {
            columns = before->columns;
        } else if (auto row = (*database)->readRow(table, location); row.ok()) {
            columns = row->columns();
        }

        // 0 updates, 1 inserts, 2 deletes.
        const int kind = in.ConsumeIntegralInRange<int>(0, 2);
        std::vector<std::pair<std::size_t, jet::Value>> changes;
        std::vector<jet::Value> values;
        if (kind == 0) {
            for (std::size_t c = 0; c < columns.size(); ++c)
                if (isTextual(columns[c].typeCode) && in.ConsumeBool())
                    changes.emplace_back(c, someValue(in));
            // An update always carries at least one change; when no textual column was picked,
            // column 0 gets the value.
            if (changes.empty()) changes.emplace_back(0, someValue(in));
        } else if (kind == 1) {
            // An insert fills every textual column and leaves the rest null.
            for (const jet::ColumnInfo& column : columns)
                values.push_back(isTextual(column.typeCode) ? someValue(in)
                                                            : jet::Value(jet::Null{}));
        }

        // Taken before the write, to prove that a refused write left the file byte for byte as it
        // was.
        const Bytes pre = readBytes(path);
        jet::Status status;
        std::optional<jet::RowLocation> written;
        if (kind == 0) {
            status = (*database)->updateRow(table, location, version, changes);
            // An update keeps the record's place, so it is read back there.
            written = location;
        } else if (kind == 1) {
            auto inserted = (*database)->insertRow(table, values);
            status = inserted.status();
            if (inserted.ok()) written = *inserted;
        } else {
            status = (*database)->deleteRow(table, location, version);
        }
        // Releases the writer before the file is read or reopened.
        database->reset();
        const std::string what = std::string(kind == 0   ? "update"
                                             : kind == 1 ? "insert"
                                                         : "delete") +
                                 " at " + describe(location) + " of " + jet::toUtf8(table);

        // A refusal must carry a message and leave the bytes unchanged; the scenario then goes on
        // from the same file.
        if (!status.ok()) {
            if (status.message().empty()) return what + " failed without a message";
            if (readBytes(path) != pre)
                return what + " was refused (" + status.message() + ") but changed the file";
            continue;
        }

        // The write reached the file: read it back from a fresh open.
        auto reader = jet::Database::open(path, jet::Database::Mode::readOnly);
        if (!reader.ok())
            return what + " left a file that does not open: " + reader.status().message();
        // A deleted record must give notFound; any other error is as much a finding as a row that
        // still reads.
        if (kind == 2) {
            auto gone = (*reader)->readRow(table, location);
            if (gone.ok() || gone.status().code() != jet::StatusCode::notFound)
                return what + ": the deleted record still reads (" +
                       (gone.ok() ? std::string("rows") : gone.status().message()) + ")";
        } else {
            auto row = (*reader)->readRow(table, *written);
            if (!row.ok())
                return what + ": the record written does not read back: " + row.status().message();
            // A null written must read back null, and other values must compare equal. The message
            // gives display lengths rather than contents, so long values do not flood the report.
            const auto expect = [&](std::size_t c, const jet::Value& value) -> std::string {
                auto got = row->value(0, c);
                if (!got.ok()) return "column " + std::to_string(c) + ": " + got.status().message();
                if (jet::isNull(value) ? !jet::isNull(*got) : !(*got == value))
                    return "column " + std::to_string(c) + " reads back " +
                           std::to_string(jet::toDisplayText(*got).size()) +
                           " bytes of text, not the " +
                           std::to_string(jet::toDisplayText(value).size()) + " written";
                return "";
            };
            for (const auto& [c, value] : changes)
                if (auto problem = expect(c, value); !problem.empty()) return what + ": " + problem;
            // For an insert only textual columns are checked, since the others were written as
            // null.
            for (std::size_t c = 0; c < values.size(); ++c)
                if (isTextual(columns[c].typeCode))
                    if (auto problem = expect(c, values[c]); !problem.empty())
                        return what + ": " + problem;
        }
        // Without a before snapshot there is nothing to compare the other records with.
        if (!before) continue;

        // Every other record is as it was, and the table reads as a whole.
        const std::optional<Snapshot> after = snapshot(**reader, table);
        if (!after) return what + ": the table no longer reads";
        // Copies, so the written place can be taken out of both maps without touching the
        // snapshots.
        auto expected = before->rows;
        auto got = after->rows;
        const std::pair<std::uint32_t, std::uint8_t> key{location.pageNumber, location.rowIndex};
        // An update or delete touches the chosen place alone, which is dropped from both sides
        // before comparing.
        if (kind == 0 || kind == 2) {
            expected.erase(key);
            if (kind == 2 && got.count(key) != 0) return what + ": the deleted record is listed";
            got.erase(key);
        } else {
            // An insert must appear at its returned place, and that place must not be one already
            // listed before.
            const std::pair<std::uint32_t, std::uint8_t> added{written->pageNumber,
                                                               written->rowIndex};
            if (got.count(added) == 0) return what + ": the new record is not listed";
            if (expected.count(added) != 0) return what + ": the new record took a listed place";
            got.erase(added);
        }
        // Reports the first place in key order whose cells differ or vanished; when every earlier
        // place matches, the difference can only be an extra record.
        if (got != expected) {
            std::string change = what + ": other records changed (" +
                                 std::to_string(expected.size()) + " before, " +
                                 std::to_string(got.size()) + " after)";
            // Each cell is cut to its first 60 characters and followed by its full length, so
            // reports stay short.
            const auto cut = [](const std::vector<std::string>& cells) {
                std::string text;
                for (const std::string& cell : cells)
                    text += cell.substr(0, 60) + "(" + std::to_string(cell.size()) + ")|";
                return text;
            };
            for (const auto& [place, cells] : expected)
                if (got.count(place) == 0 || got.at(place) != cells)
                    return change + "; page " + std::to_string(place.first) + " row " +
                           std::to_string(place.second) + " was " + cut(cells) + " now " +
                           (got.count(place) ? cut(got.at(place)) : "missing");
            return change + "; a record was added";
        }
    }
    // Every operation ran without a failed check.
    return "";
}

}  // namespace kelvora::fuzz
