#pragma once

#include <QString>

namespace varnu {

// A Markdown link's target makes a link: the URL made of it opens in a browser (http or https,
// with a host). The usual form is recognised without making the URL, the costly part of a
// link-heavy text.
bool markdownLinkOpens(const QString& target);

}  // namespace varnu
