// The program: the application object, the main window and the event loop.

#include <QApplication>

#include <cstdio>
#include <exception>
#include <optional>

#include "qt/appinfo.h"
#include "qt/commandline.h"
#include "qt/heapsettings.h"
#include "platform/posix/processprivacy.h"
#include "qt/mainform.h"

int main(int argc, char* argv[]) {
    varnel::posix::KeepProcessPrivate();
    varnel::qt::ReleaseLargeBuffersPromptly();
    QApplication application(argc, argv);
    try {
        varnel::qt::DescribeApplication();
        const std::optional<unsigned> codePage = varnel::qt::CodePageFromArguments(QApplication::arguments());
        varnel::qt::MainWindow form;
        if (codePage) form.SetCodePage(*codePage);
        form.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        // Only start-up can get here: the commands catch their own errors.
        std::fprintf(stderr, "varnel: %s\n", error.what());
        return 1;
    }
}
