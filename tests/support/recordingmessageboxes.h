#pragma once

#include "platform/messageboxes.h"

#include <QString>
#include <deque>
#include <vector>

namespace vesk::testing {

// Records every box instead of showing it; askYesNo answers from answers in
// turn, then answerYes.
class RecordingMessageBoxes final : public MessageBoxes {
public:
    struct Shown {
        const QWidget *parent;
        QString text;
        QString title;
        MessageIcon icon;
        bool question;
    };

    void showMessage(QWidget *parent, const QString &text, const QString &title,
                     MessageIcon icon) override {
        shown.push_back({parent, text, title, icon, false});
    }
    bool askYesNo(QWidget *parent, const QString &text, const QString &title) override {
        shown.push_back({parent, text, title, MessageIcon::Critical, true});
        if (answers.empty())
            return answerYes;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<Shown> shown;
    std::deque<bool> answers;
    bool answerYes = false;
};

} // namespace vesk::testing
