#pragma once

#include <QStyledItemDelegate>

// Edits a shortcut cell with a key-sequence editor that keeps one key combination and commits when
// it loses the focus.
class ShortcutDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ShortcutDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
