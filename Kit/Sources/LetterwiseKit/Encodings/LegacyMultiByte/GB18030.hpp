#pragma once

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise::NativeLegacyMultiByte {

// GB18030, and GBK, which the Standard decodes the same way.
JSString decodeGB18030(ByteView bytes);

}  // namespace letterwise::NativeLegacyMultiByte
