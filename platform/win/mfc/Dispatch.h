#pragma once
// Automation of the program's own objects: a dispatch map names the methods that script may
// call (DISP_FUNCTION), and GetIDispatch hands out an IDispatch that calls them by name. This
// is what a web page's window.external reaches (platform/web/DHtmlDialog.h).
//
//   class CMyHost : public CDialog, public CAutomationTarget {
//       long Twice(long n) { return 2 * n; }
//       DECLARE_DISPATCH_MAP()
//   };
//   BEGIN_DISPATCH_MAP(CMyHost, CAutomationTarget)
//       DISP_FUNCTION(CMyHost, "Twice", Twice, VT_I4, VTS_I4)
//   END_DISPATCH_MAP()
//
// The argument and result conversions follow the member's own C++ types (the VTS_ list is kept
// for the reader): texts (LPCTSTR, CString) arrive as GBK, numbers are converted as
// VariantChangeType does, VARIANT arguments come as they are. A BSTR result is handed over to
// the caller, which frees it.
#include "platform/win/kernel/Ole.h"
#include "platform/win/base/String.h"

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000EL)

// Parameter lists as MFC writes them (documentation only here).
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_PVARIANT "\x4C"

class CAutomationTarget;

struct AFX_DISPMAP_ENTRY
{
    const char* lpszName; // the name script calls (ASCII)
    HRESULT (*pfnInvoke)(CAutomationTarget* pTarget, DISPPARAMS* pParams, VARIANT* pResult);
};

struct AFX_DISPMAP
{
    const AFX_DISPMAP* (*pfnGetBaseMap)();
    const AFX_DISPMAP_ENTRY* lpEntries;
};

class CAutomationTarget
{
public:
    CAutomationTarget();
    virtual ~CAutomationTarget();
    CAutomationTarget(const CAutomationTarget&) = delete;
    CAutomationTarget& operator=(const CAutomationTarget&) = delete;

    // Until called, GetIDispatch answers null.
    void EnableAutomation() { m_bAutomation = TRUE; }
    BOOL IsAutomationEnabled() const { return m_bAutomation; }
    // The object's IDispatch; the object owns it (the count is kept for the callers' sake
    // only), so it lives as long as the object.
    IDispatch* GetIDispatch(BOOL bAddRef);

    // The entry of a method by name (ASCII, case ignored as automation does), searching the
    // class's map and then its bases'; null when none.
    const AFX_DISPMAP_ENTRY* FindDispEntry(const char* pszName, DISPID* pDispId = nullptr) const;

protected:
    static const AFX_DISPMAP* GetThisDispatchMap();
    virtual const AFX_DISPMAP* GetDispatchMap() const;

private:
    class XDispatch;
    XDispatch* m_pDispatch;
    BOOL m_bAutomation = FALSE;
};

#define DECLARE_DISPATCH_MAP()                                                                     \
protected:                                                                                         \
    static const AFX_DISPMAP* GetThisDispatchMap();                                                \
    const AFX_DISPMAP* GetDispatchMap() const override;

#define BEGIN_DISPATCH_MAP(theClass, baseClass)                                                    \
    const AFX_DISPMAP* theClass::GetDispatchMap() const                                            \
    {                                                                                              \
        return GetThisDispatchMap();                                                               \
    }                                                                                              \
    const AFX_DISPMAP* theClass::GetThisDispatchMap()                                              \
    {                                                                                              \
        typedef baseClass TheDispBaseClass;                                                        \
        static const AFX_DISPMAP_ENTRY dispEntries[] = {

#define DISP_FUNCTION(theClass, szExternalName, pfnMember, vtRetVal, vtsParams)                    \
    {szExternalName, &::pelvar::afx::DispInvoke<&theClass::pfnMember, vtRetVal>},

#define END_DISPATCH_MAP()                                                                         \
    {                                                                                              \
        nullptr, nullptr                                                                           \
    }                                                                                              \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_DISPMAP dispMap = {&TheDispBaseClass::GetThisDispatchMap, dispEntries};       \
    return &dispMap;                                                                               \
    }

namespace pelvar::afx
{
// ---- argument conversions ----
// A VARIANT as GBK text: a BSTR converted, other types through VariantChangeType; false when
// it has no text form.
bool VariantToGbk(const VARIANT& v, CString& strOut);
bool VariantToLong(const VARIANT& v, long& nOut);
bool VariantToDouble(const VARIANT& v, double& dOut);
void SetVariantText(VARIANT* pResult, const CString& strGbk);

template <class T> struct DispArg;
template <> struct DispArg<LPCTSTR>
{
    CString text;
    bool Load(const VARIANT& v) { return VariantToGbk(v, text); }
    LPCTSTR Get() const { return text; }
};
template <> struct DispArg<CString> : DispArg<LPCTSTR>
{
    CString Get() const { return text; }
};
template <> struct DispArg<const CString&> : DispArg<CString>
{
    const CString& Get() const { return text; }
};
template <class N>
requires std::is_integral_v<N>
struct DispArg<N>
{
    long n = 0;
    bool Load(const VARIANT& v) { return VariantToLong(v, n); }
    N Get() const { return static_cast<N>(n); }
};
template <class F>
requires std::is_floating_point_v<F>
struct DispArg<F>
{
    double d = 0;
    bool Load(const VARIANT& v) { return VariantToDouble(v, d); }
    F Get() const { return static_cast<F>(d); }
};
template <> struct DispArg<const VARIANT&>
{
    const VARIANT* p = nullptr;
    bool Load(const VARIANT& v)
    {
        p = &v;
        return true;
    }
    const VARIANT& Get() const { return *p; }
};
template <> struct DispArg<VARIANT*>
{
    VARIANT* p = nullptr;
    bool Load(const VARIANT& v)
    {
        p = const_cast<VARIANT*>(&v);
        return true;
    }
    VARIANT* Get() const { return p; }
};
template <> struct DispArg<const VARIANT*> : DispArg<VARIANT*>
{
};

// ---- results ----
template <class R> void SetDispResult(R&& r, VARTYPE vt, VARIANT* pResult)
{
    using T = std::remove_cvref_t<R>;
    if (!pResult)
    {
        if constexpr (std::is_same_v<T, BSTR>)
            SysFreeString(r);
        else if constexpr (std::is_same_v<T, VARIANT>)
            VariantClear(&r);
        return;
    }
    VariantInit(pResult);
    if constexpr (std::is_same_v<T, BSTR>)
    {
        pResult->vt = VT_BSTR;
        pResult->bstrVal = r;
    }
    else if constexpr (std::is_same_v<T, CString>)
        SetVariantText(pResult, r);
    else if constexpr (std::is_same_v<T, VARIANT>)
        *pResult = r; // handed over
    else if constexpr (std::is_floating_point_v<T>)
    {
        pResult->vt = VT_R8;
        pResult->dblVal = static_cast<double>(r);
    }
    else if constexpr (std::is_integral_v<T>)
    {
        if (vt == VT_BOOL)
        {
            pResult->vt = VT_BOOL;
            pResult->boolVal = r ? VARIANT_TRUE : VARIANT_FALSE;
        }
        else
        {
            pResult->vt = VT_I4;
            pResult->lVal = static_cast<LONG>(r);
        }
    }
    else
        static_assert(sizeof(T) == 0, "unsupported automation result type");
}

template <class T> struct DispMember;
template <class C, class R, class... A> struct DispMember<R (C::*)(A...)>
{
    using Class = C;
    using Result = R;
    using Args = std::tuple<A...>;
};

template <class Tuple, class Holders, std::size_t... I>
bool LoadDispArgs(Holders& holders, DISPPARAMS* p, std::index_sequence<I...>)
{
    // Automation passes the arguments last first.
    const UINT n = p->cArgs;
    return (std::get<I>(holders).Load(p->rgvarg[n - 1 - I]) && ...);
}

template <auto Pmf, VARTYPE Vt>
HRESULT DispInvoke(CAutomationTarget* pTarget, DISPPARAMS* pParams, VARIANT* pResult)
{
    using M = DispMember<decltype(Pmf)>;
    using Args = typename M::Args;
    constexpr std::size_t N = std::tuple_size_v<Args>;
    auto* pObject = dynamic_cast<typename M::Class*>(pTarget);
    if (!pObject)
        return E_FAIL;
    const UINT nGiven = pParams ? pParams->cArgs : 0;
    if (nGiven != N)
        return DISP_E_BADPARAMCOUNT;
    return [&]<std::size_t... I>(std::index_sequence<I...> seq)->HRESULT
    {
        (void)seq;
        std::tuple<DispArg<std::tuple_element_t<I, Args>>...> holders;
        if constexpr (N > 0)
        {
            if (!LoadDispArgs<Args>(holders, pParams, seq))
                return DISP_E_TYPEMISMATCH;
        }
        if constexpr (std::is_void_v<typename M::Result>)
        {
            (pObject->*Pmf)(std::get<I>(holders).Get()...);
            if (pResult)
                VariantInit(pResult);
        }
        else
            SetDispResult((pObject->*Pmf)(std::get<I>(holders).Get()...), Vt, pResult);
        return S_OK;
    }
    (std::make_index_sequence<N>{});
}
} // namespace pelvar::afx
