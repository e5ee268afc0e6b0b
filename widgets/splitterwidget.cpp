#include "widgets/splitterwidget.h"

#include "theme/themekey.h"
#include "widgets/splitterhandle.h"

#include <QTimer>

SplitterWidget::SplitterWidget(ThemeController& theme, QWidget* parent)
    : SplitterWidget(Qt::Horizontal, theme, parent)
{
}

SplitterWidget::SplitterWidget(Qt::Orientation orientation, ThemeController& theme, QWidget* parent)
    : QSplitter(orientation, parent)
    , ThemedObject(theme)
{
    connect(this, &QSplitter::splitterMoved, this, &SplitterWidget::onSplitterMoved, Qt::DirectConnection);
}

void SplitterWidget::setStartCollapsed(bool collapsed)
{
    m_startCollapsed = collapsed;
}

bool SplitterWidget::isCollapsed() const
{
    const QList<int> paneSizes = sizes();
    return !paneSizes.isEmpty() && paneSizes.first() == 0;
}

void SplitterWidget::setCollapsed(bool collapsed)
{
    // The handle takes its width out of the panes' room; sizes that add up to more are scaled
    // down, and the restored pane would come back narrower than it was.
    const int room = width() - handleWidth();
    if (collapsed)
        setSizes({ 0, room });
    else
        setSizes({ m_firstPaneWidth, room - m_firstPaneWidth });
}

void SplitterWidget::toggleCollapsed()
{
    setCollapsed(!isCollapsed());
    updateHandle();
}

void SplitterWidget::updateHandle()
{
    if (m_handle)
        m_handle->setCollapsed(isCollapsed());
}

void SplitterWidget::onSplitterMoved(int position)
{
    // A drag to 0 keeps the width that a later restore goes back to.
    if (position > 0)
        m_firstPaneWidth = position;
    updateHandle();
}

QSplitterHandle* SplitterWidget::createHandle()
{
    if (!themeController)
        return QSplitter::createHandle();
    m_handle = new SplitterHandle(orientation(), *themeController, this);
    connect(m_handle, &SplitterHandle::clicked, this, &SplitterWidget::toggleCollapsed);
    return m_handle;
}

void SplitterWidget::showEvent(QShowEvent* event)
{
    if (m_firstShowPending) {
        m_firstShowPending = false;
        QTimer::singleShot(1, this, [this] {
            setCollapsed(m_startCollapsed);
            updateHandle();
        });
    }
    QSplitter::showEvent(event);
}

void SplitterWidget::applyTheme()
{
    if (!themeController)
        return;
    setHandleWidth(themeController->size(ThemeKey::SideBarSplitterHandlerWidth));
    update();
}
