// End-to-end helper: runs the real velmor binary on pipes, writes command
// lines, reads its output with deadlines and collects its exit status.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/text.h"

namespace velmor_test {

class engine_process {
public:
    // Without a path it runs velmor: VELMOR_ENGINE names another build of it
    // (such as velmor.exe), run through VELMOR_ENGINE_WRAPPER (such as wine)
    // when that is set.
    explicit engine_process(const char* path = nullptr) {
        const char* wrapper = nullptr;
        if (!path) {
            path = getenv("VELMOR_ENGINE") ? getenv("VELMOR_ENGINE") : VELMOR_BINARY;
            wrapper = getenv("VELMOR_ENGINE_WRAPPER");
        }
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            if (wrapper && *wrapper) execlp(wrapper, wrapper, path, (char*)nullptr);
            else execl(path, path, (char*)nullptr);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
        signal(SIGPIPE, SIG_IGN);
    }
    ~engine_process() {
        close_input();
        if (from_ >= 0) close(from_);
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    engine_process(const engine_process&) = delete;
    engine_process& operator=(const engine_process&) = delete;

    bool running() const { return pid_ > 0; }

    // Writes text as it stands (add the line ends yourself).
    void write_raw(const std::string& text) {
        size_t done = 0;
        while (done < text.size() && to_ >= 0) {
            ssize_t n = ::write(to_, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += (size_t)n;
        }
    }
    void send(const std::string& line) { write_raw(line + "\n"); }
    void close_input() {
        if (to_ >= 0) close(to_);
        to_ = -1;
    }

    // Reads until done(output) holds, the output ends or the deadline passes;
    // returns whether done held. Everything read stays in output().
    bool read_until(const std::function<bool(const std::string&)>& done, int timeout_ms = 10000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!done(out_)) {
            int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(end -
                                                                                  std::chrono::steady_clock::now())
                           .count();
            if (left <= 0 || from_ < 0) return false;
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) return false;
            char buf[4096];
            ssize_t n = read(from_, buf, sizeof buf);
            if (n <= 0) {
                close(from_);
                from_ = -1;
                return done(out_);
            }
            out_.append(buf, (size_t)n);
        }
        return true;
    }
    bool read_until_contains(const std::string& text, int timeout_ms = 10000) {
        return read_until([&](const std::string& o) { return o.find(text, mark_) != std::string::npos; }, timeout_ms);
    }
    // Sends a line and waits for text to appear in what follows it.
    bool send_and_wait(const std::string& line, const std::string& text, int timeout_ms = 10000) {
        mark_ = out_.size();
        send(line);
        return read_until_contains(text, timeout_ms);
    }

    // Waits for the process to end (reading the rest of its output); returns
    // its exit status, or -1 when it did not end by the deadline (it is killed).
    int wait_exit(int timeout_ms = 10000) {
        read_until([](const std::string&) { return false; }, timeout_ms);
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            int st;
            pid_t r = waitpid(pid_, &st, WNOHANG);
            if (r == pid_) {
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                return status_;
            }
            usleep(2000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        status_ = -1;
        return -1;
    }

    // Waits for a whole line beginning with start in the output since the mark.
    bool wait_line(const std::string& start, int timeout_ms = 10000) {
        return read_until([&](const std::string& o) { return line_end_after(o, start) != std::string::npos; },
                          timeout_ms);
    }
    // Sends a line and waits for a whole line beginning with start after it.
    bool send_and_wait_line(const std::string& line, const std::string& start, int timeout_ms = 10000) {
        mark_ = out_.size();
        send(line);
        return wait_line(start, timeout_ms);
    }

    // Sends text (whole lines), then isready, and returns what the engine
    // printed before the readyok. Without that readyok in time the text ends
    // with a note saying so, which no expected output contains. A line that
    // names no command follows the isready as an unambiguous end mark, so the
    // text may hold isready lines of its own.
    std::string ask(const std::string& text, int timeout_ms = 10000) {
        mark_ = out_.size();
        const std::string tag = "sync-" + std::to_string(++asks_);
        write_raw(text + "isready\nzz " + tag + "\n");
        const std::string bare_end = "illegal command: " + tag + "\n";
        bool got = read_until([&](const std::string& o) { return o.find(bare_end, mark_) != std::string::npos; },
                              timeout_ms);
        std::string said = out_.substr(mark_);
        mark_ = out_.size();
        // with Full UCI the end mark comes as an info string
        for (const char* prefix : {"", "info string "}) {
            const std::string end = "readyok\n" + std::string(prefix) + bare_end;
            if (got && said.size() >= end.size() && said.compare(said.size() - end.size(), end.size(), end) == 0)
                return said.substr(0, said.size() - end.size());
        }
        return said + "[no readyok]";
    }

    const std::string& output() const { return out_; }
    // Output since the last send_and_wait (or since start).
    std::string recent() const { return out_.substr(mark_); }
    void mark() { mark_ = out_.size(); }

private:
    size_t line_end_after(const std::string& o, const std::string& start) const {
        for (size_t i = mark_; i < o.size();) {
            size_t end = o.find('\n', i);
            if (end == std::string::npos) return std::string::npos;
            if (o.compare(i, start.size(), start) == 0) return end;
            i = end + 1;
        }
        return std::string::npos;
    }

    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    int status_ = -1;
    std::string out_;
    size_t mark_ = 0;
    int asks_ = 0;
};

// Runs a whole script (input closed after it) and returns stdout and status.
struct engine_run {
    std::string output;
    int status;
};
inline engine_run run_script(const std::string& script, int timeout_ms = 20000) {
    engine_process e;
    e.write_raw(script);
    e.close_input();
    int st = e.wait_exit(timeout_ms);
    return {e.output(), st};
}

// Replaces the clock readings and speeds in engine output by <t>, line by
// line, so that the rest can be compared byte for byte.
inline std::string mask_times(const std::string& text) {
    struct mask {
        std::regex pattern;
        const char* replacement;
    };
    static const mask masks[] = {
        {std::regex(R"(^( *-?\d+  +-?\d+    ) *\d+(  +\d+    ))"), "$1<t>$2"},  // console iteration line
        {std::regex(R"(^Time: \d+\.\d+(  Nodes: \d+  Nps: )\d+)"), "Time: <t>$1<t>"},
        {std::regex(R"(^cur_time: \d+(    stop_time: )\d+)"), "cur_time: <t>$1<t>"},
        {std::regex(R"(^(info depth .* time )\d+( nodes ))"), "$1<t>$2"},
        {std::regex(R"(^(info nodes \d+ nps )\d+)"), "$1<t>"},
        {std::regex(R"(^(Nodes: \d+   time: )\d+\.\d+(   Nodes/sec: )\d+)"), "$1<t>$2<t>"},
        {std::regex(R"(^(  nps: )\d+)"), "$1<t>"},
    };
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        for (const mask& m : masks)
            if (std::regex_search(line, m.pattern)) {
                line = std::regex_replace(line, m.pattern, m.replacement, std::regex_constants::format_first_only);
                break;
            }
        out += line;
        if (!in.eof()) out += '\n';
    }
    return out;
}

}  // namespace velmor_test
