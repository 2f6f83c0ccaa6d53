#include "ui/outerframe.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace vesk {

namespace {

constexpr int FrameWatchMilliseconds = 25;
// Two seconds: a window manager that has not framed the window by then
// leaves it as it is.
constexpr int FrameWatchLooks = 80;

} // namespace

QRect clientGeometryFor(const QRect &outer, const QMargins &frame) {
    return outer.marginsRemoved(frame);
}

QMargins frameMarginsOf(const QWidget &window) {
    // The platform window knows its frame as soon as the window manager has
    // told; the widget's own figure may lag behind.
    if (const QWindow *handle = window.windowHandle(); handle && window.isVisible())
        return handle->frameMargins();
    const QRect outer = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - outer.left(), client.top() - outer.top(),
            outer.right() - client.right(), outer.bottom() - client.bottom()};
}

OuterFrame::OuterFrame(QWidget &window, Placement placement)
    : QObject(&window), m_window(window), m_placement(std::move(placement)) {
    m_window.installEventFilter(this);
    // Window managers frame a window a moment after it is shown, and tell
    // of it with no event of the window's own: look again for a while.
    m_watch.setInterval(FrameWatchMilliseconds);
    connect(&m_watch, &QTimer::timeout, this, [this] {
        if (++m_looks > FrameWatchLooks)
            m_watch.stop();
        else
            fitOnceFramed();
    });
}

void OuterFrame::place() {
    m_placed = true;
    placeFor(frameMarginsOf(m_window));
}

void OuterFrame::placeFor(const QMargins &frame) {
    m_window.setGeometry(clientGeometryFor(m_placement(frame), frame));
}

void OuterFrame::fitOnceFramed() {
    // Fitted once: later moves are the user's, and a maximized window may
    // lose its frame.
    if (!m_placed || m_fitted || !m_window.isVisible())
        return;
    const QMargins frame = frameMarginsOf(m_window);
    if (frame.isNull())
        return;
    m_fitted = true;
    m_watch.stop();
    placeFor(frame);
}

bool OuterFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::Show:
            m_looks = 0;
            if (!m_fitted)
                m_watch.start();
            fitOnceFramed();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            fitOnceFramed();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vesk
