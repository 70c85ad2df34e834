/* What the desktop tests under Wine ask of a window's Windows side.
 *   win_probe WINDOW_TITLE
 * prints one line for the top-level window of that title:
 *   CLASS CLASS_STYLE STYLE LEFT TOP WIDTH HEIGHT CLIENT_X CLIENT_Y CLIENT_WIDTH CLIENT_HEIGHT
 * (the styles in hexadecimal; the window's outer rectangle and its client area's
 * screen position and size), or exits 1 when there is no such window.
 *   win_probe WINDOW_TITLE --menu
 * prints the items of the window's first popup menu, one line each:
 *   ID STATE TYPE TEXT
 * as the window's own process reads them (menu_reader.c, beside this program; the
 * window's process writes them to menu_items.txt in its current directory, which
 * must be this one), or exits 1 when they do not come within 5 s.
 *   win_probe WINDOW_TITLE --minimise | --restore
 * minimises or restores the window as Windows does for any window (ShowWindow), with
 * or without a minimise box. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#define MENU_READER_REQUEST 0x70B1

static int print_window(HWND h) {
    char name[256] = "";
    GetClassNameA(h, name, sizeof name);
    RECT outer, client;
    GetWindowRect(h, &outer);
    GetClientRect(h, &client);
    POINT origin = {0, 0};
    ClientToScreen(h, &origin);
    printf("%s %lx %lx %ld %ld %ld %ld %ld %ld %ld %ld\n", name,
           (unsigned long)GetClassLongPtrA(h, GCL_STYLE),
           (unsigned long)GetWindowLongA(h, GWL_STYLE), outer.left, outer.top,
           outer.right - outer.left, outer.bottom - outer.top, origin.x, origin.y, client.right,
           client.bottom);
    return 0;
}

static int print_menu(HWND h) {
    char reader[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, reader, sizeof reader);
    char* slash = n ? strrchr(reader, '\\') : NULL;
    if (!slash || (size_t)(slash - reader) + sizeof "\\menu_reader.dll" > sizeof reader) return 1;
    strcpy(slash, "\\menu_reader.dll");
    HMODULE dll = LoadLibraryA(reader);
    FARPROC found = dll ? GetProcAddress(dll, "menu_reader_hook") : NULL;
    HOOKPROC hook_proc = NULL;
    memcpy(&hook_proc, &found, sizeof hook_proc); /* one function pointer to another */
    HHOOK hook = hook_proc ? SetWindowsHookExA(WH_GETMESSAGE, hook_proc, dll,
                                               GetWindowThreadProcessId(h, NULL))
                           : NULL;
    if (!hook) {
        fprintf(stderr, "win_probe: cannot hook %s into the window's thread (error %lu)\n", reader,
                (unsigned long)GetLastError());
        return 1;
    }
    DeleteFileA("menu_items.txt");
    PostMessageA(h, WM_NULL, MENU_READER_REQUEST, 0);
    FILE* f = NULL;
    for (int tries = 0; tries < 250 && !(f = fopen("menu_items.txt", "r")); ++tries) Sleep(20);
    UnhookWindowsHookEx(hook);
    if (!f) {
        fprintf(stderr, "win_probe: the window's process wrote no menu_items.txt\n");
        return 1;
    }
    char line[512];
    while (fgets(line, sizeof line, f)) fputs(line, stdout);
    fclose(f);
    DeleteFileA("menu_items.txt");
    return 0;
}

int main(int argc, char** argv) {
    const char* option = argc == 3 ? argv[2] : "";
    int menu = strcmp(option, "--menu") == 0, minimise = strcmp(option, "--minimise") == 0,
        restore = strcmp(option, "--restore") == 0;
    if (argc != 2 && !menu && !minimise && !restore) {
        fprintf(stderr, "usage: win_probe WINDOW_TITLE [--menu | --minimise | --restore]\n");
        return 2;
    }
    HWND h = FindWindowA(NULL, argv[1]);
    if (!h) {
        fprintf(stderr, "win_probe: no window titled \"%s\"\n", argv[1]);
        return 1;
    }
    if (minimise || restore) {
        ShowWindow(h, minimise ? SW_MINIMIZE : SW_RESTORE);
        return 0;
    }
    return menu ? print_menu(h) : print_window(h);
}
