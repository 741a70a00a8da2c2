// End-to-end helper: runs the real velmor binary on pipes, writes command
// lines, reads its output with deadlines and collects its exit status.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace velmor_test {

class engine_process {
public:
    explicit engine_process(const char* path = VELMOR_BINARY) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]); close(in[1]); close(out[0]); close(out[1]);
            execl(path, path, (char*)nullptr);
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
            int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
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

    const std::string& output() const { return out_; }
    // Output since the last send_and_wait (or since start).
    std::string recent() const { return out_.substr(mark_); }
    void mark() { mark_ = out_.size(); }

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    int status_ = -1;
    std::string out_;
    size_t mark_ = 0;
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

}  // namespace velmor_test
