#pragma once
// The states of a screen recording, as the capture screen and the hotkeys see them.

namespace qv {

enum TRecordState { rsNone, rsRunning, rsPaused, rsAborted, rsFinalizing, rsFinished };

}  // namespace qv
