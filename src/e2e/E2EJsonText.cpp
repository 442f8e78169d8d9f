#include "e2e/E2EJsonText.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>
#include <cmath>

namespace varnu {
namespace {

bool needsEscape(unsigned char b) {
    return b < 0x20 || b == '"' || b == '\\';
}

// Appends runs of plain bytes in one go: the frames carry long Base64 texts.
void appendEscaped(QByteArray& out, const QString& value) {
    static constexpr char hex[] = "0123456789abcdef";
    const QByteArray utf8 = value.toUtf8();
    const char* p = utf8.constData();
    const qsizetype n = utf8.size();
    out.reserve(out.size() + n + 2);
    out += '"';
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if (!needsEscape(b))
            continue;
        out.append(p + start, i - start);
        start = i + 1;
        switch (b) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += hex[b >> 4];
                out += hex[b & 0x0f];
        }
    }
    out.append(p + start, n - start);
    out += '"';
}

}  // namespace

void E2EJsonText::key(QLatin1StringView name) {
    if (m_text.size() > 1)
        m_text += ',';
    m_text += '"';
    m_text.append(name.data(), name.size());
    m_text += "\":";
}

E2EJsonText& E2EJsonText::string(QLatin1StringView name, const QString& value) {
    key(name);
    // Most values (Base64, ids) are plain ASCII that needs no escaping: one tight scan,
    // then a bulk conversion.
    if (QtPrivate::isAscii(QStringView(value))) {
        const QByteArray ascii = value.toLatin1();
        unsigned clean = 1;
        for (char c : ascii) {
            const auto b = static_cast<unsigned char>(c);
            clean &= unsigned(b >= 0x20) & unsigned(b != '"') & unsigned(b != '\\');
        }
        if (clean) {
            m_text += '"';
            m_text += ascii;
            m_text += '"';
            return *this;
        }
    }
    appendEscaped(m_text, value);
    return *this;
}

E2EJsonText& E2EJsonText::integer(QLatin1StringView name, qint64 value) {
    key(name);
    m_text += QByteArray::number(value);
    return *this;
}

E2EJsonText& E2EJsonText::raw(QLatin1StringView name, const QByteArray& json) {
    key(name);
    m_text += json;
    return *this;
}

std::optional<QString> E2EJsonMembers::string(QLatin1StringView key) {
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString()) {
        ok = false;
        return std::nullopt;
    }
    return v.toString();
}

std::optional<qint64> E2EJsonMembers::integer(QLatin1StringView key) {
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.isDouble()) {
        // Qt keeps whole numbers that fit in 64 bits exactly; anything else arrives as a
        // double and must be a whole number inside the range.
        const QVariant variant = v.toVariant();
        if (variant.typeId() == QMetaType::LongLong)
            return variant.toLongLong();
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            return qint64(d);
    }
    ok = false;
    return std::nullopt;
}

std::optional<QJsonObject> E2EJsonMembers::object_(QLatin1StringView key) {
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isObject()) {
        ok = false;
        return std::nullopt;
    }
    return v.toObject();
}

std::optional<QJsonObject> e2eParseObject(QByteArrayView text) {
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

}  // namespace varnu
