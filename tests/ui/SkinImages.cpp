/*
 * Builds a skin template from the images and colours a test names and makes the shared resource
 * manager use it. Images are saved at once, but their keys and the colours are gathered as text
 * that reaches skin.ini only in Activate, so add them before that call. Destruction selects "blue"
 * again with an empty resource path.
 */
#include "tests/ui/SkinImages.h"

#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"

#include <filesystem>

namespace uitest
{

SkinImages::SkinImages() : m_ini("[Image]\r\n") {}

SkinImages::~SkinImages()
{
    CResourceManager* pManager = CResourceManager::getInstance();
    pManager->SetResourcePath("");
    pManager->ChangeTemplate("blue");
}

void SkinImages::AddImage(const std::string& strKey, const ImageBands& bands)
{
    CImage image;
    image.Create(bands.nWidth, bands.nHeight, 24);
    const HDC hDC = image.GetDC();
    const int n = static_cast<int>(bands.colours.size());
    for (int i = 0; i < n; ++i)
    {
        // Multiplying before dividing leaves no gap or uncovered rest: a width of 10 in three
        // bands gives 0-3, 3-6 and 6-10.
        const int nFrom = (bands.bStacked ? bands.nHeight : bands.nWidth) * i / n;
        const int nTo = (bands.bStacked ? bands.nHeight : bands.nWidth) * (i + 1) / n;
        const RECT rc =
            bands.bStacked ? RECT{0, nFrom, bands.nWidth, nTo} : RECT{nFrom, 0, nTo, bands.nHeight};
        CDC::FromHandle(hDC)->FillSolidRect(&rc, bands.colours[static_cast<size_t>(i)]);
    }
    image.ReleaseDC();
    std::filesystem::create_directories(m_dir.path() / "test" / "image");
    image.Save((m_dir.path() / "test" / "image" / (strKey + ".png")).string().c_str());
    m_ini += strKey + "=image\\" + strKey + ".png\r\n";
}

void SkinImages::AddColour(const std::string& strKey, COLORREF clr)
{
    // The section header is written once, before the first colour.
    if (m_colours.empty())
        m_colours = "[Color]\r\n";
    m_colours += strKey + "=" + std::to_string(GetRValue(clr)) + " " +
                 std::to_string(GetGValue(clr)) + " " + std::to_string(GetBValue(clr)) + "\r\n";
}

void SkinImages::Activate()
{
    testsupport::WriteFileBytes(m_dir.path() / "test" / "skin.ini", m_ini + m_colours);
    CResourceManager* pManager = CResourceManager::getInstance();
    pManager->SetResourcePath(m_dir.str().c_str());
    pManager->ChangeTemplate("test");
}

} // namespace uitest
