/* Platform layer: the COM subset of the tool set (C++ only).
 *
 * What is here, with the Windows names and call shapes:
 *  - HRESULT and its codes, GUID with its "{XXXXXXXX-XXXX-XXXX-XXXX-
 *    XXXXXXXXXXXX}" text form, BSTR (UTF-8 text with a length prefix; a null
 *    BSTR and an empty one stay different), IUnknown, IClassFactory, and a
 *    class factory for the servers (orvcom::ClassFactory);
 *  - CoInitializeEx / CoUninitialize, counted per thread; CoCreateInstance
 *    and CoGetClassObject, which look the class up in the registry
 *    (orvreg.h) under HKEY_CLASSES_ROOT\CLSID\{...}:
 *      InprocServer32 (default value: absolute path of a .so) is loaded with
 *        dlopen and asked through its DllGetClassObject;
 *      LocalServer32 (default value: the program's path; a path in double
 *        quotes may be followed by arguments) is started for every
 *        activation with posix_spawn (no shell), as a child of the caller
 *        with the caller's environment, the argument "-Embedding" and one end
 *        of a connected Unix socket pair; the caller gets a proxy whose calls
 *        travel as frames (DISPID, arguments) and come back as HRESULT and
 *        results. The server is reaped (waitpid) once it ends.
 *  - the server side: CoRegisterClassObject (REGCLS_SINGLEUSE: the class
 *    object serves one activation), the module lock count
 *    (CoAddRefServerProcess / CoReleaseServerProcess), the connection to
 *    the client (ORV_ComClientConnection, ours), and a thread message
 *    queue with GetMessageA / PostThreadMessageA / PostQuitMessage /
 *    DispatchMessageA. GetMessageA on the thread that registered the class
 *    objects also serves the incoming activation and calls, one at a time
 *    (a single-threaded apartment). A local server in outline: orvcom/factory.h.
 *
 * Failures, each with the out pointer null:
 *  REGDB_E_CLASSNOTREG       no InprocServer32 / LocalServer32 for the class
 *                            in the contexts asked for
 *  REGDB_E_READREGDB         the registry file cannot be used (damaged, a
 *                            folder, another database, locked...);
 *                            ORV_RegFileProblem (orvreg.h) on the status of
 *                            a registry call says what is wrong with it
 *  CO_E_SERVER_EXEC_FAILURE  the server program is missing or not
 *                            executable, exits without answering, does not
 *                            answer within 30 s, or does not serve the class
 *  CO_E_DLLNOTFOUND / CO_E_ERRORINDLL  the library is missing or not an
 *                            absolute path / does not load or lacks
 *                            DllGetClassObject
 *  E_NOINTERFACE             the object, or the marshaling table, has no
 *                            such interface
 *  CO_E_NOTINITIALIZED       the thread did not call CoInitializeEx
 * A call through a proxy gives RPC_E_DISCONNECTED when the server is gone
 * (killed, or it closed the connection), RPC_E_TIMEOUT when the server does
 * not answer within the call limit, RPC_E_INVALID_DATA for a malformed
 * answer; after any of these the proxy stays disconnected.
 *
 * Limits (bounded waits, so a stuck peer cannot hang its caller forever):
 *  activation         30 s   (ORVANE_COM_START_TIMEOUT_MS overrides)
 *  one call           300 s  (ORVANE_COM_CALL_TIMEOUT_MS overrides): a
 *                            script may run long, a dead peer is seen at once
 *  rest of a frame    10 s   once its first byte has arrived
 *  frame size         64 MiB larger frames are refused as malformed
 *
 * Lifetime. The last Release of every proxy of an object sends the release
 * to the server, which drops its references there (the object's final
 * Release runs in the server), then closes the connection. A client that
 * dies closes the socket, which the server takes as that last Release, so a
 * server that ends when its lock count falls to 0 never outlives its client
 * for long. A server whose client goes away before asking for any object
 * gets WM_QUIT posted to its serving thread.
 *
 * The parts, each in a header of its own below orvcom/ (include this one):
 *  types.h     the Win32 types and result codes, GUID, IUnknown, IClassFactory
 *  calls.h     the calls: apartments, activation, the server side, GUID text,
 *              BSTR
 *  messages.h  the thread message queue
 *  marshal.h   the marshaling table, proxies and stubs (how an interface
 *              header makes its interface cross)
 *  factory.h   the class factory, and a local server in outline */
#ifndef ORV_COM_H
#define ORV_COM_H

#ifndef __cplusplus
#error "orvcom.h is a C++ header"
#endif

#include "orvcom/types.h"
#include "orvcom/calls.h"
#include "orvcom/messages.h"
#include "orvcom/marshal.h"
#include "orvcom/factory.h"

#endif
