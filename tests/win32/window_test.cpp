// The Windows program's window running its commands, under Wine on an X
// display of its own: the progress window and its Cancel, closing the window
// during a command, nothing else reaching the window meanwhile, the busy
// cursor never over a box, and one Undo step for a command.
//
// The window shows its progress at its first report here (no delay), so
// that some thousand lines are enough. What a test does "during" a command
// it posts before the command starts, to a window of its own: the message
// is handled the first time the command lets messages through, which is in
// the progress window's message loop, or in a box's.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cipher/blowfish.h"
#include "commands/commands.h"
#include "commands/texts.h"
#include "win32/application.h"
#include "platform/win32/codepage.h"
#include "win32/mainform.h"
#include "win32/resource.h"
#include "platform/win32/widen.h"

namespace varnel::win32 {
namespace {

using namespace std::chrono_literals;

constexpr UINT kDuring = WM_APP + 1;

// A message-only window that runs an action when kDuring reaches it, and
// again on a timer for as long as the action says it is not done: for a box
// that comes after the progress window, the action waits for the box.
class Agent {
public:
    Agent() {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VarnelTestAgent";
        RegisterClassExW(&windowClass);  // fails harmlessly the second time
        handle_ = CreateWindowExW(0, L"VarnelTestAgent", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), this);
    }
    ~Agent() { DestroyWindow(handle_); }
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    // Runs action when the messages posted from now on go through, until it
    // returns true.
    void During(std::function<bool()> action) {
        action_ = std::move(action);
        done_ = false;
        runs_ = 0;
        PostMessageW(handle_, kDuring, 0, 0);
    }
    int Runs() const noexcept { return runs_; }

private:
    static constexpr UINT_PTR kRetry = 1;

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* const agent = reinterpret_cast<Agent*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (agent == nullptr || (message != kDuring && !(message == WM_TIMER && wParam == kRetry)))
            return DefWindowProcW(window, message, wParam, lParam);
        if (agent->done_) return 0;
        ++agent->runs_;
        agent->done_ = !agent->action_ || agent->action_();
        // A timer, not another posted message: the loop that runs this
        // takes a posted message at once, and would take it again forever.
        if (agent->done_)
            KillTimer(window, kRetry);
        else
            SetTimer(window, kRetry, USER_TIMER_MINIMUM, nullptr);
        return 0;
    }

    HWND handle_ = nullptr;
    std::function<bool()> action_;
    bool done_ = true;
    int runs_ = 0;
};

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassName(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The visible dialogs (the progress window, message boxes, task dialogs)
// that owner owns.
std::vector<HWND> DialogsOf(HWND owner) {
    struct Search {
        HWND owner;
        std::vector<HWND> found;
    } search{owner, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == s.owner && ClassName(window) == L"#32770")
                s.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The texts of a window's controls, at any depth, in order.
std::vector<std::wstring> ControlTexts(HWND window) {
    std::vector<std::wstring> texts;
    EnumChildWindows(
        window,
        [](HWND control, LPARAM parameter) -> BOOL {
            auto& texts = *reinterpret_cast<std::vector<std::wstring>*>(parameter);
            if (IsWindowVisible(control)) texts.push_back(WindowText(control));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

bool Holds(const std::vector<std::wstring>& texts, const std::wstring& text) {
    for (const std::wstring& t : texts)
        if (t == text) return true;
    return false;
}

// For a test's message.
std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (const wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

bool BusyCursor() { return GetCursor() == LoadCursorW(nullptr, IDC_WAIT); }

// Lines enough for the command to report its progress once, and to let the
// messages through there (a Wine text area lays out every line after each
// change, so a test keeps to few lines); every seventh one empty.
std::wstring ManyLines() {
    std::wstring text;
    for (std::size_t i = 0; i < app::kProgressLines + app::kProgressLines / 2; ++i) {
        if (i > 0) text += L"\r\n";
        if (i % 7 != 3) text += L"line " + std::to_wstring(i) + L" \u0E1A\u0E23\u0E23\u0E17\u0E31\u0E14";
    }
    return text;
}

// A line that a wrong key decrypts to printable ASCII, and empty lines for
// the progress report. Wine 8's Thai shaping can crash on the random Thai
// marks that a wrong key may give (Windows has no such trouble); this key,
// found by trying, gives none.
constexpr const wchar_t* kDamagedLine = L"ZSD+gecpduQ";
constexpr const wchar_t* kOddKey = L"wrong242";
std::wstring DamagedText() {
    std::wstring text = kDamagedLine;
    for (std::size_t i = 0; i < app::kProgressLines + app::kProgressLines / 2; ++i) text += L"\r\n";
    return text;
}

// The commands' own result for the window's key and text, as the text area
// shows it.
std::wstring Converted(app::CommandKind kind, const std::wstring& key, const std::wstring& text) {
    const WinCodePage codePage(874);
    std::string keyBytes, textBytes;
    EXPECT_FALSE(codePage.Encode(AsUtf16(key), keyBytes));
    EXPECT_FALSE(codePage.Encode(AsUtf16(text), textBytes));
    TBlowfish cipher;
    cipher.SetCipherMode(TCipherMode::CBC);
    return BytesToEditText(874, app::RunCommand(cipher, kind, keyBytes, textBytes, codePage).text);
}

// What was to be seen at one moment of a command.
struct Moment {
    bool progressShown = false;
    std::wstring caption;
    std::vector<std::wstring> texts;  // of the progress window's controls
    bool cancelShown = false;
    bool formEnabled = true;
    bool busyCursor = false;
};

class Window : public ::testing::Test {
protected:
    Application application{GetModuleHandleW(nullptr)};
    MainWindow* form = nullptr;
    Agent agent;
    // The moment the text area was told to replace its text.
    std::vector<Moment> replacing;
    // Run when the text area is told to replace its text, before it does.
    std::function<void()> onReplacing;

    void SetUp() override {
        application.Initialize();
        form = &application.CreateForm<MainWindow>();
        // The tests' texts are Thai, whatever the system's code page; the
        // boxes' stock buttons are read by their English labels, so the tests
        // run in an English locale (tests/win32/CMakeLists.txt).
        form->SetCodePage("874");
        form->Show(SW_SHOW);
        form->SetProgressDelay(0ms);
        SetWindowSubclass(form->Memo.Handle(), WatchReplacing, 0, reinterpret_cast<DWORD_PTR>(this));
        Drain();
    }

    void TearDown() override {
        if (IsWindow(Form())) {
            EXPECT_TRUE(IsWindowEnabled(Form()));
            EXPECT_TRUE(DialogsOf(Form()).empty());
            EXPECT_FALSE(BusyCursor());
        }
        EXPECT_FALSE(form->Blowfish->KeySet());
        Drain();
    }

    HWND Form() const { return form->Handle(); }
    std::wstring Text() const { return form->Memo.Text(); }

    // Whether the text area holds expected; where not, where they part,
    // rather than some thousand lines.
    testing::AssertionResult TextIs(const std::wstring& expected) const {
        const std::wstring text = Text();
        if (text == expected) return testing::AssertionSuccess();
        std::size_t at = 0;
        while (at < text.size() && at < expected.size() && text[at] == expected[at]) ++at;
        const std::size_t from = at < 20 ? 0 : at - 20;
        return testing::AssertionFailure()
               << "the text area holds " << text.size() << " characters, not " << expected.size() << "; from character "
               << from << " it reads \"" << Narrow(text.substr(from, 60)) << "\" where \""
               << Narrow(expected.substr(from, 60)) << "\" was expected";
    }

    void SetKeyAndText(const std::wstring& key, const std::wstring& text) {
        SetWindowTextW(form->Edit.Handle(), key.c_str());
        SetWindowTextW(form->Memo.Handle(), text.c_str());
    }

    // Presses a button as a click does; returns when its command has ended.
    static void Click(const TButton& button) { SendMessageW(button.Handle(), BM_CLICK, 0, 0); }

    // Handles every message that waits, a WM_QUIT of a closed form included.
    static void Drain() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            if (message.message != WM_QUIT) DispatchMessageW(&message);
    }

    Moment Now() const {
        Moment now;
        now.formEnabled = IsWindowEnabled(Form()) != FALSE;
        now.busyCursor = BusyCursor();
        const std::vector<HWND> dialogs = DialogsOf(Form());
        if (dialogs.size() != 1) return now;
        const HWND progress = dialogs.front();
        now.progressShown = GetDlgItem(progress, IDC_PROGRESS_BAR) != nullptr;
        now.caption = WindowText(progress);
        now.texts = ControlTexts(progress);
        now.cancelShown = IsWindowVisible(GetDlgItem(progress, IDCANCEL)) != FALSE;
        return now;
    }

    static HWND ProgressOf(HWND form) {
        for (const HWND dialog : DialogsOf(form))
            if (GetDlgItem(dialog, IDC_PROGRESS_BAR) != nullptr) return dialog;
        return nullptr;
    }

private:
    static LRESULT CALLBACK WatchReplacing(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR self) {
        if (message == EM_REPLACESEL) {
            auto& test = *reinterpret_cast<Window*>(self);
            test.replacing.push_back(test.Now());
            if (test.onReplacing) test.onReplacing();
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }
};

TEST_F(Window, ProgressSaysWhatTheCommandDoesThenReplacesAsOneUndoStep) {
    const struct {
        app::CommandKind kind;
        const TButton MainWindow::*button;
        const wchar_t* working;
    } cases[] = {
        {app::CommandKind::Encrypt, &MainWindow::Encrypt, L"Encrypting the text\u2026"},
        {app::CommandKind::Decrypt, &MainWindow::Decrypt, L"Decrypting the text\u2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.working);
        const std::wstring before = c.kind == app::CommandKind::Encrypt
                                        ? ManyLines()
                                        : Converted(app::CommandKind::Encrypt, L"key", ManyLines());
        SetKeyAndText(L"key", before);
        replacing.clear();
        Moment during;
        agent.During([&] {
            during = Now();
            return true;
        });
        Click(form->*c.button);

        EXPECT_TRUE(during.progressShown);
        EXPECT_EQ(during.caption, L"Varnel");
        EXPECT_EQ(during.texts, (std::vector<std::wstring>{c.working, L"", L"Cancel"}));
        EXPECT_TRUE(during.cancelShown);
        EXPECT_FALSE(during.formEnabled);
        EXPECT_TRUE(during.busyCursor);

        ASSERT_EQ(replacing.size(), 1u);
        EXPECT_TRUE(replacing[0].progressShown);
        EXPECT_EQ(replacing[0].texts, (std::vector<std::wstring>{L"Replacing the text\u2026", L""}));
        EXPECT_FALSE(replacing[0].cancelShown);
        EXPECT_FALSE(replacing[0].formEnabled);

        EXPECT_TRUE(TextIs(Converted(c.kind, L"key", before)));
        EXPECT_TRUE(IsWindowEnabled(Form()));
        EXPECT_TRUE(DialogsOf(Form()).empty());
        EXPECT_FALSE(form->Blowfish->KeySet());
        SendMessageW(form->Memo.Handle(), EM_UNDO, 0, 0);
        EXPECT_TRUE(TextIs(before));
    }
}

TEST_F(Window, CancelLeavesTheTextAsItWas) {
    const struct {
        const char* way;
        std::function<void(HWND progress)> cancel;
    } ways[] = {
        {"the Cancel button", [](HWND progress) { SendMessageW(GetDlgItem(progress, IDCANCEL), BM_CLICK, 0, 0); }},
        {"Esc",
         [](HWND progress) { PostMessageW(GetFocus() != nullptr ? GetFocus() : progress, WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"the close box", [](HWND progress) { PostMessageW(progress, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        const std::wstring before = ManyLines();
        SetKeyAndText(L"key", before);
        replacing.clear();
        bool shown = false;
        agent.During([&] {
            const HWND progress = ProgressOf(Form());
            shown = progress != nullptr;
            if (shown) way.cancel(progress);
            return true;
        });
        Click(form->Encrypt);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(replacing.empty());
        EXPECT_TRUE(TextIs(before));
        EXPECT_FALSE(form->Blowfish->KeySet());
        EXPECT_TRUE(DialogsOf(Form()).empty()) << "a box after Cancel";
        EXPECT_TRUE(IsWindowEnabled(Form()));
        // Nothing to take back.
        EXPECT_EQ(SendMessageW(form->Memo.Handle(), EM_CANUNDO, 0, 0), 0);
    }
}

TEST_F(Window, ClosingTheWindowCancelsTheCommandThenCloses) {
    const std::wstring before = ManyLines();
    SetKeyAndText(L"key", before);
    agent.During([&] { return PostMessageW(Form(), WM_CLOSE, 0, 0) != FALSE; });
    Click(form->Encrypt);
    EXPECT_EQ(agent.Runs(), 1);
    // The command has ended, the text as it was and the key burnt; the
    // window closes as the messages go on.
    ASSERT_TRUE(IsWindow(Form()));
    EXPECT_TRUE(replacing.empty());
    EXPECT_TRUE(TextIs(before));
    EXPECT_FALSE(form->Blowfish->KeySet());
    const HWND window = Form();
    Drain();
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Window, NothingElseReachesTheWindowDuringACommand) {
    const std::wstring before = ManyLines();
    SetKeyAndText(L"key", before);
    agent.During([&] {
        // Input that was on its way to the window: a click on Decrypt, a
        // key typed into the text.
        PostMessageW(form->Decrypt.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(form->Decrypt.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        PostMessageW(form->Memo.Handle(), WM_KEYDOWN, 'X', 0);
        PostMessageW(form->Memo.Handle(), WM_CHAR, L'x', 0);
        // Commands that come another way.
        SendMessageW(Form(), WM_COMMAND, MAKEWPARAM(IDC_DECRYPT, BN_CLICKED),
                     reinterpret_cast<LPARAM>(form->Decrypt.Handle()));
        SendMessageW(Form(), WM_COMMAND, MAKEWPARAM(IDC_ENCRYPT, BN_CLICKED),
                     reinterpret_cast<LPARAM>(form->Encrypt.Handle()));
        return true;
    });
    Click(form->Encrypt);
    EXPECT_EQ(agent.Runs(), 1);
    Drain();
    // One encryption, in one Undo step, and no typing.
    EXPECT_TRUE(TextIs(Converted(app::CommandKind::Encrypt, L"key", before)));
    SendMessageW(form->Memo.Handle(), EM_UNDO, 0, 0);
    EXPECT_TRUE(TextIs(before));
}

TEST_F(Window, AShortCommandLetsNothingThrough) {
    form->SetProgressDelay(1h);
    SetKeyAndText(L"key", ManyLines());
    agent.During([] { return true; });
    Click(form->Encrypt);
    EXPECT_EQ(agent.Runs(), 0);
    EXPECT_TRUE(TextIs(Converted(app::CommandKind::Encrypt, L"key", ManyLines())));
    Drain();
    EXPECT_EQ(agent.Runs(), 1);
}

// The visible progress window of this process that says label, whichever
// thread made it.
HWND VisibleProgressSaying(const std::wstring& label) {
    struct Search {
        const std::wstring& label;
        HWND found = nullptr;
    } search{label};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process != GetCurrentProcessId() || !IsWindowVisible(window) || ClassName(window) != L"#32770")
                return TRUE;
            const HWND text = GetDlgItem(window, IDC_PROGRESS_LABEL);
            if (text != nullptr && GetDlgItem(window, IDC_PROGRESS_BAR) != nullptr && WindowText(text) == s.label)
                s.found = window;
            return s.found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A text that converts at once and is replaced slowly (a real text area of
// some hundred thousand lines takes seconds): the progress window shows once
// the command has run for the delay, and a click that comes meanwhile is
// dropped, not acted on once the command has ended.
TEST_F(Window, ASlowReplacementShowsProgressAndDropsTheInputOfItsTime) {
    form->SetProgressDelay(200ms);
    const std::wstring before = L"a short text\r\nof two lines";
    SetKeyAndText(L"key", before);
    bool shown = false;
    onReplacing = [&] {
        // A click on Decrypt and a key for the text, on their way meanwhile.
        PostMessageW(form->Decrypt.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(form->Decrypt.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        PostMessageW(form->Memo.Handle(), WM_CHAR, L'x', 0);
        for (int waited = 0; waited < 5000 && !shown; waited += 50) {
            Sleep(50);
            shown = VisibleProgressSaying(L"Replacing the text\u2026") != nullptr;
        }
    };
    Click(form->Encrypt);
    onReplacing = nullptr;
    EXPECT_TRUE(shown) << "no progress window while the text was replaced";
    EXPECT_EQ(VisibleProgressSaying(L"Replacing the text\u2026"), nullptr) << "the progress window stays";
    Drain();
    // One encryption, not decrypted again by the click, and no typing.
    EXPECT_TRUE(TextIs(Converted(app::CommandKind::Encrypt, L"key", before)));
    SendMessageW(form->Memo.Handle(), EM_UNDO, 0, 0);
    EXPECT_TRUE(TextIs(before));
}

// A button of a box by its label.
HWND ButtonLabelled(HWND box, const std::wstring& label) {
    struct Search {
        const std::wstring& label;
        HWND found = nullptr;
    } search{label};
    EnumChildWindows(
        box,
        [](HWND control, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            if (ClassName(control) == L"Button" && WindowText(control) == s.label) s.found = control;
            return s.found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The boxes a command shows: each with the busy cursor gone and the
// progress window out of the way, and the same texts as the Linux program's.
TEST_F(Window, BoxesShowWithoutTheBusyCursorOrTheProgressWindow) {
    const std::wstring damaged = DamagedText();
    // The flow's words, whole.
    const std::vector<std::wstring> question = {Widen(app::texts::kSuspect), Widen(app::DescribeSuspect(1)),
                                                Widen(app::texts::kDecryptAnyway), L"Cancel"};
    const struct {
        const char* what;
        std::wstring key;
        std::wstring text;
        bool progressFirst;  // the text is long enough to show progress first
        std::vector<std::wstring> says;
        std::wstring press;
        std::wstring after;
    } cases[] = {
        {"the wrong-key question, Cancel", kOddKey, damaged, true, question, L"Cancel", damaged},
        {"the wrong-key question, Decrypt anyway", kOddKey, damaged, true, question, L"Decrypt anyway",
         Converted(app::CommandKind::Decrypt, kOddKey, damaged)},
        {"an error",
         L"",
         L"text",
         false,
         {L"Blowfish: Key must be between 1 and 56 bytes.\n\n"
          L"The key has 0 bytes in code page 874 (Thai). The text was not changed.",
          L"OK"},
         L"OK",
         L"text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetKeyAndText(c.key, c.text);
        bool progressSeen = false;
        std::vector<HWND> dialogs;
        std::vector<std::wstring> texts;
        bool busy = true;
        agent.During([&] {
            if (ProgressOf(Form()) != nullptr) {
                progressSeen = true;
                return false;  // the box comes later
            }
            dialogs = DialogsOf(Form());
            if (dialogs.empty()) return false;
            busy = BusyCursor();
            texts = ControlTexts(dialogs.front());
            SendMessageW(ButtonLabelled(dialogs.front(), c.press), BM_CLICK, 0, 0);
            return true;
        });
        replacing.clear();
        Click(form->Decrypt);
        EXPECT_EQ(progressSeen, c.progressFirst);
        ASSERT_EQ(dialogs.size(), 1u) << "one box, and no progress window beside it";
        EXPECT_FALSE(busy);
        for (const std::wstring& text : c.says) EXPECT_TRUE(Holds(texts, text)) << Narrow(text);
        EXPECT_TRUE(TextIs(c.after));
        if (c.press == L"Decrypt anyway") {
            // The progress window back for the replacement, as it had shown.
            ASSERT_EQ(replacing.size(), 1u);
            EXPECT_EQ(replacing[0].texts, (std::vector<std::wstring>{L"Replacing the text\u2026", L""}));
        } else {
            EXPECT_TRUE(replacing.empty());
        }
    }
}

// A text area cannot hold a NUL: a decrypted line with one is asked about
// before anything changes, as a line that is no text is, and "Decrypt
// anyway" shows it up to its NUL.
TEST_F(Window, ADecryptedNulIsAskedAboutBeforeTheTextChanges) {
    const std::wstring plain(L"first\r\nabc\0def\r\nlast", 21);
    const std::wstring cipher = Converted(app::CommandKind::Encrypt, L"key", plain);
    const std::vector<std::wstring> question = {Widen(app::texts::kSuspect), Widen(app::DescribeSuspect(2)),
                                                Widen(app::texts::kDecryptAnyway), L"Cancel"};
    const struct {
        std::wstring press;
        std::wstring after;
    } cases[] = {{L"Cancel", cipher}, {L"Decrypt anyway", L"first\r\nabc\r\nlast"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.press));
        SetKeyAndText(L"key", cipher);
        std::vector<std::wstring> texts;
        agent.During([&] {
            const std::vector<HWND> dialogs = DialogsOf(Form());
            if (dialogs.empty()) return false;
            texts = ControlTexts(dialogs.front());
            SendMessageW(ButtonLabelled(dialogs.front(), c.press), BM_CLICK, 0, 0);
            return true;
        });
        replacing.clear();
        form->SetProgressDelay(1h);
        Click(form->Decrypt);
        Drain();
        for (const std::wstring& text : question) EXPECT_TRUE(Holds(texts, text)) << Narrow(text);
        EXPECT_TRUE(TextIs(c.after));
    }
}

// What the text area's context menu showed, and what was picked in it.
struct MenuSeen {
    bool shown = false;
    HWND focus = nullptr;
    std::vector<std::pair<std::wstring, bool>> items;  // label, enabled

    bool Enabled(const std::wstring& label) const {
        for (const auto& [l, enabled] : items)
            if (l.rfind(label, 0) == 0) return enabled;
        ADD_FAILURE() << "no item " << Narrow(label);
        return false;
    }
};

class TextAreaMenu : public Window {
protected:
    // Opens the text area's context menu as a right click does, notes it,
    // and picks the item of mnemonic (Esc for none).
    MenuSeen Pick(wchar_t mnemonic) {
        MenuSeen seen;
        agent.During([&] {
            const HWND menuWindow = FindWindowW(L"#32768", nullptr);
            if (menuWindow == nullptr || !IsWindowVisible(menuWindow)) return false;
            const auto menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
            seen.shown = true;
            seen.focus = GetFocus();
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                wchar_t label[64] = {};
                GetMenuStringW(menu, static_cast<UINT>(i), label, 64, MF_BYPOSITION);
                if (label[0] != L'\0')
                    seen.items.emplace_back(label, (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) &
                                                    (MF_GRAYED | MF_DISABLED)) == 0);
            }
            if (mnemonic == VK_ESCAPE)
                PostMessageW(Form(), WM_KEYDOWN, VK_ESCAPE, 0);
            else
                PostMessageW(Form(), WM_CHAR, mnemonic, 0);
            return true;
        });
        POINT at{10, 10};
        ClientToScreen(form->Memo.Handle(), &at);
        SendMessageW(form->Memo.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(form->Memo.Handle()),
                     MAKELPARAM(at.x, at.y));
        EXPECT_TRUE(seen.shown);
        return seen;
    }

    static std::wstring ClipboardText() {
        std::wstring text;
        if (!OpenClipboard(nullptr)) return L"(clipboard not opened)";
        if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* locked = static_cast<const wchar_t*>(GlobalLock(data))) {
                text = locked;
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        return text;
    }
};

TEST_F(TextAreaMenu, ActsOnTheTextAreaWhereverTheFocusWas) {
    SetKeyAndText(L"key", L"one two");
    SetFocus(form->Encrypt.Handle());
    const MenuSeen selectAll = Pick(L'a');
    EXPECT_EQ(selectAll.focus, form->Memo.Handle()) << "the focus stays where it was";
    EXPECT_EQ(GetFocus(), form->Memo.Handle());
    DWORD start = 1, end = 0;
    SendMessageW(form->Memo.Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 7u);
    Pick(L'c');
    EXPECT_EQ(ClipboardText(), L"one two");
}

TEST_F(TextAreaMenu, OffersUndoAndRedoAsTheKeysActNow) {
    SetKeyAndText(L"key", L"one two");
    SendMessageW(form->Memo.Handle(), EM_SETSEL, 7, 7);
    SendMessageW(form->Memo.Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"!"));
    const struct {
        const char* when;
        bool undo;
        bool redo;
        wchar_t pick;
        const wchar_t* after;
    } steps[] = {
        {"after typing", true, false, L'u', L"one two"},
        {"after Undo", false, true, L'r', L"one two!"},
        {"after Redo", true, false, VK_ESCAPE, L"one two!"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.when);
        const MenuSeen seen = Pick(step.pick);
        EXPECT_EQ(seen.Enabled(L"&Undo"), step.undo);
        EXPECT_EQ(seen.Enabled(L"&Redo"), step.redo);
        EXPECT_TRUE(TextIs(step.after));
    }
}

// The "Code page" submenu of the window's system menu: each item's label,
// and the one checked.
struct CodePageMenu {
    std::vector<std::wstring> labels;
    std::wstring checked;
};

CodePageMenu SystemCodePageMenu(HWND form) {
    CodePageMenu seen;
    const HMENU system = GetSystemMenu(form, FALSE);
    for (int i = 0; i < GetMenuItemCount(system); ++i) {
        const HMENU sub = GetSubMenu(system, i);
        if (sub == nullptr) continue;
        for (int j = 0; j < GetMenuItemCount(sub); ++j) {
            wchar_t label[64] = {};
            GetMenuStringW(sub, static_cast<UINT>(j), label, 64, MF_BYPOSITION);
            seen.labels.emplace_back(label);
            if (GetMenuState(sub, static_cast<UINT>(j), MF_BYPOSITION) & MF_CHECKED) seen.checked = label;
        }
    }
    return seen;
}

// A code page from the command line outside the list has an item of its
// own, checked; one in the list checks its item.
TEST_F(Window, TheCodePageInUseIsCheckedInTheMenu) {
    const struct {
        const char* option;
        const wchar_t* checked;
    } cases[] = {{"932", L"Japanese (932)"}, {"1251", L"Cyrillic (1251)"}, {"932", L"Japanese (932)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        form->SetCodePage(c.option);
        const CodePageMenu menu = SystemCodePageMenu(Form());
        EXPECT_EQ(menu.checked, c.checked);
        EXPECT_EQ(std::count(menu.labels.begin(), menu.labels.end(), std::wstring(c.checked)), 1);
    }
}

// The window opens at the design's size, which is its least, and grows by
// the text area.
TEST_F(Window, GrowsByTheTextAreaAndNoSmallerThanTheDesign) {
    EXPECT_NE(GetWindowLongPtrW(Form(), GWL_STYLE) & WS_THICKFRAME, 0);
    RECT window{}, memo{}, button{};
    GetWindowRect(Form(), &window);
    MINMAXINFO limits{};
    SendMessageW(Form(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, window.right - window.left);
    EXPECT_EQ(limits.ptMinTrackSize.y, window.bottom - window.top);

    GetWindowRect(form->Memo.Handle(), &memo);
    GetWindowRect(form->Encrypt.Handle(), &button);
    SetWindowPos(Form(), nullptr, 0, 0, window.right - window.left + 200, window.bottom - window.top + 100,
                 SWP_NOMOVE | SWP_NOZORDER);
    RECT grownMemo{}, movedButton{};
    GetWindowRect(form->Memo.Handle(), &grownMemo);
    GetWindowRect(form->Encrypt.Handle(), &movedButton);
    EXPECT_EQ(grownMemo.right - grownMemo.left, memo.right - memo.left + 200);
    EXPECT_EQ(grownMemo.bottom - grownMemo.top, memo.bottom - memo.top + 100);
    EXPECT_EQ(movedButton.left - window.left, button.left - window.left) << "the buttons stay where they were";
}

// The hints of a copy: whether each format is on the clipboard, and the
// value of CanIncludeInClipboardHistory.
struct ClipboardHints {
    bool excluded = false;
    bool historyFormat = false;
    DWORD history = 1;
    std::wstring text;
};

ClipboardHints ClipboardNow() {
    ClipboardHints hints;
    hints.excluded =
        IsClipboardFormatAvailable(RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing"));
    const UINT history = RegisterClipboardFormatW(L"CanIncludeInClipboardHistory");
    hints.historyFormat = IsClipboardFormatAvailable(history);
    if (!OpenClipboard(nullptr)) return hints;
    if (const HANDLE data = GetClipboardData(history)) {
        if (const auto* value = static_cast<const DWORD*>(GlobalLock(data))) {
            hints.history = *value;
            GlobalUnlock(data);
        }
    }
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
            hints.text = text;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return hints;
}

// A copy of decrypted text carries the hints that keep it out of clipboard
// history, and is cleared when the window closes; a ciphertext's carries none.
TEST_F(Window, ACopyOfDecryptedTextIsKeptOutOfClipboardHistoryAndClearedAtClose) {
    const std::wstring plain = L"secret line";
    const std::wstring cipher = Converted(app::CommandKind::Encrypt, L"key", plain);
    SetKeyAndText(L"key", cipher);
    SendMessageW(form->Memo.Handle(), EM_SETSEL, 0, -1);
    SendMessageW(form->Memo.Handle(), WM_COPY, 0, 0);
    ClipboardHints hints = ClipboardNow();
    EXPECT_EQ(hints.text, cipher);
    EXPECT_FALSE(hints.excluded) << "a ciphertext's copy";
    EXPECT_FALSE(hints.historyFormat) << "a ciphertext's copy";

    Click(form->Decrypt);
    ASSERT_TRUE(TextIs(plain));
    SendMessageW(form->Memo.Handle(), EM_SETSEL, 0, -1);
    SendMessageW(form->Memo.Handle(), WM_COPY, 0, 0);
    hints = ClipboardNow();
    EXPECT_EQ(hints.text, plain);
    EXPECT_TRUE(hints.excluded);
    EXPECT_TRUE(hints.historyFormat);
    EXPECT_EQ(hints.history, 0u);

    const HWND window = Form();
    PostMessageW(window, WM_CLOSE, 0, 0);
    Drain();
    ASSERT_FALSE(IsWindow(window));
    EXPECT_EQ(ClipboardNow().text, L"") << "the decrypted text stays on the clipboard";
}

// A copy or cut of the shown key carries the same hints as a copy of
// decrypted text and is cleared when the window closes; the masked key is
// not copied at all.
TEST_F(Window, ACopyOfTheShownKeyIsKeptOutOfClipboardHistoryAndClearedAtClose) {
    for (const UINT message : {UINT{WM_COPY}, UINT{WM_CUT}}) {
        SCOPED_TRACE(message == WM_COPY ? "WM_COPY" : "WM_CUT");
        SetKeyAndText(L"the key", L"");
        form->Edit.SetMasked(false);
        SendMessageW(form->Edit.Handle(), EM_SETSEL, 0, -1);
        SendMessageW(form->Edit.Handle(), message, 0, 0);
        const ClipboardHints hints = ClipboardNow();
        EXPECT_EQ(hints.text, L"the key");
        EXPECT_TRUE(hints.excluded);
        EXPECT_TRUE(hints.historyFormat);
        EXPECT_EQ(hints.history, 0u);
    }

    const HWND window = Form();
    PostMessageW(window, WM_CLOSE, 0, 0);
    Drain();
    ASSERT_FALSE(IsWindow(window));
    EXPECT_EQ(ClipboardNow().text, L"") << "the key stays on the clipboard";
}

// What the text area's tooltip says.
std::wstring TextAreaTip(HWND form, HWND memo) {
    struct Search {
        HWND form;
        HWND tip = nullptr;
    } search{form};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            if (ClassName(window) == TOOLTIPS_CLASSW && GetWindow(window, GW_OWNER) == s.form) s.tip = window;
            return s.tip == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.tip == nullptr) return L"(no tooltip)";
    wchar_t text[128] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = form;
    tool.uId = reinterpret_cast<UINT_PTR>(memo);
    tool.lpszText = text;
    SendMessageW(search.tip, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
    return text;
}

// The code page in use shows without opening a menu: in the text area's
// tooltip.
TEST_F(Window, TheTextAreasTooltipNamesTheCodePage) {
    EXPECT_EQ(TextAreaTip(Form(), form->Memo.Handle()), L"Code page 874 (Thai)");
    form->SetCodePage("1252");
    EXPECT_EQ(TextAreaTip(Form(), form->Memo.Handle()), L"Code page 1252 (Western)");
    form->SetCodePage("utf-8");
    EXPECT_EQ(TextAreaTip(Form(), form->Memo.Handle()), L"Code page 65001 (UTF-8)");
    EXPECT_EQ(WindowText(Form()), L"Varnel");
}

}  // namespace
}  // namespace varnel::win32
