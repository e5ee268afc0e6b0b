#pragma once

class IDialogFactory;
class QAbstractListModel;
class QModelIndex;

// A web page's request to capture a screen, as the screen choice answers it: the screens on offer,
// and the two answers. The web engine of this Qt has no such request; the page adapts it when it does.
class IScreenChoiceRequest
{
public:
    virtual ~IScreenChoiceRequest() = default;
    virtual QAbstractListModel* screensModel() const = 0;
    virtual void selectScreen(const QModelIndex& index) = 0;
    virtual void cancel() = 0;
};

// Asks the user which screen to share, over the main window, and answers the request. The dialog is
// gone when this returns.
void answerScreenChoiceRequest(IDialogFactory& factory, IScreenChoiceRequest& request);
