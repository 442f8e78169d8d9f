// The development control plane: serves the seeded demo organisation on loopback.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/DownloadsArea.h"
#include "devserver/LongListSeed.h"
#include "devserver/SignInArea.h"
#include "devserver/SsoBrowserArea.h"
#include "devserver/WorkspaceAttention.h"

// Declares and parses the options, opens the port, then sets up the server's areas and demo data
// before entering the event loop. The server lives on this stack frame, so it lasts until the loop
// returns.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("varnu-devserver");
    QCommandLineParser parser;
    parser.setApplicationDescription("Varnu development control plane (loopback only)");
    parser.addHelpOption();
    // The default of "0" means that a plain start never depends on a particular port being free;
    // the port actually chosen is reported through the port file and the final message.
    QCommandLineOption portOption({"p", "port"}, "Port to listen on (0 picks a free one).", "port",
                                  "0");
    QCommandLineOption portFileOption("port-file", "Write the chosen port to this file.", "path");
    QCommandLineOption attentionOption(
        "attention-every",
        "Move one demo workspace to needing attention (and on) every this many seconds.",
        "seconds");
    parser.addOption(portOption);
    parser.addOption(portFileOption);
    QCommandLineOption latestOption(
        "latest-build", "The build number the download host publishes as the newest.", "number");
    parser.addOption(attentionOption);
    parser.addOption(latestOption);
    QCommandLineOption membersOption("team-members",
                                     "Add this many members to the demo organisation.", "count");
    QCommandLineOption newsOption("news-items", "Add this many news items.", "count");
    QCommandLineOption sharedOption(
        "shared-with-me", "Add this many conversations shared with the demo user.", "count");
    QCommandLineOption hostPeopleOption("host-people", "Map this many people on the demo host.",
                                        "count");
    QCommandLineOption inviteCodesOption(
        "invite-codes", "Add this many invite codes, each with a long note, for the demo user.",
        "count");
    QCommandLineOption feedbackOption("feedback", "Add this many submissions of the demo user.",
                                      "count");
    parser.addOption(membersOption);
    parser.addOption(inviteCodesOption);
    parser.addOption(feedbackOption);
    parser.addOption(newsOption);
    parser.addOption(sharedOption);
    parser.addOption(hostPeopleOption);
    // Every option must be registered before this call, because an unknown one ends the program
    // with an error. `--help` also exits here, so neither opens a port.
    parser.process(app);

    varnu::dev::DevServer server;
    // Text that isn't a number converts to 0 and so also asks for a free port. Use the returned
    // value from here on, not the requested one: it is the real port, and 0 means that listening
    // failed.
    const quint16 port = server.listen(quint16(parser.value(portOption).toUInt()));
    if (port == 0) {
        std::fprintf(stderr, "varnu-devserver: could not listen on 127.0.0.1\n");
        return 1;
    }
    // Written only after listening has succeeded, so the file holds a port that is already open,
    // even when 0 was requested. The content is just the decimal digits, with no line feed.
    if (parser.isSet(portFileOption)) {
        QFile f(parser.value(portFileOption));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QByteArray::number(port));
    }
    // No e-mail leaves the development control plane: its links are printed here.
    server.area<varnu::dev::SignInArea>().console = [](const QString& line) {
        // The line goes through "%s" rather than being the format itself, because links may
        // contain percent signs that printf would interpret.
        std::printf("%s\n", qPrintable(line));
        // Output to a pipe or file is buffered in blocks, so without the flush a reader could wait
        // a long time for the link.
        std::fflush(stdout);
    };
    // The browser on this machine counts as signed in to the web app as the demo user, so
    // Settings ▸ Security can connect a provider to the demo account.
    server.area<varnu::dev::SsoBrowserArea>().browserUserId =
        QString::fromLatin1(varnu::dev::DemoState::kDemoUserId);
    if (parser.isSet(latestOption))
        server.area<varnu::dev::DownloadsArea>().latest =
            parser.value(latestOption).toUtf8() + '\n';
    // The counts are matched by position, not by name, and their order differs from the order in
    // which the options are registered: members, news, shared, host people, invite codes,
    // feedback. An option that wasn't given has an empty value, which converts to 0.
    varnu::dev::seedLongLists(
        server, {parser.value(membersOption).toInt(), parser.value(newsOption).toInt(),
                 parser.value(sharedOption).toInt(), parser.value(hostPeopleOption).toInt(),
                 parser.value(inviteCodesOption).toInt(), parser.value(feedbackOption).toInt()});
    if (parser.isSet(attentionOption)) {
        const int seconds = parser.value(attentionOption).toInt();
        // Zero, a negative number or text that isn't a number leaves the cycle off, the same as
        // omitting the option.
        if (seconds > 0)
            varnu::dev::startAttentionCycle(server, std::chrono::seconds(seconds));
    }
    std::printf("varnu-devserver listening on %s\n", qPrintable(server.baseUrl()));
    // Flushed because the event loop keeps the process running, and a program reading this output
    // through a pipe would otherwise not see the address yet.
    std::fflush(stdout);
    return app.exec();
}
