#pragma once

#include <QString>
#include <QStringView>

namespace varnu {

// How the sidebar and the dashboard match what is typed in their filter fields: the text
// trimmed of spaces at both ends and lowered once, then looked for in each field lowered.
struct FilterText {
    // Spaces and tabs (and other non-breaking white space) at both ends; line breaks stay.
    static QString trimSpaces(const QString& text);
    // Whether `text`, lowered, contains `query` (already lowered), exactly as
    // `text.toLower().contains(query)` answers.
    static bool lowerContains(const QString& text, QStringView query);
};

}  // namespace varnu
