#pragma once

// The control plane's answers to a workspace reload, canned: 10,000 workspaces on 40 hosts,
// each list differing from the one before so every reload really changes what is shown (one
// workspace in ten turns between running and idle, which the rows draw), served
// by a loopback HTTP/1.1 server meant to run on a thread of its own (serving then costs the UI
// thread nothing). The reload benches point the client at it.
#include <QDateTime>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

#include "wire/Wire.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireMe.h"
#include "wire/WireWorkspaces.h"

namespace varnu::bench {

constexpr int kReloadWorkspaces = 10'000;
constexpr int kReloadHosts = 40;

inline QByteArray workspacesAnswer(int round) {
    WorkspaceListResponse list;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < kReloadWorkspaces; ++i) {
        Workspace w;
        w.id = QStringLiteral("w_%1").arg(i);
        w.name = QStringLiteral("feature-%1@varnu-demo").arg(i);
        // One in ten changes its state from one round to the next, as agents start and stop
        // between polls: a change the lists draw, so the repaint of changed rows is paid for.
        const bool running = (i % 3 != 0) != (i % 10 == 0 && round % 2 == 1);
        w.status = running ? WorkspaceStatus::running : WorkspaceStatus::idle;
        w.branch = QStringLiteral("feature-%1").arg(i);
        w.cliAgent = QStringLiteral("claude-code");
        w.path = QStringLiteral("/home/demo/projects/varnu-demo");
        w.isGit = true;
        w.mode = QStringLiteral("worktree");
        w.agentHostId = QStringLiteral("h_%1").arg(i % kReloadHosts);
        w.agentHostHostname = QStringLiteral("machine-%1").arg(i % kReloadHosts);
        w.projectName = QStringLiteral("varnu-demo");
        // Each round differs, so every reload really changes the lists.
        w.lastOutput = QStringLiteral("Compiling %1 files").arg(round);
        w.createdAt = now.addSecs(-i * 60);
        w.lastActivity = now.addSecs(-i);
        w.lastOutputAt = now.addSecs(-i % 300);
        list.workspaces.push_back(w);
    }
    return Wire::encode(list);
}

inline QByteArray hostsAnswer() {
    AgentHostsResponse hosts;
    for (int h = 0; h < kReloadHosts; ++h) {
        AgentHost host;
        host.id = QStringLiteral("h_%1").arg(h);
        host.hostname = QStringLiteral("machine-%1").arg(h);
        host.status = QStringLiteral("online");
        hosts.hosts << host;
    }
    return Wire::encode(hosts);
}

inline QByteArray meAnswer() {
    MeResponse me;
    me.user.id = QStringLiteral("u_1");
    me.user.email = QStringLiteral("demo@example.com");
    me.user.profileComplete = true;
    AccountSummary account;
    account.id = QStringLiteral("a_1");
    me.currentAccount = account;
    me.accounts = {account};
    return Wire::encode(me);
}

// A loopback HTTP/1.1 server with canned answers, on its own thread, so serving them costs
// the UI thread nothing.
class CannedServer final : public QTcpServer {
public:
    CannedServer() {
        m_answers.insert("/me", meAnswer());
        m_answers.insert("/agent/hosts", hostsAnswer());
        m_lists[0] = workspacesAnswer(0);
        m_lists[1] = workspacesAnswer(1);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                serve(socket);
        });
    }

private:
    void serve(QTcpSocket* socket) {
        auto* buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            qsizetype end;
            while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                const QByteArray head = buffer->left(end);
                buffer->remove(0, end + 4);
                const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
                const QByteArray path = line.size() > 1 ? line[1] : QByteArray();
                QByteArray body;
                for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it)
                    if (path.endsWith(it.key()))
                        body = it.value();
                if (path.endsWith("/workspaces"))
                    body = m_lists[m_round++ % 2];
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                    "Content-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n" + body);
            }
        });
    }

    QHash<QByteArray, QByteArray> m_answers;
    QByteArray m_lists[2];
    int m_round = 0;
};

}  // namespace varnu::bench
