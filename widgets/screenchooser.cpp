#include "widgets/screenchooser.h"

#include "widgets/idialogfactory.h"

#include <QAbstractListModel>

std::optional<int> chooseScreen(IDialogFactory& factory, QAbstractListModel* screens)
{
    const std::unique_ptr<IScreenChoosingDialog> dialog
        = factory.createScreenChoosingDialog(DialogParent::DefaultParent, screens, nullptr);
    if (!dialog || !dialog->exec() || !screens)
        return std::nullopt;
    // The row is read now: the model may have changed while the dialog was open. Accepting an empty
    // list chooses nothing, so the request is refused rather than left open.
    const int row = dialog->selectedScreenIndex();
    if (!screens->index(row, 0).isValid())
        return std::nullopt;
    return row;
}
