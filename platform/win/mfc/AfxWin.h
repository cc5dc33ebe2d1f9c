#pragma once
// The MFC window classes in one include: windows, message maps, device contexts and GDI
// objects, the application, frames, views, splitters and dialogs.
#include "platform/win/mfc/Afx.h"
#include "platform/win/mfc/CmdTarget.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/mfc/Dialog.h"
#include "platform/win/mfc/FrameWnd.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/user/Menu.h"
#include "platform/win/mfc/MessageMap.h"
#include "platform/win/user/Resource.h"
#include "platform/win/mfc/SplitterWnd.h"
#include "platform/win/controls/StdControls.h"
#include "platform/win/mfc/View.h"
#include "platform/win/mfc/WinApp.h"
#include "platform/win/user/WinUser.h"
#include "platform/win/mfc/Wnd.h"
