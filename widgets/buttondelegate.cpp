/*
 * Makes a push button as the editor of a cell and reports its clicks through buttonClicked with
 * the cell's index. A new button takes the stored style sheet, and an open one gets later sheets
 * through styleSheetChanged.
 */
#include "widgets/buttondelegate.h"

#include <QPersistentModelIndex>
#include <QPushButton>

namespace {

// The space between a cell's edges and its button.
constexpr int kInsetX = 20;
constexpr int kInsetY = 4;

} // namespace

ButtonDelegate::ButtonDelegate(const QString& text, const QIcon& icon, const QString& toolTip, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_text(text)
    , m_icon(icon)
    , m_toolTip(toolTip)
{
}

void ButtonDelegate::setStyleSheet(const QString& styleSheet)
{
    if (styleSheet == m_styleSheet)
        return;
    m_styleSheet = styleSheet;
    emit styleSheetChanged(m_styleSheet);
}

QWidget* ButtonDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* button = new QPushButton(m_icon, m_text, parent);
    // A click then leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    if (!m_styleSheet.isEmpty())
        button->setStyleSheet(m_styleSheet);
    if (!m_toolTip.isEmpty())
        button->setToolTip(m_toolTip);
    connect(this, &ButtonDelegate::styleSheetChanged, button, &QWidget::setStyleSheet);
    // The row may be gone by the time the button is clicked.
    auto* self = const_cast<ButtonDelegate*>(this);
    const QPersistentModelIndex persistent(index);
    // The button is the connection's context, so the connection ends with it; the captured
    // delegate must outlive the button.
    connect(button, &QPushButton::clicked, button, [self, persistent] {
        if (persistent.isValid())
            emit self->buttonClicked(persistent);
    });
    return button;
}

void ButtonDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // A 100 by 30 cell at 0,0 gives a 60 by 22 button at 20,4.
    editor->setGeometry(option.rect.adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY));
}

int ButtonDelegate::cellWidth(const QWidget* editor)
{
    // Adds back both side insets: a hint of 80 needs a cell of 120.
    return editor->sizeHint().width() + 2 * kInsetX;
}
