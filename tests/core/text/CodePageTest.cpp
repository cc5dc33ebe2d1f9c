/*
 * Checks the text conversions between GBK, UTF-8 and UTF-16, along with three pieces of Windows
 * plumbing: VARIANT to text, a drop target that accepts nothing, and XML held in resources.
 * Chinese literals here are GBK bytes, so the cases that go through the ANSI code page need it to
 * be GBK. Failure is reported in different ways: ConvertCodePage returns false, VariantToString
 * throws _com_error, and LoadXmlResource returns -1.
 */
#include "core/text/CodePage.h"
#include "core/base/DisabledDropTarget.h"
#include "platform/win/kernel/Ole.h"
#include "platform/win/base/TextCodec.h"
#include "platform/win/user/WinUser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tinyxml.h>

TEST(CodePageTest, ConvertCodePageRoundTripsAndRefusesBadBytes)
{
    CString text = "浦发银行 600000";
    ASSERT_TRUE(ConvertCodePage(text, CP_ACP, CP_UTF8));
    EXPECT_EQ(CString("\xE6\xB5\xA6\xE5\x8F\x91\xE9\x93\xB6\xE8\xA1\x8C 600000"), text);
    ASSERT_TRUE(ConvertCodePage(text, CP_UTF8, CP_ACP));
    EXPECT_EQ(CString("浦发银行 600000"), text);

    // 0xFF and 0xFE cannot occur in UTF-8. The conversion works in place, so a refusal has to
    // leave the caller's text as it was.
    CString bad = "ok\xFF\xFE";
    EXPECT_FALSE(ConvertCodePage(bad, CP_UTF8, CP_ACP));
    EXPECT_EQ(CString("ok\xFF\xFE"), bad);
    CString empty;
    // False covers empty text too, so a caller cannot read it as proof of bad bytes.
    EXPECT_FALSE(ConvertCodePage(empty, CP_ACP, CP_UTF8));
    CString unknown = "abc";
    // The code page pair is refused even though "abc" is plain ASCII and would need no change.
    EXPECT_FALSE(ConvertCodePage(unknown, 1252, CP_UTF8));
    EXPECT_EQ(CString("abc"), unknown);
}

TEST(CodePageTest, Utf8NamesOfXmlElements)
{
    TiXmlDocument doc;
    doc.Parse("<a name=\"\xE6\xB5\xA6\xE5\x8F\x91\"/>");
    EXPECT_EQ(CString("浦发"), GetNameAttribute(doc.RootElement()));
    TiXmlDocument none;
    none.Parse("<a id=\"1\"/>");
    EXPECT_EQ(CString(), GetNameAttribute(none.RootElement()));
    // A null element gives an empty name, so the root of a document without elements can be passed
    // straight in.
    EXPECT_EQ(CString(), GetNameAttribute(nullptr));
    // Unlike ConvertCodePage, this conversion puts a question mark for the bad byte and keeps the
    // rest.
    EXPECT_EQ(CString("A?"), Utf8ToAnsi("A\xFF"));
}

TEST(CodePageTest, UnescapeUnicode)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},
        {"\\u6d66\\u53d1\\u94f6\\u884c", "浦发银行"},
        {"name:\\u5F20\\u4e09!", "name:张三!"},
        {"a\\nb\\tc\\rd\\be\\ff", "a\nb\tc\rd\be\ff"},
        {"C:\\path\\x", "C:\\path\\x"}, // other escapes keep the backslash
        {"\\u12", "\\u12"},             // too short for an escape
        {"\\u0041G", "AG"},
        {"\\u004G!", "\x04!"},    // hexadecimal as far as it goes
        {"浦发\\u0041", "浦发A"}, // GBK bytes pass through unchanged
        {"\\ud83d\\ude00", "?"},  // a character GBK lacks
        {"end\\", "end\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.out), UnescapeUnicode(c.in)) << c.in;
}

TEST(CodePageTest, VariantToStringGivesAnsiTextOrRaisesTheComError)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    // The string belongs to v until VariantClear frees it, which also resets the type so that v
    // can be reused below.
    v.bstrVal = SysAllocString(u"浦发银行");
    EXPECT_EQ(VariantToString(v), "浦发银行");
    EXPECT_EQ(v.vt, VT_BSTR) << "the value itself is not changed";
    VariantClear(&v);

    v.vt = VT_I4;
    v.lVal = 600000;
    EXPECT_EQ(VariantToString(v), "600000");
    v.vt = VT_EMPTY;
    EXPECT_EQ(VariantToString(v), "");

    for (const VARTYPE bad :
         {static_cast<VARTYPE>(VT_ARRAY | VT_I4), static_cast<VARTYPE>(VT_NULL)})
    {
        // The type changes but the union still holds 600000, which is no array pointer, so the
        // refusal has to come from the type alone.
        v.vt = bad;
        try
        {
            VariantToString(v);
            ADD_FAILURE() << "no error for type " << bad;
        }
        catch (const _com_error& e)
        {
            EXPECT_EQ(e.Error(), bad == VT_NULL ? DISP_E_TYPEMISMATCH : DISP_E_BADVARTYPE);
        }
    }
}

TEST(CodePageTest, DisabledDropTargetRefusesEveryDrop)
{
    CDisabledDropTarget target;
    void* p = nullptr;
    EXPECT_EQ(target.QueryInterface(IID_IDropTarget, &p), S_OK);
    EXPECT_EQ(p, static_cast<IDropTarget*>(&target));
    EXPECT_EQ(target.QueryInterface(IID_IUnknown, &p), S_OK);
    // p still holds the pointer from the previous query, so the null seen next must have been
    // written by the failing call.
    EXPECT_EQ(target.QueryInterface(IID_IDispatch, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    // Both calls return 1 because references are not counted. The object therefore never deletes
    // itself and can live on the stack, as it does here.
    EXPECT_EQ(target.AddRef(), 1u);
    EXPECT_EQ(target.Release(), 1u);
    // The effect starts with real bits set, so that DROPEFFECT_NONE can only come from the call.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target.DragEnter(nullptr, 0, POINTL{1, 2}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_LINK;
    EXPECT_EQ(target.DragOver(0, POINTL{3, 4}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target.Drop(nullptr, 0, POINTL{3, 4}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(target.DragLeave(), S_OK);
}

TEST(CodePageTest, LoadXmlResourceGivesAZeroTerminatedCopy)
{
    // The null name means the running executable, so resources 9700 to 9702 must be linked into
    // the test program.
    HMODULE module = GetModuleHandle(nullptr);
    char* buffer = nullptr;
    int length = LoadXmlResource(module, 9700, &buffer);
    ASSERT_GT(length, 0);
    ASSERT_NE(buffer, nullptr);
    // The returned length leaves out the terminator, and strlen agreeing with it shows there is no
    // zero byte inside the text.
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(buffer));
    TiXmlDocument doc;
    doc.Parse(buffer);
    ASSERT_FALSE(doc.Error());
    EXPECT_STREQ(doc.RootElement()->Value(), "dialog");
    delete[] buffer;
    // An empty resource is an empty text, not a failure.
    EXPECT_EQ(LoadXmlResource(module, 9701, &buffer), 0);
    // A length of 0 still comes with an allocated buffer, so the caller must delete[] it on any
    // result but -1.
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer[0], 0);
    delete[] buffer;
    // Missing, or present under another type only.
    buffer = reinterpret_cast<char*>(1);
    EXPECT_EQ(LoadXmlResource(module, 9799, &buffer), -1);
    // The pointer was set to a junk value first, so null here shows that a failure clears it and a
    // later delete[] would do no harm.
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(LoadXmlResource(module, 9702, &buffer), -1);
    EXPECT_EQ(LoadXmlResource(module, 9700, nullptr), -1);
}
