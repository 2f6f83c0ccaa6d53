#pragma once

#include "platform/fileopendialog.h"

#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::testing {

// What the dialogs made from one script answer, in turn, and what each
// showing was set to. An answer without a name is a cancel; a showing past
// the end of the answers is a cancel too.
struct DialogScript {
    struct Showing {
        bool cancelError;
        int flags;
        QString filter;
        int filterIndex;
    };

    std::deque<std::optional<QString>> answers;
    std::vector<Showing> showings;
    int dialogsMade = 0;
};

class ScriptedFileOpenDialog final : public FileOpenDialog {
public:
    explicit ScriptedFileOpenDialog(DialogScript &script) : m_script(script) {
        ++m_script.dialogsMade;
    }

    bool ShowOpen() override {
        m_script.showings.push_back({CancelError, Flags, Filter, FilterIndex});
        if (m_script.answers.empty())
            return false;
        const std::optional<QString> answer = m_script.answers.front();
        m_script.answers.pop_front();
        if (!answer)
            return false;
        FileName = *answer;
        return true;
    }

private:
    DialogScript &m_script;
};

inline FileOpenDialogFactory scriptedDialogs(DialogScript &script) {
    return [&script](QWidget *) {
        return std::make_unique<ScriptedFileOpenDialog>(script);
    };
}

} // namespace vesk::testing
