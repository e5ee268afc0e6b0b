/*
 * Writes a text dump when the process receives one of the fatal signals in kSignals.
 * installDumpWriter prepares paths, metadata and buffers in one mapped State, publishes it through
 * g_state and then installs the crash handler. The first thread to enter crashHandler claims
 * crashingThread and runs writeDump: metadata, registers and its own frames come first, then the
 * other threads' frames, the memory map and the attachments. Other threads are signalled and
 * answer by filling their ThreadSlot in threadFramesHandler. Afterwards the previous signal action
 * is put back, so that the signal takes its former course.
 */
#include "crashhandler/dumpwriter.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

// Everything below the installer runs inside a signal handler: only async-signal-safe calls, no
// allocation, no locks; buffers and paths are prepared when the handler is installed.
namespace CrashHandler {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr size_t kPathMax = 4096;
constexpr int kMaxFrames = 128;
constexpr int kMaxThreads = 128;
constexpr int kMaxAttachments = 8;
constexpr off_t kAttachmentTail = 8 * 1024 * 1024;
constexpr long kThreadWaitNs = 1000L * 1000 * 1000; // other threads get one second to answer
constexpr size_t kAlternateStackSize = 256 * 1024;

// One other thread's answer. done is 0 while the answer is awaited, 1 once the frames are complete
// and -1 when the signal could not be sent; frames and frameCount may be read only after done is
// seen as 1.
struct ThreadSlot
{
    std::atomic<pid_t> tid{0};
    std::atomic<int> done{0};
    int frameCount = 0;
    std::uintptr_t frames[kMaxFrames];
};

struct Attachment
{
    char source[kPathMax];
    char target[kPathMax];
};

struct State
{
    char partialPath[kPathMax];
    char dumpPath[kPathMax];
    char* metadata = nullptr;
    size_t metadataSize = 0;
    Attachment attachments[kMaxAttachments];
    int attachmentCount = 0;
    struct sigaction previous[kSignalCount];
    int threadSignal = 0;
    ThreadSlot slots[kMaxThreads];
    std::atomic<int> slotsUsed{0};
    // 0 while no thread has crashed; the thread whose id is stored here alone runs writeDump and
    // so alone uses copyBuffer.
    std::atomic<pid_t> crashingThread{0};
    char copyBuffer[64 * 1024];
};

State* g_state = nullptr;

pid_t currentThreadId()
{
    return pid_t(syscall(SYS_gettid));
}

void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, strlen(text));
}

void writeHex(int fd, std::uintptr_t value)
{
    char buffer[2 + 16];
    buffer[0] = '0';
    buffer[1] = 'x';
    for (int i = 0; i < 16; ++i)
        buffer[2 + i] = "0123456789abcdef"[(value >> (60 - 4 * i)) & 0xf];
    writeAll(fd, buffer, sizeof buffer);
}

void writeDecimal(int fd, long value)
{
    char buffer[24];
    int at = sizeof buffer;
    const bool negative = value < 0;
    // Negated as unsigned, since the lowest long has no positive counterpart. Digits fill the
    // buffer from its end: -42 puts down '2', '4', then '-', for which the loop keeps one place
    // free.
    unsigned long magnitude = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        buffer[--at] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude && at > 1);
    if (negative)
        buffer[--at] = '-';
    writeAll(fd, buffer + at, sizeof buffer - at);
}

int unwind(unw_cursor_t& cursor, std::uintptr_t* frames)
{
    int count = 0;
    do {
        unw_word_t ip = 0;
        if (unw_get_reg(&cursor, UNW_REG_IP, &ip) < 0 || ip == 0)
            break;
        frames[count++] = std::uintptr_t(ip);
    } while (count < kMaxFrames && unw_step(&cursor) > 0);
    return count;
}

void writeFrames(int fd, const std::uintptr_t* frames, int count)
{
    for (int i = 0; i < count; ++i) {
        writeText(fd, "frame ");
        writeHex(fd, frames[i]);
        writeText(fd, "\n");
    }
}

void writeRegisters(int fd, const ucontext_t* context)
{
#if defined(__x86_64__)
    static const struct
    {
        const char* name;
        int index;
    } registers[] = {{"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX},
                     {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},
                     {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13},
                     {"r14", REG_R14}, {"r15", REG_R15}, {"eflags", REG_EFL}};
    for (const auto& r : registers) {
        writeText(fd, "register ");
        writeText(fd, r.name);
        writeText(fd, "=");
        writeHex(fd, std::uintptr_t(context->uc_mcontext.gregs[r.index]));
        writeText(fd, "\n");
    }
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i) {
        writeText(fd, "register x");
        writeDecimal(fd, i);
        writeText(fd, "=");
        writeHex(fd, std::uintptr_t(context->uc_mcontext.regs[i]));
        writeText(fd, "\n");
    }
    writeText(fd, "register sp=");
    writeHex(fd, std::uintptr_t(context->uc_mcontext.sp));
    writeText(fd, "\nregister pc=");
    writeHex(fd, std::uintptr_t(context->uc_mcontext.pc));
    writeText(fd, "\n");
#else
    (void)fd;
    (void)context;
#endif
}

// Runs in every other thread: records its own frames into the slot that names it.
void threadFramesHandler(int, siginfo_t*, void*)
{
    State* state = g_state;
    if (!state)
        return;
    const int saved = errno;
    const pid_t self = currentThreadId();
    const int used = state->slotsUsed.load();
    for (int i = 0; i < used; ++i) {
        ThreadSlot& slot = state->slots[i];
        if (slot.tid.load() != self || slot.done.load())
            continue;
        // Unwinding starts in this handler, so its own frames come before those of the interrupted
        // code.
        unw_context_t context;
        unw_cursor_t cursor;
        if (unw_getcontext(&context) == 0 && unw_init_local(&cursor, &context) == 0)
            slot.frameCount = unwind(cursor, slot.frames);
        slot.done.store(1);
        break;
    }
    errno = saved;
}

long elapsedNs(const timespec& from)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // A negative nanosecond part evens out: from 1 s 900000000 ns to 2 s 100000000 ns is
    // 1000000000 - 800000000 = 200000000.
    return (now.tv_sec - from.tv_sec) * 1000000000L + (now.tv_nsec - from.tv_nsec);
}

void collectOtherThreads(pid_t self)
{
    State* state = g_state;
    // Read with the raw system call below because opendir allocates memory.
    const int dir = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    alignas(8) char buffer[4096];
    for (;;) {
        const long n = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            pid_t tid = 0;
            // Entry names are thread ids; "." and ".." have no leading digit, give 0 and are
            // skipped.
            for (const char* c = entry->d_name; *c >= '0' && *c <= '9'; ++c)
                tid = tid * 10 + (*c - '0');
            if (tid <= 0 || tid == self)
                continue;
            const int index = state->slotsUsed.load();
            // With the slots full, further threads are neither signalled nor listed in the dump.
            if (index >= kMaxThreads)
                break;
            // The id goes in before the count, and both before the signal, so the handler finds
            // its slot as soon as it runs.
            state->slots[index].tid.store(tid);
            state->slotsUsed.store(index + 1);
            // Fails when the thread has ended meanwhile, for example; -1 keeps the wait below from
            // counting on it.
            if (syscall(SYS_tgkill, getpid(), tid, state->threadSignal) != 0)
                state->slots[index].done.store(-1);
        }
    }
    close(dir);

    // Bounded: a thread that has the signal blocked, or is stopped, never answers.
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        bool waiting = false;
        for (int i = 0; i < state->slotsUsed.load(); ++i)
            waiting = waiting || state->slots[i].done.load() == 0;
        if (!waiting || elapsedNs(start) > kThreadWaitNs)
            break;
        const timespec pause{0, 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

void writeOtherThreads(int fd)
{
    State* state = g_state;
    for (int i = 0; i < state->slotsUsed.load(); ++i) {
        ThreadSlot& slot = state->slots[i];
        writeText(fd, "thread ");
        writeDecimal(fd, slot.tid.load());
        // A late thread may still be filling its frames, so they are left unread.
        if (slot.done.load() != 1) {
            writeText(fd, " no-answer\n");
            continue;
        }
        writeText(fd, "\n");
        writeFrames(fd, slot.frames, slot.frameCount);
    }
}

void copyFile(const char* source, int target, off_t tail)
{
    const int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    struct stat info;
    // A tail of 0 copies the whole file, as for /proc/self/maps, which reports no size. With a
    // tail of 8 MiB, a 20 MiB file is read from 12 MiB on.
    if (tail > 0 && fstat(in, &info) == 0 && info.st_size > tail)
        lseek(in, info.st_size - tail, SEEK_SET);
    for (;;) {
        const ssize_t n = read(in, g_state->copyBuffer, sizeof g_state->copyBuffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        writeAll(target, g_state->copyBuffer, size_t(n));
    }
    close(in);
}

void copyAttachments()
{
    for (int i = 0; i < g_state->attachmentCount; ++i) {
        const Attachment& a = g_state->attachments[i];
        const int out = open(a.target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (out < 0)
            continue;
        copyFile(a.source, out, kAttachmentTail);
        close(out);
    }
}

void writeDump(int signal, siginfo_t* info, ucontext_t* context, pid_t self)
{
    const int fd = open(g_state->partialPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    writeAll(fd, g_state->metadata, g_state->metadataSize);
    // After metadata that ends with a line break, this one makes the empty line at which
    // readDumpMetadata stops.
    writeText(fd, "\nsignal=");
    writeDecimal(fd, signal);
    writeText(fd, "\ncode=");
    writeDecimal(fd, info ? info->si_code : 0);
    writeText(fd, "\naddress=");
    writeHex(fd, info ? std::uintptr_t(info->si_addr) : 0);
    writeText(fd, "\n");
    if (context)
        writeRegisters(fd, context);

    writeText(fd, "thread ");
    writeDecimal(fd, self);
    writeText(fd, " crashed\n");
    // Static to spare the signal stack; a single thread gets here, so it needs no lock.
    static std::uintptr_t frames[kMaxFrames];
    unw_cursor_t cursor;
    int count = 0;
    // Starts from the interrupted context, so frame 0 is where the signal struck and not this
    // handler.
    if (context && unw_init_local2(&cursor, reinterpret_cast<unw_context_t*>(context), UNW_INIT_SIGNAL_FRAME) == 0)
        count = unwind(cursor, frames);
    writeFrames(fd, frames, count);

    collectOtherThreads(self);
    writeOtherThreads(fd);

    writeText(fd, "maps\n");
    copyFile("/proc/self/maps", fd, 0);
    close(fd);
    // Done before the rename, so that a dump under its final name has its attachments beside it.
    // If the process dies during the copying, DumpStore::tidy finds no dump for these files and
    // treats them as leftovers.
    copyAttachments();
    // Renamed only when whole: the next start sends nothing half-written.
    rename(g_state->partialPath, g_state->dumpPath);
}

void restorePrevious(int signal)
{
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signal)
            sigaction(signal, &g_state->previous[i], nullptr);
}

void crashHandler(int signal, siginfo_t* info, void* context)
{
    const pid_t self = currentThreadId();
    pid_t expected = 0;
    // On failure the exchange puts the owner's id into expected. An owner equal to self means a
    // different signal struck while this thread was writing the dump: it neither writes again nor
    // waits for itself.
    if (g_state->crashingThread.compare_exchange_strong(expected, self)) {
        writeDump(signal, info, static_cast<ucontext_t*>(context), self);
    } else if (expected != self) {
        // Another thread is writing the dump: let it finish before this fault ends the process.
        timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        // Lasts 5 seconds unless the process ends first, which is how a finished dump normally
        // cuts it short.
        while (elapsedNs(start) < 5 * kThreadWaitNs) {
            const timespec pause{0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
    // The signal is blocked while its handler runs, so one raised below stays pending until the
    // return and then meets the restored action.
    restorePrevious(signal);
    // A fault repeats when the handler returns; a signal that was sent must be sent again.
    if (!info || info->si_code <= 0 || signal == SIGABRT)
        raise(signal);
}

bool copyInto(char* target, const std::string& text)
{
    // The terminator counts: 4095 characters fit, 4096 do not. A path is refused rather than cut,
    // as a cut one would name another file.
    if (text.size() + 1 > kPathMax)
        return false;
    memcpy(target, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

// Prepares everything first and touches the crash signals last, so a failure up to that point
// leaves their handling as it was. Once g_state is set, a further call is refused.
bool installDumpWriter(const DumpPlan& plan)
{
    if (g_state)
        return false;
    // mmap: no allocator is involved, and the pages exist before any crash.
    void* memory = mmap(nullptr, sizeof(State), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    auto* state = new (memory) State;
    const std::string stem = plan.crashFolder + '/' + plan.dumpId;
    bool ok = copyInto(state->partialPath, stem + ".dmp.partial") && copyInto(state->dumpPath, stem + ".dmp");
    for (const auto& [source, name] : plan.attachments) {
        // Attachments past the eighth are dropped without failing the installation; a path that is
        // too long does fail it.
        if (state->attachmentCount == kMaxAttachments)
            break;
        Attachment& a = state->attachments[state->attachmentCount++];
        ok = ok && copyInto(a.source, source) && copyInto(a.target, stem + '.' + name);
    }
    // The extra byte keeps the length above zero, which mmap requires, when the metadata is empty.
    void* metadata = mmap(nullptr, plan.metadata.size() + 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (!ok || metadata == MAP_FAILED)
        return false;
    memcpy(metadata, plan.metadata.data(), plan.metadata.size());
    state->metadata = static_cast<char*>(metadata);
    state->metadataSize = plan.metadata.size();

    // Resolve libunwind's lazy set-up now rather than inside a handler.
    unw_set_caching_policy(unw_local_addr_space, UNW_CACHE_PER_THREAD);
    unw_context_t context;
    unw_cursor_t cursor;
    std::uintptr_t warmUp[kMaxFrames];
    if (unw_getcontext(&context) == 0 && unw_init_local(&cursor, &context) == 0)
        unwind(cursor, warmUp);

    // The alternate stack lets a stack overflow of the main thread still be reported.
    void* stack = mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED)
        return false;
    stack_t alternate{};
    alternate.ss_sp = stack;
    alternate.ss_size = kAlternateStackSize;
    // Applies to the calling thread alone; threads without an alternate stack of their own handle
    // a crash on their normal stack.
    if (sigaltstack(&alternate, nullptr) != 0)
        return false;

    state->threadSignal = SIGRTMIN + 3;
    struct sigaction threadAction{};
    threadAction.sa_sigaction = threadFramesHandler;
    threadAction.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&threadAction.sa_mask);
    if (sigaction(state->threadSignal, &threadAction, nullptr) != 0)
        return false;

    // Set before the crash handler goes in, because crashHandler uses g_state without a check for
    // null.
    g_state = state;
    struct sigaction action{};
    action.sa_sigaction = crashHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Empty, so a thread waiting in crashHandler can still take the thread signal and have its
    // frames recorded.
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kSignals[i], &action, &state->previous[i]) != 0)
            return false;
    }
    return true;
}

} // namespace CrashHandler
