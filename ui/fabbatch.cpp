/*
 * Runs the converter over the boards on one worker thread while the owner's thread shows the
 * progress. The worker posts boardStarted() back through the event queue and appends an outcome
 * for each board; the thread's finished signal then leads to finish(), which removes thread and
 * dialog, shows summary() and emits ended(). m_cancel is atomic because one thread sets it while
 * the other reads it. m_outcomes has no lock, so it is to be read only once the worker has ended.
 */
#include "ui/fabbatch.h"

#include "platform/messageboxes.h"
#include "ui/plaintext.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressDialog>
#include <QThread>

namespace vesk {

namespace {
const QString BatchTitle = QStringLiteral("Fab packages");
} // namespace

FabBatch::FabBatch(std::vector<std::string> boards, BatchConverter convert,
                   MessageBoxes &messageBoxes, QWidget *owner)
    : QObject(owner), m_boards(std::move(boards)), m_convert(std::move(convert)),
      m_messageBoxes(messageBoxes), m_owner(owner) {}

FabBatch::~FabBatch() {
    if (m_thread != nullptr) {
        // Reached only when the batch goes while the worker still runs, as finish() clears
        // m_thread. The worker uses this object's members, so they must outlive it: the wait lasts
        // until the board in hand is done.
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

void FabBatch::start() {
    m_progress = new QProgressDialog(m_owner);
    auto *label = new QLabel;
    // A label guesses at rich text by default, and a board's name with tags in it would be drawn
    // as markup.
    label->setTextFormat(Qt::PlainText);
    m_progress->setLabel(label);
    m_progress->setWindowTitle(BatchTitle);
    m_progress->setCancelButtonText(tr("Cancel"));
    m_progress->setRange(0, int(m_boards.size()));
    m_progress->setWindowModality(Qt::ApplicationModal);
    m_progress->setMinimumDuration(0);
    // Reaching the maximum would otherwise reset and hide the dialog by itself; finish() decides
    // when it goes.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    connect(m_progress, &QProgressDialog::canceled, this, [this] {
        m_cancel = true;
        m_progress->setLabelText(tr("Cancelling: the board in hand is finished first"));
    });
    m_thread = QThread::create([this] {
        // Cancel is looked at only between boards, which is what lets a conversion already begun
        // run to its end.
        for (std::size_t i = 0; i < m_boards.size() && !m_cancel; ++i) {
            // Widgets may be touched only from their own thread, so the call is queued there; i is
            // copied because the loop moves on before the call runs.
            QMetaObject::invokeMethod(
                this, [this, i] { boardStarted(i); }, Qt::QueuedConnection);
            BatchOutcome outcome;
            outcome.board = m_boards[i];
            Result<std::vector<std::string>> converted = m_convert(m_boards[i]);
            outcome.ok = converted.ok();
            if (converted)
                outcome.written = std::move(converted).value();
            else
                outcome.error = converted.error().message;
            m_outcomes.push_back(std::move(outcome));
        }
    });
    connect(m_thread, &QThread::finished, this, &FabBatch::finish);
    boardStarted(0);
    m_progress->show();
    m_thread->start();
}

void FabBatch::boardStarted(std::size_t index) {
    // A call still queued when Cancel is taken must not replace the cancelling text. The bound
    // also covers an empty list, for which start() still asks for board 0.
    if (m_progress == nullptr || m_cancel || index >= m_boards.size())
        return;
    m_progress->setValue(int(index));
    // The name is filled in last, so a "%1" inside it is not taken for a place to fill. For index
    // 0 of 3 the text says "Board 1 of 3" while the bar stands at 0 done.
    m_progress->setLabelText(tr("Board %1 of %2\n%3")
                                 .arg(index + 1)
                                 .arg(m_boards.size())
                                 .arg(printable(m_boards[index])));
}

QString FabBatch::summary() const {
    std::size_t written = 0;
    QString failures;
    for (const BatchOutcome &outcome : m_outcomes) {
        if (outcome.ok)
            ++written;
        else
            failures += QStringLiteral("\n    ") + printable(outcome.board) + QStringLiteral(": ") +
                        printable(outcome.error);
    }
    QString text = tr("%1 of %2 boards written.").arg(written).arg(m_boards.size());
    // Boards without an outcome were never started: 5 boards cancelled during the second give 2
    // outcomes and "3 boards not started". A Cancel during the last board leaves nothing out, so
    // no line is added.
    if (m_cancel && m_outcomes.size() < m_boards.size())
        text += tr("\nCancelled: %1 boards not started; every board written is whole.")
                    .arg(m_boards.size() - m_outcomes.size());
    if (!failures.isEmpty())
        text += tr("\n\nFailed:") + failures;
    if (written > 0) {
        text += tr("\n\nWritten:");
        for (const BatchOutcome &outcome : m_outcomes)
            if (outcome.ok)
                text += QStringLiteral("\n    ") + printable(outcome.board);
    }
    return text;
}

void FabBatch::finish() {
    // finished is emitted just before the thread has wholly ended, and a QThread must not be
    // deleted while it runs.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_progress->setValue(int(m_boards.size()));
    m_progress->deleteLater();
    m_progress = nullptr;
    // A cancelled batch with boards left over gets the critical icon even if none failed.
    m_messageBoxes.showMessage(m_owner, summary(), BatchTitle,
                               m_outcomes.size() == m_boards.size() &&
                                       std::all_of(m_outcomes.begin(), m_outcomes.end(),
                                                   [](const BatchOutcome &o) { return o.ok; })
                                   ? MessageIcon::None
                                   : MessageIcon::Critical);
    emit ended();
}

} // namespace vesk
