#pragma once

#include <QString>
#include <exception>

namespace varnu {

// Why the encrypted session refused a file before sending anything.
class E2EUploadError : public std::exception {
public:
    enum class Code { tooLarge, notReady, invalidName };

    static constexpr qint64 kMaxBytes = 20'971'520;  // 20 MiB; a file of exactly this is fine

    static E2EUploadError tooLarge(qint64 maxBytes = kMaxBytes) {
        return E2EUploadError(Code::tooLarge, maxBytes);
    }
    static E2EUploadError notReady() { return E2EUploadError(Code::notReady, 0); }
    static E2EUploadError invalidName() { return E2EUploadError(Code::invalidName, 0); }

    Code code() const { return m_code; }
    qint64 maxBytes() const { return m_maxBytes; }
    // The sentence shown to the person.
    QString message() const;
    const char* what() const noexcept override;
    bool operator==(const E2EUploadError& o) const {
        return m_code == o.m_code && m_maxBytes == o.m_maxBytes;
    }

private:
    E2EUploadError(Code code, qint64 maxBytes) : m_code(code), m_maxBytes(maxBytes) {}
    Code m_code;
    qint64 m_maxBytes;
};

}  // namespace varnu
