#pragma once
// Everything non-GUI of the Win32/MFC layer in one include: types, geometry, CString and text
// conversion, CObject, the collections, time, threads and locks, files and paths, profiles and
// the crash hook.
#include "platform/win/WinDef.h"

#include "platform/win/Collections.h"
#include "platform/win/Crash.h"
#include "platform/win/DebugOutput.h"
#include "platform/win/Exception.h"
#include "platform/win/File.h"
#include "platform/win/FileFind.h"
#include "platform/win/FileSystem.h"
#include "platform/win/Geometry.h"
#include "platform/win/Object.h"
#include "platform/win/Path.h"
#include "platform/win/Printf.h"
#include "platform/win/Profile.h"
#include "platform/win/String.h"
#include "platform/win/Sync.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Thread.h"
#include "platform/win/Time.h"
