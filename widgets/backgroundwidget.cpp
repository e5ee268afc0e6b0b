/*
 * applyTheme loads the theme's asset as an SVG renderer or as a brush, and paintEvent draws
 * whichever the variant holds. Before the first applyTheme that is a default brush, which paints
 * nothing.
 */
#include "widgets/backgroundwidget.h"

#include "core/utils.h"
#include "theme/themekey.h"
#include "widgets/layouts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

BackgroundWidget::BackgroundWidget(ThemeController& theme, QWidget* parent)
    : QWidget(parent)
    , ThemedObject(theme)
{
    setLayout(createZeroMarginHBoxLayout());
}

// Defined where QSvgRenderer is complete, as the variant may have to delete one.
BackgroundWidget::~BackgroundWidget() = default;

bool BackgroundWidget::hasSvgBackground() const
{
    return std::holds_alternative<std::unique_ptr<QSvgRenderer>>(m_background);
}

void BackgroundWidget::applyTheme()
{
    if (!themeController)
        return;
    const QString path = themeController->builtInAsset(ThemeKey::BackgroundWidgetBackgroundImage);
    // The file name's ending alone decides the kind, in either letter case.
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        m_background = std::make_unique<QSvgRenderer>(path);
    else
        m_background = QBrush(QPixmap(path));
    update();
}

void BackgroundWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (const auto* renderer = std::get_if<std::unique_ptr<QSvgRenderer>>(&m_background)) {
        // An SVG that failed to load leaves the page unpainted; there is no fallback to a brush.
        if (*renderer && (*renderer)->isValid())
            (*renderer)->render(&painter, Utils::fitRect((*renderer)->viewBoxF(), QRectF(rect())));
    } else {
        painter.fillRect(rect(), std::get<QBrush>(m_background));
    }
}
