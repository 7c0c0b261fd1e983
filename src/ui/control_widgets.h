#pragma once

#include <QGroupBox>
#include <QString>
#include <QStringList>

#include "codeplug/controls.h"

class QButtonGroup;
class QRadioButton;

namespace halvernp::ui {

// A radio group: a titled box with one radio button per item, the items
// stacked from the top. Its objectName is the control's name; the buttons
// are named after it with the item number ("rgpBandOption_1").
class RadioGroupBox : public QGroupBox {
    Q_OBJECT

  public:
    RadioGroupBox(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    // The selected item, -1 when none.
    int index() const;
    void setIndex(int index);
    int count() const;
    QRadioButton* item(int index) const;

  signals:
    // The technician selected an item (not emitted for setIndex).
    void itemClicked(int index);

  private:
    QButtonGroup* buttons_;
};

// The widget of one control of the option pages and of the status surface,
// named after the control and in its start-up state. Menu items and tool
// bar buttons are the window's commands: nullptr for them.
QWidget* createControlWidget(const ControlSpec& spec, QWidget* parent);

QString toQString(const std::string& text);

}  // namespace halvernp::ui
