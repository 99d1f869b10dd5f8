// The Windows window's files and keys, under Wine on an X display: a text
// file opened (Ctrl+O, the context menu) or dropped on the text area
// replaces the text as one Undo step, or changes nothing and says why;
// "Save as…" writes UTF-8 through a temporary file, a new file of a text
// that is not ciphertext with access for the user alone, an existing one
// keeping its access list and attributes, a read-only one refused; the key
// box takes no dropped file and no character typed with Alt or Ctrl, but
// AltGr's.

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "win32/application.h"
#include "win32/mainform.h"
#include "win32/resource.h"

namespace varnel::win32 {
namespace {

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (const wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

// A dialog that owner owns, visible now; nullptr when there is none.
HWND DialogOf(HWND owner) {
    struct Search {
        HWND owner;
        HWND found = nullptr;
    } search{owner};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == s.owner && std::wcscmp(name, L"#32770") == 0)
                s.found = window;
            return s.found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Acts on the dialog that the form shows next, from a thread timer, which
// a dialog's own message loop runs: a box or a file dialog is modal.
class DialogAgent {
public:
    using Action = std::function<void(HWND dialog)>;
    DialogAgent(HWND owner, Action action) {
        current_ = this;
        owner_ = owner;
        action_ = std::move(action);
        timer_ = SetTimer(nullptr, 0, 20, Tick);
    }
    ~DialogAgent() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    DialogAgent(const DialogAgent&) = delete;
    DialogAgent& operator=(const DialogAgent&) = delete;
    int Seen() const noexcept { return seen_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (current_ == nullptr) return;
        const HWND dialog = DialogOf(current_->owner_);
        if (dialog == nullptr || dialog == current_->last_) return;
        current_->last_ = dialog;
        ++current_->seen_;
        current_->action_(dialog);
    }

    static inline DialogAgent* current_ = nullptr;
    HWND owner_ = nullptr;
    HWND last_ = nullptr;
    Action action_;
    UINT_PTR timer_ = 0;
    int seen_ = 0;
};

// The texts of a box's controls, joined by new lines.
std::wstring BoxTexts(HWND box) {
    std::wstring texts;
    EnumChildWindows(
        box,
        [](HWND control, LPARAM parameter) -> BOOL {
            auto& all = *reinterpret_cast<std::wstring*>(parameter);
            if (IsWindowVisible(control)) all += WindowText(control) + L"\n";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// A folder of its own in the temporary folder, removed with its files.
class TemporaryFolder {
public:
    TemporaryFolder() {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        path_ = std::wstring(base) + L"varnel-files-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TemporaryFolder() {
        for (const std::wstring& name : Names()) DeleteFileW((path_ + L"\\" + name).c_str());
        RemoveDirectoryW((path_ + L"\\folder").c_str());
        RemoveDirectoryW(path_.c_str());
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::wstring Path(const std::wstring& name) const { return path_ + L"\\" + name; }

    std::wstring Write(const std::wstring& name, const std::string& bytes) const {
        const std::wstring path = Path(name);
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        CloseHandle(file);
        return path;
    }

    static std::string Read(const std::wstring& path) {
        const HANDLE file =
            CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return "(unreadable)";
        std::string bytes(1 << 16, '\0');
        DWORD read = 0;
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        CloseHandle(file);
        bytes.resize(read);
        return bytes;
    }

    // The names of the files in the folder.
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((path_ + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(found.cFileName);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

private:
    std::wstring path_;
};

// Whether the file's access list lets nobody in but the user running the
// test (and the system itself, which Wine names in every list it reads back
// from a file's Unix mode: it keeps a list as the mode, 0600 for this one).
bool ForTheUserAlone(const std::wstring& path) {
    DWORD size = 0;
    GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<std::uint64_t> descriptor(size / sizeof(std::uint64_t) + 1);
    if (!GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size)) return false;
    BOOL present = FALSE, defaulted = FALSE;
    ACL* acl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor.data(), &present, &acl, &defaulted) || !present || acl == nullptr)
        return false;  // no list: everyone may
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    std::vector<std::uint64_t> user(64);
    DWORD userSize = 0;
    const bool known = GetTokenInformation(token, TokenUser, user.data(), 512, &userSize) != FALSE;
    CloseHandle(token);
    if (!known) return false;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
    bool alone = true;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(acl, i, &ace)) return false;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        auto* const sid = const_cast<DWORD*>(&allowed->SidStart);
        if (!EqualSid(sid, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid) && !EqualSid(sid, system))
            alone = false;
    }
    FreeSid(system);
    return alone;
}

// Gives the file an access list for the user running the test alone, and
// none inherited from its folder.
bool MakeForTheUserAlone(const std::wstring& path) {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    std::vector<std::uint64_t> user(64);
    DWORD userSize = 0;
    const bool known = GetTokenInformation(token, TokenUser, user.data(), 512, &userSize) != FALSE;
    CloseHandle(token);
    if (!known) return false;
    const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    std::vector<std::uint64_t> acl(64);
    SECURITY_DESCRIPTOR descriptor{};
    return InitializeAcl(reinterpret_cast<ACL*>(acl.data()), 512, ACL_REVISION) &&
           AddAccessAllowedAce(reinterpret_cast<ACL*>(acl.data()), ACL_REVISION, FILE_ALL_ACCESS, sid) &&
           InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<ACL*>(acl.data()), FALSE) &&
           SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED) &&
           SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, &descriptor);
}

// A drop of one file, as Explorer posts it: a DROPFILES with the path
// after it, which the window frees (DragFinish).
HDROP DropOf(const std::wstring& path) {
    const std::size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    const HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* const drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(), path.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

class Files : public ::testing::Test {
protected:
    Application application{GetModuleHandleW(nullptr)};
    MainWindow* form = nullptr;
    TemporaryFolder folder;

    void SetUp() override {
        application.Initialize();
        form = &application.CreateForm<MainWindow>();
        form->SetCodePage("874");
        form->Show(SW_SHOW);
        Drain();
    }

    void TearDown() override {
        Drain();
        if (IsWindow(form->Handle())) {
            EXPECT_EQ(DialogOf(form->Handle()), nullptr);
        }
    }

    static void Drain() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            if (message.message != WM_QUIT) DispatchMessageW(&message);
    }

    std::wstring Text() const { return form->Memo.Text(); }
    void SetText(const std::wstring& text) { SetWindowTextW(form->Memo.Handle(), text.c_str()); }

    void Click(const TButton& button) { SendMessageW(button.Handle(), BM_CLICK, 0, 0); }

    // Runs action, closing each box it shows; the boxes' texts.
    std::vector<std::wstring> Boxes(const std::function<void()>& action) {
        std::vector<std::wstring> seen;
        const DialogAgent agent(form->Handle(), [&seen](HWND box) {
            seen.push_back(BoxTexts(box));
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        action();
        Drain();
        return seen;
    }
};

TEST_F(Files, AFileOpenedOrDroppedReplacesTheTextAsOneUndoStep) {
    const struct {
        const char* name;
        std::string bytes;
        const wchar_t* text;
    } cases[] = {
        {"Thai and an empty line", "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\n\nline 3\n",
         L"\u0E2A\u0E27\u0E31\r\n\r\nline 3\r\n"},
        {"CR LF", "a\r\nb", L"a\r\nb"},
        {"a lone CR", "a\rb", L"a\r\nb"},
        {"byte order mark", "\xEF\xBB\xBFtext", L"text"},
        {"empty", "", L""},
    };
    for (const bool drop : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(drop ? "dropped, " : "opened, ") + c.name);
            const std::wstring path = folder.Write(L"in.txt", c.bytes);
            SetText(L"before");
            SendMessageW(form->Memo.Handle(), EM_EMPTYUNDOBUFFER, 0, 0);
            const std::vector<std::wstring> boxes = Boxes([&] {
                if (drop)
                    PostMessageW(form->Memo.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(path)), 0);
                else
                    form->OpenFile(path);
            });
            EXPECT_TRUE(boxes.empty()) << Narrow(boxes.empty() ? L"" : boxes.front());
            EXPECT_EQ(Text(), c.text) << Narrow(Text());
            form->Memo.Undo();
            EXPECT_EQ(Text(), L"before");
        }
    }
}

TEST_F(Files, AFileThatIsNotUtf8TextChangesNothingAndSaysWhy) {
    CreateDirectoryW(folder.Path(L"folder").c_str(), nullptr);
    const struct {
        const wchar_t* name;
        const char* bytes;  // nullptr: made otherwise
        std::size_t size;
        const wchar_t* message;
    } cases[] = {
        {L"latin1.txt", "caf\xE9", 4, L"\u201Clatin1.txt\u201D is not UTF-8 text."},
        {L"binary.dat", "ab\0cd", 5, L"\u201Cbinary.dat\u201D is not UTF-8 text."},
        {L"missing.txt", nullptr, 0, L"\u201Cmissing.txt\u201D could not be opened."},
        {L"folder", nullptr, 0, L"\u201Cfolder\u201D is not a file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        const std::wstring path =
            c.bytes != nullptr ? folder.Write(c.name, std::string(c.bytes, c.size)) : folder.Path(c.name);
        SetText(L"before");
        const std::vector<std::wstring> boxes = Boxes([&] { form->OpenFile(path); });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.message), std::wstring::npos) << Narrow(boxes[0]);
        EXPECT_NE(boxes[0].find(L"The text was not changed."), std::wstring::npos) << Narrow(boxes[0]);
        EXPECT_EQ(Text(), L"before");
    }
}

TEST_F(Files, SaveWritesUtf8ThroughATemporaryFileAndANewPlaintextForTheUserAlone) {
    const struct {
        const char* name;
        bool encrypt;
        bool decrypt;
        bool exists;
        bool userAlone;
    } cases[] = {
        {"decrypted, new file", true, true, false, true},
        {"typed, new file", false, false, false, true},
        {"ciphertext, new file", true, false, false, false},
        {"decrypted, existing file keeps its access", true, true, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = folder.Path(L"out" + std::to_wstring(++n) + L".txt");
        if (c.exists) folder.Write(L"out" + std::to_wstring(n) + L".txt", "old contents, longer than the new");
        SetWindowTextW(form->Edit.Handle(), L"key");
        SetText(L"\u0E2A\u0E27\u0E31\r\n\r\nline\u00A03");
        if (c.encrypt) Click(form->Encrypt);
        if (c.decrypt) Click(form->Decrypt);
        const std::wstring shown = Text();
        const std::vector<std::wstring> boxes = Boxes([&] { form->SaveFile(path); });
        EXPECT_TRUE(boxes.empty()) << Narrow(boxes.empty() ? L"" : boxes.front());
        const std::string saved = TemporaryFolder::Read(path);
        std::wstring read(saved.size(), L'\0');
        read.resize(static_cast<std::size_t>(MultiByteToWideChar(
            CP_UTF8, 0, saved.data(), static_cast<int>(saved.size()), read.data(), static_cast<int>(read.size()))));
        EXPECT_EQ(read, shown);
        EXPECT_EQ(ForTheUserAlone(path), c.userAlone);
    }
    // No temporary file stays behind.
    EXPECT_EQ(folder.Names().size(), std::size(cases));
}

TEST_F(Files, AFailedSaveSaysWhyAndLeavesNoFile) {
    const std::wstring path = folder.Path(L"no-such-folder\\out.txt");
    SetText(L"text");
    const std::vector<std::wstring> boxes = Boxes([&] { form->SaveFile(path); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(L"\u201Cout.txt\u201D could not be saved."), std::wstring::npos) << Narrow(boxes[0]);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Save as onto an existing file keeps its access list and attributes,
// whatever the text: a file for the user alone stays so when a ciphertext
// (which a new file of would take the folder's access) replaces it, a
// hidden one stays hidden. Nothing is left beside them.
TEST_F(Files, SaveKeepsAFilesAccessListAndAttributes) {
    SetWindowTextW(form->Edit.Handle(), L"key");
    SetText(L"text");
    Click(form->Encrypt);
    const std::string ciphertext = Narrow(Text());
    const std::wstring alone = folder.Write(L"alone.txt", "old");
    ASSERT_TRUE(MakeForTheUserAlone(alone));
    ASSERT_TRUE(ForTheUserAlone(alone));
    const std::wstring hidden = folder.Write(L"hidden.txt", "old");
    ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
    for (const std::wstring& path : {alone, hidden}) {
        SCOPED_TRACE(Narrow(path));
        const std::vector<std::wstring> boxes = Boxes([&] { form->SaveFile(path); });
        EXPECT_TRUE(boxes.empty()) << Narrow(boxes.empty() ? L"" : boxes.front());
        EXPECT_EQ(TemporaryFolder::Read(path), ciphertext);
    }
    EXPECT_TRUE(ForTheUserAlone(alone));
    EXPECT_NE(GetFileAttributesW(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(folder.Names().size(), 2u);
}

// Save as onto a read-only file, a folder or a device name is refused, its
// box says why, and nothing is written.
TEST_F(Files, ASaveOntoWhatIsNoFileToReplaceSaysWhy) {
    const std::wstring readOnly = folder.Write(L"readonly.txt", "old");
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    CreateDirectoryW(folder.Path(L"folder").c_str(), nullptr);
    const struct {
        const wchar_t* name;
        const wchar_t* reason;
    } cases[] = {
        {L"readonly.txt", L"The file is read-only."},
        {L"folder", L"It is a folder, not a file."},
        {L"nul.txt", L"It is a device, not a file."},
    };
    SetText(L"text");
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        const std::vector<std::wstring> boxes = Boxes([&] { form->SaveFile(folder.Path(c.name)); });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(L"\u201C" + std::wstring(c.name) + L"\u201D could not be saved."), std::wstring::npos)
            << Narrow(boxes[0]);
        EXPECT_NE(boxes[0].find(c.reason), std::wstring::npos) << Narrow(boxes[0]);
    }
    EXPECT_EQ(TemporaryFolder::Read(readOnly), "old");
    EXPECT_NE(GetFileAttributesW(readOnly.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);  // for the folder's removal
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"readonly.txt"});
}

// Ctrl+O and Ctrl+S, and the context menu's items, show the file dialogs,
// whose chosen file is opened or saved.
TEST_F(Files, CtrlOAndCtrlSGoThroughTheFileDialogs) {
    ACCEL keys[16] = {};
    const HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), L"MAINACCEL");
    const int count = CopyAcceleratorTableW(table, keys, 16);
    const auto command = [&](WORD key) {
        for (int i = 0; i < count; ++i)
            if (keys[i].key == key && keys[i].fVirt == (FVIRTKEY | FCONTROL)) return keys[i].cmd;
        return WORD{0};
    };
    EXPECT_EQ(command('O'), IDM_OPENFILE);
    EXPECT_EQ(command('S'), IDM_SAVEFILE);

    // The dialog's file name box, given a path, and OK.
    const auto choose = [](const std::wstring& path) {
        return [path](HWND dialog) {
            const int nameBox = GetDlgItem(dialog, 0x047C) != nullptr ? 0x047C : 0x0480;  // cmb13, edt1
            SetDlgItemTextW(dialog, nameBox, path.c_str());
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        };
    };
    const std::wstring saved = folder.Path(L"dialog.txt");
    SetText(L"saved through the dialog");
    {
        const DialogAgent agent(form->Handle(), choose(saved));
        SendMessageW(form->Handle(), WM_COMMAND, IDM_SAVEFILE, 0);
        EXPECT_EQ(agent.Seen(), 1);
    }
    EXPECT_EQ(TemporaryFolder::Read(saved), "saved through the dialog");
    SetText(L"before");
    {
        const DialogAgent agent(form->Handle(), choose(saved));
        SendMessageW(form->Handle(), WM_COMMAND, IDM_OPENFILE, 0);
        EXPECT_EQ(agent.Seen(), 1);
    }
    EXPECT_EQ(Text(), L"saved through the dialog");
}

// Only the text area asks for dropped files; one dropped on the key box
// nonetheless changes nothing.
TEST_F(Files, TheKeyBoxTakesNoDroppedFile) {
    EXPECT_NE(GetWindowLongPtrW(form->Memo.Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    EXPECT_EQ(GetWindowLongPtrW(form->Edit.Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    EXPECT_EQ(GetWindowLongPtrW(form->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    const std::wstring path = folder.Write(L"key.txt", "not a key");
    SetText(L"text");
    const std::vector<std::wstring> boxes =
        Boxes([&] { PostMessageW(form->Edit.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(path)), 0); });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->Edit.Text(), L"");
    EXPECT_EQ(Text(), L"text");
}

// The key box takes what a key combination types as Windows delivers it:
// AltGr (Ctrl+Alt to Windows) types its character, as "@" on a German
// keyboard; Alt+letter comes as WM_SYSCHAR, a mnemonic and no character;
// Ctrl+letter and Ctrl+Backspace come as control characters, which a key
// never holds.
TEST(KeyBox, TypesAltGrCharactersButNoAltOrCtrlCombination) {
    Application application{GetModuleHandleW(nullptr)};
    application.Initialize();
    MainWindow& form = application.CreateForm<MainWindow>();
    form.Show(SW_SHOW);
    const struct {
        const char* keys;
        bool control, alt;
        UINT message;
        wchar_t character;
        const wchar_t* key;
    } cases[] = {
        {"k", false, false, WM_CHAR, L'k', L"k"},
        {"AltGr+Q on a German keyboard", true, true, WM_CHAR, L'@', L"k@"},
        {"AltGr+Shift+8 on a Polish keyboard", true, true, WM_CHAR, L'\u0105', L"k@\u0105"},
        {"Alt+E", false, true, WM_SYSCHAR, L'e', L"k@\u0105"},
        {"Ctrl+E", true, false, WM_CHAR, 0x05, L"k@\u0105"},
        {"Ctrl+Backspace", true, false, WM_CHAR, 0x7F, L"k@\u0105"},
        {"Ctrl+Enter", true, false, WM_CHAR, 0x0A, L"k@\u0105"},
    };
    SetFocus(form.Edit.Handle());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        BYTE state[256] = {};
        GetKeyboardState(state);
        state[VK_CONTROL] = state[VK_LCONTROL] = c.control ? 0x80 : 0;
        state[VK_MENU] = state[VK_RMENU] = c.alt ? 0x80 : 0;
        SetKeyboardState(state);
        SendMessageW(form.Edit.Handle(), c.message, c.character, c.alt ? (1 | (1 << 29)) : 1);
        state[VK_CONTROL] = state[VK_LCONTROL] = state[VK_MENU] = state[VK_RMENU] = 0;
        SetKeyboardState(state);
        EXPECT_EQ(form.Edit.Text(), c.key) << Narrow(form.Edit.Text());
    }
}

}  // namespace
}  // namespace varnel::win32
