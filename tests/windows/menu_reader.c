/* The Run menu as the game's own process sees it, for win_probe --menu: Windows (and
 * Wine) let no other process read a window's menu, so win_probe hooks this DLL into
 * the game's thread (SetWindowsHookEx, WH_GETMESSAGE) and posts it the request below;
 * the game's next message take then writes its menu bar's first popup to
 * menu_items.txt in the game's current directory, one line an item:
 *   ID STATE TYPE TEXT
 * (the state and type in hexadecimal, as GetMenuItemInfo gives them). */
#include <stdio.h>
#include <windows.h>

/* The request: a WM_NULL with this wParam, which nothing else posts. */
#define MENU_READER_REQUEST 0x70B1

__declspec(dllexport) LRESULT CALLBACK menu_reader_hook(int code, WPARAM wp, LPARAM lp) {
    const MSG* m = (const MSG*)lp;
    if (code == HC_ACTION && wp == PM_REMOVE && m && m->message == WM_NULL &&
        m->wParam == MENU_READER_REQUEST) {
        HMENU popup = GetSubMenu(GetMenu(m->hwnd), 0);
        int count = GetMenuItemCount(popup);
        FILE* f = fopen("menu_items.tmp", "w");
        for (int i = 0; f && i < count; ++i) {
            char text[256] = "";
            MENUITEMINFOA item;
            ZeroMemory(&item, sizeof item);
            item.cbSize = sizeof item;
            item.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
            item.dwTypeData = text;
            item.cch = sizeof text;
            if (!GetMenuItemInfoA(popup, (UINT)i, TRUE, &item)) text[0] = '\0';
            fprintf(f, "%u %lx %lx %s\n", item.wID, (unsigned long)item.fState,
                    (unsigned long)item.fType, text);
        }
        /* Whole or not at all: the reader waits for the file's name. */
        if (f && fclose(f) == 0)
            MoveFileExA("menu_items.tmp", "menu_items.txt", MOVEFILE_REPLACE_EXISTING);
    }
    return CallNextHookEx(NULL, code, wp, lp);
}
