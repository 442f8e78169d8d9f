/*
 * Builds two pages of sample widgets, checks that expected texts show on them, and writes each
 * page to a PNG in a gallery folder beside the test binary. The test sets a theme mode, then has
 * sharedComponents() and pageKit() build fresh pages, and save() lays out, checks and grabs each
 * one. The mode has to be set before a page is built, since some colours are read during
 * construction. Two modes and two pages give four images. They are not compared with stored ones,
 * so the automatic checks are the expected texts and the successful write.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/VarnuFormat.h"
#include "design/ui/AgentMark.h"
#include "design/ui/AtmosphereGlow.h"
#include "design/ui/BillingButton.h"
#include "design/ui/BillingCard.h"
#include "design/ui/BillingChip.h"
#include "design/ui/BillingDot.h"
#include "design/ui/BillingField.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/BillingLabelRow.h"
#include "design/ui/BillingLoadFailure.h"
#include "design/ui/BillingNeedsSession.h"
#include "design/ui/BillingPane.h"
#include "design/ui/BillingProse.h"
#include "design/ui/BillingRule.h"
#include "design/ui/BillingSection.h"
#include "design/ui/BillingSegments.h"
#include "design/ui/BillingTextArea.h"
#include "design/ui/BillingWebLink.h"
#include "design/ui/BillingWorking.h"
#include "design/ui/ProseView.h"
#include "design/ui/SymbolView.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuGradientButton.h"
#include "design/ui/VarnuMark.h"
#include "design/ui/VarnuPanel.h"
#include "design/ui/VarnuSearchField.h"
#include "design/ui/VarnuSegment.h"
#include "design/ui/VarnuStatCard.h"
#include "design/ui/VarnuStatusBar.h"
#include "design/ui/VarnuStatusPill.h"
#include "platform/SystemAppearance.h"
#include "platform/ui/Symbols.h"
#include "support/RenderChecks.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

// A page background in the theme's bg, so every component is seen on what it sits on.
class Sheet : public QWidget {
public:
    Sheet() { followTheme(this); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The opaque background goes down first; the glow is painted over it and would be hidden
        // in the other order.
        p.fillRect(rect(), currentPalette().bg);
        AtmosphereGlow::paint(p, rect(), Theme::current().isDark());
    }
};

QWidget* caption(const QString& text, QWidget* parent) {
    return new ThemedLabel(text, VarnuFont::font(VarnuFont::Face::Medium, 11), Role::TextFaint,
                           parent);
}

// Lays widgets out in one line, centred vertically. Callers may pass widgets without a parent:
// adding them to the layout makes them children of the returned widget, which then deletes them.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    for (QWidget* child : widgets)
        l->addWidget(child, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so the widgets stay together at the left instead of
    // spreading over the sheet.
    l->addStretch(1);
    return w;
}

// Returns a sheet without a parent, so the caller owns it; deleting the sheet deletes the widgets
// placed on it.
QWidget* sharedComponents() {
    auto* sheet = new Sheet();
    auto* grid = new QVBoxLayout(sheet);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(14);

    grid->addWidget(caption("Marks", sheet));
    grid->addWidget(row(
        sheet,
        {new VarnuMark(28, true), new VarnuMark(44.5, true), new VarnuMark(28, false),
         new VarnuMark(64, false), new AgentMark("claude-code", 28), new AgentMark("codex", 28),
         new AgentMark("cursor", 28), new AgentMark("gemini", 28), new AgentMark("opencode", 28),
         new AgentMark("stub", 28), new AgentMark("newagent", 16), new AgentMark("cursor", 16)}));

    grid->addWidget(caption("Status", sheet));
    QList<QWidget*> pills;
    for (auto s : {WorkspaceSignal::Attention, WorkspaceSignal::Failed, WorkspaceSignal::Live,
                   WorkspaceSignal::Still, WorkspaceSignal::Ended}) {
        // Two widgets per signal, a bar and then its pill, so the five signals give ten widgets in
        // one row.
        pills << new VarnuStatusBar(s, 22, false) << new VarnuStatusPill(s);
    }
    auto* pillRow = new QWidget(sheet);
    auto* pl = new QHBoxLayout(pillRow);
    pl->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : pills)
        pl->addWidget(w);
    pl->addStretch(1);
    grid->addWidget(pillRow);

    // Signal washes behind rows, plain and selected.
    auto* washes = new QWidget(sheet);
    washes->setFixedHeight(60);
    class Washes : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            const auto signals_ = {WorkspaceSignal::Attention, WorkspaceSignal::Failed,
                                   WorkspaceSignal::Live, WorkspaceSignal::Still,
                                   WorkspaceSignal::Ended};
            int i = 0;
            for (auto s : signals_) {
                for (bool sel : {false, true}) {
                    // One column per signal, 72 px apart and 68 wide, which leaves a 4 px gap;
                    // selected washes sit in a second line at y 30. The last column (i = 4) spans
                    // x 288 to 356, and the second line ends at y 56.
                    const QRectF r(i * 72.0, sel ? 30 : 0, 68, 26);
                    // Gradient points are in the widget's coordinates, not relative to the filled
                    // rectangle, so the gradient is built anew for each one.
                    QLinearGradient g(r.topLeft(), r.bottomRight());
                    g.setStops(WorkspaceSignals::wash(s, sel, currentPalette()));
                    p.fillRect(r, g);
                }
                ++i;
            }
        }
    };
    delete washes;
    auto* washView = new Washes(sheet);
    // Just large enough for the grid painted above: 5 columns of 72 px, and 30 + 26 px of height.
    // Another signal would need a wider view or be clipped.
    washView->setFixedSize(360, 56);
    grid->addWidget(washView);

    grid->addWidget(caption("Controls", sheet));
    const QList<VarnuSegment::Option> lenses = {
        {0, "All"}, {1, "Needs you"}, {2, "Live"}, {3, "Ended"}};
    // Gives the number for an option from its value: 0, 1 and 2 yield 0, 4 and 8, while 3 yields
    // none. The page thus covers a zero count and a missing count as well as ordinary ones.
    auto* segment = new VarnuSegment(lenses, 1, [](const QVariant& v) -> std::optional<qint64> {
        if (v.toInt() == 3)
            return std::nullopt;
        return v.toInt() * 4;
    });
    auto* search = new VarnuSearchField("Filter workspaces…");
    search->setFixedWidth(240);
    grid->addWidget(row(sheet, {segment, search}));
    // The last segment has no options and an invalid selected value, so building and painting it
    // covers the empty case.
    grid->addWidget(row(
        sheet, {new VarnuGradientButton("New workspace", QString("Ctrl+Shift+N"), QString("plus")),
                new VarnuGradientButton("Continue"), new VarnuSegment({}, QVariant())}));

    grid->addWidget(caption("Cards", sheet));
    auto* cards = new QWidget(sheet);
    auto* cl = new QHBoxLayout(cards);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    // The three cards differ in their third argument: a text, no value, and an empty string. The
    // last one also carries a sub-line too long for its card.
    cl->addWidget(new VarnuStatCard("Workspaces", "12", QString("20"), "3 need you", true, true));
    cl->addWidget(new VarnuStatCard("Live now", "5", std::nullopt,
                                    "Sessions that printed something in the last minute", true,
                                    false));
    cl->addWidget(new VarnuStatCard(
        "Hosts", "2", QString(""),
        "A very long sub-line that keeps going well past the width of the card so that it has "
        "to be cut at the end of its second line with an ellipsis",
        false, false));
    grid->addWidget(cards);

    auto* header =
        new ThemedLabel("Workspaces", VarnuFont::font(VarnuFont::Face::SemiBold, 14), Role::Text);
    auto* body = new QWidget();
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(24, 12, 24, 16);
    for (const char* path : {"/srv/build/src/app/web", "/home/ana/projects/varnu"}) {
        auto* line = new ThemedLabel(VarnuFormat::pathTail(QString::fromUtf8(path)),
                                     VarnuFont::monospace(11), Role::TextDim, body);
        bl->addWidget(line);
    }
    grid->addWidget(new VarnuPanel(header, body, sheet));

    grid->addWidget(caption("Symbols", sheet));
    auto* symbols = new QWidget(sheet);
    auto* sl = new QGridLayout(symbols);
    sl->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (const QString& name : Symbols::names()) {
        auto* v = new SymbolView(name, 14, Role::TextMid, symbols);
        v->setToolTip(name);
        // Fills the grid in rows of 24: the symbol at i = 30 lands in row 1, column 6.
        sl->addWidget(v, i / 24, i % 24);
        ++i;
    }
    grid->addWidget(symbols);
    // Takes the height left over, so the sections above keep their own heights and stay at the
    // top.
    grid->addStretch(1);
    return sheet;
}

// Builds the second page out of the Billing widgets, one section per group. The pane has no
// parent, so the caller owns it.
QWidget* pageKit() {
    auto* pane = new BillingPane(720);
    auto* buttons = new QWidget();
    auto* bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(10);
    bl->addWidget(new BillingButton("Send", BillingButton::Kind::ink));
    auto* busy = new BillingButton("Send", BillingButton::Kind::ink);
    // The busy title is set before the button turns busy, so the busy state has its own text from
    // the start.
    busy->setBusyTitle(QString("Sending…"));
    busy->setBusy(true);
    bl->addWidget(busy);
    bl->addWidget(new BillingButton("Refresh", BillingButton::Kind::quiet));
    auto* off = new BillingButton("Refresh", BillingButton::Kind::quiet);
    off->setAllowed(false);
    bl->addWidget(off);
    bl->addWidget(new BillingButton("Dismiss", BillingButton::Kind::link));
    bl->addWidget(new BillingWebLink("status.varnu.dev", QUrl("https://status.varnu.dev/?x=1")));
    bl->addWidget(new BillingChip("feature request"));
    // The colour is passed by value at construction, so it belongs to the theme current at that
    // moment; the page is built again for each mode.
    bl->addWidget(new BillingDot(currentPalette().success));
    bl->addStretch(1);
    pane->addWidget(new BillingSection("Controls", std::nullopt, buttons,
                                       new BillingAside("updated just now")));

    auto* rules = new QWidget();
    auto* rl = new QVBoxLayout(rules);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(14);
    // The fullest form: a message, a detail line and two actions. The actions get empty callbacks,
    // as nothing here clicks them.
    rl->addWidget(new BillingRule(
        "Sending failed. Nothing was sent.", Tone::failed,
        QString("HTTP 500: upstream timeout after 30s"),
        {BillingRuleAction::make("Try again", {}), BillingRuleAction::make("Dismiss", {})}));
    rl->addWidget(new BillingRule("Scheduled maintenance tonight at 22:00 UTC.", Tone::waiting));
    rl->addWidget(new BillingRule("Sent. We'll reply by e-mail.", Tone::done));
    // Passes an empty detail, where the two rules above leave the detail out, so both cases are
    // rendered.
    rl->addWidget(new BillingRule("Nothing new.", Tone::quiet, QString("")));
    rl->addWidget(
        new BillingLoadFailure("Can't reach Varnu. Check your connection, then try again.", [] {}));
    rl->addWidget(new BillingWorking("Loading your submissions…"));
    rl->addWidget(new BillingNeedsSession(true, [] {}));
    rl->addWidget(new BillingNeedsSession(false, [] {}));
    pane->addWidget(
        new BillingSection("Status lines",
                           QString("Notes wrap onto as many lines as they need, and they are never "
                                   "cut to one line or followed by an ellipsis."),
                           rules));

    auto* cards = new QWidget();
    auto* cl = new QVBoxLayout(cards);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    auto* card = new BillingCard(false);
    card->addWidget(
        new ThemedLabel("API", VarnuFont::font(VarnuFont::Face::SemiBold, 13), Role::Text));
    // The text mixes bold, italic, a link and inline code, so one view covers these four kinds of
    // markup.
    card->addWidget(
        new ProseView("All systems **operational**. See the _history_ at "
                      "[status page](https://status.varnu.dev) or `GET /public/status`.",
                      12, Role::TextMid));
    cl->addWidget(card);
    auto* selected = new BillingCard(true);
    selected->addWidget(new BillingProse("A selected card."));
    cl->addWidget(selected);
    cl->addWidget(new BillingHairline());
    pane->addWidget(new BillingSection("Cards", std::nullopt, cards));

    auto* form = new QWidget();
    auto* fl = new QVBoxLayout(form);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(14);
    fl->addWidget(new BillingSegments({{0, "Support ticket"}, {1, "Feature request"}}, 0));
    // Differs from the segments above in its last argument, false, which they leave at its
    // default; both forms appear on the page.
    fl->addWidget(new BillingSegments({{0, "Low"}, {1, "Normal"}, {2, "High"}}, 1, false));
    fl->addWidget(new BillingField("Subject", "What isn't working", 200, std::nullopt));
    auto* over = new BillingField("Area", "terminal, agent, keyboard…", 5,
                                  QString("Optional. It only helps route this."));
    // Puts 18 characters into a field constructed with 5, where the subject field above has 200,
    // so the page shows a text longer than that number.
    over->setText("keyboard shortcuts");
    fl->addWidget(over);
    fl->addWidget(new BillingTextArea(
        "Description",
        "What you did, what happened, and what you expected instead. Exact error text helps "
        "more than a summary of it.",
        8000, 150));
    pane->addWidget(new BillingSection("Tell us something", std::nullopt, form));
    return pane;
}

// Shows the page at a fixed size, checks its texts and writes its picture. It returns void because
// ASSERT_TRUE needs that; a failed assertion leaves only this function, and the caller goes on to
// the next page.
void save(QWidget* w, const QString& name, QSize size, const QStringList& expected) {
    // Sized before being shown, so the first layout already works with the final width.
    w->resize(size);
    w->show();
    // Let wrapped labels settle at their real widths.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
    // Creates missing parent folders too, and succeeds when the folder is already there, so
    // repeated runs write over the same files.
    QDir().mkpath(dir);
    SCOPED_TRACE(name.toStdString());
    // Runs before the grab, on the settled layout. The trace above adds the picture's name to a
    // failure, which tells the four calls apart.
    test::expectShows(*w, expected);
    const QImage image = w->grab().toImage();
    ASSERT_TRUE(image.save(dir + QLatin1Char('/') + name));
}

TEST(DesignGallery, RendersEveryComponentInLightAndDark) {
    // Expects an empty list back. The test stops here otherwise, as pages drawn with substitute
    // fonts would have other text widths and line breaks.
    ASSERT_EQ(VarnuFont::registerBundledFonts(), QStringList());
    test::ScopedTheme themed;
    for (auto mode : {Theme::Mode::Light, Theme::Mode::Dark}) {
        // Must come before the pages are built: pageKit() reads a palette colour while
        // constructing.
        themed.theme.set(mode);
        const QString suffix = Theme::rawValue(mode);
        // Owned inside the loop body, so both pages are destroyed before the next mode is set and
        // neither is carried over between themes.
        std::unique_ptr<QWidget> shared(sharedComponents());
        save(shared.get(), "design-components-" + suffix + ".png", QSize(900, 860),
             {"New workspace", "Continue", "Workspaces", "Live now"});
        std::unique_ptr<QWidget> kit(pageKit());
        // Taller than the first page, to hold the five sections of the kit; the grab takes in only
        // what lies within this size.
        save(kit.get(), "design-pagekit-" + suffix + ".png", QSize(820, 1500),
             {"Controls", "Send", "Refresh", "Dismiss", "Status lines", "Cards",
              "Tell us something", "Subject", "Description"});
    }
}

}  // namespace
}  // namespace varnu
