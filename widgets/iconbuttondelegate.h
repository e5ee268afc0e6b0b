#pragma once

#include "widgets/iconbutton.h"

#include <QColor>
#include <QModelIndex>
#include <QStyledItemDelegate>

// Puts an IconButton into each cell it edits; the owner opens its editors as persistent editors.
class IconButtonDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    IconButtonDelegate(const QString& text, const QString& iconPath, const QString& toolTip, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    void buttonClicked(const QModelIndex& index);
    // Emitted by the owner on each theme application; every editor takes the colour as its icon colour.
    void colorChanged(const QColor& color, ControlState state);

private:
    QString m_text;
    QString m_iconPath;
    QString m_toolTip;
};
