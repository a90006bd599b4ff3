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

// Why no upload can be made (no upload server or service site is set), or empty.
std::string UploadServiceProblem();

// True when a link was obtained (also stored through receivedLink). `hideEditor`
// runs once the file is ready, before the window shows. A failure before the
// upload starts is shown in an error box and gives false: the picture is never
// dropped without a word.
bool UploadScreen(TComponent* owner, const std::vector<uint8_t>& mem, TUploadType uploadType,
                  std::string* receivedLink, const std::function<void()>& hideEditor);

}  // namespace qv
