// Types into the console it shares with the program that runs after it: its
// arguments as lines (UTF-8), each ended by Enter, then Ctrl+Z and Enter, as
// keyboard events in the console's input queue. Wine's console on a Unix
// terminal does not pass a typed Ctrl+Z on, so the tests type through this.
//
//   console_input LINE...     (run as: cmd /c "console_input.exe ... & program.exe ...")

#include <windows.h>

#include <string>
#include <vector>

namespace {

void Type(std::vector<INPUT_RECORD>& events, wchar_t character, WORD key) {
    for (const BOOL down : {TRUE, FALSE}) {
        INPUT_RECORD event{};
        event.EventType = KEY_EVENT;
        event.Event.KeyEvent.bKeyDown = down;
        event.Event.KeyEvent.wRepeatCount = 1;
        event.Event.KeyEvent.wVirtualKeyCode = key;
        event.Event.KeyEvent.uChar.UnicodeChar = character;
        event.Event.KeyEvent.dwControlKeyState = character == L'\x1A' ? LEFT_CTRL_PRESSED : 0;
        events.push_back(event);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const HANDLE console = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return 2;
    std::vector<INPUT_RECORD> events;
    for (int i = 1; i < argc; ++i) {
        for (const wchar_t* c = argv[i]; *c != L'\0'; ++c) Type(events, *c, 0);
        Type(events, L'\r', VK_RETURN);
    }
    Type(events, L'\x1A', 'Z');
    Type(events, L'\r', VK_RETURN);
    DWORD written = 0;
    return WriteConsoleInputW(console, events.data(), static_cast<DWORD>(events.size()), &written) &&
                   written == events.size()
               ? 0
               : 1;
}
