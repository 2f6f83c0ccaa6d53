/*
 * Writes the program's lines to its two streams and keeps a progress line below them on standard
 * error. The public methods take the lock and the private ones rely on it being held; the mutex is
 * not recursive, so a private method must not call a public one. error and board erase the
 * progress line before they write and draw it again after. The first failure on standard output
 * stays in m_error until finish turns it into the exit status.
 */
#include "app/console.h"

#include "base/printabletext.h"

#include <cerrno>
#include <system_error>

namespace vesk {

void Console::writeLine(std::string_view text) {
    if (m_error != 0)
        return;
    errno = 0;
    // A failed write may leave errno at 0, which would read as no error, so EIO takes its place.
    if (std::fwrite(text.data(), 1, text.size(), m_out) != text.size() ||
        std::fputc('\n', m_out) == EOF)
        m_error = errno != 0 ? errno : EIO;
}

bool Console::flush() {
    errno = 0;
    if ((std::fflush(m_out) != 0 || std::ferror(m_out)) && m_error == 0)
        m_error = errno != 0 ? errno : EIO;
    return m_error == 0;
}

void Console::writeError(std::string_view message) {
    (void)flush();
    const std::string line = "vesk-drill: " + printableText(message) + "\n";
    std::fputs(line.c_str(), m_err);
}

void Console::line(std::string_view text) {
    const std::lock_guard<std::mutex> held(m_lock);
    writeLine(text);
}

void Console::error(std::string_view message) {
    const std::lock_guard<std::mutex> held(m_lock);
    eraseProgress();
    writeError(message);
    drawProgress();
}

void Console::board(const ConsoleLines &lines) {
    const std::lock_guard<std::mutex> held(m_lock);
    eraseProgress();
    for (const ConsoleLine &line : lines) {
        if (line.toError)
            writeError(line.text);
        else
            writeLine(line.text);
    }
    // Counted before drawing: at the last board m_done equals m_boards, and drawProgress leaves
    // the line erased.
    ++m_done;
    // Standard output may be the same terminal: its lines first.
    if (m_progress)
        (void)flush();
    drawProgress();
}

void Console::showProgress(std::size_t boards) {
    const std::lock_guard<std::mutex> held(m_lock);
    m_progress = true;
    m_boards = boards;
    drawProgress();
}

void Console::drawProgress() {
    if (!m_progress || m_done >= m_boards)
        return;
    const std::string text = "vesk-drill: " + std::to_string(m_done) + " of " +
                             std::to_string(m_boards) + " boards done";
    // No newline, so the cursor stays on this row and eraseProgress can return to its start and
    // blank m_drawn characters.
    std::fputs(("\r" + text).c_str(), m_err);
    std::fflush(m_err);
    m_drawn = text.size();
}

// Blanks rather than a terminal's own erase sequence: every terminal
// understands them.
void Console::eraseProgress() {
    if (m_drawn == 0)
        return;
    std::fputs(("\r" + std::string(m_drawn, ' ') + "\r").c_str(), m_err);
    std::fflush(m_err);
    m_drawn = 0;
}

int Console::finish(int status) {
    const std::lock_guard<std::mutex> held(m_lock);
    eraseProgress();
    // Flushing comes before the verdict because buffered text may fail only now; a failure
    // replaces any status with 1.
    if (!flush()) {
        const std::string reason = std::generic_category().message(m_error);
        writeError("standard output: cannot be written: " + reason);
        return 1;
    }
    return status;
}

} // namespace vesk
