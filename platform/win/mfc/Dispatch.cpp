/*
 * Lets script call C++ methods by name through IDispatch, and converts values between VARIANTs and
 * C++ types. A call arrives in two steps: GetIDsOfNames turns the name into an id through
 * FindDispEntry, then Invoke finds the entry for that id and runs its function. Ids are not stored
 * but recounted on each walk of the map chain, so both walks must visit entries in the same order.
 * The conversion functions at the end report failure by returning false.
 */
#include "platform/win/mfc/Dispatch.h"

#include "platform/win/base/TextCodec.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Folds only A to Z, so the result does not depend on the locale, and bytes outside ASCII must
// match exactly.
bool DispatchNameEqual(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // At least one string has ended here, and they are equal only if both have: "Twice" against
    // "Twice2" compares the terminator with '2' and fails.
    return *a == *b;
}
} // namespace

// The IDispatch of an automation target: ids are positions in the chain of maps, counted
// from 1 over the class's own map first.
class CAutomationTarget::XDispatch : public IDispatch
{
public:
    explicit XDispatch(CAutomationTarget* pOwner) : m_pOwner(pOwner) {}
    virtual ~XDispatch() = default;

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch)
        {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_nRefs; }
    // Stops at 1 and never deletes, because the owning target destroys this object in its own
    // destructor.
    ULONG Release() override { return m_nRefs > 1 ? --m_nRefs : 1; }
    HRESULT GetTypeInfoCount(UINT* pctinfo) override
    {
        if (pctinfo)
            *pctinfo = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override
    {
        if (ppTInfo)
            *ppTInfo = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPCOLESTR* rgszNames, UINT cNames, LCID,
                          DISPID* rgDispId) override
    {
        if (!rgszNames || !rgDispId)
            return E_POINTER;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < cNames; ++i)
        {
            // Only the first name is the member; the others would be argument names. Each of those
            // keeps -1 and makes the whole call return DISP_E_UNKNOWNNAME, even when the member
            // itself was found.
            rgDispId[i] = -1;
            if (i > 0)
            {
                hr = DISP_E_UNKNOWNNAME; // named arguments are not supported
                continue;
            }
            std::u16string name;
            for (const OLECHAR* p = rgszNames[i]; p && *p; ++p)
                name.push_back(static_cast<char16_t>(*p));
            const std::string ascii = pelvar::Utf16ToGbk(name);
            DISPID id = -1;
            if (!m_pOwner->FindDispEntry(ascii.c_str(), &id))
                hr = DISP_E_UNKNOWNNAME;
            rgDispId[i] = id;
        }
        return hr;
    }
    HRESULT Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO*, UINT*) override
    {
        // Tests a single bit, so a call flagged as both method and property get still passes,
        // while a pure property get or put is refused.
        if (!(wFlags & DISPATCH_METHOD))
            return DISP_E_MEMBERNOTFOUND;
        const AFX_DISPMAP_ENTRY* pEntry = EntryOfId(dispIdMember);
        if (!pEntry)
            return DISP_E_MEMBERNOTFOUND;
        // Stands in for a null parameter block, so the entry's function sees an argument count of
        // 0 and not a null pointer.
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        return pEntry->pfnInvoke(m_pOwner, pDispParams ? pDispParams : &none, pVarResult);
    }

private:
    // Counts exactly as FindDispEntry does. With two entries in the class's own map and one in its
    // base, id 3 is the base's entry; ids past the end give null.
    const AFX_DISPMAP_ENTRY* EntryOfId(DISPID id) const
    {
        if (id < 1)
            return nullptr;
        DISPID n = 0;
        for (const AFX_DISPMAP* pMap = m_pOwner->GetDispatchMap(); pMap;
             pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr)
        {
            for (const AFX_DISPMAP_ENTRY* e = pMap->lpEntries; e && e->lpszName; ++e)
                if (++n == id)
                    return e;
        }
        return nullptr;
    }

    CAutomationTarget* m_pOwner;
    ULONG m_nRefs = 1;
};

// XDispatch only stores the pointer here; it asks for the map later, when the virtual
// GetDispatchMap reaches the derived class.
CAutomationTarget::CAutomationTarget() : m_pDispatch(new XDispatch(this)) {}

CAutomationTarget::~CAutomationTarget()
{
    // Happens whatever the reference count is, so an interface pointer must not be used once its
    // target is gone.
    delete m_pDispatch;
}

IDispatch* CAutomationTarget::GetIDispatch(BOOL bAddRef)
{
    if (!m_bAutomation)
        return nullptr;
    if (bAddRef)
        m_pDispatch->AddRef();
    return m_pDispatch;
}

// The root of each chain: its only entry is the terminator, and its null base getter ends the
// walks.
const AFX_DISPMAP* CAutomationTarget::GetThisDispatchMap()
{
    static const AFX_DISPMAP_ENTRY entries[] = {{nullptr, nullptr}};
    static const AFX_DISPMAP map = {nullptr, entries};
    return &map;
}

const AFX_DISPMAP* CAutomationTarget::GetDispatchMap() const
{
    return GetThisDispatchMap();
}

// The class's own map is searched first, so its method hides a base method of the same name. The
// hidden entry still takes up an id.
const AFX_DISPMAP_ENTRY* CAutomationTarget::FindDispEntry(const char* pszName,
                                                          DISPID* pDispId) const
{
    if (!pszName)
        return nullptr;
    DISPID n = 0;
    for (const AFX_DISPMAP* pMap = GetDispatchMap(); pMap;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr)
    {
        for (const AFX_DISPMAP_ENTRY* e = pMap->lpEntries; e && e->lpszName; ++e)
        {
            ++n;
            if (DispatchNameEqual(e->lpszName, pszName))
            {
                if (pDispId)
                    *pDispId = n;
                return e;
            }
        }
    }
    return nullptr;
}

namespace pelvar::afx
{
bool VariantToGbk(const VARIANT& v, CString& strOut)
{
    if (v.vt == VT_BSTR)
    {
        // SysStringLen supplies the length, and a null BSTR counts as empty text.
        std::u16string text;
        if (v.bstrVal)
            text.assign(reinterpret_cast<const char16_t*>(v.bstrVal), SysStringLen(v.bstrVal));
        strOut = pelvar::Utf16ToGbk(text).c_str();
        return true;
    }
    if (v.vt == VT_EMPTY || v.vt == VT_NULL)
    {
        strOut.Empty();
        return true;
    }
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, &v, 0, VT_BSTR)))
        return false;
    // The converted value is a VT_BSTR, so this call takes the first branch and the recursion ends
    // there. The temporary is cleared afterwards whatever the outcome.
    const bool ok = VariantToGbk(converted, strOut);
    VariantClear(&converted);
    return ok;
}

namespace
{
// A number of any numeric, boolean or text variant, as automation converts arguments.
bool DispatchNumberOf(const VARIANT& v, double& dOut)
{
    // VT_NULL has no case and is refused, though VariantToGbk accepts it as empty text; VT_EMPTY
    // counts as 0.
    switch (v.vt)
    {
    case VT_EMPTY:
        dOut = 0;
        return true;
    case VT_BOOL:
        // Automation's true is -1, not 1, and that value carries over into numbers.
        dOut = v.boolVal != VARIANT_FALSE ? -1 : 0;
        return true;
    case VT_I1:
        dOut = v.cVal;
        return true;
    case VT_UI1:
        dOut = v.bVal;
        return true;
    case VT_I2:
        dOut = v.iVal;
        return true;
    case VT_UI2:
        dOut = v.uiVal;
        return true;
    case VT_I4:
        dOut = v.lVal;
        return true;
    case VT_INT:
        dOut = v.intVal;
        return true;
    case VT_UI4:
        dOut = v.ulVal;
        return true;
    case VT_UINT:
        dOut = v.uintVal;
        return true;
    case VT_I8:
        // A double holds integers exactly only up to 2^53, so larger 64-bit values may be rounded
        // here.
        dOut = static_cast<double>(v.llVal);
        return true;
    case VT_UI8:
        dOut = static_cast<double>(v.ullVal);
        return true;
    case VT_R4:
        dOut = v.fltVal;
        return true;
    case VT_R8:
        dOut = v.dblVal;
        return true;
    case VT_BSTR:
    {
        CString strText;
        if (!VariantToGbk(v, strText))
            return false;
        strText.Trim();
        if (strText.IsEmpty())
            return false;
        const char* psz = strText;
        char* pEnd = nullptr;
        const double d = std::strtod(psz, &pEnd);
        // The whole text must be one finite number: " 1e3 " is trimmed and gives 1000, "12px"
        // stops strtod at 'p' and fails, and "inf" parses but is refused.
        if (!pEnd || *pEnd != '\0' || !std::isfinite(d))
            return false;
        dOut = d;
        return true;
    }
    default:
        return false;
    }
}
} // namespace

bool VariantToLong(const VARIANT& v, long& nOut)
{
    double d = 0;
    if (!DispatchNumberOf(v, d))
        return false;
    // Rounded to the nearest, halves to even, as automation does; outside 32 bits refused.
    d = std::nearbyint(d);
    // The limits apply after rounding: 2147483647.4 becomes 2147483647 and passes, while
    // 2147483647.5 rounds to 2147483648 and is refused. On refusal nOut is left untouched.
    if (d < -2147483648.0 || d > 2147483647.0)
        return false;
    nOut = static_cast<long>(d);
    return true;
}

bool VariantToDouble(const VARIANT& v, double& dOut)
{
    return DispatchNumberOf(v, dOut);
}

// VariantInit does not release earlier contents, so pResult must not own anything on entry. The
// new BSTR belongs to whoever receives the variant.
void SetVariantText(VARIANT* pResult, const CString& strGbk)
{
    VariantInit(pResult);
    const std::u16string text = pelvar::GbkToUtf16(std::string_view(strGbk, strGbk.GetLength()));
    pResult->vt = VT_BSTR;
    pResult->bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                         static_cast<UINT>(text.size()));
}
} // namespace pelvar::afx
