/*
 * Keeps mapped controls and grids in step with one model and a current row index. setModel wires
 * the model's change signals to followModel, which drops a row that no longer exists and redraws
 * through showCurrentRow. showRowIn is where a control's user property and a memo's read-only
 * state and tooltip are set. Typing flows the other way: a memo's edited signal reaches takeEdit,
 * which writes the value with setData.
 */
#include "controls/data_link.h"

#include <QMetaProperty>

#include "controls/db_grid.h"
#include "controls/db_memo.h"
#include "controls/error_box.h"

namespace controls {

DataLink::DataLink(QObject* parent) : QObject(parent) {}

void DataLink::setModel(QAbstractItemModel* model) {
    // Only this link's connections are dropped, so the old model stops driving the controls but
    // keeps its other listeners.
    if (m_model) disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        QAbstractItemModel* source = m_model;
        connect(source, &QAbstractItemModel::modelReset, this, &DataLink::followModel);
        connect(source, &QAbstractItemModel::layoutChanged, this, &DataLink::followModel);
        connect(source, &QAbstractItemModel::rowsRemoved, this, &DataLink::followModel);
        connect(source, &QAbstractItemModel::rowsInserted, this, &DataLink::followModel);
        connect(source, &QAbstractItemModel::columnsInserted, this, &DataLink::followModel);
        connect(source, &QAbstractItemModel::columnsRemoved, this, &DataLink::followModel);
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    // With no current row m_row is -1, below any changed range, so nothing is
                    // redrawn. For a change over rows 2 to 4, current row 3 is refreshed.
                    if (m_row < topLeft.row() || m_row > bottomRight.row()) return;
                    // Only the controls of the fields that changed: a keystroke in one pane
                    // must not read every other field again.
                    for (const Mapping& mapping : m_mappings) {
                        const int column = fieldColumn(mapping.fieldName);
                        if (column >= topLeft.column() && column <= bottomRight.column())
                            showRowIn(mapping);
                    }
                    // Grids follow their cells through their own models.
                });
        connect(source, &QObject::destroyed, this, &DataLink::followModel);
    }
    for (const QPointer<DBGrid>& grid : m_grids)
        if (grid) grid->setSource(m_model, grid->columnModel()->fieldName());
    // The current row is kept only if the new model has that many rows; otherwise every control is
    // cleared.
    followModel();
}

void DataLink::setNoRowNotice(const QString& notice) {
    m_noRowNotice = notice;
    showCurrentRow();
}

void DataLink::addMapping(QWidget* control, const QString& fieldName) {
    // The tooltip is captured now, before showRowIn can replace it with the no-row notice, so that
    // showRowIn can put it back later.
    m_mappings.push_back({control, fieldName, control->toolTip()});
    if (auto* memo = qobject_cast<DBMemo*>(control)) {
        connect(memo, &DBMemo::edited, this,
                [this, memo, fieldName] { takeEdit(memo, fieldName); });
        connect(memo, &DBMemo::cancelRequested, this, [this] {
            if (m_model) m_model->revert();
        });
    }
    // The error is only reported. The mapping is still kept, and its control shows an empty value
    // because fieldColumn gives -1.
    if (lacksField(m_model, fieldName))
        showErrorBox(
            QStringLiteral("%1: Field '%2' not found").arg(control->objectName(), fieldName));
    showRowIn(m_mappings.back());
}

void DataLink::addGrid(DBGrid* grid, const QString& fieldName) {
    m_grids.emplace_back(grid);
    grid->setSource(m_model, fieldName);
    grid->setCurrentRow(m_row);
    connect(grid, &DBGrid::rowPicked, this, &DataLink::rowPicked);
    connect(grid, &DBGrid::insertRequested, this, &DataLink::insertRequested);
    connect(grid, &DBGrid::deleteRequested, this, &DataLink::deleteRequested);
}

void DataLink::takeEdit(QWidget* control, const QString& fieldName) {
    const int column = fieldColumn(fieldName);
    if (!m_model || column < 0 || !takesTyping(fieldName)) return;
    // Reads the same user property that showRowIn writes, so no control type needs code of its own
    // here.
    const QMetaProperty property = control->metaObject()->userProperty();
    const QVariant typed = property.read(control);
    m_typingIn = control;  // the model's echo must not rewrite the control being typed in
    const bool taken = m_model->setData(m_model->index(m_row, column), typed, Qt::EditRole);
    m_typingIn = nullptr;
    // m_typingIn is already cleared, so the redraw below is not skipped for this control.
    if (taken) return;
    // Refused: the control shows the record as it is again.
    for (const Mapping& mapping : m_mappings)
        if (mapping.control == control) showRowIn(mapping);
}

int DataLink::fieldColumn(const QAbstractItemModel* model, const QString& fieldName) {
    if (model == nullptr) return -1;
    // Columns are matched by horizontal header text, ignoring case, and the first match wins: a
    // field named Title finds a header TITLE.
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString name = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        if (name.compare(fieldName, Qt::CaseInsensitive) == 0) return column;
    }
    return -1;
}

bool DataLink::lacksField(const QAbstractItemModel* model, const QString& fieldName) {
    return model != nullptr && model->columnCount() > 0 && fieldColumn(model, fieldName) < 0;
}

bool DataLink::takesTyping(const QString& fieldName) const {
    if (!m_model || m_model->columnCount() == 0 || m_row < 0) return false;
    const int column = fieldColumn(fieldName);
    // Without a column for the field, the answer rests on the current row alone. takeEdit still
    // refuses the edit, because it checks the column first.
    if (column < 0) return true;
    return m_model->flags(m_model->index(m_row, column)).testFlag(Qt::ItemIsEditable);
}

void DataLink::setCurrentRow(int row) {
    // Any row outside 0 to rowCount - 1 becomes -1: with five rows, both 5 and -3 leave no current
    // row.
    m_row = m_model && row >= 0 && row < m_model->rowCount() ? row : -1;
    showCurrentRow();
}

void DataLink::followModel() {
    // A row that still exists stays current even if its content changed; no other row is chosen in
    // place of a lost one.
    if (!m_model || m_row >= m_model->rowCount()) m_row = -1;
    showCurrentRow();
}

void DataLink::showCurrentRow() {
    for (const Mapping& mapping : m_mappings) showRowIn(mapping);
    for (const QPointer<DBGrid>& grid : m_grids)
        if (grid) grid->setCurrentRow(m_row);
}

void DataLink::showRowIn(const Mapping& mapping) {
    if (!mapping.control) return;
    if (auto* memo = qobject_cast<DBMemo*>(mapping.control.data())) {
        memo->setReadOnly(!takesTyping(mapping.fieldName));
        // Its own reason (a read-only collection) comes first.
        const bool noRow = m_row < 0 && m_model && m_model->columnCount() > 0;
        // The notice shows only when a model with fields is set but no row is current. Without a
        // model, the memo keeps the tooltip it was mapped with.
        memo->setToolTip(noRow && mapping.toolTip.isEmpty() ? m_noRowNotice : mapping.toolTip);
    }
    if (mapping.control == m_typingIn) return;
    QString value;
    if (m_model && m_row >= 0) {
        const int column = fieldColumn(mapping.fieldName);
        if (column >= 0)
            value = m_model->data(m_model->index(m_row, column), Qt::DisplayRole).toString();
    }
    const QMetaProperty property = mapping.control->metaObject()->userProperty();
    if (property.isValid()) property.write(mapping.control, value);
}

}  // namespace controls
