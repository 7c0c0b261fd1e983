#include "ui/screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>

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
    return ok;
}

}  // namespace halvernp::ui
