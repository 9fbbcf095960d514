/*
 * Presents a ClientDataSet to Qt views by registering the model as the data set's listener and
 * turning each notification into the matching begin/end model signal. Attaching, detaching and the
 * data set's own destruction all run inside a model reset, and structureChanged is called between
 * its begin and end so that subclasses can rebuild whatever they derive from the fields.
 */
#include "common/datasetmodel.h"

namespace zerda {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

DataSetModel::~DataSetModel() {
    // Unregisters so that the data set stops calling back into a model that no longer exists.
    if (m_dataSet)
        m_dataSet->removeListener(this);
}

void DataSetModel::setDataSet(ClientDataSet* dataSet) {
    // Attaching the same data set again does nothing: there is no reset and no second registration
    // as a listener.
    if (dataSet == m_dataSet)
        return;
    // The reset wraps the whole swap, so views let go of the old rows before the pointer changes.
    beginResetModel();
    if (m_dataSet)
        m_dataSet->removeListener(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addListener(this);
    structureChanged();
    endResetModel();
}

// The data set is already going away, so the pointer is dropped without calling removeListener on
// it.
void DataSetModel::dataSetDestroyed() {
    beginResetModel();
    m_dataSet = nullptr;
    structureChanged();
    endResetModel();
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    // An inactive data set shows no rows but keeps its columns, so the header still names the
    // fields.
    if (parent.isValid() || !m_dataSet || !m_dataSet->Active())
        return 0;
    return int(m_dataSet->RecordCount());
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_dataSet)
        return 0;
    return m_dataSet->FieldCount();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    // Bounds are checked against the data set itself: while its controls are disabled the view
    // may still ask for rows it knew before.
    if (!m_dataSet || !index.isValid())
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return m_dataSet->displayText(index.row(), index.column());
        case RawValueRole:
        case Qt::EditRole:
            return m_dataSet->cell(index.row(), index.column());
        case FieldNameRole:
            return index.column() < m_dataSet->FieldCount()
                       ? QVariant(m_dataSet->fieldInfo(index.column()).name)
                       : QVariant();
        default:
            return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return {};  // a narrow row indicator
    if (!m_dataSet || orientation != Qt::Horizontal || role != Qt::DisplayRole ||
        section >= m_dataSet->FieldCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_dataSet->fieldInfo(section).name;
}

void DataSetModel::rowChanged(qsizetype row) {
    // Covers the whole row from the first column to the last; with no columns, columnCount() - 1
    // is -1 and the range becomes 0..0.
    Q_EMIT dataChanged(index(int(row), 0), index(int(row), std::max(0, columnCount() - 1)));
}

}  // namespace zerda
