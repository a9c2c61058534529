// Searching memos as they are stored: the result is what the LIKE matcher gives on each decoded
// value, whatever the letter forms, ignored characters, surrogates and storage of the text.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sql/like.h"
#include "sql/text_search.h"
#include "write_test_support.h"

namespace {

using namespace jet;
using namespace kelvora::test;

// Letters in several stored forms, the ignored characters, a surrogate pair and a lone half.
constexpr std::u16string_view kAlphabet =
    u"\u0627\u06CC\u064A\u0649\u06A9\u0643aAK\u212A \u0640\u200C\u064E\u06F1"
    u"1\U0001F600\xD800";

std::vector<std::uint8_t> storedBytes(std::u16string_view text) {
    std::vector<std::uint8_t> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// Random texts, and needles cut from other random texts (so that most are near misses), against
// '%needle%' matched by LikeMatcher.
TEST(TextSearch, AgreesWithLikeOnRandomTexts) {
    std::mt19937 random(11);
    const auto below = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    const auto randomText = [&](std::size_t length) {
        std::u16string text;
        for (std::size_t i = 0; i < length; ++i) text += kAlphabet[below(kAlphabet.size())];
        return text;
    };
    std::size_t mismatches = 0;
    std::size_t found = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::u16string text = randomText(below(40));
        const std::u16string pattern = u"%" + randomText(1 + below(4)) + u"%";
        const sql::LikeMatcher matcher(pattern);
        const auto contained = matcher.containedText();
        if (!contained) continue;  // a surrogate in the pattern: matched whole, not searched
        const sql::TextSearch search(*contained);
        const bool expected = matcher.matches(text);
        found += expected ? 1 : 0;
        if ((search.foundIn(text) != expected || search.foundIn(storedBytes(text)) != expected) &&
            ++mismatches <= 10)
            ADD_FAILURE() << "pattern " << testing::PrintToString(pattern) << " text "
                          << testing::PrintToString(text) << ": expected " << expected;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(found, 1000u);  // the sample holds matches, not only misses
}

// Memos of every storage (in the row, one long-value row, a chain of them, the compressed form
// of Latin text, none) searched by a statement, against the matcher run on each decoded value.
TEST(MemoSearch, FindsWhatTheMatcherFindsInEachValue) {
    ScratchFolder folder;
    const auto file = folder.file("data.mdb");
    const std::u16string marker =
        u"\u0645\u064A\u200C\u0634\u0648\u062F";  // می‌شود, Arabic yeh
    std::vector<Row> rows;
    rows.push_back(record(u"inline", Null{}, Value(u"\u06A9\u062A\u0627\u0628 " + marker)));
    rows.push_back(record(u"single", Null{}, Value(persian(1200, 1) + marker)));
    // The marker across the boundary between two rows of a chain, and at the very end.
    rows.push_back(record(u"chain", Null{}, Value(persian(2000, 2) + marker + persian(3000, 3))));
    rows.push_back(record(u"chain end", Null{}, Value(persian(6000, 4) + marker)));
    rows.push_back(record(
        u"latin", Null{},
        Value(std::u16string(u"Plain LATIN text, ") + std::u16string(3000, u'x') + u" Computer")));
    rows.push_back(record(u"none", Null{}, Null{}));
    rows.push_back(record(u"empty", Null{}, Value(std::u16string())));
    rows.push_back(record(u"emoji", Null{}, Value(u"a\U0001F600b \u0645\u06CC\u0634\u0648\u062F")));
    DatabaseDescription spec;
    spec.tables.push_back(collectionTable(u"ejaz", rows));
    ASSERT_TRUE(createDatabase(file, spec).ok());
    auto opened = Database::open(file, Database::Mode::readOnly);
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    Database& database = **opened;
    auto all = database.openByName(u"ejaz");
    ASSERT_TRUE(all.ok());

    const std::u16string patterns[] = {
        u"%\u0645\u06CC\u0634\u0648\u062F%",  // میشود: Persian yeh, no ZWNJ
        u"%" + marker + u"%",
        u"%computer%",
        u"%latin t%",
        u"%\U0001F600%",
        u"%%",
        u"%\u0634\u0648\u062F",  // anchored at the end
        u"%[a-z]\U0001F600_%",
        u"%\u0627\u0628\u067E\u062A\u062B%",  // nowhere
    };
    for (const std::u16string& pattern : patterns) {
        SCOPED_TRACE(testing::PrintToString(pattern));
        const sql::LikeMatcher matcher(pattern);
        std::vector<std::u16string> expected;
        for (std::size_t i = 0; i < all->rowCount(); ++i) {
            auto answer = all->value(i, 2);
            ASSERT_TRUE(answer.ok()) << answer.status().message();
            if (const auto* text = std::get_if<std::u16string>(&*answer);
                text && matcher.matches(*text))
                expected.push_back(std::get<std::u16string>(*all->value(i, 0)));
        }
        auto result = database.execute(u"SELECT * FROM ejaz where pasokh like '" + pattern + u"'");
        ASSERT_TRUE(result.ok()) << result.status().message();
        std::vector<std::u16string> titles;
        for (std::size_t i = 0; i < result->rowCount(); ++i)
            titles.push_back(std::get<std::u16string>(*result->value(i, 0)));
        EXPECT_EQ(titles, expected);
    }
}

}  // namespace
