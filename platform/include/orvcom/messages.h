/* Platform layer, COM subset: the thread message queue a local server's
 * main loop runs on (MSG, GetMessageA, PostThreadMessageA, PostQuitMessage,
 * DispatchMessageA). GetMessageA also serves the incoming COM requests of
 * the thread that registered class objects. Part of orvcom.h, which
 * clients include. */
#ifndef ORV_COM_MESSAGES_H
#define ORV_COM_MESSAGES_H

#include "types.h"

typedef struct HWND__ *HWND;
typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;
#define WM_NULL 0x0000
#define WM_QUIT 0x0012
#define WM_USER 0x0400

extern "C" {

/* The calling thread's identifier (its Linux thread id). */
DWORD GetCurrentThreadId(void);
/* Queues a message for a thread that has a queue (a thread gets one with
 * CoInitializeEx or its first GetMessageA, and loses it, with its unread
 * messages, at its last CoUninitialize or when it ends); FALSE with
 * ERROR_INVALID_THREAD_ID otherwise. Safe from any thread. */
BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int nExitCode);
/* Waits for the next queued message, serving incoming COM requests while it
 * waits when this thread registered class objects. 0 for WM_QUIT, -1 on
 * error, else non-zero. hWnd and the filters are ignored. */
BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL TranslateMessage(const MSG *lpMsg);
LRESULT DispatchMessageA(const MSG *lpMsg);

}  // extern "C"

#define GetMessage GetMessageA
#define PostThreadMessage PostThreadMessageA
#define DispatchMessage DispatchMessageA

#endif
