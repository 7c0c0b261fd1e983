#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "link/port_names.h"
#include "link/settings_file.h"
#include "sim/virtual_pager.h"
#include "ui/transaction_runner.h"

class QAction;
class QKeySequence;
class QMenu;
class QWidget;

namespace halvernp::ui {

// Where the port menu keeps its files and what its simulated pager item
// connects.
struct PortMenuSetup {
    QString settingsDirectory;       // empty: where the program keeps HalvernP.ini
    sim::PagerSetup simulatedPager;  // the pager "Use Simulated Pager" connects
    LinkFactory simulatedLink;       // when set, that pager's cable and clock instead
};

// File > Setup: the 256 "Use COM n" items (the first nine on Ctrl+1 ...
// Ctrl+9), shown as far as the settings file says, and "Use Simulated
// Pager". Choosing an item rewrites the settings file and has the runner
// open that port; the overrides file beside the settings file names the
// device behind each port, which the items' tips show.
class PortMenu : public QObject {
    Q_OBJECT

  public:
    // Fills menu. The window holds the shortcuts of the items it hides, so
    // that Ctrl+digit chooses a port whether its item is shown or not.
    PortMenu(QMenu& menu, QWidget& window, TransactionRunner& runner, PortMenuSetup setup);

    // Reads the settings file, or makes it with port 1, and opens its port,
    // or the simulated pager when asked: the menu shows what the file holds.
    void openStartupPort(bool simulated);
    // The shortcuts of the port items (Ctrl+1 ... Ctrl+9).
    QList<QKeySequence> shortcuts() const;

  private:
    void choosePort(int port);
    void chooseSimulatedPager();
    void showState();
    void refreshTips();
    std::string settingsDir() const;

    TransactionRunner& runner_;
    PortMenuSetup setup_;
    std::vector<QAction*> items_;  // UseCOM1 ... UseCOM256
    std::vector<QAction*> keys_;   // Ctrl+1 ... Ctrl+9 while their items are hidden
    QAction* simulatedItem_ = nullptr;
    PortMenuState state_;
    PortOverrides overrides_;
    bool simulated_ = false;
};

}  // namespace halvernp::ui
