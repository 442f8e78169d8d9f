#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QUrl>
#include <map>
#include <optional>
#include <vector>

#include "design/Palette.h"
#include "wire/WireStatus.h"

namespace varnu {

// What the status window says and in which colours, as plain functions of the answer. The
// words that drive colours are matched exactly; any other word takes the neutral row.
struct StatusPresentation {
    // The hosted status page on the web, the second place to look.
    static QUrl webPage();
    static QString webHost();

    struct Overall {
        Role tone;
        QString headline;
        std::optional<QString> detail;
    };
    static Overall overall(const QString& word);

    struct Pill {
        QString text;
        Role tint;
    };
    static Pill componentPill(const QString& currentStatus);
    static Role severityTint(const QString& severity);

    // A day's bar: the role and its opacity.
    struct Shade {
        Role role;
        qreal alpha;
    };
    static Shade dayShade(const StatusDay& day);
    static QString dayTooltip(const StatusDay& day);
    static QString barSummary(const std::vector<StatusDay>& days);

    struct Uptime {
        QString text;
        Role role;
    };
    static Uptime uptime(const StatusComponent& component, const QLocale& locale = QLocale());

    // Each key of the component map replaced by its label, joined with ", ".
    static std::map<QString, QString> componentLabels(const std::vector<StatusComponent>& list);
    static QString affected(const StatusIncident& incident,
                            const std::map<QString, QString>& labels);
    static QString timing(const StatusIncident& incident, const QLocale& locale = QLocale());
    // Open incidents newest first by start (no start counts as earliest), then resolved ones
    // newest first by resolution; equal dates keep the answer's order.
    static std::vector<StatusIncident> ordered(const std::vector<StatusIncident>& incidents);

    // The stale-answer line, given how long ago the shown answer came (none: unknown).
    static QString staleLine(const std::optional<QString>& ago);
    static QString footerLine(const std::optional<QDateTime>& generatedAt,
                              const std::optional<QString>& fetchedAgo,
                              const QLocale& locale = QLocale());
};

}  // namespace varnu
