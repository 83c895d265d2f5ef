#pragma once

#include <functional>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

// Answers the next modal dialog from inside its event loop: `answer` runs once the dialog
// is the active modal widget. Should the answer leave the dialog open, it is ended after a
// while so that a faulty dialog fails its test instead of hanging the run.
inline void WhenModalShown(std::function<void(QDialog*)> answer) {
    struct Poll {
        std::function<void(QDialog*)> answer;
        int triesLeft = 1000;
    };
    auto poll = std::make_shared<Poll>();
    poll->answer = std::move(answer);
    auto step = std::make_shared<std::function<void()>>();
    *step = [poll, weakStep = std::weak_ptr<std::function<void()>>(step)]() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (--poll->triesLeft > 0)
                if (auto next = weakStep.lock())
                    QTimer::singleShot(5, [next] { (*next)(); });
            return;
        }
        poll->answer(dialog);
        QPointer<QDialog> left(dialog);
        QTimer::singleShot(3000, [left] {
            if (left && left->isVisible())
                left->done(-1);
        });
    };
    // The chain keeps itself alive through the pending timer's copy of `step`.
    QTimer::singleShot(0, [step] { (*step)(); });
}
