/*
 * Turns a client frame into the JSON text sent on the attach socket. ClientFrame::encode() visits
 * the variant, and the frame's kind picks an Encoder overload: typed input is escaped by hand from
 * its UTF-8 bytes, while the other kinds are built as a QJsonObject and written compactly. No
 * state is kept between calls.
 */
#include "attach/ClientFrame.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace varnu {

namespace {
// The only keys a client frame ever carries.
namespace K {
constexpr auto type = "type";
constexpr auto cols = "cols";
constexpr auto rows = "rows";
constexpr auto seq = "seq";
}  // namespace K

// Typed text goes out as it came, in UTF-8, escaped as QJsonDocument escapes it: the
// keystroke path never turns it into UTF-16 and back.
QByteArray encodeInput(const QByteArray& utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    QByteArray out;
    // The fixed text around the data takes 9 + 17 = 26 bytes, so input without escapes fits
    // without growing.
    out.reserve(utf8.size() + 28);
    out.append(R"({"data":")");
    const char* run = utf8.constData();
    const char* const end = run + utf8.size();
    for (const char* p = run; p < end; ++p) {
        // With a signed char, bytes of multi-byte UTF-8 sequences would be negative and fall under
        // the 0x20 test.
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // Plain bytes are copied as whole runs: for a"b this appends a, then the escaped quote,
        // and b starts the next run.
        out.append(run, p - run);
        run = p + 1;
        out.append('\\');
        switch (c) {
            case '"':
            case '\\':
                out.append(char(c));
                break;
            case '\b':
                out.append('b');
                break;
            case '\f':
                out.append('f');
                break;
            case '\n':
                out.append('n');
                break;
            case '\r':
                out.append('r');
                break;
            case '\t':
                out.append('t');
                break;
            default:
                out.append("u00").append(kHex[c >> 4]).append(kHex[c & 0xF]);
                break;
        }
    }
    out.append(run, end - run);
    out.append(R"(","type":"input"})");
    return out;
}

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

struct Encoder {
    QByteArray operator()(const ClientFrame::Input& f) const { return encodeInput(f.data); }
    QByteArray operator()(const ClientFrame::Resize& f) const {
        return compact({{K::type, "resize"}, {K::cols, f.cols}, {K::rows, f.rows}});
    }
    QByteArray operator()(const ClientFrame::Ping& f) const {
        return compact({{K::type, "ping"}, {K::seq, f.seq}});
    }
    QByteArray operator()(const ClientFrame::SnapshotRequest&) const {
        return compact({{K::type, "snapshot.request"}});
    }
};
}  // namespace

QByteArray ClientFrame::encode() const {
    return std::visit(Encoder{}, value);
}

}  // namespace varnu
