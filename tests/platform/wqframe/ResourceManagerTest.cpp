/*
 * Writes two small skins, blue and white, into a temporary directory and checks how skin.ini keys
 * turn into colours, fonts and images, then exercises the off-screen bitmap class on its own. The
 * resource manager is one object for the whole process, so its path and template are state shared
 * between tests: the fixture sets both before each test and resets them afterwards. Several tests
 * go from blue to white and some back again, to show which answers follow the template and which
 * pointers survive it. The bitmap tests use no fixture and read their results back pixel by pixel.
 */
#include "platform/wqframe/DibMgr.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

class ResourceManagerTest : public ::testing::Test
{
protected:
    ResourceManagerTest()
    {
        // The entries cover the edge cases: text has blanks around its value, partial gives one
        // colour component of three, and broken has an empty face and height 0.
        testsupport::WriteFileBytes(m_skin.path() / "blue" / "skin.ini",
                                    "[Color]\r\n"
                                    "rise=255 50 50\r\n"
                                    "text = 220 220 220 \r\n"
                                    "partial=7\r\n"
                                    "[Font]\r\n"
                                    "normaltext=宋体,12,400\r\n"
                                    "normaltextb=宋体,12,700,1\r\n"
                                    "broken=,0\r\n"
                                    "[Image]\r\n"
                                    "f10_tabitem=image\\f10_tabitem.png\r\n");
        // White defines rise alone, so the other keys of blue are missing after a switch to it.
        testsupport::WriteFileBytes(m_skin.path() / "white" / "skin.ini",
                                    "[Color]\r\nrise=200 0 0\r\n");
        m_manager->SetResourcePath(m_skin.str().c_str());
        m_manager->ChangeTemplate("blue");
    }
    ~ResourceManagerTest() override
    {
        // The manager outlives the fixture, so it must not keep this test's directory or the white
        // template that a test may end on.
        m_manager->SetResourcePath("");
        m_manager->ChangeTemplate("blue");
    }

    testsupport::TempDir m_skin;
    CResourceManager* m_manager = CResourceManager::getInstance();
};

TEST_F(ResourceManagerTest, ColoursResolveByKeyAndUnknownOnesAreMagenta)
{
    EXPECT_EQ(m_manager, CResourceManager::getInstance());
    EXPECT_EQ(m_manager->GetTemplateName(), "blue");
    EXPECT_EQ(m_manager->GetAppColor("rise"), RGB(255, 50, 50));
    EXPECT_EQ(m_manager->GetAppColor("RISE"), RGB(255, 50, 50));
    EXPECT_EQ(m_manager->GetAppColor("text"), RGB(220, 220, 220));
    // Missing components count as 0, so "7" gives RGB(7, 0, 0) and not the magenta of an unknown
    // key.
    EXPECT_EQ(m_manager->GetAppColor("partial"), RGB(7, 0, 0));
    EXPECT_EQ(m_manager->GetAppColor("nokey"), RGB(255, 0, 255));
    EXPECT_EQ(m_manager->GetAppColor(""), RGB(255, 0, 255));

    // The item starts out magenta, so the colour of rise found in it afterwards can only come from
    // the lookup by strKey.
    _tagColorItem item;
    EXPECT_EQ(item.clrValue, RGB(255, 0, 255));
    item.strKey = "rise";
    m_manager->GetAppColor(item);
    EXPECT_EQ(item.clrValue, RGB(255, 50, 50));
}

TEST_F(ResourceManagerTest, ChangingTheTemplateChangesTheValues)
{
    EXPECT_EQ(m_manager->GetAppColor("rise"), RGB(255, 50, 50));
    ASSERT_TRUE(m_manager->ChangeTemplate("white"));
    EXPECT_EQ(m_manager->GetTemplateName(), "white");
    EXPECT_EQ(m_manager->GetAppColor("rise"), RGB(200, 0, 0));
    // The key exists in blue only; nothing of the former template shines through.
    EXPECT_EQ(m_manager->GetAppColor("text"), RGB(255, 0, 255));
    // Empty names, the parent directory and names with either kind of separator are refused, and a
    // refused change leaves the current template in force.
    for (const char* bad : {"", "..", "a\\b", "../blue", "x/y"})
        EXPECT_FALSE(m_manager->ChangeTemplate(bad)) << bad;
    EXPECT_EQ(m_manager->GetTemplateName(), "white");
}

TEST_F(ResourceManagerTest, FontsAreOwnedAndKeepTheirObjectAcrossTemplates)
{
    CFont* pFont = m_manager->GetAppFont("normaltextb");
    ASSERT_NE(pFont, nullptr);
    // The manager owns the font and hands out the same object for the same key, so a caller must
    // not delete it.
    EXPECT_EQ(m_manager->GetAppFont("normaltextb"), pFont);
    LOGFONT lf = {};
    ASSERT_GT(pFont->GetLogFont(&lf), 0);
    // The 12 of skin.ini becomes -12: a negative lfHeight asks GDI for the character height, a
    // positive one for the cell height.
    EXPECT_EQ(lf.lfHeight, -12);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_STREQ(lf.lfFaceName, "宋体");
    EXPECT_EQ(m_manager->GetAppFont("missing"), nullptr);

    _tagFontItem item;
    item.strKey = "normaltext";
    m_manager->GetAppFont(item);
    ASSERT_NE(item.pFont, nullptr);
    EXPECT_NE(item.pFont, pFont);

    // The white template has no fonts: the key resolves to none, the old object stays alive
    // for whoever still holds it, and comes back filled when a template defines it again.
    ASSERT_TRUE(m_manager->ChangeTemplate("white"));
    EXPECT_EQ(m_manager->GetAppFont("normaltextb"), nullptr);
    ASSERT_TRUE(m_manager->ChangeTemplate("blue"));
    EXPECT_EQ(m_manager->GetAppFont("normaltextb"), pFont);
    // The description is read again because an equal pointer alone would not show that the object
    // holds a usable font.
    ASSERT_GT(pFont->GetLogFont(&lf), 0);
    EXPECT_EQ(lf.lfWeight, 700);
}

TEST_F(ResourceManagerTest, FontsAndImagesResolveToTheirDescriptions)
{
    SkinFontSpec spec;
    ASSERT_TRUE(m_manager->GetAppFontSpec("normaltext", spec));
    EXPECT_EQ(spec.strFace, "宋体");
    EXPECT_EQ(spec.nHeight, 12);
    EXPECT_EQ(spec.nWeight, 400);
    EXPECT_FALSE(spec.bItalic);
    ASSERT_TRUE(m_manager->GetAppFontSpec("normaltextb", spec));
    EXPECT_EQ(spec.nWeight, 700);
    // The optional fourth field makes the font italic; normaltext has none and stays upright.
    EXPECT_TRUE(spec.bItalic);
    // A key that is there but has no usable description fails just like a missing key.
    EXPECT_FALSE(m_manager->GetAppFontSpec("broken", spec));
    EXPECT_FALSE(m_manager->GetAppFontSpec("missing", spec));

    // Root, template and the relative entry are joined into one path. The file itself is not
    // needed for this: the fixture writes no image.
    EXPECT_EQ(m_manager->GetAppImagePath("f10_tabitem"),
              CString(m_skin.str().c_str()) + "blue\\image\\f10_tabitem.png");
    EXPECT_EQ(m_manager->GetAppImagePath("missing"), "");
}

} // namespace

namespace
{

TEST_F(ResourceManagerTest, ImagesLoadPremultipliedAndKeepTheirObject)
{
    // image\f10_tabitem.png: an opaque and a half-transparent pixel.
    std::filesystem::create_directories(m_skin.path() / "blue" / "image");
    {
        // The inner block destroys this image before the manager loads the file.
        CImage png;
        ASSERT_TRUE(png.Create(2, 1, 32, CImage::createAlphaChannel));
        auto* bits = static_cast<DWORD*>(png.GetBits());
        bits[0] = 0xFF102030u;
        bits[1] = 0x80FF0000u; // red 255 at alpha 128, not premultiplied in the file
        ASSERT_EQ(png.Save((m_skin.str() + "/blue/image/f10_tabitem.png").c_str()), S_OK);
    }
    CImage* pImage = m_manager->GetAppImage("f10_tabitem");
    ASSERT_NE(pImage, nullptr);
    EXPECT_EQ(pImage->GetWidth(), 2);
    const auto* bits = static_cast<const DWORD*>(pImage->GetBits());
    EXPECT_EQ(bits[0], 0xFF102030u);
    // Each colour component is multiplied by alpha / 255: red 255 * 128 / 255 = 128, so 0x80FF0000
    // becomes 0x80800000. The opaque pixel keeps its value.
    EXPECT_EQ(bits[1], 0x80800000u);
    _tagImageItem item;
    item.strKey = "f10_tabitem";
    m_manager->GetAppImage(item);
    EXPECT_EQ(item.pImage, pImage);
    EXPECT_EQ(m_manager->GetAppImage("missing"), nullptr);
    // The white template has no such image: null now, the object kept for later.
    ASSERT_TRUE(m_manager->ChangeTemplate("white"));
    EXPECT_EQ(m_manager->GetAppImage("f10_tabitem"), nullptr);
    ASSERT_TRUE(m_manager->ChangeTemplate("blue"));
    EXPECT_EQ(m_manager->GetAppImage("f10_tabitem"), pImage);
}

TEST(DibMgrTest, DrawsItsPictureToTheTarget)
{
    CDibMgr dib;
    // The zero width is what gets refused, not the null DC, which the 4 by 3 call below passes as
    // well.
    EXPECT_FALSE(dib.Create(static_cast<HDC>(nullptr), 0, 5));
    EXPECT_FALSE(dib.DrawTo(static_cast<HDC>(nullptr)));
    ASSERT_TRUE(dib.Create(static_cast<HDC>(nullptr), 4, 3));
    // FillRect leaves out the right and bottom edges, so just the pixels (1, 1) and (2, 1) are
    // painted; (0, 0) stays black.
    RECT r{1, 1, 3, 2};
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(dib.GetSafeHdc(), &r, b);
    DeleteObject(b);
    HDC target = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(nullptr, 6, 6);
    HGDIOBJ old = SelectObject(target, bmp);
    ASSERT_TRUE(dib.DrawTo(target));
    EXPECT_EQ(GetPixel(target, 2, 1), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(target, 0, 0), 0u);
    // A bitmap cannot be deleted properly while it is selected into a DC, so the old one goes back
    // first.
    SelectObject(target, old);
    DeleteObject(bmp);
    DeleteDC(target);
}

TEST(DibMgrTest, ResizesFillsAndCopiesBitmapsOfItsOwnSize)
{
    CDibMgr dib;
    ASSERT_TRUE(dib.Resize(4, 3));
    dib.FlushRGB(RGB(10, 20, 30));
    // (3, 2) is the last pixel of a 4 by 3 picture, so the fill has reached the far corner.
    EXPECT_EQ(GetPixel(dib.GetSafeHdc(), 3, 2), RGB(10, 20, 30));
    const HDC hBefore = dib.GetSafeHdc();
    EXPECT_TRUE(dib.Resize(4, 3)); // same size: the picture stays
    EXPECT_EQ(hBefore, dib.GetSafeHdc());
    EXPECT_EQ(GetPixel(dib.GetSafeHdc(), 0, 0), RGB(10, 20, 30));
    dib.Flush();
    EXPECT_EQ(GetPixel(dib.GetSafeHdc(), 1, 1), RGB(0, 0, 0));

    CDibMgr other;
    ASSERT_TRUE(other.Create(static_cast<HDC>(nullptr), 4, 3));
    other.FlushRGB(RGB(200, 100, 50));
    EXPECT_TRUE(dib.CopyFrom(other));
    EXPECT_EQ(GetPixel(dib.GetSafeHdc(), 2, 1), RGB(200, 100, 50));
    EXPECT_TRUE(dib.CopyFrom(dib));

    // Another size copies nothing; a new size makes a new picture.
    ASSERT_TRUE(dib.Resize(6, 5));
    EXPECT_EQ(6, dib.GetWidth());
    EXPECT_EQ(5, dib.GetHeight());
    dib.FlushRGB(RGB(1, 1, 1));
    EXPECT_FALSE(dib.CopyFrom(other));
    // (2, 1) lies inside both the 4 by 3 and the 6 by 5 picture, so even a partial copy would show
    // here.
    EXPECT_EQ(GetPixel(dib.GetSafeHdc(), 2, 1), RGB(1, 1, 1));
    // A refused size also drops the old picture: there is no DC until a later Resize or Create
    // succeeds.
    EXPECT_FALSE(dib.Resize(0, 5));
    EXPECT_EQ(nullptr, dib.GetSafeHdc());
    dib.FlushRGB(RGB(1, 1, 1)); // no bitmap: nothing happens
    EXPECT_FALSE(dib.CopyFrom(other));
}

} // namespace
