#pragma once

// Everything that watches the system on the store's behalf.
#include "observers/MonitorObserver.h"
#include "observers/PermissionMonitor.h"
#include "observers/SleepWakeObserver.h"
