// What differs between Linux and Windows: the raw standard input, the
// millisecond clock, the set-up of standard output, and the redirections
// the benchmark uses. Everything above these functions is shared.
#include "engine.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#endif

#ifdef _WIN32

// Standard input may be a console, a Windows pipe or, under wine, a Linux
// pipe on which no readiness test works. A reader thread doing blocking
// reads works on all three: it only moves bytes into this buffer, and the
// engine itself stays on one thread. CR LF arrives as LF, as a text-mode
// read would give it, so "uci" typed in a console is the command "uci".
static CRITICAL_SECTION reader_lock;
static CONDITION_VARIABLE reader_changed;
static char reader_buf[1 << 16];
static int reader_len;
static bool reader_eof, reader_started;

static DWORD WINAPI reader_main(void*) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char chunk[4096];
    bool held_cr = false;  // a CR at the end of a chunk waits for the next byte
    for (;;) {
        DWORD n = 0;
        // a console gives 0 bytes for Ctrl-Z, a pipe fails once its writer is gone
        bool got = ReadFile(in, chunk, sizeof chunk, &n, nullptr) && n > 0;
        EnterCriticalSection(&reader_lock);
        while (got && reader_len + (int)n + 1 > (int)sizeof reader_buf)
            SleepConditionVariableCS(&reader_changed, &reader_lock, INFINITE);
        for (DWORD i = 0; got && i < n; i++) {
            if (held_cr && chunk[i] != '\n') reader_buf[reader_len++] = '\r';
            held_cr = chunk[i] == '\r';
            if (!held_cr) reader_buf[reader_len++] = chunk[i];
        }
        if (!got) {
            if (held_cr) reader_buf[reader_len++] = '\r';
            reader_eof = true;
        }
        WakeAllConditionVariable(&reader_changed);
        LeaveCriticalSection(&reader_lock);
        if (!got) return 0;
    }
}

static void reader_start() {
    if (reader_started) return;
    reader_started = true;
    InitializeCriticalSection(&reader_lock);
    InitializeConditionVariable(&reader_changed);
    HANDLE thread = CreateThread(nullptr, 0, reader_main, nullptr, 0, nullptr);
    if (thread) CloseHandle(thread);
    else reader_eof = true;
}

bool stdin_wait(int timeout_ms) {
    reader_start();
    ULONGLONG end = GetTickCount64() + (ULONGLONG)(timeout_ms > 0 ? timeout_ms : 0);
    EnterCriticalSection(&reader_lock);
    for (;;) {
        if (reader_len > 0 || reader_eof || timeout_ms == 0) break;
        ULONGLONG now = GetTickCount64();
        if (timeout_ms > 0 && now >= end) break;
        SleepConditionVariableCS(&reader_changed, &reader_lock, timeout_ms < 0 ? INFINITE : (DWORD)(end - now));
    }
    bool ready = reader_len > 0 || reader_eof;
    LeaveCriticalSection(&reader_lock);
    return ready;
}

int stdin_read(char* buffer, int size) {
    reader_start();
    EnterCriticalSection(&reader_lock);
    while (reader_len == 0 && !reader_eof) SleepConditionVariableCS(&reader_changed, &reader_lock, INFINITE);
    int n = reader_len < size ? reader_len : size;
    memcpy(buffer, reader_buf, (size_t)n);
    memmove(reader_buf, reader_buf + n, (size_t)(reader_len - n));
    reader_len -= n;
    WakeAllConditionVariable(&reader_changed);
    LeaveCriticalSection(&reader_lock);
    return n;
}

uint32_t get_ms() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    const uint64_t c = (uint64_t)count.QuadPart, f = (uint64_t)frequency.QuadPart;
    return (uint32_t)(c / f * 1000 + c % f * 1000 / f);
}

void setup_stdio() {
    // binary: a line ends in "\n" alone, so the bytes match the Linux build's
    _setmode(_fileno(stdout), _O_BINARY);
    setvbuf(stdout, nullptr, _IONBF, 0);
}

void stdin_never_ready() {
    HANDLE read_end, write_end;  // the write end stays open on purpose
    if (CreatePipe(&read_end, &write_end, nullptr, 0)) SetStdHandle(STD_INPUT_HANDLE, read_end);
}

static const char* const null_device = "NUL";

#else

bool stdin_wait(int timeout_ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(0, &set);
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    return select(1, &set, nullptr, nullptr, timeout_ms < 0 ? nullptr : &tv) > 0;
}

int stdin_read(char* buffer, int size) {
    ssize_t n;
    do n = read(0, buffer, (size_t)size);
    while (n < 0 && errno == EINTR);
    return (int)n;
}

uint32_t get_ms() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return (uint32_t)((uint64_t)tv.tv_sec * 1000 + (uint64_t)tv.tv_usec / 1000);
}

void setup_stdio() { setvbuf(stdout, nullptr, _IONBF, 0); }

void stdin_never_ready() {
    int fds[2];  // fds[1] stays open on purpose
    if (pipe(fds) == 0) dup2(fds[0], 0);
}

static const char* const null_device = "/dev/null";

#endif

int stdout_to_null() {
    fflush(stdout);
    int saved = dup(1);
    int null_fd = open(null_device, O_WRONLY);
    if (null_fd >= 0) {
        dup2(null_fd, 1);
        close(null_fd);
    }
    return saved;
}

void stdout_restore(int saved) {
    fflush(stdout);
    if (saved < 0) return;
    dup2(saved, 1);
    close(saved);
}
