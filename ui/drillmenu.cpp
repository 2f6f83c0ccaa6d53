/*
 * Keeps three menu ticks in step with the stored drill choices, and words the message that ends a
 * conversion. The constructor reads the stored choices into the actions and only then connects
 * their toggles to save(), which writes the whole set gathered by choices(). The message is built
 * apart from the menu, out of the conversion's result: the path, its warnings, the added files,
 * then the findings by kind, ending early where a part has nothing more to tell.
 */
#include "ui/drillmenu.h"

#include "base/printabletext.h"
#include "platform/messageboxes.h"
#include "settings/drillchoices.h"
#include "ui/findinggroups.h"
#include "ui/plaintext.h"

#include <QAction>
#include <QKeySequence>

#include <algorithm>

namespace vesk {

DrillMenu::DrillMenu(FileTable &files, MessageBoxes &messageBoxes, std::string settingsDir,
                     QWidget *parent)
    : QMenu(QStringLiteral("&Drill"), parent), m_files(files), m_messageBoxes(messageBoxes),
      m_settingsDir(std::move(settingsDir)) {
    setObjectName("DrillMenu");
    const auto item = [this](const char *name, const QString &text) {
        QAction *action = addAction(text);
        action->setObjectName(name);
        action->setCheckable(true);
        return action;
    };
    m_excellon = item("AlsoWriteExcellon", QStringLiteral("Also write Excellon (.drl)"));
    m_report = item("AlsoWriteReport", QStringLiteral("Also write drill report (.drr)"));
    m_shortest = item("ShortestPath", QStringLiteral("Shortest drilling path"));
    // A file that cannot be read leaves every choice off; the next choice
    // the user makes writes it anew.
    if (const auto stored = LoadDrillChoices(m_files, m_settingsDir); stored) {
        m_excellon->setChecked(stored.value().excellon);
        m_report->setChecked(stored.value().report);
        m_shortest->setChecked(stored.value().order == DrillOrder::Shortest);
    }
    // Connected only after the stored ticks are set: setChecked emits toggled, so an earlier
    // connection would write the file back during the loading, with the ticks not yet reached
    // stored as off.
    for (QAction *action : {m_excellon, m_report, m_shortest})
        connect(action, &QAction::toggled, this, &DrillMenu::save);
    addSeparator();
    m_showMap = addAction(QStringLiteral("Show drill map"));
    m_showMap->setObjectName("ShowDrillMap");
    m_showMap->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
}

AddedOutputs DrillMenu::choices() const {
    AddedOutputs choices;
    choices.excellon = m_excellon->isChecked();
    choices.report = m_report->isChecked();
    // One tick stands for a choice of two orders; the constructor maps it back the same way, so
    // both places must change together if an order is added.
    choices.order = m_shortest->isChecked() ? DrillOrder::Shortest : DrillOrder::Sorted;
    return choices;
}

// Writes all the choices whichever tick changed. When the writing fails the tick stays as the user
// set it, so choices() still gives the new value though the file does not hold it.
void DrillMenu::save() {
    if (const Status saved = SaveDrillChoices(m_files, m_settingsDir, choices()); !saved)
        m_messageBoxes.showMessage(parentWidget(),
                                   QString::fromStdString(printableText(saved.error().message)),
                                   QStringLiteral("Drill"), MessageIcon::Critical);
}

QString completionMessage(const ConversionWithOutputs &done) {
    // The path above the words, as the conversion has always shown it; names
    // with control characters show them as escapes, so no line is forged.
    QString text = printable(done.conversion.paths.FinPath) + '\n' + " created ok ";
    // Hidden files beside the board that this program did not make.
    for (const std::string &warning : done.conversion.warnings)
        text += QStringLiteral("\n\nWarning: ") + printable(warning);
    // Without added outputs the message ends here, so findings are told only beside added files.
    if (done.addedPaths.empty())
        return text;
    text += QStringLiteral("\n\nAlso written:");
    for (const std::string &path : done.addedPaths)
        text += '\n' + printable(path);
    if (done.findings.empty())
        return text + QStringLiteral("\n\nNo warnings");
    // A box stays readable: each kind is one line with its count, and its
    // first few findings below it.
    constexpr std::size_t ShownOfEach = 3;
    text += QStringLiteral("\n\nWarnings:");
    for (const FindingGroup &group : groupFindings(done.findings)) {
        text += '\n' + findingGroupTitle(group.kind, group.findings.size()) + ':';
        // A group holds indexes into done.findings, not the findings themselves. The first bound
        // serves groups smaller than the limit.
        for (std::size_t i = 0; i < group.findings.size() && i < ShownOfEach; ++i)
            text += QStringLiteral("\n    ") + printable(done.findings[group.findings[i]].text);
        // A kind with 5 findings shows 3 and then "... and 2 more"; one with exactly 3 shows them
        // all and no such line.
        if (group.findings.size() > ShownOfEach)
            text +=
                QStringLiteral("\n    ... and %1 more").arg(group.findings.size() - ShownOfEach);
    }
    // The report is known by its ending among the added paths. The iterator may be read only when
    // reportWritten is true, as the choice of text below does.
    const auto report =
        std::find_if(done.addedPaths.begin(), done.addedPaths.end(),
                     [](const std::string &path) { return path.ends_with(".drr"); });
    const bool reportWritten = report != done.addedPaths.end();
    text += reportWritten
                ? QStringLiteral("\n\nThe drill report %1 holds them all.").arg(printable(*report))
                : QStringLiteral("\n\nThe drill map lists them all; the drill report holds them "
                                 "too when Drill > Also write drill report is ticked.");
    return text;
}

} // namespace vesk
