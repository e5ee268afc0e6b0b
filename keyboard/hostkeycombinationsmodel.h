#pragma once

#include <QAbstractTableModel>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class IKeyNames;

// The host-key shortcuts of the preferences dialog: one row per action with its name, current and
// default key sequence. Columns: 0 name, 1 shortcut, 2 and 3 hold the owner's buttons.
class HostKeyCombinationsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int DefaultSequenceRole = Qt::UserRole + 1;

    // Decides whether a row may take a new current sequence; a refused sequence leaves the row as
    // it was and setData reports no change.
    using SequenceCheck = std::function<bool(int row, const QKeySequence& sequence)>;

    explicit HostKeyCombinationsModel(QObject* parent = nullptr);
    ~HostKeyCombinationsModel() override;

    int addCombination(const QString& name, const QKeySequence& current, const QKeySequence& defaultSequence);
    void clearShortcut(int row);
    void resetShortcutToDefault(int row);

    void setSequenceCheck(SequenceCheck check);
    void setKeyNames(std::shared_ptr<const IKeyNames> keyNames);
    QString sequenceText(const QKeySequence& sequence) const;
    // Announces the translated texts (headers, prefix, tool tips) again after a language change.
    void retranslate();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row
    {
        QString name;
        QKeySequence current;
        QKeySequence defaultSequence;
    };

    bool isRow(const QModelIndex& index) const;
    QString shortcutText(const Row& row) const;
    QString toolTip(const Row& row) const;

    QList<Row> m_rows;
    QString m_prefix;
    SequenceCheck m_sequenceCheck;
    std::shared_ptr<const IKeyNames> m_keyNames;
};
