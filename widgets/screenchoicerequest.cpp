#include "widgets/screenchoicerequest.h"

#include "widgets/idialogfactory.h"

#include <QAbstractListModel>

void answerScreenChoiceRequest(IDialogFactory& factory, IScreenChoiceRequest& request)
{
    QAbstractListModel* screens = request.screensModel();
    const std::unique_ptr<IScreenChoosingDialog> dialog
        = factory.createScreenChoosingDialog(DialogParent::DefaultParent, screens, nullptr);
    // The row is read now: the model may have changed while the dialog was open.
    const QModelIndex chosen
        = dialog->exec() && screens ? screens->index(dialog->selectedScreenIndex(), 0) : QModelIndex();
    // Accepting an empty list selects nothing: the request is refused rather than left open.
    if (chosen.isValid())
        request.selectScreen(chosen);
    else
        request.cancel();
}
