/*
 * Builds the signed-out panel in code and runs its small sign-in cycle. A click hides the old
 * error, disables the button, starts the timer and emits loginButtonClicked; the widget itself
 * signs nobody in. The button comes back either when the timer runs out or when the owner calls
 * showLoginError. Texts are set by retranslate and colours by applyTheme, and neither changes
 * whether the error is visible or the button enabled.
 */
#include "widgets/loginwidget.h"

#include "core/utils.h"
#include "theme/themekey.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Plain pointers to the children that later methods change; the widgets are owned by their Qt
// parents, so destroying this struct deletes none of them.
struct LoginWidget::Form
{
    QWidget* loginContainer = nullptr;
    QLabel* messageLabel = nullptr;
    QLabel* errorLabel = nullptr;
    QPushButton* signInButton = nullptr;
};

namespace {
// A weight of 0 leaves the default weight in place, as for the error line; 600 gives a semi-bold
// font for the message and the button.
QFont panelFont(int pointSize, int weight)
{
    QFont font;
    font.setPointSize(pointSize);
    if (weight > 0)
        font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}
} // namespace

LoginWidget::LoginWidget(ThemeController& theme, LanguageController& language, QWidget* parent)
    : QWidget(parent)
    , LocalizedObject(&language)
    , ThemedObject(theme)
    , m_form(std::make_unique<Form>())
    , m_reenableTimer(new QTimer(this))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LoginWidget"));
    resize(785, 476);

    auto* horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_form->loginContainer = new QWidget(this);
    m_form->loginContainer->setObjectName(QStringLiteral("loginContainer"));
    m_form->loginContainer->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    m_form->loginContainer->setAutoFillBackground(false);
    // The selector names the container, so the border is not inherited by the labels and the
    // button inside it, as it would be with a bare declaration.
    m_form->loginContainer->setStyleSheet(QStringLiteral("QWidget[objectName=\"loginContainer\"] {\n"
                                                         "    border: 1px solid rgba(88, 121, 143, 127);\n"
                                                         "    border-radius: 10px;\n}"));
    horizontalLayout->addWidget(m_form->loginContainer);

    auto* verticalLayout = new QVBoxLayout(m_form->loginContainer);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(24);
    verticalLayout->setContentsMargins(24, 24, 24, 24);

    m_form->messageLabel = new QLabel(m_form->loginContainer);
    m_form->messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_form->messageLabel->setFont(panelFont(14, 600));
    m_form->messageLabel->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(m_form->messageLabel);

    m_form->errorLabel = new QLabel(m_form->loginContainer);
    m_form->errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_form->errorLabel->setFont(panelFont(12, 0));
    m_form->errorLabel->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(m_form->errorLabel);

    m_form->signInButton = new QPushButton(m_form->loginContainer);
    m_form->signInButton->setObjectName(QStringLiteral("signInButton"));
    m_form->signInButton->setFont(panelFont(14, 600));
    m_form->signInButton->setStyleSheet(QStringLiteral("QPushButton {\n"
                                                       "    border: 1px solid rgba(88, 121, 143, 127);\n"
                                                       "    border-radius: 2px;\n"
                                                       "    height: 48px;\n"
                                                       "    min-width: 100px;\n}"));
    verticalLayout->addWidget(m_form->signInButton);

    // The form's first texts; retranslate names the product once the language is applied.
    m_form->messageLabel->setText(tr("You are not signed in to the desktop console."));
    m_form->errorLabel->setText(tr("Something went wrong. Try again."));
    m_form->signInButton->setText(tr("Sign in"));
    // The error label has its text from the start and is merely hidden, so showing a failure later
    // needs no text.
    m_form->errorLabel->hide();

    m_reenableTimer->setSingleShot(true);
    m_reenableTimer->setInterval(kReenableDelayMs);
    // If no failure is reported, this is what makes another attempt possible after
    // kReenableDelayMs.
    connect(m_reenableTimer, &QTimer::timeout, this, [this] { m_form->signInButton->setEnabled(true); });
    connect(m_form->signInButton, &QPushButton::clicked, this, &LoginWidget::onSignInClicked);
}

LoginWidget::~LoginWidget() = default;

// The signal goes out last. An owner that answers at once by calling showLoginError then finds the
// panel already waiting, and its error and enabled button stay; emitting first would let the lines
// above undo that answer.
void LoginWidget::onSignInClicked()
{
    m_form->errorLabel->hide();
    m_form->signInButton->setEnabled(false);
    m_reenableTimer->start();
    emit loginButtonClicked();
}

// Ends the wait early: after a failure three seconds into the delay the user can try again at once
// instead of waiting the other seven.
void LoginWidget::showLoginError()
{
    m_form->errorLabel->show();
    m_form->signInButton->setEnabled(true);
    // The button is enabled already, so the running delay has nothing left to do; the next click
    // starts a full one.
    m_reenableTimer->stop();
}

void LoginWidget::retranslate()
{
    // Replaces the constructor's first message, which has a different wording.
    m_form->messageLabel->setText(tr("You are not signed in to the Ridivav Zeruvev."));
    m_form->errorLabel->setText(tr("Something went wrong. Try again."));
    m_form->signInButton->setText(tr("Sign in"));
}

void LoginWidget::applyTheme()
{
    if (!themeController)
        return;
    // Turns a theme key into CSS colour text; called only after the null check above, since it
    // uses the controller directly.
    const auto css = [this](QLatin1String key) { return Utils::colorToCss(themeController->color(key)); };
    m_form->messageLabel->setStyleSheet(QStringLiteral("color: %1").arg(css(ThemeKey::ErrorWidgetForegroundColor)));
    m_form->errorLabel->setStyleSheet(QStringLiteral("color: %1").arg(css(ThemeKey::StyledMessageWidgetErrorColor)));
    m_form->signInButton->setStyleSheet(themeController->style(ThemeKey::SecondaryButton));
    // Replaces the constructor's style sheet as a whole, so the radius is repeated here along with
    // the themed border colour.
    m_form->loginContainer->setStyleSheet(QStringLiteral("\n        QWidget[objectName=\"loginContainer\"] {\n"
                                                         "            border: 1px solid %1;\n"
                                                         "            border-radius: 10px;\n"
                                                         "        }\n    ")
                                              .arg(css(ThemeKey::SystemMenuBorderColor)));
}
