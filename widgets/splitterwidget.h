#pragma once

#include "theme/themedobject.h"

#include <QSplitter>

class SplitterHandle;

// A two-pane splitter whose handle collapses the first pane with one click and restores it to the
// width it last had with the next.
class SplitterWidget : public QSplitter, public ThemedObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultFirstPaneWidth = 350;

    explicit SplitterWidget(ThemeController& theme, QWidget* parent = nullptr);
    SplitterWidget(Qt::Orientation orientation, ThemeController& theme, QWidget* parent = nullptr);

    void setStartCollapsed(bool collapsed);
    bool isCollapsed() const;
    void setCollapsed(bool collapsed);
    void toggleCollapsed();
    SplitterHandle* collapseHandle() const { return m_handle; }
    int firstPaneWidth() const { return m_firstPaneWidth; }

    void applyTheme() override;

protected:
    QSplitterHandle* createHandle() override;
    void showEvent(QShowEvent* event) override;

private:
    void updateHandle();
    void onSplitterMoved(int position);

    SplitterHandle* m_handle = nullptr;
    int m_firstPaneWidth = kDefaultFirstPaneWidth;
    bool m_startCollapsed = false;
    bool m_firstShowPending = true;
};
