/*
 * Lets a user edit a shortcut in an item view by typing it. The editor is filled from the model's
 * edit role and the typed sequence goes back through the same role. The delegate is also the
 * editor's event filter: it drops further keys once one combination is in, and ends the edit when
 * the focus leaves. That state is a property on the editor itself, so a new editor starts without
 * it and the delegate keeps nothing between edits.
 */
#include "keyboard/shortcutdelegate.h"

#include <QDebug>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcShortcutDelegate, "ShortcutDelegate")

ShortcutDelegate::ShortcutDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

namespace {
// Set on an editor once it holds the combination typed into it.
const char* const kHasCombination = "hasCombination";

// A key that Qt cannot name counts as a modifier here, so pressing one does not use up the single
// combination.
bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_AltGr || key == Qt::Key_unknown;
}
} // namespace

QWidget* ShortcutDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QKeySequenceEdit(parent);
    editor->setClearButtonEnabled(false);
    // The cast is needed because this method is const while an event filter must be a mutable
    // object.
    editor->installEventFilter(const_cast<ShortcutDelegate*>(this));
    return editor;
}

bool ShortcutDelegate::eventFilter(QObject* watched, QEvent* event)
{
    auto* editor = qobject_cast<QKeySequenceEdit*>(watched);
    if (!editor)
        return QStyledItemDelegate::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        // This Qt cannot limit the editor to one combination: keys after the first one are dropped.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (!isModifierKey(key)) {
            // Returning true swallows the key press before the editor sees it: Ctrl+K followed by
            // Ctrl+L leaves Ctrl+K.
            if (editor->property(kHasCombination).toBool())
                return true;
            editor->setProperty(kHasCombination, true);
        }
    }
    if (event->type() == QEvent::FocusOut) {
        // Committed here once; the standard filter would commit and close a second time.
        emit commitData(editor);
        // Closing comes after the commit, because the view reads the editor's value while handling
        // commitData.
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        return false;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

void ShortcutDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* sequenceEdit = qobject_cast<QKeySequenceEdit*>(editor);
    if (!sequenceEdit)
        return;
    const QVariant value = index.model() ? index.model()->data(index, Qt::EditRole) : QVariant();
    if (!value.isValid() || !value.canConvert<QKeySequence>()) {
        qCWarning(lcShortcutDelegate).nospace()
            << "setEditorData" << ": Could not convert value to QKeySequence, this should not happen.";
        return;
    }
    const QKeySequence sequence = value.value<QKeySequence>();
    // The property is not set here, so an editor showing a stored shortcut still accepts one new
    // combination.
    sequenceEdit->setKeySequence(sequence);
    qCDebug(lcShortcutDelegate).nospace().noquote()
        << "setEditorData" << ": set from EditRole: " << sequence.toString(QKeySequence::NativeText);
}

void ShortcutDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* sequenceEdit = qobject_cast<QKeySequenceEdit*>(editor);
    if (!sequenceEdit || !model)
        return;
    const QKeySequence sequence = sequenceEdit->keySequence();
    model->setData(index, QVariant::fromValue(sequence), Qt::EditRole);
    qCWarning(lcShortcutDelegate).nospace().noquote()
        << "setModelData" << ": new shortcut sequence: " << sequence.toString(QKeySequence::NativeText);
}

void ShortcutDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Leaves two pixels free on each side: a cell of 100 by 30 holds an editor of 96 by 26.
    editor->setGeometry(option.rect.adjusted(2, 2, -2, -2));
}
