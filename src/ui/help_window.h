#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QTextEdit;

namespace halvernp::ui {

// The help window TFormHelp: a modal box with a read-only text in a
// monospaced font, closed with Esc.
class HelpWindow : public QDialog {
    Q_OBJECT

  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Appends each element as one line of the text box.
    void appendLines(const std::vector<std::string>& lines);
    // Deletes the first count lines of the text box.
    void deleteFirstLines(std::size_t count);
    // Shows the text box from its first line.
    void scrollToTop();
    QString text() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QTextEdit* richEdit_;
    QLabel* label_;
};

}  // namespace halvernp::ui
