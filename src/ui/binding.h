#pragma once

#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "codeplug/controls.h"
#include "codeplug/field_handlers.h"

class QWidget;

namespace halvernp::inline codeplug {
class DataProcess;
}  // namespace halvernp::inline codeplug

namespace halvernp::ui {

// How a binding listens to the control model.
enum class ModelObserver {
    // The main window's: the model's own observer, whose place a
    // transaction's worker takes while it runs.
    TheWindow,
    // A dialog's: it observes the model beside the main window.
    BesideTheWindow,
};

// Binds a window's widgets to the control model and to its field handlers
// (the option pages' or the Set editor's) by control name: the model's changes update the widgets,
// the widgets' focus, key, mouse and click events go to the field handlers, and a focus that a rule
// sends back is given once the event that asked for it has finished.
class ControlBinding : public QObject {
    Q_OBJECT

  public:
    // The handlers must outlive the binding.
    ControlBinding(DataProcess& dp, FieldHandlers& handlers, ModelObserver observer,
                   QObject* parent = nullptr);
    ~ControlBinding() override;

    // A control of the model whose state the widget shows and whose events go
    // to the field handlers.
    void bindControl(const std::string& name, QWidget* widget);
    // An F-key button: its focus goes to the command-button handlers.
    void bindCommandButton(const std::string& name, QWidget* button);
    // The page tabs: taking the focus clears the focus ids.
    void bindPageTabs(QWidget* tabBar);
    void setStatusLabel(QLabel* label) { statusLabel_ = label; }
    // Keys that stay the window's commands while an edit has the focus
    // (Ctrl+A selects the address page, not the edit's text).
    void setWindowShortcuts(const QList<QKeySequence>& keys) { windowKeys_ = keys; }
    // Called for a model control that has no bound widget (the Save and
    // Program commands), on the window's thread.
    void setOtherControlHandler(std::function<void(const std::string&)> handler) {
        otherControl_ = std::move(handler);
    }

    // Listens to the model again (after a worker had it).
    void observeModel();
    // Every bound widget from the model.
    void syncAll();
    // One control's widget from a state (also a copy sent from a worker).
    void apply(const std::string& name, const ControlState& state);
    // After an event went to the field handlers: the status line, and the
    // focus a rule asked for, given after the event has finished.
    void afterEvent();
    // While suspended, focus changes are the window's own (it is disabled
    // for a transaction and enabled again): no field is entered or left.
    void setSuspended(bool suspended) { suspended_ = suspended; }
    // A focus asked for by a rule that has not been given yet.
    bool refocusPending() const { return !pendingFocus_.isEmpty(); }

    QWidget* widget(const std::string& name) const;

  signals:
    void focusEntered(const QString& name);
    void focusLeft(const QString& name);
    void buttonClicked(const QString& name);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Role { Field, CommandButton, PageTabs };
    struct Watched {
        std::string name;
        Role role;
    };

    void watch(QWidget* widget, std::string name, Role role);
    void connectInput(const std::string& name, QWidget* widget);
    void focusIn(const Watched& w);
    void focusOut(const Watched& w);
    void tabToSelectedItem(const Watched& w, QObject* target, Qt::FocusReason reason);
    bool keyPress(const Watched& w, QObject* target, QEvent* event);
    bool isWindowShortcut(QEvent* event) const;
    void giveFocus();

    DataProcess& dp_;
    FieldHandlers& handlers_;
    // The handlers as the edits' filters reach them: the filters may outlive
    // the binding, which clears it when it goes.
    std::shared_ptr<const FieldHandlers*> keyFilter_;
    int observerId_ = 0;  // a dialog's place among the model's observers
    std::map<std::string, QPointer<QWidget>> widgets_;
    std::map<QObject*, Watched> watched_;
    QPointer<QLabel> statusLabel_;
    QList<QKeySequence> windowKeys_;
    std::function<void(const std::string&)> otherControl_;
    QString pendingFocus_;
    bool suspended_ = false;
    // Set while the model's state is put into a widget.
    std::shared_ptr<bool> syncing_ = std::make_shared<bool>(false);
};

}  // namespace halvernp::ui
