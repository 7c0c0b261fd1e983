#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/clock.h"
#include "session/session.h"
#include "sim/virtual_pager.h"
#include "sim/virtual_pager_port.h"
#include "test_support.h"
#include "ui/file_chooser.h"
#include "ui/main_window.h"
#include "ui/transaction_runner.h"

namespace halvernp::test {

// The file dialogs answered from a script: each ask takes the next answer
// (an empty one cancels); the folders asked in are kept.
class ScriptedFiles : public ui::FileChooser {
  public:
    QString askOpen(QWidget*, const QString& folder) override { return next(opens, folder); }
    QString askSave(QWidget*, const QString& folder) override { return next(saves, folder); }

    std::deque<QString> opens;
    std::deque<QString> saves;
    std::vector<QString> folders;  // every dialog shown, in order

  private:
    QString next(std::deque<QString>& script, const QString& folder) {
        folders.push_back(folder);
        if (script.empty())
            return {};
        QString answer = script.front();
        script.pop_front();
        return answer;
    }
};

// A virtual pager the test keeps, on a cable the runner's thread makes, in
// fake time: a whole Program Pager takes milliseconds.
class PagerOnCable : public ui::LinkDevice {
  public:
    explicit PagerOnCable(sim::VirtualPager& pager) : port_(pager, clock_) {}
    BytePort& port() override { return port_; }
    Clock& clock() override { return clock_; }

  private:
    FakeClock clock_;
    sim::VirtualPagerPort port_;
};

// The main window as the technician sees it, shown and active, with its
// messages recorded and its file dialogs scripted, attached to a virtual
// pager; the settings file lives in a folder of its own.
class WindowTest : public ::testing::Test {
  protected:
    explicit WindowTest(bool simulate = true) {
        setup.io = &io;
        setup.files = &files;
        setup.settingsDirectory = settingsDir.path();
        setup.simulate = simulate;
        setup.simulatedLink = [this] { return std::make_unique<PagerOnCable>(*pager); };
    }

    void SetUp() override { open(); }

    // Creates, shows and activates the window and lets its start-up finish.
    void open() {
        window = std::make_unique<ui::MainWindow>(setup);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY(!window->busy());
        QCoreApplication::processEvents();
    }

    template <typename T = QWidget>
    T* widget(const char* name) const {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QAction* item(const char* name) const { return window->menuItem(QString::fromLatin1(name)); }
    QString focused() const {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
    ControlModel& model() { return window->session().data().controls; }
    FieldEditing& editing() { return window->session().editing(); }
    const CodeplugImage& image() { return window->session().data().working; }
    QString statusLine() const;

    // Gives a field the focus as a click would, and replaces its text by
    // typing (the key filter sees every character).
    void focusField(const char* name);
    void typeInto(const char* name, const QString& text);
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void click(const char* name);
    // Gives the keyboard back to the window after a modal window closed.
    void reactivate();
    // Clicks code n's Set button and runs the steps in the Set editor it
    // opens, holding the keyboard; the editor is closed afterwards if the
    // steps left it open.
    void inSetEditor(int code, const std::function<void(QDialog&)>& steps);
    // Runs a command and waits until the pager transaction it started has
    // finished; false when none finished.
    bool runTransaction(const std::function<void()>& command);
    // The lines shown in the help window by what command does (empty when no
    // help window opened); the window is closed with Esc.
    std::optional<QString> helpShownBy(const std::function<void()>& command);

    QTemporaryDir settingsDir;
    QTemporaryDir files_dir;
    RecordingIO io;
    ScriptedFiles files;
    std::unique_ptr<sim::VirtualPager> pager = std::make_unique<sim::VirtualPager>();
    ui::WindowSetup setup;
    std::unique_ptr<ui::MainWindow> window;
};

}  // namespace halvernp::test
