#pragma once
// A screenshot's upload: the encoded picture goes to a temporary file, which a new
// upload window by the taskbar uploads, registers and deletes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "online/upload_screen.h"
#include "platform/ui/component.h"

namespace qv {

class TUploadForm;

// Why no upload can be made (no upload server or service site is set), or empty.
std::string UploadServiceProblem();

// True when a link was obtained (also stored through receivedLink). `hideEditor`
// runs once the file is ready, before the window shows. A failure before the
// upload starts is shown in an error box and gives false: the picture is never
// dropped without a word.
bool UploadScreen(TComponent* owner, const std::vector<uint8_t>& mem, TUploadType uploadType,
                  std::string* receivedLink, const std::function<void()>& hideEditor);

// For a picture that is still being made: the upload window shows at once, busy,
// with `hideEditor` run first; null (said in a box, as UploadScreen says it) when no
// upload can be made. Its Cancel ends the upload, the picture's making too.
TUploadForm* OpenUploadWindow(TComponent* owner, const std::function<void()>& hideEditor);
// Hands the picture file made meanwhile (a temporary file, which the window deletes when
// the upload has ended) to that window and uploads it as `mimeType`, as UploadScreen does.
bool UploadFileToWindow(TUploadForm* form, const std::string& file, const std::string& mimeType,
                        std::string* receivedLink);

}  // namespace qv
