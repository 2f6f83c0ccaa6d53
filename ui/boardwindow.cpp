/*
 * Runs the board window: the map view, the layer list, the findings and the SVG and PNG exports. A
 * check runs on a detached thread and a PNG export on a thread the window owns, and both hand
 * their results to the window's own thread before a widget is touched. m_checkJob names the one
 * check whose result is still wanted, so replacing or resetting it makes a late result be ignored.
 * A new scene drops the running check and the nets, which belong to the old board, while a PNG
 * export under way goes on with its own copies.
 */
#include "ui/boardwindow.h"

#include "board/boardmodel.h"
#include "fab/drillmapsvg.h"
#include "platform/filesavedialog.h"
#include "platform/messageboxes.h"
#include "ui/boardnets.h"
#include "ui/boardsvg.h"
#include "ui/boardview.h"
#include "ui/plaintext.h"
#include "ui/pngexport.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace vesk {

namespace {

const QString ExportTitle = QStringLiteral("Board");
// Limits the board's longer side in pixels; the legend is added beside it and is not counted.
constexpr double LargestPngSide = 16384;
// The two roles share one value without clashing, as each is used on a tree of its own.
constexpr int LayerItemRole = Qt::UserRole;
constexpr int CheckRole = Qt::UserRole;

QIcon swatch(const QColor &colour) {
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // Alpha is left out so that a translucent layer still gets a swatch in its full colour.
    painter.setBrush(colour.alpha() < 255 ? QColor(colour.red(), colour.green(), colour.blue())
                                          : colour);
    painter.drawRect(QRectF(1.5, 1.5, 11, 11));
    return QIcon(pixmap);
}

// Trailing zeros go first and then a bare point: 12.500 becomes 12.5, and 10.000 becomes 10. and
// then 10. The three fixed decimals ensure a point that stops the loop, so 100 keeps its own
// zeros.
QString mils(double mil) {
    QString text = QString::number(mil, 'f', 3);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

QString layerText(int layer) {
    return layer == boardlayer::MultiLayer ? QObject::tr("every copper layer (13)")
                                           : QObject::tr("layer %1").arg(layer);
}

// The legend's lines: the board's name, the side, each shown layer.
struct LegendRow {
    QColor colour;
    QString text;
};

// Picks the same layers in the same order as boardSvg, so the legends of both exports agree.
std::vector<LegendRow> legendRows(const BoardScene &scene, const BoardShown &shown) {
    std::vector<LegendRow> rows;
    for (const BoardLayerId id : boardDrawOrder(shown.bottom))
        if (shown.shown(id) && !scene.layer(id).empty())
            rows.push_back({boardLayerColour(id), boardLayerName(id)});
    return rows;
}

} // namespace

// A check on a thread of its own: the window, while it lives and shows the
// board checked, takes what it finds; dropped, the check is asked to stop.
struct BoardWindow::CheckJob {
    // Held by the check's thread from testing receiver until the result is queued, so the window
    // cannot go away in between.
    std::mutex mutex;
    BoardWindow *receiver = nullptr; // under mutex
    std::atomic<bool> stop{false};
    // stop is set before the lock is taken, so the checker is asked to end without waiting for the
    // mutex. Once this returns, the thread no longer uses the window's pointer. A result queued
    // earlier can still arrive, and checkEnded turns it away.
    void drop() {
        stop = true;
        const std::lock_guard lock(mutex);
        receiver = nullptr;
    }
};

// Shared by the window and the drawing thread. Only cancel may change while the thread runs. The
// path is set before the start, and bytes and error are read after the wait, so these need no
// lock.
struct BoardWindow::PngJob {
    std::atomic<bool> cancel{false};
    QString path;
    QByteArray bytes;
    QString error;
};

BoardWindow::BoardWindow(std::shared_ptr<const BoardScene> scene, QString boardPath,
                         MessageBoxes &messageBoxes, FileSaveDialog &saveDialog, QWidget *parent)
    : QWidget(parent, Qt::Window), m_scene(std::move(scene)), m_boardPath(std::move(boardPath)),
      m_messageBoxes(messageBoxes), m_saveDialog(saveDialog) {
    setWindowTitle(literalTitle("Board - " + boardName()));
    m_view = new BoardView(this);
    m_view->setScene(m_scene, false);
    // Names come from the board: plain text, never markup.
    m_info = new QLabel(hint(), this);
    m_info->setTextFormat(Qt::PlainText);
    m_info->setWordWrap(true);
    m_info->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_layers = new QTreeWidget(this);
    m_layers->setHeaderHidden(true);
    m_layers->setRootIsDecorated(false);
    m_layers->setSelectionMode(QAbstractItemView::NoSelection);
    m_top = new QRadioButton(tr("Top"), this);
    m_bottom = new QRadioButton(tr("Bottom (mirrored)"), this);
    m_top->setChecked(true);
    auto *sides = new QButtonGroup(this);
    sides->addButton(m_top);
    sides->addButton(m_bottom);
    m_checks = new QTreeWidget(this);
    m_checks->setHeaderHidden(true);
    m_checks->setWordWrap(true);
    m_checks->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_pngResolution = new QSpinBox(this);
    m_pngResolution->setRange(25, 2400);
    m_pngResolution->setValue(300);
    m_pngResolution->setSuffix(tr(" pixels per inch"));
    m_exportSvg = new QPushButton(tr("Export SVG..."), this);
    m_exportPng = new QPushButton(tr("Export PNG..."), this);

    auto *mapColumn = new QVBoxLayout;
    mapColumn->addWidget(m_view, 1);
    mapColumn->addWidget(m_info);
    auto *side = new QVBoxLayout;
    side->addWidget(new QLabel(tr("Seen from"), this));
    auto *sideRow = new QHBoxLayout;
    sideRow->addWidget(m_top);
    sideRow->addWidget(m_bottom);
    sideRow->addStretch(1);
    side->addLayout(sideRow);
    side->addWidget(new QLabel(tr("Layers (tick to show)"), this));
    side->addWidget(m_layers, 1);
    side->addWidget(new QLabel(tr("Checks (click to centre)"), this));
    side->addWidget(m_checks, 1);
    side->addWidget(new QLabel(tr("PNG resolution"), this));
    side->addWidget(m_pngResolution);
    side->addWidget(m_exportSvg);
    side->addWidget(m_exportPng);
    auto *sidePanel = new QWidget(this);
    sidePanel->setLayout(side);
    sidePanel->setMinimumWidth(260);
    sidePanel->setMaximumWidth(480);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(mapColumn, 3);
    layout->addWidget(sidePanel, 1);

    // Done before itemChanged is connected; later refills rely on the signal blocker in
    // fillLayers.
    fillLayers();
    connect(m_layers, &QTreeWidget::itemChanged, this, &BoardWindow::layerChanged);
    connect(m_checks, &QTreeWidget::itemClicked, this, &BoardWindow::checkClicked);
    // The two buttons exclude each other, so this one signal reports both changes: true for the
    // bottom, false for the top.
    connect(m_bottom, &QRadioButton::toggled, m_view, &BoardView::setBottomSide);
    connect(m_view, &BoardView::hoveredChanged, this, &BoardWindow::showHovered);
    connect(m_exportSvg, &QPushButton::clicked, this, &BoardWindow::exportSvg);
    connect(m_exportPng, &QPushButton::clicked, this, &BoardWindow::exportPng);

    addMapKeys(*this, *m_view);

    resize(1100, 750);
    m_view->setFocus();
}

// The two jobs end differently. The check is asked to stop and left to finish on its detached
// thread, while the PNG thread is owned here and must have ended before it is deleted, as
// destroying a running QThread aborts the program.
BoardWindow::~BoardWindow() {
    if (m_checkJob)
        m_checkJob->drop();
    if (m_pngThread != nullptr) {
        m_pngJob->cancel = true;
        m_pngThread->wait();
        delete m_pngThread;
    }
}

QString BoardWindow::hint() {
    return tr("Wheel or + and -: zoom, drag: pan, Home: fit; point at a pad, track or text to "
              "name it");
}

QString BoardWindow::boardName() const {
    return printable(QFileInfo(m_boardPath).fileName());
}

void BoardWindow::setScene(std::shared_ptr<const BoardScene> scene) {
    m_scene = std::move(scene);
    setWindowTitle(literalTitle("Board - " + boardName()));
    m_view->setScene(m_scene, true);
    // drop() keeps a running check from reporting, and the reset below makes checkEnded refuse a
    // result already queued for the old board.
    if (m_checkJob)
        m_checkJob->drop();
    m_checkJob.reset();
    // Nets are looked up by object index, so the old ones would put wrong names on the new board's
    // objects.
    m_nets.reset();
    m_layers->clear();
    fillLayers();
    m_info->setText(hint());
}

void BoardWindow::fillLayers() {
    // Without this, setIcon on a new item would already emit itemChanged. layerChanged would then
    // find no layer number, read it as 0, see no tick and hide the first layer.
    const QSignalBlocker quiet(m_layers);
    for (std::size_t i = 0; i < BoardLayerCount; ++i) {
        const auto id = BoardLayerId(i);
        if (m_scene->layer(id).empty())
            continue;
        auto *item = new QTreeWidgetItem(m_layers, {boardLayerName(id)});
        item->setIcon(0, swatch(boardLayerColour(id)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // The view keeps its choices over a new scene, so a layer hidden before comes back
        // unticked.
        item->setCheckState(0, m_view->layerVisible(id) ? Qt::Checked : Qt::Unchecked);
        // Empty layers have no row, so a row's position does not tell its layer; the number is
        // stored with it.
        item->setData(0, LayerItemRole, int(i));
    }
}

void BoardWindow::layerChanged(QTreeWidgetItem *item) {
    m_view->setLayerVisible(BoardLayerId(item->data(0, LayerItemRole).toInt()),
                            item->checkState(0) == Qt::Checked);
}

void BoardWindow::setChecks(std::vector<BoardCheck> checks) {
    // Rows hold indices into this list, so the list and the rows must be replaced together.
    m_checkList = std::move(checks);
    m_checks->clear();
    if (m_checkList.empty()) {
        // The tree owns the item through the parent argument. It carries no index, so a click on
        // it does nothing.
        new QTreeWidgetItem(m_checks, {tr("No findings")});
        return;
    }
    std::map<QString, QTreeWidgetItem *> groups;
    std::map<QString, int> counts;
    // Counted beforehand, because a group's heading shows its total and is made at the first
    // finding of its kind.
    for (const BoardCheck &check : m_checkList)
        ++counts[check.kind];
    for (std::size_t i = 0; i < m_checkList.size(); ++i) {
        const BoardCheck &check = m_checkList[i];
        // A reference into the map: a kind met for the first time yields a null pointer, and the
        // group made below is stored through it. Groups thus appear in the order of their first
        // findings.
        QTreeWidgetItem *&group = groups[check.kind];
        if (group == nullptr) {
            group = new QTreeWidgetItem(
                m_checks, {QString("%1 (%2)").arg(printable(check.kind)).arg(counts[check.kind])});
            // A kind with 20 findings starts open, one with 21 folded.
            group->setExpanded(counts[check.kind] <= 20);
        }
        auto *item = new QTreeWidgetItem(group, {printable(check.text)});
        item->setData(0, CheckRole, int(i));
    }
}

void BoardWindow::setNets(std::shared_ptr<const BoardNets> nets) {
    m_nets = std::move(nets);
    // An object already under the cursor gets its net name now, without waiting for the mouse to
    // move.
    showHovered();
}

// Starts the checker on the current scene and returns without waiting for it when a thread can be
// made. The result comes back through checkEnded. An earlier check is dropped first, so only the
// newest one reports.
void BoardWindow::check(BoardChecker checker) {
    if (m_checkJob)
        m_checkJob->drop();
    m_checkList.clear();
    m_checks->clear();
    new QTreeWidgetItem(m_checks, {tr("Checking the nets and the outline...")});
    auto job = std::make_shared<CheckJob>();
    // Set before the thread exists, so no lock is needed here.
    job->receiver = this;
    m_checkJob = job;
    // Holds the job and the scene by shared pointer and does not capture the window, so both stay
    // valid if the window closes first. The stop flag handed to the checker lives in the job.
    const auto run = [job, checker, scene = m_scene] {
        BoardFindings findings;
        // An exception leaving a thread's function would end the program, so a failure is turned
        // into a finding for the list.
        try {
            findings = checker(*scene, &job->stop);
        } catch (const std::exception &failure) {
            // Most likely memory, on a board of millions of objects.
            findings = {};
            findings.checks.push_back(
                {tr("Not checked"),
                 tr("the nets and the outline could not be checked: %1").arg(failure.what()),
                 std::nullopt});
        }
        // The lock is kept until the result is queued. The window's destructor waits for it in
        // drop(), so the pointer read below stays valid for the call.
        const std::lock_guard lock(job->mutex);
        if (job->receiver == nullptr)
            return;
        BoardWindow *window = job->receiver;
        // Queued, so checkEnded runs on the window's thread; if the window is destroyed first, Qt
        // discards the call.
        QMetaObject::invokeMethod(
            window,
            [window, job, findings = std::move(findings)]() mutable {
                window->checkEnded(job, std::move(findings));
            },
            Qt::QueuedConnection);
    };
    try {
        // Left to end on its own: a closed window asks it to stop and drops what it finds.
        std::thread(run).detach();
    } catch (const std::system_error &) {
        // The result is queued here too, so checkEnded still runs only after this function has
        // returned.
        run(); // no thread to be had: checked here, shown when the events come
    }
}

void BoardWindow::checkEnded(const std::shared_ptr<CheckJob> &job, BoardFindings findings) {
    // Turns away a result that was queued before its job was dropped. The jobs themselves are
    // compared, so two checks of the same board are told apart as well.
    if (job != m_checkJob)
        return;
    m_checkJob.reset();
    setChecks(std::move(findings.checks));
    setNets(std::move(findings.nets));
    // Comes last, so a listener finds both the findings and the nets in place.
    emit checked();
}

void BoardWindow::checkClicked(QTreeWidgetItem *item) {
    const QVariant index = item->data(0, CheckRole);
    // Group headings and messages carry no index; only findings do.
    if (!index.isValid())
        return;
    const BoardCheck &check = m_checkList[std::size_t(index.toInt())];
    if (!check.at)
        return;
    m_view->setMark(*check.at);
    m_view->centreOn(*check.at);
}

// The source index counts within the model's list for that kind, so a hit is only good for the
// scene it was found in. The view clears its hover on a new scene for that reason.
QString BoardWindow::describe(const BoardHit &hit) const {
    if (!m_scene->model)
        return {};
    // Until a check has delivered nets, and for an object without one, the net part is simply left
    // out.
    const std::string *net = m_nets ? m_nets->netOf(hit.source) : nullptr;
    const QString netText = net ? tr("   net %1").arg(printable(*net)) : QString();
    const BoardModel &model = *m_scene->model;
    const std::size_t i = hit.source.index;
    const QString where = boardLayerName(hit.layer);
    switch (hit.source.kind) {
    case SourceKind::Pad: {
        const PadView pad = model.pads()[i];
        QString text;
        const int component = m_scene->componentOfPad(i);
        const QString name = printable(std::string(pad.name().text));
        QString designator;
        // A negative component means the pad belongs to none; it is then described by its own name
        // alone.
        if (component >= 0)
            designator = printable(
                std::string(model.components()[std::size_t(component)].designator().text));
        text =
            designator.isEmpty() ? tr("pad %1").arg(name) : tr("%1 pad %2").arg(designator, name);
        text += tr("   %1 x %2 mil on %3")
                    .arg(mils(pad.xSize().mil()), mils(pad.ySize().mil()), layerText(pad.layer()));
        if (const double hole = pad.hole().mil(); pad.drilled() && hole > 0)
            text += tr("   hole %1 mil, %2")
                        .arg(mils(hole), nonPlatedPad(pad.xSize().mil(), pad.ySize().mil(), hole)
                                             ? tr("non-plated")
                                             : tr("plated"));
        return text + netText;
    }
    case SourceKind::Via: {
        const ViaView via = model.vias()[i];
        QString text = tr("via at %1, %2").arg(mils(via.x().mil()), mils(via.y().mil()));
        // A via without a size is described by its place only.
        if (via.hasSize())
            text += tr("   %1 mil, hole %2 mil, plated")
                        .arg(mils(via.diameter().mil()), mils(via.hole().mil()));
        return text + netText;
    }
    case SourceKind::Track: {
        const TrackView track = model.tracks()[i];
        return tr("track %1 mil wide on %2 (%3)")
                   .arg(mils(track.width().mil()), where, layerText(track.layer())) +
               netText;
    }
    case SourceKind::Arc: {
        const ArcView arc = model.arcs()[i];
        return tr("arc of radius %1 mil, %2 mil wide on %3 (%4)")
                   .arg(mils(arc.radius().mil()), mils(arc.width().mil()), where,
                        layerText(arc.layer())) +
               netText;
    }
    case SourceKind::String: {
        // Texts return without the net part, and so do designators below.
        const StringView string = model.strings()[i];
        return tr("text \"%1\" on %2").arg(printable(std::string(string.text().text)), where);
    }
    case SourceKind::Designator: {
        const ComponentView component = model.components()[i];
        return tr("%1 (%2), designator on %3")
            .arg(printable(std::string(component.designator().text)),
                 printable(std::string(component.pattern().text)), where);
    }
    }
    // A kind not handled above gives an empty text, for which showHovered puts the hint back.
    return {};
}

// Runs on each change of hover and also when nets arrive. An empty text, from no hit or no model,
// brings back the hint and clears the tool tip.
void BoardWindow::showHovered() {
    const std::optional<BoardHit> &hit = m_view->hovered();
    const QString text = hit ? describe(*hit) : QString();
    m_info->setText(text.isEmpty() ? hint() : text);
    m_view->setToolTip(plainToolTip(text));
}

// The side goes into the name so that the two views do not suggest the same file. completeBaseName
// drops only the last suffix: demo.v2.pcb seen from below gives demo.v2-bottom.svg in the board's
// folder.
QString BoardWindow::suggestedPath(const QString &extension) const {
    const QFileInfo board(m_boardPath);
    const QString side = m_view->bottomSide() ? QStringLiteral("-bottom") : QStringLiteral("-top");
    return board.dir().filePath(board.completeBaseName() + side + '.' + extension);
}

void BoardWindow::exportSvg() {
    const QString path = m_saveDialog.askSavePath(this, tr("Export board as SVG"),
                                                  suggestedPath("svg"), "SVG (*.svg)");
    // An empty path means that no file was chosen, so nothing is written or reported.
    if (path.isEmpty())
        return;
    const std::string svg =
        boardSvg(*m_scene, m_view->shown(), QFileInfo(m_boardPath).fileName().toStdString());
    // Written at once on the window's thread. On failure the message box reports it and the info
    // line stays as it was.
    if (const Status written = WriteWholeFile(path.toStdString(), svg); !written) {
        m_messageBoxes.showMessage(this, printable(written.error().message), ExportTitle,
                                   MessageIcon::Critical);
        return;
    }
    m_info->setText(tr("Wrote %1").arg(printable(path)));
}

// Runs on the PNG thread, so it works from its arguments alone and must not touch the window's
// members or widgets.
QImage BoardWindow::renderWithLegend(const BoardScene &scene, const BoardShown &shown,
                                     const QString &title, double pixelsPerMil,
                                     const std::atomic<bool> *cancel) {
    const MapRect &view = scene.view;
    // Sizes are rounded up so that the board's edge is not cut off, with at least one pixel: 1101
    // mil at 0.3 pixels per mil is 330.3 and becomes 331.
    MapFrame frame{QSizeF(std::max(1.0, std::ceil(view.width() * pixelsPerMil)),
                          std::max(1.0, std::ceil(view.height() * pixelsPerMil))),
                   pixelsPerMil, QPointF((view.minX + view.maxX) / 2, (view.minY + view.maxY) / 2),
                   shown.bottom};
    const std::vector<LegendRow> rows = legendRows(scene, shown);
    // The legend beside the board, its rows a size that reads at any scale.
    const int row = std::clamp(int(frame.size.height() / 30), 18, 200);
    QFont font;
    // Multiplied before dividing, as these are integers: a frame 900 pixels high gives a row of 30
    // and a font of 18. The row's limits of 18 and 200 keep the font between 10 and 120.
    font.setPixelSize(row * 6 / 10);
    const QFontMetrics metrics(font);
    // Here the text is really measured, unlike in the SVG; a layer's line needs one row more for
    // its swatch.
    int textWidth = metrics.horizontalAdvance(title);
    for (const LegendRow &r : rows)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(r.text) + row);
    const int legendWidth = textWidth + 2 * row;
    // The three extra rows hold the title, the side and room below the last layer, so a low board
    // still gets its whole legend.
    const QSize size(int(frame.size.width()) + legendWidth,
                     std::max(int(frame.size.height()), row * int(rows.size() + 3)));
    QImage image(size, QImage::Format_RGB32);
    // A size too large to allocate gives a null image, which cannot be painted on.
    if (image.isNull())
        return image;
    image.fill(BoardBackground);
    QPainter painter(&image);
    // After a cancel the legend is still drawn over an unfinished board, so the caller must test
    // the flag and discard the image.
    BoardPainter::paint(painter, scene, shown, frame, cancel);
    painter.setFont(font);
    const int left = int(frame.size.width()) + row;
    painter.setPen(Qt::white);
    painter.drawText(QPoint(left, row), title);
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    painter.drawText(QPoint(left, 2 * row),
                     shown.bottom ? tr("Seen from below (mirrored)") : tr("Seen from above"));
    int y = 3 * row;
    for (const LegendRow &r : rows) {
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.setBrush(QColor(r.colour.red(), r.colour.green(), r.colour.blue()));
        painter.drawRect(QRect(left, y - row * 6 / 10, row * 6 / 10, row * 6 / 10));
        painter.setPen(Qt::white);
        painter.drawText(QPoint(left + row, y), r.text);
        y += row;
    }
    return image;
}

void BoardWindow::exportPng() {
    // A non-null thread means an export is running; only one runs at a time.
    if (m_pngThread != nullptr)
        return;
    const int perInch = m_pngResolution->value();
    const MapRect view = m_scene->view;
    const double longest = std::max(view.width(), view.height()) / 1000;
    // Tested before a path is asked for. A board 10 inches long at 2400 pixels per inch would need
    // 24000, and the message offers 16384 / 10 rounded down, 1638.
    if (longest * perInch > LargestPngSide) {
        m_messageBoxes.showMessage(
            this,
            tr("At %1 pixels per inch the board would be more than %2 pixels a side. The highest "
               "resolution that fits is %3 pixels per inch.")
                .arg(perInch)
                .arg(LargestPngSide)
                .arg(int(std::floor(LargestPngSide / longest))),
            ExportTitle, MessageIcon::Critical);
        return;
    }
    const QString path = m_saveDialog.askSavePath(this, tr("Export board as PNG"),
                                                  suggestedPath("png"), "PNG (*.png)");
    if (path.isEmpty())
        return;
    // Drawn off the window's thread; written here once drawn, so that a
    // cancel leaves no file at all.
    auto job = std::make_shared<PngJob>();
    job->path = path;
    m_pngJob = job;
    // The scene, the choices and the title are taken now, so changes made in the window while
    // drawing do not reach the picture.
    const std::shared_ptr<const BoardScene> scene = m_scene;
    const BoardShown shown = m_view->shown();
    const QString title = QFileInfo(m_boardPath).fileName();
    m_pngThread = QThread::create([job, scene, shown, title, perInch] {
        // The resolution becomes pixels per mil: 300 per inch is 0.3.
        QImage image = renderWithLegend(*scene, shown, title, perInch / 1000.0, &job->cancel);
        // Skips the encoding and leaves error empty, which is why pngDrawn must test for a cancel
        // before it looks at the error.
        if (job->cancel)
            return;
        job->error = encodePng(std::move(image), perInch, job->path, job->bytes);
    });
    m_progress = pngProgress(this, path, ExportTitle);
    connect(m_progress, &QProgressDialog::canceled, this, [job] { job->cancel = true; });
    m_exportPng->setEnabled(false);
    // Connected before the start, so that even a very quick end is noticed. pngDrawn runs on the
    // window's thread, where this object lives.
    connect(m_pngThread, &QThread::finished, this, &BoardWindow::pngDrawn);
    m_pngThread->start();
    m_progress->show();
}

// Clears the thread, the dialog and the button's state before reporting, so the window is ready
// for another export by the time a message box opens.
void BoardWindow::pngDrawn() {
    // The job and the thread are both cleared before control returns to the event loop, as the
    // destructor takes a non-null thread to mean that there is a job too.
    const std::shared_ptr<PngJob> job = std::move(m_pngJob);
    // finished is emitted just before the thread has really ended; deleting it without this wait
    // could hit a thread still running.
    m_pngThread->wait();
    delete m_pngThread;
    m_pngThread = nullptr;
    // Read while the dialog still exists. A cancel pressed after the encoding was done still
    // counts, and no file is written.
    const bool cancelled = job->cancel || m_progress->wasCanceled();
    m_progress->deleteLater();
    m_progress = nullptr;
    m_exportPng->setEnabled(true);
    const auto failed = [this](const QString &message) {
        m_messageBoxes.showMessage(this, printable(message), ExportTitle, MessageIcon::Critical);
    };
    if (cancelled) {
        m_info->setText(tr("PNG export cancelled; nothing was written"));
    } else if (!job->error.isEmpty()) {
        failed(job->error);
    } else if (const Status written = WriteWholeFile(
                   job->path.toStdString(),
                   std::string_view(job->bytes.constData(), std::size_t(job->bytes.size())));
               !written) {
        failed(QString::fromStdString(written.error().message));
    } else {
        m_info->setText(tr("Wrote %1").arg(printable(job->path)));
    }
    // Emitted on each outcome, whether cancelled, failed or written, after the result has been
    // shown.
    emit pngExportEnded();
}

} // namespace vesk
