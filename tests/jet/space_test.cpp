// Space the writer gives back and takes again: replaced and deleted memos free their LVAL rows,
// pages whose rows are all freed are used again, and no snapshot (in this process or another)
// reads a memo from storage a later value took. Also the checks a write makes before trusting
// a long value or a usage map it is about to change.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "compose/file_builder.h"
#include "write_test_support.h"

namespace {

using namespace jet;
using namespace kelvora::test;

const Value kThird = Value(std::u16string(u"سوم"));

// Three records with answers of two LVAL chain rows each (8000 bytes), one with a short
// question on a shared LVAL page.
DatabaseSpec answersSpec() {
    DatabaseSpec spec;
    spec.tables.push_back(
        collectionTable(u"ejaz", {record(u"نخست", persian(100, 1), persian(4000, 1)),
                                  record(u"دوم", Null{}, persian(4000, 2)),
                                  record(u"سوم", Null{}, persian(4000, 3), persian(50, 3))}));
    return spec;
}

struct File {
    ScratchFolder folder;
    std::filesystem::path path = folder.file("data.mdb");
    std::vector<Row> rows;

    explicit File(const DatabaseSpec& spec, const build::BuildOptions& options = {}) {
        const Status status = build::createDatabase(path, spec, options);
        if (!status.ok()) throw std::runtime_error(status.message());
        rows = spec.tables[0].rows;
    }
    Row& row(const Value& title) { return rowTitled(rows, title); }
    void check(const std::string& step) {
        SCOPED_TRACE(step);
        for (const std::string& problem : JetFileInspector(path).structureProblems())
            ADD_FAILURE() << problem;
        expectRowsEverywhere(path, "ejaz", collectionColumns(), rows);
    }
};

void expectOk(const Status& status) {
    ASSERT_TRUE(status.ok()) << status.message();
}

std::size_t pagesOf(const std::filesystem::path& file) {
    return static_cast<std::size_t>(std::filesystem::file_size(file) / 4096);
}

TEST(SpaceReuse, SavingOneAnswerOverAndOverKeepsTheFileItsSize) {
    File file(answersSpec());
    Editor editor(file.path, u"ejaz");
    // The first two saves still need pages of their own (a value never takes the rows of the
    // one it replaces); from then on every save takes pages an earlier one freed.
    for (std::size_t round = 0; round < 2; ++round)
        expectOk(editor.update(kSecond, {{2, Value(persian(4000, 100 + round))}}));
    const std::size_t settled = pagesOf(file.path);
    for (std::size_t round = 2; round < 30; ++round) {
        // Lengths vary, from one shared row to three chain rows.
        const std::size_t characters = round % 3 == 0 ? 6000 : round % 3 == 1 ? 1500 : 4000;
        const Value answer = Value(persian(characters, 100 + round));
        expectOk(editor.update(kSecond, {{2, answer}}));
        file.row(kSecond)[2] = answer;
    }
    EXPECT_LE(pagesOf(file.path), settled + 1) << "28 more saves, pages " << pagesOf(file.path);
    file.check("30 saves of one answer");
}

TEST(SpaceReuse, DeletedRecordsGiveTheirPagesToNewOnes) {
    File file(answersSpec());
    Editor editor(file.path, u"ejaz");
    expectOk(editor.remove(kFirst));
    expectOk(editor.remove(kThird));
    file.rows.erase(file.rows.begin() + 2);
    file.rows.erase(file.rows.begin());
    const std::size_t before = pagesOf(file.path);
    for (std::size_t i = 0; i < 2; ++i) {
        const Row added = record(persian(10, i), persian(100, i), persian(4000, 50 + i));
        auto location = editor.insert(added);
        ASSERT_TRUE(location.ok()) << location.status().message();
        file.rows.push_back(added);
    }
    EXPECT_EQ(pagesOf(file.path), before) << "the answers took the deleted records' pages";
    file.check("two deleted, two added");
}

// The parent's snapshot is taken first; a second process then replaces the first answer and
// the third, whose new value takes the first answer's pages. The snapshot never shows the
// third record's new text as the first's: it reads what it saw or refuses.
TEST(SpaceReuse, SnapshotInAnotherProcessNeverShowsAnotherRecordsText) {
    File file(answersSpec());
    auto reader = Database::open(file.path, Database::Mode::readOnly);
    ASSERT_TRUE(reader.ok()) << reader.status().message();
    auto snapshot = (*reader)->openByName(u"ejaz");
    ASSERT_TRUE(snapshot.ok()) << snapshot.status().message();
    const Value firstNew = Value(persian(4000, 201));
    const Value thirdNew = Value(persian(4000, 203));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Editor writer(file.path, u"ejaz");
        const bool ok = writer.update(kFirst, {{2, firstNew}}).ok() &&
                        writer.update(kThird, {{2, thirdNew}}).ok();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::vector<std::pair<Value, Value>> seen = {{kFirst, Value(persian(4000, 1))},
                                                       {kSecond, Value(persian(4000, 2))},
                                                       {kThird, Value(persian(4000, 3))}};
    for (const auto& [title, answer] : seen) {
        SCOPED_TRACE(mdbReaderText(title));
        auto value = snapshot->value(Editor::find(*snapshot, title), 2);
        if (title == kSecond) {
            ASSERT_TRUE(value.ok()) << value.status().message();
            EXPECT_EQ(*value, answer) << "an unchanged record reads as before";
        } else if (value.ok()) {
            EXPECT_EQ(*value, answer) << "only the text the snapshot saw";
        } else {
            EXPECT_EQ(value.status().code(), StatusCode::conflict) << value.status().message();
        }
    }
    // The first answer's chain went to the third record: its old descriptor must not read it.
    auto first = snapshot->value(Editor::find(*snapshot, kFirst), 2);
    EXPECT_FALSE(first.ok() && (*first == thirdNew || *first == firstNew));
    // A fresh snapshot reads the new texts.
    auto fresh = (*reader)->openByName(u"ejaz");
    ASSERT_TRUE(fresh.ok());
    EXPECT_EQ(*fresh->value(Editor::find(*fresh, kFirst), 2), firstNew);
    EXPECT_EQ(*fresh->value(Editor::find(*fresh, kThird), 2), thirdNew);
    file.row(kFirst)[2] = firstNew;
    file.row(kThird)[2] = thirdNew;
    file.check("after the other process");
}

// Two answers share a page; both are replaced, the page is reset and its first row goes to the
// second record's next answer. A snapshot from before still holds descriptors naming rows 0 and
// 1 of that page: neither reads the new row (another record's text), both are refused.
TEST(SpaceReuse, ResetPageIsNotReadThroughOlderDescriptors) {
    DatabaseSpec spec;
    spec.tables.push_back(collectionTable(
        u"ejaz", {record(u"نخست", Null{}, Null{}), record(u"دوم", Null{}, Null{})}));
    File file(spec);
    Editor editor(file.path, u"ejaz");
    // 950 characters: 1900 bytes, two to a page.
    const auto answer = [](std::size_t seed) { return Value(persian(950, seed)); };
    expectOk(editor.update(kFirst, {{2, answer(1)}}));
    expectOk(editor.update(kSecond, {{2, answer(2)}}));
    const ResultSet before = editor.snapshot();
    expectOk(editor.update(kSecond, {{2, answer(3)}}));
    expectOk(editor.update(kFirst, {{2, answer(4)}}));
    const std::size_t pages = pagesOf(file.path);
    expectOk(editor.update(kSecond, {{2, answer(5)}}));
    EXPECT_EQ(pagesOf(file.path), pages) << "the emptied page took the answer";
    for (const Value& title : {kFirst, kSecond}) {
        auto value = before.value(Editor::find(before, title), 2);
        ASSERT_FALSE(value.ok()) << mdbReaderText(title) << " read " << mdbReaderText(*value);
        EXPECT_EQ(value.status().code(), StatusCode::conflict) << value.status().message();
    }
    file.row(kFirst)[2] = answer(4);
    file.row(kSecond)[2] = answer(5);
    file.check("after the page was reset");
}

// The answer column's LVAL maps, and the file offset of its owned map's row.
struct AnswerMaps {
    std::uint32_t owned = 0;
    std::uint32_t freeSpace = 0;
    std::size_t ownedRow = 0;
};

AnswerMaps answerMaps(const std::filesystem::path& path) {
    const JetFileInspector inspector(path);
    const auto tdef = inspector.tdef(*inspector.tablePage(u"ejaz"));
    const std::uint16_t column = tdef.column(u"pasokh")->number;
    for (const auto& maps : tdef.longValueMaps)
        if (maps.column == column)
            return {maps.owned, maps.freeSpace, inspector.rowAt(maps.owned).start};
    throw std::runtime_error("no LVAL maps for pasokh");
}

void patch(const std::filesystem::path& path, std::size_t offset, std::vector<std::uint8_t> bytes) {
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A write that has to add a page to a damaged owned map refuses before changing anything.
TEST(UsageMapCheck, DamagedOwnedMapIsAnErrorAndNothingIsWritten) {
    struct Case {
        const char* name;
        std::size_t offset;  // into the map row
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    const Case cases[] = {
        {"start page far past the end, with a bit set",
         1,
         {0x00, 0xFE, 0xFF, 0x00, 0x01},
         "outside the file"},
        {"a bit for a page past the end", 5 + 60, {0x80}, "outside the file"},
        {"a kind that is neither inline nor reference", 0, {0x07}, "unknown kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File file(answersSpec());
        const AnswerMaps maps = answerMaps(file.path);
        patch(file.path, maps.ownedRow + c.offset, c.bytes);
        const auto before = readFileBytes(file.path);
        Editor editor(file.path, u"ejaz");
        const Status status = editor.update(kSecond, {{2, Value(persian(6000, 9))}});
        EXPECT_EQ(status.code(), StatusCode::corrupt) << status.message();
        EXPECT_NE(status.message().find(c.says), std::string::npos) << status.message();
        EXPECT_EQ(readFileBytes(file.path), before) << "nothing written";
    }
}

// The first row of the first answer's chain cut down to its next pointer: a chain row that
// holds no data is damage, whoever reads it.
TEST(LongValueCheck, ChainRowWithoutDataIsDamage) {
    File file(answersSpec());
    const JetFileInspector inspector(file.path);
    const auto tdef = inspector.tdef(*inspector.tablePage(u"ejaz"));
    Editor editor(file.path, u"ejaz", Database::Mode::readOnly);
    const ResultSet rows = editor.snapshot();
    const RowLocation location = rows.location(Editor::find(rows, kFirst));
    const auto cell = inspector.cell(tdef, inspector.row(location.pageNumber, location.rowIndex),
                                     *tdef.column(u"pasokh"));
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->at(3) & 0xC0, 0x00) << "a chain";
    const std::uint32_t first = cell->at(4) | cell->at(5) << 8 | cell->at(6) << 16;
    const auto row = inspector.rowAt(first);
    const std::size_t page = row.start / 4096 * 4096;
    // The row's pointer moves to the last four bytes of its span, and the slot follows it.
    const std::size_t end = row.start + row.size;
    auto pointer = inspector.bytes(row.start, 4);
    patch(file.path, end - 4, pointer);
    const std::uint16_t slot = static_cast<std::uint16_t>(
        (end - 4 - page) | (inspector.u16(page + 14 + 2 * (first & 0xFF)) & 0xE000));
    patch(file.path, page + 14 + 2 * (first & 0xFF),
          {static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(slot >> 8)});
    Editor reader(file.path, u"ejaz", Database::Mode::readOnly);
    const ResultSet again = reader.snapshot();
    auto value = again.value(Editor::find(again, kFirst), 2);
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.status().code(), StatusCode::corrupt);
    EXPECT_NE(value.status().message().find("holds no data"), std::string::npos)
        << value.status().message();
}

// Bytes of a file, read where they are (the files below are mostly holes).
std::vector<std::uint8_t> bytesAt(const std::filesystem::path& path, std::uint64_t offset,
                                  std::size_t size) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<std::uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    return bytes;
}

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

// Whether the global map (page 1, row 0; a reference map) says `page` is free.
bool markedFree(const std::filesystem::path& path, std::uint32_t page) {
    const auto pageOne = bytesAt(path, 4096, 4096);
    const std::size_t rowStart = pageOne[14] | (pageOne[15] & 0x1F) << 8;
    EXPECT_EQ(pageOne[rowStart], 0x01) << "a reference map";
    const std::uint32_t bitmapPage = u32(pageOne, rowStart + 1 + 4 * (page / 32736));
    if (bitmapPage == 0) return false;
    const std::size_t bit = page % 32736;
    return (bytesAt(path, std::uint64_t{bitmapPage} * 4096 + 4 + bit / 8, 1)[0] >> (bit % 8)) & 1;
}

// The file grows (here: a hole) past what page 1 can map inline; the next insert turns the
// global map into a reference map, and every reader still reads the table.
TEST(MapGrowth, GlobalMapPastPageOneBecomesAReferenceMap) {
    File file(answersSpec());
    constexpr std::uint32_t kPages = 32700;  // page 1's inline map reaches about 32400
    std::filesystem::resize_file(file.path, std::uint64_t{kPages} * 4096);
    Editor editor(file.path, u"ejaz");
    for (std::size_t i = 0; i < 3; ++i) {
        const Row added = record(persian(10, 60 + i), Null{}, persian(4000, 60 + i));
        auto location = editor.insert(added);
        ASSERT_TRUE(location.ok()) << location.status().message();
        file.rows.push_back(added);
    }
    const auto pages = static_cast<std::uint32_t>(pagesOf(file.path));
    ASSERT_GT(pages, kPages);
    EXPECT_FALSE(markedFree(file.path, 3)) << "a page of the built file";
    EXPECT_FALSE(markedFree(file.path, kPages - 1)) << "a page of the grown file";
    for (std::uint32_t page = kPages; page < pages; ++page)
        EXPECT_FALSE(markedFree(file.path, page)) << "appended page " << page;
    EXPECT_TRUE(markedFree(file.path, pages)) << "past the end";
    EXPECT_TRUE(markedFree(file.path, 32736 - 1)) << "past the end, last page of the range";
    expectRowsEverywhere(file.path, "ejaz", collectionColumns(), file.rows);
}

// Reference maps everywhere and a file a few pages short of Jet's 2 GB: inserts go on while
// there are pages left (the maps gain bitmap pages for the last range), then refuse, changing
// nothing. Only mdb-export and our reader read the result: mdb-reader loads whole files.
TEST(MapGrowth, InsertsRunToTheTwoGigabyteLimitThenRefuse) {
    build::BuildOptions options;
    options.maxInlineBitmap = 4;
    File file(answersSpec(), options);
    constexpr std::uint32_t kMaxPages = 0x80000000u / 4096;
    std::filesystem::resize_file(file.path, std::uint64_t{kMaxPages - 12} * 4096);
    Editor editor(file.path, u"ejaz");
    Status refused;
    std::size_t added = 0;
    for (std::size_t i = 0; i < 12 && refused.ok(); ++i) {
        const auto size = std::filesystem::file_size(file.path);
        const Row row = record(persian(10, 70 + i), Null{}, persian(4000, 70 + i));
        auto location = editor.insert(row);
        if (location.ok()) {
            file.rows.push_back(row);
            ++added;
            continue;
        }
        refused = location.status();
        EXPECT_EQ(std::filesystem::file_size(file.path), size)
            << "the refused insert added nothing";
    }
    EXPECT_GE(added, 1u);
    ASSERT_FALSE(refused.ok()) << "never refused";
    EXPECT_EQ(refused.code(), StatusCode::invalidArgument) << refused.message();
    EXPECT_NE(refused.message().find("2 GB"), std::string::npos) << refused.message();
    EXPECT_LE(std::filesystem::file_size(file.path), 0x80000000u);
    EXPECT_FALSE(std::filesystem::exists(file.path.string() + "-journal"));
    // A record that needs no new page still goes in at the limit.
    const Row small = record(u"کم", Null{}, Null{});
    auto location = editor.insert(small);
    ASSERT_TRUE(location.ok()) << location.status().message();
    file.rows.push_back(small);

    const OracleTable exported = mdbExportRows(file.path, "ejaz");
    ASSERT_TRUE(exported.ok) << exported.error;
    EXPECT_TRUE(oracleRowSet(exported, collectionColumns()) ==
                expectedRowSet(file.rows, &mdbExportText));
    EXPECT_EQ(ownRows(file.path, "ejaz", collectionColumns()).size(), file.rows.size());
}

}  // namespace
