#pragma once

#include <array>
#include <functional>

#include <QObject>

#include "content/connection.h"
#include "content/topic_catalogue.h"

namespace content {

class RecordSet;

// The connection and the fourteen record sets of the topic catalogue: for each source a master
// record set on its saved query and the record set behind its view. Created once with the
// browsing window and living as long as it.
class ContentStore : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContentStore)

public:
    using Reporter = std::function<void(const QString& message)>;

    explicit ContentStore(QObject* parent = nullptr);
    ~ContentStore() override;

    // Opens the connection and then, source by source in catalogue order, the master record
    // set and the record set with its start statement. Each failure goes to `report` at once
    // and opening goes on with the next step; nothing here stops start-up.
    //
    // Nothing shows a master record set's rows, so opening one only checks its saved query
    // (reported as the open would report it: missing, reading a missing table, needing
    // parameters) and its rows are fetched when masterRecordSet() is first asked for it. A
    // saved query with clauses of its own is opened whole at once, since only reading its
    // rows can tell whether it opens.
    void open(const Reporter& report);

    Connection& connection() { return m_connection; }
    RecordSet& recordSet(Source source) const { return *m_recordSets[sourceIndex(source)]; }
    // The master record set, its rows fetched now if start-up left that for later. Throws
    // Failure when that fetch fails (a damaged table); the record set then stays closed and
    // is not tried again. Closed when its saved query failed at start-up.
    RecordSet& masterRecordSet(Source source);
    // Whether the source's saved query opened at start-up (its rows may not be fetched yet).
    bool masterOpened(Source source) const;

private:
    Connection m_connection;
    std::array<RecordSet*, kSourceCount> m_masters{};
    std::array<RecordSet*, kSourceCount> m_recordSets{};
    // Saved queries checked at start-up whose rows have not been fetched yet.
    std::array<bool, kSourceCount> m_masterUnfetched{};
};

}  // namespace content
