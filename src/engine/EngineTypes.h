#pragma once

// Value types of the capture engine's operations, named as the engine publishes them.
enum TVideoSource { vs_VideoCaptureDevice, vs_ScreenRecording };
enum TVideoRenderer { vr_None, vr_Default };
enum TCompressionMode { cm_NoCompression, cm_CompressOnTheFly, cm_CompressAfterRecording };
enum TCompressionType { ct_Video, ct_Audio, ct_AudioVideo };
enum TDialog { dlg_VideoCompressor, dlg_AudioCompressor };
