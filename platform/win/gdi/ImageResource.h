#pragma once
// Image resources by id: the encoded files (BMP, PNG, JPEG, ICO, CUR) that LoadBitmap,
// LoadImage, LoadIcon/DrawIconEx, CBitmap::LoadBitmap and CImage::LoadFromResource read. The
// resource store plugs its loader in; tests may register their own.
#include <functional>
#include <vector>

#include "platform/win/gdi/Gdi.h"

namespace pelvar
{

// type: IMAGE_BITMAP, IMAGE_ICON or IMAGE_CURSOR.
using ImageResourceLoader = std::function<bool(UINT type, UINT id, std::vector<BYTE>& data)>;
void SetImageResourceLoader(ImageResourceLoader loader);
void RegisterImageResource(UINT type, UINT id, std::vector<BYTE> data);
// Registered data first, then the loader.
bool FindImageResource(UINT type, UINT id, std::vector<BYTE>& data);

} // namespace pelvar
