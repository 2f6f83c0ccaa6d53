#pragma once

#include "ui/boardpainter.h"
#include "ui/boardscene.h"
#include "ui/mapview.h"

#include <QImage>

#include <atomic>
#include <memory>
#include <optional>

namespace vesk {

// What is under a point of the board view: the object and the layer it was
// found on.
struct BoardHit {
    SourceRef source;
    BoardLayerId layer = BoardLayerId::TopCopper;
    QRectF bounds; // mil
    bool operator==(const BoardHit &other) const {
        return source.kind == other.source.kind && source.index == other.source.index &&
               layer == other.layer;
    }
};

// The board drawn layer by layer on the map view, from the top or, mirrored,
// from below; hovering finds the object under the cursor on the nearest
// shown layer.
class BoardView : public MapView {
    Q_OBJECT

public:
    explicit BoardView(QWidget *parent = nullptr);

    // Shows scene; keepView keeps a zoomed or panned view where it is.
    void setScene(std::shared_ptr<const BoardScene> scene, bool keepView);
    const std::shared_ptr<const BoardScene> &scene() const { return m_scene; }
    const BoardShown &shown() const { return m_shown; }

    void setLayerVisible(BoardLayerId layer, bool visible);
    bool layerVisible(BoardLayerId layer) const { return m_shown.shown(layer); }
    // Seen from below: mirrored, the bottom layers nearest.
    void setBottomSide(bool bottom);
    bool bottomSide() const { return m_shown.bottom; }

    // The object drawn under pixel on the nearest shown layer, if any.
    std::optional<BoardHit> hitAt(QPointF pixel) const;
    const std::optional<BoardHit> &hovered() const { return m_hovered; }

    // A place picked out with a ring (mil), or none.
    void setMark(std::optional<QPointF> board);
    const std::optional<QPointF> &mark() const { return m_mark; }

    // The whole board as shown, at pixelsPerMil; with cancel set it stops
    // early.
    static QImage renderImage(const BoardScene &scene, const BoardShown &shown,
                              const MapFrame &frame, const std::atomic<bool> *cancel = nullptr);

signals:
    void hoveredChanged();

protected:
    MapRect mapBounds() const override { return m_scene->view; }
    void paintMap(QPainter &painter, const MapFrame &frame) override;
    DetachedMapPainter detachedPainter() const override;
    void paintOverlay(QPainter &painter) override;
    QColor background() const override { return BoardBackground; }
    void hoverAt(QPointF pixel) override;
    void hoverLeft() override;

private:
    void setHovered(std::optional<BoardHit> hit);

    std::shared_ptr<const BoardScene> m_scene;
    BoardShown m_shown;
    std::optional<BoardHit> m_hovered;
    std::optional<QPointF> m_mark;
};

} // namespace vesk
