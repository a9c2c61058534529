/*
 * Keeps one master record set and one record set per topic, all on the store's single connection.
 * open() opens the connection and then each topic, reporting every failure and carrying on. A
 * master whose saved query checks out is left unread until masterRecordSet() first asks for it.
 */
#include "content/content_store.h"

#include "content/failure.h"
#include "content/record_set.h"
#include "content/statements.h"

namespace content {

ContentStore::ContentStore(QObject* parent) : QObject(parent) {
    for (const SourceEntry& entry : topicCatalogue()) {
        const int index = sourceIndex(entry.source);
        m_masters[index] = new RecordSet(entry.masterRecordSet, m_connection, this);
        m_recordSets[index] = new RecordSet(entry.recordSet, m_connection, this);
        m_recordSets[index]->setLines(startStatementLines(entry.table));
    }
}

ContentStore::~ContentStore() {
    // The record sets hold snapshots that read through the connection's engine: let them go
    // before the connection closes.
    qDeleteAll(children());
    m_connection.close();
}

void ContentStore::open(const Reporter& report) {
    // Each step's Failure goes to the reporter and the next step still runs, so one failing topic
    // does not stop the others.
    const auto attempt = [&report](const std::function<void()>& step) {
        try {
            step();
        } catch (const Failure& failure) {
            report(failure.message());
        }
    };
    attempt([this] { m_connection.open(); });
    for (const SourceEntry& entry : topicCatalogue()) {
        const int index = sourceIndex(entry.source);
        RecordSet& recordSet = this->recordSet(entry.source);
        attempt([&] {
            // True means the query would open, so reading waits for masterRecordSet; false means
            // only a real open can tell, so it opens now.
            if (m_connection.checkByName(entry.savedQuery))
                m_masterUnfetched[index] = true;
            else
                m_masters[index]->openByName(entry.savedQuery);
        });
        attempt([&] { recordSet.open(); });
    }
}

RecordSet& ContentStore::masterRecordSet(Source source) {
    const int index = sourceIndex(source);
    RecordSet& master = *m_masters[index];
    if (m_masterUnfetched[index]) {
        // Cleared before the open, so an open that throws is not tried again on a later call.
        m_masterUnfetched[index] = false;
        master.openByName(catalogueEntry(source).savedQuery);
    }
    return master;
}

bool ContentStore::masterOpened(Source source) const {
    const int index = sourceIndex(source);
    // An unfetched master counts as opened, since its check passed.
    return m_masterUnfetched[index] || m_masters[index]->isOpen();
}

}  // namespace content
