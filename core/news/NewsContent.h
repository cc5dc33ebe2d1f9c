#pragma once
// News bodies: a body provider fetches the body of one news item, keeps it, and tells one
// listener when it changed. Every body that arrives complete is written to the body cache
// ("NewsContentCache\<type>\<key>.dat", the body's bytes alone), so that it is fetched once.
// The socket provider asks the quote server: packet 25301 for the types below 800, whose body
// arrives in chunks by offset, and the packed 80x packets, whose body comes whole. The HTTP
// provider asks the article services of the web types and takes the body out of their reply.
#include "core/news/NewsTitle.h"
#include "core/wire/NetworkDataProxy.h"
#include "platform/wqc/HttpClient.h"

class CBuffer;

namespace news
{

class CNewsContent
{
public:
    CNewsContent() = default;
    CNewsContent(const CNewsContent&) = default;
    CNewsContent& operator=(const CNewsContent&) = default;
    virtual ~CNewsContent() = default;

    int GetLength() const { return m_strContent.GetLength(); }

    CString m_strContent; // GBK
    int m_nSpare1 = 0;
    int m_nSpare2 = 0;
    int m_nReceived = 0; // body bytes received so far (socket bodies)
    int m_nTotal = 0;    // the body's whole length (socket bodies)
};

class IUpdateNewsContentDataListener
{
public:
    virtual ~IUpdateNewsContentDataListener() = default;
    // The body changed: the listener reads it with GetContent.
    virtual void OnNewsContentUpdated() = 0;
    virtual void OnNewsContentRefreshed() {}
};

class CNewsContentData
{
public:
    // Bodies shorter than this are never cached (error texts and empty bodies are fetched
    // again).
    static constexpr int kMinCachedLength = 40;

    CNewsContentData(IUpdateNewsContentDataListener* pListener, int nKind);
    virtual ~CNewsContentData();
    CNewsContentData(const CNewsContentData&) = delete;
    CNewsContentData& operator=(const CNewsContentData&) = delete;

    virtual void Request();
    // Copies the body text and its four numbers.
    virtual void GetContent(CNewsContent& content) const;
    virtual void Parse(CBuffer& reply);

    // The item whose body is wanted; the body is not touched.
    void SetTitle(const CNewsTitle& title);
    const CNewsTitle& GetTitle() const { return m_title; }
    // The cache file of the held item; makes the cache folder and the type's folder.
    CString GetCachePath();
    // The cached body of the held item becomes the body: true when there was one.
    BOOL LoadCache();
    // Writes a body of at least 40 characters through a ".tmp" file renamed to the ".dat"
    // name (an existing ".dat" stays); true when the text was written.
    BOOL SaveCache();

    int m_nKind; // 1 HTTP, 2 socket
    // The last request ended in an error: no body is coming, and an empty one is no article's.
    BOOL m_bFailed = FALSE;
    CNewsTitle m_title;
    CNewsContent m_content;
    IUpdateNewsContentDataListener* m_pListener;
};

class CNewsContentData_Socket : public CNewsContentData,
                                public ISockDataListener,
                                public INetworkDataProxy
{
public:
    // The packet of the body reply of the types below 800.
    static constexpr WORD kBodyPacket = 25301;

    explicit CNewsContentData_Socket(IUpdateNewsContentDataListener* pListener);
    ~CNewsContentData_Socket() override;

    // The packet of a body request of the news type (0: none).
    static WORD PacketOf(int nType);

    // Sends the body request of the held item on the shared data-server connection (the
    // previous request is let go).
    void Request() override;
    // Below type 800 one chunk: appended where the text ends; the last one completes and
    // caches the body. The 80x types: the packed body, which replaces the text and is cached.
    void Parse(CBuffer& reply) override;
    void Cancel();

    // INetworkDataProxy
    BOOL WriteRequest(BYTE* pHead, CBuffer& buffer) override;
    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    // ISockDataListener
    void OnSockDataRefreshed(CNetworkData* pData) override;

    // 0 new, 2 while chunks come, 4 complete.
    int GetStatus() const { return m_nStatus; }
    CDS_NetworkDataProxy* GetPendingRequest() const { return m_pRequest; }

private:
    void ParseChunk(CBuffer& reply);
    // True when the reply was for the held item (whether or not it carried a body).
    bool ParsePacked(CBuffer& reply);

    CDS_NetworkDataProxy* m_pRequest = nullptr;
    int m_nStatus = 0;
};

// The bodies of the web types, each from its article service (hosts in NewsHosts.h): one GET
// at a time, a reply taken only for the request outstanding.
class CNewsContentData_Http : public CNewsContentData, public IHttpClientCallback
{
public:
    explicit CNewsContentData_Http(IUpdateNewsContentDataListener* pListener);
    // Cancels the outstanding request.
    ~CNewsContentData_Http() override;

    // Asks for the held item's body (the previous request is cancelled).
    void Request() override;
    // The body out of a reply text, by the held item's type: empty when it does not parse.
    virtual void ParseText(const char* pszText, int nLength);
    void Cancel();

    // The held item's address on its service, without the time stamp.
    CString MakeUrl() const;
    DWORD GetRequestId() const { return m_dwRequestId; }

    // IHttpClientCallback
    void OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID pUserData) override;
    void OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage, LPVOID pUserData) override;

private:
    DWORD m_dwRequestId = 0;
};

// An event document of the data service: {"root":[{"data":[{"Content","Title","Date"}]}]}.
// Each string member present is copied out, so the last element that has it wins; a document
// that does not parse leaves the three texts empty.
void ParseNewsContentJson(const CString& strText, CString& strTitle, CString& strDate,
                          CString& strContent);

// How the body of a news type is fetched: 1 over HTTP, 2 from the quote server, 0 not at all.
int NewsContentKindOf(int nType);

// A new body provider for the news type (the caller owns it), or null when the type has none:
// 100, 101, 102 and 801, 803 to 806 from the quote server; 700, 701, 706, 707, 710, 802, 900
// and 1000 over HTTP.
CNewsContentData* CreateNewsContentData(int nType, IUpdateNewsContentDataListener* pListener);

} // namespace news
