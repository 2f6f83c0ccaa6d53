#pragma once

#include "base/result.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QProgressDialog;
class QThread;
class QWidget;

namespace vesk {

class MessageBoxes;

// Converts one board of the list, by its file name; its outputs are put in
// place as one set or not at all.
using BatchConverter = std::function<Result<std::vector<std::string>>(const std::string &board)>;

struct BatchOutcome {
    std::string board;
    bool ok = false;
    std::vector<std::string> written; // when ok
    std::string error;                // when not
};

// The boards of a list converted one after another off the window's thread,
// under a progress dialog ("Board n of N", the board's name, Cancel). Cancel
// lets the board in hand finish, so every board's outputs stay whole, and
// starts no other; at the end a summary names what was written and what
// failed, and why. The dialog is modal to the whole program while it runs:
// the conversion shares the program's one file table.
class FabBatch : public QObject {
    Q_OBJECT

public:
    FabBatch(std::vector<std::string> boards, BatchConverter convert, MessageBoxes &messageBoxes,
             QWidget *owner);
    ~FabBatch() override;

    // Starts the work and shows the progress.
    void start();
    void cancel() { m_cancel = true; }

    QProgressDialog *progress() const { return m_progress; }
    const std::vector<BatchOutcome> &outcomes() const { return m_outcomes; }
    bool cancelled() const { return m_cancel; }
    // The summary shown at the end.
    QString summary() const;

signals:
    // Every board done, or Cancel taken; the summary has been shown.
    void ended();

private:
    void boardStarted(std::size_t index);
    void finish();

    std::vector<std::string> m_boards;
    BatchConverter m_convert;
    MessageBoxes &m_messageBoxes;
    QWidget *m_owner;
    std::atomic<bool> m_cancel{false};
    std::vector<BatchOutcome> m_outcomes; // written by the thread until it ends
    QThread *m_thread = nullptr;
    QProgressDialog *m_progress = nullptr;
};

} // namespace vesk
