/*
 * Builds the widget tree of a loading panel in code: a one-cell grid on the panel, the container
 * in it, and a column of logo row, spinner and label row inside the container. The caller creates
 * the spinner and passes it in, which lets panels with different spinners share the form. The
 * returned struct holds plain pointers; the widgets belong to their Qt parents and live as long as
 * the panel.
 */
#include "widgets/loadingpanelform.h"

#include "widgets/panelstyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace {
// Used in pairs, one on either side of a widget, so that the row stays centred. The width is a
// preferred size and may shrink or grow; the layout takes ownership of the item.
QSpacerItem* sideSpacer(int width)
{
    return new QSpacerItem(width, 20, QSizePolicy::Preferred, QSizePolicy::Minimum);
}
} // namespace

LoadingPanelForm LoadingPanelForm::build(QWidget* panel, QWidget* spinner, const Metrics& metrics)
{
    LoadingPanelForm form;
    panel->resize(915, 606);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    panel->setFont(QFont(QStringLiteral("Lato"), 10));

    auto* gridLayout = new QGridLayout(panel);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    form.containerWidget = new QWidget(panel);
    form.containerWidget->setObjectName(QStringLiteral("containerWidget"));
    // Maximum in both directions stops the container growing past its size hint, so the grid cell
    // centres it instead of stretching it over the panel.
    form.containerWidget->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    PanelStyle::setWhiteContainerPalette(form.containerWidget);
    gridLayout->addWidget(form.containerWidget, 0, 0);

    auto* verticalLayout = new QVBoxLayout(form.containerWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(metrics.spacing);
    verticalLayout->setContentsMargins(metrics.margin, metrics.margin, metrics.margin, metrics.margin);

    auto* logoLayout = new QHBoxLayout;
    logoLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    logoLayout->addItem(sideSpacer(metrics.logoSideSpace));
    form.logoWidget = new QSvgWidget(form.containerWidget);
    form.logoWidget->setObjectName(QStringLiteral("logoWidget"));
    form.logoWidget->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    logoLayout->addWidget(form.logoWidget);
    logoLayout->addItem(sideSpacer(metrics.logoSideSpace));
    verticalLayout->addLayout(logoLayout);

    spinner->setObjectName(QStringLiteral("spinnerWidget"));
    spinner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    spinner->setMinimumSize(110, 110);
    // Adding the spinner to the container's layout also makes the container its parent, so it may
    // arrive without one.
    verticalLayout->addWidget(spinner);

    auto* labelLayout = new QHBoxLayout;
    labelLayout->setObjectName(QStringLiteral("horizontalLayout"));
    labelLayout->addItem(sideSpacer(metrics.labelSideSpace));
    form.loadingLabel = new QLabel(form.containerWidget);
    form.loadingLabel->setObjectName(QStringLiteral("loadingLabel"));
    form.loadingLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    PanelStyle::setTextPalette(form.loadingLabel);
    labelLayout->addWidget(form.loadingLabel);
    labelLayout->addItem(sideSpacer(metrics.labelSideSpace));
    verticalLayout->addLayout(labelLayout);

    // Without this attribute a QWidget subclass does not paint a background given by a style
    // sheet.
    panel->setAttribute(Qt::WA_StyledBackground);
    form.logoWidget->setAttribute(Qt::WA_NoSystemBackground);
    PanelStyle::addDropShadow(form.containerWidget);
    return form;
}
