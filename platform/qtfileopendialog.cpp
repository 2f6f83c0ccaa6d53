/*
 * Turns "description|pattern|..." text into Qt name filters and runs an open dialog with them.
 * filterPairs is the one parser: qtNameFilters and preselectedFilter both go through it, so a
 * position in one result means the same pair in the other, which applyFilter relies on when it
 * indexes. ShowOpen builds a fresh dialog on each call and writes FileName only once a file was
 * accepted, so a cancelled dialog leaves the earlier name in place.
 */
#include "platform/qtfileopendialog.h"

#include <QDir>
#include <QFileDialog>

#include <algorithm>
#include <vector>

namespace vesk {

namespace {

struct FilterPair {
    QString description;
    QStringList patterns;
};

// The description and pattern pairs of "description|pattern|...", "*.*"
// made "*" so that names without a dot are listed too.
std::vector<FilterPair> filterPairs(const QString &filter) {
    const QStringList fields = filter.split(QLatin1Char('|'));
    std::vector<FilterPair> pairs;
    // Stops before a field without a partner: "A|*.a|B" splits into three fields and gives one
    // pair.
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QStringList patterns;
        for (QString pattern : fields[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
            if (!pattern.isEmpty())
                patterns << pattern;
        }
        // A pair left without patterns is dropped and later ones move up, so filter indexes count
        // only the pairs kept here.
        if (!patterns.isEmpty())
            pairs.push_back({fields[i].trimmed(), patterns});
    }
    return pairs;
}

// Whether the desktop's programs carry the ".exe" ending; elsewhere a filter
// of "*.exe" alone hides every program.
bool programsEndInExe() {
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

// An empty pattern list would pass this test too, but filterPairs keeps no such pair.
bool showsOnlyExe(const FilterPair &pair) {
    return std::all_of(pair.patterns.begin(), pair.patterns.end(), [](const QString &pattern) {
        return pattern.compare(QLatin1String("*.exe"), Qt::CaseInsensitive) == 0;
    });
}

bool showsEverything(const FilterPair &pair) {
    return pair.patterns.contains(QStringLiteral("*"));
}

} // namespace

QStringList qtNameFilters(const QString &filter) {
    QStringList filters;
    for (const FilterPair &pair : filterPairs(filter)) {
        const QString list = pair.patterns.join(QLatin1Char(' '));
        filters << (pair.description.isEmpty()
                        ? list
                        : pair.description + QStringLiteral(" (") + list + QLatin1Char(')'));
    }
    return filters;
}

int preselectedFilter(const QString &filter, int filterIndex) {
    const std::vector<FilterPair> pairs = filterPairs(filter);
    // With no pairs at all this still gives 1, so a caller must check for an empty list before
    // indexing with the result.
    if (filterIndex < 1 || filterIndex > static_cast<int>(pairs.size()))
        return 1;
    if (programsEndInExe() || !showsOnlyExe(pairs[filterIndex - 1]))
        return filterIndex;
    // For "Programs|*.exe|All|*.*" and index 1 outside Windows, the second pair is found at offset
    // 1 and the result is 2. The search works because filterPairs has already made "*.*" into "*".
    const auto everything = std::find_if(pairs.begin(), pairs.end(), showsEverything);
    return everything == pairs.end() ? filterIndex
                                     : static_cast<int>(everything - pairs.begin()) + 1;
}

void applyFilter(const FileOpenDialog &settings, QFileDialog &dialog) {
    const QStringList filters = qtNameFilters(settings.Filter);
    // The user sees each description as it stands; the patterns in brackets
    // after it are the dialog's to use.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(
            filters[preselectedFilter(settings.Filter, settings.FilterIndex) - 1]);
}

bool QtFileOpenDialog::ShowOpen() {
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    applyFilter(*this, dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    FileName = QDir::toNativeSeparators(chosen.first());
    return true;
}

std::unique_ptr<FileOpenDialog> makeQtFileOpenDialog(QWidget *parent) {
    return std::make_unique<QtFileOpenDialog>(parent);
}

} // namespace vesk
