#pragma once

#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <deque>
#include <vector>

#include "codeplug/userio.h"

namespace halvernp::test {

// Answers the message boxes that open, one scripted answer each (the box's
// default button once the script is used up), as the technician would: by
// clicking the button on the window's thread. Keeps what each box showed.
class BoxAnswerer {
  public:
    struct Shown {
        QString caption;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        bool enabled;  // a disabled box cannot be answered
    };

    explicit BoxAnswerer(std::deque<Answer> script = {});

    std::vector<Shown> shown;

  private:
    void answerOpenBox();

    QTimer timer_;
    std::deque<Answer> script_;
};

}  // namespace halvernp::test
