#pragma once
// A skin template of a test's own: images drawn as coloured bands, written as PNG files into a
// temporary resource folder that the resource manager reads while the object lives.
#include "platform/win/base/WinDef.h"
#include "tests/support/TestSupport.h"

#include <string>
#include <vector>

namespace uitest
{

// Bands of one colour each, laid side by side (horizontal) or stacked.
struct ImageBands
{
    int nWidth;
    int nHeight;
    std::vector<COLORREF> colours;
    bool bStacked = false;
};

class SkinImages
{
public:
    SkinImages();
    ~SkinImages();
    // Writes the image and names it under the key.
    void AddImage(const std::string& strKey, const ImageBands& bands);
    // Names a colour under the key.
    void AddColour(const std::string& strKey, COLORREF clr);
    // Makes the resource manager read the template from now on.
    void Activate();

private:
    testsupport::TempDir m_dir;
    std::string m_ini;
    std::string m_colours;
};

} // namespace uitest
