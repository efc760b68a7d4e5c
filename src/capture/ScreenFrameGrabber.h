#pragma once

// Placeholder: the XCB screen grabber comes with the capture engine.
class ScreenFrameGrabber {};
