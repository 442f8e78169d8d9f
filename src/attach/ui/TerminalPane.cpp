/*
 * Stacks three layers: the terminal view at the bottom, a connect overlay that fades in after a
 * delay, and an error strip along the top edge. Session changes, theme changes and the palette and
 * pinned theme setters lead to refresh(), which reads the session, shows or hides the layers and
 * ends in layoutLayers(). In the other direction the pane tells the session the terminal's size,
 * its own coming and going on screen and the app's visibility. The session is held by QPointer and
 * may go before the pane does.
 */
#include "attach/ui/TerminalPane.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QVariantAnimation>

#include "attach/TerminalPanePresentation.h"
#include "attach/WorkspaceSession.h"
#include "attach/ui/AppVisibilityWatch.h"
#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/ui/TerminalView.h"

namespace varnu {

namespace {
// Connect overlay.
constexpr int kOverlayDelayMs = 180;
constexpr int kFadeInMs = 260;
constexpr int kHaloSize = 34;
constexpr int kHaloGap = 13;
constexpr int kStackSpacing = 3;
constexpr int kSubtitleMaxWidth = 320;
constexpr int kSubtitleExtraLineSpacing = 3;
constexpr qreal kTrackWidth = 168;
constexpr qreal kTrackHeight = 2;
constexpr qreal kTrackRadius = 1;
// Both bar lengths are shares of the 168 wide track: 0.38 * 168 = 63.84 while sweeping and 0.55 *
// 168 = 92.4 standing still.
constexpr qreal kBarWidth = 63.84;
constexpr qreal kBarWidthStill = 92.4;
// Left edges relative to the track, at -1.4 and 3.6 bar lengths. The sweep starts with the bar's
// right end at -89.376 + 63.84 = -25.536 and ends with its left edge beyond 168, so the bar is
// clipped away at both ends and the jump back between loops is not seen.
constexpr qreal kBarStart = -89.376;
constexpr qreal kBarEnd = 229.824;
constexpr int kSweepMs = 1150;
constexpr int kHaloPulseMs = 2600;
constexpr qreal kHaloDot = 10;
// Error strip.
constexpr int kStripBarWidth = 2;
constexpr int kStripRule = 1;
}  // namespace

// The overlay that covers the terminal while a session connects and nothing is painted.
class TerminalBootOverlay final : public QWidget {
public:
    TerminalBootOverlay(Clock& clock, QWidget* parent) : QWidget(parent), m_clock(clock) {
        setObjectName(QStringLiteral("terminalBootOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        fadeFromClear();
        m_sweep.setStartValue(0.0);
        m_sweep.setEndValue(1.0);
        m_sweep.setDuration(kSweepMs);
        m_sweep.setLoopCount(-1);
        m_sweep.setEasingCurve(sweepCurve());
        connect(&m_sweep, &QVariantAnimation::valueChanged, this, [this] { update(); });
        m_halo.setStartValue(0.0);
        m_halo.setEndValue(1.0);
        m_halo.setDuration(kHaloPulseMs);
        m_halo.setLoopCount(-1);
        m_halo.setEasingCurve(QEasingCurve::InOutSine);
        connect(&m_halo, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    // Starts afresh each time the overlay appears: invisible, fading in after the delay.
    void appear(bool reduceMotion) {
        m_reduceMotion = reduceMotion;
        m_shown = false;
        // Done before show(), so that the first frame is already transparent and the overlay does
        // not flash during the delay.
        fadeFromClear();
        show();
        raise();
        // With reduced motion neither animation runs; paintEvent() then uses fixed values instead
        // of theirs.
        if (!reduceMotion) {
            m_sweep.start();
            m_halo.start();
        }
        varnu::detach(fadeInLater(this, &m_clock, ++m_gen), "terminal overlay fade-in");
    }
    void disappear() {
        // Outdates a wait still under way, so an overlay that goes within the delay never starts
        // its fade.
        ++m_gen;
        m_sweep.stop();
        m_halo.stop();
        hide();
        // The effect keeps the overlay's last frame, as large as the terminal, while it fades;
        // a hidden overlay lets it go (a fade under way stops with it).
        setGraphicsEffect(nullptr);
    }
    void setTexts(const QString& title, const QString& subtitle, const Palette& colors) {
        m_title = title;
        m_subtitle = subtitle;
        m_colors = colors;
        setAccessibleName(title + QStringLiteral(". ") + subtitle);
        update();
    }
    // disappear() leaves this flag set and appear() clears it, so it means something only while
    // the overlay is present; TerminalPane::overlayShown() checks both.
    bool shown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), m_colors.bgSoft);
        const QFont titleFont = VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body);
        const QFont subFont = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
        const QFontMetricsF tm(titleFont);
        const QFontMetricsF sm(subFont);
        const qreal subLine = sm.height() + kSubtitleExtraLineSpacing;
        // Measures the wrapped subtitle at the width it is drawn with; the height of 10000 is just
        // room enough not to limit it.
        const QRectF subBounds = sm.boundingRect(QRectF(0, 0, kSubtitleMaxWidth, 10000),
                                                 Qt::AlignHCenter | Qt::TextWordWrap, m_subtitle);
        // Rounding absorbs small differences between the measured height and whole lines, and an
        // empty subtitle still counts as one line. With a font height of 15 and a measured 30,
        // this gives 2 lines and a reserved height of 2 * (15 + 3) = 36.
        const int subLines = std::max(1, int(std::round(subBounds.height() / sm.height())));
        const qreal subHeight = subLines * subLine;
        // The sum of the same steps y takes below; a change to one needs the same change in the
        // other, or the stack is no longer centred.
        const qreal total = kHaloSize + kHaloGap + kStackSpacing + tm.height() + kStackSpacing +
                            subHeight + kStackSpacing + Spacing::xl + kTrackHeight;
        qreal y = (height() - total) / 2;
        const qreal cx = width() / 2.0;

        // Halo: a swelling, fading disc under a still dot.
        const qreal phase = m_reduceMotion ? 0.0 : m_halo.currentValue().toReal();
        // As phase goes from 0 to 1 the radius grows from 17 to 17 * 1.28 = 21.76 while the
        // opacity falls from 0.30 to 0.06. Halfway the opacity is 0.18, the value the still disc
        // uses.
        const qreal scale = m_reduceMotion ? 1.0 : 1.0 + 0.28 * phase;
        const qreal discOpacity = m_reduceMotion ? 0.18 : 0.30 + (0.06 - 0.30) * phase;
        QColor disc = m_colors.accent;
        disc.setAlphaF(float(discOpacity));
        const qreal r = kHaloSize / 2.0 * scale;
        const QPointF centre(cx, y + kHaloSize / 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(centre, r, r);
        QColor dot = m_colors.accent;
        dot.setAlphaF(0.85f);
        p.setBrush(dot);
        p.drawEllipse(centre, kHaloDot / 2, kHaloDot / 2);
        y += kHaloSize + kHaloGap + kStackSpacing;

        p.setFont(titleFont);
        p.setPen(m_colors.text);
        p.drawText(QRectF(0, y, width(), tm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                   m_title);
        y += tm.height() + kStackSpacing;

        p.setFont(subFont);
        p.setPen(m_colors.textDim);
        p.drawText(QRectF(cx - kSubtitleMaxWidth / 2.0, y, kSubtitleMaxWidth, subHeight),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_subtitle);
        y += subHeight + kStackSpacing + Spacing::xl;

        // Track and sweeping bar, clipped to the track.
        const QRectF track(cx - kTrackWidth / 2, y, kTrackWidth, kTrackHeight);
        QPainterPath clip;
        clip.addRoundedRect(track, kTrackRadius, kTrackRadius);
        p.setClipPath(clip);
        QColor trackColour = m_colors.accent;
        trackColour.setAlphaF(0.14f);
        p.fillRect(track, trackColour);
        const qreal sweep = m_sweep.currentValue().toReal();
        const qreal barWidth = m_reduceMotion ? kBarWidthStill : kBarWidth;
        // The still bar rests at the track's left end. The moving one, at an eased progress of
        // 0.5, has its left edge at -89.376 + 319.2 * 0.5 = 70.224.
        const qreal offset = m_reduceMotion ? 0.0 : kBarStart + (kBarEnd - kBarStart) * sweep;
        QPainterPath bar;
        bar.addRoundedRect(QRectF(track.left() + offset, y, barWidth, kTrackHeight), kTrackRadius,
                           kTrackRadius);
        p.fillPath(bar, m_colors.accent);
    }

private:
    // Makes the overlay fully transparent, under an opacity effect made again if it was let go.
    void fadeFromClear() {
        // setGraphicsEffect(nullptr) in disappear() deletes the effect, which nulls this QPointer;
        // the next appearance makes a new one.
        if (!m_opacity) {
            m_opacity = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(m_opacity);
        }
        m_opacity->setOpacity(0.0);
    }
    static QEasingCurve sweepCurve() {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        // The spline starts at (0, 0) and has to end at (1, 1), so that each loop covers the full
        // sweep.
        curve.addCubicBezierSegment(QPointF(0.45, 0.05), QPointF(0.35, 1.0), QPointF(1, 1));
        return curve;
    }
    // Static, with a QPointer in place of this, because the overlay may be destroyed while the
    // coroutine sleeps.
    static QCoro::Task<> fadeInLater(QPointer<TerminalBootOverlay> self, Clock* clock,
                                     quint64 gen) {
        auto sleeping = clock->sleep(std::chrono::milliseconds(kOverlayDelayMs));
        co_await sleeping;
        // Only the latest appearance may fade in. If the overlay appears (1), disappears (2) and
        // appears again (3) within the delay, the first wait wakes with 1, finds 3 and stops, and
        // the second appearance gets its full delay.
        if (!self || gen != self->m_gen || !self->m_opacity)
            co_return;
        // Set as the fade begins, not when it ends.
        self->m_shown = true;
        auto* fade = new QPropertyAnimation(self->m_opacity, "opacity", self);
        fade->setDuration(kFadeInMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }

    Clock& m_clock;
    QPointer<QGraphicsOpacityEffect> m_opacity;
    QVariantAnimation m_sweep;
    QVariantAnimation m_halo;
    QString m_title;
    QString m_subtitle;
    Palette m_colors = Palette::dark();
    bool m_reduceMotion = false;
    bool m_shown = false;
    quint64 m_gen = 0;
};

// The agent's refusal, along the top edge; clicks pass through to the terminal.
class TerminalErrorStrip final : public QWidget {
public:
    explicit TerminalErrorStrip(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("terminalErrorStrip"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* row = new QHBoxLayout(this);
        // The bottom margin has one extra pixel for the rule that paintEvent() draws there; the
        // bar and the label would otherwise reach over it.
        row->setContentsMargins(Spacing::xl, Spacing::m, Spacing::xl, Spacing::m + kStripRule);
        row->setSpacing(Spacing::m);
        m_bar = new QWidget(this);
        m_bar->setFixedWidth(kStripBarWidth);
        // A plain QWidget draws no background of its own accord; this fills it with the Window
        // colour that setContent() sets.
        m_bar->setAutoFillBackground(true);
        m_label = new QLabel(this);
        m_label->setObjectName(QStringLiteral("terminalErrorText"));
        // The agent's text is shown literally, even where it looks like markup.
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
        m_label->setFont(VarnuFont::monospace(TypeScale::caption));
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_bar);
        row->addWidget(m_label, 1);
    }
    void setContent(const QString& text, const Palette& colors) {
        m_colors = colors;
        m_label->setText(text);
        QPalette lp = m_label->palette();
        lp.setColor(QPalette::WindowText, colors.text);
        m_label->setPalette(lp);
        QPalette bp = m_bar->palette();
        bp.setColor(QPalette::Window, colors.danger);
        m_bar->setPalette(bp);
        setAccessibleName(QStringLiteral("The agent refused this: ") + text);
        update();
    }
    QString text() const { return m_label->text(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), m_colors.bgQuiet);
        p.fillRect(QRect(0, height() - kStripRule, width(), kStripRule), m_colors.bgLine);
    }

private:
    QWidget* m_bar;
    QLabel* m_label;
    Palette m_colors = Palette::dark();
};

TerminalPane::TerminalPane(WorkspaceSession* session, const Palette& palette, Clock& clock,
                           QWidget* parent)
    : TerminalHost(palette, clock, parent), m_session(session), m_clock(clock) {
    setObjectName(QStringLiteral("terminalPane"));
    setAccessibleName(QStringLiteral("Terminal"));
    m_overlay = new TerminalBootOverlay(m_clock, this);
    m_overlay->hide();
    m_strip = new TerminalErrorStrip(this);
    m_strip->hide();
    m_visibility = new AppVisibilityWatch(this, [this](bool visible) {
        if (m_session)
            m_session->appVisibilityChanged(visible);
    });
    if (m_session)
        connect(m_session, &WorkspaceSession::changed, this, &TerminalPane::refresh);
    // The host's own connection repaints just the terminal; this one brings the overlay and the
    // strip along.
    connect(&Theme::notifier(), &Theme::changed, this, &TerminalPane::refresh);
    // Comes last because it uses the overlay and the strip without checking them.
    refresh();
}

TerminalPane::~TerminalPane() {
    delete m_visibility;  // the window may still report its hiding while the pane goes
    // By the time ~QWidget hides the pane, the hideEvent() override is no longer reached, so a
    // pane destroyed while visible reports here. One already hidden has reported before.
    if (m_session && isVisible())
        m_session->paneWentOffScreen();
}

// Hides the host's method of the same name, which is not virtual: a call through a TerminalHost
// reference leaves the overlay and the strip in their old colours.
void TerminalPane::setPinnedTheme(const std::optional<QString>& theme) {
    TerminalHost::setPinnedTheme(theme);
    refresh();
}

void TerminalPane::setPalette(const Palette& palette) {
    setHostPalette(palette);
    refresh();
}

void TerminalPane::setReduceMotion(bool reduce) {
    // Read when the overlay next appears; one already present keeps the mode it started with.
    m_reduceMotion = reduce;
}

bool TerminalPane::overlayPresent() const {
    // Asks about the layer relative to the pane; isVisible() would be false whenever the pane
    // itself is off screen.
    return m_overlay->isVisibleTo(this);
}

bool TerminalPane::overlayShown() const {
    return overlayPresent() && m_overlay->shown();
}

bool TerminalPane::errorStripPresent() const {
    return m_strip->isVisibleTo(this);
}

void TerminalPane::refresh() {
    if (!m_session)
        return;
    QPointer<WorkspaceSession> session = m_session;
    follow(
        m_session->terminal(),
        [session](int cols, int rows) {
            if (session)
                session->viewportChanged(cols, rows);
        },
        true);
    // follow() paints only when it makes a view; this also colours the host's background while
    // there is no terminal yet.
    paintTerminal();
    const TerminalSkin s = skin();
    const TerminalPanePresentation p = TerminalPanePresentation::of(*m_session);
    m_overlay->setTexts(p.title, p.subtitle, s.colors);
    // Acts only on a change of presence. Calling appear() on every refresh would turn the overlay
    // clear again and restart its delay each time.
    if (p.overlay && !m_overlay->isVisibleTo(this))
        m_overlay->appear(m_reduceMotion);
    else if (!p.overlay && m_overlay->isVisibleTo(this))
        m_overlay->disappear();
    if (p.errorStrip) {
        m_strip->setContent(*p.errorStrip, s.colors);
        m_strip->show();
        // appear() may just have raised the overlay, so the strip is raised after it to stay on
        // top.
        m_strip->raise();
    } else {
        m_strip->hide();
    }
    // Follows setContent(), since the strip's height depends on how its text wraps.
    layoutLayers();
}

void TerminalPane::layoutLayers() {
    if (TerminalView* view = terminalView())
        view->setGeometry(rect());
    m_overlay->setGeometry(rect());
    if (m_strip->isVisibleTo(this)) {
        const int h = m_strip->heightForWidth(width());
        // A layout with no height for a given width answers -1; the size hint stands in then.
        m_strip->setGeometry(0, 0, width(), h > 0 ? h : m_strip->sizeHint().height());
    }
}

void TerminalPane::resizeEvent(QResizeEvent*) {
    // The host's resizeEvent() is not called, as layoutLayers() sizes the view too.
    layoutLayers();
}

void TerminalPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Repeated at each showing, because the pane may have been moved to another window since the
    // last one.
    m_visibility->watchWindow();
    if (m_session) {
        m_session->paneCameOnScreen();
        // The watch reports only when something happens, so the session is given the present state
        // here.
        m_session->appVisibilityChanged(m_visibility->visible());
    }
}

void TerminalPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_session)
        m_session->paneWentOffScreen();
}

}  // namespace varnu
