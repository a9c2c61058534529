// Display text of every value type (what jetsql prints) and the UTF-8 conversions.

#include <gtest/gtest.h>

#include "jet/status.h"
#include "jet/value.h"

namespace {

// One row of the display table; `name` becomes the gtest case name, so it must stay unique and use
// only letters, digits and underscores.
struct DisplayCase {
    const char* name;
    jet::Value value;
    std::string text;
};

class DisplayTextTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTextTest, PrintsTheValue) {
    EXPECT_EQ(jet::toDisplayText(GetParam().value), GetParam().text);
}

// Puts `low` in the first of the four 32-bit words and `high` in the fourth, so decimal(false, 0,
// 1, 0) is 2^96 = 79228162514264337593543950336.
jet::Decimal decimal(bool negative, std::uint32_t low, std::uint32_t high, std::uint8_t scale) {
    return jet::Decimal{negative, {low, 0, 0, high}, scale};
}

// Currency counts ten-thousandths: 123400 prints as 12.34, and INT64_MIN prints as
// -922337203685477.5808. Dates count days from 1899-12-30 with the fraction as time of day:
// .5440625 × 86400 = 47007 s = 13:03:27. For -1.25, the day is -1 and the quarter counts forward
// to 06:00. A GUID's first three groups are byte-reversed, while the last two print as stored.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, DisplayTextTest,
    ::testing::Values(
        DisplayCase{"null_is_empty", jet::Null{}, ""}, DisplayCase{"boolean", true, "true"},
        DisplayCase{"negative_integer", std::int64_t{-32768}, "-32768"},
        DisplayCase{"currency_trims_zeros", jet::Currency{123400}, "12.34"},
        DisplayCase{"currency_whole", jet::Currency{50000}, "5"},
        DisplayCase{"currency_most_negative", jet::Currency{INT64_MIN}, "-922337203685477.5808"},
        DisplayCase{"single_shortest_form", 0.1f, "0.1"},
        DisplayCase{"double_shortest_form", 1.0 / 3, "0.3333333333333333"},
        DisplayCase{"date_epoch", jet::DateTime{0}, "1899-12-30 00:00:00"},
        DisplayCase{"date_with_time", jet::DateTime{44568.5440625}, "2022-01-07 13:03:27"},
        DisplayCase{"date_rounds_to_next_day", jet::DateTime{44568.9999999}, "2022-01-08 00:00:00"},
        DisplayCase{"date_before_epoch_counts_time_forward", jet::DateTime{-1.25},
                    "1899-12-29 06:00:00"},
        DisplayCase{"leap_day", jet::DateTime{36585}, "2000-02-29 00:00:00"},
        DisplayCase{"guid_groups_little_endian",
                    jet::Guid{{0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA,
                               0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
                    "{00112233-4455-6677-8899-AABBCCDDEEFF}"},
        DisplayCase{"decimal_scale_pads_zeros", decimal(false, 5, 0, 3), "0.005"},
        DisplayCase{"decimal_negative", decimal(true, 12345, 0, 2), "-123.45"},
        DisplayCase{"decimal_negative_zero_has_no_sign", decimal(true, 0, 0, 1), "0.0"},
        DisplayCase{"decimal_uses_all_128_bits", decimal(false, 0, 1, 0),
                    "79228162514264337593543950336"},
        DisplayCase{"text_to_utf8", std::u16string(u"پرسش"), "پرسش"},
        DisplayCase{"binary_as_upper_hex", std::vector<std::uint8_t>{0x00, 0xAB, 0x10}, "00AB10"}),
    [](const auto& test) { return std::string(test.param.name); });

// Invalid input becomes U+FFFD rather than failing, so every string converts.
TEST(Utf8Test, SurrogatePairsAndBrokenInputRoundTripSafely) {
    const std::u16string withPair = u"a\U0001F600ب";
    // U+1F600 is a surrogate pair in UTF-16 but four bytes in UTF-8; ب takes two bytes (D8 A8).
    EXPECT_EQ(jet::toUtf8(withPair), "a\xF0\x9F\x98\x80\xD8\xA8");
    EXPECT_EQ(jet::fromUtf8(jet::toUtf8(withPair)), withPair);
    EXPECT_EQ(jet::toUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD") << "a lone surrogate";
    EXPECT_EQ(jet::fromUtf8("\xC3"), u"\uFFFD") << "a cut sequence";
    // The overlong form gets one replacement per byte, so C0 AF yields two.
    EXPECT_EQ(jet::fromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD") << "an overlong form";
    EXPECT_EQ(jet::fromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD") << "an encoded surrogate";
}

// A code with no name falls back to "type 0x" followed by the code in hex.
TEST(ColumnTypeNameTest, NamesKnownAndUnknownCodes) {
    EXPECT_EQ(jet::columnTypeName(0x0C), "memo");
    EXPECT_EQ(jet::columnTypeName(0x10), "decimal");
    EXPECT_EQ(jet::columnTypeName(0x11), "type 0x11");
}

}  // namespace

// A Result holds a value or a failure; an ok Status is neither. Debug builds stop on it, others
// turn it into a failure, so ok() can never be true without a value behind it.
TEST(ResultTest, RefusesAnOkStatus) {
    // Construction sits in a lambda so that EXPECT_DEATH can run it in its own child process.
    const auto makeFromOk = [] { return jet::Result<int>(jet::Status()); };
#ifdef NDEBUG
    // Release builds turn an ok Status into an invalidArgument failure whose message mentions "no
    // value".
    const jet::Result<int> result = makeFromOk();
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.status().code(), jet::StatusCode::invalidArgument);
    EXPECT_NE(result.status().message().find("no value"), std::string::npos);
#else
    EXPECT_DEATH((void)makeFromOk(), "a Result needs a value or a failure");
#endif
    const jet::Result<int> failed(jet::Status(jet::StatusCode::notFound, "gone"));
    EXPECT_EQ(failed.status().message(), "gone");
}
