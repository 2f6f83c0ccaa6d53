#pragma once

#include "fab/drillmaplayout.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace vesk {

// Where a map is seen from: the size of what is drawn (pixels), its scale
// (pixels per mil), the board point at its middle and whether x is mirrored,
// as a board seen from below. Board y points up, pixel y down.
struct MapFrame {
    QSizeF size;
    double scale = 1;
    QPointF centre;
    bool mirrored = false;

    QPointF toPixel(QPointF board) const {
        const double dx = (board.x() - centre.x()) * scale;
        return QPointF((mirrored ? -dx : dx) + size.width() / 2,
                       size.height() / 2 - (board.y() - centre.y()) * scale);
    }
    QPointF toBoard(QPointF pixel) const {
        const double dx = (pixel.x() - size.width() / 2) / scale;
        return QPointF((mirrored ? -dx : dx) + centre.x(),
                       (size.height() / 2 - pixel.y()) / scale + centre.y());
    }
    // Board to pixel, for a painter.
    QTransform transform() const {
        const double sx = mirrored ? -scale : scale;
        return QTransform(sx, 0, 0, -scale, size.width() / 2 - centre.x() * sx,
                          size.height() / 2 + centre.y() * scale);
    }
    // The board area in view, widened by margin pixels each side.
    QRectF boardArea(double marginPixels = 0) const {
        const double halfWidth = (size.width() / 2 + marginPixels) / scale;
        const double halfHeight = (size.height() / 2 + marginPixels) / scale;
        return QRectF(centre.x() - halfWidth, centre.y() - halfHeight, 2 * halfWidth,
                      2 * halfHeight);
    }
};

// Draws the whole of what a frame shows on any thread, from a snapshot of
// the map; stops early once cancel is set.
using DetachedMapPainter =
    std::function<void(QPainter &painter, const MapFrame &frame, const std::atomic<bool> &cancel)>;

// The one map view of the program, which the drill map and the board window
// both are: the wheel zooms around the cursor, a drag pans, Home fits, + and
// - zoom about the middle; the bottom of a board is seen mirrored. What is
// in view is drawn once and kept, so that what follows the cursor is drawn
// over it without drawing the map again. While a drag pans it, the whole map
// at the current scale is moved: taken from what is in view when that holds
// it all, else drawn off the window's thread while the drag moves what was
// in view. What is drawn, and what is under the cursor, is the kind of map's
// own.
class MapView : public QWidget {
    Q_OBJECT

public:
    explicit MapView(QWidget *parent = nullptr);
    ~MapView() override;

    // Shows the whole view of the map.
    void fit();
    // Keeps the board point under pixel fixed while scaling by factor.
    void zoomAt(QPointF pixel, double factor);
    void zoomIn();
    void zoomOut();
    void panBy(QPointF pixels);
    void centreOn(QPointF board);
    // Seen from below: x mirrored about the board's middle, so the view
    // stays on the same part of the board.
    void setMirrored(bool mirrored);
    bool mirrored() const { return m_mirrored; }

    double scale() const { return m_scale; } // pixels per mil
    QPointF toPixel(QPointF board) const { return frame().toPixel(board); }
    QPointF toBoard(QPointF pixel) const { return frame().toBoard(pixel); }
    MapFrame frame() const;
    // The frame that shows the whole map at pixelsPerMil, for an export.
    MapFrame wholeFrame(double pixelsPerMil) const;

protected:
    // The area Home shows, in mil.
    virtual MapRect mapBounds() const = 0;
    // Draws the whole of what frame shows, background included.
    virtual void paintMap(QPainter &painter, const MapFrame &frame) = 0;
    // The same drawing for another thread, or none when the map draws only
    // on the window's thread.
    virtual DetachedMapPainter detachedPainter() const { return {}; }
    // Draws over the map what follows the cursor, such as the hovered object.
    virtual void paintOverlay(QPainter &painter) { (void)painter; }
    virtual QColor background() const { return Qt::white; }
    // The cursor is at pixel, or has left the view.
    virtual void hoverAt(QPointF pixel) { (void)pixel; }
    virtual void hoverLeft() {}

    // What the map shows has changed: drawn afresh.
    void mapChanged();
    // New content: fitted anew, unless keepView and the user has zoomed or
    // panned, when its scale and centre stay.
    void contentReplaced(bool keepView);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

signals:
    // The whole map at the current scale has been drawn off the window's
    // thread; the drag moves it from now on.
    void pictureDrawn();

private:
    struct PictureJob;

    void applyFit();
    double fitScale() const;
    void startPicture();
    // Draws frame's part of the map on a thread of its own.
    void drawPictureAway(const MapFrame &frame, bool whole);
    bool jobRunning() const; // for the map and scale shown
    void stopPictureJob();
    // Joins the stopped jobs' threads that have ended, or all of them.
    void joinStopped(bool all);
    void pictureArrived(const std::shared_ptr<PictureJob> &job, QImage picture);
    // The picture holds all that is in view.
    bool pictureCovers() const;
    // The part of the map a picture around the view holds.
    MapFrame regionFrame() const;
    void dropPictures();
    bool pictureUsable() const;
    bool shotUsable() const;
    // The shot holds the whole map at its scale.
    bool shotHoldsMap() const;
    // Past the picture's size, the map in tiles of the current scale, drawn
    // as they come into view and kept while the drag goes on.
    bool tilesUsable() const;
    void drawTiles(QPainter &painter, int margin);

    // While a drag pans the map, the whole map at the current scale drawn
    // once; each frame then shows its part. Dropped whenever what the map
    // shows, its scale or its side changes.
    QImage m_picture;
    MapFrame m_pictureFrame;
    bool m_pictureWhole = false; // else the part around where the view was
    // What was last drawn in view, to draw again as it is.
    QImage m_shot;
    MapFrame m_shotFrame;
    // Counts the changes of what the map shows, so that a picture drawn
    // away from an older map is not shown.
    std::uint64_t m_generation = 0;
    std::shared_ptr<PictureJob> m_job;
    std::thread m_jobThread;
    struct Stopped {
        std::shared_ptr<PictureJob> job;
        std::thread thread;
    };
    std::vector<Stopped> m_stopped;
    std::map<std::pair<int, int>, QImage> m_tiles;
    MapFrame m_tileFrame; // the whole map's frame the tiles divide
    bool m_tiled = false; // the drag pans by tiles

    double m_scale = 1;
    QPointF m_centre;
    bool m_mirrored = false;
    bool m_fitted = false;    // scale and centre have been set
    bool m_followsFit = true; // refit when the size changes
    bool m_dragging = false;
    QPointF m_dragFrom;
};

// The map's keys, Home to fit, + (or =) and - to zoom, Escape to close,
// working wherever the focus is in window.
void addMapKeys(QWidget &window, MapView &view);

} // namespace vesk
