#pragma once
// Everything non-GUI of the Win32/MFC layer in one include: types, geometry, CString and text
// conversion, CObject, the collections, time, threads and locks, files and paths, profiles and
// the crash hook.
#include "platform/win/base/WinDef.h"

#include "platform/win/base/Collections.h"
#include "platform/win/kernel/Crash.h"
#include "platform/win/kernel/DebugOutput.h"
#include "platform/win/base/Exception.h"
#include "platform/win/kernel/File.h"
#include "platform/win/kernel/FileFind.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/base/Geometry.h"
#include "platform/win/base/Object.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/base/Printf.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/base/String.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/base/TextCodec.h"
#include "platform/win/kernel/Thread.h"
#include "platform/win/kernel/Time.h"
