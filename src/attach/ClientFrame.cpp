#include "attach/ClientFrame.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace varnu {

namespace {
// The only keys a client frame ever carries.
namespace K {
constexpr auto type = "type";
constexpr auto data = "data";
constexpr auto cols = "cols";
constexpr auto rows = "rows";
constexpr auto seq = "seq";
}  // namespace K

struct Encoder {
    QJsonObject operator()(const ClientFrame::Input& f) const {
        return {{K::type, "input"}, {K::data, f.data}};
    }
    QJsonObject operator()(const ClientFrame::Resize& f) const {
        return {{K::type, "resize"}, {K::cols, f.cols}, {K::rows, f.rows}};
    }
    QJsonObject operator()(const ClientFrame::Ping& f) const {
        return {{K::type, "ping"}, {K::seq, f.seq}};
    }
    QJsonObject operator()(const ClientFrame::SnapshotRequest&) const {
        return {{K::type, "snapshot.request"}};
    }
};
}  // namespace

QByteArray ClientFrame::encode() const {
    return QJsonDocument(std::visit(Encoder{}, value)).toJson(QJsonDocument::Compact);
}

}  // namespace varnu
