// Saved queries that filter and sort their rows open at start-up like plain ones: the master
// record sets hold the query's rows in the query's order, and nothing is reported.
#include <QStringList>
#include <QTest>

#include "collection_fixture.h"
#include "content/content_store.h"
#include "content/record_set.h"
#include "store_fixture.h"

using content::RecordSet;
using content::Source;

class SavedQueryClausesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savedQueriesWithClausesOpenInTheirOrder();
};

namespace {

QStringList titles(RecordSet& recordSet) {
    QStringList out;
    for (int row = 0; row < recordSet.recordCount(); ++row) {
        recordSet.moveTo(row);
        out.append(recordSet.field(QStringLiteral("kholase")));
    }
    return out;
}

}  // namespace

void SavedQueryClausesTest::savedQueriesWithClausesOpenInTheirOrder() {
    fixtures::CollectionOptions options;
    options.records[u"ejaz"] = {{u"گل", u"q", u"a", {}},
                                {u"آب", u"q", u"a", {}},
                                {u"Zebra", u"q", u"a", {}},
                                {u"بهار", u"q", u"a", {}}};
    options.queries[u"Qejaz"] = {u"Qejaz", u"ejaz", u"", {{u"kholase", false}}};
    options.queries[u"Qelm"] = {
        u"Qelm", u"elm", u"kholase <> \"nothing\" AND pavaraghi IS NOT NULL", {{u"kholase", true}},
        true,    5};
    StoreFixture fixture{options};
    QVERIFY2(fixture.reports.isEmpty(), qPrintable(fixture.reports.join('\n')));

    RecordSet& sorted = fixture.store.masterRecordSet(Source::topic2);
    QVERIFY(sorted.isOpen());
    QCOMPARE(titles(sorted), QStringList({QStringLiteral("Zebra"), QStringLiteral("آب"),
                                          QStringLiteral("بهار"), QStringLiteral("گل")}));
    // The view's record set keeps its start statement and the table's order.
    QCOMPARE(titles(fixture.store.recordSet(Source::topic2)),
             QStringList({QStringLiteral("گل"), QStringLiteral("آب"), QStringLiteral("Zebra"),
                          QStringLiteral("بهار")}));

    // The second default record has no footnotes; the others, descending: ن before س.
    RecordSet& filtered = fixture.store.masterRecordSet(Source::topic3);
    QVERIFY(filtered.isOpen());
    QCOMPARE(titles(filtered),
             QStringList({QStringLiteral("نخست elm"), QStringLiteral("سوم elm")}));
}

QTEST_GUILESS_MAIN(SavedQueryClausesTest)
#include "saved_query_clauses_test.moc"
