#pragma once

class QAbstractListModel;
class QModelIndex;

// A page's request to share a screen, as the page answers it: one of the offered screens, or none.
// The web engine of this platform raises no such request yet; the page's handler works on this
// interface so that it is ready for one.
class DesktopMediaRequest
{
public:
    virtual ~DesktopMediaRequest() = default;
    virtual QAbstractListModel* screensModel() const = 0;
    virtual void selectScreen(const QModelIndex& index) = 0;
    virtual void cancel() = 0;
};
