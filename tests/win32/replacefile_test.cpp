// Which names Windows takes for its devices, which a replacement never
// replaces: varnel-cli.exe writes them as they are (cli_wine.sh writes
// the ones Wine has; the rest are told apart here, never opened).

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/replacefile.h"
#include "platform/win32/widen.h"

namespace varnel::win32 {
namespace {

TEST(IsDeviceName, InAnyFolderCaseOrExtensionButNotInAnotherName) {
    const struct {
        const wchar_t* path;
        bool device;
    } cases[] = {
        {L"NUL", true},
        {L"nul", true},
        {L"Nul.txt", true},
        {L"nul .cipher", true},
        {L"nul.tar.gz", true},
        {L"C:\\dir\\NUL", true},
        {L"folder/con.txt", true},
        {L"C:NUL", true},
        {L"CON", true},
        {L"PRN", true},
        {L"aux.log", true},
        {L"COM1", true},
        {L"com9.txt", true},
        {L"LPT1", true},
        {L"lpt5.x", true},
        {L"COM\u00B9", true},
        {L"CONOUT$", true},
        {L"conin$", true},
        {L"\\\\.\\COM1", true},
        {L"\\\\.\\pipe\\name", true},
        {L"//./nul", true},
        {L"null", false},
        {L"nul2", false},
        {L"console.txt", false},
        {L"COM0", false},
        {L"COM10", false},
        {L"LPT", false},
        {L"lpt0.txt", false},
        {L"nul\\out.txt", false},
        {L"C:\\dir\\anul", false},
        {L"notes.txt", false},
        {L"\\\\?\\C:\\dir\\nul", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.path));
        EXPECT_EQ(IsDeviceName(c.path), c.device);
    }
}

}  // namespace
}  // namespace varnel::win32
