#include "win32/clipboard.h"

#include <cstring>

namespace varnel::win32 {
namespace {

// A small global block holding value, for SetClipboardData, which owns it
// once the call succeeds; nullptr without the memory.
HGLOBAL DwordBlock(DWORD value) noexcept {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof value);
    if (block == nullptr) return nullptr;
    void* const data = GlobalLock(block);
    if (data == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(data, &value, sizeof value);
    GlobalUnlock(block);
    return block;
}

void SetDwordFormat(const wchar_t* name, DWORD value) noexcept {
    const UINT format = RegisterClipboardFormatW(name);
    if (format == 0) return;
    const HGLOBAL block = DwordBlock(value);
    if (block != nullptr && SetClipboardData(format, block) == nullptr) GlobalFree(block);
}

}  // namespace

DWORD MarkClipboardPrivate(HWND owner) noexcept {
    if (GetClipboardOwner() != owner || !OpenClipboard(owner)) return 0;
    // The first says "do not record this" to clipboard monitors by its mere
    // presence; the second keeps the copy out of the clipboard history.
    SetDwordFormat(L"ExcludeClipboardContentFromMonitorProcessing", 0);
    SetDwordFormat(L"CanIncludeInClipboardHistory", 0);
    CloseClipboard();
    return GetClipboardSequenceNumber();
}

void ClearClipboardIfUnchanged(HWND owner, DWORD copied) noexcept {
    // Not by the owner: the window that copied may have handed the
    // clipboard on (under Wine, to the X selection's keeper) and still hold it.
    if (copied == 0 || GetClipboardSequenceNumber() != copied || !OpenClipboard(owner)) return;
    EmptyClipboard();
    CloseClipboard();
}

}  // namespace varnel::win32
