#include "ui/drillmapwindow.h"

#include "base/printabletext.h"
#include "conversion/drillmaplayout.h"
#include "conversion/drillmapsvg.h"
#include "platform/filesavedialog.h"
#include "platform/messageboxes.h"
#include "ui/drillmapview.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace vesk {

namespace {

const QString ExportTitle = QStringLiteral("Drill Map");
// Past this many pixels a side a PNG takes more memory than it is worth.
constexpr double LargestPngSide = 16384;

QIcon swatch(const MapColour &colour) {
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(HoleOutline.red, HoleOutline.green, HoleOutline.blue));
    painter.setBrush(QColor(colour.red, colour.green, colour.blue));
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

QString millimetres(double mil) {
    return QString::number(mil * 0.0254, 'f', 3);
}

// A file name or message as it can be shown: control characters and bytes
// that are not UTF-8 as escapes, so no name breaks a line or forges one.
QString printable(const std::string &text) {
    return QString::fromStdString(printableText(text));
}
QString printable(const QString &text) {
    return printable(text.toStdString());
}

QString mils(double mil) {
    QString text = QString::number(mil, 'f', 3);
    while (text.endsWith('0') && !text.endsWith(".0"))
        text.chop(1);
    return text;
}

} // namespace

DrillMapWindow::DrillMapWindow(BoardDrill board, DrillPlan plan, QString boardPath,
                               ShortestPlanner planShortest, MessageBoxes &messageBoxes,
                               FileSaveDialog &saveDialog, QWidget *parent)
    : QWidget(parent, Qt::Window), m_board(std::move(board)), m_plan(std::move(plan)),
      m_boardPath(std::move(boardPath)), m_planShortest(std::move(planShortest)),
      m_messageBoxes(messageBoxes), m_saveDialog(saveDialog) {
    setWindowTitle("Drill map - " + printable(m_board.boardName));
    if (m_plan.order == DrillOrder::Shortest)
        m_shortest = m_plan;

    m_view = new DrillMapView(this);
    m_view->setMap(m_board, m_plan);
    m_holeInfo = new QLabel(this);
    m_holeInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_holeInfo->setText(tr("Wheel: zoom, drag: pan, Home: fit"));

    m_legend = new QTreeWidget(this);
    m_legend->setColumnCount(4);
    m_legend->setHeaderLabels({tr("tool"), tr("mil"), tr("mm"), tr("holes")});
    m_legend->setRootIsDecorated(false);
    m_legend->setSelectionMode(QAbstractItemView::NoSelection);
    m_legend->header()->setStretchLastSection(false);
    m_legend->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int column = 1; column < 4; ++column)
        m_legend->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    m_warnings = new QListWidget(this);
    m_warnings->setWordWrap(true);
    m_pathBox = new QCheckBox(tr("Shortest drilling path"), this);
    auto *travel = new QLabel(this);
    travel->setObjectName("travel");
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
    side->addWidget(new QLabel(tr("Tools (tick to show)"), this));
    side->addWidget(m_legend, 1);
    side->addWidget(new QLabel(tr("Warnings (click to centre)"), this));
    side->addWidget(m_warnings, 1);
    side->addWidget(m_pathBox);
    side->addWidget(travel);
    side->addWidget(new QLabel(tr("PNG resolution"), this));
    side->addWidget(m_pngResolution);
    side->addWidget(m_exportSvg);
    side->addWidget(m_exportPng);
    auto *sidePanel = new QWidget(this);
    sidePanel->setLayout(side);
    sidePanel->setFixedWidth(280);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(mapColumn, 1);
    layout->addWidget(sidePanel);

    fillLegend();
    fillWarnings();

    connect(m_legend, &QTreeWidget::itemChanged, this, &DrillMapWindow::legendChanged);
    connect(m_warnings, &QListWidget::itemClicked, this, &DrillMapWindow::warningClicked);
    connect(m_pathBox, &QCheckBox::toggled, this, &DrillMapWindow::showPath);
    connect(m_view, &DrillMapView::hoveredHoleChanged, this, &DrillMapWindow::showHole);
    connect(m_exportSvg, &QPushButton::clicked, this, &DrillMapWindow::exportSvg);
    connect(m_exportPng, &QPushButton::clicked, this, &DrillMapWindow::exportPng);
    resize(1000, 700);
    m_view->setFocus();
}

void DrillMapWindow::fillLegend() {
    const QSignalBlocker quiet(m_legend);
    const auto addRow = [&](const QIcon &icon, const QStringList &columns, int tool) {
        auto *item = new QTreeWidgetItem(m_legend, columns);
        item->setIcon(0, icon);
        for (int column = 1; column < columns.size(); ++column)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        item->setData(0, Qt::UserRole, tool);
    };
    for (std::size_t t = 0; t < m_plan.tools.size(); ++t) {
        const DrillTool &tool = m_plan.tools[t];
        addRow(swatch(toolColour(t)),
               {QString("T%1").arg(tool.number, 2, 10, QChar('0')), mils(tool.diameterMil),
                millimetres(tool.diameterMil), QString::number(tool.holes.size())},
               int(t));
    }
    if (!m_plan.unsized.empty())
        addRow(crossIcon(),
               {tr("unsized"), QString(), QString(), QString::number(m_plan.unsized.size())}, -1);
}

void DrillMapWindow::fillWarnings() {
    for (const DrillFinding &finding : m_plan.findings) {
        auto *item = new QListWidgetItem(printable(finding.text), m_warnings);
        item->setData(Qt::UserRole, QPointF(finding.xMil, finding.yMil));
    }
    if (m_plan.findings.empty())
        m_warnings->addItem(tr("No warnings"));
}

void DrillMapWindow::legendChanged(QTreeWidgetItem *item) {
    const int tool = item->data(0, Qt::UserRole).toInt();
    const bool shown = item->checkState(0) == Qt::Checked;
    if (tool < 0)
        m_view->setUnsizedVisible(shown);
    else
        m_view->setToolVisible(std::size_t(tool), shown);
}

void DrillMapWindow::warningClicked(QListWidgetItem *item) {
    const QVariant place = item->data(Qt::UserRole);
    if (place.isValid())
        m_view->centreOn(place.toPointF());
}

void DrillMapWindow::showPath(bool shown) {
    if (!shown) {
        m_view->setDrillingPath(nullptr);
        return;
    }
    if (!m_shortest && m_planShortest)
        m_shortest = m_planShortest(m_board);
    if (!m_shortest)
        return;
    m_view->setDrillingPath(&*m_shortest);
    if (auto *travel = findChild<QLabel *>("travel"); travel != nullptr)
        travel->setText(tr("travel %1 in (sorted order %2 in)")
                            .arg(m_shortest->shortestTravelInch, 0, 'f', 2)
                            .arg(m_shortest->sortedTravelInch, 0, 'f', 2));
}

QString DrillMapWindow::describeHole(int index) const {
    if (index < 0 || std::size_t(index) >= m_board.holes.size())
        return {};
    const DrillHole &hole = m_board.holes[std::size_t(index)];
    QString text = QString("x %1, y %2 mil")
                       .arg(QString::fromStdString(hole.x), QString::fromStdString(hole.y));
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

void DrillMapWindow::showHole(int hole) {
    m_holeInfo->setText(hole < 0 ? QString() : describeHole(hole));
    m_view->setToolTip(m_holeInfo->text());
}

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
    const bool withPath = m_pathBox->isChecked() && m_shortest;
    const Status written = WriteDrillMapSvg(
        path.toStdString(), m_board, withPath ? *m_shortest : m_plan, {.drillingPath = withPath});
    if (!written) {
        exportFailed(written.error().message);
        return;
    }
    m_holeInfo->setText(tr("Wrote %1").arg(printable(path)));
}

void DrillMapWindow::exportPng() {
    const QString path = m_saveDialog.askSavePath(this, tr("Export drill map as PNG"),
                                                  suggestedPath("png"), "PNG (*.png)");
    if (path.isEmpty())
        return;
    const int perInch = m_pngResolution->value();
    const double perMil = perInch / 1000.0;
    const MapRect view = layOutDrillMap(m_board).view;
    if (view.width() * perMil > LargestPngSide || view.height() * perMil > LargestPngSide) {
        exportFailed(tr("%1: the map would be more than %2 pixels wide or high at %3 pixels "
                        "per inch; choose a lower resolution")
                         .arg(path)
                         .arg(LargestPngSide)
                         .arg(perInch)
                         .toStdString());
        return;
    }
    QImage image = m_view->renderImage(perMil);
    const int perMetre = int(std::lround(perInch / 0.0254));
    image.setDotsPerMeterX(perMetre);
    image.setDotsPerMeterY(perMetre);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        exportFailed(tr("%1: the picture could not be made").arg(path).toStdString());
        return;
    }
    const Status written = WriteWholeFile(
        path.toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!written) {
        exportFailed(written.error().message);
        return;
    }
    m_holeInfo->setText(tr("Wrote %1").arg(printable(path)));
}

} // namespace vesk
