// Updates, inserts and deletes on files our builder made and on files Access made, each step
// read back by mdb-export, mdb-reader and our reader and checked byte by byte (free-space
// counters, row counts, owned maps, the global map), plus the slot flags and storage kinds each
// case is about.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

#include "compose/file_builder.h"
#include "database_impl.h"
#include "write_test_support.h"

namespace {

using namespace jet;
using namespace kelvora::test;

// A table file and the rows it should hold, checked after every step.
struct Scene {
    // The folder is declared before the file path because members are initialised in declaration
    // order, and the path is built from the folder.
    ScratchFolder folder;
    std::filesystem::path file = folder.file("data.mdb");
    std::string table;
    std::vector<std::string> columns = collectionColumns();
    std::vector<Row> rows;
    // This is the page count taken by remember(). check() passes it to expectConsistentFile, and
    // the insert cases compare new page numbers against it as the first page a write could add.
    std::uint32_t firstNewPage = 0;
    std::vector<std::uint8_t> header;  // page 0 as it was: writes never touch it

    // Records the page count and page 0's bytes as the baseline for every later check(). Tests
    // that put a file in place by copying or patching it call this themselves before their first
    // check, so the baseline matches the file they start from.
    void remember() {
        firstNewPage = pageCountOf(file);
        const auto bytes = readFileBytes(file);
        // Assumes the file holds at least one whole 4096-byte page, the page size every offset in
        // these tests is computed with.
        header.assign(bytes.begin(), bytes.begin() + 4096);
    }

    // Builds the file, then takes the expected rows from the spec's table with the given name. If
    // no table has that name, rows keep their previous value. A failed build throws, and gtest
    // reports that as a failure of the running test.
    void built(const DatabaseDescription& spec, const std::string& tableName,
               const build::BuildOptions& options = {}) {
        const Status status = build::createDatabase(file, spec, options);
        if (!status.ok()) throw std::runtime_error(status.message());
        table = tableName;
        for (const TableDescription& t : spec.tables)
            if (toUtf8(t.name) == tableName) rows = t.rows;
        remember();
    }
    // Each call opens a new Editor on the file. The conflict test relies on this to have two
    // independent writers on the same record.
    Editor editor() { return Editor(file, fromUtf8(table)); }
    // Tests change this model next to every write, so that check() compares the file with what the
    // writes should have produced.
    Row& row(const Value& title) { return rowTitled(rows, title); }
    // Runs three checks in this order: the file's own structure, page 0 byte for byte against the
    // remembered header, and the rows as every reader returns them. The trace names the step in
    // any failure.
    void check(const std::string& step) {
        SCOPED_TRACE(step);
        expectConsistentFile(file, firstNewPage);
        const auto bytes = readFileBytes(file);
        EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()))
            << "page 0 (commit slots included) changed";
        expectRowsEverywhere(file, table, columns, rows);
    }
};

// A record with only a title. Its other two columns are null, so the row's size comes almost
// entirely from the title.
Row titled(std::u16string title) {
    return record(std::move(title), Null{}, Null{});
}

// Table order matters: cases that switch to "por" reload its rows as tables[1], and "khali" stays
// empty so inserts into it start at row index 0.
DatabaseDescription collectionSpec() {
    DatabaseDescription spec;
    spec.tables.push_back(collectionTable(
        u"ejaz", {record(u"نخست", persian(10), persian(500)),
                  record(u"دوم", persian(40, 3), persian(3000, 5), std::u16string()),
                  record(persian(255, 1), u"پرسش", u"پاسخ", u"پاورقی")}));
    // One data page left with 366 bytes: seven 525-byte rows and one short one.
    std::vector<Row> full;
    // Seven records with titles at 255 characters, the most the title column takes (256 is refused
    // further down), which fills the page as the comment above describes.
    for (std::size_t i = 0; i < 7; ++i) full.push_back(titled(persian(255, i)));
    full.push_back(titled(u"کوتاه"));
    spec.tables.push_back(collectionTable(u"por", full));
    spec.tables.push_back(collectionTable(u"khali", {}));
    return spec;
}

// A memo's descriptor as the row stores it (empty for a null memo).
std::vector<std::uint8_t> memoDescriptor(const std::filesystem::path& file,
                                         const std::string& table, const Value& title,
                                         const std::u16string& column) {
    // Locates the record by title in a read-only snapshot, then reads the cell straight from the
    // page bytes through the inspector rather than through the reader.
    const JetFileInspector inspector(file);
    const auto tdefPage = inspector.tablePage(fromUtf8(table));
    const auto tdef = inspector.tdef(*tdefPage);
    Editor editor(file, fromUtf8(table), Database::Mode::readOnly);
    const ResultSet rows = editor.snapshot();
    const RowLocation location = rows.location(Editor::find(rows, title));
    auto ref = inspector.row(location.pageNumber, location.rowIndex);
    // A slot with the 0x4000 flag is a forward. Its row starts with a 32-bit pointer (page shifted
    // left 8, row index in the low byte), and the cell is read at the row it names.
    if (slotWord(file, location) & 0x4000) ref = inspector.rowAt(inspector.u32(ref.start));
    const auto cell = inspector.cell(tdef, ref, *tdef.column(column));
    if (!cell) return {};
    // Only the first 12 bytes are returned: byte 3 carries the storage kind bits and bytes 8 to 11
    // the stamp, as the two helpers below read them.
    return std::vector<std::uint8_t>(cell->begin(), cell->begin() + 12);
}

// The storage kind of a memo as the row stores it: 0x80 inline, 0x40 one LVAL row, 0x00 chain
// (0xFF: null).
std::uint8_t memoKind(const std::filesystem::path& file, const std::string& table,
                      const Value& title, const std::u16string& column) {
    const auto descriptor = memoDescriptor(file, table, title, column);
    // Keeps only the top two bits of byte 3. For example, 0x85 gives 0x80 (inline), 0x47 gives
    // 0x40 (one LVAL row). An empty descriptor, meaning a null memo, gives 0xFF, which no masked
    // byte can equal.
    return descriptor.empty() ? 0xFF : descriptor[3] & 0xC0;
}

// The stamp a memo's descriptor carries: that of its first LVAL page.
std::uint32_t memoStamp(const std::filesystem::path& file, const std::string& table,
                        const Value& title, const std::u16string& column) {
    const auto d = memoDescriptor(file, table, title, column);
    // Assembles bytes 8 to 11 little-endian. For example, 01 02 00 00 gives 0x0201, which is 513.
    // The top byte is widened to 32 bits before the 24-bit shift so the result never lands in the
    // sign bit of int. A null memo gives 0.
    return d.empty() ? 0 : d[8] | d[9] << 8 | d[10] << 16 | std::uint32_t{d[11]} << 24;
}

using Steps = std::function<void(Scene&)>;

// The name becomes the gtest parameter name. run receives a Scene already built from
// collectionSpec on the table "ejaz".
struct WriteCase {
    const char* name;
    Steps run;
};

// ASSERT in a void helper returns only from the helper. A failed write is reported, but the
// calling test goes on with its next step.
void expectOk(const Status& status) {
    ASSERT_TRUE(status.ok()) << status.message();
}

// Each case gets a freshly built file. Cases about the full page switch the scene to "por" and
// reload its expected rows first.
const WriteCase kBuiltCases[] = {
    {"shorter_title_is_rewritten_in_place",
     [](Scene& s) {
         Editor editor = s.editor();
         const RowLocation before = editor.locate(kFirst);
         // The 16-bit word at offset 12 of the data page is taken as the page's slot count. An
         // in-place rewrite must leave it unchanged.
         const auto slotsBefore = JetFileInspector(s.file).u16(before.pageNumber * 4096 + 12);
         expectOk(editor.update(kFirst, {{0, Value(std::u16string(u"ن"))}}));
         s.row(kFirst)[0] = Value(std::u16string(u"ن"));
         const RowLocation after = editor.locate(Value(std::u16string(u"ن")));
         EXPECT_EQ(after, before);
         // Neither the forward flag (0x4000) nor the target flag (0x8000) is set: the row was
         // rewritten in its own slot.
         EXPECT_EQ(slotWord(s.file, after) & 0xC000, 0) << "slot flags";
         EXPECT_EQ(JetFileInspector(s.file).u16(before.pageNumber * 4096 + 12), slotsBefore)
             << "an in-place update adds no slot";
         s.check("shorter title");
         // Goes from one character back to four. The row fits again in the bytes its slot had
         // before shrinking.
         expectOk(
             editor.update(Value(std::u16string(u"ن")), {{0, Value(std::u16string(u"نخسط"))}}));
         s.row(Value(std::u16string(u"ن")))[0] = Value(std::u16string(u"نخسط"));
         EXPECT_EQ(slotWord(s.file, before) & 0xC000, 0)
             << "growing back into the padding stays in place";
         s.check("title back to its old length");
     }},
    {"longer_title_moves_the_row_then_moves_again_then_shrinks_in_place",
     [](Scene& s) {
         s.table = "por";
         // built() loaded the rows of "ejaz". The rows of "por" come from the spec, because
         // building leaves them as they were described.
         s.rows = collectionSpec().tables[1].rows;
         Editor editor = s.editor();
         const RowLocation home = editor.locate(kShort);
         // One page already holds all eight records of "por", so a longer title no longer fits the
         // short record's slot.
         const std::u16string longer = u"کوتاه نیست";
         expectOk(editor.update(kShort, {{0, Value(longer)}}));
         s.row(kShort)[0] = Value(longer);
         // locate() still finds the record at its original slot. Readers and other references go
         // through that slot and follow its forward.
         EXPECT_EQ(editor.locate(Value(longer)), home) << "a moved record keeps its location";
         const JetFileInspector first(s.file);
         EXPECT_EQ(slotWord(s.file, home) & 0xC000, 0x4000) << "original slot forwards";
         // The forwarding row's first four bytes are the pointer. For example, 0x00000503 means
         // page 5, row 3.
         const std::uint32_t target = first.u32(first.row(home.pageNumber, home.rowIndex).start);
         // The page had 366 bytes free, enough for the grown short record, so the first move stays
         // on the same page.
         EXPECT_EQ(target >> 8, home.pageNumber) << "room on its own page";
         EXPECT_EQ(slotWord(s.file, {target >> 8, static_cast<std::uint8_t>(target)}) & 0xC000,
                   0x8000);
         s.check("first move");

         const std::u16string longest = persian(255, 9);
         // A 255-character title plus a 4000-character answer needs more room than the page has
         // left, so the record moves a second time.
         expectOk(editor.update(Value(longer), {{0, Value(longest)}, {2, Value(persian(4000))}}));
         s.row(Value(longer))[0] = Value(longest);
         s.row(Value(longest))[2] = Value(persian(4000));
         const JetFileInspector second(s.file);
         // The home slot is rewritten to point at the newest target, so a reader reaches the
         // record from home in one hop.
         const std::uint32_t newest = second.u32(second.row(home.pageNumber, home.rowIndex).start);
         EXPECT_NE(newest >> 8, home.pageNumber) << "no room left on the page: a new page";
         // Its old target is now flagged 0xC000, the same value a deleted slot carries, so no
         // reader counts it as a record.
         EXPECT_EQ(slotWord(s.file, {target >> 8, static_cast<std::uint8_t>(target)}) & 0xC000,
                   0xC000)
             << "the first target is marked deleted";
         s.check("second move");

         expectOk(editor.update(Value(longest), {{0, Value(std::u16string(u"باز کوتاه"))}}));
         s.row(Value(longest))[0] = Value(std::u16string(u"باز کوتاه"));
         const JetFileInspector third(s.file);
         // The pointer in the home slot is unchanged: shrinking at the target does not bring the
         // record back home.
         EXPECT_EQ(third.u32(third.row(home.pageNumber, home.rowIndex).start), newest)
             << "a record that fits its target is rewritten there";
         s.check("shrunk in place at the target");
     }},
    {"memo_through_every_storage_kind_and_back",
     [](Scene& s) {
         Editor editor = s.editor();
         struct Step {
             std::size_t characters;  // 0 with null = true: Null
             bool null;
             std::uint8_t kind;
         };
         // The threshold pairs 32/33 and 1908/1909 characters are where the kind should change for
         // this column. For example, 33 characters is no longer inline and goes into one LVAL row,
         // and 1909 needs a chain. The steps then come back down, so freeing each kind is
         // exercised too, ending in an empty string (still inline) and null (no descriptor, 0xFF).
         const Step steps[] = {{32, false, 0x80},   {33, false, 0x40},   {1908, false, 0x40},
                               {1909, false, 0x00}, {5000, false, 0x00}, {1000, false, 0x40},
                               {10, false, 0x80},   {0, false, 0x80},    {0, true, 0xFF}};
         for (const Step& step : steps) {
             const Value value =
                 step.null ? Value(Null{}) : Value(persian(step.characters, step.characters));
             expectOk(editor.update(kFirst, {{1, value}}));
             s.row(kFirst)[1] = value;
             const std::string name =
                 "porsesh of " + std::to_string(step.characters) + " characters";
             // A value that fits one row goes on a page whose rows were all freed as a chain
             // of one row, whose descriptor carries the page's new stamp.
             const std::uint8_t kind = memoKind(s.file, s.table, kFirst, u"porsesh");
             // memoStamp returns 0 when there is no descriptor, so a non-zero stamp shows the
             // chain-of-one really carries a page stamp.
             if (step.kind == 0x40 && kind == 0x00)
                 EXPECT_NE(memoStamp(s.file, s.table, kFirst, u"porsesh"), 0u) << name;
             else
                 EXPECT_EQ(kind, step.kind) << name;
             s.check(name);
         }
     }},
    {"snapshot_taken_before_a_memo_change_reads_the_old_value_or_refuses",
     [](Scene& s) {
         Editor editor = s.editor();
         // The snapshot is taken before the write and is read again afterwards, to see what a
         // stale reader gets.
         const ResultSet before = editor.snapshot();
         const std::size_t i = Editor::find(before, kSecond);
         // The question (one LVAL row) and the answer (a chain) of the second record both go.
         expectOk(editor.update(kSecond, {{2, Value(persian(2500, 11))}, {1, Value(persian(20))}}));
         s.row(kSecond)[2] = Value(persian(2500, 11));
         s.row(kSecond)[1] = Value(persian(20));
         // A freed single row keeps its bytes until its page is reset: the snapshot still reads
         // it. A freed chain may already run through pages given to other values: refused.
         auto question = before.value(i, 1);
         ASSERT_TRUE(question.ok()) << question.status().message();
         EXPECT_EQ(*question, Value(persian(40, 3)));
         auto answer = before.value(i, 2);
         // ASSERT_FALSE ends the case here if the stale chain were read, before the steps that
         // depend on the refusal.
         ASSERT_FALSE(answer.ok());
         EXPECT_EQ(answer.status().code(), StatusCode::conflict) << answer.status().message();
         s.check("answer replaced");
         // The next change reuses the freed pages: the old question's page has a new stamp.
         expectOk(
             editor.update(kSecond, {{1, Value(persian(1000, 4))}, {2, Value(persian(1000, 6))}}));
         s.row(kSecond)[1] = Value(persian(1000, 4));
         s.row(kSecond)[2] = Value(persian(1000, 6));
         question = before.value(i, 1);
         // Either outcome is accepted here, depending on whether the old question's row was
         // overwritten.
         if (question.ok())
             EXPECT_EQ(*question, Value(persian(40, 3))) << "only the old text, never another";
         else
             EXPECT_EQ(question.status().code(), StatusCode::conflict);
         s.check("freed pages reused");
     }},
    {"insert_into_a_page_with_room",
     [](Scene& s) {
         Editor editor = s.editor();
         // The three records of "ejaz" leave room on their page, so the new record should join
         // them there.
         const RowLocation existing = editor.locate(kFirst);
         const Row added = record(u"سوم", persian(5), persian(2000), persian(70));
         auto location = editor.insert(added);
         ASSERT_TRUE(location.ok()) << location.status().message();
         // Only the page is compared: the row index depends on which slots the page already has.
         EXPECT_EQ(location->pageNumber, existing.pageNumber);
         s.rows.push_back(added);
         s.check("insert");
     }},
    {"insert_into_a_full_page_opens_a_data_page_and_a_memo_page",
     [](Scene& s) {
         s.table = "por";
         s.rows = collectionSpec().tables[1].rows;
         Editor editor = s.editor();
         const RowLocation existing = editor.locate(kShort);
         // A full-width title cannot fit the remaining free space of the full page, and a
         // 6000-character memo needs LVAL pages, so the insert adds both kinds of page.
         const Row added = record(persian(255, 20), persian(3), persian(6000, 2), Null{});
         auto location = editor.insert(added);
         ASSERT_TRUE(location.ok()) << location.status().message();
         EXPECT_GE(location->pageNumber, s.firstNewPage) << "a new page at the end of the file";
         const JetFileInspector inspector(s.file);
         const auto tdef = inspector.tdef(*inspector.tablePage(u"por"));
         // Exactly one page is expected in the free-space map afterwards: the new data page. The
         // full page must have left the map.
         const auto freePages = inspector.mapPages(tdef.freeSpaceMap);
         EXPECT_EQ(freePages, std::vector<std::uint32_t>{location->pageNumber})
             << "the full page left the free-space map, the new one joined it";
         EXPECT_NE(existing.pageNumber, location->pageNumber);
         s.rows.push_back(added);
         s.check("insert");
     }},
    {"insert_into_an_empty_table",
     [](Scene& s) {
         s.table = "khali";
         s.rows.clear();
         Editor editor = s.editor();
         // On an empty table each insert takes the next slot of the first page, so the row index
         // equals the loop counter: 0, 1, 2.
         for (std::size_t i = 0; i < 3; ++i) {
             // With i = 0 the second column becomes persian(0), an empty memo. The third column is
             // null and the fourth an empty string, so empty and null memos are mixed.
             const Row added = record(persian(3 + i), persian(100 * i), Null{}, std::u16string());
             auto location = editor.insert(added);
             ASSERT_TRUE(location.ok()) << location.status().message();
             EXPECT_EQ(location->rowIndex, i);
             s.rows.push_back(added);
         }
         s.check("three inserts");
     }},
    {"delete_marks_the_slot_and_counts_one_row_less",
     [](Scene& s) {
         Editor editor = s.editor();
         const RowLocation gone = editor.locate(kSecond);
         expectOk(editor.remove(kSecond));
         EXPECT_EQ(slotWord(s.file, gone) & 0xC000, 0xC000);
         // Erasing index 1 relies on kSecond being the second record of "ejaz" in the spec's
         // order.
         s.rows.erase(s.rows.begin() + 1);
         s.check("delete");
         // Deleting the same slot again is a conflict, not notFound: the slot still exists,
         // flagged deleted. Compare the refusal case further down, where a row index the page does
         // not have gives notFound.
         auto again = editor.database().deleteRow(u"ejaz", gone, 0);
         EXPECT_EQ(again.code(), StatusCode::conflict) << again.message();
     }},
    {"delete_a_moved_row",
     [](Scene& s) {
         s.table = "por";
         s.rows = collectionSpec().tables[1].rows;
         Editor editor = s.editor();
         // 200 characters do not fit the short record's slot, so this update moves the record
         // behind a forward before it is deleted.
         const Value longer = Value(persian(200, 4));
         expectOk(editor.update(kShort, {{0, longer}}));
         // Deleting by title through the forward must clear both the home slot and the target, or
         // readers would count the moved record once more.
         expectOk(editor.remove(longer));
         // pop_back removes the short record, which collectionSpec appends last to "por".
         s.rows.pop_back();
         s.check("moved then deleted");
     }},
};

// gtest names the case instead of dumping its bytes.
void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

// Every instance runs one WriteCase from the table above on its own scene.
class BuiltFileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(BuiltFileWrite, EveryReaderSeesTheChange) {
    Scene scene;
    scene.built(collectionSpec(), "ejaz");
    GetParam().run(scene);
}

// gtest takes the case's name as the test's name, so names may use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BuiltFileWrite, ::testing::ValuesIn(kBuiltCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A file past the 512 pages a default map row covers: a small table whose only page is full,
// behind a filler table of chained memos.
DatabaseDescription largeSpec() {
    // Seven full-width records fill the only data page of "kam", so each later insert needs a new
    // page.
    DatabaseDescription spec;
    std::vector<Row> full;
    for (std::size_t i = 0; i < 7; ++i) full.push_back(titled(persian(255, i)));
    spec.tables.push_back(collectionTable(u"kam", full));
    std::vector<Row> filler;
    // Each of the 270 filler records carries a 4000-character chained memo, which pushes the
    // file's page count past 512.
    for (std::size_t i = 0; i < 270; ++i)
        filler.push_back(record(persian(5, i), Null{}, persian(4000, i)));
    spec.tables.push_back(collectionTable(u"anbuh", filler));
    return spec;
}

TEST(UsageMapGrowth, InsertsPastTheMapWindowGrowTheMapRowsAndThePageOneMap) {
    Scene scene;
    scene.built(largeSpec(), "kam");
    // Without more than 520 pages the inserts could still land inside the first map window, and
    // the test would prove nothing.
    ASSERT_GT(scene.firstNewPage, 520u);
    const JetFileInspector before(scene.file);
    const auto tdefBefore = before.tdef(*before.tablePage(u"kam"));
    // The owned map's row size and the global map's row size (page 1, row 0, written 1u << 8) are
    // taken before the inserts, to show the rows grew.
    const std::size_t ownedRowBefore = before.rowAt(tdefBefore.ownedMap).size;
    const std::size_t globalRowBefore = before.rowAt(1u << 8).size;

    Editor editor = scene.editor();
    for (std::size_t i = 0; i < 12; ++i) {
        // Each insert has a full-width title and a 6000-character memo, so it adds data and LVAL
        // pages past the end of the file.
        const Row added = record(persian(255, 30 + i), Null{}, persian(6000, i));
        auto location = editor.insert(added);
        ASSERT_TRUE(location.ok()) << location.status().message();
        scene.rows.push_back(added);
    }
    const JetFileInspector after(scene.file);
    const auto tdef = after.tdef(*after.tablePage(u"kam"));
    EXPECT_GT(after.rowAt(tdef.ownedMap).size, ownedRowBefore) << "the owned map row grew";
    EXPECT_GT(after.rowAt(1u << 8).size, globalRowBefore) << "the global map row grew";
    // Every long-value page left with free space has a number of at least 512, so the maps must
    // describe pages outside their first window.
    for (const auto& lv : tdef.longValueMaps)
        for (std::uint32_t page : after.mapPages(lv.freeSpace)) EXPECT_GE(page, 512u);
    scene.check("twelve inserts past page 512");
}

TEST(UsageMapGrowth, ReferenceMapsTakeTheNewPages) {
    Scene scene;
    build::BuildOptions options;
    options.maxInlineBitmap = 4;  // every map with pages becomes a reference map
    scene.built(collectionSpec(), "ejaz", options);
    const JetFileInspector before(scene.file);
    // With inline bitmaps capped at 4, both the table's owned map and the global map start out as
    // reference maps. The inserts below then grow them in that form.
    ASSERT_TRUE(before.isReferenceMap(before.tdef(*before.tablePage(u"ejaz")).ownedMap));
    ASSERT_TRUE(before.isReferenceMap(1u << 8));

    Editor editor = scene.editor();
    for (std::size_t i = 0; i < 8; ++i) {
        // Each record carries memos in both columns, so data pages and LVAL pages are all added
        // through reference maps.
        const Row added = record(persian(255, 40 + i), persian(2000, i), persian(5000, i));
        auto location = editor.insert(added);
        ASSERT_TRUE(location.ok()) << location.status().message();
        scene.rows.push_back(added);
    }
    // A 250-character title makes the first record move, which also takes a page through the
    // reference maps.
    expectOk(editor.update(kFirst, {{0, Value(persian(250, 3))}}));
    scene.row(kFirst)[0] = Value(persian(250, 3));
    scene.check("inserts and a move with reference maps");
}

// Our builder makes no AutoNumber columns: the first column of a built table is made one by
// setting its flag and the table's last number in the table definition.
TEST(AutoNumber, InsertTakesTheNextNumberAndRefusesAGivenOne) {
    Scene scene;
    DatabaseDescription spec;
    TableDescription table;
    table.name = u"shomare";
    // The text column is declared as 255 long with true for its fourth field, and "id" is a long
    // integer, so the patched flag gives it AutoNumber.
    table.columns = {{u"id", ColumnType::longInteger}, {u"kholase", ColumnType::text, 255, true}};
    table.rows = {{Value(std::int64_t{41}), Value(std::u16string(u"اول"))}};
    spec.tables.push_back(table);
    scene.built(spec, "shomare");
    scene.columns = {"id", "kholase"};
    const std::uint32_t tdefPage = *JetFileInspector(scene.file).tablePage(u"shomare");
    {
        auto bytes = readFileBytes(scene.file);
        // The byte offset of the table definition page in the file.
        const std::size_t tdef = std::size_t{tdefPage} * 4096;
        bytes.at(tdef + 0x3F + 15) |= 0x04;  // first column descriptor: AutoNumber
        putU32(bytes, tdef + 0x14, 41);      // last number handed out
        // Writing with an ofstream truncates the file before rewriting every byte, patched
        // definition included.
        std::ofstream(scene.file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // Called again so the baseline is the patched file's page count and page 0. The patch lies on
    // the definition page, not on page 0.
    scene.remember();
    Editor editor = scene.editor();
    for (const char16_t* title : {u"دوم", u"سوم"}) {
        // A null id leaves the number to the AutoNumber column: the previous 41 gives 42, then 43.
        auto added = editor.insert({Null{}, Value(std::u16string(title))});
        ASSERT_TRUE(added.ok()) << added.status().message();
    }
    scene.rows.push_back({Value(std::int64_t{42}), Value(std::u16string(u"دوم"))});
    scene.rows.push_back({Value(std::int64_t{43}), Value(std::u16string(u"سوم"))});
    // The last number in the table definition follows the inserts: 41 plus two inserts is 43.
    EXPECT_EQ(JetFileInspector(scene.file).u32(std::size_t{tdefPage} * 4096 + 0x14), 43u);
    scene.check("two numbered inserts");
    // An explicit number for the AutoNumber column is refused, as is changing it later through
    // updateRow.
    auto given = editor.insert({Value(std::int64_t{7}), Value(std::u16string(u"x"))});
    EXPECT_EQ(given.status().code(), StatusCode::invalidArgument);
    auto rows = editor.snapshot();
    const Status renumber = editor.database().updateRow(
        u"shomare", rows.location(0), rows.rowVersion(0), {{0, Value(std::int64_t{1})}});
    EXPECT_EQ(renumber.code(), StatusCode::invalidArgument) << renumber.message();
}

// ---- files Access made

TEST(AccessFileWrite, TextTableTakesEveryKindOfChange) {
    Scene scene;
    copyFixture("delTestV2000.mdb", scene.file);
    // The Access file is copied in place, so the baseline is taken by hand rather than through
    // built().
    scene.remember();
    scene.table = "Table";
    scene.columns = {"a", "b"};
    // The expected rows come from our own reader before any change. Each step then adjusts this
    // copy.
    const std::vector<Row> original = ownRows(scene.file, "Table", scene.columns);
    ASSERT_EQ(original.size(), 2u);
    scene.rows = original;
    Editor editor = scene.editor();
    const Value a0 = original[0][0];

    // Uses the value of column "a" of the first record as the lookup key for the next updates.
    expectOk(editor.update(a0, {{1, Value(std::u16string(u"b"))}}));
    scene.row(a0)[1] = Value(std::u16string(u"b"));
    scene.check("shorter b");

    // This value is longer than the original, so the record no longer fits its slot and moves
    // behind a forward, as the next check shows.
    const Value longer = Value(std::u16string(u"a much longer value than before, moved"));
    const RowLocation home = editor.locate(a0);
    expectOk(editor.update(a0, {{0, longer}}));
    scene.row(a0)[0] = longer;
    EXPECT_EQ(slotWord(scene.file, home) & 0xC000, 0x4000);
    scene.check("longer a (moved)");

    // The insert has a null "b", so the row also takes a null on an Access-made page.
    auto added = editor.insert({Value(std::u16string(u"new a")), Null{}});
    ASSERT_TRUE(added.ok()) << added.status().message();
    scene.rows.push_back({Value(std::u16string(u"new a")), Null{}});
    scene.check("insert");

    expectOk(editor.remove(original[1][0]));
    // The record is removed from the model by comparing whole rows, since its position in the
    // model is not fixed.
    scene.rows.erase(std::find(scene.rows.begin(), scene.rows.end(), original[1]));
    scene.check("delete");
}

TEST(AccessFileWrite, MemoBesideDecimalsChangesStorageKindAndKeepsTheDecimals) {
    Scene scene;
    copyFixture("fixedNumericTestV2000.mdb", scene.file);
    scene.remember();
    scene.table = "test";
    // Only col1 goes through the cross-reader check. The decimal columns are compared through our
    // reader alone against the original row.
    scene.columns = {"col1"};
    const std::vector<std::string> all = {"col1", "col2", "col3", "col4", "col5", "col6", "col7"};
    const std::vector<Row> original = ownRows(scene.file, "test", all);
    ASSERT_EQ(original.size(), 1u);
    Editor editor = scene.editor();
    const Value title = original[0][0];
    Value current = title;
    // Sizes of 500, 3000 and 12 characters are meant to move the memo between storage kinds and
    // back to a small one, each time beside the unchanged decimals.
    for (const std::size_t characters : {500, 3000, 12}) {
        const Value memo = Value(persian(characters));
        expectOk(editor.update(current, {{0, memo}}));
        // Updates find the record by its current memo, so the key follows each change.
        current = memo;
        scene.rows = {{memo}};
        scene.check("memo of " + std::to_string(characters) + " characters");
        std::vector<Row> expected = original;
        expected[0][0] = memo;
        EXPECT_EQ(ownRows(scene.file, "test", all), expected) << "decimals kept";
    }
    Decimal pi;
    // A magnitude of 31416 with the scale of the fixture's own col2, so the decimal fits that
    // column.
    pi.magnitude = {31416, 0, 0, 0};
    pi.scale = std::get<Decimal>(original[0][1]).scale;
    Row added = {
        Value(std::u16string(u"added")), Value(pi), Null{}, Null{}, Null{}, Null{}, Null{}};
    auto location = editor.insert(added);
    ASSERT_TRUE(location.ok()) << location.status().message();
    // The model holds col1 only, as scene.columns does. The whole row, decimal included, is looked
    // for through our reader below.
    scene.rows.push_back({added[0]});
    scene.check("insert with a decimal");
    const auto rows = ownRows(scene.file, "test", all);
    EXPECT_NE(std::find(rows.begin(), rows.end(), added), rows.end());
}

TEST(AccessFileWrite, IndexedTableTakesChangesOfIndexedAndOtherColumns) {
    Scene scene;
    copyFixture("delColTestV2000.mdb", scene.file);
    scene.remember();
    scene.table = "Table1";
    scene.columns = {"id", "id2", "data", "data2"};
    scene.rows = ownRows(scene.file, "Table1", scene.columns);
    ASSERT_FALSE(scene.rows.empty());
    Editor editor = scene.editor();
    const ResultSet rows = editor.snapshot();
    const Value firstId = scene.rows[0][0];
    // Position of the first record in the snapshot taken before any change. It is reused for the
    // final update.
    const std::size_t i = Editor::find(rows, firstId);
    // Indexed columns, new records and deletions: the indexes follow (index_write_test checks
    // them with Jackcess).
    auto inserted = editor.insert({Value(std::int64_t{7}), Value(std::int64_t{8}), Null{}, Null{}});
    ASSERT_TRUE(inserted.ok()) << inserted.status().message();
    expectOk(editor.update(Value(std::int64_t{7}), {{1, Value(std::int64_t{99})}}));
    scene.rows.push_back({Value(std::int64_t{7}), Value(std::int64_t{99}), Null{}, Null{}});
    scene.check("indexed column changed");
    expectOk(editor.remove(Value(std::int64_t{7})));
    scene.rows.pop_back();
    scene.check("record deleted");
    const ResultSet again = editor.snapshot();
    // The record sits at the same snapshot position after the insert and delete, so the old
    // snapshot's location still names it.
    ASSERT_EQ(Editor::find(again, firstId), i);

    const Value longer = Value(std::u16string(u"a value long enough to move the record"));
    // Writes through the first snapshot's location and version: only another record has changed
    // since it was taken, so its version is still current.
    expectOk(editor.database().updateRow(u"Table1", rows.location(i), rows.rowVersion(i),
                                         {{2, longer}}));
    scene.row(firstId)[2] = longer;
    // The update of a column that is not indexed moves the record, while the index entries keep
    // naming the original slot. The forward there keeps them valid.
    EXPECT_EQ(slotWord(scene.file, rows.location(i)) & 0xC000, 0x4000)
        << "moved behind a pointer: the index entries still name the original slot";
    scene.check("non-indexed column moved");
    expectOk(editor.update(firstId, {{3, Value(std::u16string(u"x"))}}));
    scene.row(firstId)[3] = Value(std::u16string(u"x"));
    scene.check("second non-indexed column");
}

// ---- refusals

TEST(WriteRefusal, ChangedOrDeletedRecordIsAConflictAndWritesNothing) {
    Scene scene;
    scene.built(collectionSpec(), "ejaz");
    Editor mine = scene.editor();
    // Two editors on the same file: one writes, and the other holds a snapshot taken before that
    // write.
    Editor theirs = scene.editor();
    const ResultSet snapshot = mine.snapshot();
    const std::size_t i = Editor::find(snapshot, kFirst);

    expectOk(theirs.update(kFirst, {{2, Value(std::u16string(u"their answer"))}}));
    // The file after the other writer's change. Both refused writes must leave exactly these
    // bytes.
    const auto bytes = readFileBytes(scene.file);
    // The snapshot's version no longer matches the record, so updating with it is a conflict, and
    // its message says why.
    const Status update =
        mine.database().updateRow(u"ejaz", snapshot.location(i), snapshot.rowVersion(i),
                                  {{2, Value(std::u16string(u"my answer"))}});
    EXPECT_EQ(update.code(), StatusCode::conflict);
    EXPECT_NE(update.message().find("changed by another program since it was read"),
              std::string::npos)
        << update.message();
    const Status remove =
        mine.database().deleteRow(u"ejaz", snapshot.location(i), snapshot.rowVersion(i));
    EXPECT_EQ(remove.code(), StatusCode::conflict);
    EXPECT_EQ(readFileBytes(scene.file), bytes);

    // A fresh snapshot carries the current version, so the only reason left for a refusal is the
    // delete that follows.
    const ResultSet fresh = mine.snapshot();
    const std::size_t j = Editor::find(fresh, kFirst);
    expectOk(theirs.remove(kFirst));
    const Status afterDelete = mine.database().updateRow(
        u"ejaz", fresh.location(j), fresh.rowVersion(j), {{2, Value(std::u16string(u"late"))}});
    EXPECT_EQ(afterDelete.code(), StatusCode::conflict);
    // A deleted record gets a message naming the deletion, not a changed one.
    EXPECT_NE(afterDelete.message().find("deleted"), std::string::npos) << afterDelete.message();
}

// A writer keeps editing the same record: after each write it reads the record back, and the
// version it gets there is the one the next write needs, also once the record has moved.
TEST(ReadRow, GivesTheRecordAsWrittenWithTheVersionTheNextWriteExpects) {
    Scene scene;
    scene.built(collectionSpec(), "ejaz");
    Editor editor = scene.editor();
    const ResultSet snapshot = editor.snapshot();
    const std::size_t i = Editor::find(snapshot, kFirst);
    const RowLocation where = snapshot.location(i);

    // 3000 characters in the answer column make the record move, so readRow must follow the
    // forward from the original location.
    const std::u16string longer(3000, u'پ');  // no longer fits the slot: the record moves
    expectOk(
        editor.database().updateRow(u"ejaz", where, snapshot.rowVersion(i), {{2, Value(longer)}}));
    // The upper-case table name is still found, while tableName() returns the name as stored.
    auto row = editor.database().readRow(u"EJAZ", where);
    expectOk(row.status());
    ASSERT_EQ(row->rowCount(), 1u);
    EXPECT_EQ(row->location(0), where);
    EXPECT_EQ(row->tableName(), u"ejaz");
    EXPECT_EQ(*row->value(0, 0), kFirst);
    EXPECT_EQ(*row->value(0, 2), Value(longer));
    // Every write changes the version. The new one comes from readRow, and the next update below
    // needs it.
    EXPECT_NE(row->rowVersion(0), snapshot.rowVersion(i));

    expectOk(editor.database().updateRow(u"ejaz", where, row->rowVersion(0),
                                         {{2, Value(std::u16string(u"short"))}}));
    auto again = editor.database().readRow(u"ejaz", where);
    expectOk(again.status());
    EXPECT_EQ(*again->value(0, 2), Value(std::u16string(u"short")));
    expectOk(editor.database().deleteRow(u"ejaz", where, again->rowVersion(0)));

    struct Missing {
        const char16_t* table;
        RowLocation row;
    };
    // Each of these is notFound: the deleted record, a page past the end of the file, page 1 (not
    // a data page of this table), and an unknown table.
    for (const Missing& missing : {Missing{u"ejaz", where}, Missing{u"ejaz", {1u << 20, 0}},
                                   Missing{u"ejaz", {1, 0}}, Missing{u"nosuch", where}})
        EXPECT_EQ(editor.database().readRow(missing.table, missing.row).status().code(),
                  StatusCode::notFound);
}

TEST(WriteRefusal, ReadOnlyOpenRefusesEveryWrite) {
    Scene scene;
    scene.built(collectionSpec(), "ejaz");
    // Opened read-only, so every write must be refused with the readOnly code before touching the
    // file.
    Editor editor(scene.file, u"ejaz", Database::Mode::readOnly);
    const ResultSet rows = editor.snapshot();
    const auto bytes = readFileBytes(scene.file);
    const Status statuses[] = {
        editor.insert(record(u"x", Null{}, Null{})).status(),
        editor.database().updateRow(u"ejaz", rows.location(0), rows.rowVersion(0),
                                    {{0, Value(std::u16string(u"y"))}}),
        editor.database().deleteRow(u"ejaz", rows.location(0), rows.rowVersion(0)),
    };
    for (const Status& status : statuses) {
        EXPECT_EQ(status.code(), StatusCode::readOnly);
        // Each refusal names the file, so a caller with several databases can tell which one is
        // read-only.
        EXPECT_NE(status.message().find(scene.file.string()), std::string::npos)
            << status.message();
    }
    EXPECT_EQ(readFileBytes(scene.file), bytes);
}

// A file whose size is not a whole number of pages (a copy stopped early, a damaged tail) opens
// for reading, but nothing is written into it: a new page would go over what is left of the
// last one. (Cutting this small file would lose its usage maps, so bytes are added instead.)
TEST(WriteRefusal, AFileOfPartPagesIsReadOnlyAndSaysWhy) {
    // From one byte past a page up to one byte short of a whole new page.
    for (const std::uintmax_t extra : {1u, 100u, 4095u}) {
        SCOPED_TRACE(std::to_string(extra) + " bytes past the last page");
        Scene scene;
        scene.built(collectionSpec(), "ejaz");
        // resize_file fills the added bytes with zeros, so only the length makes the file odd.
        std::filesystem::resize_file(scene.file, std::filesystem::file_size(scene.file) + extra);
        const auto bytes = readFileBytes(scene.file);
        Editor editor = scene.editor();
        // Opening still succeeds. The database reports itself read-only and gives the reason,
        // which the insert's own message repeats.
        EXPECT_TRUE(editor.database().isReadOnly());
        EXPECT_NE(editor.database().readOnlyReason().find("not a whole number of 4096-byte pages"),
                  std::string::npos)
            << editor.database().readOnlyReason();
        const auto inserted = editor.insert(record(u"x", Null{}, Null{}));
        ASSERT_FALSE(inserted.ok());
        EXPECT_EQ(inserted.status().code(), StatusCode::readOnly);
        EXPECT_NE(inserted.status().message().find("cut short"), std::string::npos)
            << inserted.status().message();
        EXPECT_EQ(readFileBytes(scene.file), bytes);
    }
}

// A table whose pages do not add up to its definition's row count (a data page lost to another
// table, a damaged map) takes no write: the write would build on the damage.
TEST(WriteRefusal, ATableThatDoesNotCheckOutTakesNoWrite) {
    Scene scene;
    scene.built(collectionSpec(), "ejaz");
    std::uint32_t tdefPage = 0;
    {
        Editor editor = scene.editor();
        // Only the definition page number is needed. The editor goes out of scope before the bytes
        // are read and rewritten.
        tdefPage = editor.database().impl().catalogue().findUserTable(u"ejaz")->tdefPage();
    }
    auto bytes = readFileBytes(scene.file);
    const std::size_t at = std::size_t{tdefPage} * 4096 + layout::kTdefRowCount;
    // Adds one to the first byte at the row count field. For example, a count of 3 stored there
    // becomes 4, so the pages no longer add up to the definition's count.
    bytes[at] = static_cast<std::uint8_t>(bytes[at] + 1);
    std::ofstream(scene.file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    Editor editor = scene.editor();
    const auto inserted = editor.insert(record(u"x", Null{}, Null{}));
    ASSERT_FALSE(inserted.ok());
    EXPECT_EQ(inserted.status().code(), StatusCode::corrupt);
    EXPECT_NE(inserted.status().message().find("table ejaz"), std::string::npos)
        << inserted.status().message();
    // Compared with the patched bytes: the refused insert must not touch the file again.
    EXPECT_EQ(readFileBytes(scene.file), bytes);
}

// Values a column's type cannot hold are refused with a message that says what is wrong, and
// nothing is written: numbers that are no numbers, dates outside Jet's years, decimals beyond
// their column's precision, text longer than its column counted as the column counts it.
TEST(WriteRefusal, ValuesBeyondWhatTheirColumnsHoldChangeNothing) {
    Scene scene;
    DatabaseDescription spec;
    TableDescription table;
    table.name = u"adad";
    // A 4-unit text column beside single, double and date columns, so each type's edge can be hit
    // in a single insert.
    table.columns = {{u"matn", ColumnType::text, 4, true},
                     {u"tak", ColumnType::single, 0, false},
                     {u"jofte", ColumnType::doubleFloat, 0, false},
                     {u"tarikh", ColumnType::dateTime, 0, false}};
    table.rows = {{Value(std::u16string(u"a")), Value(1.5f), Value(2.5), Value(DateTime{1})}};
    spec.tables = {table};
    scene.built(spec, "adad");
    Editor editor = scene.editor();
    // The decimal cases need a column with a precision, so a copy of the Access fixture sits
    // beside the built file and takes those inserts.
    copyFixture("fixedNumericTestV2000.mdb", scene.file.parent_path() / "decimal.mdb");
    Editor decimals(scene.file.parent_path() / "decimal.mdb", u"test");
    const auto before = readFileBytes(scene.file);
    const auto decimalsBefore = readFileBytes(scene.file.parent_path() / "decimal.mdb");
    // Builds a decimal from its four 32-bit magnitude words with the default scale, so only the
    // digit count matters.
    const auto decimalOf = [](std::array<std::uint32_t, 4> magnitude) {
        Decimal decimal;
        decimal.magnitude = magnitude;
        return Value(decimal);
    };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Editor* editor;
        Row row;
        std::vector<std::string> says;
    };
    const Row fine = {Value(std::u16string(u"b")), Null{}, Null{}, Null{}};
    // Starts from a valid row and replaces one column, so each case fails for one reason only.
    const auto with = [&](std::size_t column, Value value) {
        Row row = fine;
        row[column] = std::move(value);
        return row;
    };
    // Seven columns to match the fixture's "test" table, with the decimal in the second.
    const auto decimalRow = [](Value decimal) {
        return Row{Value(std::u16string(u"d")), decimal, Null{}, Null{}, Null{}, Null{}, Null{}};
    };
    const std::vector<Case> cases = {
        {"NaN in a single", &editor, with(1, Value(std::nanf(""))), {"NaN", "single"}},
        {"infinity in a single", &editor, with(1, Value(static_cast<float>(inf))), {"infinity"}},
        {"NaN in a double", &editor, with(2, Value(nan)), {"NaN", "double"}},
        {"minus infinity in a double", &editor, with(2, Value(-inf)), {"minus infinity"}},
        {"a day after 9999", &editor, with(3, Value(DateTime{2958466})), {"100 to 9999"}},
        {"a day before 100", &editor, with(3, Value(DateTime{-657435})), {"100 to 9999"}},
        {"an emoji over the length",
         &editor,
         with(0, Value(std::u16string(u"abc\U0001F600"))),
         {"4 characters takes 5 UTF-16 code units", "the column's 4"}},
        {"19 digits in precision 18",
         &decimals,
         // 10^18 = 0x0DE0B6B3A7640000
         decimalRow(decimalOf({0xA7640000, 0x0DE0B6B3, 0, 0})),
         {"19 digits", "precision of 18"}},
        {"39 digits", &decimals, decimalRow(decimalOf({~0u, ~0u, ~0u, ~0u})), {"39 digits"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto added = c.editor->insert(c.row);
        ASSERT_FALSE(added.ok());
        EXPECT_EQ(added.status().code(), StatusCode::invalidArgument);
        for (const std::string& part : c.says)
            EXPECT_NE(added.status().message().find(part), std::string::npos)
                << added.status().message();
    }
    // No refused insert wrote anything into either file.
    EXPECT_EQ(readFileBytes(scene.file), before);
    EXPECT_EQ(readFileBytes(scene.file.parent_path() / "decimal.mdb"), decimalsBefore);
    // The edges themselves are kept: the first and the last day Jet stores, 18 digits.
    expectOk(editor.insert(with(3, Value(DateTime{-657434.5}))).status());
    expectOk(editor.insert(with(3, Value(DateTime{2958465.99}))).status());
    // 10^18 minus 1 (low word 0xA7640000 minus 1, high word unchanged) is eighteen nines, the most
    // digits precision 18 allows.
    expectOk(decimals.insert(decimalRow(decimalOf({0xA763FFFF, 0x0DE0B6B3, 0, 0}))).status());
}

TEST(WriteRefusal, ValuesTheColumnsCannotHoldChangeNothing) {
    Scene scene;
    scene.built(collectionSpec(), "ejaz");
    Editor editor = scene.editor();
    const ResultSet rows = editor.snapshot();
    const auto bytes = readFileBytes(scene.file);
    // Each refusal is a callable, so insertRow, updateRow and deleteRow refusals share one loop
    // and one byte comparison.
    struct Refusal {
        const char* name;
        std::function<Status()> write;
        StatusCode code;
    };
    const Refusal refusals[] = {
        {"number for a text column",
         [&] {
             // A number in the text column, which is the first column.
             return editor.insert({Value(std::int64_t{1}), Null{}, Null{}, Null{}}).status();
         },
         StatusCode::invalidArgument},
        {"text longer than its column",
         [&] { return editor.insert(record(persian(256), Null{}, Null{})).status(); },
         StatusCode::invalidArgument},
        {"wrong number of values",
         [&] { return editor.insert({Value(std::u16string(u"x"))}).status(); },
         StatusCode::invalidArgument},
        {"integer for a memo",
         [&] {
             // An integer given for column 1, the memo column that the memo cases write as
             // "porsesh".
             return editor.database().updateRow(u"ejaz", rows.location(0), rows.rowVersion(0),
                                                {{1, Value(std::int64_t{5})}});
         },
         StatusCode::invalidArgument},
        {"column past the last",
         [&] {
             // Column index 9 is past the last column of "ejaz".
             return editor.database().updateRow(u"ejaz", rows.location(0), rows.rowVersion(0),
                                                {{9, Null{}}});
         },
         StatusCode::invalidArgument},
        {"no such table", [&] { return editor.database().insertRow(u"nist", {}).status(); },
         StatusCode::notFound},
        {"no record at the location",
         [&] {
             // Row index 200 is past the slots of the first record's page. The version is 0
             // because no record exists to have one.
             return editor.database().deleteRow(u"ejaz", {rows.location(0).pageNumber, 200}, 0);
         },
         StatusCode::notFound},
        {"location on another table's page",
         [&] {
             // The location lies on the data page of "ejaz", so asking "khali" to delete there is
             // notFound: a table only reaches its own pages.
             return editor.database().deleteRow(u"khali", rows.location(0), rows.rowVersion(0));
         },
         StatusCode::notFound},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const Status status = refusal.write();
        EXPECT_EQ(status.code(), refusal.code) << status.message();
        // Every refusal carries a message, not only a code.
        EXPECT_FALSE(status.message().empty());
    }
    // All eight refusals together left the file exactly as it was.
    EXPECT_EQ(readFileBytes(scene.file), bytes);
}

}  // namespace
