#pragma once

#include "platform/filesavedialog.h"

#include <QString>
#include <vector>

namespace vesk::testing {

// Answers every save dialog with answer (empty: a cancel) and records what
// each one was asked.
class ScriptedFileSaveDialog final : public FileSaveDialog {
public:
    struct Asked {
        const QWidget *parent;
        QString title;
        QString suggested;
        QString filter;
    };

    QString askSavePath(QWidget *parent, const QString &title, const QString &suggested,
                        const QString &filter) override {
        asked.push_back({parent, title, suggested, filter});
        return answer;
    }

    QString answer;
    std::vector<Asked> asked;
};

} // namespace vesk::testing
