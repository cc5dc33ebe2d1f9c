/*
 * Checks the run-time class information that the DECLARE and IMPLEMENT macros attach to CObject
 * classes. A small family of blocks uses the three macro levels, dynamic, dyncreate and serial, so
 * the tests can compare what each level allows. They cover the base-class chain, creation of
 * objects by class name and checked downcasts.
 */
#include "platform/win/base/Object.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Raised and lowered by the block constructor and destructor, so a test can tell whether objects
// held as CObject* were fully destroyed.
int g_liveBlocks = 0;
} // namespace

class CTestBlock : public CObject
{
    // Gives type information only, so this class can be looked up by name but not created by name.
    DECLARE_DYNAMIC(CTestBlock)
public:
    CTestBlock() { ++g_liveBlocks; }
    ~CTestBlock() override { --g_liveBlocks; }
    virtual const char* Kind() const { return "block"; }
};
IMPLEMENT_DYNAMIC(CTestBlock, CObject)

class CTestQuoteBlock : public CTestBlock
{
    DECLARE_DYNCREATE(CTestQuoteBlock)
public:
    const char* Kind() const override { return "quote"; }
    int m_nRows = 7;
};
IMPLEMENT_DYNCREATE(CTestQuoteBlock, CTestBlock)

class CTestChartBlock : public CTestBlock
{
    DECLARE_SERIAL(CTestChartBlock)
public:
    const char* Kind() const override { return "chart"; }
};
// The serial level includes creation by name and adds a schema number, here 2, which the first
// test reads back.
IMPLEMENT_SERIAL(CTestChartBlock, CTestBlock, 2)

class CTestOther : public CObject
{
    // Derives straight from CObject, so it serves as the unrelated class in the downcast test.
    DECLARE_DYNCREATE(CTestOther)
};
IMPLEMENT_DYNCREATE(CTestOther, CObject)

TEST(CObject, RuntimeClassDescribesTheClass)
{
    CRuntimeClass* rc = RUNTIME_CLASS(CTestQuoteBlock);
    EXPECT_STREQ(rc->m_lpszClassName, "CTestQuoteBlock");
    EXPECT_EQ(rc->m_nObjectSize, static_cast<int>(sizeof(CTestQuoteBlock)));
    EXPECT_EQ(rc->m_pBaseClass, RUNTIME_CLASS(CTestBlock));
    EXPECT_EQ(RUNTIME_CLASS(CTestBlock)->m_pBaseClass, RUNTIME_CLASS(CObject));
    EXPECT_TRUE(rc->IsDerivedFrom(RUNTIME_CLASS(CObject)));
    // Derivation runs one way: a base class is not derived from its subclass.
    EXPECT_FALSE(RUNTIME_CLASS(CTestBlock)->IsDerivedFrom(rc));

    CTestQuoteBlock quote;
    const CObject& asObject = quote;
    EXPECT_EQ(asObject.GetRuntimeClass(), rc) << "the dynamic type, through a base reference";
    EXPECT_TRUE(asObject.IsKindOf(RUNTIME_CLASS(CTestBlock)));
    EXPECT_FALSE(asObject.IsKindOf(RUNTIME_CLASS(CTestChartBlock)));
    EXPECT_FALSE(asObject.IsSerializable());
    CTestChartBlock chart;
    EXPECT_TRUE(chart.IsSerializable());
    EXPECT_EQ(RUNTIME_CLASS(CTestChartBlock)->m_wSchema, 2u);
}

TEST(CObject, CreatesByClassName)
{
    struct
    {
        const char* name;
        const char* kind; // nullptr: cannot be created
    } cases[] = {
        {"CTestQuoteBlock", "quote"}, {"CTestChartBlock", "chart"},
        {"CTestBlock", nullptr},      // known, but only DECLARE_DYNAMIC
        {"ctestquoteblock", nullptr}, // names are case-sensitive
        {"CNoSuchBlock", nullptr},    {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        // The pointer frees the object at the end of each round, which is why the live count below
        // is exactly 1 each time and not growing.
        std::unique_ptr<CObject> obj(CRuntimeClass::CreateObject(c.name));
        if (!c.kind)
        {
            // The last case has a null name, which must not be streamed as a C string.
            EXPECT_EQ(obj, nullptr) << (c.name ? c.name : "(null)");
            continue;
        }
        ASSERT_NE(obj, nullptr) << c.name;
        EXPECT_STREQ(obj->GetRuntimeClass()->m_lpszClassName, c.name);
        CTestBlock* block = DYNAMIC_DOWNCAST(CTestBlock, obj.get());
        ASSERT_NE(block, nullptr);
        EXPECT_STREQ(block->Kind(), c.kind);
        EXPECT_EQ(g_liveBlocks, 1);
    }
    EXPECT_EQ(g_liveBlocks, 0) << "objects made by name are destroyed through CObject*";

    EXPECT_EQ(CRuntimeClass::FromName("CTestBlock"), RUNTIME_CLASS(CTestBlock));
    EXPECT_EQ(CRuntimeClass::FromName("CObject"), RUNTIME_CLASS(CObject));
    // Creation through the class record itself, without a name lookup; the 7 can only come from
    // the member initialiser having run.
    std::unique_ptr<CObject> q(RUNTIME_CLASS(CTestQuoteBlock)->CreateObject());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(static_cast<CTestQuoteBlock*>(q.get())->m_nRows, 7)
        << "constructed, not just allocated";
}

TEST(CObject, DynamicDownCastRefusesOtherClasses)
{
    CTestOther other;
    CTestQuoteBlock quote;
    EXPECT_EQ(DYNAMIC_DOWNCAST(CTestBlock, &other), nullptr);
    // Quote and chart blocks share a base but are siblings, so the cast must give null; a null
    // input likewise stays null below.
    EXPECT_EQ(DYNAMIC_DOWNCAST(CTestChartBlock, &quote), nullptr);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CTestQuoteBlock, &quote), &quote);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CTestBlock, static_cast<CObject*>(nullptr)), nullptr);
}
