// The upload views' fixture: a queue of the demo workspace over the in-process devserver and
// its upload socket, on a virtual clock, with a shown pane that files are dropped on.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWidget>

#include "../../../integration/wire/DomainFixture.h"
#include "attach/APIClientAttachAuth.h"
#include "design/ui/ThemedLabel.h"
#include "devserver/Sandbox.h"
#include "devserver/UploadArea.h"
#include "features/uploads/UploadAttachSocket.h"
#include "features/uploads/UploadCoordinator.h"
#include "features/uploads/ui/FileDropTarget.h"

namespace varnu {

// Runs a real upload queue against the in-process server and lets a test act as the person
// dropping files on a pane. SetUp builds the sign-in, the workspace, the queue and the drop target
// in that order, and TearDown takes the queue and the sign-in down before the base fixture. A test
// writes its source files with file(), sends them in through drag() or straight to the queue, lets
// finish() move the clock until nothing is active, and reads the result from the server's side
// with landed().
class UploadViewsFixture : public test::DomainFixture {
protected:
    void SetUp() override {
        DomainFixture::SetUp();
        ASSERT_TRUE(local.isValid());
        auth = std::make_unique<APIClientAttachAuth>(*client);
        workspace.id = dev::DemoState::kDemoWorkspaceId;
        workspace.status = WorkspaceStatus::running;
        workspace.path = dev::Sandbox::demoProject();
        workspace.mode = "worktree";
        queue = std::make_unique<UploadCoordinator>(
            UploadCoordinator::Services{UploadCalls::live(*client), clock,
                                        [this](const QString& id) {
                                            // The queue calls this whenever it needs a socket, so
                                            // the sign-in and the clock it captures through the
                                            // fixture must live as long as the queue does.
                                            return std::make_unique<UploadAttachSocket>(*auth,
                                                                                        clock, id);
                                        }},
            workspace, YouAre{"demo", 1000, "active"}, nullptr);
        pane.resize(800, 500);
        pane.show();
        target = FileDropTarget::install(&pane, *queue);
    }
    void TearDown() override {
        // Reverse order of SetUp: the queue's socket factory dereferences the sign-in, and the
        // sign-in was built from the base fixture's client.
        queue.reset();
        auth.reset();
        DomainFixture::TearDown();
    }

    QUrl file(const QString& name, const QByteArray& bytes) {
        QFile f(local.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The QFile closes when it goes out of scope, which flushes the bytes, so the caller gets
        // the URL of a complete file. A second call with the same name replaces the content.
        return QUrl::fromLocalFile(f.fileName());
    }
    // The events a drag from the file manager delivers to the pane, in order.
    bool drag(const QList<QUrl>& urls, bool drop = true) {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at(200, 200);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&pane, &enter);
        // A widget that refuses the enter gets no move or drop from Qt, so the sequence ends here
        // as a real drag would.
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at + QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&pane, &move);
        if (!drop) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(&pane, &leave);
            // A drag that leaves answers false just like a refused one; a caller that passes drop
            // = false has to look at the target's state instead.
            return false;
        }
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&pane, &dropped);
        return dropped.isAccepted();
    }
    QString overlayText(const char* name) {
        auto* label = pane.findChild<ThemedLabel*>(name);
        // The marker tells a label that does not exist from one whose text is empty; landed() does
        // the same for a file that can't be opened.
        return label ? label->text() : QString("<none>");
    }
    QByteArray landed(const QString& name) {
        QFile f(
            dev::sandbox(*server).localPath(dev::Sandbox::uploadsDir(dev::Sandbox::demoProject())) +
            '/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool finish() {
        using std::chrono_literals::operator""ms;
        using UploadKind = UploadItem::Phase::Kind;
        return test::spinUntil(
            [&] {
                // Virtual time moves only for the pacing; the agent's answers take real time.
                for (const UploadItem& i : queue->items())
                    if (i.phase.kind == UploadKind::sending) {
                        clock.advance(50ms);
                        // One step of 50 ms for each poll, however many files are sending at once.
                        break;
                    }
                // Failed and cancelled uploads are not active either, and an empty queue passes at
                // once, so true means settled, not successful; callers check each item's kind.
                return queue->activeCount() == 0;
            },
            30000);
    }

    // The next listing of the uploads folder names these files.
    void scriptUploads(const QStringList& names,
                       const QString& relDir = QStringLiteral(".varnu/uploads")) {
        QJsonArray entries;
        // All entries share one size and one time, so nothing in them decides their order by age;
        // a test that needs a row's name reads it from the list.
        for (const QString& name : names)
            entries.append(
                QJsonObject{{"name", name}, {"size", 3}, {"mtime", "2026-12-14T10:00:00Z"}});
        server->scriptNext(
            "GET", "workspaces/{id}/uploads",
            dev::Script{dev::Response::json(QJsonObject{{"workspaceId", workspace.id},
                                                        {"dir", "/w/.varnu/uploads"},
                                                        {"relDir", relDir},
                                                        {"entries", entries}}),
                        0,
                        {},
                        {}});
    }

    QTemporaryDir local;
    std::unique_ptr<APIClientAttachAuth> auth;
    Workspace workspace;
    std::unique_ptr<UploadCoordinator> queue;
    QWidget pane;
    FileDropTarget* target = nullptr;
};

}  // namespace varnu
