#pragma once

// Checks that every line the log takes keeps, shared by the log text fuzz target and the sanitized replay of the
// masking: each returns false on a line that breaks it. Built with the masking's work settable (core/masking/budget.h),
// each line is also read with almost no work, so that every reading's stop is reached; and a line whose reading
// does not end is a finding of its own (LineWatch).
#include "core/logattributes.h"
#include "core/logmasking.h"
#ifdef HALVARD_MASKING_WORK_SETTABLE
#include "core/masking/budget.h"
#endif

#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <time.h>

namespace LogTextChecks {

inline const QString kMark = QStringLiteral("---REDACTED---");

// The masked text is the text with some parts replaced by the mark, and nothing else changed.
inline bool onlyMarksReplaced(const QString& text, const QString& masked)
{
    const QStringList kept = masked.split(kMark);
    if (!text.startsWith(kept.first()))
        return false;
    qsizetype at = kept.first().size();
    for (qsizetype i = 1; i + 1 < kept.size(); ++i) {
        const qsizetype found = text.indexOf(kept[i], at);
        if (found < 0)
            return false;
        at = found + kept[i].size();
    }
    return kept.size() == 1 ? at == text.size() : text.size() - kept.last().size() >= at && text.endsWith(kept.last());
}

// The handler reads attributes only where the console's lists wrote them into the message: the text as
// it stands sets none, and the input's halves around a list read as the text around it and the list's
// one pair.
inline bool attributesOnlyWhereWritten(const QString& text)
{
    const auto [whole, none] = Logging::takeWrittenAttributes(text);
    if (!none.isEmpty() || whole != text.trimmed())
        return false;
    const QString before = text.left(text.size() / 2);
    const QString after = text.mid(text.size() / 2);
    QString message;
    QDebug(&message).nospace().noquote() << before << Logging::Attributes { { QStringLiteral("k"), after } } << after;
    const auto [rest, read] = Logging::takeWrittenAttributes(message);
    const Logging::Attributes expected = after.isEmpty()
        ? Logging::Attributes()
        : Logging::Attributes { { QStringLiteral("k"), Logging::outsideText(after) } };
    return read == expected && rest == (before + after).trimmed();
}

// What the entry points promise of a line read with its work spent (`spent`, beside its whole reading `whole`): the
// line itself, where no secret may start in it; or the line up to some place and the mark after it, keeping nothing
// that the whole reading masks. A reading that did not spend its work is the whole reading.
inline bool spentKeepsOnlyWhatTheWholeKeeps(
    const QString& text, const QString& whole, const QString& spent, bool workSpent)
{
    if (!workSpent || spent == text)
        return spent == whole;
    if (!spent.endsWith(kMark))
        return false;
    const QString kept = spent.chopped(kMark.size());
    // A line still changing after the masking's last reading is masked whole.
    return text.startsWith(kept) && (whole == kMark || whole.startsWith(kept));
}

// An address as the log writes it names the same place: a valid URL of the same scheme, host and port, without its
// user information. Text that is no absolute address passes.
inline bool addressKeepsItsPlace(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return true;
    const QUrl logged = Utils::sanitizeUrlForLog(url);
    return logged.isValid() && logged.scheme() == url.scheme() && logged.host() == url.host()
        && logged.port() == url.port() && logged.userInfo().isEmpty();
}

#ifdef HALVARD_MASKING_WORK_SETTABLE
// While it lives, the masking reads each line with almost no work: every reading stops at its first charge.
class AlmostNoWork
{
public:
    AlmostNoWork()
        : m_perCharacter(Utils::Masking::kWorkPerCharacter)
        , m_perLine(Utils::Masking::kWorkPerLine)
    {
        Utils::Masking::kWorkPerCharacter = 0;
        Utils::Masking::kWorkPerLine = 40;
    }
    ~AlmostNoWork()
    {
        Utils::Masking::kWorkPerCharacter = m_perCharacter;
        Utils::Masking::kWorkPerLine = m_perLine;
    }
    AlmostNoWork(const AlmostNoWork&) = delete;
    AlmostNoWork& operator=(const AlmostNoWork&) = delete;

private:
    const qint64 m_perCharacter;
    const qint64 m_perLine;
};
#endif

// A line whose reading does not end holds the suite until its own limit, and says nothing of the line: a watch
// thread ends the process once one line has taken more than a limit of its reading thread's processor time (what a
// loaded machine does not stretch), after naming the line. The end is signalled to the reading thread, so that a
// sanitizer or the fuzzer shows where the reading stood.
class LineWatch
{
public:
    // Starts the watch, once for the process: a line read past `limitSeconds` ends it.
    static void start(double limitSeconds)
    {
        static LineWatch* const watch = new LineWatch(limitSeconds); // never deleted: the thread outlives main
        Q_UNUSED(watch);
    }

    // While it lives, the calling thread reads `text` (kept by the caller), named `name`.
    class Reading
    {
    public:
        Reading(const QString& name, const QString& text)
        {
            if (LineWatch* watch = s_watch) {
                const std::lock_guard<std::mutex> lock(watch->m_mutex);
                watch->m_name = &name;
                watch->m_text = &text;
                watch->m_thread = pthread_self();
                if (pthread_getcpuclockid(watch->m_thread, &watch->m_clock) != 0)
                    watch->m_clock = CLOCK_MONOTONIC;
                watch->m_started = seconds(watch->m_clock);
            }
        }
        ~Reading()
        {
            if (LineWatch* watch = s_watch) {
                const std::lock_guard<std::mutex> lock(watch->m_mutex);
                watch->m_text = nullptr;
            }
        }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
    };

private:
    explicit LineWatch(double limitSeconds)
        : m_limit(limitSeconds)
    {
        s_watch = this;
        std::thread([this] { watch(); }).detach();
    }

    static double seconds(clockid_t clock)
    {
        timespec now {};
        clock_gettime(clock, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }

    [[noreturn]] void watch()
    {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_text)
                continue;
            const double taken = seconds(m_clock) - m_started;
            if (taken < m_limit)
                continue;
            QString start = m_text->left(120);
            start.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
            std::fprintf(stderr,
                "line watch: the line '%s' (%lld characters, starting \"%s\") was still being read after %.0f s of "
                "its thread's processor time\n",
                qPrintable(*m_name), qint64(m_text->size()), qPrintable(start), taken);
            std::fflush(stderr);
            pthread_kill(m_thread, SIGABRT);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            std::abort();
        }
    }

    static inline LineWatch* s_watch = nullptr;
    const double m_limit;
    std::mutex m_mutex;
    const QString* m_name = nullptr;
    const QString* m_text = nullptr; // the line being read, or none
    pthread_t m_thread {};
    clockid_t m_clock = CLOCK_MONOTONIC;
    double m_started = 0;
};

} // namespace LogTextChecks
