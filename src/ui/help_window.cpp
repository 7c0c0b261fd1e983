/*
 * Builds the fixed-size modal help dialog: a label above a read-only, unwrapped plain-text box,
 * sized through scaled(). Text is added one line at a time with appendLines, shown from the top
 * with scrollToTop, and trimmed from the front with deleteFirstLines. showEvent resets the label,
 * font and position each time the dialog appears.
 */
#include "ui/help_window.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "ui/scaling.h"

namespace halvernp::ui {

namespace {
constexpr int kClientWidth = 530;
constexpr int kClientHeight = 352;
constexpr int kTextPixelHeight = 12;
}  // namespace

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      richEdit_(new QTextEdit(this)),
      label_(new QLabel(this)) {
    setObjectName(QStringLiteral("TFormHelp"));
    setWindowTitle(QStringLiteral("Help"));
    setModal(true);
    richEdit_->setObjectName(QStringLiteral("RichEditHelp"));
    richEdit_->setReadOnly(true);
    richEdit_->setAcceptRichText(false);
    // Without wrapping, each appended line stays one line and one text block of the box, which
    // deleteFirstLines counts on.
    richEdit_->setLineWrapMode(QTextEdit::NoWrap);
    richEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    richEdit_->setStyleSheet(QStringLiteral("QTextEdit { background-color: #d4d0c8; }"));
    label_->setObjectName(QStringLiteral("lblHelp"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(scaled(8), 0, scaled(8), scaled(8));
    layout->setSpacing(0);
    layout->addWidget(label_);
    layout->addWidget(richEdit_);
    // Fixed in scaled pixels, so the dialog cannot be resized.
    setFixedSize(scaled(kClientWidth), scaled(kClientHeight));
}

void HelpWindow::showEvent(QShowEvent* event) {
    // Every time the window comes up: the label emptied, the text in a
    // Courier New face of the Western character set.
    label_->clear();
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // A pixel size rather than a point size, scaled like the window's own dimensions.
    font.setPixelSize(scaled(kTextPixelHeight));
    richEdit_->setFont(font);
    // Centred on the main window, the first time as every time after.
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        centreFrame(*this, main->frameGeometry(), main);
    QDialog::showEvent(event);
}

void HelpWindow::appendLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        richEdit_->append(QString::fromStdString(line));
}

void HelpWindow::deleteFirstLines(std::size_t count) {
    QTextCursor cursor(richEdit_->document());
    cursor.movePosition(QTextCursor::Start);
    const auto blocks = static_cast<std::size_t>(richEdit_->document()->blockCount());
    // NextBlock cannot move past the start of the last block, so removing every line needs clear;
    // with 5 lines and a count of 5 or more, the whole box is emptied.
    if (count >= blocks) {
        richEdit_->clear();
        return;
    }
    // With a count of 2, the selection runs from the start to the beginning of the third block,
    // taking the first two lines and their line breaks.
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, static_cast<int>(count));
    cursor.removeSelectedText();
}

void HelpWindow::scrollToTop() {
    richEdit_->moveCursor(QTextCursor::Start);
    // Setting the scroll bar as well makes sure the view is at the top, not only the cursor.
    richEdit_->verticalScrollBar()->setValue(0);
}

QString HelpWindow::text() const {
    return richEdit_->toPlainText();
}

}  // namespace halvernp::ui
