#pragma once

#include <QtGlobal>

#include <limits>

// The work one line's masking may do: a number of steps proportional to the line's length, set when a line's
// reading starts and spent where the first look and the readers read. A reading is charged for what it reads, a
// step standing for a few instructions at most, and a run read once is not read again from each of its starts.
//
// The moment the work is spent, spend() throws WorkSpent, which unwinds every reading of the line to the entry
// point that set the work (core/masking/driver.cpp): no loop goes on past it, whatever it checks, and a loop that
// stops only where the work does stops there too. The entry point then masks the line from the first place the
// first look had not resolved: a line costs at most a fixed multiple of its length, and nothing of it is written
// unread. Only the entry points and the first look, which stops at the mark whose reading spent the work, catch it.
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

// Thrown by spend() once the line's work is spent; see above.
struct WorkSpent
{
};

[[noreturn]] Q_NEVER_INLINE inline void workSpent()
{
    throw WorkSpent {};
}

// Spends `steps`: throws WorkSpent once the line's work is spent, and answers true otherwise, so that a loop may
// spend in its condition.
Q_ALWAYS_INLINE bool spend(qint64 steps)
{
    if (Q_UNLIKELY((tWorkLeft -= steps) < 0))
        workSpent();
    return true;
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

    // Whether the reading ran out of work: set where WorkSpent was thrown, and kept.
    bool spent() const { return tWorkLeft < 0; }

private:
    const qint64 m_budget;
    const bool m_recorded;
};

// Work of its own for the reading of where a spent line is masked from, inside its line's: the line's spent work
// is given back when it ends, so that any reading after it ends at once.
class SpentLineWork
{
public:
    explicit SpentLineWork(qsizetype size)
        : m_previous(tWorkLeft)
    {
        tWorkLeft = kWorkPerLine + kWorkPerCharacter * qint64(size);
    }
    ~SpentLineWork() { tWorkLeft = m_previous; }
    SpentLineWork(const SpentLineWork&) = delete;
    SpentLineWork& operator=(const SpentLineWork&) = delete;

private:
    const qint64 m_previous;
};

} // namespace Utils::Masking
