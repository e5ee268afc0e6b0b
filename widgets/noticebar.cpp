/*
 * Shows one notice at a time and queues the others. showNotice presents a notice when the bar is
 * hidden, replaces one with the same non-empty subject, or appends it to m_waiting; dismiss,
 * reached from the close button and the timer, takes the next one or hides the bar. followWindow
 * starts and pauses the timer as the window comes into view and leaves it, driven by present and
 * by the events that eventFilter receives from the objects watchWindow has chosen.
 */
#include "widgets/noticebar.h"

#include "theme/themekey.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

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
    connect(m_hideTimer, &QTimer::timeout, this, &NoticeBar::dismiss);
    connect(m_closeButton, &QToolButton::clicked, this, &NoticeBar::dismiss);
    retranslate();
    // Raising times are read from this clock, so it must run before the first showNotice.
    m_clock.start();
    // An explicit hide keeps the bar hidden when its parent is shown, and makes isHidden() mean
    // that no notice holds the bar.
    hide();
}

NoticeBar::~NoticeBar() = default;

// Returns true when the notice took the place of one with the same subject, and false when it was
// shown as a new one or queued.
bool NoticeBar::showNotice(const QString& title, const QString& text, int msecs, const QString& subject)
{
    const Notice notice { title, text, msecs, m_clock.elapsed(), subject };
    // isHidden() rather than isVisible(): a bar showing a notice inside a hidden window is still
    // occupied, so a new notice must queue.
    if (isHidden()) {
        present(notice);
        return false;
    }
    if (!subject.isEmpty()) {
        if (subject == m_subject) {
            present(notice);
            return true;
        }
        const auto same = std::find_if(m_waiting.begin(), m_waiting.end(),
            [&subject](const Notice& waiting) { return waiting.subject == subject; });
        // The replacement keeps the old notice's place in the queue but carries its own raising
        // time.
        if (same != m_waiting.end()) {
            *same = notice;
            return true;
        }
    }
    m_waiting.append(notice);
    return false;
}

void NoticeBar::present(const Notice& notice)
{
    m_title->setText(notice.title);
    m_text->setText(notice.text);
    setAccessibleName(notice.title);
    setAccessibleDescription(notice.text);
    m_hideTimer->stop();
    // Zero or a negative time becomes 0, for which no timer is started: the notice stays until it
    // is closed or replaced.
    m_remainingMs = std::max(notice.msecs, 0);
    // Reset even if the bar is in view, because followWindow acts only on a change; otherwise a
    // replacing notice would get no timer and no seen signal.
    m_inView = false;
    m_seen = false;
    m_raisedAt = notice.raisedAt;
    m_subject = notice.subject;
    watchWindow();
    // Must come before followWindow, which counts a hidden bar as out of view.
    show();
    followWindow();
}

// The next notice waiting takes the bar, and its own time starts once it is in view.
void NoticeBar::dismiss()
{
    m_hideTimer->stop();
    m_inView = false;
    if (!m_waiting.isEmpty()) {
        present(m_waiting.takeFirst());
        return;
    }
    m_subject.clear();
    hide();
}

// The window and its platform window are watched for what takes it out of view and brings it back:
// shown and hidden, minimised and restored, mapped and unmapped (another desktop) by the window manager.
void NoticeBar::watchWindow()
{
    QWidget* top = window();
    // A bar without a parent is its own window and is not watched as one.
    if (top != this && top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    // The platform window can be missing until the window is first shown, and can be replaced
    // later, so it is compared anew on each call.
    QWindow* handle = m_watchedWindow ? m_watchedWindow->windowHandle() : nullptr;
    if (handle != m_watchedHandle) {
        if (m_watchedHandle)
            m_watchedHandle->removeEventFilter(this);
        m_watchedHandle = handle;
        if (handle)
            handle->installEventFilter(this);
    }
}

bool NoticeBar::windowInView() const
{
    const QWidget* top = window();
    if (!top->isVisible() || top->isMinimized())
        return false;
    const QWindow* handle = top->windowHandle();
    // Visible is not enough: a window can count as visible to Qt while the window system shows
    // none of it.
    return handle && handle->isExposed();
}

// The notice's time runs only while its window is in view; out of view the rest of it is kept.
void NoticeBar::followWindow()
{
    const bool inView = !isHidden() && windowInView();
    if (inView == m_inView)
        return;
    m_inView = inView;
    if (inView) {
        // Emitted once per presented notice, with the milliseconds from raising to first view,
        // time spent in the queue included.
        if (!std::exchange(m_seen, true))
            emit seen(title(), m_clock.elapsed() - m_raisedAt);
        if (m_remainingMs > 0) {
            m_inViewSince.start();
            m_hideTimer->start(int(m_remainingMs));
        }
        return;
    }
    if (m_hideTimer->isActive()) {
        m_hideTimer->stop();
        // Of 5000 ms with 2000 spent in view, 3000 remain. The floor of 1 matters when the time is
        // just used up, since 0 would mean no time limit.
        m_remainingMs = std::max<qint64>(m_remainingMs - m_inViewSince.elapsed(), 1);
    }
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
    // Starts from the current palette so that roles not set here keep their colours.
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
    if ((watched == m_watchedWindow || watched == m_watchedHandle) && !isHidden()) {
        switch (event->type()) {
        // Either event can bring a new platform window, so the filters are moved before the view
        // is judged.
        case QEvent::Show:
        case QEvent::WinIdChange:
            watchWindow();
            followWindow();
            break;
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::Expose: followWindow(); break;
        default: break;
        }
    }
    // The events are only observed; passing them on lets the window handle them as usual.
    return QFrame::eventFilter(watched, event);
}
