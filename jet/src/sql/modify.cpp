// Data-changing statements: INSERT, UPDATE and DELETE over one table, parsed, and the values
// their literals give a column.

#include "sql/modify.h"

#include <cmath>

#include "format/layout.h"
#include "format/names.h"
#include "jet/database.h"
#include "sql/lexer.h"
#include "sql/token_cursor.h"

namespace jet::sql {

namespace {

// Days from 1899-12-30 to the given date of the proleptic Gregorian calendar.
double daysSince1899(int year, int month, int day) {
    // Counts days from a fixed origin: years are grouped in 400-year eras of 146097 days, and each
    // year starts on 1 March. Subtracting the count for 1899-12-30 gives the offset, so 1900-01-01
    // gives 2.
    const auto civil = [](int y, int m, int d) {
        // January and February count as months of the previous year, so a leap day falls at the
        // end of the year being counted.
        y -= m <= 2 ? 1 : 0;
        // Subtracting 399 makes the division round down for negative years, so years before 0 land
        // in the right era.
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yearOfEra = y - era * 400;
        // Months are counted from March (0) to February (11), and (153*m+2)/5 gives the days
        // before each month. April is (153*1+2)/5 = 31, and May is (153*2+2)/5 = 61.
        const int dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        // Adds one day every fourth year and takes one back every hundredth; the 400-year rule is
        // covered by the era.
        const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
        return era * 146097 + dayOfEra;
    };
    return civil(year, month, day) - civil(1899, 12, 30);
}

// Checks month and day only; the caller checks the year range on its own.
bool daysInMonthOk(int year, int month, int day) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    // Gregorian rule: 2000 is a leap year, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// "yyyy-mm-dd" with an optional " hh:mm" or " hh:mm:ss".
bool parseDate(std::u16string_view text, double& days) {
    // The text is converted to UTF-8 so sscanf can read it.
    const std::string s = toUtf8(std::u16string(text));
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char dash1 = 0, dash2 = 0;
    int consumed = 0;
    // %n is not counted in sscanf's return value, so exactly 5 conversions plus two dashes are
    // needed; `consumed` marks where the date part ends.
    if (std::sscanf(s.c_str(), "%4d%c%2d%c%2d%n", &year, &dash1, &month, &dash2, &day, &consumed) !=
            5 ||
        dash1 != '-' || dash2 != '-')
        return false;
    std::string_view rest = std::string_view(s).substr(static_cast<std::size_t>(consumed));
    if (!rest.empty()) {
        int more = 0;
        const std::string tail(rest);
        // Both %n fill `more`: after the minutes, then after the seconds if they are present. "
        // 13:45" gives got 2 and more 6, and " 13:45:30" gives got 3 and more 9. The leading space
        // in the format skips the separating whitespace.
        const int got =
            std::sscanf(tail.c_str(), " %2d:%2d%n:%2d%n", &hour, &minute, &more, &second, &more);
        // Anything left after the time, or a tail that is not a time, rejects the whole date.
        if (got < 2 || static_cast<std::size_t>(more) != tail.size()) return false;
        if (hour > 23 || minute > 59 || second > 59) return false;
    }
    // Years from 100 to 9999 only.
    if (year < 100 || year > 9999 || !daysInMonthOk(year, month, day)) return false;
    // The time of day becomes a fraction of a day: 1900-01-01 12:00 gives 2 + 43200/86400 = 2.5.
    days = daysSince1899(year, month, day) + (hour * 3600 + minute * 60 + second) / 86400.0;
    return true;
}

// The source text is kept beside the token stream, because WHERE conditions and #date# literals
// are taken from the characters themselves rather than from tokens.
class ChangeParser : TokenCursor {
public:
    explicit ChangeParser(std::u16string_view text) : TokenCursor(text), m_text(text) {}

    // Each branch ends with m_token on the first token after its clause, and the checks at the end
    // look at that token.
    Result<ChangeStatement> parse() {
        ChangeStatement statement;
        JET_TRY(advance());
        if (Lexer::isKeyword(m_token, "INSERT")) {
            statement.kind = ChangeStatement::Kind::insert;
            JET_TRY(advance());
            JET_TRY(expectKeyword("INTO"));
            JET_TRY(name("table name", statement.table));
            // The column list is optional. Each advance in the loop skips the ( or the comma
            // before a name.
            if (isOther(u"(")) {
                do {
                    JET_TRY(advance());
                    std::u16string column;
                    JET_TRY(name("column name", column));
                    statement.columns.push_back(std::move(column));
                } while (isOther(u","));
                JET_TRY(expectOther(u")", ", or )"));
            }
            JET_TRY(expectKeyword("VALUES"));
            // The ( is checked here and then consumed by the advance at the top of the loop.
            if (!isOther(u"(")) return expected("(");
            do {
                JET_TRY(advance());
                auto value = literal();
                JET_TRY(value);
                statement.values.push_back(std::move(*value));
            } while (isOther(u","));
            JET_TRY(expectOther(u")", ", or )"));
            // The counts must match only when a column list was given; without one, the number of
            // values is not checked here.
            if (!statement.columns.empty() && statement.columns.size() != statement.values.size())
                return syntaxError(m_token.position,
                                   std::to_string(statement.columns.size()) + " columns but " +
                                       std::to_string(statement.values.size()) + " values");
        } else if (Lexer::isKeyword(m_token, "UPDATE")) {
            statement.kind = ChangeStatement::Kind::update;
            JET_TRY(advance());
            JET_TRY(name("table name", statement.table));
            JET_TRY(expectKeyword("SET"));
            // SET takes at least one assignment and stops at the first token after a value that is
            // not a comma.
            for (;;) {
                std::u16string column;
                JET_TRY(name("column name", column));
                JET_TRY(expectOther(u"=", "="));
                auto value = literal();
                JET_TRY(value);
                statement.columns.push_back(std::move(column));
                statement.values.push_back(std::move(*value));
                if (!isOther(u",")) break;
                JET_TRY(advance());
            }
            JET_TRY(where(statement));
        } else if (Lexer::isKeyword(m_token, "DELETE")) {
            statement.kind = ChangeStatement::Kind::remove;
            JET_TRY(advance());
            // DELETE * FROM and DELETE FROM are the same.
            if (m_token.kind == Token::Kind::star) JET_TRY(advance());
            JET_TRY(expectKeyword("FROM"));
            JET_TRY(name("table name", statement.table));
            JET_TRY(where(statement));
        } else {
            return expected("INSERT, UPDATE or DELETE");
        }
        // With a WHERE, the condition's text already ran to the end of the input, and m_token is
        // still on WHERE itself, so the end check below would fail; the statement is returned here
        // instead.
        if (!statement.where.empty()) return statement;
        if (m_token.kind == Token::Kind::semicolon) JET_TRY(advance());
        if (m_token.kind != Token::Kind::end) return expected("end of statement");
        return statement;
    }

private:
    // Consumes the expected punctuation, or reports `what` as the thing that was expected.
    Status expectOther(std::u16string_view text, std::string_view what) {
        if (!isOther(text)) return expected(what);
        return advance();
    }
    // A bracketed name may be any word. A bare identifier must not be one of these reserved words,
    // which is a shorter list than the one the SELECT parser uses.
    Status name(std::string_view what, std::u16string& out) {
        static constexpr std::string_view kReserved[] = {"INSERT", "INTO",   "VALUES", "UPDATE",
                                                         "SET",    "DELETE", "FROM",   "WHERE",
                                                         "NULL",   "TRUE",   "FALSE"};
        bool reserved = false;
        for (std::string_view word : kReserved)
            reserved = reserved || Lexer::isKeyword(m_token, word);
        if (m_token.kind == Token::Kind::bracketed ||
            (m_token.kind == Token::Kind::identifier && !reserved)) {
            out = m_token.text;
            return advance();
        }
        return expected(what);
    }

    // The code unit where the character at 1-based `position` starts.
    std::size_t offsetOf(std::size_t position) const {
        std::size_t index = 0;
        for (std::size_t p = 1; p < position && index < m_text.size(); ++p) {
            const char16_t c = m_text[index];
            index += (c >= 0xD800 && c <= 0xDBFF && index + 1 < m_text.size()) ? 2 : 1;
        }
        return index;
    }

    // The condition is not parsed here: everything after WHERE is kept as text, and the token
    // cursor is left on WHERE.
    Status where(ChangeStatement& statement) {
        if (m_token.kind == Token::Kind::end) return {};
        if (m_token.kind == Token::Kind::semicolon) return {};
        if (!Lexer::isKeyword(m_token, "WHERE")) return expected("WHERE, ; or end of statement");
        // WHERE is five ASCII letters, so its five code units are skipped.
        const std::size_t start = offsetOf(m_token.position) + 5;
        std::u16string_view rest = m_text.substr(start);
        // A trailing semicolon ends the statement, not the condition.
        std::size_t end = rest.find_last_not_of(u" \t\r\n\v\f");
        // Only one trailing semicolon is dropped; any whitespace before it stays in the condition.
        if (end != std::u16string_view::npos && rest[end] == u';') rest = rest.substr(0, end);
        // An empty or all-whitespace condition is an error, reported just after WHERE.
        if (rest.find_first_not_of(u" \t\r\n\v\f") == std::u16string_view::npos)
            return syntaxError(m_token.position + 5, "expected a condition after WHERE");
        statement.where = std::u16string(rest);
        return {};
    }

    // Each kind of literal consumes its own tokens and leaves m_token on the token after the
    // value.
    Result<Literal> literal() {
        Literal out;
        out.position = m_token.position;
        if (m_token.kind == Token::Kind::string) {
            out.kind = Literal::Kind::text;
            out.text = m_token.text;
            JET_TRY(advance());
            return out;
        }
        if (isOther(u"#")) {
            // A date: the characters up to the next '#', read from the text itself.
            const std::size_t start = offsetOf(m_token.position) + 1;
            const std::size_t end = m_text.find(u'#', start);
            // With no closing '#', or with a date parseDate refuses, the error points at the
            // opening '#'.
            if (end == std::u16string_view::npos ||
                !parseDate(m_text.substr(start, end - start), out.number))
                return syntaxError(m_token.position, "expected a date as #yyyy-mm-dd#");
            out.kind = Literal::Kind::date;
            // Skip the tokens inside the date.
            const std::size_t stop = end + 1;
            // Advances at least once, past the opening '#', and then past every token that starts
            // before the character after the closing '#', so the loop ends on the first token
            // after the date.
            do JET_TRY(advance());
            while (m_token.kind != Token::Kind::end && offsetOf(m_token.position) < stop);
            return out;
        }
        // A number may carry a sign.
        if (atNumber()) {
            auto number = signedNumber();
            JET_TRY(number);
            out.kind = Literal::Kind::number;
            out.number = *number;
            return out;
        }
        if (Lexer::isKeyword(m_token, "TRUE") || Lexer::isKeyword(m_token, "FALSE")) {
            out.kind = Literal::Kind::boolean;
            out.truth = Lexer::isKeyword(m_token, "TRUE");
            JET_TRY(advance());
            return out;
        }
        if (Lexer::isKeyword(m_token, "NULL")) {
            out.kind = Literal::Kind::null;
            JET_TRY(advance());
            return out;
        }
        return expected("a value: 'text', a number, NULL, TRUE, FALSE or #yyyy-mm-dd#");
    }

    std::u16string_view m_text;
};

}  // namespace

// Only the first token is looked at. If it cannot be read, the result is false.
bool isChangeStatement(std::u16string_view text) {
    Lexer lexer(text);
    auto token = lexer.next();
    return token && (Lexer::isKeyword(*token, "INSERT") || Lexer::isKeyword(*token, "UPDATE") ||
                     Lexer::isKeyword(*token, "DELETE"));
}

Result<ChangeStatement> parseChange(std::u16string_view text) {
    return ChangeParser(text).parse();
}

// The value a literal gives a column of `column`'s type.
Result<Value> valueFor(const ColumnDefinition& column, const Literal& literal,
                       const std::u16string& table) {
    // Every refusal names the table, the column, its type and the literal's position.
    const auto refuse = [&](const std::string& what) {
        return Status(StatusCode::invalidArgument,
                      "table \"" + toUtf8(table) + "\", column \"" + toUtf8(column.name) + "\" (" +
                          columnTypeName(column.type) + "): " + what + " (position " +
                          std::to_string(literal.position) + ")");
    };
    if (literal.kind == Literal::Kind::null) {
        // A Yes/No column refuses null; any other type takes it.
        if (column.type == layout::kTypeBoolean) return refuse("a Yes/No column cannot be null");
        return Value(Null{});
    }
    // TRUE and FALSE count as numbers, -1 and 0, so a Yes/No literal can fill a numeric column and
    // a number can fill a Yes/No column.
    const bool numeric =
        literal.kind == Literal::Kind::number || literal.kind == Literal::Kind::boolean;
    const double number =
        literal.kind == Literal::Kind::boolean ? (literal.truth ? -1 : 0) : literal.number;
    switch (column.type) {
        case layout::kTypeBoolean:
            if (!numeric) return refuse("expected TRUE, FALSE or a number");
            // Any non-zero number is true.
            return Value(number != 0);
        case layout::kTypeByte:
        case layout::kTypeInteger:
        case layout::kTypeLong: {
            // 3.0 is taken and 3.5 is refused.
            if (!numeric || number != std::floor(number)) return refuse("expected a whole number");
            // Byte is 0..255, Integer is 16-bit signed and Long is 32-bit signed.
            const double low = column.type == layout::kTypeByte      ? 0
                               : column.type == layout::kTypeInteger ? -32768.0
                                                                     : -2147483648.0;
            const double high = column.type == layout::kTypeByte      ? 255
                                : column.type == layout::kTypeInteger ? 32767.0
                                                                      : 2147483647.0;
            if (number < low || number > high)
                return refuse("the number is out of the column's range");
            return Value(static_cast<std::int64_t>(number));
        }
        case layout::kTypeCurrency:
            // Amounts are stored as whole ten-thousandths, so 1.23456 becomes llround(12345.6) =
            // 12346. The 9e14 limit keeps the scaled value, at most 9e18, inside a 64-bit integer.
            if (!numeric || std::fabs(number) > 9e14) return refuse("expected an amount");
            return Value(Currency{static_cast<std::int64_t>(std::llround(number * 10000))});
        case layout::kTypeSingle:
            if (!numeric) return refuse("expected a number");
            // Narrowing to float may round the value.
            return Value(static_cast<float>(number));
        case layout::kTypeDouble:
            if (!numeric) return refuse("expected a number");
            return Value(number);
        case layout::kTypeDateTime:
            // Only a #date# literal is accepted; a plain number is refused even though dates are
            // stored as numbers.
            if (literal.kind != Literal::Kind::date)
                return refuse("expected a date as #yyyy-mm-dd#");
            return Value(DateTime{literal.number});
        case layout::kTypeText:
        case layout::kTypeMemo:
            // Only quoted text is accepted; its length is not checked here.
            if (literal.kind != Literal::Kind::text) return refuse("expected 'text'");
            return Value(literal.text);
        default:
            return refuse("this statement cannot set columns of this type");
    }
}

}  // namespace jet::sql
