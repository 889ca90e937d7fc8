// Books of your own in the reader: opening one (from the command line, a
// second start, a file dropped on the window, Open Book... and the recent
// books), going back to the program's own book, and the File menu's part
// for them. A book that cannot be opened is said in one message and the
// book shown stays as it was: nothing is changed until the new book's first
// article has been laid out.
#include "books/books.h"
#include "app/app.h"
#include "content/content.h"
#include "frame/frame.h"
#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "search/search.h"
#include "settings/settings.h"
#include "state/state.h"
#include "text/text.h"

#include <cstring>

namespace {

constexpr UINT OpenBookDialog = 133;
constexpr int OpenBookPathControl = 1001;
constexpr int MessageUnits = 512;
constexpr int MenuNameUnits = 48;
// The handheld's screen, whose File menu opens above the task bar, holds
// that menu with two recent books in it; a taller handheld screen all
// five. The desktop window has no task bar, and its menu rows give up
// their padding to fit: it shows all five from its default size on.
constexpr int TallScreen = 400;
constexpr int RecentBooksOnASmallScreen = 2;

int RecentBooksShown() {
    const bool room = IsDesktopWindow() || GetSystemMetrics(SM_CYSCREEN) >= TallScreen;
    return room ? RecentBookCount : RecentBooksOnASmallScreen;
}

const WCHAR* const Caption = u"Lumavel";

void CopyPath(WCHAR* to, LPCWSTR from) {
    int n = 0;
    for (; from[n] != 0 && n < MaxBookPathUnits - 1; ++n) {
        to[n] = from[n];
    }
    to[n] = 0;
}

bool SamePath(LPCWSTR a, LPCWSTR b) {
    int n = 0;
    while (a[n] != 0 && a[n] == b[n]) {
        ++n;
    }
    return a[n] == b[n];
}

// Appends ASCII or UTF-16 text to a message, cut at its capacity.
struct Message {
    WCHAR text[MessageUnits];
    int length;
};

void Append(Message* m, const char* ascii) {
    for (; *ascii != 0 && m->length + 1 < MessageUnits; ++ascii) {
        m->text[m->length++] = static_cast<WCHAR>(static_cast<unsigned char>(*ascii));
    }
    m->text[m->length] = 0;
}

void Append(Message* m, LPCWSTR units) {
    for (; *units != 0 && m->length + 1 < MessageUnits; ++units) {
        m->text[m->length++] = *units;
    }
    m->text[m->length] = 0;
}

void AppendNumber(Message* m, unsigned long number) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    char text[24];
    for (int k = 0; k < n; ++k) {
        text[k] = digits[n - 1 - k];
    }
    text[n] = 0;
    Append(m, text);
}

// The one message of a book that cannot be opened.
void TellCannotOpen(HWND window, LPCWSTR path, const char* reason) {
    Message m{};
    Append(&m, "The book cannot be opened:\n");
    Append(&m, path);
    Append(&m, "\n\n");
    Append(&m, reason);
    MessageBoxW(window, m.text, Caption, MB_OK | MB_ICONEXCLAMATION);
}

void TellBookError(HWND window, LPCWSTR path, const BookError& error) {
    char line[256];
    FormatBookError(&error, line, sizeof line);
    TellCannotOpen(window, path, line);
}

void TellMarksLeftOut(HWND window, DWORD marks) {
    if (marks == 0) {
        return;
    }
    Message m{};
    AppendNumber(&m, marks);
    Append(&m, marks == 1 ? " mark of this book, such as cantillation or meteg, cannot be shown; "
                            "it is left out."
                          : " marks of this book, such as cantillation and meteg, cannot be shown; "
                            "they are left out.");
    MessageBoxW(window, m.text, Caption, MB_OK | MB_ICONASTERISK);
}

// A book read from disk into a record of its own (none when it cannot be:
// the reason in error).
BookContent* ReadBook(LPCWSTR path, BookError* error) {
    auto* book = static_cast<BookContent*>(HeapAlloc(GetProcessHeap(), 0, sizeof(BookContent)));
    if (book == nullptr) {
        *error = BookError{};
        std::strcpy(error->message, "not enough memory");
        return nullptr;
    }
    if (!OpenBookAt(path, book, error)) {
        HeapFree(GetProcessHeap(), 0, book);
        return nullptr;
    }
    return book;
}

void FreeBook(BookContent* book) {
    if (book != nullptr) {
        FreeBookContent(book);
        HeapFree(GetProcessHeap(), 0, book);
    }
}

// The path at the head of the recent books, the others moved down.
void RememberRecentBook(LPCWSTR path) {
    if (path[0] == 0 || lstrlenW(path) >= MaxBookPathUnits) {
        return;
    }
    int at = RecentBookCount - 1;
    for (int i = 0; i < RecentBookCount; ++i) {
        if (SamePath(appState.recentBooks[i], path)) {
            at = i;
            break;
        }
    }
    for (int i = at; i > 0; --i) {
        CopyPath(appState.recentBooks[i], appState.recentBooks[i - 1]);
    }
    CopyPath(appState.recentBooks[0], path);
}

// The article a book opens at (its stored one, else 1) and the row in it.
struct Place {
    WORD article;
    WORD row;
};

Place StoredPlace(int articles) {
    Place place{static_cast<WORD>(ReadSettingNumber(PlaceKey(), SettingLesson, 0)),
                static_cast<WORD>(ReadSettingNumber(PlaceKey(), SettingLastPosition, 0))};
    if (place.article < 1 || place.article > articles) {
        place = Place{1, 0};
    }
    return place;
}

void SetOpenBook(BookContent* book, LPCWSTR path) {
    appState.book = book;
    appState.bookArticles = book != nullptr ? book->articleCount : 0;
    SetPlaceKey(book != nullptr ? book->fingerprint : nullptr);
    CopyPath(appState.bookPath, book != nullptr ? path : u"");
}

// Makes book (none: the program's own) the open one at its stored place.
// false, with everything as it was, when its article cannot be shown.
bool SwitchToBook(HWND window, BookContent* book, LPCWSTR path) {
    TextView* view = appState.view;
    if (view == nullptr) {
        return false;
    }
    BookContent* old = appState.book;
    WCHAR oldPath[MaxBookPathUnits];
    CopyPath(oldPath, appState.bookPath);
    // The place being left is kept under its own key first; until the new
    // one is in appState, an end for want of memory saves no place.
    SaveBookPlace();
    BeginPlaceChange();
    SetOpenBook(book, path);
    const Place place = StoredPlace(ArticlesInBook());
    // A book file's article is decoded without a message, so that a broken
    // one gives the one message of a book that cannot open.
    BYTE* text = book != nullptr ? LoadBookArticleQuietly(book, place.article)
                                 : LoadArticle(place.article, nullptr);
    // Laid out as every article shown is, so that the desktop's title and
    // the current article follow. A refused text is freed there; when the
    // heap ran out the program is ending, and the book it ends with is the
    // old one (the caller frees the new one).
    if (text == nullptr || !LayOutArticle(place.article, text, ReplaceText)) {
        SetOpenBook(old, oldPath);
        EndPlaceChange();
        return false;
    }
    FreeBook(old);
    ForgetSearchedArticles(); // the articles kept were the other book's
    LoadBookPlace();          // its stored article may be out of range: the one shown counts
    appState.currentArticle = place.article;
    appState.lastPosition = place.row;
    view->topRow = place.row < view->maxTopRow ? place.row : view->maxTopRow;
    EndPlaceChange();
    RefreshReadingWindow(window, PaintAll);
    UpdateBookmarkCheck(window, CheckModeSet);
    return true;
}

bool SameAsOpenBook(const BookContent* book) {
    return appState.book != nullptr && std::memcmp(appState.book->fingerprint, book->fingerprint,
                                                   sizeof book->fingerprint) == 0;
}

// The file name of a path, for the menu: '&' doubled, cut to fit.
void MenuName(int index, LPCWSTR path, WCHAR* name) {
    const WCHAR* base = path;
    for (const WCHAR* c = path; *c != 0; ++c) {
        if (*c == u'/' && c[1] != 0) {
            base = c + 1;
        }
    }
    int n = 0;
    name[n++] = u'&';
    name[n++] = static_cast<WCHAR>(u'1' + index);
    name[n++] = u' ';
    for (const WCHAR* c = base; *c != 0 && *c != u'/' && n + 3 < MenuNameUnits; ++c) {
        if (*c == u'&') {
            name[n++] = u'&';
        }
        name[n++] = *c;
    }
    name[n] = 0;
}

// Open Book without a file chooser: the path typed in dialog 133.
struct PathDialog {
    WCHAR path[MaxBookPathUnits];
};

INT_PTR OpenBookDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    static PathDialog* asked = nullptr;
    switch (message) {
    case WM_INITDIALOG:
        asked = reinterpret_cast<PathDialog*>(lParam);
        SetFocus(GetDlgItem(dialog, OpenBookPathControl));
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && asked != nullptr) {
            GetWindowTextW(GetDlgItem(dialog, OpenBookPathControl), asked->path, MaxBookPathUnits);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// A path typed as a person types it in a terminal: "~" alone or a leading
// "~/" is the home folder; nothing else is expanded ("~name", "$HOME" and
// the like stay as typed). Into path; as typed when there is no home folder
// or the whole would not fit.
void ExpandHome(LPCWSTR typed, WCHAR* path) {
    CopyPath(path, typed);
    if (typed[0] != u'~' || (typed[1] != 0 && typed[1] != u'/')) {
        return;
    }
    WCHAR home[MAX_PATH];
    if (!SHGetSpecialFolderPathW(nullptr, home, CSIDL_PERSONAL, FALSE)) {
        return;
    }
    const int homeUnits = lstrlenW(home);
    const LPCWSTR rest = typed + 1;
    if (homeUnits + lstrlenW(rest) >= MaxBookPathUnits) {
        return;
    }
    CopyPath(path, home);
    CopyPath(path + homeUnits, rest);
}

bool AskWithOwnDialog(HWND window, WCHAR* path) {
    HRSRC found = FindResourceW(appState.instance, MAKEINTRESOURCEW(OpenBookDialog), RT_DIALOG);
    HGLOBAL loaded = found ? LoadResource(appState.instance, found) : nullptr;
    if (loaded == nullptr) {
        return false;
    }
    PathDialog asked{};
    const INT_PTR result = DialogBoxIndirectParamW(
        appState.instance, static_cast<const DLGTEMPLATE*>(LockResource(loaded)), window,
        OpenBookDialogProc, reinterpret_cast<LPARAM>(&asked));
    if (result != IDOK || asked.path[0] == 0) {
        return false;
    }
    ExpandHome(asked.path, path);
    return true;
}

// The desktop's file chooser, else our own dialog; false when cancelled.
bool AskForBookPath(HWND window, WCHAR* path) {
    OPENFILENAMEW chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = window;
    chooser.lpstrFilter = u"Books (*.lumavel, *.txt)\0*.lumavel;*.txt\0All files\0*\0";
    chooser.lpstrFile = path;
    chooser.nMaxFile = MaxBookPathUnits;
    chooser.lpstrTitle = u"Open Book";
    chooser.Flags = OFN_FILEMUSTEXIST;
    path[0] = 0;
    if (GetOpenFileNameW(&chooser)) {
        return path[0] != 0;
    }
    return CommDlgExtendedError() == CDERR_DIALOGFAILURE && AskWithOwnDialog(window, path);
}

} // namespace

void OpenStartBook(LPCWSTR argument) {
    WCHAR stored[MaxBookPathUnits];
    LoadRecentBooks(stored);
    const bool asked = argument != nullptr && argument[0] != 0;
    LPCWSTR path = asked ? argument : stored;
    if (path[0] == 0) {
        return;
    }
    BookError error{};
    BookContent* book = ReadBook(path, &error);
    if (book == nullptr) {
        TellBookError(nullptr, path, error);
        return;
    }
    // The article it would open at must show, or the program's own book does.
    SetOpenBook(book, path);
    if (!BookArticleShows(book, StoredPlace(book->articleCount).article)) {
        SetOpenBook(nullptr, u"");
        FreeBook(book);
        TellCannotOpen(nullptr, path, "its article cannot be shown: it is not well formed");
        return;
    }
    RememberRecentBook(path);
    if (asked) {
        TellMarksLeftOut(nullptr, book->marksLeftOut);
    }
}

bool OpenBookFromPath(HWND window, LPCWSTR given) {
    WCHAR path[MaxBookPathUnits];
    if (GetFullPathNameW(given, MaxBookPathUnits, path, nullptr) == 0 ||
        lstrlenW(path) >= MaxBookPathUnits - 1) {
        CopyPath(path, given);
    }
    BookError error{};
    BookContent* book = ReadBook(path, &error);
    if (book == nullptr) {
        TellBookError(window, path, error);
        return false;
    }
    if (SameAsOpenBook(book)) {
        FreeBook(book); // already open: it stays where it is
        CopyPath(appState.bookPath, path);
    } else {
        const DWORD marks = book->marksLeftOut;
        if (!SwitchToBook(window, book, path)) {
            FreeBook(book);
            TellCannotOpen(window, path, "its article cannot be shown: it is not well formed");
            return false;
        }
        TellMarksLeftOut(window, marks);
    }
    RememberRecentBook(path);
    UpdateBooksMenu();
    return true;
}

void OpenBuiltInBook(HWND window) {
    if (appState.book == nullptr) {
        return;
    }
    if (SwitchToBook(window, nullptr, u"")) {
        UpdateBooksMenu();
    }
}

void OpenRecentBook(HWND window, int index) {
    if (index < 0 || index >= RecentBookCount || appState.recentBooks[index][0] == 0) {
        return;
    }
    WCHAR path[MaxBookPathUnits];
    CopyPath(path, appState.recentBooks[index]);
    OpenBookFromPath(window, path);
}

void AskForBook(HWND window) {
    WCHAR path[MaxBookPathUnits];
    if (AskForBookPath(window, path)) {
        OpenBookFromPath(window, path);
    }
}

void UpdateBooksMenu() {
    HMENU menu = BarMenu(CmdFileMenuButton);
    if (menu == nullptr) {
        return;
    }
    HMENU file = appState.menuBarOnBottom ? menu : GetSubMenu(menu, 0);
    // Everything from Open Book... on is made again.
    int at = -1;
    for (int i = 0; i < GetMenuItemCount(file); ++i) {
        if (GetMenuItemID(file, i) == CmdOpenBook) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        return;
    }
    while (GetMenuItemCount(file) > at) {
        DeleteMenu(file, static_cast<UINT>(at), MF_BYPOSITION);
    }
    AppendMenuW(file, MF_ENABLED, CmdOpenBook, u"Open &Book...\bCtrl+O");
    const int shown = RecentBooksShown();
    for (int i = 0; i < shown; ++i) {
        if (appState.recentBooks[i][0] == 0) {
            continue;
        }
        WCHAR name[MenuNameUnits];
        MenuName(i, appState.recentBooks[i], name);
        const bool open =
            appState.book != nullptr && SamePath(appState.bookPath, appState.recentBooks[i]);
        AppendMenuW(file, open ? MF_CHECKED : MF_UNCHECKED, CmdFirstRecentBook + i, name);
    }
    AppendMenuW(file, appState.book == nullptr ? MF_CHECKED : MF_UNCHECKED, CmdBuiltInBook,
                u"The Built-in Boo&k");
}

namespace {

// The book a second start handed over, opened once its sender has its
// answer: the sender does not wait for the book, nor for a message about it.
WCHAR handedPath[MaxBookPathUnits];

} // namespace

void OpenHandedBookNow(HWND window) {
    if (handedPath[0] != 0) {
        WCHAR path[MaxBookPathUnits];
        CopyPath(path, handedPath);
        handedPath[0] = 0;
        OpenBookFromPath(window, path);
    }
}

bool OpenHandedBook(HWND window, const COPYDATASTRUCT* data) {
    if (data == nullptr || data->dwData != OpenBookData || data->lpData == nullptr ||
        data->cbData < 2 * sizeof(WCHAR) || data->cbData % sizeof(WCHAR) != 0 ||
        data->cbData > MaxBookPathUnits * sizeof(WCHAR)) {
        return false;
    }
    // A path and its terminator, nothing more: it is opened as a book.
    const auto* units = static_cast<const WCHAR*>(data->lpData);
    const DWORD count = data->cbData / sizeof(WCHAR);
    for (DWORD i = 0; i < count; ++i) {
        if ((units[i] == 0) != (i == count - 1)) {
            return false;
        }
    }
    for (DWORD i = 0; i < count; ++i) {
        handedPath[i] = units[i];
    }
    PostMessageW(window, OpenHandedBookMessage, 0, 0);
    return true;
}

void OpenDroppedBook(HWND window, HDROP drop) {
    WCHAR path[MaxBookPathUnits];
    const UINT files = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
    const UINT length = files > 0 ? DragQueryFileW(drop, 0, path, MaxBookPathUnits) : 0;
    DragFinish(drop);
    if (length > 0 && length < MaxBookPathUnits) {
        OpenBookFromPath(window, path);
    }
}

void ReleaseBook() {
    FreeBook(appState.book);
    appState.book = nullptr;
    appState.bookArticles = 0;
}
