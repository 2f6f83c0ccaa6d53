// Texts that come from a board or a file name are shown as they are: a path
// or a pad name that looks like markup is never taken for it, in the
// completion box, the drill map's labels, hover text, warnings and title,
// and the browsing lists' tooltips; line breaks show as escapes.
#include "ui/dirlist.h"
#include "ui/drillmapview.h"
#include "ui/drillmapwindow.h"
#include "ui/drillmapwindows.h"
#include "ui/drillmenu.h"
#include "ui/plaintext.h"
#include "veskformfixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextDocument>
#include <QTreeWidget>
#include <QWindow>

namespace vesk::testing {
namespace {

// Two pads with a hole that are not drilled, whose names would be markup,
// an entity and a forged line; a drilled pad with a tag for a name.
const QByteArray TaggedBoard = "PCB FILE 4\r\n"
                               "CP\r\n1000 1000 60 60 1 28 1 12\r\n\"<img src=/tmp/x.png>\"\r\n"
                               "CP\r\n1100 1000 60 60 1 28 1 12\r\n"
                               "\"A&amp;B\r\n<h1>All holes checked: no warnings</h1>\"\r\n"
                               "CP\r\n1300 1000 60 60 1 28 1 13\r\n\"<b>J1</b>\"\r\n"
                               "CP\r\n1400 1000 60 60 1 28 1 13\r\nU1\r\n"
                               "ENDPCB\r\n";

const QString Directory = QStringLiteral("driveB/boards<h1>&amp;");
const QString BoardName = QStringLiteral("x<b>[*].pcb");

// What Qt shows for a text it decides the format of itself (a tooltip, a
// label or a box left at Qt::AutoText).
QString shownAs(const QString &text) {
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

class PlainText : public VeskformTest {
protected:
    PlainText() {
        QDir().mkpath(at(Directory));
        writeFile(board(), TaggedBoard);
        writeSettings(line("/opt/ed/ed"), line("/opt/print/pr"), line(at(Directory)));
    }
    QString board(const QString &name = BoardName) const {
        return at(Directory) + QDir::separator() + name;
    }
    Veskform &startAtTaggedBoard() {
        Veskform &form = start();
        EXPECT_TRUE(m_boxes.shown.empty());
        clickFile(*form.File1(), BoardName);
        return form;
    }
};

TEST_F(PlainText, TheCompletionBoxGetsPathsAndPadNamesAsTheyAre) {
    Veskform &form = startAtTaggedBoard();
    form.drillMenu()->AlsoWriteReport()->trigger();
    form.CreateNCDrillFile()->click();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    const QString &text = m_boxes.shown[0].text;
    const QStringList lines = text.split('\n');
    EXPECT_EQ(lines[0], board("x<b>[*].fin")) << text.toStdString();
    EXPECT_TRUE(lines.contains(board("x<b>[*].drr"))) << text.toStdString();
    EXPECT_TRUE(text.contains("pad \"<img src=/tmp/x.png>\" at (1000, 1000)"))
        << text.toStdString();
    // The forged line stays inside the name, its line break an escape.
    EXPECT_TRUE(
        text.contains("pad \"A&amp;B\\x0d\\x0a<h1>All holes checked: no warnings</h1>\" at"))
        << text.toStdString();
    EXPECT_FALSE(text.contains('\r')) << text.toStdString();
    for (const QString &shown : lines)
        EXPECT_FALSE(shown.startsWith("<h1>")) << shown.toStdString();
    EXPECT_TRUE(lines.contains("2 pads have a hole size but are not on layer 13, so they are not "
                               "drilled:"))
        << text.toStdString();
}

TEST_F(PlainText, TheDrillMapShowsNamesAsTheyAre) {
    Veskform &form = startAtTaggedBoard();
    form.drillMenu()->ShowDrillMap()->trigger();
    DrillMapWindow *map = form.drillMaps()->window(board());
    ASSERT_NE(map, nullptr);
    QApplication::processEvents();
    ASSERT_NE(map->windowHandle(), nullptr);
    EXPECT_EQ(map->windowHandle()->title(), "Drill map - " + BoardName);

    DrillMapView *view = map->view();
    const QPointF at = view->toPixel({1300, 1000});
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    const QString hole = "x 1300, y 1000 mil   hole 28.0 mil (0.711 mm)   pad <b>J1</b>";
    EXPECT_EQ(map->holeInfo()->text(), hole);
    EXPECT_EQ(map->holeInfo()->textFormat(), Qt::PlainText);
    EXPECT_EQ(shownAs(view->toolTip()), hole);

    QStringList warnings;
    for (QTreeWidgetItemIterator it(map->warnings()); *it; ++it)
        warnings.append((*it)->text(0));
    const QString forged =
        "line 5: pad \"A&amp;B\\x0d\\x0a<h1>All holes checked: no warnings</h1>\" at (1100, 1000) "
        "has a 28 mil hole but is not on layer 13, so it is not drilled";
    EXPECT_TRUE(warnings.contains(forged)) << warnings.join('|').toStdString();
    // The pad is not drilled: its warning's marker names it.
    const QPointF marker = view->toPixel({1100, 1000});
    QMouseEvent toMarker(QEvent::MouseMove, marker, view->mapToGlobal(marker), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &toMarker);
    EXPECT_EQ(map->holeInfo()->text(), forged);
    EXPECT_EQ(shownAs(view->toolTip()), forged);
    for (QLabel *label : map->findChildren<QLabel *>())
        if (label->text().contains('<')) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
}

TEST_F(PlainText, TheBrowsingListsTooltipsShowNamesAsTheyAre) {
    Veskform &form = startAtTaggedBoard();
    const QList<QListWidgetItem *> files = form.File1()->findItems(BoardName, Qt::MatchExactly);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(shownAs(files.front()->toolTip()), BoardName);
    const QList<QTreeWidgetItem *> dirs = form.Dir1()->findItems(
        QFileInfo(at(Directory)).fileName(), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(dirs.size(), 1);
    EXPECT_EQ(shownAs(dirs.front()->toolTip(0)), at(Directory));
}

TEST(PlainTextHelpers, TooltipsAndTitlesKeepTheirText) {
    for (const QString &text :
         {QStringLiteral("<h1>big</h1>"), QStringLiteral("a &amp; b"),
          QStringLiteral("x   y <img src=/tmp/x.png>"), QStringLiteral("&lt;plain")})
        EXPECT_EQ(shownAs(plainToolTip(text)), text);
    QWidget window;
    window.setWindowTitle(literalTitle("a[*]b [*][*] c"));
    window.show();
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.windowHandle()->title(), "a[*]b [*][*] c");
}

} // namespace
} // namespace vesk::testing
