#include "app/screenshots.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <functional>

#include "ui/main_window.h"
#include "ui/set_editor.h"

namespace halvernp::app {

using ui::MainWindow;

namespace {

constexpr int kTransactionWaitMs = 60000;

bool save(QWidget& widget, const QString& dir, const char* file) {
    return widget.grab().save(QDir(dir).filePath(QString::fromLatin1(file)));
}

// Lets the window's events run until done() holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

bool pageShots(MainWindow& window, const QString& dir) {
    struct Shot {
        OptionPage page;
        const char* file;
    };
    constexpr Shot kShots[] = {{OptionPage::Address, "address-page.png"},
                               {OptionPage::Standard, "standard-page.png"}};
    bool ok = true;
    for (const Shot& shot : kShots) {
        window.showPage(shot.page);
        QCoreApplication::processEvents();
        ok = save(window, dir, shot.file) && ok;
    }
    window.showPage(OptionPage::Address);
    return ok;
}

// File > Setup as it drops down: the ports, and the simulated pager last.
bool setupMenuShot(MainWindow& window, const QString& dir) {
    auto* setup = window.findChild<QMenu*>(QStringLiteral("Options"));
    if (setup == nullptr)
        return false;
    setup->ensurePolished();
    setup->resize(setup->sizeHint());
    return save(*setup, dir, "setup-menu.png");
}

// Read Pager on the simulated pager: the window with its gauge part-way, then
// the message that ends the read.
bool readShots(MainWindow& window, const QString& dir) {
    auto* gauge = window.findChild<QProgressBar*>(QStringLiteral("CGauge1"));
    QAction* read = window.menuItem(QStringLiteral("Read1"));
    if (gauge == nullptr || read == nullptr)
        return false;
    bool finished = false;
    const auto connection = QObject::connect(&window, &MainWindow::transactionFinished,
                                             [&finished] { finished = true; });
    read->trigger();
    bool ok = waitUntil([&] { return gauge->value() >= 40 || finished; }, kTransactionWaitMs) &&
              save(window, dir, "reading.png");
    // The box is modal: it runs its own loop, in which this timer takes its
    // picture and answers it.
    QTimer answer;
    bool boxShot = false;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || boxShot)
            return;
        boxShot = true;
        ok = save(*box, dir, "read-message.png") && ok;
        box->defaultButton()->click();
    });
    answer.start(50);
    ok = waitUntil([&] { return finished; }, kTransactionWaitMs) && boxShot && ok;
    QObject::disconnect(connection);
    return ok;
}

}  // namespace

bool writePageScreenshots(MainWindow& window, const QString& dir) {
    if (!QDir().mkpath(dir))
        return false;
    bool ok = pageShots(window, dir);
    ok = setupMenuShot(window, dir) && ok;
    ok = readShots(window, dir) && ok;
    // The Set editor of code A as the technician opens it after switching
    // code A's D-Alert off on the address page, so that the extended IDs
    // show: the box and the Set button clicked as with the mouse.
    auto* editor = window.findChild<ui::TFormEditor*>();
    auto* dAlert = window.findChild<QAbstractButton*>(QStringLiteral("chkDefaultAlert1"));
    auto* setButton = window.findChild<QAbstractButton*>(QStringLiteral("btnSet1"));
    if (editor == nullptr || dAlert == nullptr || setButton == nullptr)
        return false;
    if (dAlert->isChecked())
        dAlert->click();
    const QString file = QDir(dir).filePath(QStringLiteral("set-editor.png"));
    bool editorShot = false;
    QTimer::singleShot(0, editor, [editor, file, &ok, &editorShot] {
        editorShot = true;
        ok = editor->grab().save(file) && ok;
        editor->close();
    });
    setButton->click();
    return ok && editorShot;
}

}  // namespace halvernp::app
