#pragma once
// The hosts of the cloud stores, scheme included and without a trailing '/', from the [Web]
// section of "pelvar.config" (keys "CloudPortalHost" and "StockServiceHost").
#include "platform/win/base/String.h"

CString GetCloudPortalHost();
CString GetStockServiceHost();
