// The drill map window on synthetic boards: how long it takes to open (read
// the board's holes, plan the tools, make the window and draw it once) and
// to draw a frame while a drag pans it, fitted and zoomed in, next to a plain read
// of the board (the I/O floor) in the same run; then a PNG export of the
// whole map, with the time the window is held by the click and its longest
// pause while the picture is drawn off its thread. The goal: a map of 100,000
// holes opens and draws in under a second, pans at frame rate, and stays
// responsive while it is exported. The board window on the same board
// follows, in a table of its own: read the model, make its scene, make the
// window and draw it once, and its pan frames; the goal there is to open
// within twice the drill map's time and pan as fast.
//
//   vesk-mapbench [HOLES...]   (default 10000 100000 1000000)

#include "board/boardholes.h"
#include "boardgenerator.h"
#include "fab/drillplan.h"
#include "platform/filesavedialog.h"
#include "platform/messageboxes.h"
#include "ui/boardview.h"
#include "ui/boardwindow.h"
#include "ui/boardwindows.h"
#include "ui/drillmapview.h"
#include "ui/drillmapwindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class NoBoxes final : public vesk::MessageBoxes {
public:
    void showMessage(QWidget *, const QString &, const QString &, vesk::MessageIcon) override {}
    bool askYesNo(QWidget *, const QString &, const QString &) override { return false; }
};

// Answers every save dialog with one path.
class SaveTo final : public vesk::FileSaveDialog {
public:
    QString askSavePath(QWidget *, const QString &, const QString &, const QString &) override {
        return path;
    }
    QString path;
};

double readFloor(const fs::path &board) {
    const auto start = Clock::now();
    std::ifstream in(board, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
    }
    return since(start);
}

// Milliseconds of the press that starts a drag, and of the median and the
// slowest frame while the drag pans the map by step pixels at a time.
struct Pan {
    double press = 0;
    double median = 0;
    double slowest = 0;
};

Pan panFrames(vesk::MapView &view, QPointF step, int frames) {
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    };
    QPointF at(view.width() / 2.0, view.height() / 2.0);
    Pan pan;
    const auto pressed = Clock::now();
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    pan.press = since(pressed);
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        at += i % 20 < 10 ? step : -step;
        const auto start = Clock::now();
        send(QEvent::MouseMove, at, Qt::LeftButton);
        view.repaint();
        times.push_back(since(start));
    }
    send(QEvent::MouseButtonRelease, at, Qt::NoButton);
    std::sort(times.begin(), times.end());
    pan.median = times[times.size() / 2];
    pan.slowest = times.back();
    return pan;
}

// Milliseconds of the frame that shows the map zoomed by factor about its
// middle, as the user sees it before pressing to drag.
double zoomAndDraw(vesk::MapView &view, double factor) {
    const auto start = Clock::now();
    view.zoomAt(QPointF(view.width() / 2.0, view.height() / 2.0), factor);
    view.repaint();
    return since(start);
}

std::string pressText(const Pan &fitted, const Pan &near, const Pan &zoomed) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f / %.1f / %.1f", fitted.press, near.press, zoomed.press);
    return text;
}

// Milliseconds of a PNG export: the click (which returns once the drawing
// has started), the longest pause of the window's event loop while it draws,
// and the whole export until the file is written.
struct PngExport {
    double click = 0;
    double longestPause = 0;
    double whole = 0;
};

PngExport exportPng(vesk::DrillMapWindow &window) {
    PngExport png;
    QEventLoop loop;
    QObject::connect(&window, &vesk::DrillMapWindow::pngExportEnded, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(2);
    auto last = Clock::now();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        png.longestPause = std::max(png.longestPause, since(last));
        last = Clock::now();
    });
    const auto start = Clock::now();
    window.exportPngButton()->click();
    png.click = since(start);
    if (window.exportProgress() != nullptr) {
        last = Clock::now();
        tick.start();
        loop.exec();
        tick.stop();
    }
    png.whole = since(start);
    return png;
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::vector<std::uint64_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};

    const fs::path dir = fs::temp_directory_path() / ("vesk-mapbench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    NoBoxes boxes;
    SaveTo saving;
    saving.path = QString::fromStdString((dir / "map.png").string());
    std::printf("| holes | read+plan ms | window+first draw ms | open ms | zoom frame ms (x2/x8) "
                "| drag start ms (fitted/x2/x8) "
                "| pan fitted ms (median/max) | pan x2 ms (median/max) "
                "| pan x8 ms (median/max) | read floor ms | open / floor | opens within 1 s "
                "| PNG ppi | PNG click ms | PNG longest pause ms | PNG whole ms |\n");
    std::printf(
        "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|:---:|---:|---:|---:|---:|\n");
    std::vector<std::string> boardRows;
    for (const std::uint64_t holes : sizes) {
        const fs::path board = dir / ("board" + std::to_string(holes) + ".pcb");
        {
            std::ofstream out(board, std::ios::binary);
            vesk::bench::generateBoard(out, holes, 42);
        }
        const double floor = readFloor(board);
        const auto opening = Clock::now();
        vesk::Result<vesk::BoardDrill> read = vesk::readBoardDrill(board.string());
        if (!read) {
            std::fprintf(stderr, "%s\n", read.error().message.c_str());
            return 1;
        }
        vesk::DrillPlan plan = vesk::planDrilling(read.value(), vesk::DrillOrder::Sorted);
        const double readPlan = since(opening);
        const auto windowStart = Clock::now();
        vesk::DrillMapWindow window(std::move(read).value(), std::move(plan),
                                    QString::fromStdString(board.string()), {}, boxes, saving);
        window.resize(1280, 800);
        window.show();
        window.view()->repaint();
        QApplication::processEvents();
        const double drawn = since(windowStart);
        const double opened = since(opening);

        vesk::DrillMapView &view = *window.view();
        const Pan fitted = panFrames(view, {15, 9}, 60);
        const double near2 = zoomAndDraw(view, 2);
        const Pan near = panFrames(view, {15, 9}, 60);
        const double near8 = zoomAndDraw(view, 4);
        const Pan zoomed = panFrames(view, {15, 9}, 60);
        // At most 300 pixels per inch, and within 8,000 pixels a side.
        const vesk::MapRect shown = view.scene()->layout.view;
        const int perInch =
            std::clamp(int(8000 / (std::max(shown.width(), shown.height()) / 1000)), 25, 300);
        window.pngResolution()->setValue(perInch);
        const PngExport png = exportPng(window);
        fs::remove(dir / "map.png");
        std::printf("| %llu | %.0f | %.0f | %.0f | %.0f / %.0f | %s | %.1f / %.1f | %.1f / %.1f "
                    "| %.1f / %.1f | %.1f | %.0f | %s | %d | %.0f | %.0f | %.0f |\n",
                    static_cast<unsigned long long>(holes), readPlan, drawn, opened, near2, near8,
                    pressText(fitted, near, zoomed).c_str(), fitted.median, fitted.slowest,
                    near.median, near.slowest, zoomed.median, zoomed.slowest, floor,
                    opened / std::max(floor, 0.001), opened < 1000 ? "yes" : "no", perInch,
                    png.click, png.longestPause, png.whole);
        std::fflush(stdout);

        // The board window on the same board, the drill map's closed first.
        window.close();
        const auto boardOpening = Clock::now();
        auto scene = vesk::LoadBoardScene(board.string(), {});
        if (!scene) {
            std::fprintf(stderr, "%s\n", scene.error().message.c_str());
            return 1;
        }
        const double boardRead = since(boardOpening);
        const auto boardWindowStart = Clock::now();
        {
            vesk::BoardWindow boardWindow(scene.value(), QString::fromStdString(board.string()),
                                          boxes, saving);
            boardWindow.resize(1280, 800);
            boardWindow.show();
            boardWindow.view()->repaint();
            QApplication::processEvents();
            const double boardDrawn = since(boardWindowStart);
            const double boardOpened = since(boardOpening);
            vesk::BoardView &boardView = *boardWindow.view();
            const Pan boardFitted = panFrames(boardView, {15, 9}, 60);
            const double boardNear2 = zoomAndDraw(boardView, 2);
            const Pan boardNear = panFrames(boardView, {15, 9}, 60);
            const double boardNear8 = zoomAndDraw(boardView, 4);
            const Pan boardZoomed = panFrames(boardView, {15, 9}, 60);
            char row[512];
            std::snprintf(
                row, sizeof row,
                "| %llu | %.0f | %.0f | %.0f | %.2f | %s | %.0f / %.0f | %s | %.1f / %.1f "
                "| %.1f / %.1f | %.1f / %.1f |\n",
                static_cast<unsigned long long>(holes), boardRead, boardDrawn, boardOpened,
                boardOpened / std::max(opened, 0.001), boardOpened <= 2 * opened ? "yes" : "no",
                boardNear2, boardNear8, pressText(boardFitted, boardNear, boardZoomed).c_str(),
                boardFitted.median, boardFitted.slowest, boardNear.median, boardNear.slowest,
                boardZoomed.median, boardZoomed.slowest);
            boardRows.emplace_back(row);
        }
        fs::remove(board);
    }
    std::printf("\nThe board window on the same boards\n\n"
                "| holes | model+scene ms | window+first draw ms | open ms | open / map's "
                "| within twice | zoom frame ms (x2/x8) | drag start ms (fitted/x2/x8) | pan "
                "fitted ms (median/max) "
                "| pan x2 ms (median/max) | pan x8 ms (median/max) |\n"
                "|---:|---:|---:|---:|---:|:---:|---:|---:|---:|---:|---:|\n");
    for (const std::string &row : boardRows)
        std::printf("%s", row.c_str());
    fs::remove_all(dir);
    return 0;
}
