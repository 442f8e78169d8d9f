// The person's own long lists once they are shown, against the development control plane
// seeded large: the feedback they sent (1,000 submissions, in the account centre's "Your
// submissions") and the invite codes they issued (5,000, each with a note of 2,000 characters,
// in Settings ▸ Invites). Each list is read as the app reads it, then shown in a window on
// screen; what is timed is what a person does with it, each up to the painted frame: the
// pointer moved over rows, the arrow keys walking the rows (the list scrolling with them),
// Copy link pressed on a code, and the list scrolled end to end. Goal: no interaction over 16 ms.
// The first show is printed beside it.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "SignedInStage.h"
#include "devserver/LongListSeed.h"
#include "features/support/FeedbackModel.h"
#include "features/support/SupportCalls.h"
#include "features/support/SupportSession.h"
#include "features/support/ui/FeedbackList.h"
#include "features/support/ui/FeedbackView.h"
#include "features/team/InvitesModel.h"
#include "features/team/ui/InviteList.h"
#include "features/team/ui/InvitesTab.h"

namespace {

using namespace varnu;

constexpr int kWidth = 1100;
constexpr int kHeight = 700;
constexpr int kHoverSteps = 40;
constexpr int kKeySteps = 120;

// The worst of each kind of interaction, in ms of the UI thread's processor time.
struct Interactions {
    double show = 0;
    double hover = 0;
    double key = 0;
    double press = 0;  // none for a list without controls
    double scroll = 0;
    int scrollFrames = 0;
    double worst() const { return std::max({hover, key, press, scroll}); }
};

void send(QWidget* to, QEvent* event) {
    QCoreApplication::sendEvent(to, event);
}

// Untimed, between two interactions: whatever the filtered sends left in the queue, which
// every later send would walk again (as the loop's whole pass clears it).
void between() {
    QCoreApplication::sendPostedEvents();
}

// What the event loop's next pass runs after an interaction, up to the painted frame: the
// calls queued to any of the view's parts (a column made again a turn later), then the view's
// own turn.
void finish(QObject* view) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    bench::finishUiTurn(view);
}

// The pointer moved onto the middle of each row in view in turn, top to bottom and back.
double hoverRows(PaintedList* list, QObject* view) {
    double worst = 0;
    for (int step = 0; step < kHoverSteps; ++step) {
        // Within the part of the list the window shows.
        const QRect seen = list->visibleRegion().boundingRect();
        const QPoint at(list->width() / 3, seen.top() + (step * 37) % std::max(1, seen.height()));
        QMouseEvent move(QEvent::MouseMove, at, list->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        const double start = bench::threadCpuMs();
        send(list, &move);
        finish(view);
        worst = std::max(worst, bench::threadCpuMs() - start);
        between();
    }
    return worst;
}

// The arrow key walking the rows from the first, the list scrolling to keep the row in view.
double walkRows(PaintedList* list, QObject* view) {
    list->setFocus(Qt::TabFocusReason);
    finish(view);
    double worst = 0;
    const int steps = std::min(kKeySteps, list->count() - 1);
    for (int step = 0; step < steps; ++step) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        const double start = bench::threadCpuMs();
        send(list, &down);
        finish(view);
        worst = std::max(worst, bench::threadCpuMs() - start);
        between();
    }
    if (list->currentRow() < steps / 2) {
        std::fprintf(stderr, "the arrow keys did not walk the rows (row %d)\n", list->currentRow());
        std::exit(1);
    }
    return worst;
}

// A click on the part named `name` of the first row in view that has one.
double pressPart(PaintedList* list, QObject* view, const QString& name) {
    for (int row = 0; row < list->count(); ++row) {
        const QRect rect = list->rowRect(row);
        if (rect.top() < 0)
            continue;
        if (rect.top() > list->height())
            break;
        for (const PaintedListPart& part : list->partsOf(row)) {
            if (part.name != name || !part.enabled)
                continue;
            const QPoint at = part.rect.center();
            QMouseEvent press(QEvent::MouseButtonPress, at, list->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, list->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            const double start = bench::threadCpuMs();
            send(list, &press);
            send(list, &release);
            finish(view);
            const double took = bench::threadCpuMs() - start;
            between();
            return took;
        }
    }
    std::fprintf(stderr, "no row in view offers %s\n", qPrintable(name));
    std::exit(1);
}

// The bar that scrolls the list: its own when it scrolls itself, else its page's (a list as
// tall as its rows, in a page that scrolls).
QScrollBar& scrollBarOf(PaintedList* list) {
    if (list->verticalScrollBar()->maximum() > 0)
        return *list->verticalScrollBar();
    for (QWidget* w = list->parentWidget(); w; w = w->parentWidget()) {
        if (auto* page = qobject_cast<QAbstractScrollArea*>(w))
            return *page->verticalScrollBar();
    }
    return *list->verticalScrollBar();
}

template <class View>
Interactions interact(bench::TimedShow<View>& shown, const std::function<PaintedList*()>& listOf,
                      const QString& press) {
    // The show ends with what it queued (a column filled a turn later).
    const double start = bench::threadCpuMs();
    finish(shown.view);
    shown.ms += bench::threadCpuMs() - start;
    PaintedList* list = listOf();
    if (!list || !list->isVisible() || list->height() <= 0 || list->count() == 0) {
        std::fprintf(stderr, "the view shows no list\n");
        std::exit(1);
    }
    Interactions out;
    out.show = shown.ms;
    out.hover = hoverRows(list, shown.view);
    out.key = walkRows(list, shown.view);
    if (!press.isEmpty())
        out.press = pressPart(list, shown.view, press);
    const std::vector<double> frames =
        bench::paintedScrollPass(scrollBarOf(list), list, shown.view, "the list");
    out.scroll = *std::max_element(frames.begin(), frames.end());
    out.scrollFrames = int(frames.size());
    return out;
}

// Stops the bench when the model read fewer rows than were seeded.
void expectRead(const char* what, qsizetype read, int seeded) {
    if (read >= seeded)
        return;
    std::fprintf(stderr, "the %s listed %lld of %d\n", what, static_cast<long long>(read), seeded);
    std::exit(1);
}

Interactions invites(int count) {
    dev::LongLists sizes;
    sizes.inviteCodes = count;
    bench::SignedInStage stage([&sizes](dev::DevServer& s) { dev::seedLongLists(s, sizes); },
                               QSize(kWidth, kHeight));
    InvitesModel& model = stage.scope->invites();
    bench::waitFor(model.load(true));
    const MyBetaInvitesResponse* mine = model.invites().value();
    expectRead("invite codes", mine ? qsizetype(mine->invites.size()) : 0, count);
    // Once for the fonts and caches, then the one measured.
    const auto make = [&] { return new InvitesTab(*stage.context, model); };
    { bench::TimedShow<InvitesTab> warm(stage, make); }
    bench::TimedShow<InvitesTab> shown(stage, make);
    return interact(
        shown, [&] { return shown.view->findChild<InviteList*>(); }, QStringLiteral("Copy link"));
}

Interactions feedback(int count) {
    dev::LongLists sizes;
    sizes.feedback = count;
    bench::SignedInStage stage([&sizes](dev::DevServer& s) { dev::seedLongLists(s, sizes); },
                               QSize(kWidth, kHeight));
    AppContext& app = stage.services->context();
    FeedbackModel model(SupportSession::of(app.model), SupportCalls::live(app.api), app.clock);
    bench::waitFor(model.loadMine(true));
    const std::vector<FeedbackItem>* mine = model.mine().value();
    expectRead("submissions", mine ? qsizetype(mine->size()) : 0, count);
    // The feedback page as the account centre shows it: the form, then the submissions.
    const auto make = [&] { return new FeedbackView(model, std::nullopt); };
    { bench::TimedShow<FeedbackView> warm(stage, make); }
    bench::TimedShow<FeedbackView> shown(stage, make);
    return interact(
        shown, [&] { return shown.view->findChild<FeedbackList*>(); }, QString());
}

void report(const char* figure, const Interactions& i) {
    bench::figure(figure, "< 16 ms", i.worst() < 16,
                  "%.2f ms (hover %.2f, arrow key %.2f, press %.2f, scroll %.2f over %d frames; "
                  "first show %.0f ms)",
                  i.worst(), i.hover, i.key, i.press, i.scroll, i.scrollFrames, i.show);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::TurnApplication app(argc, argv);
    report("feedback, 1,000 submissions: worst interaction once shown", feedback(1'000));
    report("invite codes, 5,000 with 2,000-character notes: worst interaction once shown",
           invites(5'000));
    return 0;
}
