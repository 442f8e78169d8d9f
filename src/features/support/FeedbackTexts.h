#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "design/Palette.h"
#include "features/support/FeedbackRecords.h"
#include "wire/WireNews.h"

namespace varnu {

// The words of the feedback page and of its submissions, as plain functions.
struct FeedbackTexts {
    // The note under the composer's title; `email` names where the copy goes.
    static QString kindNote(FeedbackKind kind, const std::optional<QString>& email);
    static QString subjectPlaceholder(FeedbackKind kind);
    static QString bodyPlaceholder(FeedbackKind kind);
    static QString sendTitle(FeedbackKind kind);
    // Empty without a context.
    static QString contextSentence(const std::optional<FeedbackContext>& context);
    static QString receiptCopy(const FeedbackReceipt& receipt);
    // "Support ticket", "Feature request" or "Submission".
    static QString kindLabel(FeedbackKind kind);
    // One "key = value" line per entry, keys in character-code order.
    static QStringList metadataLines(const std::map<QString, QString>& metadata);

    // A submission's row.
    static Role dotRole(const FeedbackStatusKind& status);
    // The optional texts of the facts line, each "· ..."; none when not shown.
    static std::optional<QString> priorityMark(const std::optional<FeedbackPriority>& priority);
    static std::optional<QString> categoryMark(const std::optional<QString>& category);
    static std::optional<QString> createdMark(const std::optional<QDateTime>& createdAt,
                                              const QLocale& locale = QLocale());
    // "last update <day>" when the item changed more than a minute after it was made.
    static std::optional<QString> updateLine(const FeedbackItem& item,
                                             const QLocale& locale = QLocale());
};

}  // namespace varnu
