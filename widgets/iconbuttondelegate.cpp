/*
 * Creates a button for an edited cell from the texts kept at construction and reports its clicks
 * as buttonClicked with the cell's index. Colours arrive later through colorChanged, so an
 * emission made before an editor exists does not reach that editor.
 */
#include "widgets/iconbuttondelegate.h"

#include <QPersistentModelIndex>

IconButtonDelegate::IconButtonDelegate(
    const QString& text, const QString& iconPath, const QString& toolTip, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_text(text)
    , m_iconPath(iconPath)
    , m_toolTip(toolTip)
{
}

QWidget* IconButtonDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* button = new IconButton(parent);
    if (!m_toolTip.isEmpty())
        button->setToolTip(m_toolTip);
    if (!m_iconPath.isEmpty())
        button->setIconPath(m_iconPath, ControlState::Any);
    if (!m_text.isEmpty())
        button->setText(m_text);
    connect(this, &IconButtonDelegate::colorChanged, button, &IconButton::setIconColor);
    // The row may be gone by the time the button is clicked.
    auto* self = const_cast<IconButtonDelegate*>(this);
    // A persistent index follows its row: with a row above removed, a button made for row 3
    // reports row 2.
    const QPersistentModelIndex persistent(index);
    connect(button, &IconButton::clicked, button, [self, persistent] {
        if (persistent.isValid())
            emit self->buttonClicked(persistent);
    });
    return button;
}

void IconButtonDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Leaves a 4 pixel border, so a 100 by 30 cell gets a 92 by 22 button.
    editor->setGeometry(option.rect.adjusted(4, 4, -4, -4));
}
