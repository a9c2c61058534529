/*
 * Table-driven tests of the SQL parser's three entry points: parseSelect for whole statements,
 * parseCondition for a bare WHERE condition and parseOrderKey for one sort key. Accepted rows
 * check the table name, the LIKE column and the unescaped pattern. Rejected rows check for the
 * syntaxError code and the exact message, whose position is 1-based and counted in characters.
 * render flattens an Expression tree into a prefix string, so precedence and grouping can be
 * compared as plain text. The last tests cover DISTINCT, TOP and ORDER BY, and the limits on
 * nesting depth.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "jet/value.h"
#include "sql/statement.h"

namespace jet::sql {
namespace {

// One statement the parser must take: name labels failures, source is the expected table name, and
// pattern is the literal after quote unescaping.
struct Accepted {
    const char* name;
    std::u16string_view text;
    std::u16string_view source;
    std::optional<std::u16string_view> column;  // set when the statement has a WHERE
    // Compared only when column is set, so rows without WHERE leave it empty and it is never read.
    std::u16string_view pattern;
};

// The rows pin the quoting rules: a doubled quote inside a literal becomes one (''''  gives '),
// brackets are stripped and allow spaces and reserved words, and double-quoted literals unescape
// "" the same way.
const Accepted kAccepted[] = {
    {"two lines each ended by CR LF", u"SELECT *\r\nFROM kolliyat;\r\n", u"kolliyat", {}, u""},
    {"like condition then CR LF", u"SELECT * FROM kolliyat where kholase like '%abc%'\r\n",
     u"kolliyat", u"kholase", u"%abc%"},
    {"trailing space then CR LF", u"SELECT * FROM kolliyat \r\n", u"kolliyat", {}, u""},
    {"doubled quote becomes one", u"SELECT * FROM pkelvora where pasokh like '%it''s%'\r\n",
     u"pkelvora", u"pasokh", u"%it's%"},
    {"keywords in mixed case", u"sElEcT * fRoM t WhErE c LiKe 'x'", u"t", u"c", u"x"},
    {"tabs, CR LF and no space around the star",
     u"\t\r\nSELECT*FROM\tt\twhere\r\nc\tLIKE\t'a'\t;\t\r\n", u"t", u"c", u"a"},
    {"semicolon straight after the name", u"SELECT * FROM t;", u"t", {}, u""},
    {"semicolon straight after the literal", u"SELECT * FROM t WHERE c LIKE 'a';", u"t", u"c",
     u"a"},
    {"bracketed names with spaces", u"SELECT * FROM [my table] WHERE [my column] LIKE 'a'",
     u"my table", u"my column", u"a"},
    {"bracketed reserved word", u"SELECT * FROM [select] WHERE [like] LIKE 'a'", u"select", u"like",
     u"a"},
    {"Persian table and column names", u"SELECT * FROM کلیات WHERE خلاصه LIKE '%ایران%'", u"کلیات",
     u"خلاصه", u"%ایران%"},
    {"ZWNJ and Persian digits inside a name",
     u"SELECT * FROM می\u200Cشود۲",
     u"می\u200Cشود۲",
     {},
     u""},
    {"underscore and digits in a name", u"SELECT * FROM _t2_x", u"_t2_x", {}, u""},
    {"empty literal", u"SELECT * FROM t WHERE c LIKE ''", u"t", u"c", u""},
    {"literal of one quote", u"SELECT * FROM t WHERE c LIKE ''''", u"t", u"c", u"'"},
    {"literal keeps spaces, brackets and semicolons", u"SELECT * FROM t WHERE c LIKE ' [a]; %'",
     u"t", u"c", u" [a]; %"},
    {"literal keeps a surrogate pair", u"SELECT * FROM t WHERE c LIKE '%😀%'", u"t", u"c", u"%😀%"},
    {"double-quoted literal, as saved queries write them",
     u"SELECT * FROM t WHERE c LIKE \"a\"\"b\"", u"t", u"c", u"a\"b"},
};

TEST(SqlParser, AcceptsEveryFormTheProgramSends) {
    for (const Accepted& row : kAccepted) {
        // Tags every assertion below with the row's name, since all rows share one test body.
        SCOPED_TRACE(row.name);
        const Result<SelectStatement> parsed = parseSelect(row.text);
        // ASSERT rather than EXPECT, because the lines below dereference the result and must not
        // run on a failed parse.
        ASSERT_TRUE(parsed.ok()) << parsed.status().message();
        EXPECT_EQ(parsed->source, row.source);
        // Must match exactly before where is dereferenced, so a missing WHERE stops the row
        // instead of crashing.
        ASSERT_EQ(parsed->where.has_value(), row.column.has_value());
        if (row.column) {
            // A LIKE node keeps its column as operand 0 and its pattern in its own text, not as a
            // second operand.
            ASSERT_EQ(parsed->where->kind, Expression::Kind::like);
            EXPECT_EQ(parsed->where->operands.at(0).text, *row.column);
            EXPECT_EQ(parsed->where->text, row.pattern);
        }
    }
}

// One statement the parser must refuse, with the full message it must give.
struct Rejected {
    const char* name;
    std::u16string_view text;
    const char* message;
};

// Positions are 1-based character counts in which CR and LF count one each and a surrogate pair
// counts once. For example, "SELECT a FROM t" fails at 8 because a is the eighth character.
// Unterminated names and literals are reported at their opening bracket or quote, e.g. position 30
// for the quote in "... LIKE 'abc".
const Rejected kRejected[] = {
    {"empty text", u"", "syntax error at position 1: expected SELECT"},
    {"white space only", u" \t\r\n", "syntax error at position 5: expected SELECT"},
    {"another statement", u"UPDATE t SET a = 1", "syntax error at position 1: expected SELECT"},
    {"column list instead of star", u"SELECT a FROM t", "syntax error at position 8: expected *"},
    {"misspelt FROM", u"SELECT * FORM t", "syntax error at position 10: expected FROM"},
    {"position counts CR and LF", u"SELECT *\r\nFORM t",
     "syntax error at position 11: expected FROM"},
    {"no table name", u"SELECT * FROM", "syntax error at position 14: expected table name"},
    {"name starting with a digit", u"SELECT * FROM 1abc",
     "syntax error at position 15: expected table name"},
    {"reserved word as a plain name", u"SELECT * FROM where",
     "syntax error at position 15: expected table name"},
    {"double-quoted name", u"SELECT * FROM \"t\"",
     "syntax error at position 15: expected table name"},
    {"empty brackets", u"SELECT * FROM []", "syntax error at position 15: empty name in brackets"},
    {"unterminated bracket", u"SELECT * FROM [my table",
     "syntax error at position 15: unterminated name, expected ]"},
    {"word after the table name", u"SELECT * FROM t x",
     "syntax error at position 17: expected WHERE, ORDER BY, ; or end of statement"},
    {"qualified name", u"SELECT * FROM t.x",
     "syntax error at position 16: expected WHERE, ORDER BY, ; or end of statement"},
    {"position counts Persian letters", u"SELECT * FROM کلیات x",
     "syntax error at position 21: expected WHERE, ORDER BY, ; or end of statement"},
    {"position counts a surrogate pair once", u"SELECT * FROM [😀] x",
     "syntax error at position 19: expected WHERE, ORDER BY, ; or end of statement"},
    {"WHERE without a column", u"SELECT * FROM t WHERE LIKE 'a'",
     "syntax error at position 23: expected a column, a value or ("},
    {"WHERE at the end", u"SELECT * FROM t WHERE",
     "syntax error at position 22: expected a column, a value or ("},
    {"LIKE without a literal", u"SELECT * FROM t WHERE c LIKE",
     "syntax error at position 29: expected string literal"},
    {"LIKE a name", u"SELECT * FROM t WHERE c LIKE a",
     "syntax error at position 30: expected string literal"},
    {"unterminated literal", u"SELECT * FROM t WHERE c LIKE 'abc",
     "syntax error at position 30: unterminated string literal"},
    {"doubled quote does not close a literal", u"SELECT * FROM t WHERE c LIKE 'it''",
     "syntax error at position 30: unterminated string literal"},
    {"comparison without a right side", u"SELECT * FROM t WHERE c <=",
     "syntax error at position 27: expected a column, a value or ("},
    {"NOT before a comparison operator", u"SELECT * FROM t WHERE c NOT = 1",
     "syntax error at position 29: expected LIKE, IN or BETWEEN after NOT"},
    {"unclosed parenthesis", u"SELECT * FROM t WHERE (c = 1",
     "syntax error at position 29: expected )"},
    {"IN without a list", u"SELECT * FROM t WHERE c IN 1",
     "syntax error at position 28: expected ("},
    {"IN list not closed", u"SELECT * FROM t WHERE c IN (1, 2",
     "syntax error at position 33: expected , or )"},
    {"IS NOT without NULL", u"SELECT * FROM t WHERE c IS NOT 1",
     "syntax error at position 32: expected NULL"},
    {"BETWEEN without AND", u"SELECT * FROM t WHERE c BETWEEN 1 OR 2",
     "syntax error at position 35: expected AND"},
    {"minus before a name", u"SELECT * FROM t WHERE c = -d",
     "syntax error at position 28: expected a number"},
    {"condition after ORDER BY", u"SELECT * FROM t ORDER BY c WHERE c = 1",
     "syntax error at position 28: expected , ; or end of statement"},
    {"ORDER without BY", u"SELECT * FROM t ORDER c", "syntax error at position 23: expected BY"},
    {"ORDER BY without a column", u"SELECT * FROM t ORDER BY",
     "syntax error at position 25: expected column name"},
    {"ORDER BY a number", u"SELECT * FROM t ORDER BY 1",
     "syntax error at position 26: expected column name"},
    {"TOP without a count", u"SELECT TOP * FROM t",
     "syntax error at position 12: expected a whole number after TOP"},
    {"TOP zero", u"SELECT TOP 0 * FROM t",
     "syntax error at position 12: expected a whole number from 1 to 4294967295 after TOP"},
    {"TOP with a fraction", u"SELECT TOP 1.5 * FROM t",
     "syntax error at position 12: expected a whole number from 1 to 4294967295 after TOP"},
    {"TOP beyond 32 bits", u"SELECT TOP 4294967296 * FROM t",
     "syntax error at position 12: expected a whole number from 1 to 4294967295 after TOP"},
    {"TOP above 100 PERCENT", u"SELECT TOP 101 PERCENT * FROM t",
     "syntax error at position 16: TOP PERCENT above 100"},
    {"DISTINCT after TOP", u"SELECT TOP 2 DISTINCT * FROM t",
     "syntax error at position 14: expected *"},
    {"text after the semicolon", u"SELECT * FROM t; x",
     "syntax error at position 18: expected end of statement"},
    {"two semicolons", u"SELECT * FROM t;;",
     "syntax error at position 17: expected end of statement"},
    {"second statement after the semicolon",
     u"SELECT * FROM t WHERE c LIKE 'a';\r\nSELECT * FROM u",
     "syntax error at position 36: expected end of statement"},
};

TEST(SqlParser, RejectsWithPositionAndWhatWasExpected) {
    for (const Rejected& row : kRejected) {
        SCOPED_TRACE(row.name);
        const Result<SelectStatement> parsed = parseSelect(row.text);
        // Stops the row before status() is read from a result that unexpectedly succeeded.
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.status().code(), StatusCode::syntaxError);
        EXPECT_EQ(parsed.status().message(), row.message);
    }
}

// The condition as a prefix expression: shows precedence and grouping at a glance.
std::string render(const Expression& e) {
    using Kind = Expression::Kind;
    // Renders operands from index from onward, each after a space; every caller passes 0, so the
    // whole operand list follows the operator.
    auto operands = [&](std::size_t from) {
        std::string out;
        for (std::size_t i = from; i < e.operands.size(); ++i) out += " " + render(e.operands[i]);
        return out;
    };
    switch (e.kind) {
        case Kind::column:
            // Brackets are already gone in the tree, so [t].[my col] renders as t.my col.
            return (e.qualifier.empty() ? "" : toUtf8(e.qualifier) + ".") + toUtf8(e.text);
        case Kind::text:
            return "'" + toUtf8(e.text) + "'";
        case Kind::number: {
            std::ostringstream out;
            // Default stream formatting prints -2.5 as -2.5 and TRUE's stored -1 as -1, with no
            // trailing zeros.
            out << e.number;
            return out.str();
        }
        case Kind::null:
            return "NULL";
        case Kind::compare: {
            // Indexed by the numeric value of e.op, so the order here has to follow that enum's
            // order.
            static const char* const kOps[] = {"=", "<>", "<", "<=", ">", ">="};
            return std::string("(") + kOps[static_cast<int>(e.op)] + operands(0) + ")";
        }
        case Kind::like:
            // The pattern lives in e.text and is printed quoted after the column, e.g. (NOT-LIKE a
            // 'x%').
            return std::string(e.negated ? "(NOT-LIKE" : "(LIKE") + operands(0) + " '" +
                   toUtf8(e.text) + "')";
        case Kind::in:
            // Operand 0 is the tested value and the rest are the list items, e.g. (NOT-IN b 'p'
            // 'q' 3 NULL).
            return std::string(e.negated ? "(NOT-IN" : "(IN") + operands(0) + ")";
        case Kind::isNull:
            return std::string(e.negated ? "(NOT-NULL" : "(NULL?") + operands(0) + ")";
        case Kind::logicalAnd:
            return "(AND" + operands(0) + ")";
        case Kind::logicalOr:
            return "(OR" + operands(0) + ")";
        case Kind::logicalNot:
            return "(NOT" + operands(0) + ")";
    }
    // Reached only for a kind outside the cases above; it keeps every path returning a string.
    return "?";
}

// A condition and the prefix form render must produce for it.
struct Shaped {
    const char* name;
    std::u16string_view text;
    const char* shape;
};

// BETWEEN becomes its own AND of >= and <=, which is not merged into a surrounding AND run; NOT
// BETWEEN wraps that pair in NOT. Double-quoted "q" is text, and TRUE and FALSE become the numbers
// -1 and 0.
const Shaped kConditions[] = {
    {"AND binds tighter than OR", u"a = 1 OR b = 2 AND c = 3",
     "(OR (= a 1) (AND (= b 2) (= c 3)))"},
    {"a run of ANDs is one node", u"a = 1 AND b = 2 AND c = 3", "(AND (= a 1) (= b 2) (= c 3))"},
    {"parentheses regroup", u"(a = 1 OR b = 2) AND c = 3", "(AND (OR (= a 1) (= b 2)) (= c 3))"},
    {"NOT binds tighter than AND", u"NOT a = 1 AND b = 2", "(AND (NOT (= a 1)) (= b 2))"},
    {"NOT NOT", u"not not a like 'x'", "(NOT (NOT (LIKE a 'x')))"},
    {"every comparison", u"a<>1 or a<1 or a<=1 or a>1 or a>=-2.5",
     "(OR (<> a 1) (< a 1) (<= a 1) (> a 1) (>= a -2.5))"},
    {"NOT LIKE and NOT IN", u"a NOT LIKE 'x%' AND b NOT IN ('p', \"q\", 3, NULL)",
     "(AND (NOT-LIKE a 'x%') (NOT-IN b 'p' 'q' 3 NULL))"},
    {"IS NULL and IS NOT NULL", u"a IS NULL OR b is not null", "(OR (NULL? a) (NOT-NULL b))"},
    {"BETWEEN is two comparisons", u"a BETWEEN 1 AND 5 AND b = 2",
     "(AND (AND (>= a 1) (<= a 5)) (= b 2))"},
    {"NOT BETWEEN", u"a NOT BETWEEN 'a' AND 'b'", "(NOT (AND (>= a 'a') (<= a 'b')))"},
    {"qualified and bracketed columns", u"[t].[my col] = t.x", "(= t.my col t.x)"},
    {"TRUE and FALSE are -1 and 0", u"a = TRUE OR a = false", "(OR (= a -1) (= a 0))"},
    {"a column alone", u"flag", "flag"},
    {"Persian names and text", u"خلاصه = 'علی'", "(= خلاصه 'علی')"},
};

TEST(SqlParser, ConditionsGroupByPrecedence) {
    for (const Shaped& row : kConditions) {
        SCOPED_TRACE(row.name);
        // Parsed on its own first; the same text is then embedded after WHERE below.
        const Result<Expression> parsed = parseCondition(row.text);
        ASSERT_TRUE(parsed.ok()) << parsed.status().message();
        EXPECT_EQ(render(*parsed), row.shape);
        // The same text after WHERE gives the same condition.
        const Result<SelectStatement> statement =
            parseSelect(u"SELECT * FROM t WHERE " + std::u16string(row.text));
        ASSERT_TRUE(statement.ok()) << statement.status().message();
        // Both routes must build the same tree, so WHERE uses the same condition grammar as
        // parseCondition.
        EXPECT_EQ(render(*statement->where), row.shape);
    }
}

TEST(SqlParser, ReadsOrderDistinctAndTop) {
    // Keyword order is DISTINCT, then TOP n, then PERCENT; the rejected rows show that DISTINCT
    // after TOP fails.
    const Result<SelectStatement> parsed = parseSelect(
        u"select distinct top 25 percent * from [t] where a = 1 order by [x] desc, t.y, z asc;");
    ASSERT_TRUE(parsed.ok()) << parsed.status().message();
    EXPECT_TRUE(parsed->distinct);
    EXPECT_EQ(parsed->top, 25u);
    EXPECT_TRUE(parsed->topPercent);
    // Three comma-separated keys: bracketed, qualified, and with an explicit ASC.
    ASSERT_EQ(parsed->orderBy.size(), 3u);
    EXPECT_EQ(parsed->orderBy[0].column, u"x");
    EXPECT_TRUE(parsed->orderBy[0].descending);
    EXPECT_EQ(parsed->orderBy[1].qualifier, u"t");
    EXPECT_EQ(parsed->orderBy[1].column, u"y");
    EXPECT_FALSE(parsed->orderBy[1].descending);
    // An explicit ASC gives the same descending = false as no direction at all.
    EXPECT_FALSE(parsed->orderBy[2].descending);

    // 4294967295 is the inclusive upper bound; one more is refused in the rejected rows.
    const Result<SelectStatement> plain = parseSelect(u"SELECT TOP 4294967295 * FROM t");
    ASSERT_TRUE(plain.ok()) << plain.status().message();
    EXPECT_FALSE(plain->distinct);
    EXPECT_EQ(plain->top, 4294967295u);
    EXPECT_FALSE(plain->topPercent);

    // A saved query keeps its ORDER BY keys one by one.
    const Result<OrderKey> key = parseOrderKey(u"[ejaz].[kholase] DESC");
    ASSERT_TRUE(key.ok()) << key.status().message();
    EXPECT_EQ(key->column, u"kholase");
    EXPECT_EQ(key->qualifier, u"ejaz");
    EXPECT_TRUE(key->descending);
    // parseOrderKey takes exactly one key, so a comma list fails rather than yielding its first
    // key.
    EXPECT_FALSE(parseOrderKey(u"kholase, porsesh").ok());
    // parseCondition refuses text left over after a complete condition.
    EXPECT_FALSE(parseCondition(u"a = 1 b").ok());
}

TEST(SqlParser, DeepNestingIsAnErrorNotACrash) {
    // 200 levels are allowed; the 201st parenthesis is refused.
    std::u16string deep(100000, u'(');
    // 100000 opening parentheses with no closing ones; the parser must stop at the depth limit,
    // not recurse through them all.
    deep += u"a = 1";
    const Result<Expression> parens = parseCondition(deep);
    ASSERT_FALSE(parens.ok());
    // Each parenthesis is one character, so the 201st is refused at position 201.
    EXPECT_EQ(parens.status().message(),
              "syntax error at position 201: condition nested too deeply");

    // A long run of AND or OR makes a wide tree, which evaluating and freeing walk without
    // recursing per term.
    std::u16string run = u"a = 1";
    // Even i appends OR and odd i appends AND, giving 25000 of each. AND binds tighter, so each
    // AND joins the term before it.
    for (int i = 0; i < 50000; ++i) run += i % 2 ? u" AND a = 1" : u" OR a = 1";
    const Result<Expression> wide = parseCondition(run);
    ASSERT_TRUE(wide.ok()) << wide.status().message();
    EXPECT_EQ(wide->kind, Expression::Kind::logicalOr);
    // The leading a = 1 plus one operand per OR: 1 + 25000 = 25001. Each operand after the first
    // is an AND of two comparisons.
    EXPECT_EQ(wide->operands.size(), 25001u);

    std::u16string nots;
    // 100000 chained NOTs nest just like parentheses and must hit the same depth limit.
    for (int i = 0; i < 100000; ++i) nots += u"NOT ";
    const Result<Expression> negations = parseCondition(nots + u"a = 1");
    ASSERT_FALSE(negations.ok());
    // Only the suffix is checked, so the reported position for NOT nesting is left unpinned.
    EXPECT_TRUE(negations.status().message().ends_with("condition nested too deeply"))
        << negations.status().message();
}

}  // namespace
}  // namespace jet::sql
