#pragma once
// The DPI helpers live with the window geometry helpers; this name stays only for the
// files that still include it.
#include "widgets/window_geometry.h"
