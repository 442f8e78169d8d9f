#pragma once

namespace varnu {

// The tone of a status line: the colour of its mark and of its text, in this order of
// urgency. The models choose it; the views draw it.
enum class Tone { failed, waiting, done, quiet };

}  // namespace varnu
