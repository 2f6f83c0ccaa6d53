#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QTimer>

#include <functional>

class QWidget;

namespace vesk {

// The geometry to give a window (its client area, what QWidget::setGeometry
// takes) so that with frame around it its outer frame is outer.
QRect clientGeometryFor(const QRect &outer, const QMargins &frame);

// The frame a window manager has put around window: its border, title bar;
// none before the window is framed, and none where there is no window
// manager.
QMargins frameMarginsOf(const QWidget &window);

// A window's Left, Top, Width and Height are its outer frame, but the frame
// is known only after the window manager has framed the shown window. This
// places the window by the frame known so far and, the first time a frame
// shows up after the window is shown, once more by that frame. Without a
// window manager nothing moves.
class OuterFrame final : public QObject {
public:
    // Where the outer frame goes, for a frame of these margins.
    using Placement = std::function<QRect(const QMargins &frame)>;

    OuterFrame(QWidget &window, Placement placement);

    // Places the window now, and keeps watching for its frame.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeFor(const QMargins &frame);
    void fitOnceFramed();

    QWidget &m_window;
    Placement m_placement;
    bool m_placed = false;
    bool m_fitted = false;
    QTimer m_watch;
    int m_looks = 0;
};

} // namespace vesk
