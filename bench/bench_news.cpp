// The news page's announcements with 100 and 1,000 items, in a page as wide as the news page
// (720 at most, in a 1100 by 700 window): the first show (the items handed to the list, laid
// out and painted), one UI turn (one item marked read: the new marks followed and the frame
// painted) and every frame of scrolling through them. Goals: a turn under 50 ms, every frame
// under 16 ms; ten times the items at most twelve times the first show and the same scroll
// frame (at most 1.5 times).
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QSet>

#include "ListBench.h"

#include "design/ui/BillingPane.h"
#include "devserver/LongListSeed.h"
#include "features/support/ui/NewsList.h"

namespace {

using namespace varnu;

constexpr int kNewsBenchWidth = 1100;
constexpr int kNewsBenchHeight = 700;
constexpr qreal kNewsBenchPageWidth = 720;
constexpr int kNewsBenchRounds = 7;

struct NewsStage {
    BillingPane pane{kNewsBenchPageWidth};
    NewsList* list = new NewsList({});
    std::vector<NewsItem> news;
    QSet<QString> read;
    QImage canvas{kNewsBenchWidth, kNewsBenchHeight, QImage::Format_ARGB32_Premultiplied};

    explicit NewsStage(int count) : news(dev::seededNews(count, QDateTime::currentDateTimeUtc())) {
        pane.resize(kNewsBenchWidth, kNewsBenchHeight);
        pane.addWidget(list);
        pane.show();
        QApplication::processEvents();
    }
    void settle() { bench::settleHeight(*list); }
    double firstShow() {
        list->setItems({}, {});
        settle();
        std::vector<NewsItem> fresh = news;
        const double start = bench::threadCpuMs();
        list->setItems(fresh, [this](const QString& id) { return read.contains(id); });
        settle();
        pane.viewport()->render(&canvas);
        return bench::threadCpuMs() - start;
    }
    // One item marked read (or unread again): the model's list handed over with its new marks.
    double turn(int round) {
        const QString id = news[news.size() / 3].id;
        if (round % 2)
            read.remove(id);
        else
            read.insert(id);
        const double start = bench::threadCpuMs();
        list->setItems(news, [this](const QString& i) { return read.contains(i); });
        settle();
        pane.viewport()->render(&canvas);
        return bench::threadCpuMs() - start;
    }
    // The list scrolls itself in the page: its own bar moves, the page's viewport is painted.
    std::vector<double> scrollPass() {
        return bench::scrollPass(
            *list->verticalScrollBar(), [this] { pane.viewport()->render(&canvas); }, "the news");
    }
};

bench::ListFigures measure(int count) {
    NewsStage stage(count);
    return bench::measureList(stage, kNewsBenchRounds);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::ListFigures small = measure(100);
    const bench::ListFigures large = measure(1'000);
    bench::listFigures({"news", "items", "one UI turn (one marked read)", 50}, "100", small,
                       "1,000", large);
    return 0;
}
