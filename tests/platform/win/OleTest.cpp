/*
 * Exercises the BSTR and VARIANT functions and the interface id comparison declared in Ole.h. The
 * tests build variants by hand, pass them through VariantCopy, VariantChangeType and VariantClear,
 * then look at the type tag, the text and the return code. Ownership is the common thread: a
 * variant owns its text or one interface reference until it is cleared, so overwriting its fields
 * directly is done only when it owns nothing. Counted makes the reference part of that visible.
 */
#include "platform/win/kernel/Ole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

// A COM object that counts its references, to see copies and clears keep them straight.
struct Counted : IDispatch
{
    // Starts at 1 for the object's owner, the test itself. Release only counts down and deletes
    // nothing, so the object can live on the stack.
    ULONG refs = 1;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPCOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
};

// Takes the length from the BSTR rather than from the first NUL, so embedded NULs would show up in
// a comparison. The variant must hold VT_BSTR.
std::u16string Text(const VARIANT& v)
{
    return std::u16string(v.bstrVal, SysStringLen(v.bstrVal));
}

} // namespace

TEST(Ole, BstrKeepsItsLengthAndEmbeddedNuls)
{
    // The three characters are 'a', NUL and 'b'. Index 3 is therefore the terminator that the
    // allocation adds beyond the counted length.
    BSTR b = SysAllocStringLen(u"a\0b", 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(b[3], u'\0');
    SysFreeString(b);
    b = SysAllocString(u"涨停");
    EXPECT_EQ(SysStringLen(b), 2u);
    SysFreeString(b);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    b = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(SysStringLen(b), 4u);
    EXPECT_EQ(b[0], u'\0');
    SysFreeString(b);
}

TEST(Ole, CopyDuplicatesTextsAndReferencesInterfaces)
{
    VARIANT src, dst;
    VariantInit(&src);
    VariantInit(&dst);
    src.vt = VT_BSTR;
    src.bstrVal = SysAllocString(u"600000");
    ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
    EXPECT_NE(dst.bstrVal, src.bstrVal);
    EXPECT_EQ(Text(dst), u"600000");

    Counted object;
    VARIANT disp;
    VariantInit(&disp);
    disp.vt = VT_DISPATCH;
    disp.pdispVal = &object;
    // dst still owns its copy of "600000" here, so the copy has to release that text before taking
    // a reference on the object, which raises refs from 1 to 2.
    ASSERT_EQ(VariantCopy(&dst, &disp), S_OK) << "the old text is freed";
    EXPECT_EQ(object.refs, 2u);
    EXPECT_EQ(VariantClear(&dst), S_OK);
    EXPECT_EQ(object.refs, 1u);
    EXPECT_EQ(dst.vt, VT_EMPTY);

    VARIANT bad;
    VariantInit(&bad);
    bad.vt = VT_ARRAY | VT_I4;
    // dst was cleared just above and owns nothing, so its fields can be set directly without
    // losing a text or a reference.
    dst.vt = VT_I4;
    dst.lVal = 7;
    EXPECT_EQ(VariantCopy(&dst, &bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(dst.vt, VT_I4) << "a failed copy leaves the destination";
    EXPECT_EQ(dst.lVal, 7);
    VariantClear(&src);
}

TEST(Ole, ChangeTypeToText)
{
    struct Case
    {
        VARTYPE vt;
        double number;
        USHORT flags;
        std::u16string want;
    };
    // A double holds every number here exactly as its type needs it, including 4000000000 and
    // -9000000000, which do not fit a LONG. Dates count days from 30 December 1899 with the time
    // as a fraction, so 46370.5 is noon on 14 December 2026, and a whole number prints no time.
    const Case cases[] = {
        {VT_EMPTY, 0, 0, u""},
        {VT_I4, -42, 0, u"-42"},
        {VT_I2, 7, 0, u"7"},
        {VT_UI4, 4000000000.0, 0, u"4000000000"},
        {VT_I8, -9000000000.0, 0, u"-9000000000"},
        {VT_R8, 0.1, 0, u"0.1"},
        {VT_R8, 1234567.25, 0, u"1234567.25"},
        {VT_R8, 1e20, 0, u"1E+20"},
        {VT_R4, 2.5, 0, u"2.5"},
        {VT_BOOL, 1, 0, u"-1"},
        {VT_BOOL, 0, 0, u"0"},
        {VT_BOOL, 1, VARIANT_ALPHABOOL, u"True"},
        {VT_DATE, 46370.5, 0, u"2026/12/14 12:00:00"},
        {VT_DATE, 46370.0, 0, u"2026/12/14"},
    };
    for (const Case& c : cases)
    {
        VARIANT v, out;
        VariantInit(&v);
        VariantInit(&out);
        v.vt = c.vt;
        switch (c.vt)
        {
        case VT_I4:
            v.lVal = static_cast<LONG>(c.number);
            break;
        case VT_I2:
            v.iVal = static_cast<SHORT>(c.number);
            break;
        case VT_UI4:
            v.ulVal = static_cast<ULONG>(c.number);
            break;
        case VT_I8:
            v.llVal = static_cast<LONGLONG>(c.number);
            break;
        case VT_R8:
            v.dblVal = c.number;
            break;
        case VT_R4:
            v.fltVal = static_cast<FLOAT>(c.number);
            break;
        case VT_BOOL:
            // VARIANT_TRUE is -1, which is why true turns into "-1" unless VARIANT_ALPHABOOL asks
            // for a word.
            v.boolVal = c.number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_DATE:
            v.date = c.number;
            break;
        default:
            break;
        }
        ASSERT_EQ(VariantChangeType(&out, &v, c.flags, VT_BSTR), S_OK) << c.vt;
        EXPECT_EQ(out.vt, VT_BSTR);
        EXPECT_TRUE(Text(out) == c.want) << "type " << c.vt << " value " << c.number;
        VariantClear(&out);
    }

    // In place, and the failures.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 5;
    // Source and destination are the same variant, so the number must be read before the text
    // takes its place.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
    EXPECT_TRUE(Text(v) == u"5");
    VariantClear(&v);
    v.vt = VT_NULL;
    EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    v.vt = VT_I4;
    // Even a plain number is refused when the target is VT_R8, and the code differs from the one
    // for the unknown type 0x99 below.
    EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_R8), DISP_E_TYPEMISMATCH);
    v.vt = 0x99;
    EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), DISP_E_BADVARTYPE);
    v.vt = VT_R8;
    v.dblVal = std::nan("");
    VARIANT out;
    VariantInit(&out);
    // Only success is required for a NaN; the text it gives is left open.
    EXPECT_EQ(VariantChangeType(&out, &v, 0, VT_BSTR), S_OK);
    VariantClear(&out);
}

TEST(Ole, InterfaceIdsCompareByValue)
{
    // The copy has its own address, so a comparison of pointers would fail here.
    const IID copy = IID_IDropTarget;
    EXPECT_TRUE(IsEqualIID(copy, IID_IDropTarget));
    EXPECT_FALSE(IsEqualIID(IID_IUnknown, IID_IDropTarget));
    EXPECT_FALSE(IsEqualIID(IID_IDispatch, IID_IUnknown));
}
