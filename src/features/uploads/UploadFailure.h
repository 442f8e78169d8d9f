#pragma once

#include <QString>
#include <exception>
#include <variant>

namespace varnu {

// Why one file was not delivered: a closed set, each with the one sentence a person reads.
// Transports put short lower-case phrases without a final stop into the free-text cases.
class UploadFailure : public std::exception {
public:
    enum class Kind {
        notLive,             // flag: the workspace is resumable
        noAgentUser,         // flag: the mapping awaits approval
        channelNotReady,     // text: a whole sentence
        tooLarge,            // name, bytes
        isDirectory,         // name
        unreadable,          // name, text: the reason
        empty,               // name
        unusableName,        // name: "." or "..", which name folders, not files
        rejected,            // text: the agent's refusal
        connectionLost,      // text: a phrase
        socketRefused,       // text: a phrase
        sealingUnavailable,  //
        sealingFailed,       //
        cancelledClean,      //
        cancelledLate,       //
        ackUnreadable,       //
        ackTimedOut          //
    };

    static UploadFailure notLive(bool resumable) { return {Kind::notLive, {}, {}, 0, resumable}; }
    static UploadFailure noAgentUser(bool pending) {
        return {Kind::noAgentUser, {}, {}, 0, pending};
    }
    static UploadFailure channelNotReady(QString sentence) {
        return {Kind::channelNotReady, {}, std::move(sentence)};
    }
    static UploadFailure tooLarge(QString name, qint64 bytes) {
        return {Kind::tooLarge, std::move(name), {}, bytes};
    }
    static UploadFailure isDirectory(QString name) { return {Kind::isDirectory, std::move(name)}; }
    static UploadFailure unreadable(QString name, QString reason) {
        return {Kind::unreadable, std::move(name), std::move(reason)};
    }
    static UploadFailure empty(QString name) { return {Kind::empty, std::move(name)}; }
    static UploadFailure unusableName(QString name) {
        return {Kind::unusableName, std::move(name)};
    }
    static UploadFailure rejected(QString text) { return {Kind::rejected, {}, std::move(text)}; }
    static UploadFailure connectionLost(QString phrase) {
        return {Kind::connectionLost, {}, std::move(phrase)};
    }
    static UploadFailure socketRefused(QString phrase) {
        return {Kind::socketRefused, {}, std::move(phrase)};
    }
    static UploadFailure sealingUnavailable() { return {Kind::sealingUnavailable}; }
    static UploadFailure sealingFailed() { return {Kind::sealingFailed}; }
    static UploadFailure cancelledClean() { return {Kind::cancelledClean}; }
    static UploadFailure cancelledLate() { return {Kind::cancelledLate}; }
    static UploadFailure ackUnreadable() { return {Kind::ackUnreadable}; }
    static UploadFailure ackTimedOut() { return {Kind::ackTimedOut}; }

    Kind kind() const { return m_kind; }
    const QString& name() const { return m_name; }
    const QString& text() const { return m_text; }
    qint64 bytes() const { return m_bytes; }
    bool flag() const { return m_flag; }

    // The only text of a failure that a view shows.
    QString message() const;
    // Whether "Try again" is offered: not for a file that can never be sent as it is.
    bool retryable() const;
    bool isCancellation() const {
        return m_kind == Kind::cancelledClean || m_kind == Kind::cancelledLate;
    }
    const char* what() const noexcept override { return "upload failed"; }

    bool operator==(const UploadFailure& o) const {
        return m_kind == o.m_kind && m_name == o.m_name && m_text == o.m_text &&
               m_bytes == o.m_bytes && m_flag == o.m_flag;
    }

private:
    UploadFailure(Kind kind, QString name = {}, QString text = {}, qint64 bytes = 0,
                  bool flag = false)
        : m_kind(kind),
          m_name(std::move(name)),
          m_text(std::move(text)),
          m_bytes(bytes),
          m_flag(flag) {}

    Kind m_kind;
    QString m_name;
    QString m_text;
    qint64 m_bytes = 0;
    bool m_flag = false;
};

}  // namespace varnu
