#pragma once
// Everything non-GUI of the Win32/MFC layer in one include: types, geometry, CString and text
// conversion, CObject, the collections, time, threads and locks.
// The files, paths and profiles headers join this list when they arrive.
#include "platform/win/WinDef.h"

#include "platform/win/Collections.h"
#include "platform/win/DebugOutput.h"
#include "platform/win/Geometry.h"
#include "platform/win/Object.h"
#include "platform/win/Printf.h"
#include "platform/win/String.h"
#include "platform/win/Sync.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Thread.h"
#include "platform/win/Time.h"
