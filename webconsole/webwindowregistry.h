#pragma once

#include <QLoggingCategory>
#include <QObject>

#include <set>

class QWidget;

Q_DECLARE_LOGGING_CATEGORY(lcWebWindowRegistry)

// The open web windows. Tells its owner when the focus, the activation or the state of any of them
// changes; it watches the windows but does not own them.
class WebWindowRegistry : public QObject
{
    Q_OBJECT

public:
    explicit WebWindowRegistry(QObject* parent = nullptr);
    ~WebWindowRegistry() override;

    bool registerWindow(QWidget* window);
    bool unregisterWindow(QWidget* window);
    const std::set<QWidget*>& windows() const { return m_windows; }
    // Closes and deletes every registered window at once, so that no page outlives the profile
    // that the caller is about to delete.
    void closeAll();

signals:
    void windowFocusChanged();
    void windowStateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onWindowDestroyed(QWidget* window);

    std::set<QWidget*> m_windows;
};
