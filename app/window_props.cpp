#include "app/window_props.h"

namespace qv {

TWindowProps WindowList;

}  // namespace qv
