// The content store against small collection files made by our builder: what opens, what is
// reported, the statement texts byte for byte, and the moves of a record set.
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "collection_fixture.h"
#include "content/content_store.h"
#include "content/failure.h"
#include "content/record_set.h"
#include "content/statements.h"
#include "store_fixture.h"

using content::ContentStore;
using content::RecordSet;
using content::Source;

// Each slot builds its own StoreFixture from collection options; the options drop saved queries or
// tables, replace rows or add fields, and the fixture collects every reported failure in
// `reports`.
class ContentStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensEverySourceOnItsStartStatement();
    void reportsEachFailedOpen_data();
    void reportsEachFailedOpen();
    void missingTableLeavesItsRecordSetClosed();
    void masterRowsAreFetchedWhenFirstAsked();
    void failingSavedQueryReportedAtStartUp_data();
    void failingSavedQueryReportedAtStartUp();
    void extraFieldsAndNullFootnotes();
    void statementTextsByteForByte_data();
    void statementTextsByteForByte();
    void threeKeystrokesSendThreeStatements();
    void emptyTextSendsNothing();
    void movesStopAtBothEnds();
    void emptyResultHasNoCurrentRecord();
    void patternCharactersKeepTheirMeaning();
};

void ContentStoreTest::opensEverySourceOnItsStartStatement() {
    // Default options build a complete collection, so start-up must produce no report at all; the
    // joined reports become the failure text.
    StoreFixture fixture{fixtures::CollectionOptions{}};
    QVERIFY2(fixture.reports.isEmpty(), qPrintable(fixture.reports.join('\n')));
    for (const auto& entry : content::topicCatalogue()) {
        RecordSet& recordSet = fixture.store.recordSet(entry.source);
        QVERIFY(recordSet.isOpen());
        QVERIFY(fixture.store.masterRecordSet(entry.source).isOpen());
        // The start statement is kept exactly as sent, split over two lines with CRLF endings and
        // a closing semicolon.
        QCOMPARE(recordSet.statement(),
                 QStringLiteral("SELECT *\r\nFROM ") + entry.table + QStringLiteral(";\r\n"));
        QCOMPARE(recordSet.currentRow(), 0);
        // Each table holds three rows by default, and a fresh record set sits on the first of
        // them, row 0.
        QCOMPARE(recordSet.recordCount(), 3);
        // The first row's title ends with its table's name, which shows that each source read its
        // own table and not a neighbour's.
        QVERIFY(recordSet.field("kholase").endsWith(entry.table));
    }
    // Topic 1's record set and topic 1's saved query share a name without conflict.
    QCOMPARE(fixture.store.recordSet(Source::topic1).name(), QStringLiteral("Qkolliyat"));
    // The first statement sent is the saved query's bare name, opened before topic 1's own SELECT.
    QCOMPARE(fixture.store.connection().statementLog().at(0), QStringLiteral("Qkolliyat"));
}

void ContentStoreTest::reportsEachFailedOpen_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("withoutQuery");
    QTest::addColumn<int>("boxes");
    // Without a file the connection fails first, then all fourteen opens fail one by one: 1 + 14 =
    // 15 reports.
    QTest::newRow("file missing: the connection, then each of fourteen opens") << false << "" << 15;
    QTest::newRow("one saved query missing: one box") << true << "Qelm" << 1;
}

void ContentStoreTest::reportsEachFailedOpen() {
    QFETCH(bool, fileExists);
    QFETCH(QString, withoutQuery);
    QFETCH(int, boxes);
    // An empty optional means no collection file is built at all; emplacing gives a default
    // collection minus the named saved query.
    std::optional<fixtures::CollectionOptions> options;
    if (fileExists) {
        options.emplace();
        options->withoutQueries.insert(withoutQuery.toStdU16String());
    }
    StoreFixture fixture{options};
    QCOMPARE(fixture.reports.size(), boxes);
    for (const QString& report : fixture.reports) QVERIFY(!report.isEmpty());
    if (!fileExists) {
        for (const auto& entry : content::topicCatalogue())
            QVERIFY(!fixture.store.recordSet(entry.source).isOpen());
        // The first report is the connection's, so it must name the collection file.
        QVERIFY2(fixture.reports.first().contains("kelvora.mdb"),
                 qPrintable(fixture.reports.first()));
    } else {
        // The topic itself works: its record set is open and filters.
        RecordSet& topic3 = fixture.store.recordSet(Source::topic3);
        QVERIFY(topic3.isOpen());
        // Only the master record set depends on the missing saved query; the topic's own record
        // set reads its table directly.
        QVERIFY(!fixture.store.masterRecordSet(Source::topic3).isOpen());
        // titleFilter returns how many rows matched, here one of the three default rows.
        QCOMPARE(topic3.titleFilter("elm", "دوم"), std::optional<int>(1));
    }
}

void ContentStoreTest::missingTableLeavesItsRecordSetClosed() {
    fixtures::CollectionOptions options;
    options.withoutTables.insert(u"ejaz");
    StoreFixture fixture{options};
    // The saved query that reads the missing table fails, then the record set.
    QCOMPARE(fixture.reports.size(), 2);
    // The saved query fails first because start-up opens it before the topic's own SELECT, which
    // then gives the second report.
    QCOMPARE(fixture.reports.first(),
             QStringLiteral("query \"Qejaz\" reads table \"ejaz\", which does not exist"));
    QVERIFY(!fixture.store.masterOpened(Source::topic2));
    RecordSet& topic2 = fixture.store.recordSet(Source::topic2);
    QVERIFY(!topic2.isOpen());
    // Moving a closed record set raises a failure prefixed with the record set's name rather than
    // doing nothing silently.
    QCOMPARE(failureOf([&] { topic2.next(); }),
             QStringLiteral("Qmoghadamat: Cannot perform this operation on a closed dataset"));
    QCOMPARE(topic2.field("kholase"), QString());
    // A rebuild tries again and fails again, leaving it closed with the new statement.
    QVERIFY(!failureOf([&] { topic2.titleFilter("ejaz", "x"); }).isEmpty());
    QVERIFY(!topic2.isOpen());
    // The statement is replaced even though the open failed, and it is kept with a CRLF appended
    // to the filter text.
    QCOMPARE(topic2.statement(), content::titleFilterStatement("ejaz", "x") + "\r\n");
    // A missing table closes only its own source; other topics open normally.
    QVERIFY(fixture.store.recordSet(Source::topic1).isOpen());
}

void ContentStoreTest::masterRowsAreFetchedWhenFirstAsked() {
    StoreFixture fixture{fixtures::CollectionOptions{}};
    QVERIFY2(fixture.reports.isEmpty(), qPrintable(fixture.reports.join('\n')));
    // Start-up sends the fourteen opens in catalogue order and reads the rows of the seven
    // record sets only.
    QStringList expected;
    // Each catalogue entry adds two statements, its saved query name and then its start SELECT, in
    // catalogue order.
    for (const auto& entry : content::topicCatalogue()) {
        expected << entry.savedQuery
                 << QStringLiteral("SELECT *\r\nFROM ") + entry.table + QStringLiteral(";\r\n");
        // masterOpened is already true here although no master rows have been read; opening and
        // fetching are separate steps.
        QVERIFY(fixture.store.masterOpened(entry.source));
    }
    // The log must match exactly, so any extra fetch at start-up would add a statement and fail
    // this comparison.
    QCOMPARE(fixture.store.connection().statementLog(), expected);

    // The first look at a master record set fetches the whole saved query, once.
    RecordSet& master = fixture.store.masterRecordSet(Source::topic5);
    QVERIFY(master.isOpen());
    QCOMPARE(master.name(), QStringLiteral("ADOTable5"));
    QCOMPARE(master.recordCount(), 3);
    QCOMPARE(master.currentRow(), 0);
    // Both record sets come from the same data for topic 5, so their first rows carry the same
    // title.
    QCOMPARE(master.field("kholase"), fixture.store.recordSet(Source::topic5).field("kholase"));
    // Asking again returns the same object, so the master is cached rather than rebuilt.
    QCOMPARE(&fixture.store.masterRecordSet(Source::topic5), &master);
    // The fetch adds exactly one entry, the saved query name, and the second request above added
    // none.
    QCOMPARE(fixture.store.connection().statementLog(), expected << QStringLiteral("Qvahy"));
    QVERIFY(fixture.store.masterOpened(Source::topic5));
}

void ContentStoreTest::failingSavedQueryReportedAtStartUp_data() {
    // An empty optional means Qelm is left out of the collection; a value replaces its
    // description.
    QTest::addColumn<std::optional<jet::QueryDescription>>("query");  // nothing: Qelm is missing
    QTest::addColumn<QString>("message");
    QTest::newRow("saved query missing") << std::optional<jet::QueryDescription>()
                                         << QStringLiteral("no table or query named \"Qelm\"");
    QTest::newRow("saved query reads a table that is not there")
        << std::optional<jet::QueryDescription>(jet::QueryDescription{u"Qelm", u"gone", u"", {}})
        << QStringLiteral("query \"Qelm\" reads table \"gone\", which does not exist");
    QTest::newRow("its WHERE names a column the table lacks")
        << std::optional<jet::QueryDescription>(
               jet::QueryDescription{u"Qelm", u"elm", u"nosuch = 'x'", {}})
        << QStringLiteral("no column named \"nosuch\" in \"Qelm\"");
    // Only reading the rows finds this one: the query is still opened whole at start-up.
    QTest::newRow("its WHERE compares a title with a number")
        << std::optional<jet::QueryDescription>(
               jet::QueryDescription{u"Qelm", u"elm", u"kholase = 1", {}})
        << QStringLiteral("Data type mismatch in criteria expression.");
}

void ContentStoreTest::failingSavedQueryReportedAtStartUp() {
    QFETCH(std::optional<jet::QueryDescription>, query);
    QFETCH(QString, message);
    fixtures::CollectionOptions options;
    if (query)
        options.queries[u"Qelm"] = *query;
    else
        options.withoutQueries.insert(u"Qelm");
    StoreFixture fixture{options};
    // Each case yields exactly one report, so the failure surfaces once at start-up and nothing
    // else fails.
    QCOMPARE(fixture.reports, QStringList{message});
    // Only topic 3's master is marked unopened; topic 2's master, with an intact saved query,
    // still opened.
    QVERIFY(!fixture.store.masterOpened(Source::topic3));
    QVERIFY(!fixture.store.masterRecordSet(Source::topic3).isOpen());
    QVERIFY(fixture.store.masterOpened(Source::topic2));
    // The topic itself opened and works.
    RecordSet& topic3 = fixture.store.recordSet(Source::topic3);
    QVERIFY(topic3.isOpen());
    QCOMPARE(topic3.recordCount(), 3);
    QCOMPARE(topic3.titleFilter("elm", "دوم"), std::optional<int>(1));
}

void ContentStoreTest::extraFieldsAndNullFootnotes() {
    fixtures::CollectionOptions options;
    options.extraFields = true;
    StoreFixture fixture{options};
    QVERIFY(fixture.reports.isEmpty());
    RecordSet& topic1 = fixture.store.recordSet(Source::topic1);
    // With extraFields the topic 1 table carries six columns, among them the question, answer and
    // footnote fields read below.
    QCOMPARE(topic1.columnNames().size(), 6);
    // Line breaks inside a field come back as CRLF, unchanged.
    QCOMPARE(topic1.field("pasokh"), QStringLiteral("پاسخ يکم\r\nسطر دوم"));
    topic1.next();
    QCOMPARE(topic1.field("pavaraghi"), QString());  // null shows as empty text
    QCOMPARE(topic1.field("porsesh"), QStringLiteral("پرسش دوم"));
}

void ContentStoreTest::statementTextsByteForByte_data() {
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start statement lines")
        << content::statementText(content::startStatementLines("vahy"))
        << QStringLiteral("SELECT *\r\nFROM vahy;\r\n");
    QTest::newRow("title filter") << content::titleFilterStatement("kolliyat", "abc")
                                  << "SELECT * FROM kolliyat where kholase like '%abc%'";
    // The reset text ends in a blank, and tests below expect that blank before the appended CRLF.
    QTest::newRow("reset keeps its trailing space")
        << content::resetStatement("mohamad") << "SELECT * FROM mohamad ";
    QTest::newRow("question search") << content::questionSearchStatement("x")
                                     << "SELECT * FROM pkelvora where porsesh like '%x%'";
    QTest::newRow("answer search")
        << content::answerSearchStatement("x") << "SELECT * FROM pkelvora where pasokh like '%x%'";
    // A single apostrophe is doubled so the quoted pattern stays one SQL string literal.
    QTest::newRow("apostrophe doubled") << content::searchPattern("it's") << "'%it''s%'";
    // Neither the blanks at each end nor the underscore wildcard are trimmed or escaped.
    QTest::newRow("wildcards kept, blanks kept") << content::searchPattern(" 5_0 ") << "'% 5_0 %'";
}

void ContentStoreTest::statementTextsByteForByte() {
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void ContentStoreTest::threeKeystrokesSendThreeStatements() {
    fixtures::CollectionOptions options;
    options.records[u"kolliyat"] = {{u"abc one", u"", u"", std::nullopt},
                                    {u"xabcx", u"", u"", std::nullopt},
                                    {u"ab only", u"", u"", std::nullopt},
                                    {u"none", u"", u"", std::nullopt}};
    StoreFixture fixture{options};
    RecordSet& topic1 = fixture.store.recordSet(Source::topic1);
    // Only the statements sent after start-up are compared, so the earlier log length is kept as
    // an offset.
    const int before = fixture.store.connection().statementLog().size();
    // With these four titles, "a" and "ab" each match "abc one", "xabcx" and "ab only" (3), while
    // "abc" drops "ab only" (2).
    QCOMPARE(topic1.titleFilter("kolliyat", "a"), std::optional<int>(3));
    QCOMPARE(topic1.titleFilter("kolliyat", "ab"), std::optional<int>(3));
    QCOMPARE(topic1.titleFilter("kolliyat", "abc"), std::optional<int>(2));
    const QStringList log = fixture.store.connection().statementLog().mid(before);
    QCOMPARE(log, (QStringList{"SELECT * FROM kolliyat where kholase like '%a%'\r\n",
                               "SELECT * FROM kolliyat where kholase like '%ab%'\r\n",
                               "SELECT * FROM kolliyat where kholase like '%abc%'\r\n"}));
    // Every filter leaves the record set on its first match, row 0.
    QCOMPARE(topic1.currentRow(), 0);
    topic1.reset("kolliyat");
    // The reset statement keeps its trailing blank before the CRLF, and it brings back all four
    // rows.
    QCOMPARE(fixture.store.connection().statementLog().last(), "SELECT * FROM kolliyat \r\n");
    QCOMPARE(topic1.recordCount(), 4);
}

void ContentStoreTest::emptyTextSendsNothing() {
    StoreFixture fixture{fixtures::CollectionOptions{}};
    RecordSet& topic1 = fixture.store.recordSet(Source::topic1);
    // A filter with one match is applied first, so the following no-op calls can be seen to keep
    // it.
    QCOMPARE(topic1.titleFilter("kolliyat", "دوم"), std::optional<int>(1));
    const QStringList logBefore = fixture.store.connection().statementLog();
    const QString statementBefore = topic1.statement();
    // Empty text returns no count and sends nothing: the log, the statement and the one-row result
    // all stay as they were.
    QCOMPARE(topic1.titleFilter("kolliyat", ""), std::nullopt);
    RecordSet& search = fixture.store.recordSet(Source::advancedSearch);
    // Empty searches on the advanced-search source are no-ops too and leave it open.
    search.questionSearch("");
    search.answerSearch("");
    QCOMPARE(fixture.store.connection().statementLog(), logBefore);
    QCOMPARE(topic1.statement(), statementBefore);
    QCOMPARE(topic1.recordCount(), 1);
    QVERIFY(search.isOpen());
}

void ContentStoreTest::movesStopAtBothEnds() {
    StoreFixture fixture{fixtures::CollectionOptions{}};
    RecordSet& topic4 = fixture.store.recordSet(Source::topic4);
    // The spy counts only real moves; moves refused at either end emit nothing.
    QSignalSpy moved(&topic4, &RecordSet::currentChanged);
    topic4.prior();  // on the first row: nothing
    QCOMPARE(topic4.currentRow(), 0);
    QCOMPARE(moved.count(), 0);
    topic4.next();
    topic4.next();
    QCOMPARE(topic4.currentRow(), 2);
    topic4.next();  // on the last row: nothing, no wrap-around
    QCOMPARE(topic4.currentRow(), 2);
    topic4.first();
    QCOMPARE(topic4.currentRow(), 0);
    topic4.last();
    QCOMPARE(topic4.currentRow(), 2);
    // Four signals: the two nexts, first and last; the refused prior and the third next emitted
    // none.
    QCOMPARE(moved.count(), 4);
    QVERIFY(topic4.field("kholase").startsWith(QStringLiteral("سوم")));
}

void ContentStoreTest::emptyResultHasNoCurrentRecord() {
    StoreFixture fixture{fixtures::CollectionOptions{}};
    RecordSet& topic5 = fixture.store.recordSet(Source::topic5);
    // A filter matching nothing returns 0 and leaves no current record, shown as row -1.
    QCOMPARE(topic5.titleFilter("vahy", "هيچ"), std::optional<int>(0));
    QCOMPARE(topic5.currentRow(), -1);
    // All four moves are accepted on an empty result but leave the row at -1.
    topic5.first();
    topic5.next();
    topic5.last();
    topic5.prior();
    QCOMPARE(topic5.currentRow(), -1);
    // With no current record a field reads as empty text.
    QCOMPARE(topic5.field("kholase"), QString());
}

void ContentStoreTest::patternCharactersKeepTheirMeaning() {
    fixtures::CollectionOptions options;
    options.records[u"elm"] = {{u"it's here", u"", u"", std::nullopt},
                               {u"its here", u"", u"", std::nullopt},
                               {u"5x0 and 5_0", u"", u"", std::nullopt},
                               {u"two  spaces", u"", u"", std::nullopt}};
    StoreFixture fixture{options};
    RecordSet& topic3 = fixture.store.recordSet(Source::topic3);
    // The doubled apostrophe matches only "it's here", not "its here".
    QCOMPARE(topic3.titleFilter("elm", "it's"), std::optional<int>(1));
    // A bare percent sign stays a wildcard, giving '%%%', which matches all four titles.
    QCOMPARE(topic3.titleFilter("elm", "%"), std::optional<int>(4));
    // The underscore stays a one-character wildcard; "5x0 and 5_0" matches on both counts but is
    // one row.
    QCOMPARE(topic3.titleFilter("elm", "5_0"), std::optional<int>(1));
    // Two blanks are searched as they are, untrimmed, and only "two  spaces" contains them.
    QCOMPARE(topic3.titleFilter("elm", "  "), std::optional<int>(1));
}

QTEST_GUILESS_MAIN(ContentStoreTest)
#include "content_store_test.moc"
