#pragma once

#include <QtGlobal>

#include <limits>

// The work one line's masking may do: a number of steps proportional to the line's length, set when a line's
// reading starts and spent where the first look and the readers loop. Whatever a line holds, its reading stops
// once they are spent, and the driver masks the line from the first place it had not resolved
// (core/masking/driver.cpp): a line costs at most a fixed multiple of its length, and nothing of it is written
// unread.
//
// Every loop of a reading that may turn more than a few times spends a step at each turn and ends once the work
// is spent (its reading's answer is then thrown away); each reader's pass spends a step for each character of
// the line. A loop that reads each character once for all the marks of a line (a name read back from its
// separator) spends none.
namespace Utils::Masking {

// Steps a line may take: so many for each of its characters, and so many more for any line, so that a short
// line's readings (a name's table, a look back) never run short. The largest share of it that a line of the
// tests uses is far below one (tests/core/test_logmasking.cpp, the rows "...Work").
#ifdef HALVARD_MASKING_WORK_SETTABLE
// The sanitized test of the masking sets less too, so that every reading is stopped somewhere.
inline qint64 kWorkPerCharacter = 100;
inline qint64 kWorkPerLine = 200000;
#else
inline constexpr qint64 kWorkPerCharacter = 100;
inline constexpr qint64 kWorkPerLine = 200000;
#endif

// Steps left to the line being read on this thread; without a line, more than any reading takes.
inline constexpr qint64 kUnbounded = std::numeric_limits<qint64>::max() / 4;
// Initial-exec: the masking is linked into the programs, never loaded later.
inline thread_local qint64 tWorkLeft __attribute__((tls_model("initial-exec"))) = kUnbounded;
// What the last line read on this thread took, and its budget.
inline thread_local qint64 tLastUsed = 0;
inline thread_local qint64 tLastBudget = 0;

// Spends `steps`: false once the line's work is spent.
Q_ALWAYS_INLINE bool spend(qint64 steps)
{
    return (tWorkLeft -= steps) >= 0;
}

// Whether the line's reading may go on.
Q_ALWAYS_INLINE bool workLeft()
{
    return tWorkLeft >= 0;
}

// The work of one line's reading, while this lives: set by the masking's entry points alone, which call none of
// each other. `recorded`: what it took is kept for Utils::lastMaskingWork.
class LineWork
{
public:
    explicit LineWork(qsizetype size, bool recorded = false)
        : m_budget(kWorkPerLine + kWorkPerCharacter * qint64(size))
        , m_recorded(recorded)
    {
        tWorkLeft = m_budget;
    }
    ~LineWork()
    {
        if (m_recorded) {
            tLastUsed = m_budget - tWorkLeft;
            tLastBudget = m_budget;
        }
        tWorkLeft = kUnbounded;
    }
    LineWork(const LineWork&) = delete;
    LineWork& operator=(const LineWork&) = delete;

    // Whether the reading ran out of work.
    bool spent() const { return tWorkLeft < 0; }

private:
    const qint64 m_budget;
    const bool m_recorded;
};

} // namespace Utils::Masking
