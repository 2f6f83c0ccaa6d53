#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// One line of what a board's conversion tells: on standard output, or on
// standard error (then prefixed "vesk-drill: " and made printable).
struct ConsoleLine {
    bool toError = false;
    std::string text;
};
using ConsoleLines = std::vector<ConsoleLine>;

// vesk-drill's two streams. Every line goes out whole through stdio; a
// failed write to standard output is remembered with its reason and
// reported once, at the end. A board's lines go out together, under one
// lock, so boards converted at once never mix their lines.
class Console {
public:
    Console(std::FILE *out, std::FILE *err) : m_out(out), m_err(err) {}
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    void line(std::string_view text);
    // One line on standard error, after what standard output holds so far,
    // so that the lines of both keep their order; control characters in it
    // (a file name may hold any) are shown as escapes.
    void error(std::string_view message);
    // The lines of one board, whole; with the progress line on, it is
    // counted, and the progress line drawn again below them.
    void board(const ConsoleLines &lines);
    // From now on a line on standard error, redrawn in place, counts the
    // boards done of boards. For a terminal only.
    void showProgress(std::size_t boards);

    // The exit status once everything is written: 1 when standard output
    // lost anything.
    int finish(int status);

private:
    void writeLine(std::string_view text);
    void writeError(std::string_view message);
    bool flush();
    void drawProgress();
    void eraseProgress();

    std::mutex m_lock;
    std::FILE *m_out;
    std::FILE *m_err;
    int m_error = 0;
    bool m_progress = false;
    std::size_t m_boards = 0;
    std::size_t m_done = 0;
    std::size_t m_drawn = 0; // characters of the progress line on the screen
};

} // namespace vesk
