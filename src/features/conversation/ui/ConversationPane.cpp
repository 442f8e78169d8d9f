/*
 * Each change the model announces makes the pane choose between the scrolling list and a painted
 * placeholder. The constructor stacks list, placeholder and banner in one column and calls
 * follow() once, so the first content is settled before any signal arrives. follow() reads the
 * model's events and state, refreshes the list when rows are possible, then shows either the list
 * or the placeholder. The placeholder paints a pulsing skeleton driven by its own timer, or a
 * centred message. The banner does not depend on that choice: setAttention() shows or hides it and
 * passes the same flag to the list.
 */
#include "features/conversation/ui/ConversationPane.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/Themed.h"
#include "features/conversation/ConversationModel.h"
#include "features/conversation/ConversationReason.h"
#include "features/conversation/ui/ConversationList.h"

namespace varnu {

namespace {

// This width and the next are upper limits; a narrow pane uses its own width less a margin on each
// side.
constexpr qreal kMessageWidth = 420;
constexpr qreal kColumnMax = 760;
// Each tick adds 0.05 s to the phase, so one full swing of 1.6 s takes 32 ticks.
constexpr int kPulseMs = 50;

// A control drawn as its text only, in the secondary text colour.
class PlainButton final : public QAbstractButton {
public:
    PlainButton(const QString& text, const char* name, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setObjectName(QString::fromLatin1(name));
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote));
        followTheme(this);
    }
    // The text is drawn centred, so the extra 8 and 4 pixels become 4 at each side and 2 above and
    // below.
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 8, fm.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(currentPalette().textMid);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The skeleton of a loading conversation, or a centred sentence.
class Placeholder final : public QWidget {
public:
    explicit Placeholder(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("conversationPlaceholder"));
        m_pulse.setInterval(kPulseMs);
        connect(&m_pulse, &QTimer::timeout, this, [this] {
            m_phase += kPulseMs / 1000.0;
            update();
        });
        followTheme(this);
    }
    // Starts the pulse from its beginning, so calling this on every model change would hold the
    // bars near their faintest.
    void showSkeleton() {
        m_skeleton = true;
        m_phase = 0;
        setAccessibleName(tr("Loading the conversation"));
        m_pulse.start();
        update();
    }
    void showMessage(const QString& title, const std::optional<QString>& detail) {
        m_skeleton = false;
        m_title = title;
        m_detail = detail;
        setAccessibleName(detail ? title + u' ' + *detail : title);
        m_pulse.stop();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Palette& pal = currentPalette();
        p.fillRect(rect(), pal.bgSoft);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_skeleton)
            paintSkeleton(p, pal);
        else
            paintMessage(p, pal);
    }

private:
    // Measures title and detail first, then centres them as one group. In a pane 400 high, a title
    // of 20 and a detail of 32 make 56 with the gap, so the title starts at 172 and the detail at
    // 196.
    void paintMessage(QPainter& p, const Palette& pal) {
        const qreal w = std::min<qreal>(kMessageWidth, width() - 2 * Spacing::xxl);
        const QFont titleFont = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
        const QFont detailFont = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote);
        // The great height leaves the width as the only limit on wrapping. The flags must match
        // those used for drawing, or the lines could break differently from what was measured.
        const QRectF titleRect = QFontMetricsF(titleFont).boundingRect(
            QRectF(0, 0, w, 1e5), Qt::TextWordWrap | Qt::AlignHCenter, m_title);
        QRectF detailRect;
        if (m_detail)
            detailRect = QFontMetricsF(detailFont)
                             .boundingRect(QRectF(0, 0, w, 1e5),
                                           Qt::TextWordWrap | Qt::AlignHCenter, *m_detail);
        const qreal total = titleRect.height() + (m_detail ? 4 + detailRect.height() : 0);
        qreal y = (height() - total) / 2;
        const qreal x = (width() - w) / 2;
        p.setFont(titleFont);
        p.setPen(pal.text);
        p.drawText(QRectF(x, y, w, titleRect.height()), Qt::TextWordWrap | Qt::AlignHCenter,
                   m_title);
        if (m_detail) {
            y += titleRect.height() + 4;
            p.setFont(detailFont);
            p.setPen(pal.textMid);
            p.drawText(QRectF(x, y, w, detailRect.height()), Qt::TextWordWrap | Qt::AlignHCenter,
                       *m_detail);
        }
    }

    // A pane narrower than its two margins gives a negative column width, and such bars are
    // skipped here.
    void bar(QPainter& p, QRectF r, qreal radius, QColor c) {
        if (r.width() <= 0)
            return;
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(r, radius, radius);
    }

    void paintSkeleton(QPainter& p, const Palette& pal) {
        // Every bar swings between 0.55 and 1.0 opacity, 0.8 s each way.
        const double swing = std::fmod(m_phase, 1.6);
        // Rises from 0 to 1 and falls back, and the next line softens both ends. At phase 2.0 the
        // swing is 0.4, t is 0.5, eased is 0.5 and the opacity is 0.775.
        const double t = swing < 0.8 ? swing / 0.8 : 2.0 - swing / 0.8;
        const double eased = t * t * (3 - 2 * t);
        QColor c = pal.bgLine;
        c.setAlphaF(float(0.55 + 0.45 * eased));
        const qreal w = std::min<qreal>(kColumnMax, width() - 2 * Spacing::xxl);
        const qreal x0 = (width() - w) / 2;
        qreal y = Spacing::xl;
        // The numbers are fractions of a width: bubble and lines of the whole column, rows of what
        // is left after the 26 pixels of square and gap.
        struct Turn {
            double bubble;
            std::vector<double> rows;
            std::vector<double> lines;
        };
        const Turn turns[] = {{0.46, {0.38}, {1.0, 0.94, 0.71}},
                              {0.28, {0.52, 0.3}, {0.97, 1.0, 0.86, 0.42}}};
        for (const Turn& turn : turns) {
            const qreal top = y;
            bar(p, QRectF(x0 + w - turn.bubble * w, y, turn.bubble * w, 40), 12, c);
            y += 40 + 16;
            for (const double r : turn.rows) {
                bar(p, QRectF(x0, y, 18, 18), 6, c);
                // The 3.5 centres a bar 11 high beside a square 18 high.
                bar(p, QRectF(x0 + 26, y + 3.5, std::max<qreal>(0, r * (w - 26)), 11), 6, c);
                y += 18 + 8;
            }
            y += 8;
            for (const double l : turn.lines) {
                bar(p, QRectF(x0, y, l * w, 12), 6, c);
                y += 23;
            }
            // The next turn starts at a height worked out from the counts, not from where the bars
            // left y. The first turn takes 60 + 27 + 69 + 32 = 188, the second 60 + 54 + 92 + 32 =
            // 238, and the caption follows below.
            y = top + 60 + 27 * qreal(turn.rows.size()) + 23 * qreal(turn.lines.size()) + 32;
        }
        p.setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption));
        p.setPen(pal.textFaint);
        p.drawText(QRectF(x0, y, w, 20), Qt::AlignHCenter | Qt::AlignTop,
                   tr("Loading the conversation\u2026"));
    }

    bool m_skeleton = true;
    QString m_title;
    std::optional<QString> m_detail;
    QTimer m_pulse;
    double m_phase = 0;
};

// "Claude Code is waiting for your answer. Reply in the terminal."
class Banner final : public QWidget {
public:
    Banner(std::function<void()> onShowTerminal, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("conversationAttention"));
        auto* row = new QHBoxLayout(this);
        // The left margin leaves room for the dot, which is painted and not laid out: 16 to its
        // edge, 6 for its width and 8 as a gap.
        row->setContentsMargins(16 + 6 + 8, 8, 16, 8);
        row->setSpacing(8);
        auto* text =
            new QLabel(tr("Claude Code is waiting for your answer. Reply in the terminal."), this);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
        m_text = text;
        row->addWidget(text, 1);
        row->addSpacing(12);
        if (onShowTerminal) {
            auto* open = new PlainButton(tr("Open terminal"), "conversationOpenTerminal", this);
            connect(open, &QAbstractButton::clicked, this, [onShowTerminal] { onShowTerminal(); });
            row->addWidget(open);
        }
        followTheme(this, [this] { recolour(); });
        recolour();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Palette& pal = currentPalette();
        p.fillRect(rect(), pal.bgSoft);
        p.fillRect(QRectF(0, 0, width(), 1), pal.hairline);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.warning);
        p.drawEllipse(QPointF(16 + 3, height() / 2.0), 3, 3);
    }

private:
    // The label draws with its own palette, so a theme change has to be copied into it; the
    // painted parts read the current palette at each paint.
    void recolour() {
        QPalette qp = m_text->palette();
        qp.setColor(QPalette::WindowText, currentPalette().text);
        m_text->setPalette(qp);
    }
    QLabel* m_text;
};

}  // namespace

ConversationPane::ConversationPane(ConversationModel& model, std::function<void()> onShowTerminal,
                                   QWidget* parent)
    : QWidget(parent), m_model(model), m_onShowTerminal(std::move(onShowTerminal)) {
    setObjectName(QStringLiteral("conversationPane"));
    auto* column = BareBox::columnOf(this, 0);
    m_list = new ConversationList(model, this);
    m_placeholder = new Placeholder(this);
    // Takes the member, because the parameter was already moved from in the initialiser list.
    m_banner = new Banner(m_onShowTerminal, this);
    m_banner->hide();
    column->addWidget(m_list, 1);
    column->addWidget(m_placeholder, 1);
    column->addWidget(m_banner);
    m_following = connect(&model, &ConversationModel::changed, this, &ConversationPane::follow);
    follow();
}

ConversationPane::~ConversationPane() {
    // A model that outlives the pane may still announce a change while the widget bases go
    // (the host hides it when the pane is destroyed): nothing of this pane may hear it. A
    // signing out ends the model first, while the page that holds the pane waits for its
    // deferred deletion, so the connection is let go without reaching the model.
    disconnect(m_following);
}

void ConversationPane::setAttention(bool attention) {
    m_banner->setVisible(attention);
    m_list->setAttention(attention);
}

// Events come first: a model that has some shows the list even while loading or unavailable. The
// list is refreshed before its blocks are read, since events may yield no block at all, which
// counts as empty.
void ConversationPane::follow() {
    const auto& events = m_model.events();
    Content content = Content::list;
    if (events.empty() && m_model.unavailable())
        content = Content::reason;
    else if (events.empty() && m_model.loading())
        content = Content::skeleton;
    else {
        m_list->refresh();
        if (m_list->blocks().empty())
            content = Content::empty;
    }
    // The cast holds because the constructor sets this member to a Placeholder, a type known only
    // in this .cpp.
    auto* placeholder = static_cast<Placeholder*>(m_placeholder);
    if (content == Content::reason) {
        const ConversationReason r =
            ConversationReason::text(*m_model.unavailable(), m_model.cliAgent());
        placeholder->showMessage(r.title, r.detail);
    } else if (content == Content::empty) {
        placeholder->showMessage(QStringLiteral("No messages yet"),
                                 QStringLiteral("The conversation appears here as soon as Claude "
                                                "Code writes it."));
    } else if (content == Content::skeleton && m_content != Content::skeleton) {
        placeholder->showSkeleton();
    }
    // m_content starts as skeleton, so the first call does not count as a change in the branch
    // above; the placeholder is not yet visible then, and this starts its pulse.
    if (content == Content::skeleton && !m_placeholder->isVisible() &&
        m_content == Content::skeleton)
        placeholder->showSkeleton();
    // Stored only after both skeleton checks, which compare the new content with the previous one.
    m_content = content;
    m_list->setVisible(content == Content::list);
    m_placeholder->setVisible(content != Content::list);
}

}  // namespace varnu
