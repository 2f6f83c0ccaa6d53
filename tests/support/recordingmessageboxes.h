#pragma once

#include "platform/messageboxes.h"

#include <QString>
#include <vector>

namespace vesk::testing {

// Records every box instead of showing it; askYesNo answers from a script.
class RecordingMessageBoxes final : public MessageBoxes {
public:
    struct Shown {
        QString text;
        QString title;
        MessageIcon icon;
        bool question;
    };

    void showMessage(const QString &text, const QString &title, MessageIcon icon) override {
        shown.push_back({text, title, icon, false});
    }
    bool askYesNo(const QString &text, const QString &title) override {
        shown.push_back({text, title, MessageIcon::Critical, true});
        return answerYes;
    }

    std::vector<Shown> shown;
    bool answerYes = false;
};

} // namespace vesk::testing
