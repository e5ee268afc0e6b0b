#pragma once

#include <optional>

class IDialogFactory;
class QAbstractListModel;

// Asks the user, over the main window, which of a page's offered screens to share: the chosen row,
// or nothing when the dialog was cancelled or no screen was chosen. The dialog is gone when this
// returns. It has the shape of the console page's screen chooser.
std::optional<int> chooseScreen(IDialogFactory& factory, QAbstractListModel* screens);
