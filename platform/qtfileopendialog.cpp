#include "platform/qtfileopendialog.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>

namespace vesk {

QStringList qtNameFilters(const QString &filter) {
    static const QRegularExpression bracketedTail(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList fields = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QString description = fields[i];
        description.remove(bracketedTail);
        description = description.trimmed();
        QStringList patterns;
        for (QString pattern : fields[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
            if (!pattern.isEmpty())
                patterns << pattern;
        }
        if (patterns.isEmpty())
            continue;
        const QString list = patterns.join(QLatin1Char(' '));
        filters << (description.isEmpty()
                        ? list
                        : description + QStringLiteral(" (") + list + QLatin1Char(')'));
    }
    return filters;
}

void applyFilter(const FileOpenDialog &settings, QFileDialog &dialog) {
    const QStringList filters = qtNameFilters(settings.Filter);
    dialog.setNameFilters(filters);
    if (settings.FilterIndex >= 1 && settings.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[settings.FilterIndex - 1]);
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
