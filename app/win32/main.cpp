// The program module of the Windows program: initialise the application
// object, create the main window, run the message loop until it closes.

#include <windows.h>

#include <exception>

#include "win32/application.h"
#include "win32/mainform.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int showCommand) {
    varnel::win32::TApplication application(instance);
    try {
        application.Initialize();
        application.CreateForm<varnel::win32::TForm1>();
        return application.Run(showCommand);
    } catch (const std::exception& error) {
        application.ShowException(error);
        return 1;
    }
}
