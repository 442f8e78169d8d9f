#pragma once

class QLineEdit;

namespace varnu {

// The keys of a field that filters a list: Escape clears what is typed; Escape on an empty
// field leaves it. The field also gets its clear button.
void installFilterFieldKeys(QLineEdit* field);

}  // namespace varnu
