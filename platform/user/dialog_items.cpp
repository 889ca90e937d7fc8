// Calls on a dialog's controls by id: messages, texts, numbers and the
// check state of buttons.
#include "platform/user/internal.h"

#include <string>

using namespace user;

// Reaches a dialog's controls by id: most calls find the control with GetDlgItem and send it a
// message or pass on its text, and a missing control gives 0 or FALSE. The number calls convert to
// and from text on top of the text calls, while CheckRadioButton goes through the dialog's
// children itself.
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageW(control, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextW(control, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        // The buffer is emptied so that the caller does not read old contents when the control is
        // missing.
        if (buffer && capacity > 0)
            buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(control, buffer, capacity));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    const std::string digits =
        isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    const std::u16string text(digits.begin(), digits.end());
    return SetDlgItemTextW(dialog, id, text.c_str());
}

// Optional spaces, a sign when signed, then decimal digits to the end.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    // Failure is set first, so each early return below reports it; a returned 0 alone could be a
    // real value.
    if (translated)
        *translated = FALSE;
    WCHAR text[32];
    const UINT length = GetDlgItemTextW(dialog, id, text, 32);
    UINT at = 0;
    while (at < length && text[at] == u' ')
        ++at;
    bool negative = false;
    if (isSigned && at < length && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    if (at == length)
        return 0;
    long long value = 0;
    // The signed limit is one above the largest positive value, so that "-2147483648" passes.
    // Checking after each digit also keeps the 64-bit value from overflowing.
    const long long largest = isSigned ? 0x80000000LL : 0xFFFFFFFFLL;
    for (; at < length; ++at) {
        if (text[at] < u'0' || text[at] > u'9')
            return 0;
        value = value * 10 + (text[at] - u'0');
        if (value > largest)
            return 0;
    }
    // Without a minus sign 2147483648 does not fit, so it is refused here.
    if (isSigned && !negative && value > 0x7FFFFFFFLL)
        return 0;
    if (translated)
        *translated = TRUE;
    return static_cast<UINT>(negative ? -value : value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return FALSE;
    SendMessageW(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    Window* d = Live(dialog);
    if (!d)
        return FALSE;
    // The handles are gathered first because BM_SETCHECK runs code that could change the list of
    // children during the loop.
    std::vector<HWND> buttons;
    for (Window* c : d->children) {
        if (c->controlId >= first && c->controlId <= last)
            buttons.push_back(Handle(c));
    }
    for (HWND b : buttons) {
        const bool on = GetDlgCtrlID(b) == check;
        SendMessageW(b, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}
