/*
 * Shows a board map that can be zoomed and dragged, and keeps drawn pixels so that moving it need
 * not draw it anew. The view is a scale, a centre on the board and a mirror flag; the shot, the
 * picture and the tiles are reused only while scale and mirroring match. A press calls
 * startPicture, moves shift the centre, and paintEvent picks a stored image that fits or draws a
 * new shot. With a detached painter, pictures are drawn on a worker thread and handed back through
 * the event loop. Changed content must go through dropPictures, which makes older pictures stale.
 */
#include "ui/mapview.h"

#include "files/workerthreads.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QShortcut>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>

namespace vesk {

namespace {

constexpr double ZoomStep = 1.25;
// Past this size the map is drawn frame by frame: zoomed in that far, only
// a small part of it is in view.
constexpr double LargestPicture = 8.0 * 1024 * 1024; // pixels: 32 MiB
constexpr int TileSide = 256;
constexpr std::size_t MostTiles = 256; // 64 MiB

constexpr int LeastBand = 128; // pixels high
constexpr unsigned MostBands = 8;

// Draws frame into image with paint in bands across it, each on a thread
// of its own: a large board draws in a fraction of the time.
void paintInBands(QImage &image, const DetachedMapPainter &paint, const MapFrame &frame,
                  const std::atomic<bool> &cancel) {
    const int width = int(std::ceil(frame.size.width()));
    const int height = int(std::ceil(frame.size.height()));
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Height, cores and MostBands each limit the count: 600 pixels on four cores give 4 bands of
    // 150, while fewer than 256 pixels give one band, drawn without further threads.
    const auto bands =
        std::size_t(std::clamp(height / LeastBand, 1, int(std::min(cores, MostBands))));
    if (bands == 1) {
        QPainter painter(&image);
        paint(painter, frame, cancel);
        return;
    }
    const qreal ratio = image.devicePixelRatio();
    // Rounded up so that the bands reach the last row: 1000 pixels in 7 bands give 143 each, and
    // the last one takes the remaining 142.
    const int bandHeight = (height + int(bands) - 1) / int(bands);
    std::vector<QImage> parts(bands);
    runOnThreads(bands, [&](std::size_t band) {
        const int top = int(band) * bandHeight;
        const int high = std::min(bandHeight, height - top);
        if (high <= 0)
            return;
        // Each band has an image of its own, because a QImage takes only one active painter at a
        // time. The parts are joined afterwards on the calling thread.
        QImage part(QSize(int(std::ceil(width * ratio)), int(std::ceil(high * ratio))),
                    image.format());
        part.setDevicePixelRatio(ratio);
        part.fill(Qt::transparent);
        QPainter painter(&part);
        // The band's own frame: its pixels are the whole frame's, moved up.
        paint(painter,
              {QSizeF(width, high), frame.scale,
               frame.toBoard(QPointF(width / 2.0, top + high / 2.0)), frame.mirrored},
              cancel);
        parts[band] = std::move(part);
    });
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (std::size_t band = 0; band < bands; ++band)
        if (!parts[band].isNull())
            painter.drawImage(QPointF(0, double(band) * bandHeight), parts[band]);
}

} // namespace

// A picture drawn on a thread of its own; the view, while it lives, takes
// what is drawn.
struct MapView::PictureJob {
    // Set by the view, passed to the painting code, and checked once more under the mutex before
    // the picture is posted.
    std::atomic<bool> cancel = false;
    std::mutex mutex;
    MapView *receiver = nullptr; // under mutex
    // The view's m_generation when the job began; a difference later means the content has changed
    // since.
    std::uint64_t generation = 0;
    MapFrame frame;     // what it draws
    bool whole = false; // the whole map, else a part around the view
    // Set on the thread's way out, so that joinStopped can tell which threads it can join without
    // a real wait.
    std::atomic<bool> ended = false;
};

MapView::MapView(QWidget *parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the widget before painting, so every path through paintEvent has to
    // cover the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
    setMinimumSize(200, 150);
}

MapView::~MapView() {
    // Clearing the receiver first keeps a worker from posting to a dying view. All threads must
    // then be joined, since destroying a joinable std::thread terminates the program.
    stopPictureJob();
    joinStopped(true);
}

MapFrame MapView::frame() const {
    return {QSizeF(size()), m_scale, m_centre, m_mirrored};
}

MapFrame MapView::wholeFrame(double pixelsPerMil) const {
    const MapRect view = mapBounds();
    return {QSizeF(std::max(1.0, std::ceil(view.width() * pixelsPerMil)),
                   std::max(1.0, std::ceil(view.height() * pixelsPerMil))),
            pixelsPerMil, QPointF((view.minX + view.maxX) / 2, (view.minY + view.maxY) / 2),
            m_mirrored};
}

void MapView::dropPictures() {
    ++m_generation;
    stopPictureJob();
    m_picture = QImage();
    m_tiles.clear();
    m_shot = QImage();
}

void MapView::mapChanged() {
    dropPictures();
    update();
}

void MapView::contentReplaced(bool keepView) {
    dropPictures();
    // The old view is kept only if the user had zoomed or moved it; otherwise the next paint fits
    // the new content.
    if (!(keepView && m_fitted && !m_followsFit)) {
        m_fitted = false;
        m_followsFit = true;
    }
    update();
}

void MapView::setMirrored(bool mirrored) {
    if (m_mirrored == mirrored)
        return;
    m_mirrored = mirrored;
    mapChanged();
}

void MapView::fit() {
    applyFit();
    update();
}

// The tighter direction decides: a map of 4000 by 2000 mil in a view of 800 by 600 gives min(0.2,
// 0.3) = 0.2 pixels per mil. The lower bounds prevent a division by zero for an empty map.
double MapView::fitScale() const {
    const MapRect view = mapBounds();
    return std::min(std::max(1, width()) / std::max(view.width(), 1e-9),
                    std::max(1, height()) / std::max(view.height(), 1e-9));
}

void MapView::applyFit() {
    const MapRect view = mapBounds();
    m_scale = fitScale();
    m_centre = QPointF((view.minX + view.maxX) / 2, (view.minY + view.maxY) / 2);
    m_fitted = true;
    m_followsFit = true;
}

void MapView::zoomAt(QPointF pixel, double factor) {
    if (!m_fitted)
        applyFit();
    const QPointF before = toBoard(pixel);
    const double fitted = fitScale();
    // From an eighth of the fitted scale up to 200, or up to the fitted scale if that is larger,
    // which keeps the clamp's limits in order. A fitted scale of 0.2 allows 0.025 to 200.
    m_scale = std::clamp(m_scale * factor, fitted / 8, std::max(fitted, 200.0));
    // The point under the cursor stays where it was.
    const QPointF after = toBoard(pixel);
    m_centre += before - after;
    m_followsFit = false;
    update();
}

void MapView::zoomIn() {
    zoomAt(QPointF(width() / 2.0, height() / 2.0), ZoomStep);
}

void MapView::zoomOut() {
    zoomAt(QPointF(width() / 2.0, height() / 2.0), 1 / ZoomStep);
}

// Pixels become board units through the scale: at 0.5, dragging 50 pixels to the right moves the
// centre 100 to the left, or to the right when mirrored. The sign of y is turned because board y
// grows upwards while pixel y grows downwards.
void MapView::panBy(QPointF pixels) {
    const double dx = pixels.x() / m_scale;
    m_centre -= QPointF(m_mirrored ? -dx : dx, -pixels.y() / m_scale);
    m_followsFit = false;
    update();
}

void MapView::centreOn(QPointF board) {
    if (!m_fitted)
        applyFit();
    m_centre = board;
    m_followsFit = false;
    update();
}

// The centre is left out on purpose: panning only shifts where the picture is drawn. Whether it
// reaches far enough is for pictureCovers to say.
bool MapView::pictureUsable() const {
    return !m_picture.isNull() && m_pictureFrame.scale == m_scale &&
           m_pictureFrame.mirrored == m_mirrored &&
           m_picture.devicePixelRatio() == devicePixelRatioF();
}

// Unlike the picture, the shot is drawn unshifted at the view's corner, so size and centre must
// match exactly too.
bool MapView::shotUsable() const {
    const MapFrame now = frame();
    return !m_shot.isNull() && m_shot.devicePixelRatio() == devicePixelRatioF() &&
           m_shotFrame.size == now.size && m_shotFrame.scale == now.scale &&
           m_shotFrame.centre == now.centre && m_shotFrame.mirrored == now.mirrored;
}

bool MapView::shotHoldsMap() const {
    if (m_shot.isNull() || m_shot.devicePixelRatio() != devicePixelRatioF() ||
        m_shotFrame.scale != m_scale || m_shotFrame.mirrored != m_mirrored)
        return false;
    // Within a pixel: at fit the map's bounds touch the view's edges.
    const QRectF area = m_shotFrame.boardArea(1);
    const MapRect map = mapBounds();
    return area.left() <= map.minX && area.right() >= map.maxX && area.top() <= map.minY &&
           area.bottom() >= map.maxY;
}

bool MapView::tilesUsable() const {
    return m_tileFrame.scale == m_scale && m_tileFrame.mirrored == m_mirrored;
}

void MapView::drawTiles(QPainter &painter, int margin) {
    if (!tilesUsable()) {
        m_tiles.clear();
        m_tileFrame = wholeFrame(m_scale);
    }
    // The store is emptied as a whole, and only before drawing, so one call may go past MostTiles
    // but never loses a tile it is using.
    if (m_tiles.size() > MostTiles)
        m_tiles.clear();
    const qreal ratio = devicePixelRatioF();
    const QPointF offset = toPixel(m_tileFrame.toBoard(QPointF(0, 0)));
    // One rounding to whole pixels is shared by all tiles, so neighbours meet without a gap.
    const QPoint corner(int(std::round(offset.x())), int(std::round(offset.y())));
    const auto first = [](int from) {
        // Floored, not truncated: pixel -1 belongs to tile -1, whereas integer division would give
        // 0 and miss the tiles left of or above the corner.
        return int(std::floor(double(from) / TileSide));
    };
    for (int row = first(-corner.y()) - margin; row <= first(height() - corner.y()) + margin;
         ++row) {
        for (int column = first(-corner.x()) - margin;
             column <= first(width() - corner.x()) + margin; ++column) {
            // Looking up a missing key inserts a null image, which marks the tile as still to be
            // drawn.
            QImage &tile = m_tiles[{column, row}];
            if (tile.isNull()) {
                tile = QImage(QSize(TileSide, TileSide) * ratio, QImage::Format_RGB32);
                tile.setDevicePixelRatio(ratio);
                tile.fill(background());
                QPainter drawing(&tile);
                const QPointF middle(column * TileSide + TileSide / 2.0,
                                     row * TileSide + TileSide / 2.0);
                paintMap(drawing, {QSizeF(TileSide, TileSide), m_scale, m_tileFrame.toBoard(middle),
                                   m_mirrored});
            }
            painter.drawImage(corner + QPoint(column, row) * TileSide, tile);
        }
    }
}

// A whole picture counts as covering even where the view reaches past it, as only background lies
// there.
bool MapView::pictureCovers() const {
    if (m_pictureWhole)
        return true;
    const QRectF held = m_pictureFrame.boardArea(0.5);
    const QRectF seen = frame().boardArea();
    return held.contains(seen);
}

MapFrame MapView::regionFrame() const {
    // Half a view more each side, within the largest picture.
    const qreal ratio = devicePixelRatioF();
    // A view of 1000 by 800 at ratio 1 gives 2000 by 1600. One of 3000 by 2000 would need 24
    // million pixels, so both sides shrink by about 0.591, to 3548 by 2365.
    QSizeF size = QSizeF(this->size()) * 2;
    const double pixels = size.width() * size.height() * ratio * ratio;
    if (pixels > LargestPicture)
        size *= std::sqrt(LargestPicture / pixels);
    return {QSizeF(std::ceil(size.width()), std::ceil(size.height())), m_scale, m_centre,
            m_mirrored};
}

// Prepares what a drag will move, cheapest way first: a picture that still serves, the shot if it
// holds the whole map, a worker with the shot standing in meanwhile, and last a drawing made here,
// in tiles if the map is large.
void MapView::startPicture() {
    if (pictureUsable() && pictureCovers())
        return;
    const MapFrame whole = wholeFrame(m_scale);
    const qreal ratio = devicePixelRatioF();
    const QSizeF size(int(whole.size.width()) + 1, int(whole.size.height()) + 1);
    const bool large = size.width() * size.height() * ratio * ratio > LargestPicture;
    m_tiled = false;
    if (!large && shotHoldsMap()) {
        // Fitted or zoomed out, what is in view is the whole map already.
        stopPictureJob();
        m_picture = m_shot;
        m_pictureFrame = m_shotFrame;
        m_pictureWhole = true;
        return;
    }
    if (detachedPainter()) {
        // What is in view moves at once; the rest comes when it is drawn.
        if (!m_shot.isNull() && m_shot.devicePixelRatio() == ratio &&
            m_shotFrame.scale == m_scale && m_shotFrame.mirrored == m_mirrored) {
            m_picture = m_shot;
            m_pictureFrame = m_shotFrame;
            m_pictureWhole = false;
        }
        if (!jobRunning())
            drawPictureAway(
                large ? regionFrame() : MapFrame{size, m_scale, whole.centre, m_mirrored}, !large);
        // Without a job the thread could not be started, and the drawing falls through to this
        // thread.
        if (m_job)
            return;
    }
    m_picture = QImage();
    m_tiled = large;
    if (m_tiled) {
        // The tiles in view and a ring around them, so that the first
        // frames of the drag draw none.
        QImage scratch(QSize(1, 1), QImage::Format_RGB32);
        // The scratch image only gives drawTiles something to paint on; the tiles left in m_tiles
        // are what counts.
        QPainter painter(&scratch);
        drawTiles(painter, 1);
        return;
    }
    m_picture = QImage((size * ratio).toSize(), QImage::Format_RGB32);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(background());
    QPainter painter(&m_picture);
    m_pictureFrame = {size, m_scale, whole.centre, m_mirrored};
    paintMap(painter, m_pictureFrame);
    m_pictureWhole = true;
}

// Also true for a finished job whose picture is still queued. The centre is not compared: if the
// view has moved out of the region by the time it arrives, paintEvent asks for another.
bool MapView::jobRunning() const {
    return m_job && m_job->generation == m_generation && m_job->frame.scale == m_scale &&
           m_job->frame.mirrored == m_mirrored;
}

void MapView::drawPictureAway(const MapFrame &frame, bool whole) {
    stopPictureJob();
    joinStopped(false);
    auto job = std::make_shared<PictureJob>();
    job->receiver = this;
    job->generation = m_generation;
    job->frame = frame;
    job->whole = whole;
    const QColor fill = background();
    const qreal ratio = devicePixelRatioF();
    try {
        // The thread works on copies and reaches the view only through the job, since widgets
        // belong to the GUI thread.
        m_jobThread = std::thread([job, paint = detachedPainter(), ratio, fill] {
            // A guard object, so that the early returns set the flag as well.
            struct Ended {
                std::atomic<bool> &ended;
                ~Ended() { ended = true; }
            } ended{job->ended};
            QImage picture((job->frame.size * ratio).toSize(), QImage::Format_RGB32);
            if (picture.isNull())
                return;
            picture.setDevicePixelRatio(ratio);
            picture.fill(fill);
            paintInBands(picture, paint, job->frame, job->cancel);
            // Held until the call is posted: stopPictureJob clears the receiver under the same
            // mutex, so the view cannot go away between the check and the post.
            const std::lock_guard lock(job->mutex);
            if (job->cancel.load() || job->receiver == nullptr)
                return;
            MapView *view = job->receiver;
            QMetaObject::invokeMethod(
                view,
                [view, job, picture = std::move(picture)]() mutable {
                    view->pictureArrived(job, std::move(picture));
                },
                Qt::QueuedConnection);
        });
        m_job = std::move(job);
    } catch (const std::system_error &) {
        // No thread to be had: drawn here instead.
    }
}

void MapView::stopPictureJob() {
    if (m_job) {
        m_job->cancel = true;
        const std::lock_guard lock(m_job->mutex);
        m_job->receiver = nullptr;
    }
    // Not waited for: a press or a zoom goes on while it stops.
    if (m_jobThread.joinable())
        m_stopped.push_back({m_job, std::move(m_jobThread)});
    m_job.reset();
}

// Without all, only threads that have ended are joined, so the GUI does not wait for a drawing;
// with all, it waits for every one.
void MapView::joinStopped(bool all) {
    for (auto at = m_stopped.begin(); at != m_stopped.end();) {
        if (all || !at->job || at->job->ended) {
            at->thread.join();
            at = m_stopped.erase(at);
        } else {
            ++at;
        }
    }
}

void MapView::pictureArrived(const std::shared_ptr<PictureJob> &job, QImage picture) {
    // A call queued before its job was stopped or replaced can still arrive, and is dropped here.
    if (job != m_job)
        return;
    // Comes before the checks so that even a rejected picture leaves no job counted as running.
    // The caller's share keeps job alive after m_job is reset.
    stopPictureJob();
    if (job->generation != m_generation || job->frame.scale != m_scale ||
        job->frame.mirrored != m_mirrored || picture.devicePixelRatio() != devicePixelRatioF())
        return;
    m_picture = std::move(picture);
    m_pictureFrame = job->frame;
    m_pictureWhole = job->whole;
    update();
    emit pictureDrawn();
}

void MapView::paintEvent(QPaintEvent *) {
    if (!m_fitted)
        applyFit();
    QPainter painter(this);
    const DetachedMapPainter painterAway = detachedPainter();
    const bool away = static_cast<bool>(painterAway);
    if (m_dragging && m_tiled) {
        drawTiles(painter, 0);
    } else if (shotUsable()) {
        painter.drawImage(QPointF(0, 0), m_shot);
    } else if (pictureUsable() && (m_dragging || away || pictureCovers())) {
        // The picture may leave parts of the view bare, so the background goes first.
        painter.fillRect(rect(), background());
        // Where the picture's corner lies on the board, in view now.
        const QPointF corner = toPixel(m_pictureFrame.toBoard(QPointF(0, 0)));
        painter.drawImage(QPointF(std::round(corner.x()), std::round(corner.y())), m_picture);
        // Past its edge, the part around the view is drawn away.
        if (away && !pictureCovers() && !jobRunning())
            drawPictureAway(regionFrame(), false);
    } else {
        // Draws exactly what is in view and keeps it, both for repaints of the unmoved view and
        // for startPicture to use on the next press.
        const qreal ratio = devicePixelRatioF();
        m_shot = QImage(size() * ratio, QImage::Format_RGB32);
        m_shot.setDevicePixelRatio(ratio);
        m_shot.fill(background());
        m_shotFrame = frame();
        if (away) {
            // This drawing is waited for, so its cancel flag stays false.
            const std::atomic<bool> going = false;
            paintInBands(m_shot, painterAway, m_shotFrame, going);
        } else {
            QPainter drawing(&m_shot);
            paintMap(drawing, m_shotFrame);
        }
        painter.drawImage(QPointF(0, 0), m_shot);
    }
    // Painted onto the widget and not into a stored image, so the overlay can change without the
    // map being drawn again.
    paintOverlay(painter);
}

void MapView::resizeEvent(QResizeEvent *) {
    // A fitted map stays fitted; a zoomed one keeps its centre and scale.
    if (m_followsFit)
        m_fitted = false;
}

void MapView::wheelEvent(QWheelEvent *event) {
    // Qt reports 120 for one wheel notch. Finer devices send less: 60 is half a notch and zooms by
    // 1.25 to the power 0.5, about 1.118.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0)
        zoomAt(event->position(), std::pow(ZoomStep, notches));
    event->accept();
}

void MapView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_dragFrom = event->position();
    // Done at the press, so that the first move already has something to shift.
    startPicture();
    setCursor(Qt::ClosedHandCursor);
}

void MapView::mouseMoveEvent(QMouseEvent *event) {
    if (m_dragging) {
        panBy(event->position() - m_dragFrom);
        m_dragFrom = event->position();
        return;
    }
    hoverAt(event->position());
}

void MapView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    // Tiles serve only while dragging; the next paint uses the shot or picture, or draws a new
    // shot.
    m_tiles.clear();
    setCursor(Qt::OpenHandCursor);
    hoverAt(event->position());
}

void MapView::leaveEvent(QEvent *) {
    hoverLeft();
}

void MapView::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Home:
        fit();
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn();
        return;
    case Qt::Key_Minus:
        zoomOut();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Gives the window the map's keys even when the focus is on another of its widgets. The shortcuts
// belong to the window but hold a reference to view, so view must exist for as long as they can
// fire.
void addMapKeys(QWidget &window, MapView &view) {
    const auto shortcut = [&window](const QKeySequence &keys, auto action) {
        auto *made = new QShortcut(keys, &window);
        QObject::connect(made, &QShortcut::activated, &window, action);
    };
    shortcut(QKeySequence(Qt::Key_Home), [&view] { view.fit(); });
    for (const auto key : {Qt::Key_Plus, Qt::Key_Equal})
        shortcut(QKeySequence(key), [&view] { view.zoomIn(); });
    shortcut(QKeySequence(Qt::Key_Minus), [&view] { view.zoomOut(); });
    shortcut(QKeySequence(Qt::Key_Escape), [&window] { window.close(); });
}

} // namespace vesk
