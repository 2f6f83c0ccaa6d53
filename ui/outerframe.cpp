#include "ui/outerframe.h"

#include <QEvent>
#include <QWidget>

namespace vesk {

QRect clientGeometryFor(const QRect &outer, const QMargins &frame) {
    return outer.marginsRemoved(frame);
}

QMargins frameMarginsOf(const QWidget &window) {
    const QRect outer = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - outer.left(), client.top() - outer.top(),
            outer.right() - client.right(), outer.bottom() - client.bottom()};
}

OuterFrame::OuterFrame(QWidget &window, Placement placement)
    : QObject(&window), m_window(window), m_placement(std::move(placement)) {
    m_window.installEventFilter(this);
}

void OuterFrame::place() {
    m_placed = true;
    placeFor(frameMarginsOf(m_window));
}

void OuterFrame::placeFor(const QMargins &frame) {
    m_window.setGeometry(clientGeometryFor(m_placement(frame), frame));
}

bool OuterFrame::eventFilter(QObject *watched, QEvent *event) {
    // The frame arrives with a move or resize of the shown window. Fitted
    // once: later moves are the user's, and a maximized window may lose
    // its frame.
    const bool framing = event->type() == QEvent::Show || event->type() == QEvent::Move ||
                         event->type() == QEvent::Resize;
    if (watched == &m_window && framing && m_placed && !m_fitted && m_window.isVisible()) {
        const QMargins frame = frameMarginsOf(m_window);
        if (!frame.isNull()) {
            m_fitted = true;
            placeFor(frame);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vesk
