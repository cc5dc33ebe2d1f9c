/*
 * Keeps, for each thread, two tables from GDI handle to C++ wrapper: permanent for objects that
 * took a handle through Attach, temporary for wrappers that FromHandle makes on demand. The Create
 * calls end in Attach, and destruction runs DeleteObject and then Detach, which unmaps the handle
 * before GDI frees it. A pointer to a temporary wrapper stops being valid at DeleteTempMap or at
 * an Attach of the same handle.
 */
#include "platform/win/gdi/GdiObject.h"

#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/win/gdi/Dc.h"

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNCREATE(CPen, CGdiObject)
IMPLEMENT_DYNCREATE(CBrush, CGdiObject)
IMPLEMENT_DYNCREATE(CFont, CGdiObject)
IMPLEMENT_DYNCREATE(CBitmap, CGdiObject)
IMPLEMENT_DYNCREATE(CRgn, CGdiObject)

namespace
{

struct GdiMaps
{
    std::unordered_map<HGDIOBJ, CGdiObject*> permanent;
    std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> temporary;
};

GdiMaps& GdiHandleMaps()
{
    thread_local GdiMaps maps;
    return maps;
}

std::unique_ptr<CGdiObject> MakeTemp(HGDIOBJ h)
{
    // The class has to match the handle's type, because the typed FromHandle methods downcast the
    // result with static_cast.
    switch (::GetObjectType(h))
    {
    case OBJ_PEN:
    case OBJ_EXTPEN:
        return std::make_unique<CPen>();
    case OBJ_BRUSH:
        return std::make_unique<CBrush>();
    case OBJ_FONT:
        return std::make_unique<CFont>();
    case OBJ_BITMAP:
        return std::make_unique<CBitmap>();
    case OBJ_REGION:
        return std::make_unique<CRgn>();
    }
    return std::make_unique<CGdiObject>();
}

} // namespace

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

HGDIOBJ CGdiObject::SafeHandle(const CGdiObject* p)
{
    return p ? p->m_hObject : nullptr;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject)
{
    if (!hObject)
        return nullptr;
    GdiMaps& m = GdiHandleMaps();
    // Permanent wrappers are looked up first, so an attached handle leads back to the object that
    // owns it.
    auto p = m.permanent.find(hObject);
    if (p != m.permanent.end())
        return p->second;
    auto t = m.temporary.find(hObject);
    if (t != m.temporary.end())
        return t->second.get();
    std::unique_ptr<CGdiObject> obj = MakeTemp(hObject);
    obj->m_hObject = hObject;
    CGdiObject* raw = obj.get();
    m.temporary.emplace(hObject, std::move(obj));
    return raw;
}

void CGdiObject::DeleteTempMap()
{
    GdiMaps& m = GdiHandleMaps();
    for (auto& kv : m.temporary)
        kv.second->m_hObject = nullptr; // temporaries never own their handle
    m.temporary.clear();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (!hObject)
        return FALSE;
    GdiMaps& m = GdiHandleMaps();
    auto t = m.temporary.find(hObject);
    if (t != m.temporary.end())
    {
        // Cleared before the erase, or the temporary's destructor would delete the very handle
        // being attached.
        t->second->m_hObject = nullptr;
        m.temporary.erase(t);
    }
    m.permanent[hObject] = this;
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    if (h)
    {
        GdiMaps& m = GdiHandleMaps();
        auto it = m.permanent.find(h);
        // Two objects can hold one stock handle; only the one the map names may remove the entry.
        if (it != m.permanent.end() && it->second == this)
            m.permanent.erase(it);
    }
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Detach empties the object first, so a second call finds null and returns FALSE.
    return ::DeleteObject(Detach());
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap)
{
    return Attach(::CreatePatternBrush(static_cast<HBITMAP>(CGdiObject::SafeHandle(pBitmap))));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC)
{
    // Zero-filled, so the face name stays terminated even when strncpy copies the full LF_FACESIZE
    // - 1 characters.
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = nPointSize;
    if (lpszFaceName)
        std::strncpy(lf.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC*)
{
    // Works on a copy, since the caller's LOGFONT is const. A height of 90 gives (8640 + 360) /
    // 720 = 12 and is stored as -12; the sign of the input does not matter.
    LOGFONT lf = *lpLogFont;
    // Tenths of a point at 96 dpi, rounded as GDI does.
    lf.lfHeight = -((std::abs(lf.lfHeight) * 96 + 360) / 720);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return Attach(::CreateCompatibleBitmap(CDC::SafeHdc(pDC), nWidth, nHeight));
}
