// Dispatch maps: names found without case through the class and its bases, arguments converted
// to the member's own types (last argument first, as automation passes them), results typed by
// the member, and the errors a caller gets for a wrong name, count or type.
#include "platform/win/mfc/Dispatch.h"

#include "platform/win/base/TextCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class CDispatchBase : public CAutomationTarget
{
public:
    CDispatchBase() { EnableAutomation(); }
    long Twice(long n) { return 2 * n; }
    DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(CDispatchBase, CAutomationTarget)
DISP_FUNCTION(CDispatchBase, "Twice", Twice, VT_I4, VTS_I4)
END_DISPATCH_MAP()

class CDispatchDerived : public CDispatchBase
{
public:
    CString Join(LPCTSTR a, const CString& b, int n)
    {
        return CString(a) + "|" + b + "|" + CString(std::to_string(n).c_str());
    }
    BOOL IsPositive(double d) { return d > 0; }
    void Remember(const VARIANT& v) { remembered = v.vt; }
    VARTYPE remembered = VT_EMPTY;
    DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(CDispatchDerived, CDispatchBase)
DISP_FUNCTION(CDispatchDerived, "Join", Join, VT_BSTR, VTS_BSTR VTS_BSTR VTS_I4)
DISP_FUNCTION(CDispatchDerived, "IsPositive", IsPositive, VT_BOOL, VTS_R8)
DISP_FUNCTION(CDispatchDerived, "Remember", Remember, VT_EMPTY, VTS_VARIANT)
END_DISPATCH_MAP()

VARIANT TextArg(const char* gbk)
{
    VARIANT v;
    VariantInit(&v);
    const std::u16string w = pelvar::GbkToUtf16(gbk);
    v.vt = VT_BSTR;
    v.bstrVal =
        SysAllocStringLen(reinterpret_cast<const OLECHAR*>(w.data()), static_cast<UINT>(w.size()));
    return v;
}

VARIANT LongArg(LONG n)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// Calls a method by name with the arguments in reading order.
HRESULT CallByName(IDispatch* p, const char* name, std::vector<VARIANT> args, VARIANT* result)
{
    const std::u16string w = pelvar::GbkToUtf16(name);
    LPCOLESTR names[1] = {reinterpret_cast<LPCOLESTR>(w.c_str())};
    DISPID id = -1;
    static const IID kNull = {};
    HRESULT hr = p->GetIDsOfNames(kNull, names, 1, 0, &id);
    if (SUCCEEDED(hr))
    {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                          static_cast<UINT>(reversed.size()), 0};
        hr = p->Invoke(id, kNull, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
    }
    for (VARIANT& v : args)
        VariantClear(&v);
    return hr;
}

std::string ResultText(const VARIANT& v)
{
    EXPECT_EQ(v.vt, VT_BSTR);
    if (v.vt != VT_BSTR)
        return std::string();
    return pelvar::Utf16ToGbk(
        std::u16string(reinterpret_cast<const char16_t*>(v.bstrVal), SysStringLen(v.bstrVal)));
}

} // namespace

TEST(Dispatch, MethodsAnswerByNameWithTheirOwnTypes)
{
    CDispatchDerived target;
    IDispatch* p = target.GetIDispatch(FALSE);
    ASSERT_NE(p, nullptr);

    VARIANT r;
    VariantInit(&r);
    // The base class's method, its name in another case.
    ASSERT_EQ(CallByName(p, "twice", {LongArg(21)}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_I4);
    EXPECT_EQ(r.lVal, 42);

    // Texts arrive as GBK and go back as text; a number given as text is converted.
    ASSERT_EQ(CallByName(p, "Join", {TextArg("张三"), TextArg("李四"), TextArg("7")}, &r), S_OK);
    EXPECT_EQ(ResultText(r), "张三|李四|7");
    VariantClear(&r);

    // Numbers of another type are converted: an integer to a double, a double rounded (halves
    // to even) to an integer.
    ASSERT_EQ(CallByName(p, "IsPositive", {LongArg(-3)}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_BOOL);
    EXPECT_EQ(r.boolVal, VARIANT_FALSE);
    VARIANT half;
    VariantInit(&half);
    half.vt = VT_R8;
    half.dblVal = 2.5;
    ASSERT_EQ(CallByName(p, "Twice", {half}, &r), S_OK);
    EXPECT_EQ(r.lVal, 4);

    ASSERT_EQ(CallByName(p, "Remember", {TextArg("x")}, &r), S_OK);
    EXPECT_EQ(target.remembered, VT_BSTR);
    EXPECT_EQ(r.vt, VT_EMPTY);
}

TEST(Dispatch, WrongNameCountOrTypeIsRefused)
{
    CDispatchDerived target;
    IDispatch* p = target.GetIDispatch(FALSE);
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(CallByName(p, "Missing", {}, &r), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(CallByName(p, "Twice", {}, &r), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(CallByName(p, "Twice", {LongArg(1), LongArg(2)}, &r), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(CallByName(p, "Twice", {TextArg("not a number")}, &r), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(CallByName(p, "Twice", {TextArg("7x")}, &r), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(CallByName(p, "Twice", {TextArg("")}, &r), DISP_E_TYPEMISMATCH);
    VARIANT huge;
    VariantInit(&huge);
    huge.vt = VT_R8;
    huge.dblVal = 1e12;
    EXPECT_EQ(CallByName(p, "Twice", {huge}, &r), DISP_E_TYPEMISMATCH);
    // An id that names no method.
    static const IID kNull = {};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(p->Invoke(99, kNull, 0, DISPATCH_METHOD, &none, &r, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

TEST(Dispatch, NoDispatchUntilAutomationIsEnabled)
{
    class CQuiet : public CAutomationTarget
    {
    };
    CQuiet quiet;
    EXPECT_EQ(quiet.GetIDispatch(FALSE), nullptr);
    quiet.EnableAutomation();
    EXPECT_NE(quiet.GetIDispatch(FALSE), nullptr);
}
