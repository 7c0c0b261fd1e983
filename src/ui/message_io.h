#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "codeplug/userio.h"
#include "ui/cross_thread.h"

class QMessageBox;
class QWidget;

namespace halvernp::ui {

// The message box for one message, built but not shown: its caption (the
// application title when the message has none), icon, buttons, default
// button and text exactly as given, line breaks included.
std::unique_ptr<QMessageBox> makeMessageBox(
    const Message& message, QWidget* parent,
    const QString& applicationTitle = QString::fromUtf8(kApplicationTitle));

// The answer a button of a box stands for; the box's negative answer (Cancel,
// No, Ok) when it was closed without one.
Answer answerFor(const QMessageBox& box);

// How the core reaches the technician in the window: the one place that shows
// message boxes. Create it on the window's thread. show() may be called from
// any thread: from another one it waits until the technician has answered the
// box on the window's thread, which stays free meanwhile.
class WindowIO : public QObject, public UserIO {
    Q_OBJECT

  public:
    explicit WindowIO(QWidget* window);

    Answer show(const Message& message) override;
    // On the window's thread: handles the waiting window events, painting
    // included. Elsewhere nothing: the window's thread is not blocked then.
    void processPendingMessages() override;
    // On the window's thread: enables or disables the window at once. From
    // another thread a disable is passed on to the window's thread; an enable
    // is not, because the window is handed back by whoever started that
    // thread's work once it has ended, not while it still runs.
    void setMainWindowEnabled(bool enabled) override;

    // The caption of plain messages: "Quillon-QM417" until the window sets
    // its own caption as the application title.
    void setApplicationTitle(const QString& title) { applicationTitle_ = title; }
    const QString& applicationTitle() const { return applicationTitle_; }

  private:
    bool onOwnThread() const;
    Answer showHere(const Message& message);

    QPointer<QWidget> window_;
    CallQueue calls_;  // on the window's thread
    QString applicationTitle_ = QString::fromUtf8(kApplicationTitle);
};

}  // namespace halvernp::ui
