#pragma once

namespace varnu {

// Makes the bundled resources (fonts under ":/varnu/Fonts", symbols under
// ":/varnu/symbols") available. They live in a static library, whose resource initialiser
// the linker would otherwise drop; idempotent and cheap after the first call.
void ensureBundledResources();

}  // namespace varnu
