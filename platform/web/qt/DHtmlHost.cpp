/*
 * Shows web pages inside a CDHtmlDialog on Qt WebEngine and joins the page's script to the
 * program. Each DHtmlHost::Impl registers under a random token and injects two scripts that carry
 * it; their requests come back through DhtmlBridgeHandler, which finds the Impl by the token and
 * calls into the dialog. Navigation, mouse input and load results go to the same dialog directly.
 * The engine profile, the table of live hosts and the trust settings are shared by the whole
 * process. The scheme must be registered before the application object exists, and text is
 * converted between GBK on the program's side and Unicode on the engine's.
 */
#include "platform/web/qt/DHtmlHost.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWidget>

#include <cstdlib>
#include <map>
#include <set>
#include <unistd.h>

#include "platform/web/DHtmlDialog.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/base/TextCodec.h"
#include "platform/win/user/qt/WinCore.h"
#include "platform/win/user/qt/WinWidget.h"

#if defined(__SANITIZE_ADDRESS__)
// The web engine frees some of its own objects with another size than it made them with
// (Chromium's code, not ours); AddressSanitizer would stop a program with web dialogs at the
// first page. Only that check is relaxed, and only in programs that hold web dialogs.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif

namespace pelvar::web
{
namespace
{
// The scheme the page's window.external calls reach this process by: a synchronous
// XMLHttpRequest makes the page's renderer wait while the UI thread answers.
constexpr char kDhtmlBridgeScheme[] = "pelvar-ext";

// Must run before the application object exists: the scheme is registered with the engine
// then, and the engine wants shared GL contexts. Running as root the engine's sandbox cannot
// start at all, and the offscreen platform has no GPU to use.
struct DhtmlSchemeRegistrar
{
    DhtmlSchemeRegistrar()
    {
        QWebEngineUrlScheme scheme(kDhtmlBridgeScheme);
        // Path syntax means an address without a host, such as pelvar-ext:/token/hello, so the
        // token is the first part of the path and requestStarted can split it off.
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        // The requests come from pages of other origins, so the scheme has to take part in CORS.
        // Being a secure scheme keeps an https page's request from being blocked as mixed content.
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                        QWebEngineUrlScheme::LocalAccessAllowed);
        QWebEngineUrlScheme::registerScheme(scheme);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // A value already present in the environment is left alone, whatever it is.
        if (geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX"))
            setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (platform && std::string(platform) == "offscreen")
        {
            // Flags that are already set are kept and the new one is appended: "--a" becomes "--a
            // --disable-gpu". The search below avoids adding it twice.
            std::string flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")
                                    ? std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")
                                    : "";
            if (flags.find("--disable-gpu") == std::string::npos)
                setenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --disable-gpu").c_str(), 1);
        }
    }
};
// A namespace-scope object, so its constructor runs during static initialisation, ahead of any
// application object made in main.
const DhtmlSchemeRegistrar g_dhtmlSchemeRegistrar;

// A null pointer gives an empty string, so callers can pass on optional texts unchecked.
QString FromGbk(const char* psz)
{
    return QString::fromStdString(pelvar::GbkToUtf8(psz ? psz : ""));
}
CString ToGbk(const QString& s)
{
    return CString(pelvar::Utf8ToGbk(s.toStdString()).c_str());
}

// ---- trust ----
std::vector<QString>& TrustedOrigins()
{
    // A function-local static is built on first use, so it does not depend on the order in which
    // other files' globals are initialised. The same holds for TrustedFolder and LiveHosts.
    static std::vector<QString> origins;
    return origins;
}
QString& TrustedFolder()
{
    static QString folder;
    return folder;
}
QString OriginOf(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    QString origin = url.scheme().toLower() + "://" + url.host().toLower();
    // QUrl reports -1 when the address names no port; then none is written.
    if (url.port() != -1)
        origin += ":" + QString::number(url.port());
    return origin;
}
// The folder whose files count as the program's own: the one set through SetTrustedFolder, or else
// the folder of the running executable. It is worked out anew at each call, so a changed setting
// takes effect at once.
QString ProgramFolder()
{
    if (!TrustedFolder().isEmpty())
        return TrustedFolder();
    char path[4096] = {};
    GetModuleFileName(nullptr, path, sizeof(path));
    return QFileInfo(QString::fromStdString(NativePath(path))).absolutePath();
}
// Decides whether an address belongs to the program: a local file must lie below ProgramFolder,
// and an http or https address must have an origin on the list. Everything else is refused.
bool IsTrustedQUrl(const QUrl& url)
{
    if (url.isLocalFile())
    {
        // Canonical paths have links and ".." resolved, so a path that only looks as if it lay in
        // the folder is judged by where it really leads. For a file or folder that does not exist
        // the result is empty, which is refused below.
        const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
        const QString folder = QFileInfo(ProgramFolder()).canonicalFilePath();
        // The added slash makes the comparison end at a folder boundary: with the folder /opt/app,
        // the file /opt/app2/x.htm does not match.
        return !file.isEmpty() && !folder.isEmpty() && file.startsWith(folder + "/");
    }
    const QString origin = OriginOf(url);
    if (origin.isEmpty() || (url.scheme() != "http" && url.scheme() != "https"))
        return false;
    for (const QString& o : TrustedOrigins())
        if (o == origin)
            return true;
    return false;
}

// ---- the shared engine profile and the bridge ----
std::map<QString, DHtmlHost::Impl*>& LiveHosts()
{
    static std::map<QString, DHtmlHost::Impl*> hosts;
    return hosts;
}

// Receives the requests the injected scripts send. It is declared here because SharedProfile
// creates one, while its method is defined after DHtmlHost::Impl, whose members it calls.
class DhtmlBridgeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

// One profile serves all hosts, so pages in different dialogs share cookies and the memory cache,
// and the scheme handler has to be installed just once.
QWebEngineProfile* SharedProfile()
{
    // The application owns the profile. The QPointer turns null when the profile is destroyed, so
    // a later call makes a new one and does not return a dangling pointer.
    static QPointer<QWebEngineProfile> profile;
    if (!profile)
    {
        // Nothing of the pages is kept on disk; the profile goes with the application.
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->installUrlSchemeHandler(kDhtmlBridgeScheme, new DhtmlBridgeHandler(profile));
    }
    return profile;
}

// Turns a result of the external object into JSON for the page. JSON has no undefined, so that
// case is reported through undefinedOut, and Call then sends "u" in place of a value. VT_NULL, in
// contrast, becomes a real null.
QJsonValue VariantToJson(const VARIANT& v, bool& undefinedOut)
{
    undefinedOut = false;
    switch (v.vt)
    {
    case VT_EMPTY:
        undefinedOut = true;
        return QJsonValue();
    case VT_NULL:
        return QJsonValue(QJsonValue::Null);
    case VT_BOOL:
        return QJsonValue(v.boolVal != VARIANT_FALSE);
    case VT_I2:
        return QJsonValue(v.iVal);
    case VT_I4:
    case VT_INT:
        return QJsonValue(static_cast<qint64>(v.lVal));
    case VT_UI4:
    case VT_UINT:
        return QJsonValue(static_cast<qint64>(v.ulVal));
    case VT_I8:
        return QJsonValue(static_cast<qint64>(v.llVal));
    case VT_R4:
        return QJsonValue(static_cast<double>(v.fltVal));
    case VT_R8:
        return QJsonValue(v.dblVal);
    case VT_BSTR:
        // The length is taken from the BSTR itself, so a text with embedded zero characters is not
        // cut short. A null BSTR counts as an empty text.
        return QJsonValue(v.bstrVal ? QString::fromUtf16(v.bstrVal, SysStringLen(v.bstrVal))
                                    : QString());
    default:
        break;
    }
    // Types not listed above, such as dates or currency, are offered to the page as text if the
    // system can convert them, and as undefined if it cannot.
    VARIANT text;
    VariantInit(&text);
    if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR)))
    {
        undefinedOut = true;
        return QJsonValue();
    }
    QJsonValue out(QString::fromUtf16(text.bstrVal, SysStringLen(text.bstrVal)));
    VariantClear(&text);
    return out;
}

// Turns one script argument into a VARIANT that the caller must clear. Whole numbers in the LONG
// range become VT_I4 and other numbers VT_R8, so 3 arrives as an integer and 2.5 as a double. An
// undefined value leaves the VARIANT empty.
void JsonToVariant(const QJsonValue& j, VARIANT* v)
{
    VariantInit(v);
    if (j.isBool())
    {
        v->vt = VT_BOOL;
        v->boolVal = j.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
    }
    else if (j.isDouble())
    {
        const double d = j.toDouble();
        if (d == static_cast<double>(static_cast<LONG>(d)) && d >= -2147483648.0 &&
            d <= 2147483647.0)
        {
            v->vt = VT_I4;
            v->lVal = static_cast<LONG>(d);
        }
        else
        {
            v->vt = VT_R8;
            v->dblVal = d;
        }
    }
    else if (j.isString() || j.isArray() || j.isObject())
    {
        // Arrays and objects have no VARIANT form here and go over as their compact JSON text: the
        // script value [1, 2] arrives as the string "[1,2]".
        const QString s =
            j.isString() ? j.toString()
            : j.isArray()
                ? QString::fromUtf8(QJsonDocument(j.toArray()).toJson(QJsonDocument::Compact))
                : QString::fromUtf8(QJsonDocument(j.toObject()).toJson(QJsonDocument::Compact));
        v->vt = VT_BSTR;
        v->bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.utf16()),
                                       static_cast<UINT>(s.size()));
    }
    else if (j.isNull())
        v->vt = VT_NULL;
}

// Chromium's network error numbers as the URL-moniker codes the navigation-error event uses.
LONG MapDhtmlNetError(QWebEngineLoadingInfo::ErrorDomain domain, int code)
{
    // Single codes are decided first, then ranges, then the error's domain, so a listed code keeps
    // its own result whatever domain the engine reports with it. For example -118 is a timeout
    // although it belongs to the connection errors.
    switch (code)
    {
    case -7:   // timed out
    case -118: // connection timed out
        return INET_E_CONNECTION_TIMEOUT;
    case -6:   // file not found
    case -105: // name not resolved
    case -137: // name resolution failed
        return INET_E_RESOURCE_NOT_FOUND;
    case -300: // invalid URL
        return INET_E_INVALID_URL;
    case -301: // disallowed scheme
    case -302: // unknown scheme
        return INET_E_UNKNOWN_PROTOCOL;
    case -303: // invalid redirect
    case -310: // too many redirects
        return INET_E_REDIRECT_FAILED;
    case -100: // connection closed
    case -101: // connection reset
    case -324: // empty response
    case -354: // content length mismatch
    case -355: // incomplete chunked encoding
    case -2:   // failed
        return INET_E_DOWNLOAD_FAILURE;
    default:
        break;
    }
    // Covers -200 to -299 and -107 to -117, leaving out -109. That one goes on to the domain test
    // below and becomes INET_E_CANNOT_CONNECT when it is reported as a connection error.
    if (domain == QWebEngineLoadingInfo::CertificateErrorDomain || (code <= -200 && code > -300) ||
        (code <= -107 && code >= -117 && code != -109))
        return INET_E_SECURITY_PROBLEM;
    if (domain == QWebEngineLoadingInfo::ConnectionErrorDomain ||
        domain == QWebEngineLoadingInfo::DnsErrorDomain)
        return INET_E_CANNOT_CONNECT;
    return INET_E_DOWNLOAD_FAILURE;
}

// The page's unanswered keys come to the view's parent: Esc and Enter go on to the dialog as
// its own key presses, so that they reach OnCancel and OnOK the dialog way.
class DhtmlKeyCatcher : public QWidget
{
public:
    DhtmlKeyCatcher(HWND hwnd, QWidget* parent) : QWidget(parent), m_hwnd(hwnd) {}
    // Digits, letters and Backspace the page leaves alone reach the dialog too, as a key and
    // its character, for dialogs that hand typing on (a code typed over a page).
    void SetTypingKeys(bool bOn) { m_bTypingKeys = bOn; }

protected:
    // Translates a Qt key into a virtual key and, for typing keys, a character, and posts them to
    // the dialog's window. Posting returns at once, so the dialog handles the key after this event
    // has ended.
    void keyPressEvent(QKeyEvent* e) override
    {
        UINT vk = 0;
        WPARAM ch = 0;
        const int key = e->key();
        if (key == Qt::Key_Escape)
            vk = VK_ESCAPE;
        else if (key == Qt::Key_Return || key == Qt::Key_Enter)
            vk = VK_RETURN;
        else if (m_bTypingKeys && key == Qt::Key_Backspace)
        {
            vk = VK_BACK;
            ch = 0x08;
        }
        else if (m_bTypingKeys && key >= Qt::Key_0 && key <= Qt::Key_9)
        {
            // The same digit has two virtual keys: 5 on the keypad is VK_NUMPAD0 + 5, while 5 in
            // the main row is '5' itself, because Qt's digit and letter codes equal the ASCII
            // ones. The character is '5' in both cases.
            vk = (e->modifiers() & Qt::KeypadModifier) ? VK_NUMPAD0 + (key - Qt::Key_0)
                                                       : static_cast<UINT>(key);
            ch = static_cast<WPARAM>('0' + (key - Qt::Key_0));
        }
        else if (m_bTypingKeys && key >= Qt::Key_A && key <= Qt::Key_Z &&
                 !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        {
            // The virtual key is the same for "a" and "A"; the case is found only in the event's
            // text, so the character is taken from there. Lower case is the fallback when the
            // event does not carry exactly one character.
            vk = static_cast<UINT>(key);
            const QString text = e->text();
            ch = text.size() == 1 ? static_cast<WPARAM>(text[0].unicode())
                                  : static_cast<WPARAM>(key - Qt::Key_A + 'a');
        }
        if (!vk)
        {
            // Keys that are not forwarded get the default treatment, which leaves them unaccepted,
            // so Qt offers them to the parent widget.
            QWidget::keyPressEvent(e);
            return;
        }
        ::PostMessage(m_hwnd, WM_KEYDOWN, vk, 1);
        if (ch)
            ::PostMessage(m_hwnd, WM_CHAR, ch, 1);
        // Accepting the event stops Qt from also handing the key to the parent widget, where it
        // would count a second time.
        e->accept();
    }

private:
    HWND m_hwnd;
    bool m_bTypingKeys = false;
};

// Gives the page window.external and reports its clicks. %1, %2 and %3 stand for scheme, token and
// the JSON list of element ids. The "hello" request comes first: where it is denied, nothing is
// installed. The external object is a Proxy, so any name yields a function and the program decides
// at call time whether it exists; "then" and "toJSON" are left undefined so that promises and
// JSON.stringify do not take it for something special. For watched ids the nearest listed ancestor
// of the clicked node is reported.
const char kDhtmlBridgeScript[] = R"JS((function () {
  if (window.top !== window) return;
  var base = '%1:/%2/';
  var ids = %3;
  function ask(op, arg) {
    var x = new XMLHttpRequest();
    x.open('GET', base + op + (arg === undefined ? '' : '?a=' + encodeURIComponent(arg)), false);
    x.send(null);
    if (x.status !== 200) throw new Error('external call failed');
    return x.responseText;
  }
  try { if (ask('hello') !== 'ok') return; } catch (e) { return; }
  // A link to a place of this same document is no navigation for the engine: the program is
  // asked here whether to follow it.
  document.addEventListener('click', function (ev) {
    if (ev.defaultPrevented || ev.button !== 0) return;
    for (var n = ev.target; n && n.nodeType === 1; n = n.parentElement) {
      if (n.tagName === 'A' && n.href) {
        var to = String(n.href), here = location.href.split('#')[0];
        if (to.indexOf('#') >= 0 && to.split('#')[0] === here) {
          ev.preventDefault();
          var go = 'go';
          try { go = ask('nav', to); } catch (e) {}
          if (go === 'go') location.hash = to.substring(to.indexOf('#') + 1);
        }
        break;
      }
    }
  }, false);
  var ext = new Proxy({}, { get: function (t, name) {
    if (typeof name !== 'string' || name === 'then' || name === 'toJSON') return undefined;
    return function () {
      var r = JSON.parse(ask('call/' + encodeURIComponent(name),
                             JSON.stringify(Array.prototype.slice.call(arguments))));
      if (!r.ok) throw new TypeError(r.e);
      if (r.self) return ext;
      return r.u ? undefined : r.v;
    };
  }});
  try { Object.defineProperty(window, 'external', { value: ext, configurable: false, writable: false }); }
  catch (e) { window.external = ext; }
  if (ids.length) document.addEventListener('click', function (ev) {
    for (var n = ev.target; n && n.nodeType === 1; n = n.parentElement) {
      if (n.id && ids.indexOf(n.id) >= 0) {
        try { ask('event/' + encodeURIComponent(n.id) + '/click'); } catch (e) {}
        break;
      }
    }
  }, true);
})();)JS";

// Reports the tag of the page's active element whenever the focus moves, from the engine's own
// script world (the page cannot reach it): the program asks for the tag on every keystroke and
// must get it without a round trip to the page. Pages of every origin report it: it is all they
// can tell the program through this channel.
const char kDhtmlFocusScript[] = R"JS((function () {
  if (window.top !== window) return;
  var base = '%1:/%2/focus?a=';
  var last = null;
  function report() {
    var e = document.activeElement;
    var tag = e && e !== document.body && e !== document.documentElement ? e.tagName.toLowerCase() : '';
    if (tag === last) return;
    last = tag;
    try { var x = new XMLHttpRequest(); x.open('GET', base + encodeURIComponent(tag), true); x.send(null); }
    catch (err) {}
  }
  function later() { setTimeout(report, 0); }
  document.addEventListener('focusin', later, true);
  document.addEventListener('focusout', later, true);
  window.addEventListener('blur', later, true);
  window.addEventListener('focus', later, true);
  // A page without the keyboard gets no focus events when its script moves the focus.
  setInterval(report, 250);
})();)JS";

// A window a page opens (window.open, a link to a new window) is no window of ours: its address
// goes to the desktop's browser, where the page has no bridge to the program.
class DhtmlNewWindowPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // Returns false in every case, so this page never loads anything itself; it lives just long
    // enough to learn the address the new window was meant for.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        // A window is often opened blank and given its address afterwards, so about:blank is
        // skipped and the page waits for the next request.
        if (isMainFrame && !m_bHandedOver && url.isValid() && !url.isEmpty() &&
            url.toString() != "about:blank")
        {
            // Set before the hand-over, because deleteLater takes effect only once control is back
            // in the event loop and another request arriving until then must not open the browser
            // again.
            m_bHandedOver = true;
            const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
            ::ShellExecute(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
            deleteLater();
        }
        return false;
    }

private:
    bool m_bHandedOver = false;
};

// Makes 32 hexadecimal digits from four 32-bit numbers of the system's random source. Each number
// is padded to eight digits (1f becomes 0000001f), which keeps the length fixed. The token is the
// key in LiveHosts and the first part of each request path.
QString NewDhtmlToken()
{
    QString token;
    for (int i = 0; i < 4; ++i)
        token += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
    return token;
}

// The page asks its dialog before it goes anywhere in its main frame.
class DhtmlPage : public QWebEnginePage
{
public:
    DhtmlPage(QWebEngineProfile* profile, QObject* parent, CDHtmlDialog* pDialog)
        : QWebEnginePage(profile, parent), m_pDialog(pDialog)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        // Frames inside the page may go where they like; the dialog is asked about the main frame
        // alone.
        if (!isMainFrame || !m_pDialog)
            return true;
        // HandleBeforeNavigate returns true to cancel, while the engine expects true to go ahead,
        // hence the negation.
        return !m_pDialog->HandleBeforeNavigate(ToGbk(url.toString()));
    }

    QWebEnginePage* createWindow(WebWindowType) override
    {
        // The new page is owned by this page's parent, so one that never receives an address is
        // still destroyed together with the host.
        return new DhtmlNewWindowPage(profile(), parent());
    }

private:
    CDHtmlDialog* m_pDialog;
};

// A text as a JavaScript string literal (JSON's quoting, which script reads as it is).
QString DhtmlScriptString(const char* pszGbk)
{
    QJsonArray one;
    one.append(FromGbk(pszGbk));
    const QString json = QString::fromUtf8(QJsonDocument(one).toJson(QJsonDocument::Compact));
    // The text is wrapped in a one-element array because a JSON document needs an array or object
    // at its top; cutting the first and last character removes the brackets. The text a"b becomes
    // ["a\"b"] and then "a\"b", with its quotes. Even an empty text yields two quote characters, a
    // fact CallFunction relies on.
    return json.mid(1, json.size() - 2);
}

} // namespace

// Holds the widgets and the page of one dialog: the key catcher contains the view, and the view
// shows the page. It is a QObject so that it can own the page, filter mouse events, and be watched
// through QPointer by callbacks that may outlive it.
class DHtmlHost::Impl : public QObject
{
public:
    Impl(CDHtmlDialog* pDialog, const std::vector<std::string>& eventIds) : m_pDialog(pDialog)
    {
        // The token must exist and be registered before the scripts are built and a page is
        // loaded, since the first thing a page's bridge script does is send a request that carries
        // it.
        m_token = NewDhtmlToken();
        LiveHosts()[m_token] = this;
        pelvar::win::WindowRec* w = pelvar::win::Win(pDialog->GetSafeHwnd());
        // Without a window record the catcher gets no parent and becomes a window of its own.
        QWidget* parent = w ? w->widget : nullptr;
        m_catcher = new DhtmlKeyCatcher(pDialog->GetSafeHwnd(), parent);
        m_page = new DhtmlPage(SharedProfile(), this, pDialog);
        // Lets pages loaded from files make requests to non-file addresses; the bridge's scheme is
        // one of these.
        m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        m_view = new QWebEngineView(m_catcher);
        m_view->setPage(m_page);
        m_view->setAcceptDrops(false);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);

        QJsonArray ids;
        for (const std::string& id : eventIds)
            ids.append(QString::fromStdString(id));
        QWebEngineScript script;
        script.setName("pelvar-external");
        // Running at document creation puts window.external in place before the page's first own
        // script, which may already use it.
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        // The main world is the one the page's scripts run in; an object defined in another world
        // would be invisible to them.
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        // All three values are put in by one call, which replaces them in a single pass, so a "%1"
        // inside an element id is not taken for a placeholder.
        script.setSourceCode(
            QString::fromUtf8(kDhtmlBridgeScript)
                .arg(kDhtmlBridgeScheme, m_token,
                     QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))));
        m_page->scripts().insert(script);
        QWebEngineScript focusScript;
        focusScript.setName("pelvar-focus");
        focusScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
        focusScript.setWorldId(QWebEngineScript::ApplicationWorld);
        focusScript.setRunsOnSubFrames(false);
        focusScript.setSourceCode(
            QString::fromUtf8(kDhtmlFocusScript).arg(kDhtmlBridgeScheme, m_token));
        m_page->scripts().insert(focusScript);

        connect(m_page, &QWebEnginePage::loadingChanged, this,
                [this](const QWebEngineLoadingInfo& info) { OnLoading(info); });
        m_catcher->show();
        m_view->show();
    }

    ~Impl() override
    {
        // The entry goes first, so that a request arriving during the teardown finds no host and
        // is denied.
        LiveHosts().erase(m_token);
        // The view (inside the catcher) lets go of the page, then the page goes.
        delete m_catcher;
        delete m_page;
        m_page = nullptr;
    }

    // Loads either a web address or a program file. Text that begins with a scheme is used as a
    // URL; anything else, including a drive path, is treated as a file name with an optional query
    // and fragment.
    void Navigate(const char* pszGbk)
    {
        const QString text = FromGbk(pszGbk);
        static const QRegularExpression kScheme("^[A-Za-z][A-Za-z0-9+.-]*:");
        QUrl url;
        // A drive letter also fits the scheme pattern, so "C:\a.htm" and "C:/a.htm" are sorted out
        // here and go the file way.
        if (kScheme.match(text).hasMatch() &&
            !(text.size() > 1 && text[1] == ':' && text.size() > 2 &&
              (text[2] == '\\' || text[2] == '/')))
            url = QUrl(text, QUrl::TolerantMode);
        else
        {
            // A program file: the path up to "?" or "#" through the path helper.
            qsizetype cut = text.indexOf(QRegularExpression("[?#]"));
            const QString path = cut < 0 ? text : text.left(cut);
            const QString rest = cut < 0 ? QString() : text.mid(cut);
            // The path alone is converted, since fromLocalFile would encode "?" and "#" as parts
            // of the file name and the page would lose its query.
            url = QUrl::fromLocalFile(
                QString::fromStdString(NativePath(pelvar::Utf8ToGbk(path.toStdString()).c_str())));
            if (rest.startsWith('?'))
            {
                const qsizetype hash = rest.indexOf('#');
                // For "?x=1#top" the hash is at 4, so mid(1, 3) gives the query "x=1" and the
                // fragment is "top". Without a hash the length -1 takes the whole remainder.
                url.setQuery(rest.mid(1, hash < 0 ? -1 : hash - 1));
                if (hash >= 0)
                    url.setFragment(rest.mid(hash + 1));
            }
            else if (rest.startsWith('#'))
                url.setFragment(rest.mid(1));
        }
        m_page->load(url);
    }

    void SetClientSize(int cx, int cy)
    {
        // The catcher is a child of the dialog's widget and can be destroyed along with it before
        // this object; the QPointer is null then.
        if (!m_catcher)
            return;
        m_catcher->setGeometry(0, 0, cx, cy);
        m_view->setGeometry(0, 0, cx, cy);
    }

    // Decides whether a bridge request may reach the program. The page now shown must pass
    // IsTrustedQUrl, and the request must come from that page's origin. It is evaluated for each
    // request, so navigating elsewhere ends the access.
    bool Trusts(const QUrl& initiator) const
    {
        const QUrl page = m_page->url();
        if (!IsTrustedQUrl(page))
            return false;
        // File addresses have no host and so no origin to compare; for them the scheme of the
        // initiator is the test.
        if (page.isLocalFile())
            return initiator.scheme() == "file";
        return OriginOf(initiator) == OriginOf(page);
    }

    // Runs one window.external call: looks up the name, passes the arguments, invokes the method
    // and returns a JSON answer. "ok" tells success, "e" holds the error text, and the result is
    // one of "self", "u" or "v". The page's script waits until this returns.
    QByteArray Call(const QString& name, const QString& jsonArgs)
    {
        QJsonObject answer;
        IDispatch* pDisp = m_pDialog->GetExternalDispatch();
        // Text that is not a JSON array gives an empty array, and the method is then called
        // without arguments.
        const QJsonArray args = QJsonDocument::fromJson(jsonArgs.toUtf8()).array();
        DISPID id = -1;
        const std::u16string wname = name.toStdU16String();
        LPCOLESTR names[1] = {reinterpret_cast<LPCOLESTR>(wname.c_str())};
        static const IID kNullIid = {};
        if (!pDisp || FAILED(pDisp->GetIDsOfNames(kNullIid, names, 1, 0, &id)))
        {
            answer["ok"] = false;
            answer["e"] = "Object doesn't support property or method '" + name + "'";
            return QJsonDocument(answer).toJson(QJsonDocument::Compact);
        }
        std::vector<VARIANT> argv(static_cast<size_t>(args.size()));
        // IDispatch takes the arguments in reverse order: for f(1, 2, 3) argv[0] holds 3 and
        // argv[2] holds 1.
        for (qsizetype i = 0; i < args.size(); ++i) // last argument first
            JsonToVariant(args[i], &argv[static_cast<size_t>(args.size() - 1 - i)]);
        DISPPARAMS params{argv.empty() ? nullptr : argv.data(), nullptr,
                          static_cast<UINT>(argv.size()), 0};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO excep{};
        UINT argErr = 0;
        const HRESULT hr =
            pDisp->Invoke(id, kNullIid, 0, DISPATCH_METHOD, &params, &result, &excep, &argErr);
        // The arguments stay the caller's property after Invoke; clearing them frees the strings
        // that JsonToVariant allocated.
        for (VARIANT& v : argv)
            VariantClear(&v);
        if (FAILED(hr))
        {
            answer["ok"] = false;
            answer["e"] = QString("external method '%1' failed (0x%2)")
                              .arg(name)
                              .arg(static_cast<quint32>(hr), 8, 16, QChar('0'));
        }
        else
        {
            bool undefinedResult = false;
            // Checked before any conversion, because VariantToJson has no form for an object. The
            // script answers "self" with its own external object, so chained calls in a page work.
            const bool bSelf = result.vt == VT_DISPATCH && result.pdispVal == pDisp;
            const QJsonValue value = bSelf ? QJsonValue() : VariantToJson(result, undefinedResult);
            answer["ok"] = true;
            if (bSelf)
                answer["self"] = true; // the external object itself (a page's "WqObj")
            else if (undefinedResult)
                answer["u"] = true;
            else
                answer["v"] = value;
        }
        // Releases the result, including the reference held on a returned object; the comparison
        // and the conversion above must be done by then.
        VariantClear(&result);
        return QJsonDocument(answer).toJson(QJsonDocument::Compact);
    }

    CDHtmlDialog* Dialog() const { return m_pDialog; }

    // Kept as the program reads it: the question comes on every keystroke.
    void SetActiveTag(const QString& tag) { m_activeTag = tag.left(32).toLower().toStdString(); }
    const std::string& ActiveTag() const { return m_activeTag; }
    void ShowScrollBars(bool bShow)
    {
        m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, bShow);
    }

    // Simulates a key press and release in the page without modifiers. Esc, Enter, Tab, Backspace,
    // letters and digits are supported; other keys return false and nothing is sent.
    bool SendKey(unsigned vk)
    {
        if (!m_catcher)
            return false;
        int key = 0;
        QString text;
        switch (vk)
        {
        case VK_ESCAPE:
            key = Qt::Key_Escape;
            break;
        case VK_RETURN:
            key = Qt::Key_Return;
            text = "\r";
            break;
        case VK_TAB:
            key = Qt::Key_Tab;
            text = "\t";
            break;
        case VK_BACK:
            key = Qt::Key_Backspace;
            text = "\b";
            break;
        default:
            if (vk >= 'A' && vk <= 'Z')
            {
                key = static_cast<int>(vk);
                // No Shift is sent along, so the text has to be the lower-case letter: 'A' gives
                // the key A with the text "a".
                text = QString(QChar(static_cast<char16_t>(vk - 'A' + 'a')));
            }
            else if (vk >= '0' && vk <= '9')
            {
                key = static_cast<int>(vk);
                text = QString(QChar(static_cast<char16_t>(vk)));
            }
            else
                return false;
        }
        // The view passes its keyboard input to an inner widget, its focus proxy, which has to
        // receive the events. Before that widget exists the view itself is the target.
        QWidget* target = m_view->focusProxy() ? m_view->focusProxy() : m_view.data();
        m_view->setFocus();
        // postEvent takes ownership of the event, which therefore must be made with new and not
        // deleted here.
        QCoreApplication::postEvent(target,
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(target,
                                    new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
        return true;
    }

    // Returns at once; the result comes later through pfnDone as UTF-8 text. pCtx has to stay
    // valid until then, and the text only lives during the callback. If the host is destroyed
    // first, pfnDone is not called.
    bool RunScript(const char* pszUtf8Script, void (*pfnDone)(void*, const char*), void* pCtx)
    {
        QPointer<Impl> self(this);
        m_page->runJavaScript(QString::fromUtf8(pszUtf8Script), QWebEngineScript::MainWorld,
                              [self, pfnDone, pCtx](const QVariant& r)
                              {
                                  if (self && pfnDone)
                                      pfnDone(pCtx, r.toString().toUtf8().constData());
                              });
        return true;
    }

    bool SetBodyHtml(const char* pszGbk)
    {
        // The text goes in as a string literal: nothing of it is read as script.
        m_page->runJavaScript(
            "if (document.body) document.body.innerHTML = " + DhtmlScriptString(pszGbk) + ";",
            QWebEngineScript::ApplicationWorld);
        return true;
    }

    // Calls a global function of the page with string arguments and does not wait for it. The name
    // is looked up as a property of window, so a name the page does not define does nothing, and a
    // dotted name is not followed.
    bool CallFunction(const char* pszGbkName, const std::vector<std::string>& gbkArgs)
    {
        QString args;
        for (const std::string& a : gbkArgs)
            args += (args.isEmpty() ? "" : ",") + DhtmlScriptString(a.c_str());
        // The function belongs to the page's own world, so the call has to run there.
        m_page->runJavaScript("(function(){var f = window[" + DhtmlScriptString(pszGbkName) +
                                  "]; if (typeof f === 'function') f(" + args + ");})();",
                              QWebEngineScript::MainWorld);
        return true;
    }

    bool SaveShot(const char* pszUtf8Path)
    {
        return m_catcher && m_view->grab().save(QString::fromUtf8(pszUtf8Path), "PNG");
    }

private:
    // The page's widget exists once a page is on its way: its left-button presses, moves and
    // releases are offered to the dialog first.
    void WatchPageMouse()
    {
        QWidget* pPage = m_view ? m_view->focusProxy() : nullptr;
        // The engine may replace its inner widget, so this is asked again at each loading event
        // and the filter is installed only when the widget has changed.
        if (pPage && pPage != m_mouseWatched)
        {
            pPage->installEventFilter(this);
            m_mouseWatched = pPage;
        }
    }

    // Offers mouse events to the dialog and keeps them from the page when HandlePageMouse returns
    // true. Presses and releases of buttons other than the left go straight to the page.
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        const QEvent::Type type = pEvent->type();
        if (m_pDialog && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                          type == QEvent::MouseButtonRelease))
        {
            auto* pMouse = static_cast<QMouseEvent*>(pEvent);
            UINT nMsg = WM_MOUSEMOVE;
            if (type != QEvent::MouseMove)
            {
                if (pMouse->button() != Qt::LeftButton)
                    return QObject::eventFilter(pObject, pEvent);
                nMsg = type == QEvent::MouseButtonPress ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            }
            // The event's position is relative to the engine's widget; going through screen
            // coordinates gives the dialog its own client coordinates.
            const QPoint global = pMouse->globalPosition().toPoint();
            POINT pt{global.x(), global.y()};
            ::ScreenToClient(m_pDialog->GetSafeHwnd(), &pt);
            // During a release the left button is no longer among the pressed ones, so the flag is
            // 0 then, while a press or a drag carries MK_LBUTTON.
            const UINT nFlags = (pMouse->buttons() & Qt::LeftButton) ? MK_LBUTTON : 0;
            if (m_pDialog->HandlePageMouse(nMsg, nFlags, CPoint(pt.x, pt.y)))
                return true;
        }
        return QObject::eventFilter(pObject, pEvent);
    }

    // Sorts the engine's loading events: a finished page is read and reported as complete, a
    // failed one is reported as an error, and a start or stop tells the dialog nothing.
    void OnLoading(const QWebEngineLoadingInfo& info)
    {
        WatchPageMouse();
        const QWebEngineLoadingInfo::LoadStatus status = info.status();
        if (status == QWebEngineLoadingInfo::LoadStartedStatus)
            m_activeTag.clear(); // the new document reports its own focus
        if (status == QWebEngineLoadingInfo::LoadStartedStatus ||
            status == QWebEngineLoadingInfo::LoadStoppedStatus)
            return;
        const CString url = ToGbk(info.url().toString(QUrl::FullyEncoded));
        if (status == QWebEngineLoadingInfo::LoadFailedStatus)
        {
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
            {
                // The server answered with an error status: its page is shown, and is a document.
                QPointer<Impl> self(this);
                // The dialog gets the HTTP status itself here, such as 404, and not a mapped code.
                // Its handler may destroy this object, so self is tested before going on.
                m_pDialog->HandleNavigateError(url, info.errorCode());
                if (self)
                    ReadDocument(info.url());
                return;
            }
            if (info.errorCode() == -3) // aborted by another navigation or a stop
                return;
            m_pDialog->HandleNavigateError(url,
                                           MapDhtmlNetError(info.errorDomain(), info.errorCode()));
            return;
        }
        ReadDocument(info.url());
    }

    // Collects the names of the page's functions and the document's HTML, then reports the
    // document to the dialog. Both scripts run asynchronously, so the callbacks hold a QPointer
    // and do nothing once the host is gone.
    void ReadDocument(const QUrl& url)
    {
        QPointer<Impl> self(this);
        // The page's own global functions first (its world), then the document (ours): the
        // program knows what it may call once the document completed.
        m_pageFunctions.clear();
        m_page->runJavaScript("(function(){var r=[];try{var k=Object.keys(window);"
                              "for(var i=0;i<k.length&&r.length<2000;++i){try{"
                              "if(typeof window[k[i]]==='function')r.push(k[i]);}catch(e){}}}"
                              "catch(e){}return r;})()",
                              QWebEngineScript::MainWorld,
                              [self](const QVariant& names)
                              {
                                  if (!self)
                                      return;
                                  for (const QVariant& n : names.toList())
                                      self->m_pageFunctions.insert(n.toString().toStdString());
                              });
        m_page->runJavaScript("(function(){var a=document.getElementsByTagName('*');return "
                              "[a.length?a[0].innerHTML:'',"
                              "document.body?document.body.innerHTML:''];})()",
                              QWebEngineScript::ApplicationWorld,
                              [self, url](const QVariant& html)
                              {
                                  if (!self)
                                      return;
                                  // When the script returned no array the list is empty, and
                                  // value() then yields empty texts where at() would fail.
                                  const QVariantList parts = html.toList();
                                  self->m_pDialog->HandleDocumentComplete(
                                      ToGbk(url.toString(QUrl::FullyEncoded)),
                                      ToGbk(parts.value(0).toString()),
                                      ToGbk(parts.value(1).toString()));
                              });
    }

    CDHtmlDialog* m_pDialog;
    QString m_token;
    // Catcher and view belong to Qt's widget tree and can vanish with the dialog's widget, so they
    // are held by QPointer. The page is a child of this object and is deleted in the destructor,
    // so a plain pointer is enough for it.
    QPointer<DhtmlKeyCatcher> m_catcher;
    QPointer<QWebEngineView> m_view;
    QPointer<QWidget> m_mouseWatched;
    QWebEnginePage* m_page = nullptr;
    std::string m_activeTag;
    std::set<std::string> m_pageFunctions;

public:
    bool HasFunction(const std::string& name) const { return m_pageFunctions.count(name) != 0; }
    void ForwardTypingKeys(bool bOn)
    {
        if (m_catcher)
            m_catcher->SetTypingKeys(bOn);
    }
};

namespace
{
// A denied request makes the script's synchronous call fail, which the page sees as an exception.
void DhtmlDeny(QWebEngineUrlRequestJob* job)
{
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
}
void DhtmlReply(QWebEngineUrlRequestJob* job, const QByteArray& body)
{
    // The engine reads the answer after this function has returned. Making the job the buffer's
    // parent keeps the buffer alive that long and frees it with the job.
    auto* buffer = new QBuffer(job);
    buffer->setData(body);
    buffer->open(QIODevice::ReadOnly);
    job->reply("application/json", buffer);
}

// Finds the host by the token in the path and carries out the operation. A focus report needs only
// a valid token; everything else must also pass Trusts. An unknown operation, or one with the
// wrong number of path parts, is denied.
void DhtmlBridgeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    // "/<token>/hello", "/<token>/call/<name>?a=<arguments>", "/<token>/event/<id>/<event>"
    const QUrl url = job->requestUrl();
    // The path is split while still encoded, so a slash inside a name, sent as %2F, does not
    // create an extra part. The parts are decoded one by one afterwards.
    const QStringList parts = url.path(QUrl::FullyEncoded).split('/', Qt::SkipEmptyParts);
    auto it = parts.isEmpty() ? LiveHosts().end() : LiveHosts().find(parts[0]);
    if (it != LiveHosts().end() && parts.size() == 2 && parts[1] == "focus")
    {
        // The focus report of any page's own document (see kDhtmlFocusScript).
        it->second->SetActiveTag(QUrlQuery(url).queryItemValue("a", QUrl::FullyDecoded));
        DhtmlReply(job, "ok");
        return;
    }
    if (it == LiveHosts().end() || !it->second->Trusts(job->initiator()))
    {
        DhtmlDeny(job);
        return;
    }
    DHtmlHost::Impl* host = it->second;
    const QString op = parts.size() > 1 ? parts[1] : QString();
    if (op == "hello" && parts.size() == 2)
        DhtmlReply(job, "ok");
    else if (op == "call" && parts.size() == 3)
    {
        const QString name = QUrl::fromPercentEncoding(parts[2].toUtf8());
        const QString args = QUrlQuery(url).queryItemValue("a", QUrl::FullyDecoded);
        DhtmlReply(job, host->Call(name, args));
    }
    else if (op == "nav" && parts.size() == 2)
    {
        const QUrl to(QUrlQuery(url).queryItemValue("a", QUrl::FullyDecoded));
        // The script waits for this word: "go" makes it set the fragment itself, "stay" leaves the
        // page where it is.
        DhtmlReply(job, host->Dialog()->HandleBeforeNavigate(ToGbk(to.toString())) ? "stay" : "go");
    }
    else if (op == "event" && parts.size() == 4)
    {
        // Answered first: the handler may end the dialog and its page.
        DhtmlReply(job, "ok");
        const std::string id = QUrl::fromPercentEncoding(parts[2].toUtf8()).toStdString();
        const std::string event = parts[3].toStdString();
        // This has to be the last use of host, as it may no longer exist when the handler returns.
        host->Dialog()->HandleElementEvent(pelvar::Utf8ToGbk(id).c_str(), event.c_str());
    }
    else
        DhtmlDeny(job);
}
} // namespace

DHtmlHost::DHtmlHost(CDHtmlDialog* pDialog, const std::vector<std::string>& eventIds)
    : m_impl(std::make_unique<Impl>(pDialog, eventIds))
{
}
// Defined here and not in the header because unique_ptr needs the complete Impl to delete it.
DHtmlHost::~DHtmlHost() = default;
void DHtmlHost::Navigate(const char* pszGbk)
{
    m_impl->Navigate(pszGbk);
}
void DHtmlHost::SetClientSize(int cx, int cy)
{
    m_impl->SetClientSize(cx, cy);
}
bool DHtmlHost::RunScript(const char* pszUtf8Script, void (*pfnDone)(void*, const char*),
                          void* pCtx)
{
    return m_impl->RunScript(pszUtf8Script, pfnDone, pCtx);
}
bool DHtmlHost::SetBodyHtml(const char* pszGbk)
{
    return m_impl->SetBodyHtml(pszGbk);
}
bool DHtmlHost::CallFunction(const char* pszGbkName, const std::vector<std::string>& gbkArgs)
{
    return m_impl->CallFunction(pszGbkName, gbkArgs);
}
bool DHtmlHost::SendKey(unsigned vk)
{
    return m_impl->SendKey(vk);
}
// The reference points at the string the focus reports overwrite; copy it if the value is needed
// later. It is empty when no particular element has the focus.
const std::string& DHtmlHost::ActiveElementTag() const
{
    return m_impl->ActiveTag();
}
void DHtmlHost::ShowScrollBars(bool bShow)
{
    m_impl->ShowScrollBars(bShow);
}
// Answers from the list gathered by ReadDocument, so it is also false for functions the page
// defines after that list was taken.
bool DHtmlHost::HasPageFunction(const char* pszName) const
{
    return pszName && m_impl->HasFunction(pszName);
}
void DHtmlHost::ForwardTypingKeys(bool bOn)
{
    m_impl->ForwardTypingKeys(bOn);
}
bool DHtmlHost::SaveShot(const char* pszUtf8Path)
{
    return m_impl->SaveShot(pszUtf8Path);
}

} // namespace pelvar::web

// ---- CDHtmlDialog's process-wide settings ----
void CDHtmlDialog::AddTrustedOrigin(LPCTSTR lpszUrl)
{
    // Only the origin is stored, so adding any address of a site covers all of its pages. An
    // address without a host is ignored, and one already listed is not added again.
    const QString origin = pelvar::web::OriginOf(QUrl(pelvar::web::FromGbk(lpszUrl)));
    auto& origins = pelvar::web::TrustedOrigins();
    if (!origin.isEmpty() && std::find(origins.begin(), origins.end(), origin) == origins.end())
        origins.push_back(origin);
}

void CDHtmlDialog::ClearTrustedOrigins()
{
    pelvar::web::TrustedOrigins().clear();
}

void CDHtmlDialog::SetTrustedFolder(LPCTSTR lpszFolder)
{
    // A null or empty folder clears the setting, and ProgramFolder falls back to the executable's
    // folder.
    pelvar::web::TrustedFolder() = lpszFolder && *lpszFolder
                                       ? QString::fromStdString(pelvar::NativePath(lpszFolder))
                                       : QString();
}

BOOL CDHtmlDialog::IsTrustedUrl(LPCTSTR lpszUrl)
{
    return pelvar::web::IsTrustedQUrl(QUrl(pelvar::web::FromGbk(lpszUrl)));
}

CString CDHtmlDialog::GetUrlOrigin(LPCTSTR lpszUrl)
{
    return pelvar::web::ToGbk(pelvar::web::OriginOf(QUrl(pelvar::web::FromGbk(lpszUrl))));
}

// Tells whether a web view can be created in this process, without creating one: there must be a
// widget application, and the engine's helper program must be found.
BOOL CDHtmlDialog::CanStartWebView()
{
    // The cast fails for a plain QCoreApplication or when there is no application object at all;
    // the view is a widget and needs a QApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return FALSE;
    const char* env = std::getenv("QTWEBENGINEPROCESS_PATH");
    // A path given in the environment takes precedence over Qt's own folder for helper programs,
    // and an empty variable counts as unset. If the given path is wrong the answer is FALSE; Qt's
    // folder is not tried as a second choice.
    const QString helper = env && *env ? QString::fromLocal8Bit(env)
                                       : QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) +
                                             "/QtWebEngineProcess";
    const QFileInfo info(helper);
    return info.isFile() && info.isExecutable();
}
