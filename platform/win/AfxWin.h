#pragma once
// The MFC window classes in one include: windows, message maps, device contexts and GDI
// objects, the application, frames, views, splitters and dialogs.
#include "platform/win/Afx.h"
#include "platform/win/CmdTarget.h"
#include "platform/win/Dc.h"
#include "platform/win/Dialog.h"
#include "platform/win/FrameWnd.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiObject.h"
#include "platform/win/Menu.h"
#include "platform/win/MessageMap.h"
#include "platform/win/Resource.h"
#include "platform/win/SplitterWnd.h"
#include "platform/win/StdControls.h"
#include "platform/win/View.h"
#include "platform/win/WinApp.h"
#include "platform/win/WinUser.h"
#include "platform/win/Wnd.h"
