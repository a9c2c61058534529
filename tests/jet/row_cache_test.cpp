// The rows and folded titles the engine keeps between statements: a title filter over them finds
// what the LIKE matcher finds in the titles themselves, and they are read again whenever the
// file may have changed (this Database's writes, another writer's, times too recent to tell).

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "sql/like.h"
#include "write_test_support.h"

namespace {

using namespace jet;
using namespace kelvora::test;

std::u16string titleFilter(std::u16string_view pattern) {
    return u"SELECT * FROM ejaz where kholase like '" + std::u16string(pattern) + u"'\r\n";
}

std::vector<std::u16string> titlesOf(const ResultSet& rows) {
    std::vector<std::u16string> titles;
    for (std::size_t i = 0; i < rows.rowCount(); ++i) {
        auto title = rows.value(i, 0);
        titles.push_back(title.ok() && std::holds_alternative<std::u16string>(*title)
                             ? std::get<std::u16string>(*title)
                             : u"<null>");
    }
    return titles;
}

TEST(RowCache, TitleFilterFindsWhatTheMatcherFinds) {
    // Titles where a folded form could go wrong: letter forms, case, ignored marks between the
    // letters of a word, surrogates (paired, and halves an ignored mark keeps apart), words
    // that would only match across two neighbouring titles, empty and null titles.
    const std::vector<Value> titles = {
        Value(std::u16string(u"پيامبر و وحي")),
        Value(std::u16string(u"پیامبر و وحی")),
        Value(std::u16string(u"پيـامـبر\u064E")),
        Value(std::u16string(u"Kitab AL-Hikma")),
        Value(std::u16string(u"عدد ۱۲۳ و ١٢٣")),
        Value(std::u16string(u"ab")),
        Value(std::u16string(u"cd")),
        Value(std::u16string(u"qz")),
        Value(std::u16string(u"zq")),
        Value(std::u16string(u"x\U0001F600y")),
        Value(std::u16string(u"x\xD83D\u064E\xDE00y")),
        Value(std::u16string()),
        Value(Null{}),
        Value(std::u16string(u"كتاب")),
    };
    const std::u16string_view patterns[] = {
        u"%پیامبر%",     u"%يامب%",   u"%al-hik%", u"%123%", u"%bc%",   u"%b%",
        u"%d",           u"%",        u"%%",       u"",      u"%_%",    u"%[ab]%",
        u"%\U0001F600%", u"%x_y%",    u"%ک%",      u"کتاب",  u"%و%وح%", u"%[!a]%",
        u"ab",           u"%\u064E%", u"%zz%",     u"%qz%"};

    ScratchFolder folder;
    const auto file = folder.file("titles.mdb");
    DatabaseSpec spec;
    std::vector<Row> rows;
    for (const Value& title : titles) rows.push_back({title, Null{}, Null{}, Null{}});
    spec.tables.push_back(collectionTable(u"ejaz", rows));
    ASSERT_TRUE(createDatabase(file, spec).ok());
    auto database = Database::open(file, Database::Mode::readOnly);
    ASSERT_TRUE(database.ok()) << database.status().message();

    for (const std::u16string_view pattern : patterns) {
        SCOPED_TRACE(toUtf8(pattern));
        const sql::LikeMatcher matcher(pattern);
        std::vector<std::u16string> expected;
        for (const Value& title : titles)
            if (std::holds_alternative<std::u16string>(title) &&
                matcher.matches(std::get<std::u16string>(title)))
                expected.push_back(std::get<std::u16string>(title));
        // Twice: the first filter folds the titles, the second uses what the first kept.
        for (int pass = 0; pass < 2; ++pass) {
            auto result = (*database)->execute(titleFilter(pattern));
            ASSERT_TRUE(result.ok()) << result.status().message();
            EXPECT_EQ(titlesOf(*result), expected) << "pass " << pass;
        }
    }
}

// The system's calls, noting the pages read, with the file's times as a test wants them seen.
class ClockedFileIo final : public FileIo {
public:
    enum class Times {
        hourEarlier,     // as they are, an hour back: settled, and moved by every write
        frozenOld,       // an hour ago whatever happens: only this Database's writes tell
        frozenNow,       // the moment the test began, as a write in the same clock tick leaves them
        frozenSecondAgo  // a second before the test began
    };
    ClockedFileIo(Times times, bool kernelClockTimes)
        : m_times(times), m_kernelClockTimes(kernelClockTimes) {}

    std::set<std::uint64_t> pagesRead;

    int open(const std::filesystem::path& p, int f, int m, int& d) override {
        return m_real->open(p, f, m, d);
    }
    int close(int d) override { return m_real->close(d); }
    int read(int d, void* b, std::size_t s, std::uint64_t o, std::size_t& done) override {
        pagesRead.insert(o / 4096);
        return m_real->read(d, b, s, o, done);
    }
    int write(int d, const void* b, std::size_t s, std::uint64_t o) override {
        return m_real->write(d, b, s, o);
    }
    int sync(int d) override { return m_real->sync(d); }
    int truncate(int d, std::uint64_t s) override { return m_real->truncate(d, s); }
    int size(int d, std::uint64_t& s) override { return m_real->size(d, s); }
    int status(int d, FileStatus& s) override {
        if (const int error = m_real->status(d, s); error != 0) return error;
        s.kernelClockTimes = m_kernelClockTimes;
        switch (m_times) {
            case Times::hourEarlier:
                s.modifiedNs -= kHour;
                s.changedNs -= kHour;
                break;
            case Times::frozenOld:
                s.modifiedNs = s.changedNs = m_start - kHour;
                break;
            case Times::frozenNow:
                s.modifiedNs = s.changedNs = m_start;
                break;
            case Times::frozenSecondAgo:
                s.modifiedNs = s.changedNs = m_start - kSecond;
                break;
        }
        return 0;
    }
    int remove(const std::filesystem::path& p) override { return m_real->remove(p); }
    int exists(const std::filesystem::path& p) override { return m_real->exists(p); }
    int syncFolder(const std::filesystem::path& f) override { return m_real->syncFolder(f); }
    int lock(int d, Lock k, std::uint64_t o, std::uint64_t l, bool w) override {
        return m_real->lock(d, k, o, l, w);
    }

private:
    static constexpr std::int64_t kSecond = 1000000000LL;
    static constexpr std::int64_t kHour = 3600 * kSecond;
    Times m_times;
    bool m_kernelClockTimes;
    std::int64_t m_start = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    std::shared_ptr<FileIo> m_real = systemFileIo();
};

struct CacheCase {
    const char* name;
    ClockedFileIo::Times times;
    bool kernelClockTimes;    // the file system stamps times from the kernel's clock
    bool keptWhileUnchanged;  // a second filter reads no page
    bool otherWriter;         // the change comes from another Database (else from this one)
};

class RowCacheFollowsTheFile : public testing::TestWithParam<CacheCase> {};

TEST_P(RowCacheFollowsTheFile, AfterAChangeTheFilterShowsIt) {
    const CacheCase& c = GetParam();
    ScratchFolder folder;
    const auto file = folder.file("data.mdb");
    DatabaseSpec spec;
    spec.tables.push_back(
        collectionTable(u"ejaz", {record(u"نخست", Value(persian(10)), Value(persian(500))),
                                  record(u"دوم", Value(persian(40, 3)), Null{})}));
    ASSERT_TRUE(createDatabase(file, spec).ok());

    auto io = std::make_shared<ClockedFileIo>(c.times, c.kernelClockTimes);
    auto opened = Database::open(file, Database::Mode::readWrite, io);
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    Database& database = **opened;
    const auto filter = [&](std::u16string_view pattern) {
        auto result = database.execute(titleFilter(pattern));
        EXPECT_TRUE(result.ok()) << result.status().message();
        return result.ok() ? titlesOf(*result) : std::vector<std::u16string>{};
    };
    EXPECT_EQ(filter(u"%نخ%"), std::vector<std::u16string>{u"نخست"});
    auto located = database.openByName(u"ejaz");
    ASSERT_TRUE(located.ok());
    const std::uint32_t dataPage = located->location(0).pageNumber;
    io->pagesRead.clear();
    EXPECT_EQ(filter(u"%دو%"), std::vector<std::u16string>{u"دوم"});
    EXPECT_EQ(io->pagesRead.count(dataPage) == 0, c.keptWhileUnchanged)
        << (c.keptWhileUnchanged
                ? "the rows were read again"
                : "rows were kept though the file's times could not vouch for them");

    // The first record gets a new title.
    const std::vector<std::pair<std::size_t, Value>> change = {
        {0, Value(std::u16string(u"نخستین"))}};
    if (c.otherWriter) {
        Editor other(file, u"ejaz");
        ASSERT_TRUE(other.update(kFirst, change).ok());
    } else {
        auto rows = database.openByName(u"ejaz");
        ASSERT_TRUE(rows.ok());
        const std::size_t i = Editor::find(*rows, kFirst);
        ASSERT_TRUE(
            database.updateRow(u"ejaz", rows->location(i), rows->rowVersion(i), change).ok());
    }
    EXPECT_EQ(filter(u"%نخست%"), std::vector<std::u16string>{u"نخستین"});
    EXPECT_EQ(filter(u"%ين%"), std::vector<std::u16string>{u"نخستین"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowCacheFollowsTheFile,
    testing::Values(CacheCase{"another_writer_moves_the_times", ClockedFileIo::Times::hourEarlier,
                              false, true, true},
                    CacheCase{"own_write_with_times_that_never_move",
                              ClockedFileIo::Times::frozenOld, false, true, false},
                    CacheCase{"recent_times_are_not_trusted", ClockedFileIo::Times::frozenNow,
                              false, false, true},
                    // A second is past any tick of the kernel's clock, not past FAT's two seconds.
                    CacheCase{"second_old_times_from_the_kernel_clock",
                              ClockedFileIo::Times::frozenSecondAgo, true, true, false},
                    CacheCase{"second_old_times_elsewhere", ClockedFileIo::Times::frozenSecondAgo,
                              false, false, true}),
    [](const testing::TestParamInfo<CacheCase>& info) { return std::string(info.param.name); });

}  // namespace
