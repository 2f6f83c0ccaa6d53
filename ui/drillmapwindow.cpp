/*
 * Puts the drill map in a window with a legend, a list of warnings, the shortest drilling path and
 * export to SVG or PNG. Board and plan are kept here, and the view, legend and warnings are all
 * filled from them, so the indices stored in rows and reported by the view hold just until the
 * next setSource. Ticks and clicks go from the lists to the view; hover signals come back and are
 * turned into text. A PNG is drawn on a second thread that shares a job record with the window,
 * and the file is written back on the window's thread.
 */
#include "ui/drillmapwindow.h"

#include "fab/drillmaplayout.h"
#include "fab/drillmapsvg.h"
#include "platform/filesavedialog.h"
#include "platform/messageboxes.h"
#include "ui/drillmapview.h"
#include "ui/findinggroups.h"
#include "ui/plaintext.h"
#include "ui/pngexport.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vesk {

namespace {

const QString ExportTitle = QStringLiteral("Drill Map");
// Past this many pixels a side a PNG takes more memory than it is worth.
constexpr double LargestPngSide = 16384;
// A group of warnings this small is shown open.
constexpr std::size_t OpenGroupLimit = 20;
// Past this many rows a kind's list is read no further; the map and the
// report still hold every one.
constexpr std::size_t ListedOfEachKind = 2000;

// The legend's rows past the tools.
constexpr int UnsizedRow = -1;
// Negative, so that neither special row can be mistaken for a tool's index, which is stored under
// the same role.
constexpr int WarningsRow = -2;
// The warnings' rows: a finding's index (-1 for a kind's row) and its kind.
constexpr int FindingRole = Qt::UserRole;
// Left unset on rows that stand for neither a finding nor a kind, which is how the slots know to
// ignore them.
constexpr int KindRole = Qt::UserRole + 1;

QIcon swatch(const MapColour &colour) {
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(HoleOutline.red, HoleOutline.green, HoleOutline.blue));
    painter.setBrush(QColor(colour.red, colour.green, colour.blue));
    // Spans 1.5 to 12.5 of the 14 pixels, leaving room for the outline so that its soft edge is
    // not cut off.
    painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    return QIcon(pixmap);
}

QIcon crossIcon() {
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.drawLine(QPointF(3, 3), QPointF(11, 11));
    painter.drawLine(QPointF(3, 11), QPointF(11, 3));
    return QIcon(pixmap);
}

QIcon diamondIcon() {
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(WarningColour.red, WarningColour.green, WarningColour.blue), 1));
    const QPointF diamond[] = {{7, 2.5}, {11.5, 7}, {7, 11.5}, {2.5, 7}};
    painter.drawPolygon(diamond, 4);
    return QIcon(pixmap);
}

// Gives each row of the warnings the height its text takes wrapped at the
// column's width: a tree left to itself measures a row as one long line.
class WrappingRows : public QStyledItemDelegate {
public:
    // The tree is also the delegate's parent and deletes it, so m_tree stays valid for as long as
    // the delegate lives.
    explicit WrappingRows(QTreeWidget *tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    // Works out the width left for text by taking from the column one indentation for each level,
    // plus the check box where there is one. With a column of 300 and an indentation of 20, a
    // finding below its kind is at depth 2 in a decorated tree and wraps at 260. The width never
    // falls below 40, so a very narrow column still yields a valid rectangle.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QStyleOptionViewItem wrapped(option);
        int depth = m_tree->rootIsDecorated() ? 1 : 0;
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            ++depth;
        int width = m_tree->columnWidth(index.column()) - depth * m_tree->indentation();
        if (index.flags().testFlag(Qt::ItemIsUserCheckable))
            width -= m_tree->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
        // The style wraps only within a valid rectangle, its height any.
        wrapped.rect = QRect(0, 0, std::max(width, 40), 1);
        return QStyledItemDelegate::sizeHint(wrapped, index);
    }

private:
    QTreeWidget *m_tree;
};

// One mil is 0.0254 mm, so 40 mil reads 1.016.
QString millimetres(double mil) {
    return QString::number(mil * 0.0254, 'f', 3);
}

// Drops trailing zeros but keeps one digit after the point: 12.500 becomes 12.5 and 40.000 becomes
// 40.0.
QString mils(double mil) {
    QString text = QString::number(mil, 'f', 3);
    while (text.endsWith('0') && !text.endsWith(".0"))
        text.chop(1);
    return text;
}

} // namespace

// A PNG export's work, shared with the thread that draws it.
struct DrillMapWindow::PngJob {
    // The one field that both threads may touch while the drawing runs, hence atomic. The path and
    // resolution are set before the thread starts, and the window reads the bytes and error after
    // it has ended.
    std::atomic<bool> cancel{false};
    QString path;
    int perInch = 0;
    QByteArray bytes; // the PNG, once drawn
    QString error;    // why no PNG was made
};

DrillMapWindow::DrillMapWindow(BoardDrill board, DrillPlan plan, QString boardPath,
                               ShortestPlanner planShortest, MessageBoxes &messageBoxes,
                               FileSaveDialog &saveDialog, QWidget *parent)
    : QWidget(parent, Qt::Window), m_board(std::move(board)), m_plan(std::move(plan)),
      m_boardPath(std::move(boardPath)), m_planShortest(std::move(planShortest)),
      m_messageBoxes(messageBoxes), m_saveDialog(saveDialog) {
    setWindowTitle(literalTitle("Drill map - " + printable(m_board.boardName)));
    // A plan already in the shortest order doubles as the path to draw, so ticking the box need
    // not plan again.
    if (m_plan.order == DrillOrder::Shortest)
        m_shortest = m_plan;

    m_view = new DrillMapView(this);
    m_view->setMap(m_board, m_plan);
    // What the labels show comes from the board and from file names: plain
    // text, so that no name is taken for markup.
    m_holeInfo = new QLabel(this);
    m_holeInfo->setTextFormat(Qt::PlainText);
    m_holeInfo->setWordWrap(true);
    m_holeInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_holeInfo->setText(hint());

    m_legend = new QTreeWidget(this);
    m_legend->setColumnCount(4);
    m_legend->setHeaderLabels({tr("tool"), tr("mil"), tr("mm"), tr("holes")});
    m_legend->setRootIsDecorated(false);
    m_legend->setSelectionMode(QAbstractItemView::NoSelection);
    m_legend->header()->setStretchLastSection(false);
    m_legend->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int column = 1; column < 4; ++column)
        m_legend->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    m_warnings = new QTreeWidget(this);
    m_warnings->setHeaderHidden(true);
    m_warnings->setWordWrap(true);
    m_warnings->setTextElideMode(Qt::ElideNone);
    m_warnings->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_warnings->setItemDelegate(new WrappingRows(m_warnings));
    // A new width wraps the rows anew.
    connect(m_warnings->header(), &QHeaderView::sectionResized, m_warnings,
            &QTreeWidget::doItemsLayout);
    m_warnings->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pathBox = new QCheckBox(tr("Shortest drilling path"), this);
    m_travel = new QLabel(this);
    m_travel->setObjectName("travel");
    m_travel->setTextFormat(Qt::PlainText);
    m_travel->setWordWrap(true);
    m_pngResolution = new QSpinBox(this);
    m_pngResolution->setRange(25, 2400);
    m_pngResolution->setValue(300);
    m_pngResolution->setSuffix(tr(" pixels per inch"));
    m_exportSvg = new QPushButton(tr("Export SVG..."), this);
    m_exportPng = new QPushButton(tr("Export PNG..."), this);

    auto *mapColumn = new QVBoxLayout;
    mapColumn->addWidget(m_view, 1);
    mapColumn->addWidget(m_holeInfo);
    auto *side = new QVBoxLayout;
    side->addWidget(new QLabel(tr("Tools and warnings (tick to show)"), this));
    side->addWidget(m_legend, 1);
    side->addWidget(new QLabel(tr("Warnings (click to centre)"), this));
    side->addWidget(m_warnings, 1);
    side->addWidget(m_pathBox);
    side->addWidget(m_travel);
    side->addWidget(new QLabel(tr("PNG resolution"), this));
    side->addWidget(m_pngResolution);
    side->addWidget(m_exportSvg);
    side->addWidget(m_exportPng);
    // The side grows with the window, so long warnings and figures fit.
    auto *sidePanel = new QWidget(this);
    sidePanel->setLayout(side);
    sidePanel->setMinimumWidth(280);
    sidePanel->setMaximumWidth(520);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(mapColumn, 3);
    layout->addWidget(sidePanel, 1);

    // Filled before the signals are connected: each row starts ticked and the view starts with
    // everything shown, so the two agree without a word between them.
    fillLegend();
    fillWarnings();

    connect(m_legend, &QTreeWidget::itemChanged, this, &DrillMapWindow::legendChanged);
    connect(m_warnings, &QTreeWidget::itemChanged, this, &DrillMapWindow::warningChanged);
    connect(m_warnings, &QTreeWidget::itemClicked, this, &DrillMapWindow::warningClicked);
    connect(m_pathBox, &QCheckBox::toggled, this, &DrillMapWindow::showPath);
    connect(m_view, &DrillMapView::hoveredHoleChanged, this, &DrillMapWindow::showHovered);
    connect(m_view, &DrillMapView::hoveredFindingChanged, this, &DrillMapWindow::showHovered);
    connect(m_exportSvg, &QPushButton::clicked, this, &DrillMapWindow::exportSvg);
    connect(m_exportPng, &QPushButton::clicked, this, &DrillMapWindow::exportPng);

    addMapKeys(*this, *m_view);

    resize(1000, 700);
    m_view->setFocus();
}

// m_pngThread is set just while an export is under way, and m_pngJob with it. A QThread must not
// be deleted while it runs, so the drawing is told to stop and then waited for. The wait can last
// a little if the thread is already encoding, as the flag is not looked at there.
DrillMapWindow::~DrillMapWindow() {
    // A drawing still running has nobody left to show it to.
    if (m_pngThread != nullptr) {
        m_pngJob->cancel = true;
        m_pngThread->wait();
        delete m_pngThread;
    }
}

QString DrillMapWindow::hint() {
    return tr("Wheel or + and -: zoom, drag: pan, Home: fit; point at a hole or a warning to "
              "name it");
}

// Takes a newly read board while the window stays open. Board and plan are replaced before the
// view, because replaceMap emits the hover signals and showHovered then reads m_plan. Replacing
// the map shows every part again, which matches the refilled lists with all their rows ticked. An
// export already running keeps its own hold on the old scene and is not disturbed.
void DrillMapWindow::setSource(BoardDrill board, DrillPlan plan) {
    m_board = std::move(board);
    m_plan = std::move(plan);
    // The old path's indices belong to the old board, so it must not outlive it.
    m_shortest.reset();
    if (m_plan.order == DrillOrder::Shortest)
        m_shortest = m_plan;
    setWindowTitle(literalTitle("Drill map - " + printable(m_board.boardName)));
    m_view->replaceMap(m_board, m_plan);
    m_legend->clear();
    m_warnings->clear();
    fillLegend();
    fillWarnings();
    // Cleared first because showPath writes the figures when it has a path but never removes old
    // ones.
    m_travel->clear();
    showPath(m_pathBox->isChecked());
    m_holeInfo->setText(hint());
}

void DrillMapWindow::fillLegend() {
    // Setting a row's check state would otherwise call legendChanged before the row has its
    // number, and a missing number reads as 0, the first tool.
    const QSignalBlocker quiet(m_legend);
    const auto addRow = [&](const QIcon &icon, const QStringList &columns, int row) {
        auto *item = new QTreeWidgetItem(m_legend, columns);
        item->setIcon(0, icon);
        for (int column = 1; column < columns.size(); ++column)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        item->setData(0, Qt::UserRole, row);
    };
    for (std::size_t t = 0; t < m_plan.tools.size(); ++t) {
        const DrillTool &tool = m_plan.tools[t];
        // The number is padded to two digits, so tool 3 reads T03 and tool 12 reads T12. The row
        // carries the tool's index t in the plan, not that number, since the view goes by the
        // index.
        addRow(swatch(toolColour(t)),
               {QString("T%1").arg(tool.number, 2, 10, QChar('0')), mils(tool.diameterMil),
                millimetres(tool.diameterMil), QString::number(tool.holes.size())},
               int(t));
    }
    if (!m_plan.unsized.empty())
        addRow(crossIcon(),
               {tr("unsized"), QString(), QString(), QString::number(m_plan.unsized.size())},
               UnsizedRow);
    if (!m_plan.findings.empty())
        addRow(diamondIcon(),
               {tr("warnings"), QString(), QString(), QString::number(m_plan.findings.size())},
               WarningsRow);
}

// Builds one ticked row for each kind, with its findings as children. A child carries its
// finding's index in the plan, so the grouping does not affect which marker a click picks.
void DrillMapWindow::fillWarnings() {
    const QSignalBlocker quiet(m_warnings);
    m_warnings->setRootIsDecorated(!m_plan.findings.empty());
    if (m_plan.findings.empty()) {
        auto *none = new QTreeWidgetItem(m_warnings, {tr("No warnings")});
        none->setFlags(Qt::ItemIsEnabled);
        return;
    }
    for (const FindingGroup &group : groupFindings(m_plan.findings)) {
        auto *kind =
            new QTreeWidgetItem(m_warnings, {findingGroupTitle(group.kind, group.findings.size())});
        kind->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        kind->setCheckState(0, Qt::Checked);
        // With -1 the row passes for a kind and not a finding: warningChanged acts on it and
        // warningClicked passes it over.
        kind->setData(0, FindingRole, -1);
        kind->setData(0, KindRole, int(kindIndex(group.kind)));
        QList<QTreeWidgetItem *> rows;
        rows.reserve(qsizetype(group.findings.size()));
        // The kind's title still gives the full count. With 2500 findings, 2000 rows are listed
        // and the last row speaks of 500 more.
        for (std::size_t i = 0; i < group.findings.size() && i < ListedOfEachKind; ++i) {
            const std::size_t index = group.findings[i];
            const QString text = printable(m_plan.findings[index].text);
            // Made without a parent and handed over together below, so the tree takes in a long
            // list as one insertion instead of up to 2000.
            auto *row = new QTreeWidgetItem({text});
            row->setToolTip(0, plainToolTip(text));
            row->setData(0, FindingRole, int(index));
            row->setData(0, KindRole, int(kindIndex(group.kind)));
            rows.append(row);
        }
        if (group.findings.size() > ListedOfEachKind) {
            auto *more = new QTreeWidgetItem(
                {tr("... and %1 more, each marked on the map and listed in the drill report")
                     .arg(group.findings.size() - ListedOfEachKind)});
            // Without a role for finding or kind, this row does nothing when clicked.
            more->setFlags(Qt::ItemIsEnabled);
            rows.append(more);
        }
        kind->addChildren(rows);
        kind->setExpanded(group.findings.size() <= OpenGroupLimit);
    }
}

// The two special rows are told apart first; what remains is a tool's index and not negative, so
// it can be cast to std::size_t.
void DrillMapWindow::legendChanged(QTreeWidgetItem *item) {
    const int row = item->data(0, Qt::UserRole).toInt();
    const bool shown = item->checkState(0) == Qt::Checked;
    if (row == WarningsRow)
        m_view->setWarningsVisible(shown);
    else if (row == UnsizedRow)
        m_view->setUnsizedVisible(shown);
    else
        m_view->setToolVisible(std::size_t(row), shown);
}

void DrillMapWindow::warningChanged(QTreeWidgetItem *item) {
    // Lets through the rows of kinds alone. A row with no finding stored reads as 0 here and so is
    // turned away with the findings.
    if (item->data(0, FindingRole).toInt() >= 0 || !item->data(0, KindRole).isValid())
        return;
    m_view->setFindingKindVisible(static_cast<FindingKind>(item->data(0, KindRole).toInt()),
                                  item->checkState(0) == Qt::Checked);
}

void DrillMapWindow::warningClicked(QTreeWidgetItem *item) {
    const QVariant index = item->data(0, FindingRole);
    // The test for validity matters: a row such as "No warnings" holds no index, and toInt would
    // turn that into 0, the first finding.
    if (!index.isValid() || index.toInt() < 0)
        return;
    // The index fits m_plan because setSource replaces the plan and refills the rows together.
    const DrillFinding &finding = m_plan.findings[std::size_t(index.toInt())];
    m_view->setMarkedFinding(index.toInt());
    m_view->centreOn(QPointF(finding.xMil, finding.yMil));
}

// Plans the shortest path when it is first asked for and keeps it in m_shortest until the board is
// replaced, so further ticks cost no planning. Hiding the path leaves the plan and the travel
// figures in place. The view copies the points it needs and does not keep the pointer.
void DrillMapWindow::showPath(bool shown) {
    if (!shown) {
        m_view->setDrillingPath(nullptr);
        return;
    }
    if (!m_shortest && m_planShortest)
        m_shortest = m_planShortest(m_board);
    // Still empty if there is no planner or it gave no plan; there is then nothing to draw.
    if (!m_shortest)
        return;
    m_view->setDrillingPath(&*m_shortest);
    showTravel();
}

// Reads m_shortest without a test, so it may be called just when a plan is there, as showPath sees
// to.
void DrillMapWindow::showTravel() {
    m_travel->setText(tr("travel %1 in (sorted order %2 in)")
                          .arg(m_shortest->shortestTravelInch, 0, 'f', 2)
                          .arg(m_shortest->sortedTravelInch, 0, 'f', 2));
}

// Gives one line such as "x 100, y 250 mil   hole 40.0 mil (1.016 mm)   pad A1", with the name
// left out if the hole has none. An index outside the board's holes gives an empty string.
QString DrillMapWindow::describeHole(int index) const {
    if (index < 0 || std::size_t(index) >= m_board.holes.size())
        return {};
    const DrillHole &hole = m_board.holes[std::size_t(index)];
    QString text = QString("x %1, y %2 mil").arg(printable(hole.x), printable(hole.y));
    if (hole.sized())
        text += QString("   hole %1 mil (%2 mm)")
                    .arg(mils(hole.diameterMil), millimetres(hole.diameterMil));
    else
        text += tr("   no usable hole size");
    text += hole.kind == HoleKind::Pad ? tr("   pad") : tr("   via");
    if (!hole.name.empty())
        text += ' ' + printable(hole.name);
    return text;
}

// Serves both hover signals and takes neither one's argument, reading the hole and the finding
// back from the view instead. When both change it runs twice with the same result. With nothing
// under the mouse the label returns to the hint and the tooltip is emptied.
void DrillMapWindow::showHovered() {
    QStringList lines;
    if (const int hole = m_view->hoveredHole(); hole >= 0)
        lines.append(describeHole(hole));
    if (const int finding = m_view->hoveredFinding();
        finding >= 0 && std::size_t(finding) < m_plan.findings.size())
        lines.append(printable(m_plan.findings[std::size_t(finding)].text));
    const QString text = lines.join('\n');
    m_holeInfo->setText(text.isEmpty() ? hint() : text);
    m_view->setToolTip(plainToolTip(text));
}

// Proposes a file beside the board, replacing just the last suffix: main.v2.brd with png gives
// main.v2.png.
QString DrillMapWindow::suggestedPath(const QString &extension) const {
    const QFileInfo board(m_boardPath);
    return board.dir().filePath(board.completeBaseName() + '.' + extension);
}

void DrillMapWindow::exportFailed(const std::string &message) {
    m_messageBoxes.showMessage(this, printable(message), ExportTitle, MessageIcon::Critical);
}

void DrillMapWindow::exportSvg() {
    const QString path = m_saveDialog.askSavePath(this, tr("Export drill map as SVG"),
                                                  suggestedPath("svg"), "SVG (*.svg)");
    if (path.isEmpty())
        return;
    // The path goes into the file when the box is ticked and a plan exists; the shortest plan then
    // takes the place of m_plan, as it holds the order to draw. The ticks in the legend are not
    // passed on, so they do not affect the SVG.
    const bool withPath = m_pathBox->isChecked() && m_shortest;
    const Status written = WriteDrillMapSvg(
        path.toStdString(), m_board, withPath ? *m_shortest : m_plan, {.drillingPath = withPath});
    if (!written) {
        exportFailed(written.error().message);
        return;
    }
    m_holeInfo->setText(tr("Wrote %1").arg(printable(path)));
}

// Starts the export and returns at once; pngDrawn finishes it. One runs at a time, and a set
// m_pngThread marks it as running.
void DrillMapWindow::exportPng() {
    if (m_pngThread != nullptr)
        return;
    // A size that cannot be made is refused before a file is named.
    const int perInch = m_pngResolution->value();
    const MapRect view = m_view->scene()->layout.view;
    const double longest = std::max(view.width(), view.height()) / 1000; // inches
    if (longest * perInch > LargestPngSide) {
        // Rounded down so that the proposed value passes the same test. A map 8000 mil long is 8
        // inches: 2400 pixels per inch would need 19200 pixels and is refused, and 16384 / 8 gives
        // 2048 as the highest that fits.
        const int fits = int(std::floor(LargestPngSide / longest));
        m_messageBoxes.showMessage(
            this,
            tr("At %1 pixels per inch the map would be %2 by %3 pixels, more than %4 a side. "
               "The highest resolution that fits is %5 pixels per inch.")
                .arg(perInch)
                .arg(std::ceil(view.width() * perInch / 1000), 0, 'f', 0)
                .arg(std::ceil(view.height() * perInch / 1000), 0, 'f', 0)
                .arg(LargestPngSide)
                .arg(fits),
            ExportTitle, MessageIcon::Critical);
        return;
    }
    const QString path = m_saveDialog.askSavePath(this, tr("Export drill map as PNG"),
                                                  suggestedPath("png"), "PNG (*.png)");
    if (path.isEmpty())
        return;

    // Drawn and encoded off the window's thread, from the scene as shown now;
    // written here once drawn, so that a cancel leaves no file at all.
    auto job = std::make_shared<PngJob>();
    job->path = path;
    job->perInch = perInch;
    m_pngJob = job;
    // The scene is shared and never altered, and the shown parts are copied, so ticks or a new
    // board during the drawing do not reach the thread.
    const std::shared_ptr<const DrillMapScene> scene = m_view->scene();
    const DrillMapShown shown = m_view->shown();
    m_pngThread = QThread::create([job, scene, shown] {
        // Pixels per inch over 1000 are pixels per mil: 300 becomes 0.3.
        QImage image =
            DrillMapView::renderImage(*scene, shown, job->perInch / 1000.0, &job->cancel);
        // A cancelled image may be half drawn, so it is not encoded.
        if (job->cancel)
            return;
        job->error = encodePng(std::move(image), job->perInch, job->path, job->bytes);
    });
    m_progress = pngProgress(this, path, ExportTitle);
    // Just raises the flag; the thread notices it and ends, and the tidying up is still left to
    // pngDrawn. The job is captured by shared pointer, so it exists for as long as the dialog can
    // signal.
    connect(m_progress, &QProgressDialog::canceled, this, [job] { job->cancel = true; });
    m_exportPng->setEnabled(false);
    // Connected before the start, so that even a very short drawing cannot end unnoticed. With the
    // window as receiver, the slot runs on the window's thread.
    connect(m_pngThread, &QThread::finished, this, &DrillMapWindow::pngDrawn);
    m_pngThread->start();
    m_progress->show();
}

// Clears the thread, job and dialog before reporting anything, so that the window is ready for
// another export whichever way this one ended.
void DrillMapWindow::pngDrawn() {
    const std::shared_ptr<PngJob> job = std::move(m_pngJob);
    // The finished signal is sent shortly before the thread has really ended, and deleting it
    // earlier is not allowed.
    m_pngThread->wait();
    delete m_pngThread;
    m_pngThread = nullptr;
    // Read before the dialog is let go. A cancel that comes after the drawing is done still
    // counts, as no file has been written yet.
    const bool cancelled = job->cancel || m_progress->wasCanceled();
    m_progress->deleteLater();
    m_progress = nullptr;
    m_exportPng->setEnabled(true);
    if (cancelled) {
        m_holeInfo->setText(tr("PNG export cancelled; nothing was written"));
    } else if (!job->error.isEmpty()) {
        exportFailed(job->error.toStdString());
    } else if (const Status written = WriteWholeFile(
                   job->path.toStdString(),
                   std::string_view(job->bytes.constData(), std::size_t(job->bytes.size())));
               !written) {
        exportFailed(written.error().message);
    } else {
        m_holeInfo->setText(tr("Wrote %1").arg(printable(job->path)));
    }
    // Sent last and for each outcome, be it written, failed or cancelled, so a listener must not
    // take it as a sign of success.
    emit pngExportEnded();
}

} // namespace vesk
