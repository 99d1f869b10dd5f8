#include "qt/appinfo.h"

#include <QCoreApplication>
#include <QGuiApplication>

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
}

}  // namespace varnel::qt
