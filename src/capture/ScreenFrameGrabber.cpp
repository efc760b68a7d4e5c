#include "ScreenFrameGrabber.h"
