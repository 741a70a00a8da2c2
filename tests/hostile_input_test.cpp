// Standard input at its worst, through the real binary: a line of 100 MB,
// binary bytes and NULs, input that ends in the middle of a search, and a GUI
// that dies in the middle of one. The engine must keep answering, or end at
// once when its input is gone: no spinning on a closed pipe, no orphan.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "support/engine_process.h"
#include "support/engine_session.h"

using namespace velmor_test;

namespace {

constexpr size_t big_line = 100 * 1000 * 1000;

class HostileInput : public EngineSession {
protected:
    // Starts a search in UCI mode and waits until it is under way.
    void start_search(const std::string& go) {
        ASSERT_TRUE(e.send_and_wait_line("uci", "uciok"));
        e.mark();
        e.send(go);
        ASSERT_TRUE(e.read_until_contains("info depth 3 ", 30000)) << e.recent();
    }
};

// Writes text, then isready and an end mark, from a second thread while this
// one reads, so that neither side can block on a full pipe; returns what the
// engine printed before the mark.
std::string feed(engine_process& e, const std::string& text, int timeout_ms = 120000) {
    e.mark();
    std::thread writer([&] { e.write_raw(text + "isready\nzz end-of-feed\n"); });
    const bool ended = e.read_until_contains("illegal command: end-of-feed\n", timeout_ms);
    if (!ended) e.close_input();  // frees the writer
    writer.join();
    std::string said = e.recent();
    if (!ended) return said + "[no end mark]";
    return said.substr(0, said.size() - std::string("illegal command: end-of-feed\n").size());
}

// ---- a line of 100 MB: refused whole, with one line, and never acted on

const std::string refused = "Error, line longer than " + std::to_string(input_line_size - 1) + " characters ignored\n";

TEST_F(HostileInput, HundredMegabyteLinesAreRefusedBetweenCommands) {
    EXPECT_EQ(feed(e, std::string(big_line, 'x') + "\n"), refused + "readyok\n");
    // a command and 100 MB of argument: not run on part of its line
    EXPECT_EQ(feed(e, "isready " + std::string(big_line, 'y') + "\n"), refused + "readyok\n");
    std::string moves = "position startpos moves e2e4 e7e5" + std::string(big_line, ' ') + "\n";
    EXPECT_EQ(feed(e, moves), refused + "readyok\n");
    EXPECT_NE(e.ask("moves\n").find("e2e4"), std::string::npos) << "white still to move";
}

TEST_F(HostileInput, HundredMegabyteLinesDuringASearch) {
    start_search("go infinite");
    // a line that begins with the four letters of stop is still no stop when refused
    std::string said = feed(e, "stopx" + std::string(big_line, 'z') + "\nstop\n");
    EXPECT_NE(said.find(refused), std::string::npos) << said.substr(0, 1000);
    EXPECT_LT(said.find(refused), said.find("bestmove ")) << said.substr(0, 1000);
    EXPECT_EQ(said.substr(said.size() - 8), "readyok\n");
    e.send("go infinite");
    said = feed(e, "isready" + std::string(big_line, 'w') + "\nstop\n");
    EXPECT_EQ(said.find("Unexpected command"), std::string::npos) << said.substr(0, 1000);
    EXPECT_NE(said.find(refused), std::string::npos);
    EXPECT_NE(said.find("bestmove "), std::string::npos);
    EXPECT_EQ(said.substr(said.size() - 8), "readyok\n");
    EXPECT_EQ(e.ask("position startpos moves e2e4\n"), "");
    EXPECT_NE(e.ask("moves\n").find("e7e5"), std::string::npos);
}

// ---- binary bytes and NULs

struct binary_case {
    const char* what;
    std::string line;
    std::string answer;  // "<search>": one search's output, ending in its bestmove
};

const binary_case binary_cases[] = {
    {"NUL after the command word", std::string("isready\0 junk", 13), "readyok\n"},
    {"NUL before the command word", std::string("\0isready", 8), ""},
    {"a NUL ends the go line: no infinite search", std::string("go depth 1\0 infinite", 20), "<search>"},
    {"high bytes", "\xff\xfe\x80", "illegal command: \xff\xfe\x80\n"},
    {"control bytes", "\x01\x02 \x7f\x1b", "illegal command: \x7f\x1b\n"},
    {"a carriage return", "isready\r", "illegal command: isready\r\n"},
    {"a NUL ends the move list", std::string("position startpos moves e2e4\0 e7e5", 35), ""},
};

TEST_F(HostileInput, BinaryBytesAndNulsInALine) {
    for (const binary_case& c : binary_cases) {
        SCOPED_TRACE(c.what);
        std::string said = e.ask(c.line + "\n");
        if (c.answer == "<search>") {
            // it ended by itself, in one bestmove, its last line
            const size_t at = said.find("\nbestmove ");
            EXPECT_NE(at, std::string::npos) << said;
            EXPECT_EQ(at, said.rfind("\nbestmove ")) << said;
            EXPECT_EQ(said.find('\n', at + 1), said.size() - 1) << said;
        } else {
            EXPECT_EQ(said, c.answer);
        }
    }
    // only e2e4 of the list cut by its NUL was made
    EXPECT_NE(e.ask("moves\n").find("e7e5"), std::string::npos);
}

TEST_F(HostileInput, AMegabyteOfRandomBytes) {
    std::mt19937 rng(20261224);
    std::string noise(1 << 20, '\0');
    for (char& c : noise) c = (char)(rng() & 255);
    // between commands
    std::string said = feed(e, noise + "\n");
    EXPECT_EQ(said.substr(said.size() < 8 ? 0 : said.size() - 8), "readyok\n");
    EXPECT_EQ(said.find("bestmove"), std::string::npos);
    e.ask("position startpos\n");
    // and during a search, which reads one line a poll (8192 nodes): the first 8 kB
    start_search("go infinite");
    said = feed(e, noise.substr(0, 1 << 13) + "\nstop\n");
    EXPECT_NE(said.find("bestmove "), std::string::npos);
    EXPECT_EQ(said.substr(said.size() < 8 ? 0 : said.size() - 8), "readyok\n");
    EXPECT_EQ(e.ask("position startpos moves e2e4\n"), "");
    EXPECT_NE(e.ask("moves\n").find("e7e5"), std::string::npos);
}

// ---- input that ends in the middle of a search: exit status 1, at once

struct cut_case {
    const char* go;
    const char* under_way;  // printed once the search runs
};

const cut_case cut_cases[] = {
    {"go infinite", "info depth 3 "},
    {"go ponder wtime 100000000 btime 100000000", "info depth 3 "},
    {"go wtime 100000000 btime 100000000", "info depth 3 "},
    // a search out of iterations, waiting for stop
    {"go infinite depth 2", "info depth 2 "},
};

TEST(HostileInputEnd, InputClosedDuringASearchEndsTheEngine) {
    for (const cut_case& c : cut_cases) {
        SCOPED_TRACE(c.go);
        engine_process e;
        ASSERT_TRUE(e.send_and_wait_line("uci", "uciok"));
        e.send("position startpos moves e2e4");
        e.send(c.go);
        ASSERT_TRUE(e.read_until_contains(c.under_way, 30000)) << e.output();
        if (std::string(c.go).find("depth 2") != std::string::npos) usleep(100 * 1000);  // let it reach the wait
        e.close_input();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(e.wait_exit(5000), 1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    }
}

// ---- a GUI that dies in the middle of a search

// CPU time (user + system) of a live process, from /proc; -1 when it is gone.
long cpu_ms_of(pid_t pid) {
    FILE* f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return -1;
    char buf[1024];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = '\0';
    // fields after the command name in parentheses: state is field 3, utime 14, stime 15
    const char* p = strrchr(buf, ')');
    if (!p) return -1;
    unsigned long utime = 0, stime = 0;
    if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return -1;
    return (long)((utime + stime) * 1000 / (unsigned long)sysconf(_SC_CLK_TCK));
}

// The GUI: starts the engine on pipes of its own, starts a search, reports
// the engine's pid on report_fd and exits without a word to the engine,
// leaving it an orphan whose both pipes are closed.
[[noreturn]] void gui(int report_fd, bool ignore_sigpipe, const char* go) {
    // a GUI that ignores SIGPIPE passes that on: the engine's writes then fail
    // with EPIPE instead of killing it
    signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) _exit(2);
    pid_t engine = fork();
    if (engine == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        close(report_fd);
        execl(VELMOR_BINARY, VELMOR_BINARY, (char*)nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    const std::string script = std::string("uci\nposition startpos\n") + go + "\n";
    if (write(in[1], script.data(), script.size()) != (ssize_t)script.size()) _exit(2);
    // wait for the search to be under way
    std::string seen;
    char buf[4096];
    for (ssize_t n; seen.find("info depth 3 ") == std::string::npos && (n = read(out[0], buf, sizeof buf)) > 0;)
        seen.append(buf, (size_t)n);
    if (write(report_fd, &engine, sizeof engine) != sizeof engine) _exit(2);
    _exit(0);
}

struct gui_case {
    const char* what;
    bool ignore_sigpipe;
    const char* go;
};

const gui_case gui_cases[] = {
    {"infinite search, SIGPIPE kills", false, "go infinite"},
    {"infinite search, SIGPIPE ignored", true, "go infinite"},
    {"ponder search, SIGPIPE ignored", true, "go ponder wtime 100000000 btime 100000000"},
    {"long timed search, SIGPIPE ignored", true, "go wtime 100000000 btime 100000000"},
};

TEST(HostileInputEnd, AGuiThatExitsDuringASearchTakesTheEngineWithIt) {
    // orphans of our GUIs become our children, so that we can reap them and
    // read their resource use
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const gui_case& c : gui_cases) {
        SCOPED_TRACE(c.what);
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        pid_t g = fork();
        if (g == 0) {
            close(report[0]);
            gui(report[1], c.ignore_sigpipe, c.go);
        }
        close(report[1]);
        pid_t engine = -1;
        ASSERT_EQ(read(report[0], &engine, sizeof engine), (ssize_t)sizeof engine);
        close(report[0]);
        ASSERT_EQ(waitpid(g, nullptr, 0), g);
        const auto gone_at = std::chrono::steady_clock::now();
        const long cpu_before = cpu_ms_of(engine);

        // the engine must end by itself within moments
        int status = 0;
        rusage use{};
        pid_t r = 0;
        while (r == 0 && std::chrono::steady_clock::now() - gone_at < std::chrono::seconds(5)) {
            r = wait4(engine, &status, WNOHANG, &use);
            if (r == 0) usleep(5000);
        }
        if (r == 0) {
            const long cpu_now = cpu_ms_of(engine);
            kill(engine, SIGKILL);
            wait4(engine, &status, 0, &use);
            ADD_FAILURE() << "the engine outlived its GUI by 5 s, using " << cpu_now - cpu_before << " ms of CPU";
            continue;
        }
        ASSERT_EQ(r, engine);
        const auto lived = std::chrono::steady_clock::now() - gone_at;
        EXPECT_LT(lived, std::chrono::seconds(2));
        EXPECT_TRUE(WIFEXITED(status) ? WEXITSTATUS(status) == 1 : WTERMSIG(status) == SIGPIPE) << status;
        // and it did not spin on the way out
        const long cpu_total = (long)(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000 +
                               (long)(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1000;
        if (cpu_before >= 0) {
            EXPECT_LT(cpu_total - cpu_before, 1500);
        }
    }
}

}  // namespace
