#pragma once

#include <QIcon>
#include <QModelIndex>
#include <QStyledItemDelegate>

// Puts a QPushButton into each cell it edits; open editors follow later style-sheet changes.
class ButtonDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    ButtonDelegate(const QString& text, const QIcon& icon, const QString& toolTip, QObject* parent = nullptr);

    void setStyleSheet(const QString& styleSheet);
    // The width a cell needs to show this editor whole.
    static int cellWidth(const QWidget* editor);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    void buttonClicked(const QModelIndex& index);
    void styleSheetChanged(const QString& styleSheet);

private:
    QString m_text;
    QIcon m_icon;
    QString m_toolTip;
    QString m_styleSheet;
};
