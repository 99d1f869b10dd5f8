#include "qt/appinfo.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>

#include "commands/commands.h"
#include "commands/texts.h"

// The resources live in a static library: the linker keeps them only when
// something refers to their initialiser, and Q_INIT_RESOURCE must stand
// outside any namespace.
static void InitVarnelResources() { Q_INIT_RESOURCE(varnel); }

namespace varnel::qt {

QString ProgramVersion() { return QStringLiteral(VARNEL_VERSION); }

QIcon ProgramIcon() {
    static const bool resourcesReady = (InitVarnelResources(), true);
    Q_UNUSED(resourcesReady);
    return QIcon(QStringLiteral(":/MAINICON"));
}

void DescribeApplication() {
    const QString name = QString::fromUtf8(app::texts::kTitle);
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(ProgramVersion());
    QGuiApplication::setApplicationDisplayName(name);
    // The application id, which names the desktop entry: Wayland and the
    // desktops match the window to the entry by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(VARNEL_APP_ID));
    QGuiApplication::setWindowIcon(ProgramIcon());
    // The program stores nothing the user did not ask for, yet Qt's file
    // dialog keeps the folders visited in the user's settings (QtProject.conf)
    // and cannot be told not to. The settings of this process point into a
    // place where no file can be made, so they are neither read nor written.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

}  // namespace varnel::qt
