/*
 * Builds a centred panel with an image, a message and a retry button, and keeps the message in
 * step with the reason, the language and the theme. The constructor creates the widgets and fills
 * in the texts; setReason stores the reason and status and goes through retranslate, which asks
 * reasonText for the sentence. Because both values are kept, a later language change rebuilds the
 * same message. applyTheme sets colours, style sheets and the image, and leaves the texts alone.
 * The button's release is passed on as tryAgainPressed; the retry itself is up to the receiver.
 */
#include "widgets/styledmessagewidget.h"

#include "core/utils.h"
#include "theme/themekey.h"
#include "widgets/panelstyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QSvgWidget>
#include <QVBoxLayout>

// Holds the widgets that later calls touch; their Qt parents own them, so the Form only points at
// them.
struct StyledMessageWidget::Form
{
    QWidget* containerWidget = nullptr;
    QSvgWidget* iconWidget = nullptr;
    QLabel* middleTextLabel = nullptr;
    QPushButton* tryAgainButton = nullptr;
};

StyledMessageWidget::StyledMessageWidget(ThemeController& theme, LanguageController& language, QWidget* parent)
    : QWidget(parent)
    , ThemedObject(theme)
    , LocalizedObject(&language)
    , m_form(std::make_unique<Form>())
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("StyledMessageWidget"));
    resize(991, 621);

    auto* gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_form->containerWidget = new QWidget(this);
    m_form->containerWidget->setObjectName(QStringLiteral("containerWidget"));
    // Maximum lets the panel take no more than its size hint, so it stays a box inside the window
    // instead of filling it.
    m_form->containerWidget->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    PanelStyle::setWhiteContainerPalette(m_form->containerWidget);
    gridLayout->addWidget(m_form->containerWidget, 2, 1);
    gridLayout->addItem(new QSpacerItem(0, 20, QSizePolicy::Maximum, QSizePolicy::Minimum), 2, 0);
    gridLayout->addItem(new QSpacerItem(0, 20, QSizePolicy::Maximum, QSizePolicy::Minimum), 2, 2);
    gridLayout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Maximum), 0, 1);
    gridLayout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Maximum), 5, 1);

    auto* verticalLayout = new QVBoxLayout(m_form->containerWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(32);
    verticalLayout->setContentsMargins(24, 24, 24, 24);

    auto* iconLayout = new QHBoxLayout;
    iconLayout->setObjectName(QStringLiteral("iconLayout"));
    // Equal spacers on both sides keep the fixed 100-pixel image in the middle; with their 80
    // pixels each the row asks for at least 260.
    iconLayout->addItem(new QSpacerItem(80, 20, QSizePolicy::Preferred, QSizePolicy::Minimum));
    m_form->iconWidget = new QSvgWidget(m_form->containerWidget);
    m_form->iconWidget->setObjectName(QStringLiteral("iconWidget"));
    m_form->iconWidget->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    m_form->iconWidget->setFixedSize(100, 100);
    iconLayout->addWidget(m_form->iconWidget);
    iconLayout->addItem(new QSpacerItem(80, 20, QSizePolicy::Preferred, QSizePolicy::Minimum));
    verticalLayout->addLayout(iconLayout);

    m_form->middleTextLabel = new QLabel(m_form->containerWidget);
    m_form->middleTextLabel->setObjectName(QStringLiteral("middleTextLabel"));
    PanelStyle::setTextPalette(m_form->middleTextLabel);
    m_form->middleTextLabel->setFont(QFont(QStringLiteral("Lato"), 10));
    m_form->middleTextLabel->setAlignment(Qt::AlignCenter);
    m_form->middleTextLabel->setWordWrap(true);
    // Shows the message literally: characters that look like markup, in a translation for example,
    // are not interpreted.
    m_form->middleTextLabel->setTextFormat(Qt::PlainText);
    verticalLayout->addWidget(m_form->middleTextLabel);

    auto* buttonLayout = new QHBoxLayout;
    buttonLayout->setObjectName(QStringLiteral("buttonLayout"));
    buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_form->tryAgainButton = new QPushButton(m_form->containerWidget);
    m_form->tryAgainButton->setObjectName(QStringLiteral("tryAgainButton"));
    m_form->tryAgainButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_form->tryAgainButton->setMinimumHeight(32);
    m_form->tryAgainButton->setAutoFillBackground(false);
    // Inside a dialog a push button is an auto-default one unless told otherwise, and Enter could
    // then press it.
    m_form->tryAgainButton->setAutoDefault(false);
    m_form->tryAgainButton->setDefault(false);
    m_form->tryAgainButton->setFlat(false);
    buttonLayout->addWidget(m_form->tryAgainButton);
    buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(buttonLayout);

    // Needs the label and the button to exist. m_reason still has its initial value, so the
    // network sentence is shown until setReason is called.
    retranslate();
    setAttribute(Qt::WA_StyledBackground);
    PanelStyle::addDropShadow(m_form->containerWidget);
    // Released, not clicked: a release by keyboard counts as well.
    connect(m_form->tryAgainButton, &QPushButton::released, this, &StyledMessageWidget::tryAgainPressed);
}

StyledMessageWidget::~StyledMessageWidget() = default;

void StyledMessageWidget::applyTheme()
{
    if (!themeController)
        return;
    // A theme's button style may leave the background to ButtonBackground through "%1", or bring
    // its own colours: only a placeholder is filled.
    QString buttonStyle = themeController->style(ThemeKey::Button);
    // Calling arg on a string without a placeholder would also make Qt print a warning.
    if (buttonStyle.contains(QLatin1String("%1")))
        buttonStyle = buttonStyle.arg(Utils::colorToCss(themeController->color(ThemeKey::ButtonBackground)));
    m_form->tryAgainButton->setStyleSheet(buttonStyle);
    m_form->iconWidget->load(themeController->builtInAsset(ThemeKey::ErrorScreenAvatar));
    // Keeps Qt from filling the area behind the image, so the panel shows through its transparent
    // parts.
    m_form->iconWidget->setAttribute(Qt::WA_NoSystemBackground);
    // A container's style sheet reaches its children too; the sheets set on the button and the
    // label themselves take precedence over it.
    m_form->containerWidget->setStyleSheet(themeController->style(ThemeKey::WidgetContainer));
    m_form->middleTextLabel->setStyleSheet(
        QStringLiteral("\n                color: %1;\n            ")
            .arg(Utils::colorToCss(themeController->color(ThemeKey::ErrorWidgetForegroundColor))));
    update();
}

void StyledMessageWidget::setReason(Reason reason, int httpStatus)
{
    // Both values must be stored before retranslate, which reads them through reasonText.
    m_reason = reason;
    m_httpStatus = httpStatus;
    retranslate();
}

QString StyledMessageWidget::text() const
{
    // The sentence as displayed, so it is in the current language and changes with it.
    return m_form->middleTextLabel->text();
}

// The network sentence holds wherever the network may be at fault; the server's own answer or
// refusal says otherwise. No text names the server: the address may be any document's choice.
QString StyledMessageWidget::reasonText() const
{
    // Network leaves the switch and shares the sentence at the end, which also serves a value
    // outside the enum. With no default label the compiler can warn about a reason that is not
    // handled.
    switch (m_reason) {
    case Reason::ConnectionRefused:
        return tr("The server refused the connection. It may be down or restarting: please try again later.");
    case Reason::HttpStatus:
        // The number goes in after the translation, so translated texts must keep the %1; a status
        // of 503 reads "(HTTP status 503)". For the other reasons the status is ignored.
        return tr("The server answered with an error (HTTP status %1). It may be having problems: please try again "
                  "later.")
            .arg(m_httpStatus);
    case Reason::ProxySignInCancelled:
        return tr("Signing in to the proxy server was cancelled. The proxy server requires a user name and password: "
                  "try again to enter them.");
    case Reason::Network: break;
    }
    return tr("Looks like there is something wrong with your network connection. Please "
              "check your network and try again.");
}

void StyledMessageWidget::retranslate()
{
    m_form->middleTextLabel->setText(reasonText());
    m_form->tryAgainButton->setText(tr("Try again"));
}
