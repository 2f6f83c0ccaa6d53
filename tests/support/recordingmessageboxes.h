#pragma once

#include "platform/messageboxes.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

namespace vesk::testing {

// Records every box instead of showing it; askYesNo answers from answers in
// turn, then answerYes; a box that offers a next step is answered takeOffer.
class RecordingMessageBoxes final : public MessageBoxes {
public:
    struct Shown {
        const QWidget *parent;
        QString text;
        QString title;
        MessageIcon icon;
        bool question;
        QString offered = {}; // the next step a box offered, if any
        QStringList offers = {};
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

    bool showMessageOffering(QWidget *parent, const QString &text, const QString &title,
                             MessageIcon icon, const QString &action) override {
        shown.push_back({parent, text, title, icon, false, action});
        return takeOffer;
    }
    // Records the first action as offered, and all of them; answers
    // chosenOffer when takeOffer is set.
    int showMessageOfferingChoice(QWidget *parent, const QString &text, const QString &title,
                                  MessageIcon icon, const QStringList &actions) override {
        shown.push_back({parent, text, title, icon, false, actions.value(0), actions});
        return takeOffer ? chosenOffer : -1;
    }

    std::vector<Shown> shown;
    bool takeOffer = false; // what every offering box is answered
    int chosenOffer = 0;    // which of several offers is taken
    std::deque<bool> answers;
    bool answerYes = false;
};

} // namespace vesk::testing
