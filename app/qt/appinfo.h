#pragma once
// Who the program is: its name, version and icon, as the desktop and the
// window show them.

#include <QIcon>
#include <QString>

namespace varnel::qt {

// "1.0.0.0", from the project's version.
QString ProgramVersion();
// The icon "MAINICON" of the program's resources, in all its sizes.
QIcon ProgramIcon();
// Sets the application's name, version, display name, desktop file name and
// icon, and keeps Qt from storing settings. Call once, after the
// QApplication exists.
void DescribeApplication();

}  // namespace varnel::qt
