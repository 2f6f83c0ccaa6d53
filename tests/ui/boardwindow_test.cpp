// The board window: what the view draws and finds under the cursor, from
// above and mirrored from below; the layer ticks; plain names; the exports.
#include "recordingmessageboxes.h"
#include "scriptedfilesavedialog.h"
#include "ui/boardsvg.h"
#include "ui/boardview.h"
#include "ui/boardwindow.h"
#include "ui/boardwindows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace vesk {
namespace {

// A component U1 with a round and a square plated pad, a mounting hole whose
// copper is no larger than its hole, a track on each side, a string on the
// top silkscreen, an outline and a net of the two pads.
constexpr const char *BoardText = "PCB FILE 4\r\n"
                                  "COMP\r\nU1\r\nDIP8\r\nNE555\r\n"
                                  "900 1100 60 0 8 7\r\n900 1200 60 0 8 7\r\n1000 1000 1 2 2\r\n"
                                  "CP\r\n1000 1000 60 60 1 28 1 13\r\n1\r\n"
                                  "CP\r\n1200 1000 60 60 2 28 1 13\r\n2\r\n"
                                  "ENDCOMP\r\n"
                                  "FP\r\n1600 1600 118 118 1 118 1 13\r\nMH\r\n"
                                  "FT\r\n500 500 2500 500 10 1 1\r\n"
                                  "FT\r\n500 2000 2000 2000 20 6 1\r\n"
                                  "FT\r\n400 400 2600 400 5 11 1\r\n"
                                  "FS\r\n1500 1200 80 0 8 7\r\nHELLO\r\n"
                                  "NETDEF\r\nVCC\r\n1\r\n(\r\nU1-1\r\nU1-2\r\n)\r\n{\r\n}\r\n"
                                  "ENDPCB\r\n";

class BoardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = m_dir.filePath("<b>bold<i>.pcb");
        write(BoardText);
        auto loaded = LoadBoardScene(path.toStdString(), {});
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        scene = loaded.value();
        window = std::make_unique<BoardWindow>(scene, path, boxes, saveDialog);
        window->resize(1000, 700);
        window->show();
        QApplication::processEvents();
        view = window->view();
        QSignalSpy checked(window.get(), &BoardWindow::checked);
        window->check(ModelChecks);
        ASSERT_TRUE(checked.wait(20000));
    }
    void write(const QByteArray &bytes) const {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QPoint at(double x, double y) const { return view->toPixel({x, y}).toPoint(); }
    std::optional<BoardHit> hit(double x, double y) const { return view->hitAt(at(x, y)); }
    QTreeWidgetItem *layerRow(const QString &name) const {
        for (int i = 0; i < window->layers()->topLevelItemCount(); ++i)
            if (window->layers()->topLevelItem(i)->text(0) == name)
                return window->layers()->topLevelItem(i);
        return nullptr;
    }

    QTemporaryDir m_dir;
    QString path;
    std::shared_ptr<const BoardScene> scene;
    testing::RecordingMessageBoxes boxes;
    testing::ScriptedFileSaveDialog saveDialog;
    std::unique_ptr<BoardWindow> window;
    BoardView *view = nullptr;
};

TEST_F(BoardWindowTest, TitleAndNamesArePlainText) {
    EXPECT_EQ(window->windowTitle(), "Board - <b>bold<i>.pcb");
    EXPECT_EQ(window->info()->textFormat(), Qt::PlainText);
}

TEST_F(BoardWindowTest, HoverNamesWhatIsUnderTheCursor) {
    struct Case {
        double x, y;
        SourceKind kind;
        const char *described;
    } cases[] = {
        {1000, 1000, SourceKind::Pad,
         "U1 pad 1   60 x 60 mil on every copper layer (13)   hole 28 "
         "mil, plated   net VCC"},
        {1200, 1000, SourceKind::Pad, "U1 pad 2"},
        {1600, 1600, SourceKind::Pad,
         "pad MH   118 x 118 mil on every copper layer (13)   hole "
         "118 mil, non-plated"},
        {1500, 500, SourceKind::Track, "track 10 mil wide on Top copper (layer 1)"},
        {1000, 2000, SourceKind::Track, "track 20 mil wide on Bottom copper (layer 6)"},
        {1540, 1230, SourceKind::String, "text \"HELLO\" on Top silkscreen"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.described);
        const std::optional<BoardHit> found = hit(c.x, c.y);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->source.kind, c.kind);
        EXPECT_TRUE(window->describe(*found).startsWith(c.described))
            << window->describe(*found).toStdString();
    }
    EXPECT_FALSE(hit(2300, 1500).has_value());
    QTest::mouseMove(view, at(1500, 500));
    EXPECT_TRUE(window->info()->text().startsWith("track 10 mil"));
}

// Two resistors: a top track joins R1-1 to R2-1; an arc from R2-2 to a via,
// and a bottom track on from the via; R1-2 and a last track touch nothing.
std::string netsBoard(const std::string &more) {
    const auto resistor = [](const char *name, int y) {
        const std::string at = std::to_string(y);
        return std::string("COMP\r\n") + name + "\r\nRC0805\r\n10k\r\n300 " + at +
               " 60 0 8 7\r\n300 " + at + " 60 0 8 7\r\n1000 " + at + " 1 2 2\r\nCP\r\n1000 " + at +
               " 60 60 2 0 1 1\r\n1\r\nCP\r\n1200 " + at + " 60 60 2 0 1 1\r\n2\r\nENDCOMP\r\n";
    };
    return "PCB FILE 4\r\n" + resistor("R1", 1000) + resistor("R2", 1500) +
           "FT\r\n1000 1000 1000 1500 10 1 1\r\n"
           "FA\r\n1400 1500 200 3 10 1\r\n"
           "FV\r\n1600 1500 40 20\r\n"
           "FT\r\n1600 1500 1600 2000 10 6 1\r\n"
           "FT\r\n2000 2000 2400 2000 10 1 1\r\n" +
           more + "ENDPCB\r\n";
}

std::string netdef(const char *name, const char *members) {
    return std::string("NETDEF\r\n") + name + "\r\n1\r\n(\r\n" + members + ")\r\n{\r\n}\r\n";
}

// Each copper object names its net, found once for the board shown: the
// copper's own nets where the board has no NETDEF blocks, else the blocks'
// (a pad its own block's even where copper joins it to another net).
TEST_F(BoardWindowTest, HoverNamesTheNetOfTheCopperUnderTheCursor) {
    struct Point {
        double x, y;
        SourceKind kind;
        const char *net; // nullptr: named without a net
    };
    struct Board {
        const char *what;
        std::string text;
        std::vector<Point> points;
    };
    const std::vector<Board> boards = {
        {"no NETDEF blocks",
         netsBoard(""),
         {{1000, 1250, SourceKind::Track, "R1-1"},
          {1000, 1500, SourceKind::Pad, "R1-1"},
          {1000, 1000, SourceKind::Pad, "R1-1"},
          {1200, 1000, SourceKind::Pad, "N/C"},
          {1400, 1700, SourceKind::Arc, "R2-2"},
          {1600, 1500, SourceKind::Via, "R2-2"},
          {1600, 1800, SourceKind::Track, "R2-2"},
          {2200, 2000, SourceKind::Track, "N/C"}}},
        // A short from R2-1 to R2-2: the copper takes the first block's net.
        {"NETDEF blocks, SIG shorted to GND",
         netsBoard("FT\r\n1000 1500 1200 1500 10 1 1\r\n" + netdef("SIG", "R1-1\r\nR2-1\r\n") +
                   netdef("GND", "R2-2\r\n")),
         {{1000, 1250, SourceKind::Track, "SIG"},
          {1200, 1500, SourceKind::Pad, "GND"},
          {1400, 1700, SourceKind::Arc, "SIG"},
          {1600, 1500, SourceKind::Via, "SIG"},
          {1600, 1800, SourceKind::Track, "SIG"},
          {1200, 1000, SourceKind::Pad, "N/C"},
          {2200, 2000, SourceKind::Track, "N/C"}}},
        {"the blocks the other way round",
         netsBoard("FT\r\n1000 1500 1200 1500 10 1 1\r\n" + netdef("GND", "R2-2\r\n") +
                   netdef("SIG", "R1-1\r\nR2-1\r\n")),
         {{1000, 1250, SourceKind::Track, "GND"}, {1000, 1500, SourceKind::Pad, "SIG"}}},
    };
    window.reset(); // the fixture's, which would lie over the one shown here
    QWidget owner;
    BoardWindows windows(LoadBoardScene, ModelChecks, boxes, saveDialog, "Create NC Drill File",
                         &owner);
    for (const Board &board : boards) {
        SCOPED_TRACE(board.what);
        QTest::qWait(20); // a new modification time
        write(QByteArray::fromStdString(board.text));
        BoardWindow *shown = windows.show(path);
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        if (!shown->nets()) {
            QSignalSpy checked(shown, &BoardWindow::checked);
            ASSERT_TRUE(checked.wait(20000));
        }
        ASSERT_NE(shown->nets(), nullptr);
        BoardView *boardView = shown->view();
        for (const Point &point : board.points) {
            SCOPED_TRACE(::testing::Message() << point.x << ", " << point.y);
            const QPoint pixel = boardView->toPixel({point.x, point.y}).toPoint();
            const std::optional<BoardHit> found = boardView->hitAt(pixel);
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->source.kind, point.kind);
            const QString described = shown->describe(*found);
            EXPECT_TRUE(described.endsWith(QString("   net ") + point.net))
                << described.toStdString();
            EXPECT_EQ(described.count("net "), 1) << described.toStdString();
        }
        // As the user sees it: the line under the map.
        QTest::mouseMove(boardView, boardView->toPixel({1000, 1250}).toPoint());
        EXPECT_TRUE(shown->info()->text().startsWith("track 10 mil wide on Top copper"));
        EXPECT_TRUE(shown->info()->text().endsWith(QString("   net ") + board.points.front().net))
            << shown->info()->text().toStdString();
        QTest::mouseMove(boardView, QPoint(1, 1));
    }
}

// A board shown anew drops the nets of the one before, and names the new
// board's once they are found.
TEST_F(BoardWindowTest, NetsOfABoardShownAnewAreFoundAgain) {
    ASSERT_NE(window->nets(), nullptr);
    auto loaded = LoadBoardScene(path.toStdString(), {});
    ASSERT_TRUE(loaded.ok());
    write(QByteArray::fromStdString(netsBoard("")));
    auto other = LoadBoardScene(path.toStdString(), {});
    ASSERT_TRUE(other.ok());
    window->setScene(other.value());
    EXPECT_EQ(window->nets(), nullptr);
    QSignalSpy checked(window.get(), &BoardWindow::checked);
    window->check(ModelChecks);
    ASSERT_TRUE(checked.wait(20000));
    const std::optional<BoardHit> found = hit(1000, 1250);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(window->describe(*found).endsWith("   net R1-1"));
}

// A check that is no longer wanted is asked to stop, rather than left to
// run on: the window closed, the board read again, or a check begun anew.
TEST_F(BoardWindowTest, ACheckNoLongerWantedIsStopped) {
    using Action =
        void (*)(std::unique_ptr<BoardWindow> &, const std::shared_ptr<const BoardScene> &);
    const struct {
        const char *what;
        Action action;
    } cases[] = {
        {"the window closed",
         [](std::unique_ptr<BoardWindow> &w, const auto &) {
             w.reset();
         }},
        {"the board read again",
         [](std::unique_ptr<BoardWindow> &w, const auto &again) {
             w->setScene(again);
         }},
        {"a check begun anew",
         [](std::unique_ptr<BoardWindow> &w, const auto &) {
             w->check(ModelChecks);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!window)
            window = std::make_unique<BoardWindow>(scene, path, boxes, saveDialog);
        auto started = std::make_shared<std::promise<void>>();
        auto seen = std::make_shared<std::promise<bool>>();
        // Waits for the stop, up to a bound so that a fault fails the test
        // instead of hanging it.
        window->check([started, seen](const BoardScene &, const std::atomic<bool> *stop) {
            started->set_value();
            bool stopped = false;
            for (int i = 0; i < 2000 && !stopped; ++i) {
                stopped = stop != nullptr && stop->load();
                if (!stopped)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            seen->set_value(stopped);
            return BoardFindings{};
        });
        started->get_future().wait();
        c.action(window, scene);
        std::future<bool> stopped = seen->get_future();
        ASSERT_EQ(stopped.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_TRUE(stopped.get());
    }
    // What the window shows after a check begun anew is that check's.
    QSignalSpy checked(window.get(), &BoardWindow::checked);
    ASSERT_TRUE(checked.wait(20000));
    EXPECT_NE(window->nets(), nullptr);
}

TEST_F(BoardWindowTest, ChecksStoppedFindOnlyThatTheyWereNotChecked) {
    const std::atomic<bool> stop{true};
    const BoardFindings findings = ModelChecks(*scene, &stop);
    EXPECT_EQ(findings.nets, nullptr);
    ASSERT_EQ(findings.checks.size(), 1u);
    EXPECT_EQ(findings.checks[0].kind, "Not checked");
}

// The view draws in bands on threads of their own: the same picture as in
// one piece, from above and from below, but for the smoothing of a few
// edges (a band out of place differs in thousands of pixels).
TEST_F(BoardWindowTest, DrawnInBandsAsInOnePiece) {
    for (const bool bottom : {false, true}) {
        SCOPED_TRACE(bottom ? "bottom" : "top");
        window->bottomButton()->setChecked(bottom);
        view->zoomAt(view->toPixel({1000, 1000}), 3);
        const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage whole = BoardView::renderImage(*scene, view->shown(), view->frame());
        ASSERT_EQ(shown.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                differing += shown.pixel(x, y) != whole.pixel(x, y);
        EXPECT_LE(differing, whole.width() * whole.height() / 2000);
    }
}

TEST_F(BoardWindowTest, TheBottomIsSeenMirroredItsLayersNearest) {
    const QPointF left = view->toPixel({600, 1000});
    const QPointF right = view->toPixel({2400, 1000});
    ASSERT_LT(left.x(), right.x());
    const QPointF centre = view->toBoard(QPointF(view->width() / 2.0, view->height() / 2.0));
    window->bottomButton()->setChecked(true);
    EXPECT_TRUE(view->mirrored());
    EXPECT_GT(view->toPixel({600, 1000}).x(), view->toPixel({2400, 1000}).x());
    // The same part of the board stays in view, and a point maps back.
    const QPointF still = view->toBoard(QPointF(view->width() / 2.0, view->height() / 2.0));
    EXPECT_NEAR(still.x(), centre.x(), 1e-6);
    EXPECT_NEAR(view->toBoard(view->toPixel({1234, 567})).x(), 1234, 1e-6);
    // Hovering finds the bottom track where it is drawn now.
    const std::optional<BoardHit> found = hit(1000, 2000);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->layer, BoardLayerId::BottomCopper);
    // A through-hole pad is named from its nearest side.
    EXPECT_EQ(hit(1000, 1000)->layer, BoardLayerId::BottomCopper);
    window->topButton()->setChecked(true);
    EXPECT_EQ(hit(1000, 1000)->layer, BoardLayerId::TopCopper);
}

TEST_F(BoardWindowTest, PlatedAndNonPlatedHolesApart) {
    EXPECT_EQ(scene->layer(BoardLayerId::PlatedHoles).holes.size(), 2u);
    ASSERT_EQ(scene->layer(BoardLayerId::NonPlatedHoles).holes.size(), 1u);
    EXPECT_EQ(scene->layer(BoardLayerId::NonPlatedHoles).holes[0].x, 1600);
}

TEST_F(BoardWindowTest, ALayerUntickedIsNeitherDrawnNorFound) {
    // Mask openings are listed, unticked.
    ASSERT_NE(layerRow("Top mask openings"), nullptr);
    EXPECT_EQ(layerRow("Top mask openings")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(layerRow("Plane 9"), nullptr); // empty layers are not listed
    QTreeWidgetItem *top = layerRow("Top copper");
    ASSERT_NE(top, nullptr);
    const QPoint onTrack = at(2300, 500);
    const QColor drawn = view->grab().toImage().pixelColor(onTrack);
    EXPECT_EQ(drawn, boardLayerColour(BoardLayerId::TopCopper));
    top->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(view->layerVisible(BoardLayerId::TopCopper));
    EXPECT_NE(view->grab().toImage().pixelColor(onTrack), drawn);
    EXPECT_FALSE(hit(2300, 500).has_value());
}

TEST_F(BoardWindowTest, KeysWorkWhereverTheFocusIsAndEscapeCloses) {
    QApplication::setActiveWindow(window.get());
    window->layers()->setFocus();
    const double fitted = view->scale();
    QTest::keyClick(window->layers(), Qt::Key_Plus);
    EXPECT_GT(view->scale(), fitted);
    QTest::keyClick(window->layers(), Qt::Key_Home);
    EXPECT_DOUBLE_EQ(view->scale(), fitted);
    QTest::keyClick(window->layers(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(BoardWindowTest, AClickedCheckIsCentredAndMarked) {
    window->setChecks({{"Shorts", "VCC and GND joined at 1500, 500", QPointF(1500, 500)}});
    QTreeWidgetItem *group = window->checks()->topLevelItem(0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(0), "Shorts (1)");
    QTreeWidgetItem *item = group->child(0);
    window->checks()->scrollToItem(item);
    QTest::mouseClick(window->checks()->viewport(), Qt::LeftButton, {},
                      window->checks()->visualItemRect(item).center());
    ASSERT_TRUE(view->mark().has_value());
    const QPointF middle = view->toPixel(*view->mark());
    EXPECT_NEAR(middle.x(), view->width() / 2.0, 1);
    EXPECT_NEAR(middle.y(), view->height() / 2.0, 1);
}

TEST_F(BoardWindowTest, ExportsAreTheSameBytesEachTime) {
    const std::string first = boardSvg(*scene, view->shown(), "<b>bold<i>.pcb");
    EXPECT_EQ(first, boardSvg(*scene, view->shown(), "<b>bold<i>.pcb"));
    EXPECT_NE(first.find("&lt;b&gt;bold"), std::string::npos);
    EXPECT_NE(first.find("id=\"Top copper\""), std::string::npos);
    EXPECT_EQ(first.find("id=\"Top mask openings\""), std::string::npos); // not shown
    saveDialog.answer = m_dir.filePath("board.svg");
    window->exportSvgButton()->click();
    QFile written(saveDialog.answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), first);

    // The PNG carries the legend beside the board.
    const QImage plain = BoardView::renderImage(*scene, view->shown(), view->wholeFrame(0.1));
    const QImage withLegend = BoardWindow::renderWithLegend(*scene, view->shown(), "b.pcb", 0.1);
    EXPECT_GT(withLegend.width(), plain.width());
    saveDialog.answer = m_dir.filePath("board.png");
    QSignalSpy ended(window.get(), &BoardWindow::pngExportEnded);
    window->exportPngButton()->click();
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_TRUE(QImage(saveDialog.answer).width() > 0);
}

TEST_F(BoardWindowTest, OneWindowABoardDrawnAfreshWhenTheFileChanges) {
    QWidget owner;
    BoardWindows windows(LoadBoardScene, ModelChecks, boxes, saveDialog, "Create NC Drill File",
                         &owner);
    BoardWindow *first = windows.show(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(windows.show(path), first);
    EXPECT_EQ(owner.findChildren<BoardWindow *>().size(), 1);
    const auto before = first->view()->scene();
    QTest::qWait(20); // a new modification time
    write(QByteArray(BoardText).replace("FT\r\n500 500 2500 500 10 1 1",
                                        "FT\r\n500 500 2500 500 30 1 1"));
    EXPECT_EQ(windows.show(path), first);
    EXPECT_NE(first->view()->scene(), before);
    const std::optional<BoardHit> found = first->view()->hitAt(first->view()->toPixel({1500, 500}));
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(first->describe(*found).startsWith("track 30 mil"));
}

// The netlist's check and the outline's come beside the map: the two pads
// of VCC are not joined by any copper, and the outline is one loop.
TEST_F(BoardWindowTest, ListsTheOpensAndTheOutlineWithTheirPlaces) {
    const std::vector<BoardCheck> checks = ModelChecks(*scene).checks;
    const auto open = std::find_if(checks.begin(), checks.end(),
                                   [](const BoardCheck &check) { return check.kind == "Opens"; });
    ASSERT_NE(open, checks.end());
    EXPECT_TRUE(open->text.contains("VCC")) << open->text.toStdString();
    ASSERT_TRUE(open->at.has_value());
    EXPECT_TRUE(*open->at == QPointF(1000, 1000) || *open->at == QPointF(1200, 1000));
    EXPECT_TRUE(std::any_of(checks.begin(), checks.end(),
                            [](const BoardCheck &check) { return check.kind == "Outline"; }));
    EXPECT_FALSE(std::any_of(checks.begin(), checks.end(),
                             [](const BoardCheck &check) { return check.kind == "Shorts"; }));
}

} // namespace
} // namespace vesk
