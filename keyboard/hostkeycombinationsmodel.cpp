/*
 * Serves the rows of an editable shortcut table to Qt views. Editing, clearing and resetting a
 * shortcut all go through setData, which compares the new sequence with the stored one, asks the
 * optional check and then emits dataChanged. Display texts are composed on request from the stored
 * sequence, the key names object and the host prefix, so a change of language or key names alters
 * no row; retranslate only tells the views to ask again.
 */
#include "keyboard/hostkeycombinationsmodel.h"

#include "keyboard/keynames.h"

#include <QDebug>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHostKeyCombinationsModel, "HostKeyCombinationsModel")

namespace {
constexpr int kNameColumn = 0;
constexpr int kShortcutColumn = 1;
constexpr int kColumnCount = 4;
// The prefix names the host key that is held with every shortcut.
const char* const kHostPrefix = QT_TRANSLATE_NOOP("HostKeyCombinationsModel", "Host");

// Leaves out untouched on failure. A QVariant holding a string also converts to a key sequence, so
// an editor may hand over text.
bool toKeySequence(const QVariant& value, QKeySequence& out)
{
    if (!value.isValid() || !value.canConvert<QKeySequence>())
        return false;
    out = value.value<QKeySequence>();
    return true;
}
} // namespace

HostKeyCombinationsModel::HostKeyCombinationsModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_prefix(QString::fromLatin1(kHostPrefix))
    , m_keyNames(std::make_shared<QtKeyNames>())
{
}

HostKeyCombinationsModel::~HostKeyCombinationsModel() = default;

int HostKeyCombinationsModel::addCombination(
    const QString& name, const QKeySequence& current, const QKeySequence& defaultSequence)
{
    // The size before the append is the new row's index. The append has to stay between the begin
    // and end calls, or views would work with a row count that they were not told about.
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(Row { name, current, defaultSequence });
    endInsertRows();
    return row;
}

void HostKeyCombinationsModel::clearShortcut(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const QModelIndex cell = index(row, kShortcutColumn);
    // setData also returns false when the shortcut is already empty or the check refuses the empty
    // sequence, so this message can appear without an error.
    if (!setData(cell, QVariant::fromValue(QKeySequence()), Qt::EditRole))
        qCDebug(lcHostKeyCombinationsModel).nospace()
            << "clearShortcut" << ": failed to clear shortcut value at row " << cell;
}

void HostKeyCombinationsModel::resetShortcutToDefault(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const QModelIndex cell = index(row, kShortcutColumn);
    // The default passes through the same check as a typed sequence and can be refused; a row that
    // already has its default is left alone and logged here.
    if (!setData(cell, QVariant::fromValue(m_rows[row].defaultSequence), Qt::EditRole))
        qCDebug(lcHostKeyCombinationsModel).nospace()
            << "resetShortcutToDefault" << ": failed to reset shortcut value at row " << cell;
}

void HostKeyCombinationsModel::setSequenceCheck(SequenceCheck check)
{
    // An empty function switches the check off. Sequences already stored are not checked again.
    m_sequenceCheck = std::move(check);
}

void HostKeyCombinationsModel::setKeyNames(std::shared_ptr<const IKeyNames> keyNames)
{
    // sequenceText uses the pointer without a test, so a null one is ignored and the names set
    // before stay in use.
    if (!keyNames)
        return;
    m_keyNames = std::move(keyNames);
    retranslate();
}

QString HostKeyCombinationsModel::sequenceText(const QKeySequence& sequence) const
{
    return m_keyNames->sequenceText(sequence);
}

void HostKeyCombinationsModel::retranslate()
{
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
    // One cell at a time: listeners handle single-cell changes only.
    for (int row = 0; row < m_rows.size(); ++row) {
        const QModelIndex cell = index(row, kShortcutColumn);
        emit dataChanged(cell, cell, { Qt::DisplayRole, Qt::ToolTipRole });
    }
}

int HostKeyCombinationsModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a cell has no children, so a valid parent must give 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int HostKeyCombinationsModel::columnCount(const QModelIndex&) const
{
    return kColumnCount;
}

Qt::ItemFlags HostKeyCombinationsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Views cannot select or edit a name, although setData accepts a new one from code.
    if (index.column() == kNameColumn)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

// The model is compared too, because an index from a proxy model numbers its rows in that proxy's
// order and would pick the wrong row here.
bool HostKeyCombinationsModel::isRow(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this && index.row() >= 0 && index.row() < m_rows.size();
}

QString HostKeyCombinationsModel::shortcutText(const Row& row) const
{
    if (row.current.isEmpty())
        return QString();
    const QString text = sequenceText(row.current);
    if (m_prefix.isEmpty())
        return text;
    // The member holds the untranslated prefix and is translated at each call, so a new language
    // shows at the next repaint. With key text "F" the untranslated result is "Host + F". The
    // two-argument arg fills both places in one pass, so a percent sign in the prefix is not taken
    // for a placeholder.
    return QStringLiteral("%1 + %2").arg(tr(m_prefix.toUtf8().constData()), text);
}

QString HostKeyCombinationsModel::toolTip(const Row& row) const
{
    // Sequences appear here without the host prefix, unlike in the cell itself.
    const auto shown = [this](const QKeySequence& sequence) {
        return sequence.isEmpty() ? tr("<none>") : sequenceText(sequence);
    };
    return tr("Double click to edit\n\nCurrent: %1\nDefault: %2").arg(shown(row.current), shown(row.defaultSequence));
}

QVariant HostKeyCombinationsModel::data(const QModelIndex& index, int role) const
{
    if (!isRow(index))
        return QVariant();
    const Row& row = m_rows[index.row()];
    if (index.column() == kNameColumn) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return row.name;
        return QVariant();
    }
    if (index.column() != kShortcutColumn)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: return shortcutText(row);
    // Editors get the sequence itself, not the prefixed display text, so what they read can be
    // handed back to setData.
    case Qt::EditRole: return QVariant::fromValue(row.current);
    case Qt::ToolTipRole: return toolTip(row);
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case DefaultSequenceRole: return QVariant::fromValue(row.defaultSequence);
    default: return QVariant();
    }
}

// Returns true only when a stored value has changed. An equal value returns false without a
// signal, which keeps views from repainting for nothing.
bool HostKeyCombinationsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isRow(index))
        return false;
    Row& row = m_rows[index.row()];
    if (index.column() == kNameColumn && role == Qt::EditRole) {
        const QString name = value.toString();
        if (name == row.name)
            return false;
        row.name = name;
        emit dataChanged(index, index, { Qt::EditRole, Qt::DisplayRole });
        return true;
    }
    if (index.column() != kShortcutColumn)
        return false;
    QKeySequence sequence;
    if (!toKeySequence(value, sequence))
        return false;
    if (role == Qt::EditRole) {
        if (sequence == row.current)
            return false;
        // The check is asked only about a real change, and before the row is written.
        if (m_sequenceCheck && !m_sequenceCheck(index.row(), sequence))
            return false;
        row.current = sequence;
        emit dataChanged(index, index, { Qt::EditRole, Qt::DisplayRole });
        return true;
    }
    if (role == DefaultSequenceRole) {
        if (sequence == row.defaultSequence)
            return false;
        row.defaultSequence = sequence;
        // The tool tip quotes the default sequence, so it has to be fetched again along with the
        // role itself.
        emit dataChanged(index, index, { DefaultSequenceRole, Qt::ToolTipRole });
        return true;
    }
    return false;
}

QVariant HostKeyCombinationsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole) {
        if (section == kNameColumn)
            return tr("Name");
        if (section == kShortcutColumn)
            return tr("Shortcut");
        // Columns 2 and 3 exist in the header but have no title.
        return QVariant();
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            section == kNameColumn ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter) : Qt::Alignment(Qt::AlignCenter));
    return QVariant();
}
