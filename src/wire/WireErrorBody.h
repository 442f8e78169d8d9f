#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "wire/JSONValue.h"
#include "wire/JsonReader.h"

namespace varnu {

// The control plane's error body of a non-2xx answer. Every field is optional; a present
// value of the wrong type fails the whole body, which the pipeline then treats as absent.
struct WireErrorBody {
    std::optional<QString> error;  // the failure code (see WireErrorCode)
    std::optional<QString> code;   // a second code: the error's agent code
    std::optional<QString> detail;
    std::optional<QString> message;
    std::optional<QString> reason;
    std::optional<QString> email;
    std::optional<QString> hint;
    std::optional<QString> guidance;
    std::optional<QString> status;
    std::optional<qint64> retryAfter;
    std::optional<qint64> count;
    std::optional<qint64> repoCount;
    std::optional<QString> repositoryId;
    std::optional<QString> accountName;
    std::optional<qint64> memberCount;
    std::optional<QString> suspendedAt;  // text, not parsed as a date
    std::optional<QString> suspendedReason;
    std::optional<QString> expected;
    std::optional<QString> submitted;
    std::optional<JSONValue> details;

    bool operator==(const WireErrorBody&) const = default;
    static const JsonFields<WireErrorBody> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver and tests
};

}  // namespace varnu
