/*
 * Builds the wording of the feedback page and its submission rows from the arguments alone,
 * keeping no state between calls. The composer's texts test for supportTicket, so an unknown kind
 * gets the feature request wording there, while kindLabel has a neutral word for it. The functions
 * for optional row texts return no value when there is nothing to show, so a caller can tell that
 * from an empty text.
 */
#include "features/support/FeedbackTexts.h"

#include "design/BillingFormat.h"

namespace varnu {

namespace {
// Leads each optional mark, so a mark can follow another text without the caller adding a
// separator.
const QString kDot = QStringLiteral("· ");
}

QString FeedbackTexts::kindNote(FeedbackKind kind, const std::optional<QString>& email) {
    if (kind == FeedbackKind::supportTicket) {
        QString note =
            QStringLiteral("A ticket opens a conversation with us, and Varnu emails you a copy");
        // The address goes in before the full stop, so the sentence ends properly both with it and
        // without it.
        if (email)
            note += QStringLiteral(" at ") + *email;
        return note + QLatin1Char('.');
    }
    return QStringLiteral(
        "Feature requests go to the product backlog. You'll see whatever state "
        "yours reaches under your submissions below.");
}

QString FeedbackTexts::subjectPlaceholder(FeedbackKind kind) {
    return kind == FeedbackKind::supportTicket ? QStringLiteral("What isn't working")
                                               : QStringLiteral("What you'd like to be able to do");
}

QString FeedbackTexts::bodyPlaceholder(FeedbackKind kind) {
    return kind == FeedbackKind::supportTicket
               ? QStringLiteral(
                     "What you did, what happened, and what you expected instead. "
                     "Exact error text helps more than a summary of it.")
               : QStringLiteral("What problem it would solve for you. Concrete beats general.");
}

QString FeedbackTexts::sendTitle(FeedbackKind kind) {
    return kind == FeedbackKind::supportTicket ? QStringLiteral("Open ticket")
                                               : QStringLiteral("Send request");
}

QString FeedbackTexts::contextSentence(const std::optional<FeedbackContext>& context) {
    if (!context)
        return {};
    // A workspace named "api" on host "box1" gives "Attach details of api on box1", then the fixed
    // ending. Without a name it reads "this workspace", and without a hostname the "on" part is
    // left out.
    QString text = QStringLiteral("Attach details of ") +
                   context->workspaceName.value_or(QStringLiteral("this workspace"));
    if (context->hostname)
        text += QStringLiteral(" on ") + *context->hostname;
    return text + QStringLiteral(" — its id, host, CLI and status.");
}

QString FeedbackTexts::kindLabel(FeedbackKind kind) {
    switch (kind) {
        case FeedbackKind::supportTicket:
            return QStringLiteral("Support ticket");
        case FeedbackKind::featureRequest:
            return QStringLiteral("Feature request");
        case FeedbackKind::unknown:
            break;
    }
    return QStringLiteral("Submission");
}

// The label is lowered to sit inside the sentence, and the status is inserted as received, not
// grouped through FeedbackStatusKind. A support ticket with status "open" ends in "It's listed
// below as open."
QString FeedbackTexts::receiptCopy(const FeedbackReceipt& receipt) {
    const QString label = kindLabel(receipt.kind).toLower();
    const QString middle = receipt.kind == FeedbackKind::supportTicket
                               ? QStringLiteral(" is open — we've emailed you a copy. ")
                               : QStringLiteral(" reached us. ");
    return QStringLiteral("Your ") + label + middle + QStringLiteral("It's listed below as ") +
           receipt.status + QLatin1Char('.');
}

QStringList FeedbackTexts::metadataLines(const std::map<QString, QString>& metadata) {
    // std::map<QString> orders by UTF-16 code unit: capitals before small letters, and a key
    // before every longer key that begins with it.
    QStringList lines;
    for (const auto& [key, value] : metadata)
        lines << key + QStringLiteral(" = ") + value;
    return lines;
}

Role FeedbackTexts::dotRole(const FeedbackStatusKind& status) {
    // The closed group also holds words such as "rejected", so these get Success too. Open, in
    // progress and unrecognised states share the faint role.
    return status.kind == FeedbackStatusKind::Kind::closed ? Role::Success : Role::TextFaint;
}

std::optional<QString> FeedbackTexts::priorityMark(
    const std::optional<FeedbackPriority>& priority) {
    // An empty optional equals neither value, so a missing priority needs no check of its own and
    // ends, like any level other than low or high, without a mark.
    if (priority == FeedbackPriority::low)
        return kDot + QStringLiteral("low priority");
    if (priority == FeedbackPriority::high)
        return kDot + QStringLiteral("high priority");
    return std::nullopt;
}

std::optional<QString> FeedbackTexts::categoryMark(const std::optional<QString>& category) {
    // An empty category counts as none, since otherwise the row would show a dot with nothing
    // after it.
    if (!category || category->isEmpty())
        return std::nullopt;
    return kDot + *category;
}

std::optional<QString> FeedbackTexts::createdMark(const std::optional<QDateTime>& createdAt,
                                                  const QLocale& locale) {
    if (!createdAt)
        return std::nullopt;
    return kDot + BillingFormat::day(createdAt, locale);
}

std::optional<QString> FeedbackTexts::updateLine(const FeedbackItem& item, const QLocale& locale) {
    // Both times must be present before they are dereferenced. The difference is in milliseconds:
    // 60000 still gives no line and 60001 does. An update time earlier than the creation time
    // gives a negative difference, so no line either.
    if (!item.createdAt || !item.updatedAt || item.createdAt->msecsTo(*item.updatedAt) <= 60000)
        return std::nullopt;
    return QStringLiteral("last update ") + BillingFormat::day(item.updatedAt, locale);
}

}  // namespace varnu
