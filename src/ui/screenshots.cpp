#include "ui/screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>

#include "editor/set_editor.h"
#include "ui/main_window.h"

namespace halvernp::ui {

bool writePageScreenshots(MainWindow& window, const QString& dir) {
    struct Shot {
        OptionPage page;
        const char* file;
    };
    constexpr Shot kShots[] = {{OptionPage::Address, "address-page.png"},
                               {OptionPage::Standard, "standard-page.png"}};
    if (!QDir().mkpath(dir))
        return false;
    bool ok = true;
    for (const Shot& shot : kShots) {
        window.showPage(shot.page);
        QCoreApplication::processEvents();
        ok = window.grab().save(QDir(dir).filePath(QString::fromLatin1(shot.file))) && ok;
    }
    window.showPage(OptionPage::Address);
    // The Set editor of code A, as its Set button opens it once code A's
    // D-Alert is off, so that the extended IDs show.
    if (auto* editor = window.findChild<editor::TFormEditor*>()) {
        window.session().data().controls.setChecked("chkDefaultAlert1", false);
        const QString file = QDir(dir).filePath(QStringLiteral("set-editor.png"));
        QTimer::singleShot(0, editor, [editor, file, &ok] {
            ok = editor->grab().save(file) && ok;
            editor->close();
        });
        editor->openSet(1);
    }
    return ok;
}

}  // namespace halvernp::ui
