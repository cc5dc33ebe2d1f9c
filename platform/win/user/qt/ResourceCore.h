#pragma once
// Internal: the resource store's part in the window layer's start.

namespace pelvar::win
{

// Makes the GDI layer's image resource look-ups (LoadBitmap, LoadImage, LoadIcon, LoadCursor)
// read the store's bitmap, icon and cursor entries.
void InstallResourceLoader();

} // namespace pelvar::win
