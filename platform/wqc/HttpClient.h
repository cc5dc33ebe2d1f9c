#pragma once
// IHttpClient: GET and POST over HTTP(S) with answers delivered to a callback on the
// user-interface thread (the thread of the application's event loop). Requests may be started
// from any thread; they run on the user-interface thread. Answers are the bytes the server sent
// (no text conversion: callers convert UTF-8 where they need GBK).
//
// Every request ends with exactly one data or error callback, unless it is cancelled first;
// after CancelHttpRequest nothing more is called for its id. Errors: nCode is the HTTP status
// for an answer of 400 or more, else a negative transport code (see WQC_HTTP_ERR_*); the text
// is a short description.
//
// Answers are asked for as identity, gzip or deflate only; a compressed answer is decoded here
// and refused (WQC_HTTP_ERR_PROTOCOL) when it is damaged, cut, followed by other bytes, or in
// any other encoding.
#include "platform/win/base/WinDef.h"
#include "platform/wqc/Network.h"

class IHttpClientCallback
{
public:
    // The whole answer; pData is followed by a zero byte.
    virtual void OnHttpData(DWORD dwRequestId, const char* pData, int nLength,
                            LPVOID pUserData) = 0;
    virtual void OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage,
                             LPVOID pUserData) = 0;
    // Progress: nKind 1 gives the total size once it is known, nKind 2 the bytes received; both
    // count the bytes as they come (compressed, when the answer is).
    virtual void OnHttpProgress(DWORD /*dwRequestId*/, int /*nKind*/, INT64 /*nValue*/,
                                LPVOID /*pUserData*/)
    {
    }
    virtual ~IHttpClientCallback() = default;
};

// Flags of Get and Post.
enum
{
    // The call returns only after the callback ran (user input waits meanwhile).
    WQC_HTTP_SYNC = 0x0001,
    // Post: the body text is the path of a file whose content is uploaded as the multipart
    // form field "file".
    WQC_HTTP_POST_FILE = 0x0002,
};

// Transport error codes (negative).
enum
{
    WQC_HTTP_ERR_URL = -1,       // not an http or https address
    WQC_HTTP_ERR_CONNECT = -2,   // host not found, refused, or the proxy failed
    WQC_HTTP_ERR_TIMEOUT = -3,   // no progress within the time-out
    WQC_HTTP_ERR_PROTOCOL = -4,  // the answer is not HTTP, or was cut
    WQC_HTTP_ERR_TOO_LARGE = -5, // the answer is over the size limit
    WQC_HTTP_ERR_FILE = -6,      // the file to upload cannot be read
    WQC_HTTP_ERR_PROXY = -7,     // the proxy kind cannot carry HTTP
    WQC_HTTP_ERR_OTHER = -9,
};

class IHttpClient
{
public:
    // Prepares the client on the calling thread, which must be the user-interface thread.
    static BOOL Initial();
    // Cancels every request and frees the client.
    static void Destory();

    // Starts a request; *pRequestId (when given) gets its id (never 0) before anything is
    // called back. FALSE when nothing was started (no application event loop).
    static BOOL Get(LPCSTR lpszUrl, IHttpClientCallback* pCallback, DWORD* pRequestId,
                    LPVOID pUserData = nullptr, DWORD dwFlags = 0);
    // body: the form text sent as application/x-www-form-urlencoded (null: empty), or with
    // WQC_HTTP_POST_FILE the path of the file to upload.
    static BOOL Post(LPCSTR lpszUrl, LPCSTR lpszBody, IHttpClientCallback* pCallback,
                     DWORD* pRequestId, LPVOID pUserData = nullptr, DWORD dwFlags = 0);
    static void CancelHttpRequest(DWORD dwRequestId);

    // The transfer window of the Windows design carried answers to the UI thread; here the
    // event loop does, so these only keep the handle, and RelayMessage takes no message.
    static BOOL RelayMessage(UINT message, WPARAM wParam, LPARAM lParam);
    static HWND GetTransWnd();
    static void SetTransWnd(HWND hWnd);
    static void ReleaseTransWnd();

    // The proxy of the HTTP requests (the connections' record; SOCKS4 kinds cannot carry
    // HTTP and make requests fail rather than go around the proxy).
    static void SetProxy(BOOL bUse, const WQC_PROXYINFO* pInfo);
    // Time-out of a request without progress (default 30000 ms).
    static void SetTimeout(DWORD dwMilliseconds);
    // Longest a request may take in all, however steadily the answer comes (default 300000 ms;
    // 0 sets the default). A request past it ends with WQC_HTTP_ERR_TIMEOUT.
    static void SetDeadline(DWORD dwMilliseconds);
    // Largest answer taken, received and decoded (default 256 MiB; 0 sets the default).
    static void SetMaxAnswer(INT64 nBytes);
};
