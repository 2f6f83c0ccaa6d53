/*
 * Holds the choices of a fab menu, three ticks and the number m_expansion, loaded at construction
 * and written back as one set at each change. The ticks save through their toggled signal; the
 * expansion has no tick, so askMaskExpansion() itself updates the number, the menu text and the
 * file. The two choices that bear on the mask, open vias and the expansion, also emit
 * maskChanged().
 */
#include "ui/fabmenu.h"

#include "base/printabletext.h"
#include "platform/messageboxes.h"

#include <QAction>
#include <QInputDialog>
#include <QKeySequence>

namespace vesk {

FabMenu::FabMenu(FileTable &files, MessageBoxes &messageBoxes, std::string settingsDir,
                 QWidget *parent)
    : QMenu(QStringLiteral("F&ab"), parent), m_files(files), m_messageBoxes(messageBoxes),
      m_settingsDir(std::move(settingsDir)) {
    setObjectName("FabMenu");
    m_askExpansion = [](QWidget *owner, double current) -> std::optional<double> {
        bool ok = false;
        const double mil = QInputDialog::getDouble(
            owner, QStringLiteral("Mask expansion"),
            QStringLiteral("Solder mask opening beyond each pad, each side (mil):"), current, 0,
            LargestMaskExpansionMil, 3, &ok);
        // A cancelled dialog still returns a number, so only ok tells it from a confirmed one; an
        // empty result means no answer.
        return ok ? std::optional<double>(mil) : std::nullopt;
    };
    const auto item = [this](const char *name, const QString &text) {
        QAction *action = addAction(text);
        action->setObjectName(name);
        action->setCheckable(true);
        return action;
    };
    m_gerber = item("AlsoWriteGerber", QStringLiteral("Also write &Gerber layers"));
    m_package = item("AlsoWriteFabPackage", QStringLiteral("Also write &fab package"));
    // Made without a text, since the text carries the value: showExpansion() fills it in below,
    // once the stored number or the default is known.
    m_maskExpansion = addAction(QString());
    m_maskExpansion->setObjectName("MaskExpansion");
    m_openVias = item("OpenVias", QStringLiteral("Open &vias"));
    // A file that cannot be read leaves the defaults; the next choice the
    // user makes writes it anew.
    if (const auto stored = LoadFabChoices(m_files, m_settingsDir); stored) {
        m_gerber->setChecked(stored.value().gerber);
        m_package->setChecked(stored.value().fabPackage);
        m_openVias->setChecked(stored.value().openVias);
        m_expansion = stored.value().maskExpansionMil;
    }
    showExpansion();
    // Connected once all the stored values are in place: setChecked emits toggled, and a save
    // halfway through the loading would write the remaining choices at their defaults.
    for (QAction *action : {m_gerber, m_package, m_openVias})
        connect(action, &QAction::toggled, this, &FabMenu::save);
    // Slots run in the order they were connected, so the saving comes before maskChanged() here
    // too, as in askMaskExpansion().
    connect(m_openVias, &QAction::toggled, this, &FabMenu::maskChanged);
    connect(m_maskExpansion, &QAction::triggered, this, &FabMenu::askMaskExpansion);
    addSeparator();
    m_showBoard = addAction(QStringLiteral("Show &board"));
    m_showBoard->setObjectName("ShowBoard");
    m_showBoard->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    m_everyBoard = addAction(QStringLiteral("Fab packages of &every board in the list..."));
    m_everyBoard->setObjectName("FabPackagesOfEveryBoard");
}

void FabMenu::showExpansion() {
    m_maskExpansion->setText(QStringLiteral("&Mask expansion (%1 mil)...")
                                 .arg(QString::fromStdString(maskExpansionText(m_expansion))));
}

FabChoices FabMenu::choices() const {
    FabChoices choices;
    choices.gerber = m_gerber->isChecked();
    choices.fabPackage = m_package->isChecked();
    choices.openVias = m_openVias->isChecked();
    choices.maskExpansionMil = m_expansion;
    return choices;
}

void FabMenu::askMaskExpansion() {
    const std::optional<double> chosen = m_askExpansion(parentWidget(), m_expansion);
    // The range is checked again because m_askExpansion is a replaceable function, whose answer
    // need not keep to the dialog's limits. An unchanged value ends here as well: confirming 4
    // when it is already 4 writes no file and emits nothing.
    if (!chosen || *chosen < 0 || *chosen > LargestMaskExpansionMil || *chosen == m_expansion)
        return;
    m_expansion = *chosen;
    showExpansion();
    save();
    emit maskChanged();
}

// A failed save is shown but not undone: the ticks and the number stay as chosen, and choices()
// goes on giving them.
void FabMenu::save() {
    if (const Status saved = SaveFabChoices(m_files, m_settingsDir, choices()); !saved)
        m_messageBoxes.showMessage(parentWidget(),
                                   QString::fromStdString(printableText(saved.error().message)),
                                   QStringLiteral("Fab"), MessageIcon::Critical);
}

} // namespace vesk
