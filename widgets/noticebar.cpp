#include "widgets/noticebar.h"

#include "theme/themekey.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

NoticeBar::NoticeBar(ThemeController& themeController, LanguageController* languageController, QWidget* parent)
    : QFrame(parent)
    , ThemedObject(themeController)
    , LocalizedObject(languageController)
    , m_title(new QLabel(this))
    , m_text(new QLabel(this))
    , m_closeButton(new QToolButton(this))
    , m_hideTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("NoticeBar"));
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    m_title->setObjectName(QStringLiteral("noticeTitle"));
    m_text->setObjectName(QStringLiteral("noticeText"));
    // The texts may quote a file name or a server's answer: never markup.
    for (QLabel* label : { m_title, m_text }) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_closeButton->setObjectName(QStringLiteral("noticeCloseButton"));
    m_closeButton->setText(QStringLiteral("\u2715"));
    m_closeButton->setAutoRaise(true);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(m_title);
    texts->addWidget(m_text);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 8, 8);
    layout->addLayout(texts, 1);
    layout->addWidget(m_closeButton, 0, Qt::AlignTop);

    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        m_hideTimer->stop();
        hide();
    });
    if (parent)
        parent->installEventFilter(this);
    retranslate();
    hide();
}

NoticeBar::~NoticeBar() = default;

void NoticeBar::showNotice(const QString& title, const QString& text, int msecs)
{
    m_title->setText(title);
    m_text->setText(text);
    setAccessibleName(title);
    setAccessibleDescription(text);
    placeOnParent();
    show();
    raise();
    if (msecs > 0)
        m_hideTimer->start(msecs);
    else
        m_hideTimer->stop();
}

QString NoticeBar::title() const
{
    return m_title->text();
}

QString NoticeBar::text() const
{
    return m_text->text();
}

void NoticeBar::applyTheme()
{
    if (!themeController)
        return;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, themeController->color(ThemeKey::DialogBackground));
    colours.setColor(QPalette::WindowText, themeController->color(ThemeKey::DialogForeground));
    colours.setColor(QPalette::ButtonText, themeController->color(ThemeKey::DialogForeground));
    setPalette(colours);
}

void NoticeBar::retranslate()
{
    m_closeButton->setToolTip(tr("Close"));
    m_closeButton->setAccessibleName(tr("Close notice"));
}

bool NoticeBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize && isVisible())
        placeOnParent();
    return QFrame::eventFilter(watched, event);
}

void NoticeBar::placeOnParent()
{
    auto* area = parentWidget();
    if (!area)
        return;
    const int width = area->width();
    setGeometry(0, 0, width, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
}
