#include "ui/port_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

#include "ui/control_widgets.h"

namespace halvernp::ui {

PortMenu::PortMenu(QMenu& menu, QWidget& window, TransactionRunner& runner, PortMenuSetup setup)
    : QObject(&window), runner_(runner), setup_(std::move(setup)) {
    setObjectName(QStringLiteral("PortMenu"));
    menu.setToolTipsVisible(true);
    for (const PortMenuItem& item : state_.items()) {
        QAction* action = menu.addAction(toQString(item.caption));
        action->setObjectName(toQString(item.name));
        action->setCheckable(true);
        action->setShortcut(QKeySequence(toQString(item.shortcut)));
        action->setAutoRepeat(false);
        window.addAction(action);
        const int port = item.port;
        connect(action, &QAction::triggered, this, [this, port] { choosePort(port); });
        items_.push_back(action);
        if (item.shortcut.empty())
            continue;
        // A hidden item's shortcut still chooses its port: the window holds
        // it for the item while the item is not shown.
        auto* key = new QAction(&window);
        key->setObjectName(action->objectName() + QStringLiteral("Key"));
        key->setShortcut(action->shortcut());
        key->setAutoRepeat(false);
        window.addAction(key);
        connect(key, &QAction::triggered, this, [this, port] { choosePort(port); });
        keys_.push_back(key);
    }
    menu.addSeparator();
    simulatedItem_ = menu.addAction(QStringLiteral("Use Simulated Pager"));
    simulatedItem_->setObjectName(QStringLiteral("UseSimulatedPager"));
    simulatedItem_->setCheckable(true);
    simulatedItem_->setStatusTip(QStringLiteral("A virtual pager inside the program"));
    connect(simulatedItem_, &QAction::triggered, this, &PortMenu::chooseSimulatedPager);
    connect(&menu, &QMenu::aboutToShow, this, &PortMenu::refreshTips);
    showState();
}

QList<QKeySequence> PortMenu::shortcuts() const {
    QList<QKeySequence> keys;
    for (const QAction* key : keys_)
        keys << key->shortcut();
    return keys;
}

std::string PortMenu::settingsDir() const {
    if (!setup_.settingsDirectory.isEmpty())
        return setup_.settingsDirectory.toStdString();
    return settingsDirectory(QCoreApplication::applicationDirPath().toStdString());
}

void PortMenu::openStartupPort(bool simulated) {
    // The settings file is read, or made with port 1, whichever pager is
    // used: the port menu shows what it holds.
    StartupPort startup = startupPort(settingsDir());
    state_ = startup.menu;
    overrides_ = startup.overrides;
    if (simulated)
        chooseSimulatedPager();
    else
        runner_.selectPort(startup.port);
    showState();
    refreshTips();
}

void PortMenu::choosePort(int port) {
    // The port stays while a transaction uses it.
    if (runner_.busy())
        return;
    const PortChange change = changePort(state_, settingsDir(), overrides_, port);
    if (change.port) {
        simulated_ = false;
        runner_.selectPort(*change.port);
    }
    showState();
}

void PortMenu::chooseSimulatedPager() {
    // The settings file keeps the serial port.
    simulated_ = true;
    if (setup_.simulatedLink)
        runner_.selectLink({0, kSimulatedPortName, {}}, setup_.simulatedLink);
    else
        runner_.selectSimulated(setup_.simulatedPager);
    showState();
}

void PortMenu::showState() {
    for (std::size_t i = 0; i < items_.size() && i < state_.items().size(); ++i) {
        const PortMenuItem& item = state_.items()[i];
        items_[i]->setVisible(item.visible);
        items_[i]->setChecked(item.checked && !simulated_);
        // One of the two holds the shortcut at a time, or neither would run.
        if (i < keys_.size())
            keys_[i]->setEnabled(!item.visible);
    }
    if (simulatedItem_)
        simulatedItem_->setChecked(simulated_);
}

void PortMenu::refreshTips() {
    // Each item names the device behind its port as the system has it now.
    const std::vector<SerialDevice> present = presentSerialDevices();
    for (const PortMenuItem& item : state_.items()) {
        const auto choice = portChoice(item.port, overrides_);
        if (!choice)
            continue;
        const QString tip = toQString(portStatusTip(*choice, portDevice(*choice, present)));
        QAction* action = items_[static_cast<std::size_t>(item.port - 1)];
        action->setStatusTip(tip);
        action->setToolTip(tip);
    }
}

}  // namespace halvernp::ui
